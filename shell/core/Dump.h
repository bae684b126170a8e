#pragma once

// Dump backup and restore of the whole database (the tools window's
// "Exportation (Dump)" and "Importation (Dump)"), the restart of the key
// sequences after a bulk load, and the starter reference data of a new
// database. Headless: the questions and messages go through ui::prompts(),
// the file choice through fileChooser().

#include "platform/db/Connection.h"
#include "platform/db/dump/PostgresDump.h"
#include "shell/core/FileChooser.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

namespace quendal {

// Ends the program with an exit code. The program's own ends the process at
// once (std::exit); tests install one that records the call and returns.
using ProgramExit = std::function<void(int code)>;
ProgramExit defaultProgramExit();

// --- sequences -----------------------------------------------------------

struct KeySequence {
    QString table;
    QString column;
    QString sequence;
};
// The five key sequences, in the order they are restarted.
const QList<KeySequence>& keySequences();

// Restarts each key sequence at the highest key of its table plus one (1 for
// an empty table). `log`, when given, receives each restart before it runs,
// as "ALTER SEQUENCE <sequence> RESTART WITH <n>", and the database's message
// of each failure. A failure is
// reported and the other sequences are still restarted. True when all were.
bool UpdateSequence(db::Connection& connection, const std::function<void(const QString&)>& log = {});

// --- the version of a dump ----------------------------------------------------

// The start of every row of BASE_STATUT in a dump (72 characters), directly
// followed by the row's ID.
inline constexpr char kDumpVersionPrefix[] = "INSERT INTO base_statut(id, base_version, base_com, base_date) VALUES ('";
// The line that starts the rows of C_CHEMIN; it follows every version row
// (the backup writes the tables in name order).
inline constexpr char kDumpVersionScanEnd[] = "DELETE FROM c_chemin;";

// The version a line gives: the integer read from the three characters
// after the prefix, else from two, else from one; -1 when the line does not
// start with the prefix or none of them reads.
int dumpVersionOfLine(QByteArrayView line);
// The dump's version: the highest that its lines give, read from the start
// up to the line "DELETE FROM c_chemin;" included; -1 when none does.
int scanDumpVersion(QIODevice& in);
// Raises db::DumpError when the file cannot be read.
int scanDumpVersion(const QString& fileName);

// --- checks shared by the backup, the restore and the first fill -------------

// "L'extension du fichier doit être [.sql] !" with a beep, and false, unless
// the file's extension is ".sql" in any case.
bool checkSqlExtension(const QString& fileName);
// "Le fichier [%s] n'existe pas !" with a beep, and false, when it does not.
bool checkFileExists(const QString& fileName);
// The confirmation that every row of the database will be erased.
bool confirmErase();
// Reads the dump's version and tells why it cannot be restored: "Impossible
// de lire le numéro de version du DUMP !" when none is found (or the file
// cannot be read), the information on the program's version when it is
// above the current one. True when it may be restored.
bool checkDumpVersion(const QString& fileName);

QString dumpImportErrorText(const QString& message, const QString& fileName);
// The information that ends a backup: the file written.
QString dumpWrittenText(const QString& fileName);

// --- the operations of the progress window ---------------------------------

// Writes the whole database to the file behind a progress display
// ("Exportation de la base de données (DUMP)"): each table's name and the
// percentage. On failure: beep, warning "Erreur lors de la création du
// fichier d'exportation (DUMP) [%s) vers %s." (the file is left as it is).
// True on success, told once the progress display is gone by the information
// that names the file written.
bool Exportation(db::Connection& connection, const QString& aFilename);

// Replays the file behind a progress display ("Importation (DUMP) vers la
// base de données"), then, whatever the outcome, "L'application va
// maintenant s'arrêter.", the sequence restart and the end of the program
// with code 0. A failed replay leaves the database unchanged and says so in
// its warning. Returns only when `exit` returns (tests).
void Importation(db::Connection& connection, const QString& aFilename, const ProgramExit& exit);

// --- the commands of the tools window -------------------------------------

// "Exportation (Dump)": the save dialog (a name without extension gets
// ".sql"), the extension check, then Exportation on the data module's
// connection. True when a file was written.
bool RunDumpBackup();

struct DumpRestoreHooks {
    // The administrator password prompt; true when it returned OK.
    std::function<bool()> askAdministratorPassword;
    // Opens the main window's plant list again (after the application name changed).
    std::function<void()> reopenPlantList;
    ProgramExit exitProgram = defaultProgramExit();
};

enum class RestoreOutcome {
    Refused, // the password or the exclusive check refused it: nothing changed, the program goes on
    Ended,   // exclusive use was taken: the program ends, restored or not
};

// "Importation (Dump)": the administrator prompt, the exclusive-use check,
// exclusive use, the open dialog, the existence check, the confirmation, the
// extension check, the version check and Importation. Once exclusive use is
// taken the program ends whatever happens (code 0), after the application
// name is set back when nothing was replayed.
RestoreOutcome RunDumpRestore(const DumpRestoreHooks& hooks);

// --- starter reference data ------------------------------------------------

// Loads the reference dump shipped with the program into a new database
// (tables, reference lists, version rows up to the current version) and
// restarts the key sequences. Raises db::DumpError; the database is then as it
// was.
void LoadStarterReference(db::Connection& connection);
// The resource path of the shipped reference dump.
QString starterReferencePath();

} // namespace quendal
