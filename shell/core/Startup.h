#pragma once

// The program's start-up, from the command-line switches to the opening of
// the main window: every step that needs a window asks it of the host, so
// the whole sequence runs without windows in tests.

#include "shell/schema/VersionChain.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

// The windows start-up opens.
struct StartupHost {
    // The sizes of the monitors, in physical pixels (size times scale).
    std::function<QList<QSize>()> screens;
    // The instance chooser (nullopt: cancelled).
    std::function<std::optional<int>(const QStringList& lines)> chooseInstance;
    // The connection dialog (true: validated or a database created).
    std::function<bool()> selectDatabaseParams;
    // The version chain window, run over the chain; its final state.
    std::function<bool(schema::VersionChain& chain)> runVersionChain;
    // The organisation and laboratory dialogs (true: saved).
    std::function<bool()> configurationDialog;
    std::function<bool()> laboratoryDialog;
    // The office suite chooser of the first run.
    std::function<std::optional<int>(const QStringList& items)> chooseSuite;
    // The first fill of a new database (patch 1 of the chain).
    schema::PatchRoutine firstFill;
};

// The command-line switches that count (among the first three arguments).
struct StartupSwitches {
    bool noCheckScreen = false;
    bool initBase = false;
    bool resetBase = false;
    QStringList unknown; // every argument that is none of the three, in order
};
StartupSwitches readSwitches(const QStringList& arguments);

// True when a monitor is at least 1280 x 1024.
bool CheckResolution(const QList<QSize>& screens);

// The refusal of a database that a newer program has brought beyond this
// one's version (workstations are updated one at a time): said, naming the
// database, its version and the program's, before anything is written;
// false then, and start-up ends. A database whose version cannot be read
// (no version table yet) goes on to the schema check.
bool CheckNotNewerDatabase();
// The schema check (and creation, with the user's agreement).
bool CheckQuendalTables(const StartupSwitches& switches);
// The version check (and the version chain, with the user's agreement).
bool CheckVersion(const StartupSwitches& switches, StartupHost& host);
// The rows every typed value names by default, added when a database lacks
// them (a new database's starter lists, a dump or an older database without
// them): the reserved organisation 0, laboratory or producer of a value that
// names none, and the status "A" of a value given none. The lists of
// measurements join each value to both: without them a typed value is listed
// nowhere.
void EnsureDefaultRows(db::Connection& c);
// The recalculations owed that an older program noted in this workstation's
// INI file moved into the database, where every workstation finds them, and
// removed from the file. A failure is told and start-up goes on: the marks
// left in the file are moved at the next start.
void MoveOwedRecalculations();
bool CheckConfiguration(StartupHost& host);
bool CheckLaboratoire(StartupHost& host);

// Runs start-up from the switches to the workstation's plant locks (held,
// and those of its copies no longer running removed): true when the main
// window is to open. `executablePath` gives the INI file's path (its
// extension replaced by ".ini") and the executable's folder. The data module
// must exist (not yet connected).
bool runStartup(const QStringList& arguments, const QString& executablePath, StartupHost& host);

} // namespace quendal
