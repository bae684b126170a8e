#pragma once

// A file replaced whole. What is written goes to a new file of its own beside
// the target (a unique name in the same folder, readable by its owner alone);
// commit() gives it its permissions, puts it on the disk and renames it over
// the target. Until then the target stays as it was, and a SaveFile that dies
// without commit() removes its file.
//
// Unlike QSaveFile (Qt 6.4), a write cut short (a full disk, a file size
// limit) is an error here: it is never committed as a whole file.

#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace quendal::system {

class SaveFile final : public QIODevice {
public:
    explicit SaveFile(const QString& path);
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Creates the new file; `mode` must be WriteOnly. False on failure (see
    // errorString()).
    bool open(OpenMode mode = WriteOnly) override;

    // The permissions the file takes, set on the new file at once (before
    // anything is written when called first). Without it, the file takes
    // those of the file it replaces, else those of a new file of this user.
    bool setPermissions(QFileDevice::Permissions permissions);

    // Puts the new file in place of the target; false (the target unchanged,
    // the new file removed) when a write failed or the rename does.
    bool commit();
    // Drops the new file.
    void cancel();

    const QString& fileName() const { return m_path; }
    // The new file, for writers that open it by name (it is the file that
    // commit() renames).
    const QString& temporaryFileName() const { return m_temporary; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(const QString& what, int error);
    void discard();

    QString m_path;       // the target (a symbolic link's target when it is one)
    QString m_temporary;
    int m_fd = -1;
    bool m_failed = false;
    bool m_permissionsSet = false;
};

} // namespace quendal::system
