#pragma once

// CalculGlobal: the one entry point that recomputes everything derived from
// the stored measurements for a set of plants, a set of parameters, a
// finality and a period. Every window that changes data a computation depends
// on calls it after writing.
//
// It runs, in this order: the national obligations (always, every year when
// there is no period); then, only with a period: the daily and annual
// micropollutant tables, the daily results (which may empty the parameter
// list), the plant overflows, the collection-system days (when `DoRes`), the
// exceedances, the monthly and annual results and the plant conformity; and
// last, when `Verbose`, it shows the day's calculation log. Steps provided by
// other parts of the engine come from resultSteps().
//
// Database failures are raised to the caller, which shows them; a log file
// that cannot be written ends the run at that step and is shown here
// ("Erreur : ..."), without raising, and the run returns false: what it was
// to compute is still owed, and a caller that clears or counts anything on
// a finished run must not. Either way the steps that already ran keep what
// they wrote.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// A run cut short, for the callers that handle it as any failed
// recomputation: "le calcul s'est arrêté avant sa fin".
class CalculationCutShort : public std::runtime_error {
public:
    CalculationCutShort();
};

struct Period {
    QDateTime debut;
    QDateTime fin;
};

// The period of the stored measurements of the plants (their own points) or,
// without plants, of every measurement; of one finality, or of the finalities
// "1", "2", "9" and "11" when `finalite` is empty. Nothing when there is none.
std::optional<Period> measurementPeriod(db::Connection& connection, const CodeList& plants,
                                        const QString& finalite);

// `aStep`: plants (empty = all); `aParam`: parameters (empty = all);
// `aFinalite`: one finality or empty for all; `Debut`, `Fin`: the period, both
// missing = the period of the stored measurements (a missing or invalid date
// is the "0" date); `Verbose`: show the day's log at the end; `DoRes`: also
// rebuild the collection-system days. True when the run reached its end.
bool CalculGlobal(db::Connection& connection, const CodeList& aStep, CodeList aParam, const QString& aFinalite,
                  std::optional<QDateTime> Debut, std::optional<QDateTime> Fin, bool Verbose, bool DoRes);

// The same on the data module's connection.
bool CalculGlobal(const CodeList& aStep, const CodeList& aParam, const QString& aFinalite,
                  const std::optional<QDateTime>& Debut, const std::optional<QDateTime>& Fin, bool Verbose,
                  bool DoRes);

} // namespace quendal::results
