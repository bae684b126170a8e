#pragma once

// The version chain: brings a database to the version this program expects
// by running the patches it still lacks, in order, and stops at the first
// that fails. Headless: the chain window (shell/Patch.h) is a view over it,
// and so is any other caller that gives it a PatchLog.

#include "platform/db/Connection.h"
#include "shell/schema/Patches.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::schema {

// Where a run of the chain shows itself: the current patch, the log lines and
// the progress bar of the current patch.
class PatchLog {
public:
    virtual ~PatchLog() = default;
    // The current patch (the window's label); the text is also a log line.
    virtual void information(const QString& text) = 0;
    // One line of the log (may be empty).
    virtual void detail(const QString& line) = 0;
    virtual void progress(int position, int maximum) = 0;
    // Lets the display repaint while the run goes on.
    virtual void processEvents() {}
};

// The routines that every patch uses, over the connection and the log.
// Each one lets the display process its pending events.
class PatchContext {
public:
    PatchContext(db::Connection& connection, PatchLog& log) : m_connection(connection), m_log(log) {}

    db::Connection& connection() const { return m_connection; }

    // Sets the current patch's label and appends the text to the log.
    void WritePatchInfo(const QString& aInfo);
    // Appends a line (an empty text appends an empty line).
    void WritePatchDetails(const QString& aDetails);
    void InitProgressBar(int Max);
    void UpdateProgressBar();
    // Sets the bar's position (restore progress of a dump).
    void SetProgressPosition(int position);
    int progressPosition() const { return m_position; }
    int progressMaximum() const { return m_maximum; }

    // "Passage de la version %s à la version %s", an empty line, the bar
    // reset to Cpt steps.
    void StartPatch(int Cpt, const QString& FromVersion, const QString& ToVersion);
    // One step of the bar, the success or error line, an empty line.
    void EndPatch(bool Success, const QString& FromVersion, const QString& ToVersion);

    // Runs one statement; on failure appends the server's message to the log
    // and returns false. The statement itself is not logged.
    bool ExcecuteQuery(const QString& sql, const db::Params& params = {});
    // Appends the statement's full text to the log, then runs it.
    bool ExecuteLogged(const QString& sql, const db::Params& params = {});

    // True when the table has the column (looked up without regard to case).
    // Raises DbError when the table cannot be read.
    bool CheckParamExists(const QString& aTable, const QString& aField);

    // Runs a script statement by statement in autocommit. A failing statement
    // is shown in the standard error box (ui::prompts()), logged with its
    // message, and the next one runs. True when no statement failed.
    bool RunScript(const QString& text);

    // Logs and runs "INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE)
    // VALUES (:ID,:BASE_VERSION,:BASE_DATE)" with the number, the version
    // and the fixed date (time 00:00) bound.
    bool InsertVersionRow(int number, const QString& version, const QDate& date);

private:
    db::Connection& m_connection;
    PatchLog& m_log;
    int m_position = 0;
    int m_maximum = 0;
};

// Patch 1, the first fill of a new database: given by its caller. It frames
// itself (StartPatch / EndPatch from "0.0.0" to "1.0.0") and returns its
// result.
using PatchRoutine = std::function<bool(PatchContext&)>;

class VersionChain {
public:
    explicit VersionChain(db::Connection& connection, PatchRoutine firstFill = {});

    void setFirstFill(PatchRoutine firstFill) { m_firstFill = std::move(firstFill); }

    // Reads the version once, then runs patch N for N = version + 1 .. 28
    // while each succeeds; ends with "Mise à jour terminée avec succès" when
    // all did. Returns the outcome, also kept for GetState.
    bool run(PatchLog& log);

    // The outcome of the last run: true when the database reached the
    // current version (false before any run).
    bool GetState() const { return m_state; }

    // Runs one patch in its frame (1 to 28), whatever the version.
    bool runPatch(int number, PatchLog& log);

    // The database's version: the highest BASE_STATUT.ID, 0 when the table is
    // empty. Raises DbError when it cannot be read.
    static int readVersion(db::Connection& connection);

private:
    bool runPatch(int number, PatchContext& context);
    bool runFirstFill(PatchContext& context);

    db::Connection& m_connection;
    PatchRoutine m_firstFill;
    bool m_state = false;
};

// The texts of the chain.
QString startPatchText(const QString& from, const QString& to);
QString patchSuccessText(const QString& from, const QString& to);
QString patchErrorText(const QString& from, const QString& to);
QString chainSuccessText();

} // namespace quendal::schema
