#pragma once

// Process-wide state set at start-up and read across the program: the INI
// file's path, the instance in use and its settings, the office suite, the
// exchange-file checks and the access flags.

#include "shell/schema/Edition.h"

#include <QString>
#include <QStringList>

namespace quendal {

struct Globals {
    // The INI file beside the executable.
    QString _Ini;
    // The folder of the executable, ending with "/": default working folders
    // (reports, templates, exports...) are made there.
    QString ExeFolder;

    // The instance in use: 0 for the section "PATH", n for "PATH<n>".
    int Index = 0;
    QString aServer;
    QString aPort = QStringLiteral("5432");
    QString aUserName;
    QString aPassword; // in memory only, never written to the INI file
    QString aDatabase;
    QString Suite;              // OFFICE of the instance, trimmed
    QString Patch0 = QStringLiteral("ALL");

    bool DoOpenOffice = true;   // LibreOffice (true) or Microsoft Office (false)
    bool DoSandre = true;       // online check of exchange files
    bool DoTestExp = false;     // check every exported SANDRE file
    bool _Admin = false;        // administrator mode (false while a card is open read-only)
    bool _Admin2 = false;       // write access to the plant last opened
    bool AdministratorMode = false; // the administrator password was accepted in this run
    bool BaseScriptError = false;

    // The main window's text buffer: the coherence diagnosis appends its
    // findings to it; its callers clear it before and read it after.
    QStringList aMemo;

    // The instance section in use: "PATH" or "PATH<Index>".
    QString instanceSection() const;
};

Globals& globals();

// Administrator mode, and write access to the plant being edited.
inline bool GetAdmin()
{
    return globals()._Admin;
}
inline bool GetAdmin2()
{
    return globals()._Admin2;
}

// True for the main edition: the executable's file name, in capitals,
// contains "VANTOREL5".
using schema::IsVantorelEdition;

} // namespace quendal
