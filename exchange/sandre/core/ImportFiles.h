#pragma once

// What the SANDRE import window does with the file or folder chosen, before
// and around the import of each file (ImportXml.h): the settings of the INI
// file, the working copy of each file (an XML copy under a sanitised name
// and its archive, in a folder of their own in the temporary folder, removed
// when the file is done), the check of a file before it is imported, the
// CONFIRM setting and the check log of a folder run.
//
// The CONFIRM setting ([DEBUG] CONFIRM, compared exactly):
//
//   CONFIRM            file mode (checked first)        folder mode (each ".xml" file)
//   empty or "P"       imported when the check passes    imported, no check
//   "O"                asked, then imported on Yes       asked, imported on Yes, no check
//   "N"                nothing imported                  checked only; the check log opened
//                                                        after
//   any other value    nothing imported                  checked only
//
// The day's check log only grows: a folder run that checks writes its
// block there (its header, a verdict per file, its end line) after what the
// log holds, an empty line between; an importing folder run writes its
// block only when a working copy fails. The log is held from the run's
// first line to its end; while another run holds it, the run writes in a
// check log apart ("Import_Erreur_<AAAAMMJJ>_2.log", ...), which its last
// message names.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace quendal::sandre {

// The name of a working copy: the name put in composed form (NFC: an accent
// written as a mark of its own joins its letter), upper-cased (ASCII
// letters only), each character other than "-", ".", a digit or a letter
// "A" to "Z" replaced by "_"; the length of a name in composed form is kept.
QString StrReplace(const QString& aString);

// A working copy that cannot be made: its French text, and the reason alone
// ("l'archive ne peut pas être lue (...)"), for "Fichier non importé : ...".
struct CopyFailure {
    QString message;
    QString reason;
};

// The working copy of one chosen file, in a folder of its own in the
// temporary folder, removed with it. Raises CopyFailure.
class WorkingCopy {
public:
    // From an XML file: its copy, and an archive holding it.
    static std::unique_ptr<WorkingCopy> ofXml(const QString& path);
    // From an archive: its copy, and the one entry an import reads
    // extracted into a folder of its own inside the copies' folder (nothing
    // when an entry has an absolute path, a ".." step or a link, or when the
    // archive is beyond the bounds of an archive): among the files at the
    // top of the archive, the one stored exactly as the document is spelled
    // like the archive (letter for letter, accents written as the archive's
    // name writes them), else the first named `document` once both are in
    // composed form, else the one named like the XML copy, else the first
    // by name whose name sanitises alike; an archive "name.xml.zip" without
    // such an entry holds, by the same rules, "name.xml.xml" (the name of
    // its document as read before ".xml.zip" names were understood, which
    // the import log then names). The XML copy is, in that folder,
    // the name of the archive's copy with ".xml" in place of its extension
    // (without its extension when it ends with ".xml" already); the entry
    // is extracted under that name, whatever the case and characters of
    // its own, so that `xml` exists exactly when an entry was found.
    static std::unique_ptr<WorkingCopy> ofZip(const QString& path);

    // The name of the document an archive holds, spelled like the archive:
    // its file name in composed form without its extension when what is
    // left ends with ".xml" ("Relevé août.xml.zip" holds "Relevé
    // août.xml"), else with "xml" in place of its extension, each letter in
    // the case of the extension's letter ("Envoi mars.zip" holds "Envoi
    // mars.xml", "ENVOI.ZIP" holds "ENVOI.XML").
    static QString documentOf(const QString& archive);

    WorkingCopy();

    QString xml;
    QString zip;
    // From an archive: the document looked for (documentOf), and the entry
    // read, its name as the archive stores it (empty when there is none).
    QString document;
    QString entry;
    // Whether the entry read is stored exactly as the document is spelled
    // like the archive.
    bool entryLikeArchive = false;
    // From an archive without its document at its top: the entry that would
    // be read one folder down, as the archive stores it ("Envoi mars/Envoi
    // mars.xml"); empty otherwise.
    QString nested;
    // The folder of the copies.
    QString folder() const { return m_dir.path(); }

private:
    void copyFile(const QString& from, const QString& to);

    QTemporaryDir m_dir;
};

// Why the document of a working copy is not read when it is empty (0
// bytes), said of the file chosen (`chosen`): "le fichier Mars.xml est
// vide", or of the entry read from an archive: "le fichier vide.xml de
// l'archive vide.zip est vide". Nothing when it is not empty, or missing.
std::optional<QString> emptyDocument(const WorkingCopy& copy, const QString& chosen);

// The settings a run reads from the INI file, section "DEBUG".
struct ImportSettings {
    bool Recalcul = true;               // "RECALCUL": exactly "TRUE"
    QString RorC = QStringLiteral("C"); // "MULTIFILES": "R" or "C" (any other value: "C")
    QString Confirm;                    // "CONFIRM", as written
};
ImportSettings readImportSettings();

// The check of a file before its import (the scenario version read from the
// XML copy, then the validation of the archive): true when the file may be
// imported; `shown` is the name of the file the user chose, which the
// check's messages give; `forced` is the run's force flag, which the check
// may set. The validation registers it; while none is registered every file
// is accepted.
using ImportFileCheck = std::function<bool(const QString& zip, const QString& xml, const QString& shown, bool verbose,
                                           bool& forced)>;
ImportFileCheck& importFileCheck();

// The day's check log, "Import_Erreur_YYYYMMDD.log" in the journals folder.
QString checkLogPath(const QDate& day = QDate::currentDate(), const QString& folder = {});

// What the import of one file did: whether it was imported, the import log
// it wrote (empty when it wrote none) and whether that is a log apart (its
// usual log being written by another run), and the rows the database
// refused (when it refused every one, the file is not imported).
struct ImportedFile {
    bool imported = false;
    QString log;
    bool logApart = false;
    qint64 rowsRefused = 0;
};

struct ImportFilesContext {
    ImportSettings settings;
    // The force flag handed to the check; set by the window at each run.
    bool Forced = true;
    // Imports one working copy; `chosen` is the file the user chose (or the
    // folder's entry); `entryRead`, the entry of the archive chosen that was
    // read, when it is not spelled like the archive (empty otherwise), for
    // the import log.
    std::function<ImportedFile(const QString& xmlCopy, const QString& chosen, const QString& entryRead)> importer;
    // Folder run: the file reached (the window's name field) and the
    // counter (".xml" files reached, ".xml" files of the folder).
    std::function<void(const QString& entry)> showName;
    std::function<void(int reached, int count)> counter;
    // The check log's folder (the journals folder when empty) and day.
    QString journals;
    QDate day = QDate::currentDate();
};

// File mode: an ".xml" or ".zip" file (extension compared lower-cased).
// A run that imports nothing ends by saying so with its reason
// (tellNotImported): another extension, a copy or an archive that fails,
// an archive entry with an absolute path, a ".." step or a link, an archive
// without its document at its top (saying where it is when it is one
// folder down), an empty document (the check is not run for either), a
// check that refuses the file or cannot be made, CONFIRM. The check's
// messages name the file chosen.
void importFile(ImportFilesContext& context, const QString& path);

// A file that was not imported: the reason said in a warning (which names
// the log) and written as "Fichier non importé : <reason>." to the file's
// import log of the day in `journals` (the journals folder when empty),
// appended to what that log holds already; `entryRead`, when given, is
// named in the log first (ImportLog::entryReadLine).
void tellNotImported(const QString& journals, const QDate& day, const QString& path, const QString& reason,
                     const QString& entryRead = {});

// Folder mode: every ".xml" file of the folder, by name; the counter counts
// them alone, and the other entries are left aside (an archive is imported
// alone, in file mode). What fails with a working copy is written to
// the check log, and as "Fichier non importé : <reason>." to the file's
// import log, with no warning. An empty file is neither asked about,
// checked nor imported: its reason goes to its import log (and its verdict
// "non-conforme" to the check log when the check alone is asked). The run
// ends with one message: how many ".xml" files were imported and how many
// were not, and where their logs are when it wrote any (or, when the
// CONFIRM setting asks for the check alone, how many passed it), then the
// files whose rows the database refused, the logs written apart from their
// file's usual log, the empty files' names, the archives named like a
// document it imported, and the other archives left aside. The check log
// is let go before that message.
void importFolder(ImportFilesContext& context, const QString& folder);

// That message.
QString folderImportedText(int imported, int notImported, const QString& journals, bool copyFailures,
                           const QString& checkLog, bool logsWritten);
QString folderCheckedText(int passed, int failed, const QString& checkLog);
// Its lines on the import logs written apart, each "<file> : <log>" (the
// first ten), after why; empty when there is none.
QString logsApartText(const QStringList& lines);
// Its lines on the files whose rows the database refused, each from
// refusedRowsLine (the first ten); empty when there is none.
QString refusedRowsText(const QStringList& lines);
// A file's line there: how many of its rows were refused, or that every one
// was and the file is not imported.
QString refusedRowsLine(const QString& file, qint64 refused, bool imported);
// Its last line when empty files were met ("\nLe fichier b.xml est vide."),
// empty otherwise.
QString emptyFilesText(const QStringList& names);
// Its line on the archives named like a document the run has just imported
// from its ".xml" file (what they hold is not read): not imported; empty
// when there is none.
QString archivesImportedBesideText(const QStringList& names);
// Its last line when the folder holds other ".zip" files, which a folder
// run does not read: their names (their count beyond five), and that an
// archive is imported alone, in file mode; empty otherwise.
QString archivesAsideText(const QStringList& names);

} // namespace quendal::sandre
