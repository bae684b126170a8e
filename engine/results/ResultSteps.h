#pragma once

// The steps of CalculGlobal that other parts of the engine provide: daily,
// exceedance, monthly and annual results, plant conformity, plant overflows,
// collection-system days; the weekly inflow load that the national
// obligations read and the reference inflow of a plant-year that the daily
// steps read. Each starts as "not yet available": a no-op that writes nothing
// (the weekly load and the reference inflow give 0). The program installs the
// real ones at start-up; CalculGlobal runs whatever is installed, in its
// fixed order.
//
//     results::resultSteps().CalculResultJ = &CalculResultJ;
//
// Every step runs on the connection it is given. Dates are naive date-times
// (see platform/db/Value.h), both valid.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

struct ResultSteps {
    // Daily results of the plants for the parameters, one finality or all
    // (empty). Receives the parameter list by reference and may change it
    // (a list that is exactly the flow "1552" is emptied); the later steps get
    // the list as it leaves it.
    std::function<void(db::Connection&, const CodeList& plants, CodeList& params, const QString& finalite,
                       const QDateTime& debut, const QDateTime& fin)>
        CalculResultJ;
    // Daily bypass overflows at the plant.
    std::function<void(db::Connection&, const CodeList& plants, const QDateTime& debut, const QDateTime& fin)>
        CalculDEVERS_J;
    // Collection-system daily rows and conformity; `protect` keeps the days a
    // user reclassified.
    std::function<void(db::Connection&, const CodeList& plants, const QDateTime& debut, const QDateTime& fin,
                       bool protect, bool log)>
        UpdateTMESURESRESEAU;
    // Normal operating conditions, exceedances and day conformity.
    std::function<void(db::Connection&, const CodeList& plants, const CodeList& params, const QString& finalite,
                       const QDateTime& debut, const QDateTime& fin)>
        CalculDepassement;
    // Monthly results.
    std::function<void(db::Connection&, const CodeList& plants, const CodeList& params, const QDateTime& debut,
                       const QDateTime& fin)>
        CalculResultM;
    // Annual results.
    std::function<void(db::Connection&, const CodeList& plants, const CodeList& params, const QDateTime& debut,
                       const QDateTime& fin)>
        CalculResultA;
    // Annual plant conformity.
    std::function<void(db::Connection&, const CodeList& plants, const QDateTime& debut, const QDateTime& fin)>
        CalculConformA;
    // The plant's largest weekly mean of the daily inflow BOD5 load (kg/day)
    // over the years annee - delta + 1 to annee (XMAXF); 0 when none.
    std::function<double(db::Connection&, int annee, int delta, const QString& plant)> Moyenne_Hebdo_Flux;
    // The plant's reference daily inflow of a year, in the unit of the daily
    // flows: kind "L" for the local obligations, "E" for the national ones,
    // "D" the declared value. The daily results and the exceedances take 0 or
    // less as no reference (0 while not yet available).
    std::function<double(db::Connection&, const QString& plant, int annee, const QString& kind)>
        GetValeurReference;

    // Every step "not yet available".
    static ResultSteps unavailable();
};

// The steps installed in the process.
ResultSteps& resultSteps();

// Installs steps for a scope (tests) and restores the previous ones after it.
class ResultStepsScope {
public:
    explicit ResultStepsScope(ResultSteps steps);
    ~ResultStepsScope();
    ResultStepsScope(const ResultStepsScope&) = delete;
    ResultStepsScope& operator=(const ResultStepsScope&) = delete;

private:
    ResultSteps m_previous;
};

// Shows a calculation log to the user. The program's opener hands the file to
// the desktop's associated program; tests install one that records the path.
using LogOpener = std::function<void(const QString& path)>;
LogOpener& logOpener();

class LogOpenerScope {
public:
    explicit LogOpenerScope(LogOpener opener);
    ~LogOpenerScope();
    LogOpenerScope(const LogOpenerScope&) = delete;
    LogOpenerScope& operator=(const LogOpenerScope&) = delete;

private:
    LogOpener m_previous;
};

} // namespace quendal::results
