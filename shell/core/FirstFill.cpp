/*
 * Fills a new database as patch 0.0.0 to 1.0.0, either by replaying a dump or by copying an old
 * Access .mdb file table by table. _Patch_1 asks which source to use; the Access branch checks the
 * source's version, then walks firstFillSteps, emptying each table and copying its rows in batches
 * through UpdateTable, or only emptying it through DeleteTable, and stops at the first failure.
 * After a full copy it restarts the sequences, writes version row 1 and may run the recalculation
 * hook. The dump branch runs the same checks as the tools window's restore, replays the file and
 * ends the program. Messages and progress all go through the PatchContext.
 */
#include "shell/core/FirstFill.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/mdb/MdbFile.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/schema/Patches.h"

#include <QDate>
#include <QHash>

#include <limits>
#include <optional>

namespace quendal {

namespace {

// The version pair given to StartPatch and EndPatch; kTo is also the version of the row written
// after an Access copy.
const QString kFrom = QStringLiteral("0.0.0");
const QString kTo = QStringLiteral("1.0.0");

constexpr int kBatchRows = db::BatchWriter::DefaultBatchSize;
// The progress bar follows the records of the table; it is told every so
// many rows so that a large table is not slowed by repainting.
constexpr int kProgressEvery = 1000;

// Reference lists; as steps they come first and are copied.
const char* const kReferenceTables[] = {
    "C_CONFORMITE_T1", "C_CONFORMITE_T2", "C_CONFORMITE_T3", "C_CONFORMITE_T4", "C_CONFORMITE_T5",
    "C_CONFORMITE_T6", "C_CONFORMITE_T7", "J_PMO_PARAM",     "L_AGENCES",       "L_AR_NAT",
    "L_COMMUNES",      "L_DEPTM",         "L_DIRECTIVES",    "L_DOCUMENTS",     "L_ETOU",
    "L_FINALITE",      "L_FRACT_ANAL",    "L_INTERVENANT",   "L_J_LQANA_LABO",  "L_J_PARAM_METH",
    "L_J_PARAM_REJET", "L_J_PARAM_UNITE", "L_J_PARAM_UNITE_VLC", "L_LIB_SPE",   "L_METHODES_ANAL",
    "L_MOIS",          "L_NATURE_STEP",   "L_NB_ECHANT",     "L_PARAM_AS",      "L_PARAM_DOM",
    "L_QUALIF_ANAL",   "L_REGIONS",       "L_REGLES_METIER", "L_REMARQUE",      "L_STATUT_ANAL",
    "L_SUPPORTS_ANAL", "L_TOLERANCES",    "L_TYPE_BOUE",     "L_TYPE_CONF",     "L_TYPE_DO",
    "L_TYPE_EVT",      "L_TYPE_FLUX",     "L_TYPE_LOCPT",    "L_TYPE_OUVR_VLC", "L_TYPE_PARAMETRE3",
    "L_TYPE_REJ",      "L_TYPE_SURV",     "L_UNITES",        "L_ZS",
};

// These are emptied and get no rows from the source.
const char* const kEmptiedTables[] = {
    "P_COMMENTAIRE", "P_EVENEMENT", "P_INTERVENANT", "P_MESURES_STEP", "P_ODP_SCL",
    "P_PT_MESURE",   "P_VLC",       "C_CHEMIN",      "T_PLUVIO_STEP",
};

// Copied, except T_GEST_STEP, which firstFillSteps only empties.
const char* const kDataTables[] = {
    "T_AUTRE_PARAM",  "T_COMMENTAIRE", "T_CONFIGURATION", "T_CONNEXION",  "T_DEST_BOUES",
    "T_EVENEMENT",    "T_GEST_STEP",   "T_GROUPE",        "T_HIST_STEP",  "T_LOG_IMPORTS",
    "T_OBLIG_E",      "T_OBLIG_E_M",   "T_OBLIG_L",       "T_OBLIG_L_CP", "T_SOUS_PRODUITS",
    "T_STEP",         "T_SYNTHESE_ANNUELLE", "T_MESURES_STEP", "T_PT_MESURE", "T_REJET",
};

// Copied only when copyComputedTables() is true; otherwise calculGlobal may compute them after the
// fill.
const char* const kComputedTables[] = {
    "T_CONF_RES_A", "T_CONFORM_A", "T_DEVERS_J", "T_MESURES_RESEAU", "T_RESULT_A",
    "T_RESULT_J",   "T_RESULT_M",  "T_RSDE_A",   "T_RSDE_J",
};

bool copyComputedTables()
{
    // An exact, case-sensitive match on "ALL".
    return globals().Patch0 == QLatin1String("ALL");
}

// The table's columns, in lower case as PostgreSQL names them.
QStringList targetColumns(db::Connection& connection, const QString& table)
{
    db::Query q(connection, QStringLiteral(
        "SELECT a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
        "AND c.relname = :TABLE AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
    q.bind(QStringLiteral("TABLE"), table.toLower());
    q.open();
    QStringList columns;
    for (q.first(); !q.eof(); q.next())
        columns.append(q[QStringLiteral("ATTNAME")].toString());
    return columns;
}

bool runAccessBranch(schema::PatchContext& context, const FirstFillHooks& hooks);
// Failed: refused or not restored; Ended: restored, and the program's end returned.
enum class DumpBranch { Failed, Ended };
DumpBranch runDumpBranch(schema::PatchContext& context, const FirstFillHooks& hooks);

} // namespace

// Order: 49 reference copies, 9 emptied tables, 20 data tables, the 9 computed tables when asked,
// and BASE_STATUT emptied last; 79 steps without the computed tables, 88 with them.
QList<FirstFillStep> firstFillSteps(bool copyComputed)
{
    QList<FirstFillStep> steps;
    for (const char* t : kReferenceTables)
        steps.append({FirstFillStep::Kind::Copy, QString::fromLatin1(t)});
    for (const char* t : kEmptiedTables)
        steps.append({FirstFillStep::Kind::Empty, QString::fromLatin1(t)});
    for (const char* t : kDataTables) {
        // The plant locks of the old installation would leave its plants
        // locked for everyone: they are not copied, only emptied.
        const bool locks = qstrcmp(t, "T_GEST_STEP") == 0;
        steps.append({locks ? FirstFillStep::Kind::Empty : FirstFillStep::Kind::Copy, QString::fromLatin1(t)});
    }
    if (copyComputed)
        for (const char* t : kComputedTables)
            steps.append({FirstFillStep::Kind::Copy, QString::fromLatin1(t)});
    steps.append({FirstFillStep::Kind::Empty, QStringLiteral("BASE_STATUT")});
    return steps;
}

// Writes the table's name and "Effacement" to the details before deleting; a database error is
// logged and gives false rather than propagating.
bool DeleteTable(schema::PatchContext& context, const QString& Tablename)
{
    context.WritePatchDetails(QStringLiteral("Traitement de la table : [%1]").arg(Tablename));
    context.WritePatchDetails(QStringLiteral("Effacement"));
    try {
        // The name is one of the fixed table names of the copy list.
        context.connection().exec(QStringLiteral("DELETE FROM %1").arg(Tablename));
    } catch (const db::DbError& e) {
        context.WritePatchDetails(QStringLiteral("Erreur sur la table : %1 [%2]").arg(Tablename, e.message()));
        return false;
    }
    return true;
}

// The table is emptied first, so after any later failure it stays empty with only the rows already
// written. Source fields map to target columns without regard to case; one unknown field stops the
// copy before any insert. A source with no fields counts as a success with nothing written.
TableCopy UpdateTable(schema::PatchContext& context, mdb::TableSource& source, const QString& Tablename)
{
    TableCopy copy;
    if (!DeleteTable(context, Tablename))
        return copy;
    context.WritePatchDetails(QStringLiteral("Mise à jour"));
    try {
        std::unique_ptr<mdb::TableCursor> cursor = source.openTable(Tablename);

        // Each source column must be a column of the table; the names that
        // reach the statement are the table's own, quoted.
        const QStringList target = targetColumns(context.connection(), Tablename);
        QHash<QString, QString> byLowerName;
        for (const QString& c : target)
            byLowerName.insert(c.toLower(), c);
        QStringList columns;
        for (const mdb::SourceField& f : cursor->fields()) {
            const auto it = byLowerName.constFind(f.name.toLower());
            if (it == byLowerName.constEnd()) {
                context.WritePatchDetails(QStringLiteral("La colonne [%1] de la table %2 n'existe pas dans la base de "
                                                         "données PostgreSQL.")
                                              .arg(f.name, Tablename));
                return copy;
            }
            columns.append(*it);
        }
        if (columns.isEmpty()) {
            copy.ok = true;
            return copy;
        }

        db::BatchWriter writer(context.connection(), Tablename.toLower(), columns, kBatchRows);
        bool finalBatch = false;
        int finalRows = 0;
        QString rejection;
        // Only the first rejection is kept. finalBatch tells whether it came from finish(), then
        // reported with that batch's row count, or from a full batch sent during addRow.
        writer.setRejectHandler([&](const db::RejectedRow& row) {
            if (!rejection.isEmpty())
                return;
            rejection = finalBatch
                            ? QStringLiteral("Erreur de mise à jour (%1) sur la table %2 [%3]")
                                  .arg(finalRows)
                                  .arg(Tablename, row.message)
                            : QStringLiteral("Erreur de mise à jour (MAXBATCH) sur la table %1 [%2]")
                                  .arg(Tablename, row.message);
        });

        const qint64 records = cursor->recordCount();
        // Row counts above INT_MAX are clamped, here and for each position below.
        context.InitProgressBar(int(std::min<qint64>(records, std::numeric_limits<int>::max())));
        QVariantList values;
        qint64 read = 0;
        while (cursor->next(values)) {
            const int batchesBefore = writer.batches();
            const int pending = writer.pendingRows();
            writer.addRow(values);
            // A batch count that grows during addRow means a full batch was sent, made of the rows
            // pending before plus this one: with a batch size of 500, the row added while 499 are
            // pending records 500.
            if (writer.batches() > batchesBefore)
                copy.executions.append(pending + 1);
            ++read;
            if (read % kProgressEvery == 0)
                context.SetProgressPosition(int(std::min<qint64>(read, std::numeric_limits<int>::max())));
            // Reading stops at the first rejection, and the rows still pending are then never
            // sent.
            if (!rejection.isEmpty())
                break;
        }
        if (rejection.isEmpty()) {
            // Taken before finish() so that a rejection during it can report how many rows the
            // batch held.
            finalRows = writer.pendingRows();
            finalBatch = true;
            writer.finish();
            if (finalRows > 0)
                copy.executions.append(finalRows);
        }
        context.SetProgressPosition(int(std::min<qint64>(read, std::numeric_limits<int>::max())));
        // Set on failure too, so the caller sees how many rows did reach the table.
        copy.written = writer.written();
        if (!rejection.isEmpty()) {
            context.WritePatchDetails(rejection);
            return copy;
        }
        copy.ok = true;
    } catch (const mdb::SourceError& e) {
        context.WritePatchDetails(QStringLiteral("Erreur de lecture de la table %1 [%2]").arg(Tablename, e.message()));
    } catch (const db::DbError& e) {
        context.WritePatchDetails(QStringLiteral("Erreur de mise à jour sur la table %1 [%2]").arg(Tablename, e.message()));
    }
    return copy;
}

// Scans every row and keeps the version of the numerically highest ID; with equal IDs the first
// one read stays. A table without rows gives an empty version, and one without both columns raises
// SourceError.
QString accessSourceVersion(mdb::TableSource& source)
{
    std::unique_ptr<mdb::TableCursor> cursor = source.openTable(QStringLiteral("BASE_STATUT"));
    int idField = -1;
    int versionField = -1;
    for (int i = 0; i < cursor->fields().size(); ++i) {
        const QString name = cursor->fields()[i].name;
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            idField = i;
        else if (name.compare(QLatin1String("BASE_VERSION"), Qt::CaseInsensitive) == 0)
            versionField = i;
    }
    if (idField < 0 || versionField < 0)
        throw mdb::SourceError(QStringLiteral("La table BASE_STATUT n'a pas les colonnes ID et BASE_VERSION."));
    // "SELECT BASE_VERSION FROM BASE_STATUT ORDER BY ID DESC": the first row.
    QString version;
    std::optional<double> highest;
    QVariantList values;
    while (cursor->next(values)) {
        const double id = db::toDouble(values.value(idField));
        if (!highest || id > *highest) {
            highest = id;
            version = db::toText(values.value(versionField));
        }
    }
    return version;
}

namespace {

bool runAccessBranch(schema::PatchContext& context, const FirstFillHooks& hooks)
{
    context.WritePatchDetails(QStringLiteral("Mise à jour Access vers PostgreSQL"));
    // A line of 57 dashes under the heading, then an empty line.
    context.WritePatchDetails(QString(57, QLatin1Char('-')));
    context.WritePatchDetails(QString());

    auto cancel = [&] {
        context.WritePatchDetails(QStringLiteral("Annulation de la mise à jour"));
        return false;
    };

    const std::optional<QString> chosen = fileChooser().choose(accessImportDialog());
    if (!chosen || chosen->isEmpty())
        return cancel();
    const QString fileName = *chosen;

    std::unique_ptr<mdb::TableSource> source;
    try {
        // The hook, when set, supplies the source in place of the .mdb reader.
        source = hooks.openAccess ? hooks.openAccess(fileName) : mdb::openMdbFile(fileName);
    } catch (const mdb::SourceError& e) {
        context.WritePatchDetails(QStringLiteral("Connexion au fichier %1 impossible [%2]").arg(fileName, e.message()));
        return cancel();
    }

    try {
        const QString version = accessSourceVersion(*source);
        // An exact text comparison; any other version, the empty one included, cancels before a
        // table is touched.
        if (version != QLatin1String(kAccessSourceVersion)) {
            context.WritePatchDetails(QStringLiteral("La base de données Quendal doit être en version 1.10.120 pour "
                                                     "pouvoir être importée (Version actuelle : %1) !")
                                          .arg(version));
            return cancel();
        }
    } catch (const mdb::SourceError& e) {
        context.WritePatchDetails(QStringLiteral("Le fichier %1 n'est pas une base Quendal [%2]").arg(fileName, e.message()));
        return cancel();
    }

    bool copied = true;
    // The first failed step ends the loop; the steps after it are not run, and the patch is not
    // finished.
    for (const FirstFillStep& step : firstFillSteps(copyComputedTables())) {
        copied = step.kind == FirstFillStep::Kind::Copy ? UpdateTable(context, *source, step.table).ok
                                                        : DeleteTable(context, step.table);
        if (!copied)
            break;
    }
    // The source is closed before the sequences are restarted and the version row is written.
    source.reset();
    if (!copied)
        return false;

    context.UpdateProgressBar();
    UpdateSequence(context.connection(), [&](const QString& line) { context.WritePatchDetails(line); });
    // The version row with ID 1, version kTo and a fixed date; its result is the branch's result.
    const bool ok = context.InsertVersionRow(1, kTo, QDate(2021, 3, 31));
    // The recalculation runs only over a completed fill.
    if (ok && !copyComputedTables() && hooks.calculGlobal)
        hooks.calculGlobal();
    return ok;
}

// The checks run in the same order as in RunDumpRestore. A failed replay shows the import error
// and gives Failed; after a successful one the exit hook or the process exit is called, and Ended
// is returned only when it comes back.
DumpBranch runDumpBranch(schema::PatchContext& context, const FirstFillHooks& hooks)
{
    const std::optional<QString> chosen = fileChooser().choose(dumpImportDialog());
    if (!chosen || chosen->isEmpty())
        return DumpBranch::Failed;
    const QString fileName = *chosen;
    if (!checkFileExists(fileName) || !confirmErase() || !checkSqlExtension(fileName) || !checkDumpVersion(fileName))
        return DumpBranch::Failed;

    context.WritePatchDetails(QStringLiteral("Importation en cours..."));
    context.InitProgressBar(100);
    db::PostgresDump dump(context.connection());
    dump.setRestoreProgress([&](int percent) { context.SetProgressPosition(percent); });
    try {
        dump.restore(fileName);
    } catch (const db::DumpError& e) {
        ui::prompts().beep();
        ui::warning(dumpImportErrorText(e.message(), fileName));
        return DumpBranch::Failed;
    }
    context.WritePatchDetails(QStringLiteral("Importation terminée..."));
    ui::information(QStringLiteral("L'application va maintenant s'arrêter."));
    UpdateSequence(context.connection(), [&](const QString& line) { context.WritePatchDetails(line); });
    (hooks.exitProgram ? hooks.exitProgram : defaultProgramExit())(0);
    return DumpBranch::Ended;
}

} // namespace

bool _Patch_1(schema::PatchContext& context, const FirstFillHooks& hooks)
{
    context.StartPatch(1, kFrom, kTo);

    ui::Question question;
    question.title = QStringLiteral("Confirmation");
    question.text = QStringLiteral("A partir d'une base access ou d'une sauvegarde (DUMP) ?");
    question.yesCaption = QStringLiteral("DUMP");
    question.noCaption = QStringLiteral("Access");
    // The "DUMP" button is the Yes answer; any other answer takes the Access branch.
    const bool fromDump = ui::prompts().ask(question) == ui::Answer::Yes;

    if (fromDump) {
        // A restored database carries the dump's version rows: the chain must
        // not go on over it, so even then the patch does not report success.
        if (runDumpBranch(context, hooks) == DumpBranch::Failed)
            context.EndPatch(false, kFrom, kTo);
        return false;
    }
    const bool ok = runAccessBranch(context, hooks);
    context.EndPatch(ok, kFrom, kTo);
    return ok;
}

schema::PatchRoutine makeFirstFill(FirstFillHooks hooks)
{
    // The hooks are moved into the routine, and each run of it calls _Patch_1 with them.
    return [hooks = std::move(hooks)](schema::PatchContext& context) { return _Patch_1(context, hooks); };
}

} // namespace quendal
