/*
 * Computes the statistics and verdicts of one annual row from a span of daily results.
 * Calcul_Min_Max_Moy fills the year's minima, maxima and means. localVerdict judges the local
 * obligation either by failing samples against a tolerance or by period means against limits. The
 * European functions judge sample parameters by counts and mean parameters by means. Verdict
 * fields use "O", "N" and "S", where "S" means nothing was judged. Each function reads only the
 * days passed in and writes fields of the given row, so the caller chooses finalities and order,
 * with AnnualRow::Init resetting a row between uses.
 */
#include "engine/results/AnnualVerdicts.h"

#include "engine/results/StepSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <algorithm>
#include <cmath>

namespace quendal::results {

namespace {

const QString kOui = QStringLiteral("O");
const QString kNon = QStringLiteral("N");
const QString kSans = QStringLiteral("S");

// Self-monitoring is finality "1": the filter of every local count, and of the European ones
// unless Finalites::All is passed.
bool selfMonitoring(const AnnualDay& d)
{
    return d.finalite == QLatin1String("1");
}

bool taken(const AnnualDay& d, Finalites finalites)
{
    return finalites == Finalites::All || selfMonitoring(d);
}

} // namespace

// Resets the row for a new finality while keeping identity, nbMesRt and quantities. confMb
// survives only for a non-"O" row, so an "N" row built after an "O" row inherits its
// microbiological verdict.
void AnnualRow::Init(const QString& value)
{
    const int nbMesRtKept = nbMesRt;
    const YearQuantities quantitiesKept = quantities;
    const QString confMbKept = confMb;
    const QString code = codeOuvr, param = codeParam;
    const int year = annee;
    *this = AnnualRow{};
    codeOuvr = code;
    codeParam = param;
    annee = year;
    nbMesRt = nbMesRtKept;
    quantities = quantitiesKept;
    if (value != kOui)
        confMb = confMbKept;
    finalite1 = value;
}

// The mean concentration is load-weighted: coef times the load sum over the flow sum. For example,
// loads 10 and 30, flows 2000 and 2000 and coef 1000 give 1000*40/4000 = 10. The mean load divides
// by row.nbMesRt, which the caller must set first. Efficiency uses only days with an inlet load
// above 0.
void Calcul_Min_Max_Moy(AnnualRow& row, std::span<const AnnualDay> days, Finalites finalites, double coef)
{
    Aggregate c, f, debit;
    Aggregate r, fluxR, fluxE;
    int outsideNormal = 0;
    for (const AnnualDay& d : days) {
        if (!taken(d, finalites))
            continue;
        c.add(d.concentration);
        f.add(d.fluxSortie);
        debit.add(d.debitSortie);
        if (d.fluxEntree > 0) {
            r.add(d.rendement);
            fluxR.add(d.fluxSortie);
            fluxE.add(d.fluxEntree);
        }
        if (d.conditionNormale == kNon)
            ++outsideNormal;
    }
    row.minC = c.min;
    row.maxC = c.max;
    row.minF = f.min;
    row.maxF = f.max;
    if (row.nbMesRt != 0)
        row.moyF = f.sum / row.nbMesRt;
    // A zero flow sum leaves moyC at its reset value.
    if (debit.sum != 0)
        row.moyC = coef * f.sum / debit.sum;

    row.minR = r.min;
    row.maxR = r.max;
    if (r.count > 0) {
        // moyFTE is the mean removed load and moyFTIn the mean inlet load over the efficiency
        // days. moyR is the overall removal in percent: an inlet sum of 100 and an outlet sum of
        // 20 give 80.
        row.moyFTE = (fluxE.sum - fluxR.sum) / r.count;
        row.moyFTIn = fluxE.sum / r.count;
        if (fluxE.sum != 0)
            row.moyR = (1 - fluxR.sum / fluxE.sum) * 100;
    }
    row.nbMesHcn = outsideNormal;
}

// The first bracket with nbMin <= samples <= nbMax wins; a count in no bracket allows 0 failures.
int tableTolerance(std::span<const ToleranceRange> brackets, int samples)
{
    for (const ToleranceRange& b : brackets)
        if (b.nbMin <= samples && samples <= b.nbMax)
            return b.nbTol;
    return 0;
}

namespace {

struct ToleranceBracket {
    int last;
    const char* column;
};

// The brackets of the plants' own tolerance columns, by their last count.
constexpr ToleranceBracket kToleranceBrackets[] = {
    {3, "TOL03"},      {7, "TOL47"},      {16, "TOL816"},    {28, "TOL1728"},   {40, "TOL2940"},
    {53, "TOL4153"},   {67, "TOL5467"},   {81, "TOL6881"},   {95, "TOL8295"},   {110, "TOL96110"},
    {125, "TOL11112"}, {140, "TOL12614"}, {155, "TOL14115"}, {171, "TOL15617"}, {187, "TOL17218"},
    {203, "TOL18820"}, {219, "TOL20421"}, {235, "TOL22023"}, {251, "TOL23625"}, {268, "TOL25226"},
    {284, "TOL26928"}, {300, "TOL28530"}, {317, "TOL30131"}, {334, "TOL31833"}, {350, "TOL335350"},
    {366, "TOL351366"},
};

} // namespace

// Returns the first bracket whose last count reaches samples; for example, 10 gives TOL816, since
// 7 < 10 <= 16. Negative counts and counts above 366 give an empty name, which matches no
// tolerance.
QString toleranceColumn(int samples)
{
    if (samples < 0)
        return {};
    for (const ToleranceBracket& b : kToleranceBrackets)
        if (samples <= b.last)
            return QString::fromLatin1(b.column);
    return {};
}

const QStringList& toleranceColumns()
{
    // Built once, in bracket order; RunSettings looks for these names among the columns of
    // T_OBLIG_L.
    static const QStringList columns = [] {
        QStringList c;
        for (const ToleranceBracket& b : kToleranceBrackets)
            c << QString::fromLatin1(b.column);
        return c;
    }();
    return columns;
}

namespace {

// Failing samples: the days in normal conditions whose conformity is "N"
// count against the tolerance; one "R" day is enough for "N".
void failingSamples(AnnualRow& row, std::span<const AnnualDay> days, const Tolerance& tolerance)
{
    // Counts "S" days over all self-monitoring days, with or without a concentration. When that
    // equals nbMesRt, the verdict fields keep their reset values.
    int unjudged = 0;
    for (const AnnualDay& d : days)
        if (selfMonitoring(d) && d.conform == kSans)
            ++unjudged;
    if (unjudged == row.nbMesRt)
        return;
    int judged = 0, failing = 0, redhibitory = 0;
    for (const AnnualDay& d : days) {
        if (!selfMonitoring(d))
            continue;
        const bool normal = d.conditionNormale == kOui;
        // A day counts as judged when it is in normal conditions or conform; failures and
        // redhibitory days count only in normal conditions.
        if (normal || d.conform == kOui)
            ++judged;
        if (normal && d.conform == kNon)
            ++failing;
        if (normal && d.conform == QLatin1String("R"))
            ++redhibitory;
    }
    row.nbMesR = judged;
    row.nbTol = tolerance ? tolerance(judged) : 0;
    row.nbMesD = failing;
    row.nbMesRh = redhibitory;
    // Example: 30 judged days with a tolerance of 3 allow 3 failures; 4 failures, or any single
    // "R" day, give "N".
    row.conf = redhibitory > 0 || failing > row.nbTol ? kNon : kOui;
}

struct PeriodMeans {
    double c = 0, f = 0, r = 0;
};

// The means of one period over its days in normal conditions: concentration
// and load over the self-monitoring days, efficiency over the days with an
// inlet load, of every finality when `efficiencyAllFinalities`.
template <typename InPeriod>
PeriodMeans periodMeans(std::span<const AnnualDay> days, const InPeriod& inPeriod, double coef,
                        bool efficiencyAllFinalities)
{
    Aggregate c, flux, debit, cR, fluxR, fluxE;
    for (const AnnualDay& d : days) {
        // Days outside normal conditions never enter a period mean.
        if (d.conditionNormale != kOui || !inPeriod(d))
            continue;
        if (selfMonitoring(d)) {
            c.add(d.concentration);
            flux.add(d.fluxSortie);
            debit.add(d.debitSortie);
        }
        if ((efficiencyAllFinalities || selfMonitoring(d)) && d.fluxEntree > 0) {
            cR.add(d.concentration);
            fluxR.add(d.fluxSortie);
            fluxE.add(d.fluxEntree);
        }
    }
    PeriodMeans m;
    if (c.count > 0) {
        if (debit.sum != 0)
            m.c = coef * flux.sum / debit.sum;
        // The mean load divides by the self-monitoring day count. A zero flow sum leaves the
        // concentration at 0, which judgePeriod treats as not measured.
        m.f = flux.sum / c.count;
    }
    if (cR.count > 0 && fluxE.sum != 0)
        m.r = (1 - fluxR.sum / fluxE.sum) * 100;
    return m;
}

bool isMonth(int m)
{
    return m >= 1 && m <= 12;
}

// Any etou word other than "Ou" combines as AND.
bool combine(bool a, bool b, const QString& word)
{
    return word == QLatin1String("Ou") ? (a || b) : (a && b);
}

// Judges one period; false when it fails.
bool judgePeriod(const LocalObligation::Case& limits, const PeriodMeans& m, QString& verdict)
{
    // A limit applies only when both it and the mean are above 0. The first applying result is
    // taken as is, and later ones join it by etou for efficiency and etouF for load. Example:
    // cMaxS 25 with a mean of 20 holds, but rElimMin 90 with an efficiency of 85 fails, so the
    // period holds with "Ou" and fails otherwise.
    std::optional<bool> result;
    if (limits.cMaxS > 0 && m.c > 0) {
        if (verdict == kSans)
            verdict = kOui;
        result = limits.cMaxS >= m.c;
    }
    if (limits.rElimMin > 0 && m.r > 0) {
        if (verdict == kSans)
            verdict = kOui;
        const bool holds = m.r >= limits.rElimMin;
        result = result ? combine(*result, holds, limits.etou) : holds;
    }
    if (limits.fMaxS > 0 && m.f > 0) {
        if (verdict == kSans)
            verdict = kOui;
        const bool holds = limits.fMaxS >= m.f;
        result = result ? combine(*result, holds, limits.etouF) : holds;
    }
    // A period with no applicable limit counts as holding and leaves verdict unchanged.
    return !result || *result;
}

void annualMeans(AnnualRow& row, std::span<const AnnualDay> days, const LocalObligation& o,
                 const SpecialMonths& months, double coef)
{
    // A case whose months are not both 1 to 12 is inactive; case 2 counts
    // only with case 1.
    const bool special1 = o.casParticulier1 == kOui && isMonth(months.debut1) && isMonth(months.fin1);
    const bool special2 = special1 && o.casParticulier2 == kOui && isMonth(months.debut2) && isMonth(months.fin2);
    auto in1 = [&](const AnnualDay& d) { return special1 && monthInSeason(d.date.month(), months.debut1, months.fin1); };
    auto in2 = [&](const AnnualDay& d) { return special2 && monthInSeason(d.date.month(), months.debut2, months.fin2); };

    int normal = 0;
    for (const AnnualDay& d : days)
        if (selfMonitoring(d) && d.conditionNormale == kOui)
            ++normal;
    row.nbMesR = normal;

    // The general period takes the days outside the active seasons, with efficiency over every
    // finality; the seasons use self-monitoring days only.
    const PeriodMeans general =
        periodMeans(days, [&](const AnnualDay& d) { return !in1(d) && !in2(d); }, coef, true);
    row.moyCCg = general.c;
    row.moyFCg = general.f;
    row.moyRCg = general.r;
    PeriodMeans ex1, ex2;
    if (special1) {
        ex1 = periodMeans(days, in1, coef, false);
        row.moyCEx1 = ex1.c;
        row.moyFEx1 = ex1.f;
        row.moyREx1 = ex1.r;
    }
    if (special2) {
        ex2 = periodMeans(days, in2, coef, false);
        row.moyCEx2 = ex2.c;
        row.moyFEx2 = ex2.f;
        row.moyREx2 = ex2.r;
    }

    // The verdict starts at "S" and becomes "O" once any limit applies; any failing period makes
    // it "N". Judging stops at the first failing period.
    QString verdict = kSans;
    if (!judgePeriod(o.general, general, verdict) || (special1 && !judgePeriod(o.ex1, ex1, verdict))
        || (special2 && !judgePeriod(o.ex2, ex2, verdict)))
        verdict = kNon;
    row.conf = verdict;
}

} // namespace

// Type "I", or no obligation, leaves the row's local fields as reset; "M" judges period means, and
// any other type judges failing samples.
void localVerdict(AnnualRow& row, std::span<const AnnualDay> days, const std::optional<LocalObligation>& obligation,
                  const SpecialMonths& months, double coef, const Tolerance& tolerance)
{
    if (!obligation || obligation->typeAlgo == QLatin1String("I"))
        return;
    if (obligation->typeAlgo == QLatin1String("M"))
        annualMeans(row, days, *obligation, months, coef);
    else
        failingSamples(row, days, tolerance);
}

// Parameter 1305 has no European obligation in a year whose DO_MES is set and not "O"; a year
// without a T_HIST_STEP row does not block it. Otherwise the obligation exists exactly when
// T_OBLIG_E has a row.
bool ObligEurExist(const QString& param, const std::optional<QString>& doMes, bool hasObligation)
{
    if (param == QLatin1String("1305") && doMes && *doMes != kOui)
        return false;
    return hasObligation;
}

bool isEuropeanSampleParam(const QString& param)
{
    return param == QLatin1String("1305") || param == QLatin1String("1313") || param == QLatin1String("1314");
}

bool isEuropeanMeanParam(const QString& param)
{
    return param == QLatin1String("1551") || param == QLatin1String("1350");
}

void Calcul_1305_1313_1314(AnnualRow& row, std::span<const AnnualDay> days, Finalites finalites,
                           const Tolerance& tolerance)
{
    // Same counting as failingSamples, but on the European condition and conformity fields, over
    // the chosen finalities, and without the all-"S" early return.
    int judged = 0, failing = 0, redhibitory = 0;
    for (const AnnualDay& d : days) {
        if (!taken(d, finalites))
            continue;
        const bool normal = d.conditionNormaleEu == kOui;
        if (normal || d.conformEu == kOui)
            ++judged;
        if (normal && d.conformEu == kNon)
            ++failing;
        if (normal && d.conformEu == QLatin1String("R"))
            ++redhibitory;
    }
    row.nbMesREu = judged;
    row.nbTolEu = tolerance ? tolerance(judged) : 0;
    row.nbMesDEu = failing;
    row.nbMesRhEu = redhibitory;
    row.confEu = redhibitory > 0 || failing > row.nbTolEu ? kNon : kOui;
}

void Calcul_1551_1350(AnnualRow& row, std::span<const AnnualDay> days, Finalites finalites, double coef,
                      const EuropeanObligation& obligation)
{
    int normal = 0;
    Aggregate debit, flux;
    int withInflow = 0;
    Aggregate fluxR, fluxE;
    for (const AnnualDay& d : days) {
        if (!taken(d, finalites) || d.conditionNormaleEu != kOui)
            continue;
        ++normal;
        debit.add(d.debitSortieEu);
        flux.add(d.fluxSortieEu);
        if (d.fluxEntreeEu > 0) {
            ++withInflow;
            fluxR.add(d.fluxSortieEu);
            fluxE.add(d.fluxEntreeEu);
        }
    }
    // nbMesREu counts the normal-condition days; with none, the means and confEu keep their reset
    // values.
    row.nbMesREu = normal;
    if (normal == 0)
        return;
    const bool concentrationKnown = debit.sum != 0;
    if (concentrationKnown)
        row.moyCCn = coef * flux.sum / debit.sum;
    const bool efficiencyKnown = withInflow > 0 && fluxE.sum != 0;
    if (efficiencyKnown)
        row.moyRCn = (1 - fluxR.sum / fluxE.sum) * 100;

    const bool concentrationApplies = obligation.cMaxS > 0 && concentrationKnown;
    const bool efficiencyApplies = obligation.rElimMin > 0 && efficiencyKnown;
    if (!concentrationApplies && !efficiencyApplies)
        return;
    // Any applicable limit that holds makes the row conform. For example, a concentration above
    // its maximum but an efficiency of 92 against a minimum of 90 still gives "O".
    const bool conform = (concentrationApplies && obligation.cMaxS >= row.moyCCn)
        || (efficiencyApplies && row.moyRCn >= obligation.rElimMin);
    row.confEu = conform ? kOui : kNon;
}

// No microbiological obligation, or one not set to "O", gives "S"; otherwise the result is "O"
// only when S_TRAIT_M is "O".
QString Calcul_Microbio(const std::optional<QString>& traitMOblig, const std::optional<QString>& sTraitM)
{
    if (!traitMOblig || *traitMOblig != kOui)
        return kSans;
    return sTraitM && *sTraitM == kOui ? kOui : kNon;
}

// True only when the TYPE_ALGO read for that parameter, plant and year is "E".
bool IsEchantillonage(db::Connection& connection, const QString& aParam, const QString& aStep, int aYear)
{
    const QVariant v = connection.scalar(
        QStringLiteral("SELECT TYPE_ALGO FROM T_OBLIG_L WHERE (CODE_PARAM = :CODE_PARAM) AND (CODE_STEP = :CODE_STEP) "
                       "AND (ANNEE_VALIDITE = :ANNEE)"),
        {{QStringLiteral("CODE_PARAM"), aParam}, {QStringLiteral("CODE_STEP"), aStep}, {QStringLiteral("ANNEE"), aYear}});
    return db::toText(v) == QLatin1String("E");
}

} // namespace quendal::results
