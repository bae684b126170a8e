#pragma once

// A run's block in a log that only grows (UTF-8 lines ended by CR LF): the
// log is held (HeldFile) from the block's first line until the run lets go
// of it, the block written after what the log holds, an empty line between
// them. While another run holds the log, the block goes to a log apart
// beside it ("<name>_2.<extension>", the first that nobody holds, written
// after what it holds), which path() then names. Each line is in the file
// once written.
//
// A log that cannot be written raises FileError, its text `failure` with
// "%1" the log and "%2" why.

#include "platform/system/HeldFile.h"

#include <QString>
#include <QStringList>

namespace quendal {

class HeldLog {
public:
    // `usual`: the log the run asks for.
    HeldLog(const QString& usual, const QString& failure);
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    // Holds the log: the usual one, or a log apart while another run holds
    // it; once this run has held one, that very log again.
    void claim();
    // Holds the log and begins the run's block with `lines`.
    void begin(const QStringList& lines);
    // Writes after what the run wrote, holding the log again first when it
    // was let go of.
    void write(const QString& line);
    void write(const QStringList& lines);
    // Lets go of the log: another run may take it.
    void release() { m_file.release(); }

    bool isHeld() const { return m_file.isHeld(); }
    // The log the run writes (before it holds one, the usual one).
    const QString& path() const { return m_path; }
    const QString& usual() const { return m_usual; }
    // Whether the run writes in a log apart, the usual one being held by
    // another run.
    bool apart() const { return m_path != m_usual; }
    // Why the log could not be held or written, after a failure.
    const QString& errorString() const { return m_file.errorString(); }

private:
    void append(const QStringList& lines, bool first);
    [[noreturn]] void fail(const QString& reason) const;

    QString m_usual;
    QString m_path;
    QString m_failure;
    bool m_claimed = false;
    system::HeldFile m_file;
};

} // namespace quendal
