/*
 * Keeps the process-wide step table and log opener as function-local statics, each with a scope
 * class that swaps it in and out. A scope copies the current value when it is constructed,
 * installs its own, and puts the copy back when it is destroyed. Nested scopes therefore unwind in
 * reverse order of creation.
 */
#include "engine/results/ResultSteps.h"

#include "shell/core/Services.h"

namespace quendal::results {

ResultSteps ResultSteps::unavailable()
{
    ResultSteps s;
    s.CalculResultJ = [](db::Connection&, const CodeList&, CodeList&, const QString&, const QDateTime&,
                         const QDateTime&) {};
    s.CalculDEVERS_J = [](db::Connection&, const CodeList&, const QDateTime&, const QDateTime&) {};
    s.UpdateTMESURESRESEAU = [](db::Connection&, const CodeList&, const QDateTime&, const QDateTime&, bool,
                                bool) {};
    s.CalculDepassement = [](db::Connection&, const CodeList&, const CodeList&, const QString&, const QDateTime&,
                             const QDateTime&) {};
    s.CalculResultM = [](db::Connection&, const CodeList&, const CodeList&, const QDateTime&,
                         const QDateTime&) {};
    s.CalculResultA = [](db::Connection&, const CodeList&, const CodeList&, const QDateTime&,
                         const QDateTime&) {};
    s.CalculConformA = [](db::Connection&, const CodeList&, const QDateTime&, const QDateTime&) {};
    s.Moyenne_Hebdo_Flux = [](db::Connection&, int, int, const QString&) { return 0.0; };
    s.GetValeurReference = [](db::Connection&, const QString&, int, const QString&) { return 0.0; };
    return s;
}

ResultSteps& resultSteps()
{
    // The static is created on the first call and starts with every step as a no-op, so
    // CalculGlobal can run before anything is installed.
    static ResultSteps steps = ResultSteps::unavailable();
    return steps;
}

// m_previous is copied before the new steps are assigned, so the destructor can restore exactly
// what was there.
ResultStepsScope::ResultStepsScope(ResultSteps steps) : m_previous(resultSteps())
{
    resultSteps() = std::move(steps);
}

ResultStepsScope::~ResultStepsScope()
{
    resultSteps() = std::move(m_previous);
}

LogOpener& logOpener()
{
    // By default the opener passes the path to ShellOpen.
    static LogOpener opener = [](const QString& path) { ShellOpen(path); };
    return opener;
}

LogOpenerScope::LogOpenerScope(LogOpener opener) : m_previous(logOpener())
{
    logOpener() = std::move(opener);
}

LogOpenerScope::~LogOpenerScope()
{
    logOpener() = std::move(m_previous);
}

} // namespace quendal::results
