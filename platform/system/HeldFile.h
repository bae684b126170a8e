#pragma once

// A file that one run writes, held for as long as the run writes it: while
// it is held, every other HeldFile of that file (another run of this copy of
// the program, or of another copy on this machine) is refused it, and leaves
// it as it is. The hold goes with the object, with release(), or with the
// process however it ends (a killed program holds nothing).
//
// A held file only grows: a run writes its block after what the file holds
// (startBlock()), never over it.
//
// The hold is the file system's advisory lock of the whole file (flock): it
// binds those that ask for it, which is what a program's own logs need. On
// a file system that offers no such lock, a claim gets the file without a
// hold, as if nobody else wrote it.
// What is written is appended at the file's end, unbuffered: a line written
// is in the file, whatever happens next.

#include <QByteArray>
#include <QString>

namespace quendal::system {

class HeldFile {
public:
    enum class Claim {
        Held,   // this object holds the file
        Taken,  // another holder has it: left as it is
        Failed, // the file cannot be opened (errorString())
    };

    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens `path` for writing at its end, creating it when it is missing,
    // and holds it. What the file holds is never changed by a claim.
    Claim claim(const QString& path);
    // Holds `path` or, while another holder has it, a file apart beside it:
    // "<name>_<n>.<extension>", n the first from 2 whose file nobody holds
    // (written after what it holds when it exists: a file apart that its
    // run has let go of is taken again rather than a new number made).
    // Failed when none can be had (errorString()).
    Claim claimOrApart(const QString& path);
    bool isHeld() const { return m_fd >= 0; }
    // The file held, or the last one asked for.
    const QString& path() const { return m_path; }

    // The file's size now; -1 when it is not held.
    qint64 size() const;
    // Writes a run's first lines after what the file holds, an empty line
    // (CR LF) between them when it holds anything. False on failure
    // (errorString()).
    bool startBlock(const QByteArray& lines);
    // Writes `bytes` whole at the file's end. False on failure
    // (errorString()).
    bool append(const QByteArray& bytes);
    // Lets go of the file: another claim may take it.
    void release();

    const QString& errorString() const { return m_error; }

private:
    void failWith(int error);

    int m_fd = -1;
    QString m_path;
    QString m_error;
};

} // namespace quendal::system
