// Archives written and read back, damaged archives, and extraction that
// never writes outside its folder.

#include "platform/zip/Zip.h"

#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/zip/testsupport/CraftedZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendal;

namespace {

// Each test gets its own temporary folder, removed with the fixture; the helpers below write, read
// and list files there, so tests that count files see only what they and the code under test left.
class ZipTest : public ::testing::Test {
protected:
    // The folder is checked first; if it could not be created, the test stops before anything is
    // written beside it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Truncates any former content, so a file rewritten in a loop holds only the latest bytes. An
    // ASSERT inside this void helper ends only the helper, not the calling test.
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, the same as an empty file; callers that expect
    // non-empty content still tell the two apart.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lists plain files only, hidden and system ones included, sorted by name; folders such as
    // "sortie" are not listed. A temporary left by a write would therefore show up beside the
    // archive.
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // An archive made with libzip alone, for names and kinds ZipWriter
    // would not be asked to write. `link` marks the entry as a symbolic link.
    void rawArchive(const QString& file, const QList<std::pair<QByteArray, bool>>& entries)
    {
        int error = 0;
        // ZIP_TRUNCATE starts from an empty archive even when the file exists, so a case that
        // rewrites "refus.zip" does not keep the entries of the case before it.
        zip_t* za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        // With a free flag of 0, libzip neither copies nor frees this buffer and reads it when the
        // archive is closed, so the buffer must outlive the loop; a static array does. sizeof body
        // - 1 leaves out the terminating NUL, giving the 7 bytes of "contenu".
        static const char body[] = "contenu";
        for (const auto& [name, link] : entries) {
            zip_source_t* s = zip_source_buffer(za, body, sizeof body - 1, 0);
            // On success the archive takes over the source; a negative index means the name was
            // not added, and the test then stops with that name shown.
            const zip_int64_t i = zip_file_add(za, name.constData(), s, 0);
            ASSERT_GE(i, 0) << name.constData();
            // The upper 16 bits of the external attributes hold a Unix mode when the system is set
            // to Unix; S_IFLNK | 0777 there marks the entry as a symbolic link, which is what the
            // reader reports as isLink.
            if (link)
                zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        }
        // The archive is only written here; a non-zero result means nothing usable was produced.
        ASSERT_EQ(zip_close(za), 0);
    }

    QTemporaryDir dir;
};

// n lines cycling through 17 values ("ligne 0" to "ligne 16", i = 20 giving "ligne 3"), each
// ending in CRLF: long, highly repetitive text that deflate shrinks far below its size.
QByteArray repeated(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += "<Analyse>ligne " + QByteArray::number(i % 17) + "</Analyse>\r\n";
    return b;
}

// Whether libzip's own consistency check opens the archive.
bool libzipCheckOpens(const QString& file)
{
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare each local header with the central directory; its verdict
    // is the reference the tests set beside ZipReader's.
    zip_t* checked = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // zip_discard closes without writing anything back, so checking never touches the file.
    if (checked)
        zip_discard(checked);
    return checked != nullptr;
}

} // namespace

TEST_F(ZipTest, EntriesComeBackInOrderWithTheirBytesAndCompression)
{
    // The UTF-8 byte order mark is kept at the start so that the read-back shows the bytes come
    // back unchanged, not decoded or re-encoded.
    const QByteArray xml = "\xEF\xBB\xBF" + repeated(2000);
    write(path(QStringLiteral("source.xml")), xml);
    zip::ZipWriter w(path(QStringLiteral("a.zip")));
    // Compression::Store must come back as stored, not deflated.
    w.addData(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", zip::Compression::Store);
    w.addFile(QStringLiteral("export.xml"), path(QStringLiteral("source.xml")));
    w.addData(QStringLiteral("Dossier/é té.txt"), "accentué", zip::Compression::Deflate);
    // An empty entry with the default compression: it must read back as empty and not be reported
    // as stored.
    w.addData(QStringLiteral("vide.txt"), QByteArray());
    w.commit();

    const zip::ZipReader r(path(QStringLiteral("a.zip")));
    ASSERT_EQ(r.entries().size(), 4);
    struct Expected {
        QString name;
        QByteArray bytes;
        bool stored;
    };
    const QList<Expected> expected = {
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true},
        {QStringLiteral("export.xml"), xml, false},
        {QStringLiteral("Dossier/é té.txt"), "accentué", false},
        {QStringLiteral("vide.txt"), QByteArray(), false},
    };
    for (int i = 0; i < expected.size(); ++i) {
        const zip::Entry& e = r.entries().at(i);
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(r.read(i), expected[i].bytes) << i;
        EXPECT_EQ(e.size, expected[i].bytes.size());
        EXPECT_EQ(e.stored, expected[i].stored) << i;
        EXPECT_FALSE(e.isDirectory || e.isLink || e.encrypted);
    }
    EXPECT_TRUE(r.entries().at(1).deflated);
    // The 2000 repeated lines compress well beyond a factor of five, so this shows deflate was
    // really applied, not just recorded as the method.
    EXPECT_LT(r.entries().at(1).compressedSize, xml.size() / 5); // really compressed
    EXPECT_EQ(r.read(QStringLiteral("export.xml")), xml);
    EXPECT_EQ(r.indexOf(QStringLiteral("absent")), -1);
    // indexOf gives -1 for an unknown name, while read by that name raises instead of returning
    // empty bytes.
    EXPECT_THROW(r.read(QStringLiteral("absent")), zip::ZipError);
    // Nothing but the archive and its source in the folder: no temporary left.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("a.zip"), QStringLiteral("source.xml")}));
}

TEST_F(ZipTest, AnArchiveWithoutEntriesOpens)
{
    // No entries added: commit must still produce a file the reader opens, with an empty entry
    // list.
    zip::ZipWriter w(path(QStringLiteral("vide.zip")));
    w.commit();
    const zip::ZipReader r(path(QStringLiteral("vide.zip")));
    EXPECT_TRUE(r.entries().isEmpty());
}

TEST_F(ZipTest, AFailedWriteLeavesTheFormerArchiveWhole)
{
    // The former content is not even an archive; it must survive both failed writes below byte for
    // byte.
    write(path(QStringLiteral("a.zip")), "ancienne archive");
    {
        // A source that has gone.
        zip::ZipWriter w(path(QStringLiteral("a.zip")));
        w.addData(QStringLiteral("a.txt"), "a");
        // addFile only records the path; the missing source is found when commit reads it, so the
        // failure comes from commit and not from here.
        w.addFile(QStringLiteral("b.xml"), path(QStringLiteral("absent.xml")));
        EXPECT_THROW(w.commit(), zip::ZipError);
    }
    {
        // A disk that fills up.
        const QByteArray big = repeated(20000) + QByteArray::number(qHash(dir.path()));
        zip::ZipWriter w(path(QStringLiteral("a.zip")));
        // Stored, so the archive is at least as large as the data and the write cannot fit under
        // the 4096-byte file limit set next.
        w.addData(QStringLiteral("a.txt"), big, zip::Compression::Store);
        // While this limit is in scope, commit is expected to fail as it writes, with a message
        // starting "Impossible d'écrire l'archive".
        testsupport::FileSizeLimit limit(4096);
        try {
            w.commit();
            ADD_FAILURE() << "the write should fail";
        } catch (const zip::ZipError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impossible d'écrire l'archive"))) << e.what();
        }
    }
    // Neither failure replaced the former archive.
    EXPECT_EQ(read(path(QStringLiteral("a.zip"))), QByteArray("ancienne archive"));
    // And neither left a temporary file beside it.
    EXPECT_EQ(files(), QStringList{QStringLiteral("a.zip")});
}

TEST_F(ZipTest, DamagedArchivesAreRefused)
{
    zip::ZipWriter w(path(QStringLiteral("a.zip")));
    w.addData(QStringLiteral("a.xml"), repeated(500));
    w.commit();
    // The bytes of a sound archive, from which each damaged variant below is cut or altered.
    const QByteArray good = read(path(QStringLiteral("a.zip")));

    // Cut short: the central directory is gone.
    write(path(QStringLiteral("court.zip")), good.left(good.size() / 2));
    // Half the file loses the end record and the central directory, so the archive is refused when
    // opened.
    EXPECT_THROW(zip::ZipReader(path(QStringLiteral("court.zip"))), zip::ZipError);
    // Not an archive at all.
    write(path(QStringLiteral("texte.zip")), "<FctAssain/>");
    EXPECT_THROW(zip::ZipReader(path(QStringLiteral("texte.zip"))), zip::ZipError);
    // A byte of the compressed body changed: the checksum (or the inflation) fails.
    QByteArray flipped = good;
    // Offset 60 lies past the fixed 30-byte local header and the 5-byte name "a.xml"; XOR with
    // 0x5A alters several bits of that byte at once.
    flipped[60] = char(flipped[60] ^ 0x5A);
    write(path(QStringLiteral("abime.zip")), flipped);
    // The directory and headers are intact, so the archive still opens; the damage shows only when
    // the entry is read.
    const zip::ZipReader r(path(QStringLiteral("abime.zip")));
    EXPECT_THROW(r.read(0), zip::ZipError);
    const QString extracted = path(QStringLiteral("sortie"));
    // An archive that cannot be opened is refused before the output folder is even created.
    EXPECT_THROW(zip::extractAll(path(QStringLiteral("court.zip")), extracted), zip::ZipError);
    EXPECT_FALSE(QFileInfo::exists(extracted));
}

TEST_F(ZipTest, ExtractionWritesTheTreeUnderItsFolder)
{
    zip::ZipWriter w(path(QStringLiteral("a.zip")));
    w.addData(QStringLiteral("fichier.xml"), "<a/>");
    w.addData(QStringLiteral("sous/dossier/b.txt"), "b");
    // A leading "./" step is dropped: the entry lands at the root of the folder as c.txt.
    w.addData(QStringLiteral("./c.txt"), "c");
    w.commit();
    const QString out = path(QStringLiteral("sortie"));
    const QStringList written = zip::extractAll(path(QStringLiteral("a.zip")), out);
    // The paths returned are canonical, so they are compared with the canonical form of the
    // folder, which resolves any link in the temporary path.
    const QString root = QFileInfo(out).canonicalFilePath();
    EXPECT_EQ(written, (QStringList{root + QStringLiteral("/fichier.xml"), root + QStringLiteral("/sous/dossier/b.txt"),
                                    root + QStringLiteral("/c.txt")}));
    EXPECT_EQ(read(out + QStringLiteral("/fichier.xml")), QByteArray("<a/>"));
    EXPECT_EQ(read(out + QStringLiteral("/sous/dossier/b.txt")), QByteArray("b"));
    EXPECT_EQ(read(out + QStringLiteral("/c.txt")), QByteArray("c"));
}

TEST_F(ZipTest, ExtractionRefusesEntriesThatLeaveTheFolderBeforeWritingAnything)
{
    struct Case {
        QByteArray name;
        bool link;
        const char* why;
    };
    // Backslashes count as separators too, and a drive letter counts as an absolute path; each
    // reason is the text expected in the message.
    const QList<Case> cases = {
        {"/etc/quendal.txt", false, "chemin absolu"},
        {"\\windows\\a.txt", false, "chemin absolu"},
        {"C:/a.txt", false, "chemin absolu"},
        {"../a.txt", false, "chemin remontant (..)"},
        {"sous/../../a.txt", false, "chemin remontant (..)"},
        {"sous\\..\\..\\a.txt", false, "chemin remontant (..)"},
        {"lien", true, "lien"},
    };
    for (const Case& c : cases) {
        const QString archive = path(QStringLiteral("refus.zip"));
        // An acceptable entry comes first, so the test shows that nothing at all is written when a
        // later entry is refused.
        rawArchive(archive, {{"bon.txt", false}, {c.name, c.link}});
        const QString out = path(QStringLiteral("sortie"));
        try {
            zip::extractAll(archive, out);
            ADD_FAILURE() << c.name.constData() << " was extracted";
        } catch (const zip::ZipError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.why))) << e.what();
        }
        // The acceptable entry was not written either: the refusal comes before any file.
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/bon.txt"))) << c.name.constData();
        // And nothing escaped into the parent folder by a ".." step.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/a.txt")));
    }
    // The refusal rule alone.
    EXPECT_EQ(zip::refusedEntry(zip::Entry{QStringLiteral("a/b..c/d"), 0, 0, false, false, false, false, false}),
              std::nullopt);
}

TEST_F(ZipTest, ExtractionDoesNotFollowALinkAlreadyInTheFolder)
{
    // A folder outside the test folder, which links inside the output folder point to.
    QTemporaryDir elsewhere;
    const QString out = path(QStringLiteral("sortie"));
    ASSERT_TRUE(QDir().mkpath(out));
    // "sous" in the output folder is a link to that folder: an entry "sous/a.txt" would land there
    // if the link were followed.
    ASSERT_TRUE(QFile::link(elsewhere.path(), out + QStringLiteral("/sous")));
    // "f.txt" is a link to a file not yet existing there; writing through it would create that
    // file.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("cible.txt")), out + QStringLiteral("/f.txt")));
    for (const QString& name : {QStringLiteral("sous/a.txt"), QStringLiteral("f.txt")}) {
        zip::ZipWriter w(path(QStringLiteral("a.zip")));
        w.addData(name, "a");
        w.commit();
        EXPECT_THROW(zip::extractAll(path(QStringLiteral("a.zip")), out), zip::ZipError) << name.toStdString();
    }
    // Neither link was written through: the outer folder holds no file.
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
}

// One entry extracted under the name its caller gives, whatever its own:
// a plain name, checked like an entry's own; the entry's own checks hold.
TEST_F(ZipTest, AnEntryIsExtractedUnderTheNameGiven)
{
    // An ordinary entry with accents and an upper-case extension, a folder entry and a link, to
    // show that the name given does not override the entry's own checks.
    rawArchive(path(QStringLiteral("a.zip")), {{"Relevé été.XML", false}, {"sous/", false}, {"lien", true}});
    const zip::ZipReader reader(path(QStringLiteral("a.zip")));
    ASSERT_EQ(reader.entries().size(), 3);
    struct Case {
        int entry;
        QString name;
        const char* refused; // the reason said, nothing when it is written
    };
    // The given name is kept as it stands, upper case and accents included; "." counts as an empty
    // name, while ".." and names with a folder or a root are refused for what they are.
    const QList<Case> cases = {
        {0, QStringLiteral("RELEV___T_.xml"), nullptr},
        {0, QStringLiteral("relevé été.xml"), nullptr},
        {0, QString(), "nom vide"},
        {0, QStringLiteral("."), "nom vide"},
        {0, QStringLiteral(".."), "chemin remontant (..)"},
        {0, QStringLiteral("sous/a.xml"), "nom comportant un dossier"},
        {0, QStringLiteral("sous\\a.xml"), "nom comportant un dossier"},
        {0, QStringLiteral("/tmp/a.xml"), "chemin absolu"},
        {0, QStringLiteral("../a.xml"), "chemin remontant (..)"},
        // The entry's own checks, whatever the name given.
        {1, QStringLiteral("a.xml"), "dossier"},
        {2, QStringLiteral("a.xml"), "lien"},
    };
    const QString out = path(QStringLiteral("sortie"));
    for (const Case& c : cases) {
        // The folder is removed before each case, so the check that a refused case leaves no
        // folder is not spoiled by a file written in an earlier case.
        QDir(out).removeRecursively();
        const std::string what = c.name.toStdString();
        try {
            const QString written = zip::extractEntry(reader, c.entry, out, c.name);
            EXPECT_EQ(c.refused, nullptr) << what << " was written";
            // The path returned is the canonical folder with the name appended exactly as given.
            EXPECT_EQ(written, QFileInfo(out).canonicalFilePath() + QLatin1Char('/') + c.name) << what;
            EXPECT_EQ(read(written), QByteArray("contenu")) << what;
            // The entry alone, under that name alone.
            EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{c.name})
                << what;
        } catch (const zip::ZipError& e) {
            ASSERT_NE(c.refused, nullptr) << what << ": " << e.what();
            // The reason stands in parentheses just before the final period of the message.
            EXPECT_TRUE(e.message().contains(QStringLiteral("(%1).").arg(QString::fromUtf8(c.refused)))) << e.what();
            EXPECT_FALSE(QFileInfo::exists(out)) << what;
        }
    }
    // Names such as "../a.xml" and "/tmp/a.xml" wrote nothing in the parent folder or under /tmp.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.xml"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/a.xml")));
    // Without a name, the entry's own.
    const QString own = zip::extractEntry(reader, 0, out);
    EXPECT_EQ(own, QFileInfo(out).canonicalFilePath() + QStringLiteral("/Relevé été.XML"));
}

// An archive of exactly 65,535 entries has no ZIP64 record: its end record
// holds the count, and the directory's size and place, as they are. It
// opens, every entry listed, and an entry reads back.
TEST_F(ZipTest, AnArchiveOfExactly65535EntriesOpens)
{
    // 0xFFFF is the largest count the 16-bit fields of the end record can hold, so this is the
    // largest archive that needs no ZIP64 record.
    constexpr int kCount = 0xFFFF;
    const QString file = path(QStringLiteral("plein.zip"));
    {
        zip::ZipWriter w(file);
        for (int i = 0; i < kCount; ++i)
            w.addData(QString::number(i), QByteArray::number(i), zip::Compression::Store);
        w.commit();
    }
    const QByteArray bytes = read(file);
    ASSERT_GT(bytes.size(), 42);
    // With no archive comment the end record is the last 22 bytes, starting with its signature.
    const QByteArray end = bytes.right(22);
    ASSERT_TRUE(end.startsWith("PK\x05\x06"));
    // Bytes 10 and 11 of the end record hold the total entry count, little-endian.
    EXPECT_EQ(uchar(end[10]) | uchar(end[11]) << 8, kCount); // the count as it is
    // A ZIP64 locator, 20 bytes, would sit right before the end record, 42 bytes from the end,
    // with its own signature.
    EXPECT_FALSE(bytes.mid(bytes.size() - 42, 4) == QByteArray("PK\x06\x07", 4)) << "a ZIP64 locator";

    const zip::ZipReader reader(file);
    ASSERT_EQ(reader.entries().size(), kCount);
    EXPECT_EQ(reader.entries().first().name, QStringLiteral("0"));
    EXPECT_EQ(reader.entries().last().name, QStringLiteral("65534"));
    // Read by name among 65,535 entries, and then the last entry by index.
    EXPECT_EQ(reader.read(QStringLiteral("40000")), QByteArray("40000"));
    EXPECT_EQ(reader.read(kCount - 1), QByteArray("65534"));
}

// An end record that says 0xFFFF entries, or a directory of 0xFFFFFFFF
// bytes or at that offset, without a ZIP64 record, over an archive of two
// entries: refused as damaged.
TEST_F(ZipTest, AnEndRecordFullOfOnesOverAFewEntriesIsRefused)
{
    using ziptest::Member;
    // Two small entries built by hand, each holding its data as it is, the compressed size equal
    // to the size.
    QByteArray body;
    QList<Member> members;
    for (const QByteArray& name : {QByteArray("a.xml"), QByteArray("b.xml")}) {
        const QByteArray data = "<" + name + "/>";
        const Member m{name, ziptest::crcOf(data), quint64(data.size()), quint64(data.size()), quint64(body.size()), 0};
        body += ziptest::localHeader(m) + data;
        members.append(m);
    }
    const QByteArray good = ziptest::withDirectory(body, members);
    write(path(QStringLiteral("bon.zip")), good);
    // The untouched archive opens with both entries, so each refusal below comes from the changed
    // field alone.
    ASSERT_EQ(zip::ZipReader(path(QStringLiteral("bon.zip"))).entries().size(), 2);
    struct Case {
        const char* what;
        int at; // from the end record's start
        QByteArray field;
    };
    // Offsets from the start of the end record: 8 covers the counts on this disk and in all (two
    // 16-bit fields), 10 the total alone, 12 the size of the directory, 16 its offset.
    const Case cases[] = {
        {"0xFFFF entries", 8, QByteArray(4, '\xFF')},
        {"0xFFFF entries in all, 2 on the disk", 10, QByteArray(2, '\xFF')},
        {"a directory of 0xFFFFFFFF bytes", 12, QByteArray(4, '\xFF')},
        {"a directory at 0xFFFFFFFF", 16, QByteArray(4, '\xFF')},
    };
    for (const Case& c : cases) {
        QByteArray lying = good;
        // The end record starts 22 bytes before the end, there being no comment; the field is
        // overwritten in place, the length unchanged.
        lying.replace(lying.size() - 22 + c.at, c.field.size(), c.field);
        const QString file = path(QStringLiteral("faux.zip"));
        write(file, lying);
        try {
            zip::ZipReader reader(file);
            ADD_FAILURE() << c.what << ": opened with " << reader.entries().size() << " entries";
        } catch (const zip::ZipError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("est illisible ou endommagée"))) << c.what << ": " << e.what();
        }
    }
}

// Entries followed by a data descriptor, each deflated, whose local headers
// give the central directory's checksum and sizes, none of them, the
// compressed size only (the Finder's "Compresser") or the uncompressed size
// only (Info-ZIP's zip writing to a pipe): each archive opens, and every
// entry, an empty one included, reads and extracts whole. libzip's own
// consistency check refuses the last two.
TEST_F(ZipTest, EntriesFollowedByADataDescriptorOpenWhicheverValuesTheirLocalHeadersGive)
{
    using ziptest::LocalValues;
    // An XML declaration with CRLF, then compressible lines, so the entry is deflated into many
    // bytes.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + repeated(400);
    const struct {
        const char* what;
        LocalValues local;
        bool libzipChecked; // opened by libzip with its consistency check
    } forms[] = {
        {"all values", LocalValues::All, true},
        {"no value", LocalValues::None, true},
        {"the compressed size only", LocalValues::CompressedSize, false},
        {"the uncompressed size only", LocalValues::Size, false},
    };
    for (const auto& f : forms) {
        const QString file = path(QStringLiteral("decrit.zip"));
        write(file, ziptest::describedArchive({{"Relevé.xml", xml, f.local},
                                               {"vide.txt", QByteArray(), f.local},
                                               {"notes/été.txt", "accentué", f.local}}));
        // libzip's own check opens the first two forms and refuses the partial ones, while
        // ZipReader below must open all four.
        EXPECT_EQ(libzipCheckOpens(file), f.libzipChecked) << f.what;

        try {
            const zip::ZipReader r(file);
            ASSERT_EQ(r.entries().size(), 3) << f.what;
            EXPECT_EQ(r.entries().at(0).name, QStringLiteral("Relevé.xml"));
            EXPECT_TRUE(r.entries().at(0).deflated);
            EXPECT_EQ(r.entries().at(0).size, xml.size());
            EXPECT_EQ(r.read(0), xml) << f.what;
            EXPECT_EQ(r.read(1), QByteArray()) << f.what;
            EXPECT_EQ(r.read(QStringLiteral("notes/été.txt")), QByteArray("accentué")) << f.what;
        } catch (const zip::ZipError& e) {
            ADD_FAILURE() << f.what << ": " << e.what();
        }
        const QString out = path(QStringLiteral("sortie"));
        // The folder is cleared first, so the reads below show the files of this form and not of
        // the form before.
        QDir(out).removeRecursively();
        try {
            EXPECT_EQ(zip::extractAll(file, out).size(), 3) << f.what;
        } catch (const zip::ZipError& e) {
            ADD_FAILURE() << f.what << ": " << e.what();
        }
        EXPECT_EQ(read(out + QStringLiteral("/Relevé.xml")), xml) << f.what;
        EXPECT_EQ(read(out + QStringLiteral("/notes/été.txt")), QByteArray("accentué")) << f.what;
    }
}

// The checksum is the central directory's and is checked as the entry is
// read, whatever the local header gives: data whose checksum is not the
// one declared are refused when read, and extraction leaves no file.
TEST_F(ZipTest, AChecksumThatDoesNotMatchTheDataIsRefusedAsTheEntryIsRead)
{
    using ziptest::LocalValues;
    const QByteArray xml = repeated(300);
    // Every form of local header, including the one giving all values, since the checksum checked
    // is the central directory's.
    for (const LocalValues local : {LocalValues::None, LocalValues::CompressedSize, LocalValues::Size, LocalValues::All}) {
        const QString file = path(QStringLiteral("crc.zip"));
        // Flipping bit 4 of the checksum makes the declared value differ from the data's real one.
        write(file, ziptest::describedArchive({{"a.xml", xml, local, ziptest::crcOf(xml) ^ 0x10}}));
        const std::string what = std::to_string(int(local));
        try {
            const zip::ZipReader r(file);
            try {
                r.read(0);
                ADD_FAILURE() << what << ": read";
            } catch (const zip::ZipError& e) {
                // The exact message names the entry and the archive, the path with native
                // separators.
                EXPECT_EQ(e.message(), QStringLiteral("L'entrée a.xml de l'archive %1 est illisible ou endommagée (CRC error).")
                                           .arg(QDir::toNativeSeparators(file)))
                    << what << ": " << e.what();
            }
        } catch (const zip::ZipError& e) {
            ADD_FAILURE() << what << ": " << e.what();
        }
        const QString out = path(QStringLiteral("sortie"));
        // Extraction reaches the same checksum failure and leaves no file for the entry.
        EXPECT_THROW(zip::extractAll(file, out), zip::ZipError) << what;
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/a.xml"))) << what;
    }
}

// Local headers against the central directory, one entry (two for a name
// given twice): what opens and what is refused, as libzip's own consistency
// check judged each, save the values left at 0 beside a data descriptor,
// which are read.
TEST_F(ZipTest, LocalHeadersAreComparedWithTheCentralDirectory)
{
    using ziptest::LocalFields;
    using ziptest::Member;
    const QByteArray data = "<FctAssain>é</FctAssain>";
    const quint32 crc = ziptest::crcOf(data);
    const quint64 size = quint64(data.size());
    // An extra field: a 16-bit id, a 16-bit length, then its bytes.
    const auto extra = [](quint64 id, const QByteArray& bytes) {
        QByteArray e;
        ziptest::put16(e, id);
        ziptest::put16(e, quint64(bytes.size()));
        return e + bytes;
    };
    // The 8-byte sizes of a local ZIP64 field, uncompressed first, each written as low then high
    // 32-bit halves.
    QByteArray sizes64; // a local ZIP64 field: both sizes
    ziptest::put32(sizes64, size);
    ziptest::put32(sizes64, 0);
    ziptest::put32(sizes64, size);
    ziptest::put32(sizes64, 0);
    // Version 1, the checksum of the name in the header, then the UTF-8 name that replaces it.
    QByteArray unicode; // the Info-ZIP Unicode field of "e.xml": "é.xml"
    unicode.append('\1');
    ziptest::put32(unicode, ziptest::crcOf("e.xml"));
    unicode += "é.xml";
    // Bit 3 of the general-purpose flags: sizes and checksum follow the data in a descriptor.
    constexpr quint16 kDescribed = 0x0008;
    constexpr quint16 kUtf8 = 0x0800; // the name is UTF-8
    struct Case {
        const char* what;
        quint16 centralFlags;
        LocalFields local;
        bool opens;
        bool libzipOpens;
        QByteArray name = "a.xml";
        bool twice = false;
    };
    const Case cases[] = {
        {"the central values", 0, {}, true, true},
        {"a checksum of 0, no descriptor", 0, {.crc = 0}, false, false},
        {"a compressed size of 0, no descriptor", 0, {.compressed = 0}, false, false},
        {"a size of 0, no descriptor", 0, {.size = 0}, false, false},
        {"the values, a descriptor", kDescribed, {}, true, true},
        {"no value, a descriptor", kDescribed, {.crc = 0, .compressed = 0, .size = 0}, true, true},
        {"the compressed size only, a descriptor", kDescribed, {.crc = 0, .size = 0}, true, false},
        {"the size only, a descriptor", kDescribed, {.crc = 0, .compressed = 0}, true, false},
        {"the checksum only, a descriptor", kDescribed, {.compressed = 0, .size = 0}, true, false},
        {"another checksum, a descriptor", kDescribed, {.crc = crc ^ 1}, false, false},
        {"another compressed size, a descriptor", kDescribed, {.crc = 0, .compressed = size + 1, .size = 0}, false, false},
        {"another size, a descriptor", kDescribed, {.crc = 0, .compressed = 0, .size = size - 1}, false, false},
        {"no value, the descriptor flag in the central directory only", kDescribed,
         {.crc = 0, .compressed = 0, .size = 0, .flags = 0}, false, false},
        {"another name", 0, {.name = QByteArray("b.xml")}, false, false},
        {"another method", 0, {.method = 8}, false, false},
        {"another time", 0, {.time = 0x6000}, false, false},
        {"a higher version needed", 0, {.versionNeeded = 45}, false, false},
        {"a lower version needed", 0, {.versionNeeded = 10}, true, true},
        {"a ZIP64 size without its field", 0, {.size = 0xFFFFFFFF}, false, false},
        {"ZIP64 sizes in their field", 0, {.compressed = 0xFFFFFFFF, .size = 0xFFFFFFFF, .extra = extra(1, sizes64)},
         true, true},
        {"an extra field past its end", 0, {.extra = extra(0x5455, "12345").left(7)}, false, false},
        {"an extra field and padding", 0, {.extra = extra(0x5455, "12345") + QByteArray(2, '\0')}, true, true},
        {"a name flagged UTF-8 that is not", 0, {.flags = kUtf8}, false, false, "\xE9t\xE9.xml"},
        {"the same name, not flagged", 0, {}, true, true, "\xE9t\xE9.xml"},
        {"the name in its Unicode field", 0, {.name = QByteArray("e.xml"), .extra = extra(0x7075, unicode)}, true, true,
         "é.xml"},
        {"a name given twice", 0, {}, false, false, "a.xml", true},
    };
    // Each case builds its archive afresh into the same file and checks both libzip's verdict and
    // ZipReader's.
    for (const Case& c : cases) {
        QByteArray body;
        QList<Member> members;
        // A name given twice yields two entries of that name at different offsets.
        for (int i = 0; i < (c.twice ? 2 : 1); ++i) {
            Member m{c.name, crc, size, size, quint64(body.size()), 0};
            m.flags = c.centralFlags;
            body += ziptest::localHeader(m, c.local) + data;
            // A descriptor follows the data only when the central flags announce one, so the last
            // descriptor case, whose local flags are 0, has a descriptor the local header does not
            // announce.
            if (c.centralFlags & kDescribed)
                body += ziptest::dataDescriptor(m);
            members.append(m);
        }
        const QString file = path(QStringLiteral("local.zip"));
        write(file, ziptest::withDirectory(body, members));

        // libzip's verdict is recorded per case; the two only differ where a descriptor leaves
        // local values at 0.
        EXPECT_EQ(libzipCheckOpens(file), c.libzipOpens) << c.what;
        try {
            const zip::ZipReader r(file);
            EXPECT_TRUE(c.opens) << c.what << ": opened";
            // Once opened, the entry must read back as the data written.
            EXPECT_EQ(r.read(0), data) << c.what;
        } catch (const zip::ZipError& e) {
            EXPECT_FALSE(c.opens) << c.what << ": " << e.what();
            // libzip reads a name that is not UTF-8 as CP437.
            const QString name = c.name == "\xE9t\xE9.xml" ? QStringLiteral("ΘtΘ.xml") : QString::fromUtf8(c.name);
            // Two messages for a refused archive: one naming a duplicate entry, one naming the
            // entry whose local header disagrees with the directory.
            EXPECT_EQ(e.message(), QStringLiteral("L'archive %1 est illisible ou endommagée (%2).")
                                       .arg(QDir::toNativeSeparators(file),
                                            c.twice ? QStringLiteral("entrée %1 en double").arg(name)
                                                    : QStringLiteral("en-tête local de l'entrée %1 incohérent").arg(name)))
                << c.what;
        }
    }
}
