/*
 * Tests the common library's free functions. These are half-to-even rounding, decimals needed for
 * a number of significant digits, splitting a SELECT into its four clauses, and finding a field by
 * display label. They also cover path and file-name helpers, reading the program's version,
 * copying and prepending files, probing whether a folder is writable, and reopening a dataset. The
 * two helpers write and read raw bytes, so encodings and line ends are checked byte for byte. File
 * tests each work in their own QTemporaryDir; prompt tests capture messages through
 * ScriptedPrompts.
 */
#include "toolkit/core/DefaultCommonLibrary.h"

#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quendal;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT inside a void helper returns only from the helper; the calling test goes on
    // running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // The "<absent>" marker makes a missing file differ from any expected content, even an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

} // namespace

TEST(Arrondi, RoundsTheDoubleProductHalfToEven)
{
    struct Case {
        double x;
        int n;
        double expected;
    };
    // Results follow from rounding the double product x times 10^n, not the written decimal. For
    // example, 12.3456 to 3 gives 12345.6, then 12346, then 12.346. Exact ties such as 12.5 and
    // 2.5 go to the even neighbour, and negative ties do the same.
    const Case cases[] = {
        {0.125, 2, 0.12},   // product 12.5, tie to even
        {0.375, 2, 0.38},   // product 37.5, tie to even
        {2.675, 2, 2.68},   // product comes out as exactly 267.5
        {1.005, 2, 1.0},    // product falls just below 100.5
        {2.5, 0, 2.0},
        {3.5, 0, 4.0},
        {-2.5, 0, -2.0},
        {-0.125, 2, -0.12},
        {12.3456, 3, 12.346},
        {1234.5678, 1, 1234.6},
        {0.0, 5, 0.0},
        {123.456, 10, 123.456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Arrondi(c.x, c.n), c.expected) << c.x << " to " << c.n;
}

TEST(Arrondi, ScaleIsTakenInSinglePrecision)
{
    // 10^11 is not a binary32 number: the scale is 99999997952.
    const double scale = double(float(1e11));
    EXPECT_EQ(Arrondi(0.5, 11), double(std::llrint(0.5 * scale)) / scale);
}

TEST(GetNbDecim, DecimalsForSignificantDigits)
{
    struct Case {
        double x;
        int ns;
        int expected;
    };
    // A count of integer digits leaves the rest for decimals: 12.3456 has 2 integer digits, so 3
    // significant digits need 1 decimal. 0.012345 starts at the second decimal, so it needs 4. The
    // sign is ignored, and 0.0 and 5e-13 both give 0.
    const Case cases[] = {
        {12.3456, 3, 1}, {0.012345, 3, 4}, {1234.5, 3, 0}, {3.0, 3, 0}, {0.5, 2, 2},
        {0.001, 1, 3},   {0.0, 3, 0},      {3e9, 3, 0},    {5e-13, 3, 0}, {7.0, 5, 0},
        {0.0001, 2, 5},  {-12.3456, 3, 1}, {0.000012, 3, 7}, {1.0, 3, 0}, {0.1, 3, 3},
        {0.01, 2, 3},    {2000000000.5, 3, 0}, {123.4, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNbDecim(c.x, c.ns), c.expected) << c.x << " with " << c.ns;
}

TEST(GetSQL, SplitsIntoFourFramedClauses)
{
    struct Case {
        QString sql;
        QStringList lines;
    };
    // Each clause comes out framed by spaces. A missing WHERE or ORDER BY gives an empty string,
    // and anything after a ';' is dropped. When no FROM is found, the first string is blank and
    // the SELECT text moves to the second.
    const Case cases[] = {
        {"SELECT A, B FROM T WHERE A = 1 ORDER BY B;",
         {" SELECT A, B  ", "  FROM T  ", "  WHERE A = 1  ", "  ORDER BY B "}},
        {"SELECT A FROM T", {" SELECT A  ", "  FROM T ", "", ""}},
        {"select a\r\nfrom t\nwhere x = 'y'\norder by a desc",
         {" select a   ", "  from t  ", "  where x = 'y'  ", "  order by a desc "}},
        {"SELECT A FROM T ORDER BY A; SELECT 2", {" SELECT A  ", "  FROM T  ", "", "  ORDER BY A "}},
        {"SELECT A FROM T WHERE B = 2; DROP", {" SELECT A  ", "  FROM T  ", "  WHERE B = 2 ", ""}},
        // The keyword is found inside an identifier too.
        {"SELECT NOWHERE FROM T", {"  ", " SELECT NO ", " OWHERE FROM T ", ""}},
        {"SELECT 1", {"  ", " SELECT 1 ", "", ""}},
    };
    for (const Case& c : cases) {
        QStringList out;
        GetSQL(c.sql, out);
        EXPECT_EQ(out, c.lines) << c.sql.toStdString();
    }
    // Results are appended: one existing entry plus four clause strings makes 5.
    QStringList appended{"déjà là"};
    GetSQL(QStringLiteral("SELECT A FROM T"), appended);
    EXPECT_EQ(appended.size(), 5);
}

TEST(GetSQL, RebuildsAStatementWithANewWhereClause)
{
    QStringList l;
    GetSQL(QStringLiteral("SELECT A.S_ID, A.S_NOM FROM T_STEP A WHERE A.S_ID <> '' ORDER BY A.S_NOM"), l);
    // Keeping the SELECT, FROM and ORDER BY parts and putting a new WHERE between them rebuilds a
    // usable statement once each part is trimmed.
    const QString rebuilt = l[0].trimmed() + QLatin1Char(' ') + l[1].trimmed() + QStringLiteral(" WHERE A.S_ID = :ID ")
        + l[3].trimmed();
    EXPECT_EQ(rebuilt, QStringLiteral("SELECT A.S_ID, A.S_NOM FROM T_STEP A WHERE A.S_ID = :ID ORDER BY A.S_NOM"));
}

TEST(GetFieldName, FirstFieldWithTheExactLabel)
{
    db::MemoryDataset ds({db::makeField("s_id", db::FieldType::Text), db::makeField("s_nom", db::FieldType::Text),
                          db::makeField("s_nom2", db::FieldType::Text)});
    ds.setDisplayLabel("S_NOM", QStringLiteral("Nom"));
    ds.setDisplayLabel("S_NOM2", QStringLiteral("Nom"));
    // The label must match exactly, case included. When two fields share it, the first in field
    // order wins. A field without a set label matches by its own name, and names come back in
    // upper case.
    EXPECT_EQ(GetFieldName(ds, QStringLiteral("Nom")), QStringLiteral("S_NOM"));
    EXPECT_EQ(GetFieldName(ds, QStringLiteral("nom")), QString());
    EXPECT_EQ(GetFieldName(ds, QStringLiteral("S_ID")), QStringLiteral("S_ID"));
    EXPECT_EQ(GetFieldName(ds, QStringLiteral("Inconnu")), QString());
}

TEST(AddFinalSlash, AppendsOnlyWhenMissing)
{
    // The path is changed in place and also returned; an empty path becomes "/".
    for (auto [in, out] : {std::pair{"", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"a b", "a b/"}}) {
        QString p = QString::fromUtf8(in);
        EXPECT_EQ(AddFinalSlash(p), QString::fromUtf8(out));
        EXPECT_EQ(p, QString::fromUtf8(out));
    }
}

TEST(ReplaceSpecialInFilename, ReplacesTheElevenCharacters)
{
    EXPECT_EQ(ReplaceSpecialInFilename(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j[k]l")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l"));
    EXPECT_EQ(ReplaceSpecialInFilename(QStringLiteral("Station d'Épuration (2026).xls")),
              QStringLiteral("Station d'Épuration (2026).xls"));
}

TEST(Version, ReadFromTheProgramFile)
{
    std::uint16_t major = 99, minor = 99, release = 99, build = 99;
    // The running test binary is resolved through /proc/self/exe, so its built-in version can be
    // compared with QUENDAL_VERSION_STRING.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    ASSERT_TRUE(ReadVersionInfo(self, &major, &minor, &release, &build));
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build),
              QStringLiteral(QUENDAL_VERSION_STRING));
    EXPECT_EQ(GetVersionExe(), QStringLiteral(QUENDAL_VERSION_STRING));

    QTemporaryDir dir;
    writeBytes(dir.filePath("sans_version"), "pas de version ici");
    EXPECT_FALSE(ReadVersionInfo(dir.filePath("sans_version")));
    EXPECT_EQ(GetVersionExeName(dir.filePath("sans_version")), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(GetVersionExeName(dir.filePath("absent")), QStringLiteral("0.0.0.0"));
}

TEST(WindowsTemp, EndsWithTheDelimiter)
{
    const QString t = _GetWindowsTemp();
    EXPECT_TRUE(t.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QDir(t).exists());
}

TEST(CopyFile, ReplacesTheTargetAndFailsOnAMissingSource)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("a"), "nouveau");
    writeBytes(dir.filePath("b"), "ancien contenu plus long");
    // The target was longer than the source, so the check shows no old tail is left behind.
    EXPECT_TRUE(_CopyFile(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(readBytes(dir.filePath("b")), QByteArray("nouveau"));
    // A missing source fails without creating the target, and so does a target folder that does
    // not exist.
    EXPECT_FALSE(_CopyFile(dir.filePath("absent"), dir.filePath("c")));
    EXPECT_FALSE(QFile::exists(dir.filePath("c")));
    EXPECT_FALSE(_CopyFile(dir.filePath("a"), dir.filePath("pas/de/dossier")));
}

TEST(CopyFile, ACopyCutShortLeavesTheTargetWhole)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("a"), QByteArray(4096, 'n'));
    writeBytes(dir.filePath("b"), "ancien contenu");
    {
        // Writes are capped at 100 bytes while this object lives, so the 4096-byte copy fails
        // partway through.
        testsupport::FileSizeLimit diskFull(100); // the copy cannot grow beyond 100 bytes
        EXPECT_FALSE(_CopyFile(dir.filePath("a"), dir.filePath("b")));
    }
    EXPECT_EQ(readBytes(dir.filePath("b")), QByteArray("ancien contenu"));
    // Hidden files are listed too, so a leftover temporary copy would show up here beside a and b.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a", "b"}));
}

TEST(ConcatFile, PutsTheSecondFileOnTop)
{
    QTemporaryDir dir;
    const QString day = dir.filePath("Calcul_20261213.log");
    const QString temp = dir.filePath("Temp_Calcul.log");

    // Missing second file: the first is left untouched.
    writeBytes(day, "ancienne\r\n");
    // A missing second file leaves the first one byte for byte as it was.
    ConcatFile(day, dir.filePath("absent.log"));
    EXPECT_EQ(readBytes(day), QByteArray("ancienne\r\n"));

    // The second file's lines come first.
    writeBytes(temp, "section 2 été\nligne b\n");
    ConcatFile(day, temp);
    // The second file's lines come first, and every line is rewritten with CR LF ends.
    EXPECT_EQ(readBytes(day), QByteArray("section 2 été\r\nligne b\r\nancienne\r\n"));

    // A missing first file is created with the second file's lines.
    const QString fresh = dir.filePath("nouveau.log");
    ConcatFile(fresh, temp);
    EXPECT_EQ(readBytes(fresh), QByteArray("section 2 été\r\nligne b\r\n"));
}

TEST(ConcatFile, KeepsTheSecondFilesEncoding)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("f1");
    const QString second = dir.filePath("f2");
    writeBytes(first, "premi\xc3\xa8re\n");          // UTF-8
    writeBytes(second, "deuxi\xe8me \x80\n");        // Windows-1252: è and the euro sign
    ConcatFile(first, second);
    // The result takes the second file's Windows-1252 encoding: the first file's UTF-8 è is
    // rewritten as a single byte.
    EXPECT_EQ(readBytes(first), QByteArray("deuxi\xe8me \x80\r\npremi\xe8re\r\n"));
}

// The former file under the new section, whatever its line ends and
// encoding: each case's bytes come out as rewriting its lines makes them.
TEST(ConcatFile, FormerLinesComeOutWithCrLfEnds)
{
    struct Case {
        const char* name;
        QByteArray former;
        QByteArray expected; // after the section "neuf\r\n"
    };
    // A byte-order mark is dropped, a lone CR counts as a line end, and CR CR LF yields an extra
    // empty line. Under the plain ASCII section, a Windows-1252 former comes out as UTF-8, and an
    // empty former leaves just the section.
    const Case cases[] = {
        {"CR LF UTF-8", "un \xc3\xa9t\xc3\xa9\r\n\r\ndeux\r\n", "neuf\r\nun \xc3\xa9t\xc3\xa9\r\n\r\ndeux\r\n"},
        {"LF ends", "un\ndeux\n", "neuf\r\nun\r\ndeux\r\n"},
        {"no final end", "un\r\ndeux", "neuf\r\nun\r\ndeux\r\n"},
        {"lone CR", "un\rdeux\r\n", "neuf\r\nun\r\ndeux\r\n"},
        {"CR CR LF", "un\r\r\n", "neuf\r\nun\r\n\r\n"},
        {"byte-order mark", "\xef\xbb\xbfun\r\n", "neuf\r\nun\r\n"},
        {"Windows-1252", "\xe9t\xe9\r\n", "neuf\r\n\xc3\xa9t\xc3\xa9\r\n"},
        {"empty", "", "neuf\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's files from feeding the next.
        QTemporaryDir dir;
        const QString day = dir.filePath("jour.log");
        const QString section = dir.filePath("section.log");
        writeBytes(day, c.former);
        writeBytes(section, "neuf\r\n");
        ConcatFile(day, section);
        EXPECT_EQ(readBytes(day), c.expected);
    }
}

// Runs putting their sections on top of one day's log at once (several
// copies of the program computing): every section is kept.
TEST(ConcatFile, SectionsPutOnTopAtOnceAreAllKept)
{
    QTemporaryDir dir;
    const QString day = dir.filePath("Calcul_20261214.log");
    constexpr int kRuns = 4;
    constexpr int kSections = 40;
    std::vector<std::thread> runs;
    for (int r = 0; r < kRuns; ++r)
        runs.emplace_back([&, r] {
            for (int s = 0; s < kSections; ++s) {
                const QString section = dir.filePath(QStringLiteral("section-%1.log").arg(r));
                writeBytes(section, QStringLiteral("section %1-%2\r\n").arg(r).arg(s).toUtf8());
                ConcatFile(day, section);
            }
        });
    for (std::thread& run : runs)
        run.join();
    const QList<QByteArray> lines = readBytes(day).split('\n');
    // 160 lines each end in CR LF, so splitting on LF leaves one extra empty piece: 4 × 40 + 1.
    EXPECT_EQ(lines.size(), kRuns * kSections + 1);
    for (int r = 0; r < kRuns; ++r)
        for (int s = 0; s < kSections; ++s)
            EXPECT_TRUE(lines.contains(QStringLiteral("section %1-%2\r").arg(r).arg(s).toUtf8())) << r << "-" << s;
}

TEST(ConcatFile, UnwritableTargetRaises)
{
    QTemporaryDir dir;
    writeBytes(dir.filePath("f2"), "x\n");
    // An unwritable target throws FileError instead of returning.
    EXPECT_THROW(ConcatFile(dir.filePath("pas/de/dossier.log"), dir.filePath("f2")), FileError);
}

TEST(CanWriteOnDirectory, ProbesWithoutTouchingTheUsersFiles)
{
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A user's file named as the old probe must survive.
    writeBytes(folder + "Test.txt", "données de l'utilisateur");

    EXPECT_TRUE(CanWriteOnDirectory(folder));
    EXPECT_EQ(readBytes(folder + "Test.txt"), QByteArray("données de l'utilisateur"));
    // The probe leaves no file behind and does not touch Test.txt, and no prompt of any kind comes
    // up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Test.txt"});
    EXPECT_TRUE(prompts.events().isEmpty());
}

TEST(CanWriteOnDirectory, RefusalsBeepAndWarn)
{
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    QTemporaryDir dir;

    // A name that is not a folder beeps first, then warns.
    EXPECT_FALSE(CanWriteOnDirectory(QStringLiteral("sans_dossier")));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Pas de répertoire valide !"});
    EXPECT_EQ(prompts.events().first().kind, ui::ScriptedPrompts::Event::Kind::Beep);

    prompts.clear();
    const QString missing = dir.path() + QStringLiteral("/absent/");
    EXPECT_FALSE(CanWriteOnDirectory(missing));
    // A missing folder, given with a trailing slash, is reported as write-protected.
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Le répertoire %1 est protégé en écriture !").arg(missing)});

    prompts.clear();
    const QString locked = dir.filePath("verrouille.txt");
    writeBytes(locked, "x");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A read-only file given as the path gets the file wording of the message.
    EXPECT_FALSE(CanWriteOnDirectory(locked));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Le fichier %1 est protégé en écriture !").arg(locked)});
}

class RefreshTest : public testsupport::DatabaseTest {};

TEST_F(RefreshTest, ReopensOnTheFirstRowAndSwallowsErrors)
{
    db::Query q(conn(), QStringLiteral("SELECT generate_series(1, 3) AS n"));
    q.open();
    // The query is moved to its last row first, so reading 1 afterwards shows that the refresh
    // went back to the first row of the series 1..3.
    q.last();
    RefreshUniDataSet(q);
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(q["N"].toInt(), 1);

    q.setSql(QStringLiteral("SELECT * FROM table_absente"));
    // A statement that fails on reopening raises nothing and leaves the query closed.
    EXPECT_NO_THROW(RefreshUniDataSet(q));
    EXPECT_FALSE(q.isOpen());
}
