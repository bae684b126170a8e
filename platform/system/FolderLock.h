#pragma once

// The lock of a folder, held while a run rewrites one of its files whole
// (reads it, writes it anew beside it and renames it over it): every other
// holder of that folder's lock, in this copy of the program or in another
// on this machine, waits meanwhile, so that no run's rewrite is lost under
// another's. The lock goes with the object, or with the process however it
// ends.
//
// It is the file system's advisory lock of the folder (flock), binding
// those that ask for it. On a file system that offers no such lock the
// object holds nothing, and the work goes on as before.

#include <QString>

namespace quendal::system {

class FolderLock {
public:
    // Waits until the lock of `folder` is had.
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace quendal::system
