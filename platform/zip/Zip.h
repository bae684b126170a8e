#pragma once

// ZIP archives over libzip.
//
// Writing: entries are added in order (their bytes, or a file on disk read
// when the archive is written), each deflated or stored, then commit()
// writes the whole archive in place of its path at once (platform/system
// SaveFile): a failed write leaves the former file whole.
//
//     zip::ZipWriter archive(path);
//     archive.addData(QStringLiteral("mimetype"), mime, zip::Compression::Store);
//     archive.addFile(QStringLiteral("export.xml"), xmlPath);
//     archive.commit();
//
// Reading: an archive that libzip cannot read, whose local headers
// disagree with its central directory, or that names an entry twice, or an
// entry whose bytes do not match their checksum, is refused as damaged. A
// local header followed by a data descriptor may leave its checksum and
// each of its sizes at 0 (as archivers that stream their entries write
// them); the central directory's values are those read and checked.
// Extraction refuses, before writing anything, an archive holding an entry
// with an absolute path, a ".." step, a link or an encrypted body.
//
// Entries are bounded: an entry that declares more than kMaxEntryBytes, or
// that expands more than kMaxExpansion times its compressed size, is refused
// before anything of it is read; and whatever its header says, reading stops
// as soon as it gives more than it declared (a lying header refused as
// damaged). Extraction streams each entry to its file.
//
// The archive is bounded as a whole too, when it is opened: its entries may
// not declare more than kMaxArchiveBytes together, and the data of each
// entry (from its local header to the end of its compressed bytes, as the
// central directory places it) must lie inside the file, before the central
// directory, without overlapping the data of another: many entries over the
// same compressed bytes would otherwise each be under the bounds and
// together write without end.
//
// Every failure raises ZipError with the French text to show.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quendal::zip {

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The largest entry read or extracted: a year of a large plant is about
// 11 MB of XML, a document template far less.
inline constexpr qint64 kMaxEntryBytes = 256LL * 1024 * 1024;
// The largest expansion of an entry of more than kExpansionFloorBytes:
// exchange files and documents expand a few tens of times at most, while
// deflate cannot go past about a thousand.
inline constexpr qint64 kMaxExpansion = 500;
inline constexpr qint64 kExpansionFloorBytes = 1024 * 1024;
// The most the entries of one archive may declare together. An exchange
// archive holds one file (about 11 MB for a year of a large plant) and a
// document a few megabytes; 1 GiB leaves room for archives of many such
// files while bounding what one archive can make the program write.
inline constexpr qint64 kMaxArchiveBytes = 1024LL * 1024 * 1024;

enum class Compression { Deflate, Store };

struct Entry {
    QString name;              // as stored, folders separated by "/"
    qint64 size = 0;           // bytes once extracted
    qint64 compressedSize = 0; // bytes in the archive
    bool deflated = false;     // compressed with deflate
    bool stored = false;       // kept as it is
    bool isDirectory = false;  // a folder entry (name ending with "/")
    bool isLink = false;       // a symbolic link
    bool encrypted = false;
};

class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addData(const QString& name, const QByteArray& data, Compression compression = Compression::Deflate);
    // The file is read when the archive is written.
    void addFile(const QString& name, const QString& sourcePath, Compression compression = Compression::Deflate);

    // Writes the archive in place of the path. Raises ZipError; the former
    // file, if any, is then left as it was.
    void commit();

private:
    struct Item {
        QString name;
        QByteArray data;
        QString sourcePath;
        Compression compression;
    };
    QString m_path;
    QList<Item> m_items;
};

class ZipReader {
public:
    // Raises ZipError when the file cannot be opened as a consistent archive,
    // or is beyond the bounds of a whole archive (above).
    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const QString& path() const { return m_path; }
    const QList<Entry>& entries() const { return m_entries; }
    // Index of the entry of that name, -1 when none.
    int indexOf(const QString& name) const;
    // The bytes of an entry. Raises ZipError when it cannot be read, its
    // checksum does not match, or it is beyond the bounds (above).
    QByteArray read(int index) const;
    QByteArray read(const QString& name) const;
    // The bytes of an entry handed to `sink` chunk by chunk, as they are
    // inflated, with the same checks as read(); raises ZipError (`sink`
    // may have been given part of the entry then). `sink` returns false to
    // stop (a write failed): the reading then raises nothing and returns
    // false.
    bool stream(int index, const std::function<bool(const char*, qint64)>& sink) const;

private:
    struct Handle;
    QString m_path;
    std::unique_ptr<Handle> m_handle;
    QList<Entry> m_entries;
};

// Why an entry may not be extracted: an absolute path or a drive, a ".."
// step, an empty name, a link, an encrypted body, a size or an expansion
// beyond the bounds. Nothing when it may.
std::optional<QString> refusedEntry(const Entry& entry);

// Extracts every entry of the archive under `folder` (created when missing),
// each file streamed beside its name and put in place once whole, and
// returns the paths written in the archive's order. Raises ZipError, with nothing written, when the archive cannot be
// opened or holds a refused entry; an entry found damaged while it is read,
// or a file that cannot be written, stops the extraction there and leaves
// the files already written.
QStringList extractAll(const QString& archive, const QString& folder);

// Extracts one entry of an open archive under `folder` (created when
// missing), streamed beside its name and put in place once whole, and
// returns the path written. With `fileName`, the entry is written as that
// file directly under `folder` instead of at its own place: a plain name,
// checked like an entry's own (not empty, no "/" or "\", neither "." nor
// ".."). Raises ZipError, with nothing written, when the entry is refused
// or is a folder, or `fileName` is not such a name, and when it is found
// damaged or its file cannot be written.
QString extractEntry(const ZipReader& archive, int index, const QString& folder,
                     const std::optional<QString>& fileName = std::nullopt);

} // namespace quendal::zip
