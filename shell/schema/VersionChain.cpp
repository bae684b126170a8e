/*
 * Runs the version chain over a connection and reports through a PatchLog. PatchContext holds the
 * connection, the log and the current bar, and gives each patch the same framing, logged
 * statements, column probes, scripts and version row. VersionChain::run reads the highest
 * BASE_STATUT ID once, then runs each missing patch in ascending order through one context and
 * stops at the first failure. Patch 1 is the caller's first-fill routine; patches 2 to 28 come
 * from Patches.cpp and end with their version row.
 */
#include "shell/schema/VersionChain.h"

#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Prompts.h"
#include "shell/schema/BaseSchema.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <exception>

namespace quendal::schema {

QString startPatchText(const QString& from, const QString& to)
{
    return QStringLiteral("Passage de la version %1 à la version %2").arg(from, to);
}

QString patchSuccessText(const QString& from, const QString& to)
{
    return QStringLiteral("Mise à jour de la version %1 à la version %2 terminée avec succès.").arg(from, to);
}

// Appends the program's version from GetVersionExe.
QString patchErrorText(const QString& from, const QString& to)
{
    return QStringLiteral("Une erreur est survenue pendant le passage de la version %1 à la version %2, veuillez "
                          "contacter le support technique (Version du programme : %3).")
        .arg(from, to, GetVersionExe());
}

QString chainSuccessText()
{
    return QStringLiteral("Mise à jour terminée avec succès");
}

// ---------------------------------------------------------------------------
// PatchContext

void PatchContext::WritePatchInfo(const QString& aInfo)
{
    // The text goes both to the label and to the log, then pending events are processed so the
    // display can repaint.
    m_log.information(aInfo);
    m_log.detail(aInfo);
    m_log.processEvents();
}

void PatchContext::WritePatchDetails(const QString& aDetails)
{
    m_log.detail(aDetails);
    m_log.processEvents();
}

void PatchContext::InitProgressBar(int Max)
{
    // Starts the bar at 0 of Max. UpdateProgressBar counts against this maximum until the next
    // call.
    m_maximum = Max;
    m_position = 0;
    m_log.progress(m_position, m_maximum);
    m_log.processEvents();
}

void PatchContext::UpdateProgressBar()
{
    ++m_position;
    m_log.progress(m_position, m_maximum);
    m_log.processEvents();
}

void PatchContext::SetProgressPosition(int position)
{
    m_position = position;
    m_log.progress(m_position, m_maximum);
    m_log.processEvents();
}

// The empty line separates the heading from the statements the patch logs.
void PatchContext::StartPatch(int Cpt, const QString& FromVersion, const QString& ToVersion)
{
    WritePatchInfo(startPatchText(FromVersion, ToVersion));
    WritePatchDetails(QString());
    InitProgressBar(Cpt);
}

void PatchContext::EndPatch(bool Success, const QString& FromVersion, const QString& ToVersion)
{
    // The bar's final step happens here, so a patch with progress 1 ends at 1 of 1 whatever its
    // outcome.
    UpdateProgressBar();
    WritePatchDetails(Success ? patchSuccessText(FromVersion, ToVersion) : patchErrorText(FromVersion, ToVersion));
    WritePatchDetails(QString());
}

bool PatchContext::ExcecuteQuery(const QString& sql, const db::Params& params)
{
    bool ok = true;
    try {
        // Only DbError is caught; its message goes to the log, and any other exception leaves the
        // method.
        m_connection.exec(sql, params);
    } catch (const db::DbError& e) {
        m_log.detail(e.message());
        ok = false;
    }
    m_log.processEvents();
    return ok;
}

bool PatchContext::ExecuteLogged(const QString& sql, const db::Params& params)
{
    // Bound values are not logged, only their placeholders. The statement is logged first, so any
    // server message follows it in the log.
    WritePatchDetails(sql);
    return ExcecuteQuery(sql, params);
}

bool PatchContext::CheckParamExists(const QString& aTable, const QString& aField)
{
    // Only the fields are needed: no row is read.
    db::Query q(m_connection, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(aTable));
    q.open();
    const bool exists = q.hasField(aField);
    m_log.processEvents();
    return exists;
}

bool PatchContext::RunScript(const QString& text)
{
    bool ErrorScript = false;
    db::ScriptRunner runner(m_connection);
    // Each statement only lets the display repaint; its index and text are ignored.
    runner.setStatementHandler([this](int, const QString&) { m_log.processEvents(); });
    runner.setErrorHandler([&](const db::ScriptError& e) {
        ErrorScript = true;
        WritePatchDetails(e.statement);
        WritePatchDetails(e.message);
        showScriptError(e);
        // Continue makes the runner go on with the next statement, so a single run reports every
        // failing statement.
        return db::ScriptAction::Continue;
    });
    try {
        runner.run(text);
    } catch (const std::exception&) {
        // As the script component: an error escaping the run is ignored; the
        // statements that failed have set the flag.
    }
    return !ErrorScript;
}

bool PatchContext::InsertVersionRow(int number, const QString& version, const QDate& date)
{
    // Worked: patch 5 binds ID 5 and BASE_VERSION "1.0.4", with the fixed date converted by
    // db::naiveDateTime.
    return ExecuteLogged(
        QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE) VALUES (:ID,:BASE_VERSION,:BASE_DATE)"),
        {{QStringLiteral("ID"), number},
         {QStringLiteral("BASE_VERSION"), version},
         {QStringLiteral("BASE_DATE"), db::naiveDateTime(date)}});
}

// ---------------------------------------------------------------------------
// VersionChain

namespace {

// Runs the steps in order; false at the first kept step that fails.
bool runSteps(const std::vector<PatchStep>& steps, PatchContext& context)
{
    for (const PatchStep& step : steps) {
        if (step.kind == PatchStep::Kind::ColumnProbe) {
            const bool exists = context.CheckParamExists(step.table, step.column);
            // The branch runs through this same function, so a probe may nest inside a branch, and
            // a failing kept step in the branch ends the whole list.
            if (!runSteps(exists ? step.whenPresent : step.whenMissing, context))
                return false;
            continue;
        }
        const bool ok = context.ExecuteLogged(step.sql, step.params);
        // The bar steps even after a failed statement, before the kept check can stop the list.
        if (step.advance)
            context.UpdateProgressBar();
        if (!ok && step.kept)
            return false;
    }
    return true;
}

QString messageOf(const std::exception& e)
{
    // A DbError gives the server's message; any other exception gives what(), read as local 8-bit
    // text.
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&e))
        return dbError->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

VersionChain::VersionChain(db::Connection& connection, PatchRoutine firstFill)
    : m_connection(connection), m_firstFill(std::move(firstFill))
{
}

int VersionChain::readVersion(db::Connection& connection)
{
    db::Query q(connection, QStringLiteral("SELECT * FROM BASE_STATUT ORDER BY ID DESC"));
    q.open();
    // The first row of the descending order has the highest ID. An empty table reads as 0, so the
    // chain starts with patch 1, the first fill.
    return q.eof() ? 0 : q["ID"].toInt();
}

bool VersionChain::run(PatchLog& log)
{
    // One context serves the whole run; StartPatch resets the bar for each patch.
    PatchContext context(m_connection, log);
    int version = 0;
    try {
        version = readVersion(m_connection);
    } catch (const db::DbError& e) {
        // Without a readable version table nothing can be patched.
        context.WritePatchDetails(e.message());
        // A failed read is logged without a patch frame and leaves GetState false.
        m_state = false;
        return m_state;
    }
    m_state = true;
    // Worked: at version 26, numbers 1 to 26 are skipped and 27 then 28 run. Once a patch fails,
    // m_state stays false and every later number is skipped.
    for (int n = 1; n <= kCurrentVersion; ++n) {
        if (m_state && version < n)
            m_state = runPatch(n, context);
    }
    if (m_state)
        context.WritePatchDetails(chainSuccessText());
    return m_state;
}

bool VersionChain::runPatch(int number, PatchLog& log)
{
    PatchContext context(m_connection, log);
    return runPatch(number, context);
}

bool VersionChain::runFirstFill(PatchContext& context)
{
    const QString from = QStringLiteral("0.0.0");
    const QString to = versionOf(1);
    // Even without a routine, the failure gets a full frame, from the start line to the error
    // line.
    if (!m_firstFill) {
        context.StartPatch(1, from, to);
        context.WritePatchDetails(QStringLiteral("Le remplissage initial de la base de données n'est pas disponible."));
        context.EndPatch(false, from, to);
        return false;
    }
    try {
        return m_firstFill(context);
    } catch (const std::exception& e) {
        // An error that escapes the first fill ends it as a failed patch.
        context.WritePatchDetails(messageOf(e));
        context.EndPatch(false, from, to);
        return false;
    }
}

bool VersionChain::runPatch(int number, PatchContext& context)
{
    if (number == 1)
        return runFirstFill(context);

    // Raises out_of_range for a number above 28 or below 1, before any frame is written.
    const PatchDefinition& patch = versionPatch(number);
    const QString from = patch.fromVersion();
    const QString to = patch.toVersion();
    context.StartPatch(patch.progress, from, to);
    bool ok = false;
    try {
        // schemaResource raises runtime_error for an unknown file, and CheckParamExists raises
        // DbError for a table it cannot read. Both are caught below.
        const bool stepsOk = patch.isScript() ? context.RunScript(schemaResource(patch.script))
                                              : runSteps(patch.steps, context);
        // The version row is written only after every kept step succeeded. A failed patch leaves
        // the version unchanged, so the next run reads the same version and tries this patch again
        // from its first step.
        if (stepsOk)
            ok = context.InsertVersionRow(patch.number, to, patch.date);
    } catch (const std::exception& e) {
        // A table that cannot be probed: the patch fails with the server's message.
        context.WritePatchDetails(messageOf(e));
        ok = false;
    }
    context.EndPatch(ok, from, to);
    return ok;
}

} // namespace quendal::schema
