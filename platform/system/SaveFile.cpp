/*
 * Replaces a file whole by writing a hidden mkstemp file beside it through a POSIX descriptor and
 * renaming that file over the target. open() creates the temporary file, and writeData() writes
 * every byte or marks the object failed. commit() sets the mode, then fsyncs, closes and renames.
 * A failure on that path, cancel() and the destructor all end in discard(), which closes and
 * unlinks the temporary file. m_failed keeps the first error, so later writes and commit() refuse.
 */
#include "platform/system/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quendal::system {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Maps only the Owner, Group and Other flags, bit by bit; for example, ReadOwner|WriteOwner gives
// 0600.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner)
        m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner)
        m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        m |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        m |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        m |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        m |= S_IXOTH;
    return m;
}

} // namespace

SaveFile::SaveFile(const QString& path) : m_path(path)
{
    // A symbolic link keeps pointing at the file it names.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            m_path = target;
    }
}

SaveFile::~SaveFile()
{
    discard();
}

bool SaveFile::open(OpenMode mode)
{
    // Only writing is allowed: WriteOnly must be set, and only Truncate and Unbuffered may come
    // with it. A second open() while the device is open is refused.
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("Mode d'ouverture non pris en charge"));
        return false;
    }
    const QFileInfo target(m_path);
    if (target.isDir()) {
        setErrorString(QString::fromLocal8Bit(std::strerror(EISDIR)));
        return false;
    }
    // For a target /d/f the template is /d/.f.XXXXXX, so the later rename() stays within one
    // folder and one file system.
    QByteArray name = native(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    // mkstemp: a name of our own, created mode 0600.
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_temporary = QFile::decodeName(name);
    m_failed = false;
    m_permissionsSet = false;
    // Unbuffered makes each write() reach writeData() at once, so a failure shows in that call's
    // result.
    return QIODevice::open(WriteOnly | Unbuffered);
}

bool SaveFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (m_fd < 0)
        return false;
    if (::fchmod(m_fd, modeOf(permissions)) != 0)
        return fail(QString(), errno);
    m_permissionsSet = true;
    return true;
}

qint64 SaveFile::readData(char*, qint64)
{
    return -1;
}

qint64 SaveFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        // A short write continues from where it stopped, and EINTR retries the same range.
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QString(), errno);
            return -1;
        }
        // Zero bytes written counts as a full disk, so a short file never reaches commit().
        if (n == 0) {
            fail(QString(), ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

// Keeps the failure for writeData() and commit(). The message is `what`, then the system reason,
// or the reason alone when `what` is empty.
bool SaveFile::fail(const QString& what, int error)
{
    m_failed = true;
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    setErrorString(what.isEmpty() ? reason : what + QStringLiteral(" : ") + reason);
    return false;
}

bool SaveFile::commit()
{
    if (m_fd < 0 || m_failed) {
        discard();
        return false;
    }
    // Without setPermissions(), the mode comes from the existing target. When stat() fails (no
    // target yet), it is 0666 minus the umask, so a umask of 022 gives 0644.
    if (!m_permissionsSet) {
        struct stat st {};
        mode_t mode;
        if (::stat(native(m_path).constData(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            // umask can only be read by setting it, so it is set to 0 and put back at once.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(m_fd, mode) != 0) {
            fail(QString(), errno);
            discard();
            return false;
        }
    }
    // fsync before rename puts the new bytes on disk before they replace the target. m_fd is reset
    // so discard() does not close it a second time.
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        fail(QString(), errno);
        m_fd = -1;
        discard();
        return false;
    }
    m_fd = -1;
    if (::rename(native(m_temporary).constData(), native(m_path).constData()) != 0) {
        fail(QString(), errno);
        discard();
        return false;
    }
    m_temporary.clear();
    QIODevice::close();
    return true;
}

void SaveFile::cancel()
{
    discard();
}

// Each step checks its own state first, so a second call changes nothing more.
void SaveFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(native(m_temporary).constData());
        m_temporary.clear();
    }
    if (isOpen()) {
        const QString error = errorString(); // kept for the caller's message
        QIODevice::close();
        setErrorString(error);
    }
}

} // namespace quendal::system
