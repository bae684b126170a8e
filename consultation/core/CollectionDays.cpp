/*
 * Serves the consultation of a collection system's overflow days. It builds the list statement
 * from the chosen filters, sums overflowed volumes and loads and sets them against the plant's
 * bypass and inflow, formats that summary, changes a day's rain or overflow flags, and builds the
 * statement of the rain measured in the three days before a moment. The list and the summary share
 * filtersBeforeDevers, which writes SQL conditions and binds their values into the same params, so
 * a text and its params must come from one call. Day changes go through writeDay: it locks the
 * stored row, lets a per-change lambda compare it with what was shown, updates and commits. Rain
 * changes and cancellations then rerun the network-day computation over the period.
 */
#include "consultation/core/CollectionDays.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "toolkit/core/FrenchFormat.h"

#include <QHash>


namespace quendal::consultation {

namespace {

// Reported when the locked day is missing or no longer matches what the user saw.
const QString kRowGone = QString::fromUtf8(db::kRowGoneMessage);

QVariant systemCode(const QString& sySandre)
{
    // An empty system code binds a typed text null. Under SQL comparison, B.CODE_OUVRAGE = null is
    // never true, so no point of any system matches.
    return sySandre.isEmpty() ? db::nullOf(db::FieldType::Text) : QVariant(sySandre);
}

// The size classes chosen; "X" matches no class.
void bindClasses(db::Params& p, const CollectionFilter& f)
{
    // For example, choosing only classes A and C binds A, X and C, so PMO_TAILLE IN (A,X,C) keeps
    // A and C.
    p.insert(QStringLiteral("TA"), f.classA ? QStringLiteral("A") : QStringLiteral("X"));
    p.insert(QStringLiteral("TB"), f.classB ? QStringLiteral("B") : QStringLiteral("X"));
    p.insert(QStringLiteral("TC"), f.classC ? QStringLiteral("C") : QStringLiteral("X"));
}

// Both fragments use the aliases A for measurements and B for points, so they fit only statements
// built with those aliases.
const QString kClasses = QStringLiteral(" AND (B.PMO_TAILLE IN (:TA,:TB,:TC))");
const QString kPeriod = QStringLiteral(" AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)");

QString weatherCondition(int weather)
{
    // Items 1 and 2 each take two rain codes, and items 3 to 6 take one. Zero or any other value
    // adds no condition.
    switch (weather) {
    case 1: return QStringLiteral(" AND (A.PLUIE IN ('N','Q'))");
    case 2: return QStringLiteral(" AND (A.PLUIE IN ('O','P'))");
    case 3: return QStringLiteral(" AND (A.PLUIE = 'N')");
    case 4: return QStringLiteral(" AND (A.PLUIE = 'O')");
    case 5: return QStringLiteral(" AND (A.PLUIE = 'Q')");
    case 6: return QStringLiteral(" AND (A.PLUIE = 'P')");
    default: return {};
    }
}

QString typeDoCondition(int typeDo)
{
    // Zero or any other value adds no condition.
    switch (typeDo) {
    case 1: return QStringLiteral(" AND (B.PMO_TYPE_DO = 'U')");
    case 2: return QStringLiteral(" AND (B.PMO_TYPE_DO = 'S')");
    default: return {};
    }
}

QString deversCondition(int devers)
{
    // Zero or any other value adds no condition. Items 3 and 4 select the states that declassified
    // gives.
    switch (devers) {
    case 1: return QStringLiteral(" AND (A.DEVERS = 'O')");
    case 2: return QStringLiteral(" AND (A.DEVERS = 'N')");
    case 3: return QStringLiteral(" AND (A.DEVERS = 'D')");
    case 4: return QStringLiteral(" AND (A.DEVERS = 'R')");
    default: return {};
    }
}

// The filters of the list without the overflow-state choice, with their
// values bound.
QString filtersBeforeDevers(const CollectionFilter& f, const Period& period, db::Params& p)
{
    // Conditions are appended in the order classes, period, point, weather, type. Every value goes
    // into p, which the caller must bind to the statement built from this text.
    bindClasses(p, f);
    p.insert(QStringLiteral("DEBUT"), period.debut);
    p.insert(QStringLiteral("FIN"), period.fin);
    QString sql = kClasses + kPeriod;
    if (f.point) {
        sql += QStringLiteral(" AND (A.CODE_PTM = :CODE_PTM)");
        p.insert(QStringLiteral("CODE_PTM"), *f.point);
    }
    sql += weatherCondition(f.weather);
    // The type filter applies only when no single point is chosen.
    if (!f.point)
        sql += typeDoCondition(f.typeDo);
    return sql;
}

// Requires a bound SY_SANDRE. The summary's rain count writes the same test itself with a
// CODE_OUVRAGE parameter instead.
const QString kSystemPoints =
    QStringLiteral("(A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :SY_SANDRE) AND (B.TYPE_OUVRAGE <> 'STEP') AND "
                   "(B.TYPE_OUVRAGE_LOC = '2') AND (B.PMO_LOC_GLOBALE IN ('A1','R1'))");

QString listBase()
{
    // The label tables are inner joins, so a row whose finality, rain or overflow code has no
    // label row is not listed.
    return QStringLiteral("SELECT A.*,B.PMO_LIBELLE,E.LIBELLE AS LIB_FINA,F.LIB_LIBELLE AS LIB_PLUIE,"
                          "G.LIB_LIBELLE AS LIB_DEVERS FROM T_MESURES_RESEAU A,T_PT_MESURE B,L_FINALITE E,"
                          "L_LIB_SPE F,L_LIB_SPE G WHERE (A.FINALITE = E.CODE_FINALITE) AND (A.PLUIE = F.LIB_ID) AND "
                          "(A.DEVERS = G.LIB_ID) AND ")
        + kSystemPoints;
}

const QString kListOrder = QStringLiteral(" ORDER BY B.PMO_LIBELLE,A.DATE_MESURE");

// The plant's side: the summed flow of its points at one location.
double plantVolume(db::Connection& c, const QString& location, const db::Params& p)
{
    // The location is formatted into the text, not bound; the callers here pass only the literals
    // A2 and A3. p must bind S_ID, DEBUT and FIN.
    return db::toDouble(c.scalar(
        QStringLiteral("SELECT SUM(A.VALEUR) FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND "
                       "(A.QUALIF <> '2') AND (B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND "
                       "(B.TYPE_OUVRAGE_LOC = '3') AND (B.PMO_LOC_GLOBALE = '%1') AND (A.CODE_PARAM = '1552') AND "
                       "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.CODE_REM NOT IN ('0','5')) AND "
                       "(A.FINALITE IN ('1','2','9','11'))")
            .arg(location),
        p));
}

// The plant's BOD5 load at its bypass A2 over the period: each day's flow
// with the point's BOD5 of the day, else the plant's inflow BOD5 of the day,
// else its inflow BOD5 mean of the year before (of the same finality and
// fraction, read once per year rather than per day).
double bypassLoad(db::Connection& c, const db::Params& p)
{
    // Key "year|finality|fraction". For example, the mean of year N, finality 2 and fraction F is
    // stored under "N|2|F".
    QHash<QString, double> yearMeans;
    {
        db::Params years = p;
        // The means start on 1 January of the year before the period's start, so a day of the
        // first year can fall back to the mean of the year before it.
        years.insert(QStringLiteral("DEBUT_N1"),
                     db::naiveDateTime(QDate(p.value(QStringLiteral("DEBUT")).toDateTime().date().year() - 1, 1, 1)));
        db::Query q(c, QStringLiteral(
                           "SELECT EXTRACT(YEAR FROM X.DATE_MESURE) AS AN,X.FINALITE,X.F_ANALYSEE,AVG(X.VALEUR) AS MOYENNE "
                           "FROM T_MESURES_STEP X,T_PT_MESURE Y WHERE (X.CODE_PTM = Y.CODE_PTM) AND (X.QUALIF <> '2') AND "
                           "(Y.PMO_LOC_GLOBALE = 'A3') AND (X.CODE_PARAM = '1313') AND (X.VALEUR > 0.0) AND "
                           "(Y.TYPE_OUVRAGE = 'STEP') AND (Y.TYPE_OUVRAGE_LOC = '3') AND (Y.CODE_OUVRAGE = :S_ID) AND "
                           "(X.DATE_MESURE BETWEEN :DEBUT_N1 AND :FIN) "
                           "GROUP BY EXTRACT(YEAR FROM X.DATE_MESURE),X.FINALITE,X.F_ANALYSEE"));
        q.bind(years);
        q.open();
        for (q.first(); !q.eof(); q.next())
            yearMeans.insert(QStringLiteral("%1|%2|%3")
                                 .arg(q[QStringLiteral("AN")].toInt())
                                 .arg(q[QStringLiteral("FINALITE")].toString(), q[QStringLiteral("F_ANALYSEE")].toString()),
                             q[QStringLiteral("MOYENNE")].toDouble());
    }
    db::Query q(c, QStringLiteral(
                       "SELECT A.VALEUR AS DEBIT,A.DATE_MESURE,A.FINALITE,A.F_ANALYSEE,(SELECT X.VALEUR FROM T_MESURES_STEP X "
                       "WHERE (X.CODE_PTM = A.CODE_PTM) AND (X.QUALIF <> '2') AND (X.CODE_PARAM = '1313') AND "
                       "(X.DATE_MESURE = A.DATE_MESURE) AND (X.FINALITE = A.FINALITE) AND (X.F_ANALYSEE = A.F_ANALYSEE) "
                       "AND (X.VALEUR > 0.0) LIMIT 1) AS DBO5,"
                       "(SELECT X.VALEUR FROM T_MESURES_STEP X,T_PT_MESURE Y WHERE (X.CODE_PTM = Y.CODE_PTM) AND "
                       "(X.QUALIF <> '2') AND (X.CODE_PARAM = '1313') AND (Y.PMO_LOC_GLOBALE = 'A3') AND "
                       "(X.DATE_MESURE = A.DATE_MESURE) AND (Y.CODE_OUVRAGE = B.CODE_OUVRAGE) AND "
                       "(Y.TYPE_OUVRAGE = B.TYPE_OUVRAGE) AND (Y.TYPE_OUVRAGE_LOC = B.TYPE_OUVRAGE_LOC) AND "
                       "(X.FINALITE = A.FINALITE) AND (X.F_ANALYSEE = A.F_ANALYSEE) AND (X.VALEUR > 0.0) LIMIT 1) "
                       "AS DBO5_A3 "
                       "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.QUALIF <> '2') AND "
                       "(B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') AND "
                       "(B.PMO_LOC_GLOBALE = 'A2') AND (A.CODE_PARAM = '1552') AND "
                       "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.VALEUR > 0.0) AND "
                       "(A.FINALITE IN ('1','2','9','11'))"));
    q.bind(p);
    q.open();
    double load = 0;
    for (q.first(); !q.eof(); q.next()) {
        // Both subselects return only positive values, so a value read as 0 means none was found
        // and the next source is tried. If the year mean is also missing, QHash::value gives 0 and
        // the day adds nothing.
        double bod = q[QStringLiteral("DBO5")].toDouble();
        if (bod == 0)
            bod = q[QStringLiteral("DBO5_A3")].toDouble();
        if (bod == 0)
            bod = yearMeans.value(QStringLiteral("%1|%2|%3")
                                      .arg(q[QStringLiteral("DATE_MESURE")].toDate().year() - 1)
                                      .arg(q[QStringLiteral("FINALITE")].toString(),
                                           q[QStringLiteral("F_ANALYSEE")].toString()));
        // Flow times BOD5 over 1000. For example, 400 and 250 add 100.
        load += bod * q[QStringLiteral("DEBIT")].toDouble() / 1000;
    }
    return load;
}

// The plant's BOD5 inflow load over the period: the mean of the days with a
// flow and a BOD5 at its inflow A3, times the days of the period.
double inflowLoad(db::Connection& c, const db::Params& p, int days)
{
    // Only days with a positive flow at the inflow are read. A day without BOD5 gives a product of
    // 0, which adds nothing and is left out of the count.
    db::Query q(c, QStringLiteral(
                       "SELECT A.VALEUR AS DEBIT,(SELECT X.VALEUR FROM T_MESURES_STEP X WHERE (X.CODE_PTM = A.CODE_PTM) "
                       "AND (X.QUALIF <> '2') AND (X.CODE_PARAM = '1313') AND (X.DATE_MESURE = A.DATE_MESURE) AND "
                       "(X.FINALITE = A.FINALITE) AND (X.F_ANALYSEE = A.F_ANALYSEE) AND (X.VALEUR > 0.0) LIMIT 1) AS DBO5 "
                       "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.QUALIF <> '2') AND "
                       "(B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') AND "
                       "(B.PMO_LOC_GLOBALE = 'A3') AND (A.CODE_PARAM = '1552') AND "
                       "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.VALEUR > 0.0) AND "
                       "(A.FINALITE IN ('1','2','9','11'))"));
    q.bind(p);
    q.open();
    double load = 0;
    int n = 0;
    for (q.first(); !q.eof(); q.next()) {
        const double dayLoad = q[QStringLiteral("DBO5")].toDouble() * q[QStringLiteral("DEBIT")].toDouble();
        load += dayLoad / 1000;
        if (dayLoad != 0)
            ++n;
    }
    // The mean of the counted days is scaled to the whole period. For example, loads of 100 and
    // 120 on two days of a 31-day period give 220 / 2 × 31 = 3410. With no counted day, the sum is
    // returned as it is.
    return n > 0 ? load / n * days : load;
}

} // namespace

// True exactly for the weather items whose codes lie within N and Q, the set the dry-days count
// uses.
bool dryWeatherItem(int weather)
{
    return weather == 1 || weather == 3 || weather == 5;
}

Statement collectionDays(const QString& sySandre, const CollectionFilter& filter, const Period& period)
{
    // SY_SANDRE is bound first, and filtersBeforeDevers adds the other values to the same params.
    Statement s{QString(), {{QStringLiteral("SY_SANDRE"), systemCode(sySandre)}}};
    s.sql = listBase() + filtersBeforeDevers(filter, period, s.params) + deversCondition(filter.devers) + kListOrder;
    return s;
}

Statement collectionDaysDefault(const QString& sySandre)
{
    // Binds only SY_SANDRE, so every day of every point of the system is listed.
    return {listBase() + kListOrder, {{QStringLiteral("SY_SANDRE"), systemCode(sySandre)}}};
}

CollectionSummary collectionSummary(db::Connection& c, const QString& step, const QString& sySandre,
                                    const CollectionFilter& filter, const Period& period)
{
    CollectionSummary s;
    db::Params p{{QStringLiteral("SY_SANDRE"), systemCode(sySandre)}};
    const QString before = filtersBeforeDevers(filter, period, p);
    const QString listed = before + deversCondition(filter.devers);
    // Shared base of the first three summary queries. The filter text is appended after it, so it
    // reuses the aliases A and B.
    const QString from = QStringLiteral(" FROM T_MESURES_RESEAU A,T_PT_MESURE B WHERE ") + kSystemPoints + kClasses;

    // The overflowed volume and load: every filter but the overflow state,
    // overflow days only.
    {
        db::Query q(c, QStringLiteral("SELECT SUM(A.VALEUR) AS VOLUME_TOTAL,SUM(A.FLUX) AS FLUX_TOTAL") + from + before
                           + QStringLiteral(" AND (A.DEVERS = 'O')"));
        q.bind(p);
        q.open();
        if (!q.isEmpty()) {
            s.volume = q[QStringLiteral("VOLUME_TOTAL")].toDouble();
            s.flux = q[QStringLiteral("FLUX_TOTAL")].toDouble();
        }
    }
    {
        // annees counts the distinct years with listed rows. The descending order makes the first
        // row the latest year, kept in annee.
        db::Query q(c, QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM A.DATE_MESURE) AS ANNEE") + from + listed
                           + QStringLiteral(" ORDER BY EXTRACT(YEAR FROM A.DATE_MESURE) DESC"));
        q.bind(p);
        q.open();
        s.annees = q.rowCount();
        if (s.annees > 0) {
            q.first();
            s.annee = q[QStringLiteral("ANNEE")].toInt();
        }
    }
    if (s.annees > 0) {
        db::Query q(c, QStringLiteral("SELECT COUNT(*) AS NB,A.CODE_PTM") + from + listed
                           + QStringLiteral(" GROUP BY A.CODE_PTM"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // Rows per year are measured against all years with data, not against the point's own
            // years. For example, 45 rows over 2 years give 22.5 and count as 20 or over, while 39
            // give 19.5 and count under.
            if (q[QStringLiteral("NB")].toDouble() / s.annees >= 20)
                ++s.pointsOver20;
            else
                ++s.pointsUnder20;
        }
    }

    // The plant's side.
    const db::Params plant{{QStringLiteral("S_ID"), step},
                           {QStringLiteral("DEBUT"), period.debut},
                           {QStringLiteral("FIN"), period.fin}};
    // The plant's volumes use only its code and the period, not the network filters.
    s.SA2 = plantVolume(c, QStringLiteral("A2"), plant);
    s.SA3 = plantVolume(c, QStringLiteral("A3"), plant);
    // The plant loads are read only when some load overflowed.
    if (s.flux != 0) {
        s.LA2 = bypassLoad(c, plant);
        s.LA3 = inflowLoad(c, plant, int(period.debut.date().daysTo(period.fin.date())) + 1);
    }
    // For example, 300 overflowed with 200 at A2 and 500 at A3 gives 300 / 1000 × 100 = 30 %.
    // Without an overflowed volume or a total, the share stays unset.
    if (s.volume != 0 && s.volume + s.SA2 + s.SA3 != 0)
        s.volumeShare = s.volume / (s.volume + s.SA2 + s.SA3) * 100;
    // A dry-weather item never gets a load share, and summaryTexts checks the item again.
    if (!dryWeatherItem(filter.weather) && s.flux != 0 && s.flux + s.LA2 + s.LA3 != 0)
        s.fluxShare = s.flux / (s.flux + s.LA2 + s.LA3) * 100;

    // With no year of data, the two day counts are not read and keep their initial values.
    if (s.annees == 0)
        return s;
    // Dry-weather overflow days, whatever the weather, type and state chosen.
    {
        db::Params g{{QStringLiteral("SY_SANDRE"), systemCode(sySandre)},
                     {QStringLiteral("DEBUT"), period.debut},
                     {QStringLiteral("FIN"), period.fin}};
        bindClasses(g, filter);
        // Counts distinct dates, not point-days, so two points overflowing on the same dry day
        // count once. Both O and its declassified state D are counted.
        QString sql = QStringLiteral("SELECT COUNT(*) AS NB FROM (SELECT DISTINCT A.DATE_MESURE FROM T_MESURES_RESEAU A,"
                                     "T_PT_MESURE B WHERE ")
            + kSystemPoints + QStringLiteral(" AND (A.PLUIE IN ('N','Q'))") + kClasses + kPeriod;
        if (filter.point) {
            sql += QStringLiteral(" AND (A.CODE_PTM = :CODE_PTM)");
            g.insert(QStringLiteral("CODE_PTM"), *filter.point);
        }
        sql += QStringLiteral(" AND (A.DEVERS IN ('O','D'))) Y");
        s.dryDays = int(db::toInteger(c.scalar(sql, g)));
    }
    // Rain-weather overflows: the point-days of rain with a volume or a
    // duration, but the days of a counted exceptional event of the system.
    {
        // The system code is bound as CODE_OUVRAGE here, with the same typed null when it is
        // empty.
        db::Params h{{QStringLiteral("CODE_OUVRAGE"), systemCode(sySandre)},
                     {QStringLiteral("DEBUT"), period.debut},
                     {QStringLiteral("FIN"), period.fin}};
        bindClasses(h, filter);
        QString sql = QStringLiteral(
                          "SELECT COUNT(*) AS NB FROM T_MESURES_RESEAU A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                          "AND (B.PMO_LOC_GLOBALE IN ('A1','R1')) AND (B.CODE_OUVRAGE = :CODE_OUVRAGE) AND "
                          "(B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2') AND "
                          "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.FINALITE IN ('1','2','9','11')) AND "
                          "(A.PLUIE IN ('P','O')) AND ((A.VALEUR > 0.0) OR (A.TPS > 0.0))")
            + kClasses;
        if (filter.point) {
            sql += QStringLiteral(" AND (B.CODE_PTM = :CODE_PTM)");
            h.insert(QStringLiteral("CODE_PTM"), *filter.point);
        } else {
            sql += typeDoCondition(filter.typeDo);
        }
        // The subselect is correlated on the outer row's work and date, so only exceptional events
        // of the same work and day remove a point-day. Declassified events do not remove it.
        sql += QStringLiteral(
            "\nAND \n(A.DATE_MESURE NOT IN (SELECT DISTINCT X.DATE_EV AS DATE_MESURE FROM T_EVENEMENT X,L_TYPE_EVT Y "
            "WHERE (X.CODE_OUVR = B.CODE_OUVRAGE) AND (X.TYPE_OUVRAGE = B.TYPE_OUVRAGE) AND "
            "(X.TYPE_OUVRAGE_LOC = B.TYPE_OUVRAGE_LOC) AND (Y.NATURE = 'E') AND (X.DECLASS_EVT = 'N') AND "
            "(X.DATE_EV = A.DATE_MESURE) AND (X.TYPE_EV = Y.TYPE_EV) AND (X.FINALITE IN ('1','2','9','11'))))");
        s.rainDays = int(db::toInteger(c.scalar(sql, h)));
    }
    return s;
}

std::array<QString, 10> summaryTexts(const CollectionSummary& s, int weather)
{
    // Ten fields in display order. All stay empty when no year has data. Numbers use formatNumber
    // with two decimals.
    std::array<QString, 10> t;
    if (s.annees <= 0)
        return t;
    t[0] = QString::number(s.annee);
    t[1] = QString::number(s.annees);
    t[2] = formatNumber(s.volume, 2) + QStringLiteral(" m3");
    if (s.volumeShare)
        t[3] = formatNumber(*s.volumeShare, 2) + QStringLiteral(" %");
    t[4] = formatNumber(s.flux, 2) + QStringLiteral(" Kg de DBO5");
    // The load share is blank for a dry-weather item even when a value is present.
    if (s.fluxShare && !dryWeatherItem(weather))
        t[5] = formatNumber(*s.fluxShare, 2) + QStringLiteral(" %");
    t[6] = QString::number(s.pointsOver20);
    t[7] = QString::number(s.pointsUnder20);
    t[8] = QString::number(s.dryDays);
    t[9] = QString::number(s.rainDays);
    return t;
}

// --- a day's changes --------------------------------------------------------

QString toggledRain(const QString& stored)
{
    // A stored O or P, the rain codes of item 2, becomes Q. Any other value, N included, becomes
    // P.
    return stored == QLatin1String("O") || stored == QLatin1String("P") ? QStringLiteral("Q") : QStringLiteral("P");
}

QString declassified(const QString& devers)
{
    // O becomes D, and any other value becomes R. undeclassified maps R back to N and any other
    // value to O.
    return devers == QLatin1String("O") ? QStringLiteral("D") : QStringLiteral("R");
}

QString undeclassified(const QString& devers)
{
    return devers == QLatin1String("R") ? QStringLiteral("N") : QStringLiteral("O");
}

bool isDeclassified(const QString& devers)
{
    return devers == QLatin1String("D") || devers == QLatin1String("R");
}

namespace {

db::Params dayParams(const CollectionDayKey& day)
{
    // The three columns that identify one stored day, used both to lock the row and to update it.
    return {{QStringLiteral("CODE_PTM"), day.codePtm},
            {QStringLiteral("FINALITE"), day.finalite},
            {QStringLiteral("DATE_MESURE"), day.date}};
}

const QString kDayKey =
    QStringLiteral(" WHERE (CODE_PTM = :CODE_PTM) AND (FINALITE = :FINALITE) AND (DATE_MESURE = :DATE_MESURE)");

// The day's stored flags, held until the transaction ends; nothing when
// the day is gone.
std::optional<std::pair<QString, QString>> lockedFlags(db::Connection& c, const CollectionDayKey& day)
{
    // FOR UPDATE holds a row lock until the surrounding transaction ends, so a concurrent change
    // of the same day waits, and the check in change sees the current flags.
    db::Query q(c, QStringLiteral("SELECT PLUIE,DEVERS FROM T_MESURES_RESEAU") + kDayKey + QStringLiteral(" FOR UPDATE"));
    q.bind(dayParams(day));
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return std::make_pair(q[QStringLiteral("PLUIE")].toString(), q[QStringLiteral("DEVERS")].toString());
}

// Writes one day's change in a transaction: `change` gets the stored flags
// and gives the statement and its values, or nothing when the day no longer
// is what the user saw.
using Change = std::function<std::optional<std::pair<QString, db::Params>>(const QString& pluie,
                                                                          const QString& devers)>;
// Returns true only after the commit. A missing or mismatched day, or a database error, sets
// outcome.error and returns false without committing. Callers recompute only on true.
bool writeDay(db::Connection& c, const CollectionDayKey& day, const Change& change, DayChangeOutcome& outcome)
{
    try {
        db::Transaction transaction(c);
        const auto flags = lockedFlags(c, day);
        const auto statement = flags ? change(flags->first, flags->second) : std::nullopt;
        if (!statement) {
            outcome.error = kRowGone;
            return false; // rolled back
        }
        db::Params p = dayParams(day);
        // The change's values are merged into the key's params before the single-row update.
        p.insert(statement->second);
        c.execOne(QStringLiteral("UPDATE T_MESURES_RESEAU SET ") + statement->first + kDayKey, p);
        transaction.commit();
    } catch (const db::DbError& e) {
        outcome.error = e.message();
        return false;
    }
    outcome.written = true;
    return true;
}

void rebuildDays(const QString& step, const Period& period, const ConsultationComputations& computations,
                 DayChangeOutcome& outcome)
{
    // Reruns the network-day computation over the whole period. runComputation writes any failure
    // into outcome.error, and recomputed keeps its result.
    outcome.recomputed =
        runComputation([&] { computations.networkDays(step, period.debut, period.fin, true, false); }, outcome.error);
}

} // namespace

DayChangeOutcome changeRain(db::Connection& c, const CollectionDayKey& day, const QString& step, const Period& period,
                            const ConsultationComputations& computations)
{
    DayChangeOutcome outcome;
    // Only a missing row stops a rain change, since it accepts any stored flags and ignores the
    // overflow state.
    const Change change = [](const QString& pluie, const QString&) {
        return std::make_optional(
            std::make_pair(QStringLiteral("PLUIE = :PLUIE"), db::Params{{QStringLiteral("PLUIE"), toggledRain(pluie)}}));
    };
    if (writeDay(c, day, change, outcome))
        rebuildDays(step, period, computations, outcome);
    return outcome;
}

DayChangeOutcome declassifyDay(db::Connection& c, const CollectionDayKey& day, const QString& shownDevers,
                               const QString& comment)
{
    DayChangeOutcome outcome;
    const Change change =
        [&](const QString&, const QString& devers) -> std::optional<std::pair<QString, db::Params>> {
        // Refuses when the stored state differs from the one shown, for example when a shown O is
        // now stored as D, or when the state is already declassified.
        if (devers != shownDevers || isDeclassified(devers))
            return std::nullopt;
        return std::make_pair(QStringLiteral("DEVERS = :DEVERS,COMMENTAIRE = :COMMENTAIRE"),
                              db::Params{{QStringLiteral("DEVERS"), declassified(devers)},
                                         {QStringLiteral("COMMENTAIRE"), comment}});
    };
    // No recomputation follows a declassification, unlike a cancellation or a rain change.
    writeDay(c, day, change, outcome);
    return outcome;
}

DayChangeOutcome cancelDeclassification(db::Connection& c, const CollectionDayKey& day, const QString& shownDevers,
                                        const QString& step, const Period& period,
                                        const ConsultationComputations& computations)
{
    DayChangeOutcome outcome;
    const Change change =
        [&](const QString&, const QString& devers) -> std::optional<std::pair<QString, db::Params>> {
        // Mirrors declassifyDay: only a shown, matching and declassified state is restored, and
        // its comment is blanked.
        if (devers != shownDevers || !isDeclassified(devers))
            return std::nullopt;
        return std::make_pair(QStringLiteral("DEVERS = :DEVERS,COMMENTAIRE = ''"),
                              db::Params{{QStringLiteral("DEVERS"), undeclassified(devers)}});
    };
    if (writeDay(c, day, change, outcome))
        rebuildDays(step, period, computations, outcome);
    return outcome;
}

// --- the rain of the three days before ---------------------------------------

bool excludesJ2(db::Connection& c, const QString& step, int year)
{
    // True only when the year's S_J2 reads as O. A missing row or any other value gives false.
    return db::toText(c.scalar(QStringLiteral("SELECT S_J2 FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND "
                                              "(ANNEE_VALIDITE = :AN)"),
                               {{QStringLiteral("S_ID"), step}, {QStringLiteral("AN"), year}}))
        == QLatin1String("O");
}

Statement rainDetail(int codePtm, const QDateTime& day)
{
    // Spans the 72 hours up to and including the given moment, so a day at midnight reaches back
    // to midnight three days earlier. Zero values are left out.
    return {QStringLiteral(
                "SELECT A.DATE_MESURE,B.PMO_LIBELLE,F.LIB_LONG,H.SIGNE,A.VALEUR,D.LIBELLE AS LIB_UNITE,"
                "G.LIBELLE AS LIB_FINALITE FROM T_MESURES_STEP A,T_PT_MESURE B,L_UNITES D,L_PARAM_AS F,L_FINALITE G,"
                "L_REMARQUE H WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_U = D.CODE_UNITE) AND "
                "(A.CODE_PARAM = F.CODE) AND (A.FINALITE = G.CODE_FINALITE) AND (A.CODE_REM = H.CODE_REMARQUE) AND "
                "(A.CODE_PARAM IN ('1313','1552','1553')) AND (A.CODE_PTM = :CODE_PTM) AND "
                "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.VALEUR <> 0.0) ORDER BY A.DATE_MESURE,A.CODE_PARAM"),
            {{QStringLiteral("CODE_PTM"), codePtm},
             {QStringLiteral("DEBUT"), day.addSecs(-72 * 3600)},
             {QStringLiteral("FIN"), day}}};
}

} // namespace quendal::consultation
