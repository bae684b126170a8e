// Archives built to exhaust the reader: an entry that expands to more than
// the bound, one that expands far beyond its compressed size, and one whose
// header lies about its size; entries whose data overlap, and entries that
// declare more than the bound of an archive together. Each is read in a
// child process under an address-space and a file-size limit, so that a
// reader that takes the entry whole, or writes what the archive asks,
// fails the test instead of taking the machine's memory or disk.

#include "platform/zip/Zip.h"

#include "platform/zip/testsupport/CraftedZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <new>

using namespace quendal;

namespace {

using ziptest::put16;
using ziptest::put32;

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

enum ChildEnd { Refused = 0, ReadWhole = 1, OutOfMemory = 2, OtherError = 3, OtherFailure = 4 };

// Runs `work` in a child whose address space may grow by `headroom` bytes
// at most and whose files may not grow beyond `fileBytes`; the child's end:
// refused (a ZipError naming `said`), read whole, out of memory, another
// error (a write beyond the file limit among them).
int inChild(const std::function<void()>& work, const QString& said, qint64 headroom,
            qint64 fileBytes = 64LL * 1024 * 1024)
{
    const int end = ziptest::inLimitedChild(
        [&] {
            try {
                work();
                return int(ReadWhole);
            } catch (const zip::ZipError& e) {
                if (e.message().contains(said))
                    return int(Refused);
                std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
                return int(OtherError);
            } catch (const std::bad_alloc&) {
                return int(OutOfMemory);
            }
        },
        fileBytes, headroom);
    return end < 0 || end > OtherFailure ? int(OtherFailure) : end;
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

// Archives whose entries are each within the bounds but not together, read
// and extracted in a child whose files may not grow beyond 4 MB: each is
// refused when it is opened, before anything is written. A reader that
// extracted the overlapping entries would stop on the file limit with
// another error, having written no more than it.
TEST(ZipBoundsTest, ArchivesBeyondTheBoundsOfAWholeArchiveAreRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using ziptest::Member;

    // 40 entries of 8 MB over the same bytes, each inflating whole and
    // correct, from an archive of a few tens of kilobytes.
    const QByteArray kernel = ziptest::compressible(8 * 1024 * 1024);
    const QByteArray bomb = ziptest::overlappingArchive("export.xml", 40, kernel);
    ASSERT_LT(bomb.size(), 64 * 1024);
    ASSERT_LT(kernel.size(), zip::kMaxExpansion * ziptest::deflateRaw(kernel).size());

    // Two entries, the first declaring data that run over the second's.
    const auto overrun = [](bool zip64) {
        const QByteArray a = "<a>premier</a>", b = "<b>second</b>";
        Member first{"a.xml", ziptest::crcOf(a), 0, quint64(a.size()), 0};
        Member second{"b.xml", ziptest::crcOf(b), 0, quint64(b.size()), 0};
        const QByteArray packedA = ziptest::deflateRaw(a), packedB = ziptest::deflateRaw(b);
        second.compressed = quint64(packedB.size());
        const qsizetype secondBytes = ziptest::localHeader(second, zip64).size() + packedB.size();
        first.compressed = quint64(packedA.size() + secondBytes);
        QByteArray body = ziptest::localHeader(first, zip64) + packedA;
        second.offset = quint64(body.size());
        body += ziptest::localHeader(second, zip64) + packedB;
        return ziptest::withDirectory(body, {first, second}, zip64);
    };

    // Five entries of 256 MB, each within the bounds of an entry and apart
    // from the others: 1,280 MB together.
    QByteArray body;
    QList<Member> members;
    for (int i = 0; i < 5; ++i) {
        Member m{"part" + QByteArray::number(i) + ".xml", 0, 0, quint64(zip::kMaxEntryBytes), quint64(body.size())};
        m.compressed = quint64(zip::kMaxEntryBytes / zip::kMaxExpansion + 1024);
        body += ziptest::localHeader(m) + QByteArray(qsizetype(m.compressed), '\0');
        members.append(m);
    }
    const QByteArray heavy = ziptest::withDirectory(body, members);

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* said;
    };
    const Case cases[] = {
        {"40 entries over one kernel", bomb, "les données des entrées export.xml et entree1.xml se chevauchent"},
        {"an entry running over the next", overrun(false), "les données des entrées a.xml et b.xml se chevauchent"},
        {"the same in ZIP64 records", overrun(true), "les données des entrées a.xml et b.xml se chevauchent"},
        {"1,280 MB declared together", heavy, "ses entrées font plus de 1024 Mo une fois décompressées"},
    };
    const qint64 headroom = 96LL * 1024 * 1024;
    const qint64 fileBytes = 4LL * 1024 * 1024;
    int n = 0;
    for (const Case& c : cases) {
        const QString archive = dir.filePath(QStringLiteral("archive%1.zip").arg(++n));
        write(archive, c.bytes);
        const QString said = QString::fromUtf8(c.said);
        EXPECT_EQ(inChild([&] { zip::ZipReader reader(archive); }, said, headroom, fileBytes), Refused) << c.what;
        const QString out = dir.filePath(QStringLiteral("sortie%1").arg(n));
        EXPECT_EQ(inChild([&] { zip::extractAll(archive, out); }, said, headroom, fileBytes), Refused)
            << c.what << " (extract)";
        EXPECT_FALSE(QFileInfo::exists(out)) << c.what;
    }

    // Entries apart from each other, in ZIP64 records as well: read whole.
    const QList<QByteArray> contents = {"<a>premier</a>", ziptest::compressible(300 * 1024)};
    for (const bool zip64 : {false, true}) {
        QByteArray apart;
        QList<Member> placed;
        for (int i = 0; i < contents.size(); ++i) {
            const QByteArray packed = ziptest::deflateRaw(contents[i]);
            const Member m{"f" + QByteArray::number(i) + ".xml", ziptest::crcOf(contents[i]), quint64(packed.size()),
                           quint64(contents[i].size()), quint64(apart.size())};
            apart += ziptest::localHeader(m, zip64) + packed;
            placed.append(m);
        }
        const QString archive = dir.filePath(QStringLiteral("apart%1.zip").arg(int(zip64)));
        write(archive, ziptest::withDirectory(apart, placed, zip64));
        const zip::ZipReader reader(archive);
        ASSERT_EQ(reader.entries().size(), 2);
        EXPECT_EQ(reader.read(0), contents[0]) << zip64;
        EXPECT_EQ(reader.read(QStringLiteral("f1.xml")), contents[1]) << zip64;
    }
}
