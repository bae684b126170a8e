#include "platform/zip/Zip.h"

#include "platform/system/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace quendal::zip {

namespace {

QString libzipText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString writeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("Impossible d'écrire l'archive %1 : %2").arg(QDir::toNativeSeparators(path), reason);
}

// The bytes a libzip source holds once an archive was written into it.
QByteArray sourceBytes(zip_source_t* source, const QString& path)
{
    if (zip_source_open(source) < 0)
        throw ZipError(writeFailure(path, libzipText(zip_source_error(source))));
    QByteArray bytes;
    if (zip_source_seek(source, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(source);
        if (size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
            bytes.resize(qsizetype(size));
            zip_int64_t done = 0;
            while (done < size) {
                const zip_int64_t n = zip_source_read(source, bytes.data() + done, zip_uint64_t(size - done));
                if (n <= 0)
                    break;
                done += n;
            }
            if (done == size) {
                zip_source_close(source);
                return bytes;
            }
        }
    }
    const QString reason = libzipText(zip_source_error(source));
    zip_source_close(source);
    throw ZipError(writeFailure(path, reason));
}

// An archive without entries: its end record alone.
QByteArray emptyArchive()
{
    QByteArray bytes("PK\x05\x06", 4);
    bytes.append(18, '\0');
    return bytes;
}

void saveWhole(const QString& path, const QByteArray& bytes)
{
    system::SaveFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit())
        throw ZipError(writeFailure(path, file.errorString()));
}

bool isLinkAttribute(zip_uint8_t system, zip_uint32_t attributes)
{
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The steps of an entry name, "\" counting as a folder separator too.
QStringList stepsOf(const QString& name)
{
    QString unified = name;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return unified.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Why an entry is beyond what is read: its declared size, or its declared
// expansion. Nothing when it is within both.
std::optional<QString> beyondBounds(const Entry& e)
{
    if (e.size > kMaxEntryBytes || e.size < 0)
        return QStringLiteral("plus de %1 Mo une fois décompressée").arg(kMaxEntryBytes / (1024 * 1024));
    if (e.size > kExpansionFloorBytes && e.size > kMaxExpansion * std::max<qint64>(e.compressedSize, 1))
        return QStringLiteral("taux de compression anormal");
    return std::nullopt;
}

// --- the layout of an archive, read from its central directory ----------

quint32 le16(const char* p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8;
}

quint32 le32(const char* p)
{
    return le16(p) | le16(p + 2) << 16;
}

quint64 le64(const char* p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

constexpr qint64 kEndRecordBytes = 22;     // the end of the central directory
constexpr qint64 kEnd64LocatorBytes = 20;  // the ZIP64 locator before it
constexpr qint64 kEnd64RecordBytes = 56;   // the ZIP64 end record
constexpr qint64 kCentralHeaderBytes = 46; // a header of the central directory
constexpr qint64 kLocalHeaderBytes = 30;   // a local header
constexpr quint32 kFull32 = 0xFFFFFFFF;    // the value is in the ZIP64 field

// Where an entry lies in the file: from its local header to the end of its
// compressed data.
struct Span {
    quint64 begin = 0;
    quint64 end = 0;
    int index = 0;
};

// The file's bytes at `offset`, exactly `size` of them, or nothing.
std::optional<QByteArray> bytesAt(QFile& file, quint64 offset, quint64 size)
{
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset || !file.seek(qint64(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(size));
    if (quint64(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

// --- the local headers, compared with the central directory ---------------

constexpr quint32 kDataDescriptorFlag = 0x0008; // sizes and checksum follow the data
constexpr quint32 kUtf8Flag = 0x0800;           // the name is UTF-8
constexpr quint32 kWinZipAesMethod = 99;

// The fields of an extra block, in order. Nothing when they do not fill it
// as libzip reads them: a field may not run past the block, and only 1 to 3
// zero bytes (the padding of aligned archives) may follow the last one.
struct ExtraField {
    quint32 id = 0;
    QByteArray data;
};

std::optional<QList<ExtraField>> extraFields(const QByteArray& block)
{
    QList<ExtraField> fields;
    qsizetype at = 0;
    while (block.size() - at >= 4) {
        const qsizetype length = le16(block.constData() + at + 2);
        if (length > block.size() - at - 4)
            return std::nullopt;
        fields.append({le16(block.constData() + at), block.mid(at + 4, length)});
        at += 4 + length;
    }
    for (; at < block.size(); ++at)
        if (block.at(at) != '\0')
            return std::nullopt;
    return fields;
}

// The first field of that id, as libzip takes it.
const ExtraField* fieldOf(const QList<ExtraField>& fields, quint32 id)
{
    for (const ExtraField& f : fields)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Whether a name may be said to be UTF-8, as libzip tells: printable ASCII,
// tabs and line ends, and sequences of two to four bytes.
bool utf8Name(const QByteArray& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const uchar c = uchar(name.at(i));
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t')
            continue;
        const int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || i + more >= name.size())
            return false;
        for (int j = 1; j <= more; ++j)
            if ((uchar(name.at(i + j)) & 0xC0) != 0x80)
                return false;
        i += more;
    }
    return true;
}

// The moment of a DOS time and date, as libzip compares them: through
// mktime, so that two spellings of one moment agree.
std::time_t dosMoment(quint32 time, quint32 date)
{
    std::tm tm{};
    tm.tm_isdst = -1;
    tm.tm_year = int((date >> 9) & 127) + 80;
    tm.tm_mon = int((date >> 5) & 15) - 1;
    tm.tm_mday = int(date & 31);
    tm.tm_hour = int((time >> 11) & 31);
    tm.tm_min = int((time >> 5) & 63);
    tm.tm_sec = int((time << 1) & 62);
    return std::mktime(&tm);
}

// Little-endian values read one after the other from a field, as libzip
// reads them: a read past the end fails, gives 0, and leaves the reader
// failed until it is placed again.
class FieldReader {
public:
    explicit FieldReader(const QByteArray& data) : m_data(data) {}
    quint64 get64() { return get(8); }
    quint64 get32() { return get(4); }
    void skip(qsizetype n) { place(m_at + n); }
    void place(qsizetype at)
    {
        m_ok = at <= m_data.size();
        if (m_ok)
            m_at = at;
    }
    bool atEnd() const { return m_ok && m_at == m_data.size(); }

private:
    // The next value of `bytes` bytes (4 or 8).
    quint64 get(qsizetype bytes)
    {
        if (!m_ok || m_at + bytes > m_data.size()) {
            m_ok = false;
            return 0;
        }
        const char* at = m_data.constData() + m_at;
        m_at += bytes;
        return bytes == 8 ? le64(at) : le32(at);
    }

    const QByteArray& m_data;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// What the central directory declares of an entry, as libzip read it.
struct Declared {
    QByteArray name;
    quint32 versionNeeded = 0;
    quint32 method = 0; // the real method of an AES-encrypted entry
    quint32 time = 0;
    quint32 date = 0;
    quint32 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
};

// Whether a local header (its fixed part, then its name and extra field)
// agrees with the central directory, as libzip's consistency check compares
// them: its version needed no higher, the same method, modification time
// and name (its UTF-8 form when an Info-ZIP Unicode field of its name gives
// one), a name flagged UTF-8 that is, a well-formed extra field, with the
// ZIP64 and AES fields its values call for. Its checksum and sizes are the
// central directory's; beside a data descriptor (flag bit 3), each may be 0
// instead, as writers that stream their entries leave what they do not
// know yet: all of them (libzip's own rule), the compressed size only (the
// Finder's "Compresser"), the uncompressed size only (Info-ZIP's zip
// writing to a pipe).
bool localAgrees(const QByteArray& local, const Declared& central)
{
    const char* h = local.constData();
    const quint32 flags = le16(h + 6);
    const qsizetype nameLength = le16(h + 26);
    const QByteArray rawName = local.mid(kLocalHeaderBytes, nameLength);
    const std::optional<QList<ExtraField>> fields = extraFields(local.mid(kLocalHeaderBytes + nameLength));
    if (!fields || ((flags & kUtf8Flag) && !utf8Name(rawName)))
        return false;

    QByteArray name = rawName;
    if (const ExtraField* unicode = fieldOf(*fields, 0x7075);
        unicode && unicode->data.size() > 5 && unicode->data.at(0) == 1) {
        const QByteArray utf8 = unicode->data.mid(5);
        const quint32 nameCrc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rawName.constData()),
                                              uInt(rawName.size())));
        if (le32(unicode->data.constData() + 1) == nameCrc && utf8Name(utf8))
            name = utf8;
    }

    quint64 compressed = le32(h + 18);
    quint64 size = le32(h + 22);
    if (compressed == kFull32 || size == kFull32) {
        const ExtraField* zip64 = fieldOf(*fields, 0x0001);
        if (!zip64)
            return false;
        FieldReader values(zip64->data);
        if (size == kFull32)
            size = values.get64();
        else
            values.skip(8); // a local ZIP64 field holds both sizes
        if (compressed == kFull32)
            compressed = values.get64();
        if (!values.atEnd()) {
            // More than the sizes: accepted when it repeats them, with an
            // offset and a disk number of 0.
            const qsizetype length = zip64->data.size();
            bool same = length == 24 || length == 28;
            if (same && length == 28) {
                values.place(24);
                same = values.get32() == 0;
            }
            if (same) {
                values.place(0);
                same = values.get64() == size && values.get64() == compressed && values.get64() == 0;
            }
            if (!same)
                return false;
        }
    }

    quint32 method = le16(h + 8);
    if (method == kWinZipAesMethod) {
        const ExtraField* aes = fieldOf(*fields, 0x9901);
        if (!aes || aes->data.size() != 7)
            return false;
        const quint32 version = le16(aes->data.constData());
        const uchar strength = uchar(aes->data.at(4));
        if ((version != 1 && version != 2) || aes->data.mid(2, 2) != "AE" || strength < 1 || strength > 3)
            return false;
        method = le16(aes->data.constData() + 5);
    }

    const quint32 time = le16(h + 10);
    const quint32 date = le16(h + 12);
    const bool sameMoment =
        (time == central.time && date == central.date) || dosMoment(time, date) == dosMoment(central.time, central.date);
    if (le16(h + 4) > central.versionNeeded || method != central.method || !sameMoment || name != central.name)
        return false;

    const bool described = flags & kDataDescriptorFlag;
    const auto agrees = [described](quint64 local, quint64 declared) {
        return local == declared || (described && local == 0);
    };
    return agrees(le32(h + 14), central.crc) && agrees(compressed, central.compressed) && agrees(size, central.size);
}

// The place of each entry of the archive, read from its central directory
// (libzip does not give it), checked against what libzip read: the same
// entries, names and sizes, no name twice; and each local header against
// the central directory (localAgrees), which libzip is not asked to do.
// Raises ZipError when the directory cannot be read so, or places an entry
// outside the file, or over another one, or a local header disagrees.
void checkLayout(const QString& path, zip_t* archive, const QList<Entry>& entries)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto inconsistent = [&](const QString& reason) {
        return ZipError(QStringLiteral("L'archive %1 est illisible ou endommagée (%2).").arg(shown, reason));
    };
    const QString badDirectory = QStringLiteral("répertoire central incohérent");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw inconsistent(file.errorString());
    const quint64 fileSize = quint64(file.size());

    // The end record: the one signature whose comment reaches the end of the
    // file exactly, as libzip requires of a consistent archive. Two of them
    // would leave it open which directory the archive has.
    const quint64 tailSize = std::min<quint64>(fileSize, kEndRecordBytes + 0xFFFF);
    const std::optional<QByteArray> tail = bytesAt(file, fileSize - tailSize, tailSize);
    if (!tail || tailSize < quint64(kEndRecordBytes))
        throw inconsistent(badDirectory);
    std::optional<quint64> end;
    for (quint64 at = 0; at + kEndRecordBytes <= tailSize; ++at) {
        const char* p = tail->constData() + at;
        if (std::memcmp(p, "PK\x05\x06", 4) == 0 && le16(p + 20) == tailSize - at - kEndRecordBytes) {
            if (end)
                throw inconsistent(badDirectory);
            end = fileSize - tailSize + at;
        }
    }
    if (!end)
        throw inconsistent(badDirectory);
    const char* record = tail->constData() + (*end - (fileSize - tailSize));
    quint64 count = le16(record + 10);
    quint64 directorySize = le32(record + 12);
    quint64 directoryStart = le32(record + 16);
    quint64 directoryEnd = *end;
    // A ZIP64 locator just before the end record leads to the ZIP64 record,
    // which holds the values.
    const std::optional<QByteArray> locator =
        *end >= quint64(kEnd64LocatorBytes) ? bytesAt(file, *end - kEnd64LocatorBytes, kEnd64LocatorBytes)
                                            : std::nullopt;
    if (locator && std::memcmp(locator->constData(), "PK\x06\x07", 4) == 0) {
        directoryEnd = le64(locator->constData() + 8);
        const std::optional<QByteArray> record64 = bytesAt(file, directoryEnd, kEnd64RecordBytes);
        if (!record64 || std::memcmp(record64->constData(), "PK\x06\x06", 4) != 0
            || directoryEnd + kEnd64RecordBytes > *end - kEnd64LocatorBytes)
            throw inconsistent(badDirectory);
        count = le64(record64->constData() + 32);
        directorySize = le64(record64->constData() + 40);
        directoryStart = le64(record64->constData() + 48);
    }
    // Without it, 0xFFFF entries or a directory of 0xFFFFFFFF bytes, or at
    // that offset, are real values (an archive of exactly 65,535 entries has
    // no ZIP64 record), checked like any other below.
    if (count != quint64(entries.size()) || directoryStart > directoryEnd
        || directorySize != directoryEnd - directoryStart)
        throw inconsistent(badDirectory);
    const std::optional<QByteArray> directory = bytesAt(file, directoryStart, directorySize);
    if (!directory)
        throw inconsistent(badDirectory);

    QList<Span> spans;
    spans.reserve(entries.size());
    // The names as libzip looks entries up: one entry each.
    QSet<QByteArray> names;
    names.reserve(entries.size());
    qint64 at = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (at + kCentralHeaderBytes > directory->size())
            throw inconsistent(badDirectory);
        const char* h = directory->constData() + at;
        if (std::memcmp(h, "PK\x01\x02", 4) != 0)
            throw inconsistent(badDirectory);
        quint64 compressed = le32(h + 20);
        quint64 size = le32(h + 24);
        const qint64 nameLength = le16(h + 28);
        const qint64 extraLength = le16(h + 30);
        const qint64 commentLength = le16(h + 32);
        quint64 local = le32(h + 42);
        const qint64 next = at + kCentralHeaderBytes + nameLength + extraLength + commentLength;
        if (next > directory->size())
            throw inconsistent(badDirectory);
        const QByteArray name(h + kCentralHeaderBytes, nameLength);
        // The ZIP64 extra field holds, in this order, the values marked full.
        const char* extra = h + kCentralHeaderBytes + nameLength;
        for (qint64 e = 0; e + 4 <= extraLength;) {
            const qint64 length = le16(extra + e + 2);
            if (e + 4 + length > extraLength)
                break;
            if (le16(extra + e) == 0x0001) {
                const char* v = extra + e + 4;
                const char* const vEnd = v + length;
                for (quint64* field : {&size, &compressed, &local}) {
                    if (*field != kFull32)
                        continue;
                    if (v + 8 > vEnd)
                        throw inconsistent(badDirectory);
                    *field = le64(v);
                    v += 8;
                }
                break;
            }
            e += 4 + length;
        }
        const char* libzipName = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const Entry& read = entries.at(i);
        if (!libzipName || name != QByteArray(libzipName) || compressed != quint64(read.compressedSize)
            || size != quint64(read.size))
            throw inconsistent(badDirectory);
        const char* lookedUp = zip_get_name(archive, zip_uint64_t(i), 0);
        if (!lookedUp)
            throw inconsistent(badDirectory);
        if (names.contains(QByteArray(lookedUp)))
            throw inconsistent(QStringLiteral("entrée %1 en double").arg(read.name));
        names.insert(QByteArray(lookedUp));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            throw inconsistent(badDirectory);
        at = next;

        // The local header gives the length of what precedes the data. Read
        // at once with what usually follows its fixed part.
        std::optional<QByteArray> header =
            local < fileSize ? bytesAt(file, local, std::min<quint64>(kLocalHeaderBytes + 256, fileSize - local))
                             : std::nullopt;
        if (!header || header->size() < kLocalHeaderBytes || std::memcmp(header->constData(), "PK\x03\x04", 4) != 0)
            throw inconsistent(badDirectory);
        const quint64 variable = le16(header->constData() + 26) + le16(header->constData() + 28);
        const quint64 dataStart = local + kLocalHeaderBytes + variable;
        if (dataStart > directoryStart || compressed > directoryStart - dataStart)
            throw inconsistent(QStringLiteral("entrée %1 hors de l'archive").arg(read.name));
        if (quint64(header->size()) < kLocalHeaderBytes + variable)
            header = bytesAt(file, local, kLocalHeaderBytes + variable);
        else
            header->truncate(qsizetype(kLocalHeaderBytes + variable));
        const Declared declared{name, le16(h + 6), st.comp_method, le16(h + 12), le16(h + 14), le32(h + 16),
                                compressed, size};
        if (!header || !localAgrees(*header, declared))
            throw inconsistent(QStringLiteral("en-tête local de l'entrée %1 incohérent").arg(read.name));
        spans.append({local, dataStart + compressed, i});
    }

    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (qsizetype i = 1; i < spans.size(); ++i)
        if (spans.at(i).begin < spans.at(i - 1).end)
            throw ZipError(QStringLiteral("L'archive %1 est refusée : les données des entrées %2 et %3 se chevauchent.")
                               .arg(shown, entries.at(spans.at(i - 1).index).name, entries.at(spans.at(i).index).name));
}

// Refuses an archive whose entries declare more than the bound together.
void checkTotal(const QString& path, const QList<Entry>& entries)
{
    qint64 total = 0;
    for (const Entry& e : entries) {
        if (e.size < 0 || e.size > kMaxArchiveBytes - total)
            throw ZipError(QStringLiteral("L'archive %1 est refusée : ses entrées font plus de %2 Mo une fois "
                                          "décompressées.")
                               .arg(QDir::toNativeSeparators(path))
                               .arg(kMaxArchiveBytes / (1024 * 1024)));
        total += e.size;
    }
}

} // namespace

// --- writing -------------------------------------------------------------

ZipWriter::ZipWriter(const QString& path) : m_path(path) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::addData(const QString& name, const QByteArray& data, Compression compression)
{
    m_items.append({name, data, QString(), compression});
}

void ZipWriter::addFile(const QString& name, const QString& sourcePath, Compression compression)
{
    m_items.append({name, QByteArray(), sourcePath, compression});
}

void ZipWriter::commit()
{
    if (m_items.isEmpty()) {
        saveWhole(m_path, emptyArchive());
        return;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const QString reason = libzipText(&error);
        zip_error_fini(&error);
        throw ZipError(writeFailure(m_path, reason));
    }
    zip_source_keep(buffer); // kept past zip_close, to read the archive back
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString reason = libzipText(&error);
        zip_error_fini(&error);
        zip_source_free(buffer);
        throw ZipError(writeFailure(m_path, reason));
    }
    zip_error_fini(&error);
    const auto fail = [&](const QString& reason) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw ZipError(writeFailure(m_path, reason));
    };
    for (const Item& item : std::as_const(m_items)) {
        zip_source_t* source = nullptr;
        if (item.sourcePath.isEmpty()) {
            source = zip_source_buffer(archive, item.data.constData(), zip_uint64_t(item.data.size()), 0);
        } else {
            if (!QFileInfo(item.sourcePath).isFile())
                fail(QStringLiteral("le fichier %1 est introuvable").arg(QDir::toNativeSeparators(item.sourcePath)));
            source = zip_source_file(archive, QFile::encodeName(item.sourcePath).constData(), 0, -1);
        }
        if (!source)
            fail(QString::fromLocal8Bit(zip_strerror(archive)));
        const zip_int64_t index = zip_file_add(archive, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(QString::fromLocal8Bit(zip_strerror(archive)));
        }
        const zip_int32_t method = item.compression == Compression::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive, zip_uint64_t(index), method, 0) != 0)
            fail(QString::fromLocal8Bit(zip_strerror(archive)));
    }
    if (zip_close(archive) != 0)
        fail(QString::fromLocal8Bit(zip_strerror(archive)));
    QByteArray bytes;
    try {
        bytes = sourceBytes(buffer, m_path);
    } catch (...) {
        zip_source_free(buffer);
        throw;
    }
    zip_source_free(buffer);
    saveWhole(m_path, bytes);
}

// --- reading -------------------------------------------------------------

struct ZipReader::Handle {
    zip_t* archive = nullptr;
    ~Handle()
    {
        if (archive)
            zip_discard(archive);
    }
};

ZipReader::ZipReader(const QString& path) : m_path(path), m_handle(std::make_unique<Handle>())
{
    const QString shown = QDir::toNativeSeparators(path);
    int code = 0;
    // Opened without libzip's consistency check, which refuses the local
    // headers that some archivers write beside a data descriptor:
    // checkLayout compares them itself.
    m_handle->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_handle->archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = libzipText(&error);
        zip_error_fini(&error);
        throw ZipError(QStringLiteral("L'archive %1 est illisible ou endommagée (%2).").arg(shown, reason));
    }
    const zip_int64_t count = zip_get_num_entries(m_handle->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_handle->archive, zip_uint64_t(i), 0, &st) != 0)
            throw ZipError(QStringLiteral("L'archive %1 est illisible ou endommagée (%2).")
                               .arg(shown, QString::fromLocal8Bit(zip_strerror(m_handle->archive))));
        Entry e;
        e.name = QString::fromUtf8(st.name);
        e.size = qint64(st.size);
        e.compressedSize = qint64(st.comp_size);
        e.deflated = st.comp_method == ZIP_CM_DEFLATE;
        e.stored = st.comp_method == ZIP_CM_STORE;
        e.isDirectory = e.name.endsWith(QLatin1Char('/'));
        e.encrypted = st.encryption_method != ZIP_EM_NONE;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_handle->archive, zip_uint64_t(i), 0, &system, &attributes) == 0)
            e.isLink = isLinkAttribute(system, attributes);
        m_entries.append(e);
    }
    checkLayout(path, m_handle->archive, m_entries);
    checkTotal(path, m_entries);
}

ZipReader::~ZipReader() = default;

int ZipReader::indexOf(const QString& name) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).name == name)
            return i;
    return -1;
}

bool ZipReader::stream(int index, const std::function<bool(const char*, qint64)>& sink) const
{
    const QString shown = QDir::toNativeSeparators(m_path);
    if (index < 0 || index >= m_entries.size())
        throw ZipError(QStringLiteral("L'archive %1 n'a pas d'entrée n° %2.").arg(shown).arg(index));
    const Entry& e = m_entries.at(index);
    const auto damaged = [&](const QString& reason) {
        return ZipError(QStringLiteral("L'entrée %1 de l'archive %2 est illisible ou endommagée (%3).")
                            .arg(e.name, shown, reason));
    };
    if (const std::optional<QString> beyond = beyondBounds(e))
        throw ZipError(QStringLiteral("L'archive %1 contient une entrée refusée : %2 (%3).").arg(shown, e.name, *beyond));
    zip_file_t* file = zip_fopen_index(m_handle->archive, zip_uint64_t(index), 0);
    if (!file)
        throw damaged(QString::fromLocal8Bit(zip_strerror(m_handle->archive)));
    // Never more than the header declared, whatever the body holds.
    qint64 done = 0;
    char chunk[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            const QString reason = QString::fromLocal8Bit(zip_file_strerror(file));
            zip_fclose(file);
            throw damaged(reason);
        }
        if (n == 0)
            break;
        done += n;
        if (done > e.size) {
            zip_fclose(file);
            throw damaged(QStringLiteral("plus long que la taille annoncée"));
        }
        if (!sink(chunk, qint64(n))) {
            zip_fclose(file);
            return false;
        }
    }
    const int closed = zip_fclose(file);
    if (closed != 0) {
        zip_error_t error;
        zip_error_init_with_code(&error, closed);
        const QString reason = libzipText(&error);
        zip_error_fini(&error);
        throw damaged(reason);
    }
    if (done != e.size)
        throw damaged(QStringLiteral("taille inattendue"));
    return true;
}

QByteArray ZipReader::read(int index) const
{
    QByteArray bytes;
    // Room for what the header declares, once the entry passed its checks
    // (the first chunk), and never trusted beyond the first 16 MB.
    stream(index, [&](const char* data, qint64 size) {
        if (bytes.isEmpty())
            bytes.reserve(qsizetype(std::min<qint64>(m_entries.at(index).size, 16 * 1024 * 1024)));
        bytes.append(data, qsizetype(size));
        return true;
    });
    return bytes;
}

QByteArray ZipReader::read(const QString& name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw ZipError(QStringLiteral("L'archive %1 ne contient pas %2.").arg(QDir::toNativeSeparators(m_path), name));
    return read(index);
}

// --- extraction ----------------------------------------------------------

std::optional<QString> refusedEntry(const Entry& entry)
{
    const QString& name = entry.name;
    if (entry.isLink)
        return QStringLiteral("lien");
    if (entry.encrypted)
        return QStringLiteral("entrée chiffrée");
    if (name.contains(QChar(0)))
        return QStringLiteral("nom invalide");
    if (const std::optional<QString> beyond = beyondBounds(entry))
        return beyond;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("chemin absolu");
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return QStringLiteral("chemin absolu");
    const QStringList steps = stepsOf(name);
    if (steps.isEmpty())
        return QStringLiteral("nom vide");
    for (const QString& step : steps)
        if (step == QLatin1String(".."))
            return QStringLiteral("chemin remontant (..)");
    return std::nullopt;
}

namespace {

QString refusal(const QString& archive, const QString& entry, const QString& why)
{
    return QStringLiteral("L'archive %1 contient une entrée refusée : %2 (%3).")
        .arg(QDir::toNativeSeparators(archive), entry, why);
}

// Where entries are extracted: a folder, its canonical path once created.
class Destination {
public:
    Destination(const QString& archive, const QString& folder) : m_archive(archive)
    {
        if (!QDir().mkpath(folder))
            throw ZipError(QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(folder)));
        m_root = QFileInfo(folder).canonicalFilePath();
    }

    // Writes entry `index` of `archive` at its place under the folder (a
    // folder entry: the folder alone), or as `fileName` directly under it,
    // and returns its path; empty for an entry that is the folder itself.
    QString write(const ZipReader& archive, int index, const std::optional<QString>& fileName = std::nullopt) const
    {
        const Entry& e = archive.entries().at(index);
        QStringList steps = fileName ? QStringList{*fileName} : stepsOf(e.name);
        steps.removeAll(QStringLiteral("."));
        if (steps.isEmpty())
            return {};
        const QString target = m_root + QLatin1Char('/') + steps.join(QLatin1Char('/'));
        const QString dir = e.isDirectory ? target : QFileInfo(target).absolutePath();
        // A folder already there may be a link that leads elsewhere.
        if (!QDir().mkpath(dir) || !inside(dir))
            throw ZipError(refusal(m_archive, e.name, QStringLiteral("dossier hors de la destination")));
        if (e.isDirectory)
            return target;
        if (QFileInfo(target).isSymLink())
            throw ZipError(refusal(m_archive, e.name, QStringLiteral("fichier hors de la destination")));
        // Streamed beside its name; a damaged entry leaves no file.
        system::SaveFile file(target);
        const auto cannotWrite = [&] {
            return ZipError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                .arg(QDir::toNativeSeparators(target), file.errorString()));
        };
        if (!file.open())
            throw cannotWrite();
        const bool whole =
            archive.stream(index, [&file](const char* data, qint64 size) { return file.write(data, size) == size; });
        if (!whole || !file.commit())
            throw cannotWrite();
        return target;
    }

private:
    bool inside(const QString& dir) const
    {
        const QString real = QFileInfo(dir).canonicalFilePath();
        return real == m_root || real.startsWith(m_root + QLatin1Char('/'));
    }

    QString m_archive;
    QString m_root;
};

} // namespace

QStringList extractAll(const QString& archivePath, const QString& folder)
{
    const ZipReader archive(archivePath);
    for (const Entry& e : archive.entries())
        if (const auto why = refusedEntry(e))
            throw ZipError(refusal(archivePath, e.name, *why));
    const Destination destination(archivePath, folder);
    QStringList written;
    for (int i = 0; i < archive.entries().size(); ++i) {
        const QString target = destination.write(archive, i);
        if (!target.isEmpty() && !archive.entries().at(i).isDirectory)
            written.append(target);
    }
    return written;
}

QString extractEntry(const ZipReader& archive, int index, const QString& folder, const std::optional<QString>& fileName)
{
    if (index < 0 || index >= archive.entries().size())
        throw ZipError(QStringLiteral("L'archive %1 n'a pas d'entrée n° %2.")
                           .arg(QDir::toNativeSeparators(archive.path()))
                           .arg(index));
    const Entry& e = archive.entries().at(index);
    if (const auto why = refusedEntry(e))
        throw ZipError(refusal(archive.path(), e.name, *why));
    if (e.isDirectory)
        throw ZipError(refusal(archive.path(), e.name, QStringLiteral("dossier")));
    if (fileName) {
        // Checked like an entry's own name, and a plain name besides.
        Entry named;
        named.name = *fileName;
        std::optional<QString> why = refusedEntry(named);
        if (!why && (fileName->contains(QLatin1Char('/')) || fileName->contains(QLatin1Char('\\'))))
            why = QStringLiteral("nom comportant un dossier");
        if (!why && *fileName == QLatin1String("."))
            why = QStringLiteral("nom vide");
        if (why)
            throw ZipError(QStringLiteral("L'entrée %1 de l'archive %2 ne peut pas être écrite sous le nom « %3 » (%4).")
                               .arg(e.name, QDir::toNativeSeparators(archive.path()), *fileName, *why));
    }
    const QString written = Destination(archive.path(), folder).write(archive, index, fileName);
    if (written.isEmpty())
        throw ZipError(refusal(archive.path(), e.name, QStringLiteral("nom vide")));
    return written;
}

} // namespace quendal::zip
