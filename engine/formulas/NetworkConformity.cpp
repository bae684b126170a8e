/*
 * Judges each plant's collection system year by year and writes the verdicts to T_CONF_RES_A.
 * CalculTCONFRESA picks the plants and years and reads each plant's yearly settings once. For each
 * year, windowSettings cuts a five-year window from those settings. judgeRows turns the window's
 * combined-network rows and the year's separate-network rows, taken from OverflowSources, into a
 * NetworkConformity, using judgeShare for the share verdicts and globalVerdict for the overall
 * one. judgeNetworkYear does the same for a single plant-year. Both take the scratch lock inside
 * their transaction before reading sources, and call writeOverflowRows only after judging.
 */
#include "engine/formulas/NetworkConformity.h"

#include "engine/formulas/OverflowScratch.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <QDate>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quendal::formulas {

namespace {

// The three verdict codes; NetworkConformity starts every verdict at the same text as kSans.
const QString kOui = QStringLiteral("O");
const QString kNon = QStringLiteral("N");
const QString kSans = QStringLiteral("S");

// A NULL field reads as 0, which is also what the COALESCE in readSettings gives for a missing
// delta.
double number(const db::Field& f)
{
    return f.isNull() ? 0 : f.toDouble();
}

} // namespace

// A mix of "O" and "S" is "N": ("O","O","S","O") matches neither full test, so the result is kNon.
QString globalVerdict(const QString& v5, const QString& f5, const QString& j20, const QString& s1)
{
    if (v5 == kSans && f5 == kSans && j20 == kSans && s1 == kSans)
        return kSans;
    if (v5 == kOui && f5 == kOui && j20 == kOui && s1 == kOui)
        return kOui;
    return kNon;
}

// Example: a1 = 4, a2 = 16, a3 = 80 gives a total of 100 and a value of 4, so "O"; a1 = 6 with the
// same rest gives 6, so "N". With a3 = 0 both outputs keep what the caller passed, which is how a
// window without inflow stays at its default "S".
void judgeShare(double a1, double a2, double a3, QString& verdict, double& value)
{
    if (a3 == 0)
        return;
    const double total = a1 + a2 + a3;
    // Only an a3 that cancels a1 + a2 reaches here, since a3 is non-zero. The division is then
    // skipped, and value keeps its former number.
    if (total == 0) {
        verdict = kNon;
        return;
    }
    value = a1 * 100 / total;
    verdict = value <= 5 ? kOui : kNon;
}

namespace {

// A plant's yearly settings: the year, the monitoring mode, the share
// monitored less the objective.
struct Setting {
    int year;
    QString mode;
    // Negative when the monitored share fell short of the objective; judgeRows reads that as a
    // missed year.
    double delta;
};

// Reads the plant's T_HIST_STEP rows with a validity year in first .. last, sorted by year.
// Callers pass year - 4 .. year for one window, or FromYear - 4 .. ToYear to cover every window of
// a run with one query.
std::vector<Setting> readSettings(db::Connection& connection, const QString& S_ID, int first, int last)
{
    db::Query q(connection,
                QStringLiteral("SELECT ANNEE_VALIDITE,PMO_SURVEILLANCE,COALESCE(PMO_PSURV - PMO_OBJ,0) AS DELTA "
                               "FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2) "
                               "ORDER BY ANNEE_VALIDITE"));
    q.bind(QStringLiteral("S_ID"), S_ID);
    q.bind(QStringLiteral("A1"), first);
    q.bind(QStringLiteral("A2"), last);
    q.open();
    std::vector<Setting> settings;
    for (q.first(); !q.eof(); q.next())
        settings.push_back(Setting{q["ANNEE_VALIDITE"].toInt(), q["PMO_SURVEILLANCE"].toString(), number(q["DELTA"])});
    return settings;
}

// The settings of the window ending with `year`, when the plant has one for
// each of its five years.
std::optional<std::vector<Setting>> windowSettings(const std::vector<Setting>& settings, int year)
{
    // The count is of rows, not of distinct years: only the size is checked, so the window must
    // hold exactly five rows within year - 4 .. year. Four rows, or six, give nullopt.
    std::vector<Setting> window;
    for (const Setting& s : settings)
        if (s.year >= year - 4 && s.year <= year)
            window.push_back(s);
    if (window.size() != 5)
        return std::nullopt;
    return window;
}

// A sum as the server makes it: NULLs left out, none gives NULL (0 here).
struct Sum {
    std::optional<double> value;
    // Example: adding nullopt, 3, nullopt, 2 leaves value at 5; adding only nullopt leaves it
    // empty, and number() then gives 0.
    void add(const std::optional<double>& v)
    {
        if (v)
            value = value ? *value + *v : *v;
    }
    double number() const { return value.value_or(0); }
};

// Judges the plant-year from the window's rows of its combined-network
// points and the year's of its separate-network points, as they would stand
// in the scratch tables.
NetworkConformity judgeRows(const std::vector<Setting>& settings, OverflowRows& combined,
                            const OverflowRows& separate, int year)
{
    // Every verdict starts at "S" and is changed only by a later step. Each later step on 5V and
    // 5F runs only while at least one of the two is not yet "N".
    NetworkConformity r;
    // The monitoring objective missed in one year.
    for (const Setting& s : settings) {
        // A delta of 0 meets the objective. A mode other than "V" or "F" leaves both verdicts as
        // they are, even when the objective is missed.
        if (s.delta >= 0)
            continue;
        if (s.mode == QLatin1String("V"))
            r.CONFORM_5V = kNon;
        else if (s.mode == QLatin1String("F"))
            r.CONFORM_5F = kNon;
    }

    // The points overflowing on at least 20 counted days in every year.
    {
        // Per point: true until one of its yearly rows counts fewer than 20 days, a missing NB_VOL
        // counting as 0. Example: point A with 25 and 30 and point B with 25 and 12 give NB_PT_20J
        // = 1 of 2 points, so "N".
        std::map<qint64, bool> points;
        for (const OverflowYear& y : combined.P_DO_AN) {
            const auto [it, added] = points.emplace(y.CODE_DO, true);
            Q_UNUSED(added);
            it->second = it->second && y.NB_VOL.value_or(0) >= 20;
        }
        for (const auto& [point, ok] : points)
            if (ok)
                ++r.NB_PT_20J;
        // No yearly row at all gives 0 of 0 points, so "O" rather than "S".
        r.CONFORM_20J = r.NB_PT_20J == int(points.size()) ? kOui : kNon;
    }

    // Every day of the year counted at every point, and of the later years
    // counted.
    if (r.CONFORM_5V != kNon || r.CONFORM_5F != kNon) {
        // The judged year must be counted on every day: 364 counted days in a 365-day year lowers
        // both verdicts to "N".
        for (const OverflowYear& y : combined.P_DO_AN)
            if (y.ANNEE == year && y.NB_VOL.value_or(0) != results::daysInYear(year))
                r.CONFORM_5V = r.CONFORM_5F = kNon;
    }
    if (r.CONFORM_5V != kNon || r.CONFORM_5F != kNon) {
        // A later year passes when it has no counted days (0 or missing) or a full year; a partly
        // counted later year lowers both verdicts.
        for (const OverflowYear& y : combined.P_DO_AN)
            if (y.ANNEE > year && y.NB_VOL.value_or(0) != 0 && *y.NB_VOL != results::daysInYear(y.ANNEE))
                r.CONFORM_5V = r.CONFORM_5F = kNon;
    }
    if (r.CONFORM_5V != kNon || r.CONFORM_5F != kNon) {
        // Runs only after both completeness checks pass and may change the combined rows before
        // the sums below read them, which is why combined is taken by non-const reference.
        ComblementDO(combined, year);
        // Sum keeps NULL apart from 0 while adding, and number() gives 0 only when no day had a
        // value. na3 counts the days with a non-zero inflow flux and is the divisor of the mean
        // below.
        Sum sa1, sa2, sa3, fa1, fa2, fa3;
        qint64 na3 = 0;
        for (const OverflowDay& d : combined.P_DO) {
            sa1.add(d.VOL_DO);
            sa2.add(d.VOL_A2);
            sa3.add(d.VOL_A3);
            fa1.add(d.FLUX_DO);
            fa2.add(d.FLUX_A2);
            fa3.add(d.FLUX_A3);
            if (d.FLUX_A3 && *d.FLUX_A3 != 0.0)
                ++na3;
        }
        if (r.CONFORM_5V != kNon)
            judgeShare(sa1.number(), sa2.number(), sa3.number(), r.CONFORM_5V, r.VALEUR_5V);
        if (r.CONFORM_5F != kNon) {
            // The inflow flux of the days measured, spread over the window.
            const double days = double(QDate(year - 4, 1, 1).daysTo(QDate(year, 12, 31)));
            // Example: fa3 summing 500 over na3 = 100 measured days gives a mean of 5, and 5 ×
            // 1826 days is 9130. With na3 = 0 the flux is 0, so judgeShare leaves CONFORM_5F as it
            // was.
            const double flux = na3 != 0 ? fa3.number() / double(na3) * days : 0;
            judgeShare(fa1.number(), fa2.number(), flux, r.CONFORM_5F, r.VALEUR_5F);
        }
    }

    // The separate-network points of the year.
    {
        std::map<qint64, std::pair<qint64, qint64>> points; // days counted, days overflowing
        for (const OverflowDay& d : separate.P_DO) {
            auto& [counted, overflowing] = points[d.CODE_DO];
            // A day counts when a volume, a duration or an event is present, even at 0; it
            // overflows only on a positive volume or duration.
            if (d.VOL_DO || d.TPS_DO || d.EVT)
                ++counted;
            if ((d.VOL_DO && *d.VOL_DO > 0.0) || (d.TPS_DO && *d.TPS_DO > 0.0))
                ++overflowing;
        }
        // No point at all is never complete, so a year with no separate-network days and no
        // overflow gives "S".
        bool complete = !points.empty();
        qint64 overflows = 0;
        for (const auto& [point, days] : points) {
            complete = complete && days.first == results::daysInYear(year);
            overflows += days.second;
        }
        // Any overflow on any point decides "N" before completeness: one overflowing day out of
        // 200 counted still gives "N".
        r.CONFORM_1S = overflows > 0 ? kNon : (complete ? kOui : kSans);
    }
    r.CONFORM_G = globalVerdict(r.CONFORM_5V, r.CONFORM_5F, r.CONFORM_20J, r.CONFORM_1S);
    return r;
}

} // namespace

// The settings check and the blank-system check come before the transaction opens, so a nullopt
// result leaves the database untouched. The sources are opened for the single year, so combined
// and separate both cover only that year.
std::optional<NetworkConformity> judgeNetworkYear(db::Connection& connection, const QString& S_ID,
                                                  const QString& SY_SANDRE, int year, const QString& NOM_POSTE,
                                                  QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    const std::optional<std::vector<Setting>> settings =
        windowSettings(readSettings(connection, S_ID, year - 4, year), year);
    if (!settings || SY_SANDRE.trimmed().isEmpty())
        return std::nullopt;

    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    const OverflowSources sources(connection, SY_SANDRE, S_ID, year, year);
    OverflowRows combined = sources.combined(year);
    const OverflowRows separate = sources.separate(year);
    const NetworkConformity r = judgeRows(*settings, combined, separate, year);
    // The scratch tables left as the year's separate-network fill leaves
    // them.
    writeOverflowRows(connection, separate, name, errors);
    transaction.commit();
    return r;
}

// Order per plant-year: delete the former row in a savepoint, judge, insert, commit. A failed
// delete rolls the year back and skips it.
void CalculTCONFRESA(db::Connection& connection, const results::CodeList& aStep, int FromYear, int ToYear,
                     bool _Log, const QString& NOM_POSTE)
{
    const QString name = scratchName(NOM_POSTE);
    db::Params selection;
    if (!aStep.isEmpty())
        selection.insert(QStringLiteral("STEPS"), results::codesParam(aStep));

    // Without both years, those of the overflow measurements.
    bool anyYear = true;
    // Both years are replaced when either is 0. With no matching measurement MINDATE is NULL, the
    // years become 0 and -1, and years below is -1 - 0 + 1 = 0, so no plant is judged.
    if (FromYear == 0 || ToYear == 0) {
        db::Query q(connection,
                    QStringLiteral("SELECT MIN(A.DATE_MESURE) AS MINDATE,MAX(A.DATE_MESURE) AS MAXDATE "
                                   "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                                   "AND (A.CODE_PARAM IN ('1552','1313')) AND (A.QUALIF <> '2') "
                                   "AND (A.CODE_REM NOT IN ('0','5')) AND (A.FINALITE IN ('1','2','9','11')) "
                                   "AND (B.PMO_LOC_GLOBALE = 'A1') AND (B.PMO_TAILLE <> 'A') "
                                   "AND (B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2')")
                        + (aStep.isEmpty() ? QString()
                                           : QStringLiteral(" AND (B.CODE_OUVRAGE IN (SELECT SY_SANDRE FROM T_STEP "
                                                            "WHERE S_ID = ANY(:STEPS)))")));
        // STEPS is bound only when a plant list was given; with none, the query text has no :STEPS
        // either.
        q.bind(selection);
        q.open();
        q.first();
        anyYear = !q["MINDATE"].isNull();
        FromYear = anyYear ? q["MINDATE"].toDateTime().date().year() : 0;
        ToYear = anyYear ? q["MAXDATE"].toDateTime().date().year() : -1;
    }

    std::unique_ptr<results::CalcLogSection> log;
    if (_Log)
        log = std::make_unique<results::CalcLogSection>(
            results::CalcSection::ConformiteReseau,
            anyYear ? results::periodLine(db::naiveDateTime(QDate(FromYear, 1, 1)),
                                          db::naiveDateTime(QDate(ToYear, 12, 31)))
                    : QString());
    // Every log line goes through here, so runs without _Log skip it.
    const auto logLine = [&log](const QString& line) {
        if (log)
            log->add(line);
    };

    struct Plant {
        QString code, system, label;
    };
    std::vector<Plant> plants;
    {
        // Plants come in S_ID order, and that order gives each plant the index that Last compares.
        db::Query q(connection, QStringLiteral("SELECT SY_SANDRE,S_ID,S_NOM FROM T_STEP")
                                    + (aStep.isEmpty() ? QString() : QStringLiteral(" WHERE (S_ID = ANY(:STEPS))"))
                                    + QStringLiteral(" ORDER BY S_ID"));
        q.bind(selection);
        q.open();
        for (q.first(); !q.eof(); q.next())
            plants.push_back(Plant{q["S_ID"].toString(), q["SY_SANDRE"].toString(), q["S_NOM"].toString()});
    }

    // Example: a span of three years with 4 plants gives 12 progress steps, one per plant-year,
    // skipped years included.
    const int years = std::max(0, ToYear - FromYear + 1);
    results::StepProgress progress(QStringLiteral("Calcul : Conformité annuelle sur le réseau"),
                                   years * int(plants.size()), QString());
    // The plant-year that would be judged last year by year: its
    // separate-network rows are what the scratch tables hold at the end.
    struct Last {
        int year = 0;
        size_t plant = 0;
        OverflowRows separate;
    };
    // Last holds the largest (year, plant index) judged, not the last in loop order. Plants 0 and
    // 1 over years Y and Y+1 are judged (0,Y), (0,Y+1), (1,Y), (1,Y+1). If plant 1 has no window
    // in Y+1, the pair kept is (Y+1, 0), though (1,Y) came later.
    std::optional<Last> last;
    // Plant by plant, its sources read once for all its years.
    for (size_t index = 0; index < plants.size() && years > 0; ++index) {
        const Plant& plant = plants[index];
        // One read covers the four years before FromYear as well, so each year's windowSettings
        // below finds its whole window in memory.
        const std::vector<Setting> settings = readSettings(connection, plant.code, FromYear - 4, ToYear);
        // Created on the first year that has a window and a system, then reused for the plant's
        // later years; a plant with no such year never opens its sources.
        std::unique_ptr<OverflowSources> sources;
        for (int year = FromYear; year <= ToYear; ++year) {
            progress.setText(QStringLiteral("%1 (%2)").arg(plant.label).arg(year));
            const QStringList key{plant.code, QString::number(year)};
            // Each plant-year has its own transaction, so a failure in one year does not undo the
            // rows committed for earlier ones.
            db::Transaction transaction(connection);
            QString error;
            const bool cleared = db::trySavepoint(
                connection,
                [&] {
                    connection.exec(QStringLiteral("DELETE FROM T_CONF_RES_A WHERE (S_ID = :S_ID) AND (ANNEE = :ANNEE)"),
                                    {{QStringLiteral("S_ID"), plant.code}, {QStringLiteral("ANNEE"), year}});
                },
                &error);
            if (!cleared) {
                // The former row stays.
                logLine(results::errorLine(QStringLiteral("Erreur lors de la suppression dans T_CONF_RES_A"), key,
                                           error));
                transaction.rollback();
                progress.step();
                continue;
            }
            std::optional<NetworkConformity> r;
            const std::optional<std::vector<Setting>> window = windowSettings(settings, year);
            // Without a window or a system, r stays empty and the transaction still commits the
            // delete, so the plant-year ends without a row.
            if (window && !plant.system.trimmed().isEmpty()) {
                // The lock is taken in every year's transaction, before the sources are read.
                lockScratchTables(connection, name);
                if (!sources)
                    sources = std::make_unique<OverflowSources>(connection, plant.system, plant.code, FromYear, ToYear);
                OverflowRows combined = sources->combined(year);
                OverflowRows separate = sources->separate(year);
                r = judgeRows(*window, combined, separate, year);
                // std::pair compares the year first, then the plant index.
                if (!last || std::make_pair(year, index) > std::make_pair(last->year, last->plant))
                    last = Last{year, index, std::move(separate)};
            }
            if (r) {
                db::BatchWriter w(connection, QStringLiteral("t_conf_res_a"),
                                  {QStringLiteral("s_id"), QStringLiteral("annee"), QStringLiteral("conform_5v"),
                                   QStringLiteral("conform_5f"), QStringLiteral("conform_20j"),
                                   QStringLiteral("valeur_5v"), QStringLiteral("valeur_5f"),
                                   QStringLiteral("nb_pt_20j"), QStringLiteral("conform_1s"),
                                   QStringLiteral("conform_g")});
                // A refused insert is logged with the plant and year as key.
                w.setRejectHandler([&](const db::RejectedRow& row) {
                    logLine(results::errorLine(QStringLiteral("Erreur lors de l'insertion dans T_CONF_RES_A"), key,
                                               row.message));
                });
                // Values follow the column list above, so VALEUR_5V and VALEUR_5F come after the
                // three verdicts and before NB_PT_20J.
                w << plant.code << year << r->CONFORM_5V << r->CONFORM_5F << r->CONFORM_20J << r->VALEUR_5V
                  << r->VALEUR_5F << r->NB_PT_20J << r->CONFORM_1S << r->CONFORM_G;
                w.endRow();
                w.finish();
            }
            transaction.commit();
            progress.step();
        }
    }
    // Only when at least one plant-year was judged; otherwise this run writes nothing to the
    // scratch tables.
    if (last) {
        // Nothing reads the judged windows after the run: the scratch tables
        // are written once, as the last plant-year judged leaves them.
        const QStringList key{plants[last->plant].code, QString::number(last->year)};
        QStringList errors;
        db::Transaction transaction(connection);
        lockScratchTables(connection, name);
        // Errors are collected during the write and logged after the commit, under the key of that
        // last plant-year.
        writeOverflowRows(connection, last->separate, name, &errors);
        transaction.commit();
        for (const QString& e : std::as_const(errors))
            logLine(results::errorLine(QStringLiteral("Erreur dans les tables de travail"), key, e));
    }
    progress.end();
    if (log)
        log->close();
}

} // namespace quendal::formulas
