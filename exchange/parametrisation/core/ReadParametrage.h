#pragma once

// The parametrisation import: one XML file (root EXPORT_QUENDAL) holding the
// regulatory set-up of a plant and of its collection system, loaded table
// element by table element into the database.
//
// The file must come from a database of the same version (BASE_STATUT >
// DATA > base_version). A plant that exists already is, in a folder run,
// deleted first ("Suppression station %s" in the log); otherwise the user
// chooses to complete it ("Compléter") or to replace it ("Remplacer"), then
// whether to delete all its data ("Toutes") or its descriptive rows only
// ("Données"). The questions come first; then everything the file does (the
// deletion, the rewriting of the formulas to the file's form and back, every
// loader) is one transaction: a row the database refuses is undone alone and
// reported, the rest commits; whatever ends the load (a malformed value, an
// element where a value is expected, a failed query, a log that cannot be
// written) rolls the whole file back and says so. A deleted plant's folder of
// reports goes once the transaction is committed. The file's plants are
// locked for the import from before its questions to its end: no box that
// tells how it went is shown while they are.

#include <QString>
#include <QStringList>

namespace quendal::parametrisation {

class FolderLog;

// Imports one file on the program's connection, alone: the questions are
// asked, and the boxes that tell how it went (each a warning shown after a
// beep) are added to `boxes`, in order, for the caller to show once it has
// let go of what it holds (showBoxes()); they are added also when the
// import raises. Returns false when the file's version is missing or
// differs from the database's (nothing changed), true otherwise, also when
// the load was cancelled (it said so).
bool ReadParametrage(const QString& aFilename, QStringList& boxes);
// Imports one file of a folder run, unattended: no question, every message
// a line of `log`. Returns as the import of a file alone does. Raises
// FileError when the log cannot be written even to say that the file was
// cancelled.
bool ReadParametrage(const QString& aFilename, FolderLog& log);
// The same, the import telling it itself. `MultiStep`: one file of a folder,
// unattended, its messages the lines of a block of its own in the folder's
// log (FolderLog); otherwise its boxes are shown once the file's plants are
// let go of.
bool ReadParametrage(const QString& aFilename, bool MultiStep);

// A folder run: every file "*.xml" (or "*.XML") of `folder`, in the order
// of their names, imported unattended, the run's block in the folder's log
// (FolderLog, held for the whole run) made of a line naming the folder and
// the time the run began, the files' messages, and a line of the time it
// ended. Returns the log written when the files told anything in it, an
// empty text otherwise. Raises FileError when the log cannot be written
// (nothing is imported when its first line cannot be).
QString ReadParametrageFolder(const QString& folder);

} // namespace quendal::parametrisation
