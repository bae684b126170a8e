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
// reports goes once the transaction is committed.

#include <QString>

namespace quendal::parametrisation {

// Imports one file on the program's connection. `MultiStep`: one file of a
// folder run, unattended (no question, every message a line of "Import.log"
// beside the file). Returns false when the file's version is missing or
// differs from the database's (nothing changed), true otherwise, also when
// the load was cancelled (it said so). Raises FileError when the log of a
// folder run cannot be written even to say that the file was cancelled.
bool ReadParametrage(const QString& aFilename, bool MultiStep);

} // namespace quendal::parametrisation
