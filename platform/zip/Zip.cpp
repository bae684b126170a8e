#include "platform/zip/Zip.h"

#include "platform/system/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>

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
    m_handle->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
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

QStringList extractAll(const QString& archivePath, const QString& folder)
{
    const ZipReader archive(archivePath);
    const QString shown = QDir::toNativeSeparators(archivePath);
    for (const Entry& e : archive.entries())
        if (const auto why = refusedEntry(e))
            throw ZipError(QStringLiteral("L'archive %1 contient une entrée refusée : %2 (%3).").arg(shown, e.name, *why));

    if (!QDir().mkpath(folder))
        throw ZipError(QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(folder)));
    const QString root = QFileInfo(folder).canonicalFilePath();
    const auto inside = [&root](const QString& dir) {
        const QString real = QFileInfo(dir).canonicalFilePath();
        return real == root || real.startsWith(root + QLatin1Char('/'));
    };
    QStringList written;
    for (int i = 0; i < archive.entries().size(); ++i) {
        const Entry& e = archive.entries().at(i);
        QStringList steps = stepsOf(e.name);
        steps.removeAll(QStringLiteral("."));
        if (steps.isEmpty())
            continue; // the folder itself
        const QString relative = steps.join(QLatin1Char('/'));
        const QString target = root + QLatin1Char('/') + relative;
        const QString dir = e.isDirectory ? target : QFileInfo(target).absolutePath();
        // A folder already there may be a link that leads elsewhere.
        if (!QDir().mkpath(dir) || !inside(dir))
            throw ZipError(QStringLiteral("L'archive %1 contient une entrée refusée : %2 (%3).")
                               .arg(shown, e.name, QStringLiteral("dossier hors de la destination")));
        if (e.isDirectory)
            continue;
        if (QFileInfo(target).isSymLink())
            throw ZipError(QStringLiteral("L'archive %1 contient une entrée refusée : %2 (%3).")
                               .arg(shown, e.name, QStringLiteral("fichier hors de la destination")));
        // Streamed beside its name; a damaged entry leaves no file.
        system::SaveFile file(target);
        const auto cannotWrite = [&] {
            return ZipError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                .arg(QDir::toNativeSeparators(target), file.errorString()));
        };
        if (!file.open())
            throw cannotWrite();
        const bool whole =
            archive.stream(i, [&file](const char* data, qint64 size) { return file.write(data, size) == size; });
        if (!whole || !file.commit())
            throw cannotWrite();
        written.append(target);
    }
    return written;
}

} // namespace quendal::zip
