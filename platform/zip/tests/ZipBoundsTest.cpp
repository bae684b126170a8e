// Archives built to exhaust the reader: an entry that expands to more than
// the bound, one that expands far beyond its compressed size, and one whose
// header lies about its size. Each is read in a child process under an
// address-space limit, so that a reader that takes the entry whole fails
// the test instead of taking the machine's memory.

#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>

using namespace quendal;

namespace {

void put16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// `actual` zero bytes deflated, with their checksum.
struct Deflated {
    QByteArray body;
    quint32 crc = 0;
    qint64 actual = 0;
};

Deflated zeros(qint64 actual)
{
    Deflated d;
    d.actual = actual;
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray chunk(1024 * 1024, '\0');
    QByteArray out(256 * 1024, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 left = actual;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 n = std::min<qint64>(left, chunk.size());
        left -= n;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = uInt(n);
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            d.body.append(out.constData(), out.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    d.crc = quint32(crc);
    return d;
}

// A one-entry archive of `d` whose headers (local and central, consistent
// with each other) declare `declared` bytes once inflated.
QByteArray archiveOf(const QByteArray& name, const Deflated& d, qint64 declared)
{
    const auto header = [&](bool central) {
        QByteArray h;
        put32(h, central ? 0x02014b50 : 0x04034b50);
        if (central)
            put16(h, 20); // made by
        put16(h, 20);     // needed
        put16(h, 0);      // flags
        put16(h, 8);      // deflate
        put16(h, 0);      // time
        put16(h, 0x21);   // date: 1980-01-01
        put32(h, d.crc);
        put32(h, quint32(d.body.size()));
        put32(h, quint32(declared));
        put16(h, quint32(name.size()));
        put16(h, 0); // extra
        if (central) {
            put16(h, 0); // comment
            put16(h, 0); // disk
            put16(h, 0); // internal attributes
            put32(h, 0); // external attributes
            put32(h, 0); // offset of the local header
        }
        return h + name;
    };
    QByteArray zip = header(false) + d.body;
    const quint32 directoryAt = quint32(zip.size());
    const QByteArray directory = header(true);
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, quint32(directory.size()));
    put32(zip, directoryAt);
    put16(zip, 0);
    return zip;
}

void write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The size of this process's address space, in bytes.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

enum ChildEnd { Refused = 0, ReadWhole = 1, OutOfMemory = 2, OtherError = 3, OtherFailure = 4 };

// Runs `work` in a child whose address space may grow by `headroom` bytes
// at most; the child's end: refused (a ZipError naming `said`), read
// whole, out of memory, another error.
int inChild(const std::function<void()>& work, const QString& said, qint64 headroom)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int end = OtherFailure;
        try {
            const qint64 now = addressSpace();
            if (now <= 0)
                ::_exit(OtherFailure);
            const rlimit limit{rlim_t(now + headroom), rlim_t(now + headroom)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(OtherFailure);
            work();
            end = ReadWhole;
        } catch (const zip::ZipError& e) {
            end = e.message().contains(said) ? Refused : OtherError;
            if (end != Refused)
                std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        } catch (const std::bad_alloc&) {
            end = OutOfMemory;
        } catch (...) {
            end = OtherFailure;
        }
        std::fflush(nullptr);
        ::_exit(end);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return OtherFailure;
    return WIFEXITED(status) ? WEXITSTATUS(status) : OtherFailure;
}

} // namespace

// Each archive, read and extracted in a child that may take 96 MB more
// than it has: the entry is refused, by its header or as soon as it gives
// more than it declared, and extraction leaves no file behind.
TEST(ZipBoundsTest, EntriesBeyondTheBoundAreRefusedWithoutBeingReadWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 beyond = zip::kMaxEntryBytes + 32 * 1024 * 1024;
    const Deflated big = zeros(beyond);
    const Deflated small = zeros(4 * 1024 * 1024);
    ASSERT_LT(big.body.size(), 1024 * 1024); // the archive itself stays small

    struct Case {
        const char* what;
        const Deflated& body;
        qint64 declared;
        const char* said;
    };
    const Case cases[] = {
        {"declared beyond the bound", big, beyond, "plus de 256 Mo une fois décompressée"},
        {"expanding far beyond its compressed size", small, small.actual, "taux de compression anormal"},
        {"a lying header: 1 MB declared", big, 1024 * 1024, "plus long que la taille annoncée"},
        {"a lying header: nothing declared", big, 0, "plus long que la taille annoncée"},
    };
    const qint64 headroom = 96LL * 1024 * 1024;
    int n = 0;
    for (const Case& c : cases) {
        const QString archive = dir.filePath(QStringLiteral("bombe%1.zip").arg(++n));
        write(archive, archiveOf("export.xml", c.body, c.declared));
        const QString said = QString::fromUtf8(c.said);
        EXPECT_EQ(inChild([&] { zip::ZipReader(archive).read(0); }, said, headroom), Refused) << c.what << " (read)";
        EXPECT_EQ(inChild([&] { zip::ZipReader(archive).read(QStringLiteral("export.xml")); }, said, headroom), Refused)
            << c.what << " (read by name)";
        const QString out = dir.filePath(QStringLiteral("sortie%1").arg(n));
        EXPECT_EQ(inChild([&] { zip::extractAll(archive, out); }, said, headroom), Refused) << c.what << " (extract)";
        EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty()) << c.what;
    }

    // Within the bounds, the same way: read whole and extracted.
    const Deflated fair = zeros(512 * 1024);
    const QString archive = dir.filePath(QStringLiteral("juste.zip"));
    write(archive, archiveOf("export.xml", fair, fair.actual));
    EXPECT_EQ(inChild(
                  [&] {
                      if (zip::ZipReader(archive).read(0) == QByteArray(512 * 1024, '\0'))
                          throw zip::ZipError(QStringLiteral("lu"));
                  },
                  QStringLiteral("lu"), headroom),
              Refused);
    const QStringList written = zip::extractAll(archive, dir.filePath(QStringLiteral("juste")));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QFileInfo(written.first()).size(), 512 * 1024);
}
