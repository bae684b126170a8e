#pragma once

// How the parametrisation import tells what happened. In a folder run
// (unattended) every message is one line of the run's log, written at once;
// otherwise every message is a box (a warning after a beep), gathered in
// order and shown only once the file's plants are let go of: by the import
// itself, or by its caller once it has let go of what it holds in turn.

#include "toolkit/core/HeldLog.h"

#include <QString>
#include <QStringList>

namespace quendal::parametrisation {

// The log of a folder's imports, "Import.log" in the folder: UTF-8 lines
// ended by CR LF. A log belongs to the run that writes it and only grows:
// the run takes it with its first line and holds it until it lets go of it
// (release(), or the end of the object), its block following what the log
// holds, an empty line between them. While another run holds the log, this
// run writes in a log apart beside it, "Import_<n>.log" (n from 2, the
// first that nobody holds).
class FolderLog {
public:
    explicit FolderLog(const QString& folder);
    FolderLog(const FolderLog&) = delete;
    FolderLog& operator=(const FolderLog&) = delete;

    // Writes one line; the first one takes the log and begins the run's
    // block. Raises FileError when the log cannot be written.
    void write(const QString& line);
    // The log this run writes (before its first line, the folder's
    // "Import.log").
    const QString& path() const { return m_log.path(); }
    // The lines this run has written.
    int lines() const { return m_lines; }
    // Lets go of the log: another run may take it.
    void release() { m_log.release(); }

private:
    HeldLog m_log;
    int m_lines = 0;
};

// Shows a file's boxes, in order, each a warning after a beep.
void showBoxes(const QStringList& boxes);

class ImportMessages {
public:
    // One file of a folder run: each message a line of `log`.
    explicit ImportMessages(FolderLog& log) : m_log(&log) {}
    // A file imported alone: each message a box, added to `boxes`.
    explicit ImportMessages(QStringList& boxes) : m_boxes(&boxes) {}

    // A folder run's file: nothing is asked.
    bool unattended() const { return m_log != nullptr; }
    // Delivers a message: a line of the log at once (raises FileError when
    // the log cannot be written), or a box kept for later.
    void report(const QString& message);

private:
    FolderLog* m_log = nullptr;
    QStringList* m_boxes = nullptr;
};

} // namespace quendal::parametrisation
