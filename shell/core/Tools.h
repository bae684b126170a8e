#pragma once

// The administrator's maintenance commands behind the tools window ("Outils"):
// the general recalculation, the purge and recompute, the restart of the key
// sequences, the correction of redhibitory values, the date of the local rule
// file and the choices written when the window closes. Headless: questions
// and messages go through ui::prompts().
//
// The computations belong to the engine, which the shell does not link: the
// program hands them over in ToolsHooks (app/Registration.cpp), tests record
// them.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

// One run of the general computation: plants (empty = every plant), the
// period (both missing = the span of the stored measurements), whether the
// day's calculation log is shown at the end, and whether the collection
// systems are rebuilt too. Every parameter and every finality.
struct GlobalComputation {
    QStringList plants;
    std::optional<QDateTime> debut;
    std::optional<QDateTime> fin;
    bool verbose = false;
    bool doRes = true;
    bool operator==(const GlobalComputation&) const = default;
};

struct ToolsHooks {
    // The general computation: true when it reached its end (a run cut
    // short has told the user why).
    std::function<bool(const GlobalComputation&)> calculGlobal;
    // The computed values of every plant's, and of every collection system's,
    // regulatory points (silent, whole span); the purge needs both.
    std::function<void()> regulatoryPlants;
    std::function<void()> regulatoryNetworks;
    // Opens the main window's plant list again (after each change of the
    // connection's application name).
    std::function<void()> reopenPlantList;
    // Shows a log file to the user.
    std::function<void(const QString& path)> openLog;
    // The full path of today's calculation log.
    std::function<QString()> calcLogPath;
    // Today (the clock when not set).
    std::function<QDate()> today;

    QDate currentDate() const;
    void reopen() const;
    // Shows the log when there is an opener.
    void showLog(const QString& path) const;
    // True when the purge can run: both regulatory computations are there.
    bool canPurge() const { return bool(regulatoryPlants) && bool(regulatoryNetworks); }
};

// Everything, over the whole span of the measurements, with the log shown
// and the collection systems rebuilt.
GlobalComputation everythingComputation();

// "Recalcul général": under exclusive use (refused with a beep and
// "Cette opération nécessite l'accès exclusif à l'application !" when
// another workstation is connected), after the confirmation "Cette opération
// peut être très longue. Voulez-vous continuer ?", the general computation
// of everything. The plant list is reopened after each change of the
// application name. False when refused.
bool runGeneralRecalculation(const ToolsHooks& hooks);

// The question asked before the purge: what it erases for good.
QString purgeQuestion();
// The tables the purge empties, in order.
const QStringList& purgedTables();

// The purge and recompute (Ctrl+Shift+Alt+F11): under exclusive use, after a
// confirmation naming what is erased, in one transaction with a savepoint per
// statement: remark codes and communes filled in, then every table of
// purgedTables() emptied; a failing statement is skipped. Then, on "Traiter
// les points physiques ?", the regulatory points of plants and collection
// systems, then the general computation of everything, and "Opération
// terminée." (a warning listing the statements that failed, if any). False
// when refused by the exclusive check; a No to the confirmation changes
// nothing.
bool runPurge(const ToolsHooks& hooks);

// The sequence restart (Ctrl+Shift+Alt+F12): refused like an exclusive
// command when another workstation is connected, without taking exclusive
// use; then the five key sequences restarted and "Opération terminée.", or a
// warning naming what failed. False when refused or failed.
bool runSequenceReset();

// Caps the redhibitory concentrations of the local obligations of a year:
// BOD5 and COD at twice the maximum concentration, suspended solids at the
// maximum plus 1.5 times the maximum. Both updates or neither: false when
// one failed (nothing changed then).
bool correctRedhibitoryValues(int year);
// "Correction val. rédhibitoire": the year dialog (starting at
// `initialYear`), the correction, then "Mise à jour réussie." or "Echec de
// la mise à jour.". Nothing when the dialog is cancelled.
void runRedhibitoryCorrection(int initialYear);

// The date the local rule file carries: the second child node (blank text
// ignored) of its top-level "axsl:stylesheet" element, read as year-month-day
// from its first ten characters. Nothing when the file is missing or
// unreadable, has a DTD or an entity, or when the node or its date is
// missing or invalid.
std::optional<QDate> ruleFileDate(const QString& path);
// The file of the local rules in the schema folder.
inline const QString kRuleFileName = QStringLiteral("regles_fct_assain.xsl");
// The second item of the SANDRE check source: "Local (15/03/2024)" from the
// rule file of `xsdFolder`, "Local" when it gives no date.
QString localCheckCaption(const QString& xsdFolder);

// The choices of the tools window, kept for the run and written to the
// instance section of the INI file ("OFFICE" "OPEN"/"MS", "SANDRE" "S"/"L",
// "TESTEXP" "O"/"N"). Raises FileError when the INI file cannot be written.
void saveToolsChoices(bool libreOffice, bool sandreSite, bool testExport);

} // namespace quendal
