/*
 * Computes T_CONFORM_A, the yearly conformity of each plant at outlet location '3', type 'STEP'.
 * Local conformity comes from local obligations and judged yearly results; European conformity
 * from national obligations and the first yearly result per parameter; the flow share from days
 * with a flow measure. CalculConformA finds the plants and years to rewrite. PlantRun reads each
 * plant's sources in one pass and compute turns them into rows. rebuildPlant is given a step that
 * saves the administration's decisions and deletes the old rows, and a step that writes the rows
 * back with those decisions.
 */
#include "engine/results/PlantConformity.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QDate>

#include <map>
#include <set>
#include <vector>

namespace quendal::results {

namespace {

const QString kOui = QStringLiteral("O");
const QString kNon = QStringLiteral("N");

} // namespace

// Returns "S" when the year has no national obligation. A parameter without a yearly result is
// skipped altogether. Suspended solids (1305) count for the European verdict only when doMes is
// "O", while the microbiological flag counts for every parameter. Example: 1313 "O" and 1305 "N",
// with no "N" microbiological flag, give "O" when doMes is "N" and "N" when it is "O".
QString conformEu(std::span<const EuropeanParamRow> params, const QString& doMes)
{
    if (params.empty())
        return QStringLiteral("S");
    bool european = true;
    bool microbiological = true;
    for (const EuropeanParamRow& p : params) {
        if (!p.confEu)
            continue;
        if ((p.param != QLatin1String("1305") || doMes == kOui) && *p.confEu != kOui)
            european = false;
        if (p.confMb == kNon)
            microbiological = false;
    }
    return european && microbiological ? kOui : kNon;
}

// Example: 4 obligations with 3 judged results, none of them "N", give "N", because one obligation
// was not judged.
QString conformLocal(int obligations, int judged, int notConform)
{
    if (obligations == 0)
        return QStringLiteral("S");
    return notConform > 0 || judged < obligations ? kNon : kOui;
}

// Example: 73 days in a 365-day year give 20; 183 days in a leap year give 18300 / 366 = 50.
int percentDebit(int days, int year)
{
    return int(roundHalfEven(double(days) * 100 / daysInYear(year)));
}

namespace {

// One T_CONFORM_A row before the saved decisions are added to it.
struct Row {
    int annee = 0;
    QString conform, conformEu;
    int percentDebit = 0;
};

// A saved decision of the administration on a plant-year.
struct Decision {
    // Kept as read. A default Decision holds three empty QVariants.
    QVariant adm, admEu, commentaire;
};

// What one plant's rows are computed from, over the years of the run.
class PlantRun {
public:
    // Adds the plant to the run's whole-year parameters. The queries read :A1, :A2, :FIRST and
    // :END from them.
    PlantRun(db::Connection& c, const QString& plant, int firstYear, int lastYear)
        : m_c(c)
        , m_params(wholeYears(firstYear, lastYear))
    {
        m_params.insert(QStringLiteral("S_ID"), plant);
    }

    std::vector<Row> compute(const std::set<int>& years)
    {
        // Every source is read once. Each requested year then gets a row, even without data; such
        // a year gives "S" for both verdicts and 0 percent.
        read();
        std::vector<Row> rows;
        for (int year : years) {
            Row r;
            r.annee = year;
            const auto doMes = m_doMes.find(year);
            // A year without settings does not judge suspended solids.
            const QString judgesSolids = doMes == m_doMes.end() ? kNon : doMes->second;
            std::vector<EuropeanParamRow> european;
            // The parameters come from T_OBLIG_E in code order. One without a T_RESULT_A row keeps
            // confEu empty and is skipped by conformEu, so a year whose parameters are all like
            // that is "O".
            for (const QString& param : m_europeanParams[year]) {
                EuropeanParamRow p{param, std::nullopt, {}};
                const auto first = m_firstRows.find({param, year});
                if (first != m_firstRows.end()) {
                    p.confEu = first->second.first;
                    p.confMb = first->second.second;
                }
                european.push_back(std::move(p));
            }
            r.conformEu = conformEu(european, judgesSolids);
            const auto judged = m_judged.find(year);
            // A year without judged results counts 0 judged and 0 not conform, so local
            // obligations with no results give "N".
            r.conform = conformLocal(valueAt(m_obligations, year), judged == m_judged.end() ? 0 : judged->second.first,
                                     judged == m_judged.end() ? 0 : judged->second.second);
            r.percentDebit = percentDebit(valueAt(m_flowDays, year), year);
            rows.push_back(std::move(r));
        }
        return rows;
    }

private:
    static int valueAt(const std::map<int, int>& m, int year)
    {
        const auto it = m.find(year);
        return it == m.end() ? 0 : it->second;
    }

    // Each query fills a map keyed by year, or by parameter and year. A missing key means no data
    // for that year and reads as 0 or as an absent value.
    void read()
    {
        {
            db::Query q(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,DO_MES FROM T_HIST_STEP WHERE (S_ID = :S_ID) "
                                            "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(m_params);
            q.open();
            for (q.first(); !q.eof(); q.next())
                m_doMes[q["ANNEE_VALIDITE"].toInt()] = q["DO_MES"].toString();
        }
        {
            db::Query q(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,CODE_PARAM FROM T_OBLIG_E WHERE (CODE_STEP = :S_ID) "
                                            "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2) ORDER BY CODE_PARAM"));
            q.bind(m_params);
            q.open();
            for (q.first(); !q.eof(); q.next())
                m_europeanParams[q["ANNEE_VALIDITE"].toInt()].push_back(q["CODE_PARAM"].toString());
        }
        {
            // The "N" row of a parameter comes before its "O" row.
            db::Query q(m_c, QStringLiteral(
                "SELECT DISTINCT ON (CODE_PARAM,ANNEE) CODE_PARAM,ANNEE,CONF_EU,CONF_MB FROM T_RESULT_A "
                "WHERE (CODE_OUVR = :S_ID) AND (ANNEE BETWEEN :A1 AND :A2) AND (TYPE_OUVRAGE_LOC = '3') "
                "AND (TYPE_OUVRAGE = 'STEP') ORDER BY CODE_PARAM,ANNEE,FINALITE1"));
            q.bind(m_params);
            q.open();
            // DISTINCT ON keeps one row per parameter and year, the one with the lowest FINALITE1.
            // Only its CONF_EU and CONF_MB are used.
            for (q.first(); !q.eof(); q.next())
                m_firstRows[{q["CODE_PARAM"].toString(), q["ANNEE"].toInt()}] = {q["CONF_EU"].toString(),
                                                                                q["CONF_MB"].toString()};
        }
        {
            // Local obligations on concentration parameters with a limit (a
            // NULL limit is none).
            db::Query q(m_c, QStringLiteral(
                "SELECT A.ANNEE_VALIDITE,COUNT(*) AS NB FROM T_OBLIG_L A,L_PARAM_AS B "
                "WHERE (A.CODE_PARAM = B.CODE) AND (B.TYPE_PARAM = 'C') AND (A.CODE_STEP = :S_ID) "
                "AND (A.ANNEE_VALIDITE BETWEEN :A1 AND :A2) AND ((A.R_ELIM_MIN <> 0) OR (A.C_MAX_S <> 0) "
                "OR (A.C_REDHIB_S <> 0) OR (A.F_MAX_S <> 0)) GROUP BY A.ANNEE_VALIDITE"));
            q.bind(m_params);
            q.open();
            for (q.first(); !q.eof(); q.next())
                m_obligations[q["ANNEE_VALIDITE"].toInt()] = q["NB"].toInt();
        }
        {
            // Over finality "O" rows only, NB2 counts the judged rows (CONF other than "S") and
            // NB3 the non-conform ones. A NULL CONF counts in neither.
            db::Query q(m_c, QStringLiteral(
                "SELECT ANNEE,COUNT(*) FILTER (WHERE CONF <> 'S') AS NB2,COUNT(*) FILTER (WHERE CONF = 'N') AS NB3 "
                "FROM T_RESULT_A WHERE (CODE_OUVR = :S_ID) AND (ANNEE BETWEEN :A1 AND :A2) AND (FINALITE1 = 'O') "
                "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP') GROUP BY ANNEE"));
            q.bind(m_params);
            q.open();
            for (q.first(); !q.eof(); q.next())
                m_judged[q["ANNEE"].toInt()] = {q["NB2"].toInt(), q["NB3"].toInt()};
        }
        {
            // Days with a flow at any of the plant's points, whatever the
            // finality; a day counts once however many rows it has.
            db::Query q(m_c, QStringLiteral(
                "SELECT CAST(EXTRACT(YEAR FROM A.DATE_MESURE) AS integer) AS ANNEE,"
                "COUNT(DISTINCT CAST(A.DATE_MESURE AS date)) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B "
                "WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_PARAM = '1552') AND (B.CODE_OUVRAGE = :S_ID) "
                "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.DATE_MESURE >= :FIRST) "
                "AND (A.DATE_MESURE < :END) AND (A.QUALIF <> '2') AND (A.CODE_REM NOT IN ('0','5')) GROUP BY 1"));
            q.bind(m_params);
            q.open();
            // Only parameter 1552 counts. Rows qualified "2" or with remark code "0" or "5" are
            // left out.
            for (q.first(); !q.eof(); q.next())
                m_flowDays[q["ANNEE"].toInt()] = q["NB"].toInt();
        }
    }

    db::Connection& m_c;
    db::Params m_params;
    std::map<int, QString> m_doMes;
    std::map<int, std::vector<QString>> m_europeanParams;
    std::map<std::pair<QString, int>, std::pair<QString, QString>> m_firstRows;   // CONF_EU, CONF_MB
    std::map<int, int> m_obligations;
    std::map<int, std::pair<int, int>> m_judged;
    std::map<int, int> m_flowDays;
};

// Selects one plant's rows in the run years. It is bound with the run parameters plus S_ID.
const QString kYears = QStringLiteral("(CODE_OUVR = :S_ID) AND (ANNEE BETWEEN :A1 AND :A2) "
                                      "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP')");

} // namespace

void CalculConformA(db::Connection& connection, const CodeList& plants, const QDateTime& debut,
                    const QDateTime& fin)
{
    CalcLogSection log(CalcSection::ConformiteStation);
    // Only the years of the dates are kept, so the run covers whole years from the first to the
    // last.
    const int firstYear = debut.date().year();
    const int lastYear = fin.date().year();
    const RunScope scope = runScope(wholeYears(firstYear, lastYear), plants, {});
    const db::Params& p = scope.params;

    // The plants with daily results in the whole years, and the span of
    // years of those results, all plants together.
    std::set<QString> found;
    std::set<QString> withResults;
    std::set<int> resultYears;
    {
        // For a selection, each plant's first and last day through the
        // table's key; for every plant, one pass over the years.
        const QString span = QStringLiteral("(SELECT CAST(EXTRACT(YEAR FROM %1(J.DATE_MESURE)) AS integer) FROM T_RESULT_J J "
                                            "WHERE (J.CODE_OUVR = S.CODE) AND (J.TYPE_OUVRAGE_LOC = '3') "
                                            "AND (J.TYPE_OUVRAGE = 'STEP') AND (J.DATE_MESURE >= :FIRST) "
                                            "AND (J.DATE_MESURE < :END))");
        // Both forms give one row per plant with the first and last years of its daily results in
        // range. The selection form drops selected plants that have none.
        db::Query q(connection,
                    plants.isEmpty()
                        ? QStringLiteral("SELECT CODE_OUVR,CAST(EXTRACT(YEAR FROM MIN(DATE_MESURE)) AS integer) AS A1,"
                                         "CAST(EXTRACT(YEAR FROM MAX(DATE_MESURE)) AS integer) AS A2 FROM T_RESULT_J "
                                         "WHERE (DATE_MESURE >= :FIRST) AND (DATE_MESURE < :END) "
                                         "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') GROUP BY CODE_OUVR")
                        : QStringLiteral("SELECT * FROM (SELECT S.CODE AS CODE_OUVR,%1 AS A1,%2 AS A2 "
                                         "FROM UNNEST(CAST(:STEPS AS text[])) AS S(CODE)) T WHERE A1 IS NOT NULL")
                              .arg(span.arg(QStringLiteral("MIN")), span.arg(QStringLiteral("MAX"))));
        q.bind(p);
        q.open();
        int first = 0, last = 0;
        for (q.first(); !q.eof(); q.next()) {
            const QString plant = q["CODE_OUVR"].toString();
            found.insert(plant);
            withResults.insert(plant);
            // first starts at 0 as "none yet"; the span then widens over all plants together.
            first = first == 0 ? q["A1"].toInt() : std::min(first, q["A1"].toInt());
            last = std::max(last, q["A2"].toInt());
        }
        // The years form one range over all plants, so a plant with results gets a row for every
        // year from the earliest to the latest, even years where it has none. Example: plant A in
        // 2019–2020 and plant B in 2021 both get 2019, 2020 and 2021. With no results at all the
        // set stays empty.
        for (int year = first; first != 0 && year <= last; ++year)
            resultYears.insert(year);
    }
    // The plant-years whose rows are deleted: each is written again.
    std::map<QString, std::set<int>> deleted;
    {
        // Every plant-year that already has a row is noted here, so that it is written again and
        // its decision is carried over.
        db::Query q(connection, QStringLiteral("SELECT CODE_OUVR,ANNEE FROM T_CONFORM_A WHERE (ANNEE BETWEEN :A1 AND :A2) "
                                               "AND (TYPE_OUVRAGE_LOC = '3') AND (TYPE_OUVRAGE = 'STEP')")
                                    + scope.plantFilter);
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            found.insert(q["CODE_OUVR"].toString());
            deleted[q["CODE_OUVR"].toString()].insert(q["ANNEE"].toInt());
        }
    }

    const QStringList rebuilt = plantsToRebuild(found, plants);
    StepProgress progress(QStringLiteral(" "), int(rebuilt.size()), QStringLiteral("Calcul : Conformité station"));
    for (const QString& plant : rebuilt) {
        // The years that had a row are always among those written again, so every decision saved
        // before the delete goes back into a row.
        std::set<int> years = deleted[plant];
        if (withResults.count(plant))
            years.insert(resultYears.begin(), resultYears.end());
        // The rows are computed before rebuildPlant runs, from the source tables as they stand.
        PlantRun run(connection, plant, firstYear, lastYear);
        const std::vector<Row> rows = run.compute(years);

        db::Params d = p;
        d.insert(QStringLiteral("S_ID"), plant);
        std::map<int, Decision> decisions;
        rebuildPlant(
            connection, log, QStringLiteral("T_CONFORM_A"), plant,
            [&] {
                db::Query q(connection, QStringLiteral("SELECT ANNEE,CONFORM_ADM,CONFORM_ADM_EU,COMMENTAIRE "
                                                       "FROM T_CONFORM_A WHERE ")
                                            + kYears);
                q.bind(d);
                q.open();
                for (q.first(); !q.eof(); q.next())
                    decisions[q["ANNEE"].toInt()] =
                        Decision{q["CONFORM_ADM"].value(), q["CONFORM_ADM_EU"].value(), q["COMMENTAIRE"].value()};
                connection.exec(QStringLiteral("DELETE FROM T_CONFORM_A WHERE ") + kYears, d);
            },
            [&] {
                db::BatchWriter w(connection, QStringLiteral("t_conform_a"),
                                  {QStringLiteral("code_ouvr"), QStringLiteral("type_ouvrage_loc"),
                                   QStringLiteral("type_ouvrage"), QStringLiteral("annee"), QStringLiteral("conform"),
                                   QStringLiteral("conform_eu"), QStringLiteral("percent_debit"),
                                   QStringLiteral("conform_adm"), QStringLiteral("conform_adm_eu"),
                                   QStringLiteral("commentaire")});
                // Rejected rows are logged by columns 0 and 3, that is plant and year.
                w.setRejectHandler(logRejects(log, QStringLiteral("T_CONFORM_A"), {0, 3}));
                for (const Row& r : rows) {
                    // A plant-year that had no row has no decision.
                    const auto saved = decisions.find(r.annee);
                    const Decision decision = saved == decisions.end() ? Decision{} : saved->second;
                    w << plant << "3" << "STEP" << r.annee << r.conform << r.conformEu << r.percentDebit
                      << decision.adm << decision.admEu << decision.commentaire;
                    w.endRow();
                }
                w.finish();
            });
        // The progress counts plants, one step each.
        progress.step();
    }
    progress.end();
    log.close();
}

} // namespace quendal::results
