#pragma once

// The state of the SANDRE import of one fct_assain file, shared by the steps
// of the run: the readers that stage the file, the transfers that merge the
// staged rows, and the run itself. It holds the file's sender and reference
// period, the import mode, the reference tables the readers look up (read
// once per file), the keys of the analyses staged, the works touched for the
// recalculation at the end, and the import log.
//
// The window behind the run is reached through hooks: the progress line and
// the scenario's version are shown by the window when it sets them; the
// messages meant for the user go through the platform prompts, in file mode
// only, and wait while a transaction is open.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "toolkit/core/HeldLog.h"
#include "toolkit/core/TextFile.h"

#include <functional>
#include <memory>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

// One work touched by the import.
struct StepOrColl {
    QString TypeOuvr; // "3" plant, "2" collection system
    QString CodeOuvr; // a plant's S_ID, or a collection system's code
    QDateTime DateMin;
    QDateTime DateMax;
};

// The name of the document that a file chosen for an import holds, without
// folder and extension, letter case kept: "Bilan" for "Bilan.xml",
// "Bilan.zip" and "Bilan.xml.zip" alike. It names the import's log and its
// journal row.
QString documentBaseName(const QString& chosenFile);

// The import log cannot be written (a logs folder that cannot be written, a
// full disk): its message names the log and says why.
class LogError : public FileError {
public:
    using FileError::FileError;
};

// The import log "Import_<file>_<YYYYMMDD>.log" in the journals folder: UTF-8
// lines ended by CR LF. Its name is fixed when the run starts (a run that
// goes on past midnight keeps writing to the file it created).
//
// A log belongs to the run that writes it, and only grows: every run writes
// its block (its header, its lines, its end line) after what the log holds,
// an empty line between them, so that the day's log of a file holds every
// run of that file that day, in order. A run takes its log (claim()) before
// it writes anything and holds it until it ends (release()); while another
// run holds the file of that name, this run writes in a log apart,
// "Import_<file>_<YYYYMMDD>_<n>.log" (n from 2, the first that nobody
// holds), which its messages name.
class ImportLog {
public:
    // `chosenFile`: the file the user chose (its name names the log).
    ImportLog(const QString& folder, const QString& chosenFile, const QDate& day);
    ~ImportLog();
    ImportLog(const ImportLog&) = delete;
    ImportLog& operator=(const ImportLog&) = delete;

    // "Import_%s_%s.log": the document's name (documentBaseName), in
    // capitals, and the day as YYYYMMDD.
    static QString fileName(const QString& chosenFile, const QDate& day);
    // A moment as the import's logs write it: the long date, " à " and the
    // time ("vendredi 15 mars 2024 à 10:00:01").
    static QString stamp(const QDateTime& now);
    // The log this run writes (or, before claim(), the file it asks for).
    const QString& path() const { return m_log.path(); }

    // Takes the log for this run: the file of its name when no other run
    // holds it, else a log apart. Raises LogError when none can be taken.
    // Writing claims the log when it is not claimed yet.
    void claim();
    // Whether this run writes in a log apart, its usual file being written
    // by another run.
    bool apart() const { return m_log.apart(); }
    // Whether this run has written anything to its log.
    bool written() const { return m_written; }
    // Whether this run's block is begun and not yet ended.
    bool open() const { return m_open; }
    // Lets go of the log: another run may take it. Writing afterwards
    // claims it again.
    void release() { m_log.release(); }

    // Begins the run's block: its header after what the log holds, an
    // empty line between them.
    void start(const QDateTime& now);
    // Ends the run's block with its closing lines.
    void finish(const QDateTime& now);
    // Appends one line (an empty text gives an empty line). Raises LogError
    // when the log cannot be written.
    void write(const QString& line);

    // The line that names the entry read from an archive chosen, when it is
    // not spelled like the archive: "Fichier lu dans l'archive <archive's
    // name> : <entry>".
    static QString entryReadLine(const QString& chosenFile, const QString& entry);
    // What a message adds when the log is a log apart ("Le journal
    // d'importation ... étant en cours d'écriture par une autre importation,
    // ..."); empty otherwise.
    QString apartNote() const;

private:
    QStringList header(const QDateTime& now) const;

    QString m_chosenFile;
    HeldLog m_log;
    bool m_written = false;
    bool m_open = false;
};

// The reference tables the readers look up, read once per file.
class ImportLookups {
public:
    // Reads L_PARAM_AS, L_TYPE_FLUX, L_TYPE_LOCPT and T_STEP.
    void load(db::Connection& connection);

    // L_PARAM_AS: whether the parameter exists, and whether its SUBSTANCES
    // is filled.
    bool hasParametre(const QString& code) const { return m_substances.contains(code); }
    bool hasSubstances(const QString& code) const { return !m_substances.value(code).isEmpty(); }
    // L_TYPE_FLUX: the flow nature of the first row (by CODE_FLUX) whose
    // SUPPORT is the support code, nothing when none.
    std::optional<QString> nature(const QString& support) const;
    // L_TYPE_LOCPT: the FILE of the location, "I" when the location is not
    // listed.
    QString fileType(const QString& location) const;
    // T_STEP: whether a plant carries that collection-system code.
    bool hasCollectionSystem(const QString& code) const { return m_systems.contains(code); }

private:
    QHash<QString, QString> m_substances;
    QList<QPair<QString, QString>> m_natures; // (SUPPORT, CODE_FLUX)
    QHash<QString, QString> m_files;
    QSet<QString> m_systems;
};

class ImportRun {
public:
    // `chosenFile`: the file the user chose (it names the log and the
    // journal row). `folderMode`: one file of a folder run, when nothing is
    // shown to the user. The log goes to `logFolder` (the journals folder
    // by default).
    ImportRun(db::Connection& connection, const QString& chosenFile, bool folderMode,
              const QString& logFolder = {}, const QDate& day = QDate::currentDate());

    db::Connection& connection() const { return m_connection; }
    const QString& chosenFile() const { return m_chosenFile; }
    bool folderMode() const { return m_folderMode; }

    // The file check lets it be forced; the duplicate checks of the readers
    // run while it is set (always, once the run reaches them).
    bool Forced = true;
    // "REMPLACER" or "COMPLETER".
    QString ImportState;
    // The sender's name and the file's reference period, from its Scenario.
    QString LOG_IMP_EMT;
    std::optional<QDate> LOG_IMP_DEB;
    std::optional<QDate> LOG_IMP_FIN;

    ImportLookups lookups;

    // The rows of a staging batch: written to the table once it holds that
    // many (10,000; fewer in tests).
    int MAX_BATCH = 10000;

    // Keys of the analyses staged from the file so far (the readers of
    // plants and of collection systems share them).
    QSet<QString> analysisKeys;

    // The works touched, in the order they were first met.
    QList<StepOrColl> SOrC;
    // Records the date for the work (kind "3" or "2", compared exactly).
    void UpdateTabOuvrage(const QString& CODE_OUVRAGE, const QString& TYPE_OUVR_LOC, const QDateTime& DATE_MESURE);

    ImportLog& log() { return m_log; }
    const ImportLog& log() const { return m_log; }
    // One line of the import log.
    void WriteLog(const QString& aText) { m_log.write(aText); }

    // What the transfers did with the staged rows: the rows they wrote, and
    // the rows the database refused them, each told in the log.
    qint64 rowsWritten = 0;
    qint64 rowsRefused = 0;
    // A row the database refused a transfer: its line in the log, and it
    // counts.
    void refusedRow(const QString& line);
    // Whether the database refused every row the transfers had to write:
    // nothing of the file is stored.
    bool everyRowRefused() const { return rowsRefused > 0 && rowsWritten == 0; }

    // The window's progress line, its progress bar and its scenario line.
    std::function<void(const QString&)> onProgress;
    std::function<void(int position, int maximum)> onBar;
    std::function<void(const QString&)> onVersion;
    void UpdateMessage(const QString& aMessage);
    void moveBar(int position, int maximum);
    void showVersion(const QString& text);

    // An information box with OK (or a warning), in file mode only. While
    // messages are held, or while a transaction is open on the connection,
    // it waits for releaseMessages() (or is dropped by dropMessages()).
    void inform(const QString& text);
    void warnLater(const QString& text);
    void holdMessages() { m_holding = true; }
    void releaseMessages();
    void dropMessages();

private:
    db::Connection& m_connection;
    QString m_chosenFile;
    bool m_folderMode;
    ImportLog m_log;
    void show(bool warning, const QString& text);

    bool m_holding = false;
    QList<QPair<bool, QString>> m_waiting; // (warning, text)
};

} // namespace quendal::sandre
