#pragma once

// The import of a laboratory's results file (ImportXML): the file read into
// memory, refused whole when it holds more than 100 samples or more than
// 1000 analyses in a sample; the plants it names locked for the import
// (refused whole when one is in use anywhere); the run's log started; every
// analysis checked; the accepted ones inserted into T_MESURES_STEP, or
// updating the stored row of the same key (its PAR_CALCUL and the columns
// not written are kept); the regulatory points and the results of each
// plant and finality that received rows recomputed; the log closed and
// offered; the locks removed.
//
// The write-back is one transaction: a row the database refuses (a value
// too long for its column, say) is left out alone, logged and counted,
// while any other failure undoes the whole write-back ("Aucune donnée de ce
// fichier n'a été enregistrée.", in the log too). The locks are committed
// before, and removed whatever happens after. A failure before the
// write-back (a file that cannot be read, an element holding elements where
// a text is read, a database failure while the file's codes are looked up)
// is raised to the window.

#include "exchange/edilabo/core/Results.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace quendal::db {
class Connection;
}

namespace quendal::edilabo {

struct ResultsRequest {
    QString aTempFileName;  // the working copy read
    QString aRealFileName;  // the file the user chose: it names the log
    // The per-row log lines are written when this is exactly "OUI" (INI
    // section "EDILABO", key "LOG").
    QString Edilabo = QStringLiteral("OUI");
    QString workstation;    // this workstation's name; the computer's when empty
    QString logFolder;      // the journals folder when empty
};

// The window's controls that the run drives.
struct ResultsHooks {
    std::function<void(const QString&)> progress;      // the stage
    std::function<void(int position, int maximum)> bar;
    std::function<void(bool working)> working;         // the working layout, then the idle one
};

enum class ResultsOutcome {
    TooLarge, // more samples or analyses than the record holds: nothing done
    Refused,  // a plant of the file is in use: nothing done
    Failed,   // the write-back failed: nothing written
    Imported,
};

// One recomputation: a plant, a finality and the span of its rows.
struct Recomputation {
    QString plant;
    QString finalite;
    QDateTime from;
    QDateTime to;
};

struct ResultsReport {
    ResultsOutcome outcome = ResultsOutcome::Failed;
    QString logPath;
    int inserted = 0;
    int updated = 0;
    int refused = 0;   // analyses refused by the checks
    int rejected = 0;  // rows the database refused
    QList<Recomputation> recomputed;
    QString error;
};

// The computations run after the write-back, per plant and finality: the
// regulatory points, then CalculGlobal. They default to the engine's.
struct ResultsSteps {
    std::function<void(db::Connection&, const Recomputation&)> regulatory;
    // True when the computation reached its end.
    std::function<bool(db::Connection&, const Recomputation&)> calculGlobal;
};
ResultsSteps& resultsSteps();

// Replaces the steps for a scope (tests, benchmarks).
class ResultsStepsScope {
public:
    explicit ResultsStepsScope(ResultsSteps steps);
    ~ResultsStepsScope();
    ResultsStepsScope(const ResultsStepsScope&) = delete;
    ResultsStepsScope& operator=(const ResultsStepsScope&) = delete;

private:
    ResultsSteps m_previous;
};

// The run's log: the name of the results file chosen without its extension
// (an archive "name.xml.zip" without ".xml" either, as "name.zip" and
// "name.xml"), with the extension ".log", in the journals folder (or
// `folder`).
QString resultsLogPath(const QString& aRealFileName, const QString& folder = {});

ResultsReport ImportXML(db::Connection& connection, const ResultsRequest& request, const ResultsHooks& hooks = {});

} // namespace quendal::edilabo
