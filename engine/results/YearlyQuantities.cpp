/*
 * Reads one plant's yearly quantities over a span of calendar years and answers per-year queries
 * from maps held in PlantQuantities: sludge dry matter by downstream work type (T_DEST_BOUES),
 * by-products of parameter 1099 (T_SOUS_PRODUITS) and three measured totals from the plant's A6,
 * A7 and S15 points (T_MESURES_STEP). Each read method clears only its own maps and must run
 * before the queries it feeds; a year with no row reads 0. The Calcul* functions read one kind for
 * one year. UpdateSIAQteMS and UpdateSIAQteSP read once over the span, then update each year's
 * T_RESULT_A row in one transaction with a savepoint per year, logging failed years.
 */
#include "engine/results/YearlyQuantities.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <algorithm>
#include <memory>

namespace quendal::results {

namespace {

// :FIRST is 1 January of the first year and :END is 1 January after the last, excluded; for 2020
// to 2021 the span is 2020-01-01 up to but not including 2022-01-01.
db::Params spanParams(const QString& plant, int firstYear, int lastYear)
{
    return db::Params{{QStringLiteral("S_ID"), plant},
                      {QStringLiteral("FIRST"), db::naiveDateTime(QDate(firstYear, 1, 1))},
                      {QStringLiteral("END"), db::naiveDateTime(QDate(lastYear + 1, 1, 1))}};
}

// A year the query returned no group for reads 0, so callers never need to test for presence.
double valueAt(const std::map<int, double>& m, int year)
{
    const auto it = m.find(year);
    return it == m.end() ? 0 : it->second;
}

} // namespace

// Each of the three reads clears its own maps, so calling read again for another plant or span
// replaces everything rather than adding to it.
void PlantQuantities::read(db::Connection& connection, const QString& plant, int firstYear, int lastYear)
{
    readSludge(connection, plant, firstYear, lastYear);
    readByProducts(connection, plant, firstYear, lastYear);
    readMeasures(connection, plant, firstYear, lastYear);
}

// Rows are grouped by year, downstream work type and period: period "365" rows are annual entries,
// period "1" rows are dated ones, and both land in the same Sludge entry for the year and type.
void PlantQuantities::readSludge(db::Connection& connection, const QString& plant, int firstYear, int lastYear)
{
    m_sludge.clear();
    m_annualTotals.clear();
    db::Query q(connection, QStringLiteral(
        "SELECT CAST(EXTRACT(YEAR FROM A.DATE_DEBUT) AS integer) AS ANNEE,B.TYPE_OUVRAGE_AVAL,A.PERIODE,"
        "SUM(A.MS) AS TOTAL,COUNT(*) AS NB FROM T_DEST_BOUES A,T_CONNEXION B "
        "WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) AND (B.CODE_OUVRAGE_AMONT = :S_ID) "
        "AND (B.TYPE_OUVRAGE_AMONT = '4') AND (B.NATURE_FLUX = '2') AND (A.PERIODE IN ('1','365')) "
        "AND (A.DATE_DEBUT >= :FIRST) AND (A.DATE_DEBUT < :END) GROUP BY 1,2,3"));
    q.bind(spanParams(plant, firstYear, lastYear));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int year = q["ANNEE"].toInt();
        // operator[] creates the entry on first sight, so a type seen only with one period still
        // gets an entry that the other period never fills.
        Sludge& s = m_sludge[{year, q["TYPE_OUVRAGE_AVAL"].toString()}];
        if (q["PERIODE"].toString() == QLatin1String("365")) {
            s.annual = q["TOTAL"].toDouble();
            // NB counts the annual rows and is summed over every downstream type of the year;
            // qteMS uses this count, not the type's own rows, to choose between annual and dated
            // totals.
            m_annualTotals[year] += q["NB"].toInt();
        } else {
            s.dated = q["TOTAL"].toDouble();
        }
    }
}

// Only connections whose flow nature is not "2" are read, so the sludge connections read by
// readSludge are never counted twice.
void PlantQuantities::readByProducts(db::Connection& connection, const QString& plant, int firstYear, int lastYear)
{
    m_byProducts.clear();
    // Every connection of the plant that is not a sludge one, dated and
    // annual entries alike.
    db::Query q(connection, QStringLiteral(
        "SELECT CAST(EXTRACT(YEAR FROM A.DATE_DEBUT) AS integer) AS ANNEE,SUM(A.VAL_CARACT) AS TOTAL "
        "FROM T_SOUS_PRODUITS A,T_CONNEXION B WHERE (A.CODE_CONNEXION = B.CODE_CONNEXION) "
        "AND (B.CODE_OUVRAGE_AMONT = :S_ID) AND (B.TYPE_OUVRAGE_AMONT = '4') AND (B.NATURE_FLUX <> '2') "
        "AND (A.CODE_PARAM = '1099') AND (A.DATE_DEBUT >= :FIRST) AND (A.DATE_DEBUT < :END) GROUP BY 1"));
    q.bind(spanParams(plant, firstYear, lastYear));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_byProducts[q["ANNEE"].toInt()] = q["TOTAL"].toDouble();
}

// One query serves the three quantities: each location is paired with its own parameter, and the
// grouping by year and location gives at most one total per map and year.
void PlantQuantities::readMeasures(db::Connection& connection, const QString& plant, int firstYear, int lastYear)
{
    m_boue.clear();
    m_appExt.clear();
    m_reactif.clear();
    db::Query q(connection, QStringLiteral(
        "SELECT CAST(EXTRACT(YEAR FROM A.DATE_MESURE) AS integer) AS ANNEE,B.PMO_LOC_GLOBALE,SUM(A.VALEUR) AS TOTAL "
        "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :S_ID) "
        "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
        "AND (A.DATE_MESURE >= :FIRST) AND (A.DATE_MESURE < :END) "
        "AND (A.QUALIF <> '2') AND (A.CODE_REM NOT IN ('0','5')) "
        "AND (((B.PMO_LOC_GLOBALE = 'A6') AND (A.CODE_PARAM = '1799')) "
        "OR ((B.PMO_LOC_GLOBALE = 'A7') AND (A.CODE_PARAM = '1552')) "
        "OR ((B.PMO_LOC_GLOBALE = 'S15') AND (A.CODE_PARAM = '1099'))) GROUP BY 1,2"));
    q.bind(spanParams(plant, firstYear, lastYear));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int year = q["ANNEE"].toInt();
        const QString location = q["PMO_LOC_GLOBALE"].toString();
        const double total = q["TOTAL"].toDouble();
        // The WHERE clause admits only A6, A7 and S15, so the final else receives only S15 rows.
        if (location == QLatin1String("A6"))
            m_boue[year] = total;
        else if (location == QLatin1String("A7"))
            m_appExt[year] = total;
        else
            m_reactif[year] = total;
    }
}

// From 2013 on, once any type has an annual entry that year, the type's annual total is returned,
// even for a type whose rows that year are only dated; before 2013 the dated total is always
// returned.
double PlantQuantities::qteMS(int year, const QString& type) const
{
    const auto it = m_sludge.find({year, type});
    if (it == m_sludge.end())
        return 0;
    if (year >= 2013) {
        const auto totals = m_annualTotals.find(year);
        if (totals != m_annualTotals.end() && totals->second > 0)
            return it->second.annual;
    }
    return it->second.dated;
}

double PlantQuantities::qteSP(int year) const
{
    return valueAt(m_byProducts, year);
}

// The stored sum is divided by 1000, so a measured total of 2500 gives 2.5; qteReactif does the
// same while qteAppExt returns the sum unchanged.
double PlantQuantities::qteBoue(int year) const
{
    return valueAt(m_boue, year) / 1000;
}

double PlantQuantities::qteAppExt(int year) const
{
    return valueAt(m_appExt, year);
}

double PlantQuantities::qteReactif(int year) const
{
    return valueAt(m_reactif, year) / 1000;
}

// The field letters do not follow the type codes: msA reads type "4", msD reads "S", msE reads
// "U", msS reads "3", msVI reads "2" and msUTSP reads "5".
YearQuantities PlantQuantities::of(int year) const
{
    auto ms = [&](const char* type) { return qteMS(year, QString::fromLatin1(type)); };
    YearQuantities q;
    q.msA = ms("4");
    q.msC = ms("C");
    q.msD = ms("S");
    q.msE = ms("U");
    q.msI = ms("I");
    q.msP = ms("P");
    q.msProd = qteBoue(year);
    q.msS = ms("3");
    q.msT = ms("T");
    q.reactif = qteReactif(year);
    q.sprod = qteSP(year);
    q.matExt = qteAppExt(year);
    q.msC1 = ms("C1");
    q.msC2 = ms("C2");
    q.msMH = ms("MH");
    q.msSH = ms("SH");
    q.msUTSP = ms("5");
    q.msVI = ms("2");
    q.msEF = ms("EF");
    return q;
}

// Reads only the sludge rows of the one year, so the annual-or-dated choice in qteMS sees only
// that year's counts.
double CalculQteMS(db::Connection& connection, const QString& aStep, int aYear, const QString& _Type)
{
    PlantQuantities q;
    q.readSludge(connection, aStep, aYear, aYear);
    return q.qteMS(aYear, _Type);
}

double CalculQteSP(db::Connection& connection, const QString& aStep, int aYear)
{
    PlantQuantities q;
    q.readByProducts(connection, aStep, aYear, aYear);
    return q.qteSP(aYear);
}

namespace {

// One year's quantity of the plant that its measurements give.
double measuredQuantity(db::Connection& connection, const QString& aStep, int aYear,
                        double (PlantQuantities::*quantity)(int) const)
{
    // All three measured locations are read even though only one quantity is returned.
    PlantQuantities q;
    q.readMeasures(connection, aStep, aYear, aYear);
    return (q.*quantity)(aYear);
}

} // namespace

double CalculQteBoue(db::Connection& connection, const QString& aStep, int aYear)
{
    return measuredQuantity(connection, aStep, aYear, &PlantQuantities::qteBoue);
}

double CalculQteAppExt(db::Connection& connection, const QString& aStep, int aYear)
{
    return measuredQuantity(connection, aStep, aYear, &PlantQuantities::qteAppExt);
}

double CalculQteReactif(db::Connection& connection, const QString& aStep, int aYear)
{
    return measuredQuantity(connection, aStep, aYear, &PlantQuantities::qteReactif);
}

namespace {

// Runs `update` for each year in one transaction, a savepoint each. A year
// whose update fails keeps its values and the next follows; the failure is
// a line of a calculation log section of its own (`logLabel`), opened at the
// first failure.
template <typename Update>
void updateYears(db::Connection& connection, const QString& caption, const QString& logLabel, const QString& plant,
                 int startYear, int endYear, const Update& update)
{
    // The progress is built before the empty-range check, so an empty range still opens and closes
    // a display; the maximum is clamped to 0 for a reversed range.
    StepProgress progress(caption, std::max(0, endYear - startYear + 1), QStringLiteral("..."));
    if (endYear < startYear)
        return;
    // The log section is created only at the first failure, so a run without errors writes no
    // section.
    std::unique_ptr<CalcLogSection> log;
    db::Transaction transaction(connection);
    for (int year = startYear; year <= endYear; ++year) {
        // The savepoint lets a failed year roll back alone while the enclosing transaction stays
        // usable for the following years.
        db::Savepoint sp(connection);
        try {
            update(year);
            sp.release();
        } catch (const db::DbError& e) {
            sp.rollback();
            if (!log)
                log = std::make_unique<CalcLogSection>(SectionShape{false, 40, {}, logLabel, 38});
            log->add(errorLine(QStringLiteral("Erreur lors de la mise à jour de T_RESULT_A"),
                               {plant, QString::number(year)}, e.message()));
        }
        progress.step();
    }
    // The commit runs after every year was tried, so the years that succeeded are kept even when
    // others failed.
    transaction.commit();
    if (log)
        log->close();
}

} // namespace

// The rows are only updated, never inserted: a year without a T_RESULT_A row for the plant changes
// nothing and raises no error. The read is skipped for an empty range, where updateYears returns
// at once.
void UpdateSIAQteMS(db::Connection& connection, const QString& aStep, int StartYear, int EndYear)
{
    PlantQuantities quantities;
    if (EndYear >= StartYear)
        quantities.readSludge(connection, aStep, StartYear, EndYear);
    updateYears(connection, QStringLiteral("Calcul : Indicateurs SIA - Boues"), QStringLiteral("INDICATEURS SIA - BOUES"),
                aStep, StartYear, EndYear, [&](int year) {
        // of computes every quantity, but this update writes only the dry matter ones; the
        // measured and by-product maps were never read here and would give 0.
        const YearQuantities q = quantities.of(year);
        connection.exec(
            QStringLiteral("UPDATE T_RESULT_A SET QTE_MS_C = :QTE_MS_C,QTE_MS_E = :QTE_MS_E,QTE_MS_I = :QTE_MS_I,"
                           "QTE_MS_D = :QTE_MS_D,QTE_MS_P = :QTE_MS_P,QTE_MS_T = :QTE_MS_T,QTE_MS_S = :QTE_MS_S,"
                           "QTE_MS_A = :QTE_MS_A,QTE_MS_VI = :QTE_MS_VI,QTE_MS_UTSP = :QTE_MS_UTSP,"
                           "QTE_MS_C1 = :QTE_MS_C1,QTE_MS_C2 = :QTE_MS_C2,QTE_MS_MH = :QTE_MS_MH,"
                           "QTE_MS_SH = :QTE_MS_SH,QTE_MS_EF = :QTE_MS_EF "
                           "WHERE (CODE_OUVR = :S_ID) AND (ANNEE = :ANNEE)"),
            {{QStringLiteral("QTE_MS_C"), q.msC},
             {QStringLiteral("QTE_MS_E"), q.msE},
             {QStringLiteral("QTE_MS_I"), q.msI},
             {QStringLiteral("QTE_MS_D"), q.msD},
             {QStringLiteral("QTE_MS_P"), q.msP},
             {QStringLiteral("QTE_MS_T"), q.msT},
             {QStringLiteral("QTE_MS_S"), q.msS},
             {QStringLiteral("QTE_MS_A"), q.msA},
             {QStringLiteral("QTE_MS_VI"), q.msVI},
             {QStringLiteral("QTE_MS_UTSP"), q.msUTSP},
             {QStringLiteral("QTE_MS_C1"), q.msC1},
             {QStringLiteral("QTE_MS_C2"), q.msC2},
             {QStringLiteral("QTE_MS_MH"), q.msMH},
             {QStringLiteral("QTE_MS_SH"), q.msSH},
             {QStringLiteral("QTE_MS_EF"), q.msEF},
             {QStringLiteral("S_ID"), aStep},
             {QStringLiteral("ANNEE"), year}});
    });
}

// Like UpdateSIAQteMS, but only the by-products are read and only QTE_SPROD is written, with 0 for
// a year with no by-product rows.
void UpdateSIAQteSP(db::Connection& connection, const QString& aStep, int StartYear, int EndYear)
{
    PlantQuantities quantities;
    if (EndYear >= StartYear)
        quantities.readByProducts(connection, aStep, StartYear, EndYear);
    updateYears(connection, QStringLiteral("Calcul : Indicateurs SIA - Sous-produits"),
                QStringLiteral("INDICATEURS SIA - SOUS-PRODUITS"), aStep, StartYear, EndYear, [&](int year) {
                    connection.exec(QStringLiteral("UPDATE T_RESULT_A SET QTE_SPROD = :QTE_SPROD "
                                                   "WHERE (CODE_OUVR = :S_ID) AND (ANNEE = :ANNEE)"),
                                    {{QStringLiteral("QTE_SPROD"), quantities.qteSP(year)},
                                     {QStringLiteral("S_ID"), aStep},
                                     {QStringLiteral("ANNEE"), year}});
                });
}

} // namespace quendal::results
