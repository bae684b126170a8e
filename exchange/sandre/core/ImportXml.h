#pragma once

// The import of one fct_assain file (ImportXML): the document read, its
// plants locked, the file staged, the staged points checked against the
// stored ones, the mode settled (Replace or Complete), the staged rows
// merged into the plant tables, the import journalled, the works touched
// recomputed, the logs shown and the locks removed.
//
// The staging tables are held by this workstation from before they are
// emptied until the file is merged (StagingGuard): another workstation is
// refused at once. Staging is one transaction; the merge (the Replace
// deletion, the nine transfers, the journal row) is another, so that the
// question of the mode is asked with no transaction open: a failure of the
// merge leaves the plant tables as they were before the file ("Erreur de
// lecture du fichier XML (%s)", "Aucune donnée de ce fichier n'a été
// enregistrée.", in the import log too), no journal row is written and
// nothing is recomputed. The plants' lock rows go in every case.
//
// Rows the database refuses a transfer are logged one by one and counted:
// the run's end says how many. When it refused every row the file had to
// write, nothing of the file is stored (the merge is rolled back, the
// Replace deletion with it): the file is not imported, no journal row is
// written.
//
// A document whose root is not FctAssain is refused before anything is
// locked or staged ("Ce fichier ne correspond pas au bon scénario
// d'échange !", in the import log and, in file mode, in a box).
//
// A plant of the file held by a card or an import, or the staging tables
// held by another import (its workstation named when its copy can be told,
// "ce poste" when it is this one), refuses the file before anything is
// staged or written: said in a box in both modes (a folder run's box names
// the file), and in the import log.
//
// The run takes its import log first (ImportLog) and writes its block
// there, whatever the run does, after what the log holds. While another
// run writes the log of that name, the run's log is a log apart, which its
// boxes name. A log that cannot be written stops the file before anything
// is done, said as such.
//
// A run lets go of what it holds (the staging tables, its plants' lock
// rows, its log) before it shows anything: its boxes come at its end. Only
// the question of the mode is asked while it holds them.
//
// In folder mode nothing is asked and nothing is shown, except those
// refusals; the import log tells the rest.
//
// Once merged, every work touched is gone over in the order it was first
// met: a plant's coherence is checked and its findings written to the
// calculation log (ImportDiagnostic.h), then, with Recalcul, its results are
// computed; a collection system's days are computed with every plant that
// carries it.

#include "exchange/sandre/core/ImportRun.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace quendal::db {
class Connection;
}
namespace quendal::xml {
class Document;
}

namespace quendal::sandre {

struct ImportRequest {
    // The working copy that is read.
    QString aFileName;
    // The file the user chose: it names the import log and the journal row.
    QString chosenFile;
    // The entry read from the archive chosen, when it is not spelled like
    // the archive: named in the import log right after its header.
    QString entryRead;
    // One file of a folder run: nothing asked, nothing shown.
    bool folderMode = false;
    // Folder mode: "R" replaces, anything else completes.
    QString RorC = QStringLiteral("C");
    // Recompute the works touched.
    bool Recalcul = true;
    // This workstation's name; the computer's when empty.
    QString workstation;
    // The folder of the import log; the journals folder when empty.
    QString logFolder;
    // The day that names the import log.
    QDate day = QDate::currentDate();
    // The clock of the log's times and of the journal row (the current time
    // when empty).
    std::function<QDateTime()> clock;
};

// The window's controls that the run drives.
struct ImportHooks {
    std::function<void(const QString&)> progress; // the progress line
    std::function<void(int position, int maximum)> bar;
    std::function<void(const QString&)> version;  // the scenario line
    // The working layout while the file is read and merged (true), and the
    // window back as it was (false).
    std::function<void(bool working)> working;
};

enum class ImportOutcome {
    Busy,     // the staging tables are held by another workstation: nothing done
    Refused,  // a plant of the file is locked: nothing done
    WrongScenario, // the document is no fct_assain document: nothing done
    Failed,   // the file could not be read, or its merge failed: the plant tables unchanged
    Stopped,  // a staged point contradicts a stored one: nothing merged
    EveryRowRefused, // the database refused every row the file had to write: nothing stored
    Imported, // merged and journalled
};

struct ImportReport {
    ImportOutcome outcome = ImportOutcome::Failed;
    QString ImportState;        // "REMPLACER" or "COMPLETER" once settled
    QString logPath;            // the import log written (a log apart when another run wrote the
                                // file's usual log meanwhile); empty when none was written
    bool logApart = false;      // whether logPath is a log apart
    qint64 rowsRefused = 0;     // the rows the database refused the transfers
    QList<StepOrColl> works;    // the works touched (recomputed when Recalcul)
    QString error;              // the failure's text
};

ImportReport ImportXML(db::Connection& connection, const ImportRequest& request, const ImportHooks& hooks = {});
// On the data module's connection.
ImportReport ImportXML(const ImportRequest& request, const ImportHooks& hooks = {});

// The plant codes of the document (the CdOuvrageDepollution of each
// OuvrageDepollution of the FctAssain root), sorted without regard to case,
// a code met again in another case counted once.
QStringList plantCodesOf(const xml::Document& document);

} // namespace quendal::sandre
