#include "platform/system/FolderLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quendal::system {

FolderLock::FolderLock(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FolderLock::~FolderLock()
{
    // Closing the folder lets go of its lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace quendal::system
