#include "platform/system/HeldFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quendal::system {

HeldFile::~HeldFile()
{
    release();
}

void HeldFile::failWith(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
}

HeldFile::Claim HeldFile::claim(const QString& path)
{
    release();
    m_error.clear();
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    // Close-on-exec: a program started meanwhile (a viewer of the log)
    // does not keep the hold after this run has let go of it.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failWith(errno);
        return Claim::Failed;
    }
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return Claim::Taken;
    }
    // Any other refusal is a file system that offers no such lock (some
    // network shares): the file is written all the same, as a file
    // without a holder.
    m_fd = fd;
    return Claim::Held;
}

HeldFile::Claim HeldFile::claimOrApart(const QString& path)
{
    const Claim usual = claim(path);
    if (usual != Claim::Taken)
        return usual;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = info.path() + QLatin1Char('/')
        + (suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1));
    for (int n = 2; n < 1000; ++n) {
        const QString apart = suffix.isEmpty() ? QStringLiteral("%1_%2").arg(stem).arg(n)
                                               : QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(suffix);
        const Claim got = claim(apart);
        if (got != Claim::Taken)
            return got;
    }
    m_path = path;
    m_error = QStringLiteral("trop de fichiers de ce nom sont en cours d'écriture");
    return Claim::Failed;
}

qint64 HeldFile::size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return qint64(st.st_size);
}

bool HeldFile::startBlock(const QByteArray& lines)
{
    const qint64 held = size();
    if (held < 0) {
        failWith(EBADF);
        return false;
    }
    return append(held > 0 ? QByteArray("\r\n") + lines : lines);
}

bool HeldFile::append(const QByteArray& bytes)
{
    if (m_fd < 0) {
        failWith(EBADF);
        return false;
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWith(errno);
            return false;
        }
        if (written == 0) {
            failWith(ENOSPC);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void HeldFile::release()
{
    if (m_fd < 0)
        return;
    // Closing the file lets go of its lock.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace quendal::system
