#pragma once

// The data module: the one database connection of the process, and the
// reading of the INI instance that says where it goes.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

class TFicheModuleDonnees {
public:
    // The PostgreSQL connection, alive for the whole run once start-up has
    // connected it.
    db::Connection Connection;
    // The key this copy of the program holds on `Connection` once start-up
    // has taken it (PlantLock.h), 0 before: held again whenever the
    // connection is opened again, so that the rows it wrote stay its own.
    int HeldCopy = 0;

    // The base schema script.
    static QString Script();
    // Runs the base schema script on `Connection`, statement by statement:
    // each failing statement is reported and the script goes on. Sets
    // BaseScriptError; true when it ran without error.
    bool RunScript();
};

// The data module of the process, created by start-up before anything touches
// the database (tests install their own).
extern TFicheModuleDonnees* FicheModuleDonnees;

// The data module's connection; raises DbError when there is no data module.
db::Connection& dataConnection();

// The application names that mark the program's connections.
inline constexpr const char* kApplicationName = "QUENDAL";
inline constexpr const char* kExclusiveApplicationName = "QUENDALEXCLUSIVE";

// --- INI instance --------------------------------------------------------

// Lines of the instance chooser, one per section whose name contains "PATH":
// "[server].[database]".
QStringList instanceChoices(const QString& iniPath);

// Reads the instance to use into the globals. With several instance sections
// `choose` is asked for the line to use (nullopt = cancelled, and LoadIni
// returns false). A database password found scrambled in the section is
// moved to the PostgreSQL password file and removed from the INI file.
bool LoadIni(const std::function<std::optional<int>(const QStringList& lines)>& choose);

// Reads one instance section into the globals.
void readInstance(const QString& iniPath, int index);

// Writes the connection settings to the instance section in use; the
// password goes to the PostgreSQL password file, never to the INI file.
// The password file is written first, then the settings in one write of the
// INI file. Raises FileError; a file that could not be written is left as
// it was.
void saveConnectionSettings();

// --- connection ----------------------------------------------------------

// Connects the data module's connection with the instance settings and the
// application name "QUENDAL", and holds this copy's key again when it already
// held one (PlantLock.h). False when no database is named or the connection fails
// (the reason is not reported).
bool ConnectDatabase();

// The server's message of the last failed ConnectDatabase.
QString lastConnectionError();

// --- exclusive use -------------------------------------------------------

// This workstation's name: the host name in capitals, at most 15 characters.
QString _GetComputerName();

enum class ExclusiveState { Alone, Shared, Unknown };
// How many connections of the program use this database: Alone when only this
// one, Shared when others too, Unknown when the check failed (`error` gets the
// database's message).
ExclusiveState exclusiveState(QString* error = nullptr);

// True when the program is not alone on the database, or when that cannot be
// checked: an exclusive operation must not start.
bool IsExclusive();

// The start of an exclusive operation: marks this connection exclusive,
// then counts the program's connections (exclusiveState). Alone: the mark
// stays, for the caller to give back (SetExclusiveMode(false)); otherwise it
// is given back at once. A copy of the program connecting meanwhile is
// either counted, or refused at its start by the mark.
ExclusiveState enterExclusive(QString* error = nullptr);

// Tests: run just before the program's connections are counted, to let
// another copy connect there.
std::function<void()>& beforeConnectionCount();

// True when some connection holds exclusive use of the database in use; the
// user is then told so.
bool IsOnlyExclusive();

// Switches this connection's mark to "QUENDALEXCLUSIVE" (true) or back to
// "QUENDAL".
void SetExclusiveMode(bool exclusive);

// The protocol of an exclusive operation: marks the connection exclusive
// and counts (enterExclusive); refuses with a beep and `refusalMessage` (or
// the reason the check failed), the mark given back, when the program is not
// alone; otherwise runs `operation` and marks the connection back, whatever
// happens. Returns false when refused.
bool RunExclusive(const QString& refusalMessage, const std::function<void()>& operation);

inline const QString kExclusiveRefusal = QStringLiteral("Cette opération nécessite l'accès exclusif à l'application !");

} // namespace quendal
