/*
 * Backs up and restores the whole database through db::PostgresDump, restarts the key sequences
 * after a bulk load, reads a dump's version, and runs the tools window's dump commands. A restore
 * flows from RunDumpRestore through the password hook, RunExclusive, the file chooser and the four
 * checks into Importation, which replays the file, restarts the sequences and ends the program.
 * Both commands work on the connection of the global FicheModuleDonnees and talk to the user only
 * through ui::prompts() and fileChooser(). LoadStarterReference reuses the same restore and
 * sequence restart for a new database.
 */
#include "shell/core/Dump.h"

#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/schema/Patches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace quendal {

ProgramExit defaultProgramExit()
{
    // std::exit does not return, so with this exit every caller's code after the exit call is
    // never reached.
    return [](int code) { std::exit(code); };
}

// ---------------------------------------------------------------------------
// Sequences

const QList<KeySequence>& keySequences()
{
    // Built once, on the first call, as a function-local static; the order of the entries is the
    // order UpdateSequence restarts them in.
    static const QList<KeySequence> list = {
        {QStringLiteral("L_INTERVENANT"), QStringLiteral("CODE_INTERVENANT"), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")},
        {QStringLiteral("T_PT_MESURE"), QStringLiteral("CODE_PTM"), QStringLiteral("T_PT_MESURE_CODE_PTM_SEQ")},
        {QStringLiteral("T_COMMENTAIRE"), QStringLiteral("CODE_COMMENTAIRE"), QStringLiteral("T_COMMENTAIRE_CODE_COMMENTAIRE_SEQ")},
        {QStringLiteral("T_CONNEXION"), QStringLiteral("CODE_CONNEXION"), QStringLiteral("T_CONNEXION_CODE_CONNEXION_SEQ")},
        {QStringLiteral("L_DIRECTIVES"), QStringLiteral("NUMERO"), QStringLiteral("L_DIRECTIVES_NUMERO_SEQ")},
    };
    return list;
}

// For each sequence, reads the table's highest key and calls setval with is_called false, so the
// next nextval returns exactly that value. Example: highest CODE_PTM 41 gives setval(seq, 42,
// false), and the next insert gets 42; an empty table gives 1. The logged text names ALTER
// SEQUENCE, but setval is what runs.
bool UpdateSequence(db::Connection& connection, const std::function<void(const QString&)>& log)
{
    bool all = true;
    for (const KeySequence& s : keySequences()) {
        try {
            // The table, column and sequence names are the fixed ones above.
            db::Query q(connection, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC LIMIT 1").arg(s.column, s.table));
            q.open();
            // No row means an empty table, so the key counts as 0 and the sequence restarts at 1.
            const qint64 highest = q.eof() ? 0 : q[s.column].toLongLong();
            if (log)
                log(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(s.sequence).arg(highest + 1));
            // The next value the sequence gives is highest + 1.
            connection.exec(QStringLiteral("SELECT pg_catalog.setval(CAST(:SEQ AS regclass), :N, false)"),
                            {{QStringLiteral("SEQ"), s.sequence}, {QStringLiteral("N"), highest + 1}});
        } catch (const db::DbError& e) {
            // A table that cannot be read or a sequence that cannot be
            // restarted: reported, and the others are still restarted.
            if (log)
                log(e.message());
            // One failure only clears the result; the loop still goes on to the remaining
            // sequences.
            all = false;
        }
    }
    return all;
}

// ---------------------------------------------------------------------------
// Version of a dump

namespace {

// sizeof counts the array's terminating null, hence the minus one.
constexpr qsizetype kPrefixLength = sizeof(kDumpVersionPrefix) - 1;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    // Any run of trailing CR and LF is removed, so a line ending in "\r\n" still compares equal to
    // the scan-end line.
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

} // namespace

int dumpVersionOfLine(QByteArrayView line)
{
    if (!line.startsWith(QByteArrayView(kDumpVersionPrefix, kPrefixLength)))
        return -1;
    // Longest reading first: after the prefix, "120'" gives 120, while "9'," fails at three and
    // two characters and gives 9 at one. A length that would run past the line is skipped.
    for (qsizetype length = 3; length >= 1; --length) {
        if (line.size() < kPrefixLength + length)
            continue;
        const QByteArrayView digits = line.sliced(kPrefixLength, length);
        if (!std::all_of(digits.begin(), digits.end(), isDigit))
            continue;
        int value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        return value;
    }
    return -1;
}

int scanDumpVersion(QIODevice& in)
{
    int version = -1;
    while (!in.atEnd()) {
        const QByteArray raw = in.readLine();
        // readLine gives an empty array when nothing more can be read, which ends the scan.
        if (raw.isEmpty())
            break;
        const QByteArrayView line = withoutLineEnd(raw);
        // The highest value wins, and a line without the prefix (-1) never lowers it.
        version = std::max(version, dumpVersionOfLine(line));
        // The end line is checked after its own version is taken, so it is itself included in the
        // scan.
        if (line == QByteArrayView(kDumpVersionScanEnd))
            break;
    }
    return version;
}

int scanDumpVersion(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw db::DumpError(QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(fileName, file.errorString()));
    return scanDumpVersion(file);
}

// ---------------------------------------------------------------------------
// Checks

bool checkSqlExtension(const QString& fileName)
{
    // suffix() is the text after the last dot, upper-cased so that ".SQL" and ".Sql" pass;
    // "x.sql.gz" has suffix "gz" and is refused.
    if (QFileInfo(fileName).suffix().toUpper() == QLatin1String("SQL"))
        return true;
    ui::prompts().beep();
    ui::warning(QStringLiteral("L'extension du fichier doit être [.sql] !"));
    return false;
}

bool checkFileExists(const QString& fileName)
{
    if (QFileInfo(fileName).isFile())
        return true;
    ui::prompts().beep();
    ui::warning(QStringLiteral("Le fichier [%1] n'existe pas !").arg(fileName));
    return false;
}

bool confirmErase()
{
    return ui::prompts().confirm(QStringLiteral("Attention cette opération va effacer toutes les données de la base de "
                                                "données en cours.\nVoulez-vous continuer ?"));
}

bool checkDumpVersion(const QString& fileName)
{
    int version = -1;
    // A read error and a file without any version row both end as -1 and give the same warning.
    try {
        version = scanDumpVersion(fileName);
    } catch (const db::DumpError&) {
        version = -1; // an unreadable file has no version either
    }
    if (version == -1) {
        ui::warning(QStringLiteral("Impossible de lire le numéro de version du DUMP !"));
        return false;
    }
    // A dump of exactly the current version passes; only a higher one is refused, with an
    // information and no beep.
    if (version > schema::kCurrentVersion) {
        ui::information(QStringLiteral("La version du DUMP est supérieure à celle du programme, veuillez faire une "
                                       "mise à jour de l'application avant."));
        return false;
    }
    return true;
}

QString dumpWrittenText(const QString& fileName)
{
    // toNativeSeparators shows the path with the platform's own separators.
    return QStringLiteral("Exportation terminée : la base de données a été sauvegardée dans le fichier %1.")
        .arg(QDir::toNativeSeparators(fileName));
}

QString dumpImportErrorText(const QString& message, const QString& fileName)
{
    // The replay runs in one transaction: a failure leaves the database as it was.
    return QStringLiteral("Erreur lors de l'importation (DUMP) [%1) depuis le fichier %2.\n"
                          "La base de données n'a pas été modifiée.")
        .arg(message, fileName);
}

// ---------------------------------------------------------------------------
// Operations

bool Exportation(db::Connection& connection, const QString& aFilename)
{
    auto progress = ui::prompts().progress();
    // The range 0..100 matches the percentage the backup callback reports.
    progress->begin(QStringLiteral("Exportation de la base de données (DUMP)"), 100,
                    QStringLiteral("Initialisation..."));
    db::PostgresDump dump(connection);
    // The lambda captures the progress display by reference, which holds because it is only called
    // inside backup below.
    dump.setBackupProgress([&](const QString& objectName, int, int, int percent) {
        progress->setText(objectName);
        progress->setPosition(percent);
    });
    try {
        dump.backup(aFilename);
    } catch (const db::DumpError& e) {
        // The progress display is ended before the warning, so the message is not shown behind it.
        progress->end();
        ui::prompts().beep();
        ui::warning(QStringLiteral("Erreur lors de la création du fichier d'exportation (DUMP) [%1) vers %2.")
                        .arg(e.message(), aFilename));
        return false;
    }
    progress->end();
    ui::information(dumpWrittenText(aFilename));
    return true;
}

// `exit` is the parameter, not std::exit. The information, the sequence restart and the exit all
// come after the try block, so they run after a failed replay too.
void Importation(db::Connection& connection, const QString& aFilename, const ProgramExit& exit)
{
    auto progress = ui::prompts().progress();
    progress->begin(QStringLiteral("Importation (DUMP) vers la base de données"), 100,
                    QStringLiteral("Initialisation..."));
    db::PostgresDump dump(connection);
    dump.setRestoreProgress([&](int percent) {
        progress->setText(QStringLiteral("Importation en cours ..."));
        progress->setPosition(percent);
    });
    try {
        dump.restore(aFilename);
        progress->end();
    } catch (const db::DumpError& e) {
        progress->end();
        ui::prompts().beep();
        ui::warning(dumpImportErrorText(e.message(), aFilename));
    }
    ui::information(QStringLiteral("L'application va maintenant s'arrêter."));
    // Called without a log, so the restart's messages and failures are not shown.
    UpdateSequence(connection);
    exit(0);
}

// ---------------------------------------------------------------------------
// Commands

namespace {

db::Connection& mainConnection()
{
    // Throws DbError when the global data module does not exist yet.
    if (!FicheModuleDonnees)
        throw db::DbError(QStringLiteral("Le module de données n'est pas créé."));
    return FicheModuleDonnees->Connection;
}

} // namespace

bool RunDumpBackup()
{
    std::optional<QString> chosen = fileChooser().choose(dumpExportDialog());
    // A cancelled dialog and an empty name both end the command with false and no message.
    if (!chosen || chosen->isEmpty())
        return false;
    QString fileName = *chosen;
    // As the save dialog does: a name typed without extension gets ".sql".
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".sql");
    if (!checkSqlExtension(fileName))
        return false;
    return Exportation(mainConnection(), fileName);
}

RestoreOutcome RunDumpRestore(const DumpRestoreHooks& hooks)
{
    // A missing password hook counts as a refusal, the same as a wrong password.
    if (!hooks.askAdministratorPassword || !hooks.askAdministratorPassword())
        return RestoreOutcome::Refused;
    // A hook set but left empty falls back to the process exit.
    const ProgramExit exitProgram = hooks.exitProgram ? hooks.exitProgram : defaultProgramExit();
    auto reopen = [&] {
        if (hooks.reopenPlantList)
            hooks.reopenPlantList();
    };

    bool replayed = false;
    // The work runs inside RunExclusive; a false result from it is reported as Refused.
    const bool ran = RunExclusive(kExclusiveRefusal, [&] {
        reopen();
        const std::optional<QString> chosen = fileChooser().choose(dumpImportDialog());
        if (!chosen || chosen->isEmpty())
            return;
        const QString fileName = *chosen;
        // Short-circuit order: existence, erase confirmation, extension, version; the user
        // confirms the erase only for a file that exists.
        if (!checkFileExists(fileName) || !confirmErase() || !checkSqlExtension(fileName)
            || !checkDumpVersion(fileName))
            return;
        // Set before Importation, so that when a test's exit returns, the branch below does not
        // end the program a second time.
        replayed = true;
        Importation(mainConnection(), fileName, exitProgram);
    });
    if (!ran)
        return RestoreOutcome::Refused;
    // Reached when the dialog was cancelled or a check failed: the program still ends, after the
    // plant list is reopened.
    if (!replayed) {
        // RunExclusive has set the application name back.
        reopen();
        exitProgram(0);
    }
    return RestoreOutcome::Ended;
}

// ---------------------------------------------------------------------------
// Starter reference data

QString starterReferencePath()
{
    // The ":/" prefix is a Qt resource path, read from inside the program rather than from disk.
    return QStringLiteral(":/reference/reference.sql");
}

void LoadStarterReference(db::Connection& connection)
{
    // A DumpError from the restore propagates, and the sequences are then not restarted.
    db::PostgresDump(connection).restore(starterReferencePath());
    UpdateSequence(connection);
}

} // namespace quendal
