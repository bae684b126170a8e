/*
 * Rebuilds the daily bypass-overflow rows of T_DEVERS_J for chosen plants over a period.
 * CalculDEVERS_J picks the plants that have overflow flows or old rows, and for each one a
 * PlantRun reads whole calendar years of measurements and obligations, groups the points by
 * timestamp and builds one row per day and bypass type in dayRows. Each row's per-parameter
 * balance comes from Calc_Values, and its flags come from localThresholds and overflowFlags.
 * writeRows then streams the rows through a BatchWriter inside rebuildPlant, after the plant's old
 * rows of the period are deleted. The kCodes and kLocations tables fix the index of every
 * per-parameter and per-location array.
 */
#include "engine/formulas/PlantOverflows.h"

#include "engine/results/CalcLog.h"
#include "engine/results/ResultSteps.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QDate>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quendal::formulas {

namespace {

using results::CalcLogSection;
using results::CalcSection;

// The parameters of a row, in column order, with their column suffix.
constexpr int kParams = 5;
// The order here fixes the parameter index i used by every array, so kSuffixes and kJudgedEu must
// stay aligned with it.
const std::array<QString, kParams> kCodes{QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1305"),
                                          QStringLiteral("1350"), QStringLiteral("1551")};
// Used only by columns() to name the 18 columns of each parameter.
const std::array<QString, kParams> kSuffixes{QStringLiteral("dbo5"), QStringLiteral("dco"), QStringLiteral("mes"),
                                             QStringLiteral("pt"), QStringLiteral("ngl")};
// BOD5, COD and suspended solids are judged against the national obligations.
constexpr bool kJudgedEu[kParams] = {true, true, true, false, false};

// Gives -1 for any code outside kCodes; readMeasures relies on this to store the extra flow code
// as a flow.
int paramIndex(const QString& code)
{
    for (int p = 0; p < kParams; ++p)
        if (kCodes[size_t(p)] == code)
            return p;
    return -1;
}

// The locations read.
enum Loc { A2, A3, A4, A5, A7, LocCount };
// The position of each code must match the enum Loc value, since locIndex returns that position.
const std::array<QString, LocCount> kLocations{QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4"),
                                               QStringLiteral("A5"), QStringLiteral("A7")};

// Gives -1 for an unknown location, although the measurement query only admits these five.
int locIndex(const QString& code)
{
    for (int l = 0; l < LocCount; ++l)
        if (kLocations[size_t(l)] == code)
            return l;
    return -1;
}

// "N" means not met and "O" means met; the third flag value, "S", is set in overflowFlags.
QString flag(bool notMet)
{
    return notMet ? QStringLiteral("N") : QStringLiteral("O");
}

// A limit stored as 0 (or NULL) is none.
double limit(double stored)
{
    // Maps stored 0 to the -1 sentinel that overflowFlags treats as "no limit". Because `number`
    // reads NULL as 0, a NULL limit also ends up as -1.
    return stored != 0 ? stored : -1;
}

} // namespace

// Without a positive reference, the result is the plain sums: outflow A2+A4+A5, inflow A2+A3+A7,
// outflow flux A2+A4+A5. With a reference, each side is cut down to the reference volume, filled
// location by location at each location's own concentration. Example: REF 100, DA3 120 with FA3 36
// (300 mg/L), DA4 110 with FA4 2.2 (20 mg/L) and no other flow give FLUX_ENTREE 30, FLUX_SORTIE 2,
// DEBIT_SORTIE 100, CONCENTRATION 20 and RENDEMENT 93.33.
OverflowBalance Calc_Values(const OverflowBalanceInput& in, double DEBIT_REFERENCE)
{
    const double REF = DEBIT_REFERENCE;
    OverflowBalance out;
    out.DEBIT_SORTIE = in.DA4 + in.DA5 + in.DA2;
    out.FLUX_ENTREE = in.FA3 + in.FA7 + in.FA2;
    out.FLUX_SORTIE = in.FA4 + in.FA5 + in.FA2;
    // kg over m3 times 1000 gives mg/L. A point without flow gets concentration 0 instead of a
    // division by zero.
    const auto conc = [](double f, double d) { return d != 0 ? f / d * 1000 : 0.0; };
    const double CA2 = conc(in.FA2, in.DA2);
    const double CA3 = conc(in.FA3, in.DA3);
    const double CA4 = conc(in.FA4, in.DA4);
    const double CA5 = conc(in.FA5, in.DA5);
    const double CA7 = conc(in.FA7, in.DA7);
    if (REF > 0) {
        // The outflow volume is capped only when both the inlet-side sum and the outlet-side sum
        // exceed the reference.
        if (in.DA2 + in.DA3 + in.DA7 > REF && in.DA2 + in.DA4 + in.DA5 > REF)
            out.DEBIT_SORTIE = REF;
        // A3 alone exceeds the reference, so the whole reference volume is taken at A3's
        // concentration. The outflow is then filled first from A4, then from A5 at A5's
        // concentration for what A4 lacks.
        if (in.DA3 > REF) {
            out.FLUX_ENTREE = REF * CA3 / 1000;
            if (in.DA4 > REF)
                out.FLUX_SORTIE = REF * CA4 / 1000;
            else if (in.DA5 == 0)
                out.FLUX_SORTIE = in.FA4;
            else
                out.FLUX_SORTIE = in.FA4 + (REF - in.DA4) * CA5 / 1000;
        } else if (in.DA3 > REF || in.DA2 + in.DA3 > REF || in.DA3 + in.DA7 > REF
                   || in.DA2 + in.DA3 + in.DA7 > REF) {
            // The inflow is filled from A3, then from A7 or A2 in this order. Example: REF 100,
            // DA3 80, FA3 24, DA7 30, FA7 3 (100 mg/L) gives 24 + 20 × 100 / 1000 = 26 kg.
            if (in.DA3 + in.DA7 > REF)
                out.FLUX_ENTREE = in.FA3 + (REF - in.DA3) * CA7 / 1000;
            else if (in.DA2 + in.DA3 > REF)
                out.FLUX_ENTREE = CA3 * in.DA3 / 1000 + (REF - in.DA3) * CA2 / 1000;
            else
                out.FLUX_ENTREE = CA3 * in.DA3 / 1000 + in.FA7 + (REF - in.DA3 - in.DA7) * CA2 / 1000;
            // The outflow is filled from A4, then from A5 when there is A5 flow, and what is still
            // missing up to the reference is taken at A2's concentration.
            if (in.DA4 > REF)
                out.FLUX_SORTIE = REF * CA4 / 1000;
            else if (in.DA5 == 0)
                out.FLUX_SORTIE = in.FA4 + (REF - in.DA4) * CA2 / 1000;
            else if (in.DA4 + in.DA5 > REF)
                out.FLUX_SORTIE = in.FA4 + (REF - in.DA4) * CA5 / 1000;
            else
                out.FLUX_SORTIE = in.FA4 + in.FA5 + (REF - in.DA4 - in.DA5) * CA2 / 1000;
        }
    }
    // Both ratios stay 0 when their divisor is 0. RENDEMENT turns negative when more flux leaves
    // than enters.
    if (out.DEBIT_SORTIE != 0)
        out.CONCENTRATION = out.FLUX_SORTIE * 1000 / out.DEBIT_SORTIE;
    if (out.FLUX_ENTREE != 0)
        out.RENDEMENT = (1 - out.FLUX_SORTIE / out.FLUX_ENTREE) * 100;
    return out;
}

LocalThresholds localThresholds(const LocalObligation& obligation, const SpecialCaseMonths& months, int month)
{
    // Special case 2 is tried before special case 1, so when their seasons overlap, case 2
    // governs.
    const LocalObligationCase* c = &obligation.general;
    if (obligation.CAS_PARTICULIER2 && results::monthInSeason(month, months.MOIS_DEBUT_EX2, months.MOIS_FIN_EX2))
        c = &obligation.ex2;
    else if (obligation.CAS_PARTICULIER1
             && results::monthInSeason(month, months.MOIS_DEBUT_EX1, months.MOIS_FIN_EX1))
        c = &obligation.ex1;
    // Only the chosen case's limits are converted. A 0 there becomes -1 even if the general case
    // has a limit.
    LocalThresholds t;
    t.ETOU = c->ETOU;
    t.R_ELIM_MIN = limit(c->R_ELIM_MIN);
    t.C_MAX_S = limit(c->C_MAX_S);
    t.F_MAX_S = limit(c->F_MAX_S);
    t.C_REDHIB_S = limit(c->C_REDHIB_S);
    return t;
}

OverflowFlags overflowFlags(const OverflowBalance& balance, const LocalThresholds& local,
                            const EuropeanThresholds& european, bool judgedEu, bool plantFlow)
{
    const QString s = QStringLiteral("S");
    // All seven flags start at "S", so every early return leaves the remaining flags unjudged.
    OverflowFlags f{s, s, s, s, s, s, s};
    if (!plantFlow)
        return f;
    // Each limit is tested on its own. A -1 skips only its own flag and leaves the others to be
    // judged.
    if (local.R_ELIM_MIN != -1)
        f.INF_MIN_R = flag(local.R_ELIM_MIN > balance.RENDEMENT);
    if (local.C_MAX_S != -1)
        f.SUP_MAX_C = flag(balance.CONCENTRATION > local.C_MAX_S);
    if (local.C_REDHIB_S != -1)
        f.SUP_REDH = flag(balance.CONCENTRATION > local.C_REDHIB_S);
    if (local.F_MAX_S != -1)
        f.SUP_MAX_F = flag(balance.FLUX_SORTIE > local.F_MAX_S);
    // European obligations have no flux limit, so SUP_MAX_F has no national counterpart.
    if (!judgedEu)
        return f;
    if (european.R_ELIM_MIN != -1)
        f.INF_MIN_R_EU = flag(european.R_ELIM_MIN > balance.RENDEMENT);
    if (european.C_MAX_S != -1)
        f.SUP_MAX_C_EU = flag(balance.CONCENTRATION > european.C_MAX_S);
    if (european.C_REDHIB_S != -1)
        f.SUP_REDH_EU = flag(balance.CONCENTRATION > european.C_REDHIB_S);
    return f;
}

namespace {

// One point's values of one timestamp.
struct PointDay {
    // The index from locIndex; it is set when the point's first positive value is read.
    int loc = -1;
    QDateTime date;
    // Filled from the code outside kCodes; points that keep 0 here are dropped from days and
    // totals.
    double flow = 0;                    // above 0 when the point has a flow
    std::array<double, kParams> conc{}; // above 0 when measured
    // Computed only when both the flow and the concentration are above 0. A 0 here makes dayRows
    // apply the yearly mean instead.
    std::array<double, kParams> flux{}; // flow × concentration / 1000, else 0
};

// The values of one location on one day.
struct LocationDay {
    // The summed flow of the location's points. For A3 or A4 it may be borrowed from the other
    // one.
    double debit = 0;
    std::array<double, kParams> flux{};
};

// A row of T_DEVERS_J as written.
struct OverflowRow {
    QDateTime date;
    QString typeDev;
    double volume = 0;
    std::array<double, kParams> flux{};
    // Indexed by Loc and copied from the day for every location, including the row's own bypass.
    double debit[LocCount] = {};
    // The flow and fluxes of the other bypass type on the same day.
    double debitAx = 0;
    std::array<std::array<double, kParams>, LocCount> dayFlux{};
    std::array<double, kParams> fluxAx{};
    std::array<OverflowBalance, kParams> balance{};
    std::array<OverflowFlags, kParams> flags{};
    // The local case's ETOU word, or "Et" when the parameter has no local obligation.
    std::array<QVariant, kParams> etou{};
    double debitReference = 0;
};

// The yearly sums of one location and parameter: fluxes, and the flows that
// carried them.
struct Totals {
    // Only days with a flux for this parameter add to flux and flow. Example: 100 m3 at 20 mg/L (2
    // kg) and 300 m3 at 10 mg/L (3 kg) give 5 kg over 400 m3, so applied(200) is 2.5 kg.
    double flux = 0;
    double flow = 0;
    // The flow-weighted mean concentration applied to a flow; 0 without
    // flow.
    double applied(double dayFlow) const { return this->flow != 0 ? this->flux / this->flow * dayFlow : 0; }
};

// The obligations of one plant-year.
struct YearObligations {
    // Stays 0 when no reference function is installed, and a 0 makes Calc_Values leave the sums
    // uncapped.
    double reference = 0;
    std::array<EuropeanThresholds, kParams> european{};
    SpecialCaseMonths months;
    // Empty when T_OBLIG_L has no row for the parameter and year; dayRows then uses default
    // thresholds.
    std::array<std::optional<LocalObligation>, kParams> local{};
};

// Call compute once: it fills the maps and then builds rows from them. m_days holds pointers into
// m_points, which stay valid because std::map nodes do not move and nothing is added to m_points
// after readMeasures.
class PlantRun {
public:
    PlantRun(db::Connection& c, results::StepProgress& progress, const QString& plant, const QDateTime& debut,
             const QDateTime& fin)
        : m_c(c), m_progress(progress), m_plant(plant), m_debut(debut), m_fin(fin)
    {
    }

    std::vector<OverflowRow> compute()
    {
        readMeasures();
        readObligations();
        std::vector<OverflowRow> rows;
        // m_days is ordered by timestamp, so rows come out in time order, with A2 before A5 within
        // a day.
        for (const auto& [time, day] : m_days) {
            // The overflow points of the day within the period.
            std::vector<const PointDay*> bypass[2];
            // Whole years were read so that the yearly means are complete, but rows are built only
            // for timestamps inside the period, both ends included.
            const bool inPeriod = day.date >= m_debut && day.date <= m_fin;
            int candidates = 0;
            for (const PointDay* p : day.points) {
                if (!inPeriod || p->flow <= 0)
                    continue;
                if (p->loc == A2)
                    bypass[0].push_back(p);
                else if (p->loc == A5)
                    bypass[1].push_back(p);
                else
                    continue;
                ++candidates;
            }
            // A timestamp with no overflow flow produces no row and no progress step.
            if (candidates == 0)
                continue;
            // On a balance day the overflow points still advance the progress bar, so the steps
            // stay in line with the count made by CalculDEVERS_J.
            if (m_balanceDays.count(time) == 0)
                dayRows(day.date, day.points, bypass, rows);
            for (int i = 0; i < candidates; ++i)
                m_progress.step();
        }
        return rows;
    }

private:
    void readMeasures()
    {
        // The extra code is not in kCodes, so paramIndex gives -1 for it and its values become the
        // point's flow.
        QStringList params{QStringLiteral("1552")};
        for (const QString& code : kCodes)
            params << code;
        // The read spans from January 1 of the first year up to, but not including, January 1
        // after the last year.
        const int firstYear = m_debut.date().year();
        const int lastYear = m_fin.date().year();
        db::Query q(m_c, QStringLiteral(
            "SELECT B.PMO_LOC_GLOBALE,A.CODE_PTM,A.DATE_MESURE,A.CODE_PARAM,A.VALEUR "
            "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :S_ID) "
            "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
            "AND (B.PMO_LOC_GLOBALE IN ('A2','A3','A4','A5','A7')) AND (A.FINALITE = '1') "
            "AND (A.F_ANALYSEE = '23') AND (A.QUALIF <> '2') AND (A.CODE_PARAM = ANY(:PARAMS)) "
            "AND (A.DATE_MESURE >= :FIRST) AND (A.DATE_MESURE < :END)"));
        q.bind(QStringLiteral("S_ID"), m_plant);
        q.bind(QStringLiteral("PARAMS"), QVariant(params));
        q.bind(QStringLiteral("FIRST"), db::naiveDateTime(QDate(firstYear, 1, 1)));
        q.bind(QStringLiteral("END"), db::naiveDateTime(QDate(lastYear + 1, 1, 1)));
        q.open();
        const int cLoc = q.fieldIndex(QStringLiteral("PMO_LOC_GLOBALE"));
        const int cPtm = q.fieldIndex(QStringLiteral("CODE_PTM"));
        const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
        const int cValeur = q.fieldIndex(QStringLiteral("VALEUR"));
        for (q.first(); !q.eof(); q.next()) {
            const int loc = locIndex(q.field(cLoc).toString());
            const QString param = q.field(cParam).toString();
            const QDateTime date = q.field(cDate).toDateTime();
            const qint64 time = results::timeKey(date);
            // Any BOD5 analysis at the outlet makes a balance day.
            if (loc == A4 && param == kCodes[0])
                m_balanceDays.insert(time);
            const QVariant v = q.field(cValeur).value();
            const double value = v.isNull() ? 0 : v.toDouble();
            // This also rejects NaN; zero, negative and NULL values leave the point unchanged.
            if (!(value > 0))
                continue;
            // Keyed by point and timestamp, so a point's flow row and its concentration rows merge
            // into one PointDay.
            PointDay& p = m_points[{q.field(cPtm).toInt(), time}];
            p.loc = loc;
            p.date = date;
            const int index = paramIndex(param);
            if (index < 0)
                p.flow = value;
            else
                p.conc[size_t(index)] = value;
        }
        // Fluxes and yearly totals are computed only after all rows are read, because a flow may
        // arrive after its concentrations.
        for (auto& [key, p] : m_points) {
            if (p.flow <= 0)
                continue;
            Day& day = m_days[key.second];
            day.date = p.date;
            day.points.push_back(&p);
            // Totals go to the measurement's own calendar year, so a period spanning years keeps a
            // separate mean for each year.
            const int year = p.date.date().year();
            for (int i = 0; i < kParams; ++i) {
                if (p.conc[size_t(i)] > 0)
                    p.flux[size_t(i)] = p.flow * p.conc[size_t(i)] / 1000;
                if (p.flux[size_t(i)] != 0) {
                    Totals& t = m_totals[year][size_t(p.loc)][size_t(i)];
                    t.flux += p.flux[size_t(i)];
                    t.flow += p.flow;
                }
            }
        }
    }

    // std::map::operator[] creates zeroed totals for an unseen year, so applied then gives 0.
    const Totals& totals(int year, int loc, int param)
    {
        return m_totals[year][size_t(loc)][size_t(param)];
    }

    void readObligations()
    {
        const int firstYear = m_debut.date().year();
        const int lastYear = m_fin.date().year();
        const db::Params p{{QStringLiteral("S_ID"), m_plant},
                           {QStringLiteral("A1"), firstYear},
                           {QStringLiteral("A2"), lastYear},
                           {QStringLiteral("PARAMS"), QVariant(QStringList(kCodes.begin(), kCodes.end()))}};
        const auto number = [](const db::Field& f) { return f.isNull() ? 0.0 : f.toDouble(); };
        // Every year of the span gets an entry, even when no obligation rows exist for it.
        for (int year = firstYear; year <= lastYear; ++year) {
            YearObligations& y = m_obligations[year];
            if (const auto& reference = results::resultSteps().GetValeurReference)
                y.reference = reference(m_c, m_plant, year, QStringLiteral("L"));
        }
        {
            db::Query q(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,CODE_PARAM,R_ELIM_MIN,C_MAX_S,C_REDHIB_S FROM T_OBLIG_E "
                                            "WHERE (CODE_STEP = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2) "
                                            "AND (CODE_PARAM = ANY(:PARAMS))"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                const int i = paramIndex(q["CODE_PARAM"].toString());
                // A year without a T_OBLIG_E row keeps the default -1 limits, so its national
                // flags are "S".
                EuropeanThresholds& e = m_obligations[q["ANNEE_VALIDITE"].toInt()].european[size_t(i)];
                e.R_ELIM_MIN = limit(number(q["R_ELIM_MIN"]));
                e.C_MAX_S = limit(number(q["C_MAX_S"]));
                e.C_REDHIB_S = limit(number(q["C_REDHIB_S"]));
            }
        }
        {
            db::Query q(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,MOIS_DEBUT_EX1,MOIS_FIN_EX1,MOIS_DEBUT_EX2,MOIS_FIN_EX2 "
                                            "FROM T_OBLIG_L_CP WHERE (S_ID = :S_ID) "
                                            "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                // Months left at 0 come from years with no T_OBLIG_L_CP row.
                SpecialCaseMonths& m = m_obligations[q["ANNEE_VALIDITE"].toInt()].months;
                m.MOIS_DEBUT_EX1 = q["MOIS_DEBUT_EX1"].toInt();
                m.MOIS_FIN_EX1 = q["MOIS_FIN_EX1"].toInt();
                m.MOIS_DEBUT_EX2 = q["MOIS_DEBUT_EX2"].toInt();
                m.MOIS_FIN_EX2 = q["MOIS_FIN_EX2"].toInt();
            }
        }
        {
            db::Query q(m_c, QStringLiteral(
                "SELECT ANNEE_VALIDITE,CODE_PARAM,ETOU,R_ELIM_MIN,C_MAX_S,F_MAX_S,C_REDHIB_S,CAS_PARTICULIER1,"
                "ETOU_EX1,R_ELIM_MIN_EX1,C_MAX_S_EX1,F_MAX_S_EX1,C_REDHIB_S_EX1,CAS_PARTICULIER2,ETOU_EX2,"
                "R_ELIM_MIN_EX2,C_MAX_S_EX2,F_MAX_S_EX2,C_REDHIB_S_EX2 FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID) "
                "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2) AND (CODE_PARAM = ANY(:PARAMS))"));
            q.bind(p);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                const int i = paramIndex(q["CODE_PARAM"].toString());
                LocalObligation o;
                const auto readCase = [&](const QString& suffix) {
                    LocalObligationCase c;
                    c.ETOU = q[QStringLiteral("ETOU") + suffix].toString();
                    c.R_ELIM_MIN = number(q[QStringLiteral("R_ELIM_MIN") + suffix]);
                    c.C_MAX_S = number(q[QStringLiteral("C_MAX_S") + suffix]);
                    c.F_MAX_S = number(q[QStringLiteral("F_MAX_S") + suffix]);
                    c.C_REDHIB_S = number(q[QStringLiteral("C_REDHIB_S") + suffix]);
                    return c;
                };
                o.general = readCase(QString());
                o.ex1 = readCase(QStringLiteral("_EX1"));
                o.ex2 = readCase(QStringLiteral("_EX2"));
                // Only the stored "O" enables a special case; any other value leaves the general
                // case in force.
                o.CAS_PARTICULIER1 = q["CAS_PARTICULIER1"].toString() == QLatin1String("O");
                o.CAS_PARTICULIER2 = q["CAS_PARTICULIER2"].toString() == QLatin1String("O");
                m_obligations[q["ANNEE_VALIDITE"].toInt()].local[size_t(i)] = std::move(o);
            }
        }
    }

    // `points` holds every point with flow on the timestamp, the bypass points included, so
    // day[A2] and day[A5] also hold the overflows.
    void dayRows(const QDateTime& date, const std::vector<PointDay*>& points,
                 const std::vector<const PointDay*> (&bypass)[2], std::vector<OverflowRow>& rows)
    {
        const int year = date.date().year();
        // The day values: each point's flux, or its location's yearly mean
        // applied to its flow; the points of one location added.
        LocationDay day[LocCount];
        bool measured[LocCount] = {};
        // Several points at one location add up. A point's missing flux takes its own location's
        // yearly mean, applied to that point's flow.
        for (const PointDay* p : points) {
            LocationDay& l = day[p->loc];
            measured[p->loc] = true;
            l.debit += p->flow;
            for (int i = 0; i < kParams; ++i)
                l.flux[size_t(i)] += p->flux[size_t(i)] != 0 ? p->flux[size_t(i)]
                                                             : totals(year, p->loc, i).applied(p->flow);
        }
        // An outlet without flow takes the inflow's, and the reverse; the
        // borrowed flow carries the location's own yearly means.
        const auto borrow = [&](int to, int from) {
            if (day[to].debit != 0)
                return;
            day[to].debit = day[from].debit;
            measured[to] = false;
        };
        // A4 borrows first. When A3 has flow and A4 has none, A4 takes A3's volume, and the next
        // call does nothing. When both have none, both stay 0.
        borrow(A4, A3);
        borrow(A3, A4);
        // A location that only borrowed its volume gets every zero flux from its own yearly mean.
        // Example: A3 100 m3 and no A4 point give A4 100 m3 at A4's yearly concentration.
        for (int loc : {A3, A4})
            if (!measured[loc] && day[loc].debit != 0)
                for (int i = 0; i < kParams; ++i)
                    if (day[loc].flux[size_t(i)] == 0)
                        day[loc].flux[size_t(i)] = totals(year, loc, i).applied(day[loc].debit);

        const YearObligations& obligations = m_obligations[year];
        const int month = date.date().month();
        // Computed after borrowing, so it is false only when neither A3 nor A4 had flow.
        const bool plantFlow = day[A3].debit + day[A4].debit != 0;
        for (int type = 0; type < 2; ++type) {
            if (bypass[type].empty())
                continue;
            const int own = type == 0 ? A2 : A5;
            const int other = type == 0 ? A5 : A2;
            // The overflow's own missing fluxes take the inflow's yearly mean
            // (head bypass) or the outlet's (in-process bypass).
            const int source = type == 0 ? A3 : A4;
            OverflowRow r;
            r.date = date;
            r.typeDev = kLocations[size_t(own)];
            // r.volume equals day[own].debit, because the whole day is either in the period or
            // not. The fluxes differ, though, since missing ones come from A3 or A4 and not from
            // the bypass's own location.
            for (const PointDay* p : bypass[type]) {
                r.volume += p->flow;
                for (int i = 0; i < kParams; ++i)
                    r.flux[size_t(i)] += p->flux[size_t(i)] != 0 ? p->flux[size_t(i)]
                                                                 : totals(year, source, i).applied(p->flow);
            }
            for (int loc = 0; loc < LocCount; ++loc) {
                r.debit[loc] = day[loc].debit;
                r.dayFlux[size_t(loc)] = day[loc].flux;
            }
            r.debitAx = day[other].debit;
            r.fluxAx = day[other].flux;
            r.debitReference = obligations.reference;
            for (int i = 0; i < kParams; ++i) {
                OverflowBalanceInput in;
                in.DA3 = day[A3].debit;
                in.DA4 = day[A4].debit;
                in.DA7 = day[A7].debit;
                in.FA3 = day[A3].flux[size_t(i)];
                in.FA4 = day[A4].flux[size_t(i)];
                in.FA7 = day[A7].flux[size_t(i)];
                // The row's own bypass enters the balance with its row fluxes, while the other
                // bypass enters with its day values.
                if (type == 0) {
                    in.DA2 = r.volume;
                    in.FA2 = r.flux[size_t(i)];
                    in.DA5 = day[A5].debit;
                    in.FA5 = day[A5].flux[size_t(i)];
                } else {
                    in.DA5 = r.volume;
                    in.FA5 = r.flux[size_t(i)];
                    in.DA2 = day[A2].debit;
                    in.FA2 = day[A2].flux[size_t(i)];
                }
                r.balance[size_t(i)] = Calc_Values(in, obligations.reference);
                LocalThresholds local;
                // A parameter without a local obligation keeps the default thresholds, all -1, so
                // its local flags are "S".
                if (const auto& o = obligations.local[size_t(i)]) {
                    local = localThresholds(*o, obligations.months, month);
                    r.etou[size_t(i)] = local.ETOU;
                } else {
                    r.etou[size_t(i)] = QStringLiteral("Et");
                }
                // kJudgedEu holds only the first three parameters for the national flags.
                r.flags[size_t(i)] = overflowFlags(r.balance[size_t(i)], local, obligations.european[size_t(i)],
                                                   kJudgedEu[i], plantFlow);
            }
            rows.push_back(std::move(r));
        }
    }

    db::Connection& m_c;
    results::StepProgress& m_progress;
    QString m_plant;
    QDateTime m_debut;
    QDateTime m_fin;
    // Keyed by measuring point code and time key.
    std::map<std::pair<int, qint64>, PointDay> m_points;
    // The points with a flow, by timestamp.
    struct Day {
        QDateTime date;
        std::vector<PointDay*> points;
    };
    std::map<qint64, Day> m_days;
    // Time keys on which a first-parameter analysis exists at A4; compute skips these.
    std::set<qint64> m_balanceDays;
    // Year, then location, then parameter.
    std::map<int, std::array<std::array<Totals, kParams>, LocCount>> m_totals;
    std::map<int, YearObligations> m_obligations;
};

// 12 fixed columns, then 18 for each parameter in kSuffixes order. writeRows must stream values in
// exactly this order.
QStringList columns()
{
    QStringList c{QStringLiteral("code_ouvr"),  QStringLiteral("type_ouvrage_loc"), QStringLiteral("type_ouvrage"),
                  QStringLiteral("date_mesure"), QStringLiteral("type_dev"),        QStringLiteral("volume"),
                  QStringLiteral("bilan_as"),   QStringLiteral("debit_a3"),         QStringLiteral("debit_a4"),
                  QStringLiteral("debit_a7"),   QStringLiteral("debit_ax"),         QStringLiteral("debit_reference")};
    for (const QString& s : kSuffixes)
        for (const char* name : {"flux_%1", "flux_a3_%1", "flux_a4_%1", "flux_a7_%1", "flux_ax_%1", "debit_s_%1",
                                 "flux_e_%1", "flux_s_%1", "conc_%1", "rend_%1", "inf_min_r_%1", "sup_max_c_%1",
                                 "sup_redh_%1", "sup_max_f_%1", "inf_min_r_eu_%1", "sup_max_c_eu_%1",
                                 "sup_redh_eu_%1", "etou_%1"})
            c << QString::fromLatin1(name).arg(s);
    return c;
}

void writeRows(db::Connection& c, CalcLogSection& log, const QString& plant, const std::vector<OverflowRow>& rows)
{
    // Built once and reused across plants and calls.
    static const QStringList kColumns = columns();
    db::BatchWriter w(c, QStringLiteral("t_devers_j"), kColumns);
    // Indices 0, 3 and 4 are code_ouvr, date_mesure and type_dev in kColumns.
    w.setRejectHandler(results::logRejects(log, QStringLiteral("T_DEVERS_J"), {0, 3, 4}));
    for (const OverflowRow& r : rows) {
        // bilan_as is always "N", because rows are built only for days outside m_balanceDays.
        w << plant << "3" << "STEP" << r.date << r.typeDev << r.volume << "N" << r.debit[A3] << r.debit[A4]
          << r.debit[A7] << r.debitAx << r.debitReference;
        for (size_t i = 0; i < kParams; ++i) {
            const OverflowBalance& b = r.balance[i];
            const OverflowFlags& f = r.flags[i];
            // Each parameter writes 18 values, matching the 18 names per suffix in columns().
            w << r.flux[i] << r.dayFlux[A3][i] << r.dayFlux[A4][i] << r.dayFlux[A7][i] << r.fluxAx[i]
              << b.DEBIT_SORTIE << b.FLUX_ENTREE << b.FLUX_SORTIE << b.CONCENTRATION << b.RENDEMENT << f.INF_MIN_R
              << f.SUP_MAX_C << f.SUP_REDH << f.SUP_MAX_F << f.INF_MIN_R_EU << f.SUP_MAX_C_EU << f.SUP_REDH_EU
              << r.etou[i];
        }
        // Closes the current row after its 12 + 5 × 18 values.
        w.endRow();
    }
    w.finish();
}

} // namespace

// Plants that have old rows but no overflows any more are rebuilt with no rows, which only deletes
// the old ones.
void CalculDEVERS_J(db::Connection& connection, const results::CodeList& aStep, const QDateTime& Debut,
                    const QDateTime& Fin)
{
    CalcLogSection log(CalcSection::DeversementsStation, results::periodLine(Debut, Fin));
    db::Params p{{QStringLiteral("DEBUT"), Debut}, {QStringLiteral("FIN"), Fin}};
    // STEPS is bound only when a filter exists, which matches the conditional clauses added to
    // both queries.
    if (!aStep.isEmpty())
        p.insert(QStringLiteral("STEPS"), results::codesParam(aStep));

    // The plants with overflow flows in the period, with their number, and
    // those whose former rows of the period go.
    std::set<QString> found;
    // The number of positive overflow flow measurements, used to size the progress bar.
    int total = 0;
    {
        db::Query q(connection,
                    QStringLiteral("SELECT B.CODE_OUVRAGE,COUNT(*) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B "
                                   "WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_PARAM = '1552') AND (A.VALEUR > 0) "
                                   "AND (A.FINALITE = '1') AND (A.F_ANALYSEE = '23') AND (A.QUALIF <> '2') "
                                   "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (B.TYPE_OUVRAGE = 'STEP') "
                                   "AND (B.TYPE_OUVRAGE_LOC = '3') AND (B.PMO_LOC_GLOBALE IN ('A2','A5'))")
                        + (aStep.isEmpty() ? QString() : QStringLiteral(" AND (B.CODE_OUVRAGE = ANY(:STEPS))"))
                        + QStringLiteral(" GROUP BY B.CODE_OUVRAGE"));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            found.insert(q["CODE_OUVRAGE"].toString());
            total += q["NB"].toInt();
        }
    }
    // Copied before the plants with old rows are added, so only plants with overflows are
    // computed.
    const std::set<QString> withOverflows = found;
    // Shared by the SELECT and the DELETE, so the rows deleted are exactly those whose plants were
    // found.
    const QString existing = QStringLiteral("(DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (TYPE_OUVRAGE_LOC = '3')");
    {
        db::Query q(connection, QStringLiteral("SELECT DISTINCT CODE_OUVR FROM T_DEVERS_J WHERE ") + existing
                                    + (aStep.isEmpty() ? QString() : QStringLiteral(" AND (CODE_OUVR = ANY(:STEPS))")));
        q.bind(p);
        q.open();
        for (q.first(); !q.eof(); q.next())
            found.insert(q["CODE_OUVR"].toString());
    }

    results::StepProgress progress(QStringLiteral(" "), total, QStringLiteral("Calcul : Déversements A2 & A5"));
    for (const QString& plant : results::plantsToRebuild(found, aStep)) {
        std::vector<OverflowRow> rows;
        // A plant without overflows keeps an empty vector, so its rebuild only deletes.
        if (withOverflows.count(plant))
            rows = PlantRun(connection, progress, plant, Debut, Fin).compute();
        // The delete callback scopes to one plant and the period. The write callback reuses the
        // rows computed above.
        results::rebuildPlant(
            connection, log, QStringLiteral("T_DEVERS_J"), plant,
            [&] {
                db::Params d = p;
                d.insert(QStringLiteral("S_ID"), plant);
                connection.exec(QStringLiteral("DELETE FROM T_DEVERS_J WHERE ") + existing
                                    + QStringLiteral(" AND (CODE_OUVR = :S_ID)"),
                                d);
            },
            [&] { writeRows(connection, log, plant, rows); });
    }
    // Closes the progress display once every plant is done, then closes the log section.
    progress.end();
    log.close();
}

void CalculDEVERS_J(const results::CodeList& aStep, const QDateTime& Debut, const QDateTime& Fin)
{
    // Delegates with the connection returned by dataConnection().
    CalculDEVERS_J(dataConnection(), aStep, Debut, Fin);
}

} // namespace quendal::formulas
