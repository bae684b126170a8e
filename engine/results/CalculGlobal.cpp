#include "engine/results/CalculGlobal.h"

#include "engine/results/CalcLog.h"
#include "engine/results/DailyResults.h"
#include "engine/results/DayCompliance.h"
#include "engine/results/NationalObligations.h"
#include "engine/results/ResultSteps.h"
#include "engine/results/RsdeAnnual.h"
#include "engine/results/RsdeDaily.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/TextFile.h"

#include <map>
#include <memory>
#include <tuple>

namespace quendal::results {

namespace {

bool isSet(const std::optional<QDateTime>& d)
{
    return d && d->isValid();
}

// Runs an installed step; a step nobody installed is "not yet available".
template <typename Fn, typename... Args>
void run(const Fn& step, Args&&... args)
{
    if (step)
        step(std::forward<Args>(args)...);
}

// The steps as installed, the reference inflow of a plant-year read once for
// the whole road: no step of the road writes what it is made of (the
// plant's settings, flows and events), and several steps ask for it.
ResultSteps withRememberedReferences(ResultSteps steps)
{
    if (!steps.GetValeurReference)
        return steps;
    using Key = std::tuple<QString, int, QString>;
    auto known = std::make_shared<std::map<Key, double>>();
    steps.GetValeurReference = [read = steps.GetValeurReference, known](db::Connection& connection,
                                                                       const QString& plant, int annee,
                                                                       const QString& kind) {
        const Key key{plant, annee, kind};
        const auto it = known->find(key);
        if (it != known->end())
            return it->second;
        const double value = read(connection, plant, annee, kind);
        known->emplace(key, value);
        return value;
    };
    return steps;
}

// Whether `step` holds the function `fn` itself.
template <typename Signature, typename Fn>
bool isInstalled(const std::function<Signature>& step, Fn* fn)
{
    Fn* const* held = step.template target<Fn*>();
    return held && *held == fn;
}

} // namespace

std::optional<Period> measurementPeriod(db::Connection& connection, const CodeList& plants, const QString& finalite)
{
    const QString finalityCondition = finalite.isEmpty() ? QStringLiteral("(A.FINALITE IN ('1','2','9','11'))")
                                                         : QStringLiteral("(A.FINALITE = :FINALITE)");
    QString sql;
    if (!plants.isEmpty()) {
        // The plants' own points only.
        sql = QStringLiteral("SELECT MIN(A.DATE_MESURE) AS MINDATE,MAX(A.DATE_MESURE) AS MAXDATE "
                             "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                             "AND (B.CODE_OUVRAGE = ANY(:STEPS)) AND (B.TYPE_OUVRAGE = 'STEP') "
                             "AND (B.TYPE_OUVRAGE_LOC = '3') AND ")
            + finalityCondition;
    } else {
        // Every point, collection-system points included.
        sql = QStringLiteral("SELECT MIN(A.DATE_MESURE) AS MINDATE,MAX(A.DATE_MESURE) AS MAXDATE "
                             "FROM T_MESURES_STEP A WHERE ")
            + finalityCondition;
    }
    db::Query q(connection, sql);
    if (!plants.isEmpty())
        q.bind(QStringLiteral("STEPS"), codesParam(plants));
    if (!finalite.isEmpty())
        q.bind(QStringLiteral("FINALITE"), finalite);
    q.open();
    q.first();
    if (q.eof() || q["MINDATE"].isNull())
        return std::nullopt;
    return Period{q["MINDATE"].toDateTime(), q["MAXDATE"].toDateTime()};
}

namespace {

void runSteps(db::Connection& connection, const CodeList& aStep, CodeList aParam, const QString& aFinalite,
              std::optional<QDateTime> Debut, std::optional<QDateTime> Fin, bool Verbose, bool DoRes)
{
    if (!isSet(Debut))
        Debut.reset();
    if (!isSet(Fin))
        Fin.reset();

    // 1. Without any date, the period of the stored measurements.
    if (!Debut && !Fin) {
        if (const auto period = measurementPeriod(connection, aStep, aFinalite)) {
            Debut = period->debut;
            Fin = period->fin;
        }
    }

    // 2. National obligations, always (every year without a period).
    CalculObligationEur(connection, aStep, Debut, Fin);
    if (!Debut || !Fin)
        return;

    // 3. The rest, each step reading what the earlier ones wrote.
    const QDateTime debut = *Debut;
    const QDateTime fin = *Fin;
    const ResultStepsScope remembered(withRememberedReferences(resultSteps()));
    const ResultSteps steps = resultSteps();
    // With the program's own daily and exceedance steps, the days are judged
    // as the daily step writes them (see DaysJudgedAheadScope).
    std::optional<DaysJudgedAheadScope> judgedAhead;
    if (isInstalled(steps.CalculResultJ, &CalculResultJ) && isInstalled(steps.CalculDepassement, &CalculDepassement))
        judgedAhead.emplace();
    {
        // The annual micropollutant step takes the daily rows as the daily
        // step writes them.
        const RsdeDaysHandedOverScope handedOver;
        CalculRSDEJ(connection, aStep, debut, fin);
        CalculRSDEA(connection, aStep, debut.date().year(), fin.date().year());
    }
    run(steps.CalculResultJ, connection, aStep, aParam, aFinalite, debut, fin);
    run(steps.CalculDEVERS_J, connection, aStep, debut, fin);
    if (DoRes)
        run(steps.UpdateTMESURESRESEAU, connection, aStep, debut, fin, true, true);
    run(steps.CalculDepassement, connection, aStep, aParam, aFinalite, debut, fin);
    run(steps.CalculResultM, connection, aStep, aParam, debut, fin);
    run(steps.CalculResultA, connection, aStep, aParam, debut, fin);
    run(steps.CalculConformA, connection, aStep, debut, fin);

    if (Verbose)
        run(logOpener(), calcLogPath());
}

} // namespace

CalculationCutShort::CalculationCutShort()
    : std::runtime_error("le calcul s'est arrêté avant sa fin")
{
}

bool CalculGlobal(db::Connection& connection, const CodeList& aStep, CodeList aParam, const QString& aFinalite,
                  std::optional<QDateTime> Debut, std::optional<QDateTime> Fin, bool Verbose, bool DoRes)
{
    try {
        runSteps(connection, aStep, std::move(aParam), aFinalite, std::move(Debut), std::move(Fin), Verbose, DoRes);
        return true;
    } catch (const FileError& e) {
        // A log file that cannot be written ends the run at that step; the
        // steps before keep what they wrote. The user is told here; the
        // caller learns that the run did not reach its end.
        ui::prompts().beep();
        ui::error(QStringLiteral("Erreur : %1\nLe calcul s'est arrêté avant sa fin.").arg(e.message()));
        return false;
    }
}

bool CalculGlobal(const CodeList& aStep, const CodeList& aParam, const QString& aFinalite,
                  const std::optional<QDateTime>& Debut, const std::optional<QDateTime>& Fin, bool Verbose,
                  bool DoRes)
{
    return CalculGlobal(FicheModuleDonnees->Connection, aStep, aParam, aFinalite, Debut, Fin, Verbose, DoRes);
}

} // namespace quendal::results
