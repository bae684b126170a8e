/*
 * Tests for shared services: the Luhn check used on SIRET numbers, correction of typed dates, the
 * file-in-use and read-only helpers, and the lookup of working folders. The folder getters read
 * the c_chemin table through the connected data module. Before each test, FoldersTest recreates
 * that table on the test database, connects the module and points ExeFolder at a temporary folder.
 * The defaults the getters return lie beside that folder and are created when missing.
 */
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "shell/testsupport/ConnectedModule.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quendal;

TEST(Luhn, SiretChecks)
{
    struct Case {
        const char* numero;
        bool valid;
    };
    // Blank input counts as valid, while any character that is not a digit, a space included,
    // makes the number invalid.
    const Case cases[] = {
        {"", true},
        {"   ", true},
        {"73282932000074", true},  // a valid SIRET
        {"73282932000075", false}, // last digit changed
        {"7328293200 074", false}, // a space inside
        {"732829320000A4", false},
        {"0", true},
        {"18", true},              // 1 doubled = 2, + 8 = 10
        {"91", true},              // 9 doubled = 18 -> 9, + 1 = 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(Luhn_Verif(QString::fromLatin1(c.numero)), c.valid) << c.numero;
}

TEST(CorrectDate, TypedDatesAreCorrected)
{
    // Fixed so the fallback is known: any date that cannot be read or lies out of range becomes 1
    // January of this year.
    const QDate today(2026, 12, 13);
    struct Case {
        const char* in;
        const char* out;
    };
    // A bare year in range becomes its 1 January, so 2024 gives 01/01/2024, while 1850 is out of
    // range and gives 01/01/2026. Day and month are padded, so 5/3/2024 gives 05/03/2024. An
    // impossible day such as 31 February falls back to 01/01/2026, and blank text is left as it
    // is.
    const Case cases[] = {
        {"", ""},
        {"   ", "   "},
        {"2024", "01/01/2024"},
        {"1850", "01/01/2026"},
        {"20a4", "01/01/2026"},
        {"15/03/2024", "15/03/2024"},
        {"5/3/2024", "05/03/2024"},
        {"31/02/2024", "01/01/2026"},
        {"01/01/1800", "01/01/2026"},
        {"n'importe", "01/01/2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectDateText(QString::fromUtf8(c.in), today), QString::fromUtf8(c.out)) << c.in;
}

TEST(Files, ReadOnlyAndInUse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapport.ods"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Neither an absent file nor a file that nobody has open counts as in use.
    EXPECT_FALSE(IsFileInUseSilent(dir.filePath(QStringLiteral("absent.ods"))));
    EXPECT_FALSE(IsFileInUseSilent(path));

    // Another program holding a lock on it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // An exclusive flock on a separate descriptor stands for another program; closing the
    // descriptor releases the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUseSilent(path));
    ::close(fd);
    EXPECT_FALSE(IsFileInUseSilent(path));

    // An office suite's lock file beside it.
    QFile lock(dir.filePath(QStringLiteral(".~lock.rapport.ods#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    // A .~lock.<name># file beside the file also counts as in use. IsFileInUse then shows the
    // given text as a warning through the prompts installed by PromptsScope.
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    EXPECT_TRUE(IsFileInUse(path, QStringLiteral("Le fichier est ouvert.")));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Le fichier est ouvert."});
    QFile::remove(lock.fileName());

    // SetReadOnly toggles the owner's write permission; on a missing path it does nothing and does
    // not throw.
    SetReadOnly(path, true);
    EXPECT_FALSE(QFile::permissions(path) & QFileDevice::WriteOwner);
    SetReadOnly(path, false);
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    SetReadOnly(dir.filePath(QStringLiteral("absent")), true); // nothing happens
    EXPECT_EQ(SeparateurDecimal(), QStringLiteral(","));
}

// Each test starts from an empty c_chemin table, fresh globals and a fresh executable folder, so
// no folder stored or created by another test can leak in.
class FoldersTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS c_chemin"));
        conn().exec(QStringLiteral("CREATE TABLE c_chemin (id varchar(10) NOT NULL PRIMARY KEY, chemin varchar(255))"));
        module.connect(database().params());
        globals() = Globals{};
        // ExeFolder is given with a trailing slash, and every expected default is that folder
        // followed by the relative name.
        globals().ExeFolder = exe.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        DatabaseTest::TearDown();
    }
    testsupport::ConnectedModule module;
    QTemporaryDir exe;
    QTemporaryDir elsewhere;
};

TEST_F(FoldersTest, DefaultsBesideTheExecutableAreCreated)
{
    const QString base = exe.path() + QLatin1Char('/');
    struct Case {
        QString (*getter)();
        const char* relative;
    };
    // Each getter returns a path ending in a slash and creates the folder when it is missing.
    const Case cases[] = {
        {GetEtatPath, "Etats/"},   {GetJournauxPath, "Etats/Journaux/"}, {GetModelePath, "Modeles/"},
        {GetPdfPath, "Modeles/Pdf/"}, {GetExportPath, "Exports/"},       {GetXSDPath, "XSD/"},
        {GetEDILABOPath, "EDILABO/"},
    };
    for (const Case& c : cases) {
        const QString p = c.getter();
        EXPECT_EQ(p, base + QString::fromLatin1(c.relative));
        EXPECT_TRUE(QDir(p).exists()) << c.relative;
    }
}

TEST_F(FoldersTest, StoredFoldersWinWhenTheyExist)
{
    const QString reports = elsewhere.path() + QStringLiteral("/Rapports l'été/");
    QDir().mkpath(reports);
    // The MODELE row names a folder that was never created.
    conn().exec(QStringLiteral("INSERT INTO c_chemin VALUES ('ETAT', :C), ('MODELE', :GONE)"),
                {{"C", reports}, {"GONE", elsewhere.path() + QStringLiteral("/supprimé/")}});
    EXPECT_EQ(GetEtatPath(), reports);
    // The journal folder follows the stored report folder, not the executable's folder.
    EXPECT_EQ(GetJournauxPath(), reports + QStringLiteral("Journaux/"));
    // A stored folder that no longer exists gives the default.
    EXPECT_EQ(GetModelePath(), exe.path() + QStringLiteral("/Modeles/"));
    // The default is returned instead, and the stored folder is not created.
    EXPECT_FALSE(QDir(elsewhere.path() + QStringLiteral("/supprimé/")).exists());

    // Without the table (a failing query) the defaults apply.
    conn().exec(QStringLiteral("DROP TABLE c_chemin"));
    // Once the table is dropped the query fails and the default comes back, which also shows that
    // the getters read the table on each call.
    EXPECT_EQ(GetEtatPath(), exe.path() + QStringLiteral("/Etats/"));
}
