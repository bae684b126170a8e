#pragma once

// The import of a laboratory's results file (ImportXML): the file read into
// memory, refused whole when it holds more than 100 samples or more than
// 1000 analyses in a sample; the plants it names locked for the import
// (refused whole when one is in use anywhere); the run's block started in
// the file's log; every analysis checked; the accepted ones inserted into
// T_MESURES_STEP, or updating the stored row of the same key (its
// PAR_CALCUL and the columns not written are kept); the regulatory points
// and the results of each plant and finality that received rows
// recomputed; the log's block ended and let go of, the locks removed; then
// the run's boxes and "Afficher le journal ?". No box comes while the run
// holds its log or its locks.
//
// The write-back is one transaction: a row the database refuses (a value
// too long for its column, say) is left out alone, logged and counted, and
// told at the end; when it refuses every row sent, nothing of the file is
// stored. Any other failure undoes the whole write-back ("Aucune donnée de
// ce fichier n'a été enregistrée.", in the log too). The locks are committed
// before, and removed whatever happens after. A failure before the
// write-back (a file that cannot be read, an element holding elements where
// a text is read, a database failure while the file's codes are looked up)
// is raised to the window.

#include "exchange/edilabo/core/Results.h"
#include "toolkit/core/HeldLog.h"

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
    EveryRowRefused, // the database refused every row sent: nothing stored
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

// The log of a results file (UTF-8, CR LF lines). A log only grows: each
// run of the file, a refusal included, writes a block of its own after what
// the log holds, an empty line between: the header naming the file, the
// run's lines, the end lines. The log is held while its block is written;
// while another run holds it, the block goes to a log apart beside it
// ("<name>_2.log", the first that nobody holds: written after what it
// holds), which path() then names. A line is in the file once written.
// Raises FileError when the log cannot be written (path() and
// errorString() say which and why).
class ResultsLog {
public:
    // `path`: the file's usual log (resultsLogPath).
    explicit ResultsLog(const QString& path);

    // Holds the log and writes the block's header for the file chosen.
    void start(const QString& aRealFileName);
    void WriteLog(const QString& aLine) { m_log.write(aLine); }
    // Writes the end lines and lets go of the log.
    void end();
    // Lets go of the log, its block as it is.
    void release() { m_log.release(); }
    bool isHeld() const { return m_log.isHeld(); }
    // The log written, once started; the usual one before.
    const QString& path() const { return m_log.path(); }
    const QString& errorString() const { return m_log.errorString(); }

private:
    HeldLog m_log;
};

ResultsReport ImportXML(db::Connection& connection, const ResultsRequest& request, const ResultsHooks& hooks = {});

} // namespace quendal::edilabo
