/*
 * Tests the INI file class and the loading and saving of connection settings. Reads and writes
 * ignore case. Writes keep everything else in the file, and a failed write leaves the former file
 * whole. A scrambled password under PASSOWRD is moved into the PostgreSQL password file, which
 * each test points into a temporary folder.
 */
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Secrets.h"

#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/QtPrinters.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

// Writes the raw bytes, with whatever line endings they hold, under a fixed file name, without
// checking for errors.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("Vantorel5.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // PGPASSFILE points the password file into the temporary folder; TearDown removes the
        // variable so no test leaks it to the next.
        qputenv("PGPASSFILE", dir.filePath(QStringLiteral("pgpass")).toLocal8Bit());
        globals() = Globals{};
    }
    void TearDown() override { qunsetenv("PGPASSFILE"); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(IniTest, ReadsWithoutRegardToCaseAndWithDefaults)
{
    // Values are trimmed and lose their quotes: "  srv.local  " reads as srv.local and "suivi
    // 2024" reads without its quotes.
    const QString path = writeIni(dir, "; configuration\n[Path]\nServer =  srv.local  \nport=5433\n"
                                       "DATABASE=\"suivi 2024\"\n[DEBUG]\nRECALCAS=FALSE\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.sections(), (QStringList{"Path", "DEBUG"}));
    EXPECT_EQ(ini.readString("PATH", "SERVER"), QStringLiteral("srv.local"));
    EXPECT_EQ(ini.readString("path", "Port"), QStringLiteral("5433"));
    EXPECT_EQ(ini.readString("PATH", "DATABASE"), QStringLiteral("suivi 2024"));
    EXPECT_EQ(ini.readString("PATH", "USERNAME", "postgres"), QStringLiteral("postgres"));
    EXPECT_EQ(ini.readString("ABSENT", "X", "défaut"), QStringLiteral("défaut"));
    // A file that does not exist reads as empty and gives the defaults.
    EXPECT_EQ(IniFile(dir.filePath("absent.ini")).readString("PATH", "PORT", "5432"), QStringLiteral("5432"));
}

TEST_F(IniTest, WritingKeepsOrderCommentsAndUnknownKeys)
{
    const QString path = writeIni(dir, "; garder ce commentaire\r\n[PATH]\r\nSERVER=a\r\nINCONNU=x\r\n\r\n"
                                       "[COMMUNE]\r\nTYPE=TOUTES\r\n");
    IniFile ini(path);
    // The replaced line takes the case the writer gave, "server=b", at its former place.
    ini.writeString("path", "server", "b");         // replaced in place
    // Added after the section's last key, before the blank line that follows it.
    ini.writeString("PATH", "DATABASE", "suivi");   // added at the end of its section
    ini.writeString("REP", "IMPORT", "/données/");  // new section at the end
    EXPECT_EQ(readAll(path), QByteArray("; garder ce commentaire\r\n[PATH]\r\nserver=b\r\nINCONNU=x\r\nDATABASE=suivi\r\n\r\n"
                                        "[COMMUNE]\r\nTYPE=TOUTES\r\n[REP]\r\nIMPORT=/données/\r\n"));
    // deleteKey writes at once, as the fresh readers below show.
    IniFile again(path);
    again.deleteKey("PATH", "INCONNU");
    EXPECT_FALSE(IniFile(path).hasKey("PATH", "INCONNU"));
    EXPECT_EQ(IniFile(path).readString("rep", "import"), QStringLiteral("/données/"));
}

TEST_F(IniTest, FirstWriteCreatesTheFile)
{
    const QString path = dir.filePath("nouveau.ini");
    IniFile(path).writeString("PATH", "OFFICE", "OPEN");
    // A new file is written with CRLF line ends.
    EXPECT_EQ(readAll(path), QByteArray("[PATH]\r\nOFFICE=OPEN\r\n"));
}

TEST_F(IniTest, ChooserLinesOfTheInstanceSections)
{
    const QString path = writeIni(dir, "[PATH]\nSERVER=srv1\nDATABASE=base1\n[PATH1]\nDATABASE=base2\n[PATH2]\nSERVER=srv3\n"
                                       "[path9]\n[DEBUG]\n");
    // Only PATH, PATH1 and PATH2 become choices. A missing server or database name is replaced by
    // a text that carries the instance's number.
    EXPECT_EQ(instanceChoices(path), (QStringList{"[srv1].[base1]", "[Pas de nom de serveur (n°1)].[base2]",
                                                  "[srv3].[Pas de nom de base de données (n°2)]"}));
}

TEST_F(IniTest, LoadIniReadsTheOnlyInstanceWithoutAsking)
{
    globals()._Ini = writeIni(dir, "[PATH]\nSERVER=srv\nUSERNAME=u\nDATABASE=d\nOFFICE= MS \nTESTEXP= O \n");
    bool asked = false;
    // With one instance the chooser callback is never called and instance 0 is read.
    ASSERT_TRUE(LoadIni([&](const QStringList&) {
        asked = true;
        return std::optional<int>(0);
    }));
    EXPECT_FALSE(asked);
    const Globals& g = globals();
    EXPECT_EQ(g.Index, 0);
    EXPECT_EQ(g.aServer, QStringLiteral("srv"));
    // Missing keys take defaults: port 5432, DoSandre on, Patch0 "ALL". Values are trimmed, so " O
    // " turns the export check on.
    EXPECT_EQ(g.aPort, QStringLiteral("5432"));
    EXPECT_EQ(g.Suite, QStringLiteral("MS"));
    EXPECT_TRUE(g.DoTestExp);
    EXPECT_TRUE(g.DoSandre);
    EXPECT_EQ(g.Patch0, QStringLiteral("ALL"));
}

TEST_F(IniTest, LoadIniAsksWhenThereAreSeveralInstances)
{
    globals()._Ini = writeIni(dir, "[PATH]\nDATABASE=a\nTESTEXP=o\n[PATH1]\nDATABASE=b\nPATCH0=NON\n");
    QStringList shown;
    // The callback gets one line for each instance and returns index 1, so PATH1 is read, with its
    // own Patch0.
    ASSERT_TRUE(LoadIni([&](const QStringList& lines) {
        shown = lines;
        return std::optional<int>(1);
    }));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(globals().Index, 1);
    EXPECT_EQ(globals().aDatabase, QStringLiteral("b"));
    EXPECT_EQ(globals().Patch0, QStringLiteral("NON"));
    EXPECT_EQ(globals().instanceSection(), QStringLiteral("PATH1"));

    // An empty answer from the chooser means no instance was chosen, and LoadIni returns false.
    EXPECT_FALSE(LoadIni([](const QStringList&) { return std::optional<int>(); }));
    // A small o does not turn the export check on.
    readInstance(globals()._Ini, 0);
    EXPECT_FALSE(globals().DoTestExp);
}

TEST_F(IniTest, ScrambledDatabasePasswordMovesToThePasswordFile)
{
    // The password holds a colon, a backslash and an accent, the characters the password file's
    // format treats as special or that need encoding.
    const QString scrambled = Encrypt(QStringLiteral("mot:de\\passe é"));
    globals()._Ini = writeIni(dir, "[PATH]\nSERVER=srv\nPORT=5433\nUSERNAME=u\nPASSOWRD=" + scrambled.toLatin1()
                                       + "\nDATABASE=d\n");
    // An empty callback is enough: with one instance it is not called.
    ASSERT_TRUE(LoadIni({}));
    EXPECT_EQ(globals().aPassword, QStringLiteral("mot:de\\passe é"));
    EXPECT_FALSE(IniFile(globals()._Ini).hasKey("PATH", "PASSOWRD"));
    EXPECT_EQ(storedDatabasePassword("srv", "5433", "d", "u"), QStringLiteral("mot:de\\passe é"));
    const QFileDevice::Permissions perms = QFile::permissions(pgpassPath());
    // The password file must be readable and writable by its owner only.
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    EXPECT_FALSE(readAll(globals()._Ini).contains("PASSOWRD"));
}

TEST_F(IniTest, ConnectionSettingsAreSavedWithoutThePassword)
{
    globals()._Ini = writeIni(dir, "[PATH]\nSERVER=old\n[PATH1]\nSERVER=x\n");
    Globals& g = globals();
    // Index 1 sends the settings to PATH1; PATH must keep its former server.
    g.Index = 1;
    g.aServer = "srv";
    g.aPort = "5432";
    g.aUserName = "u";
    g.aPassword = "secret";
    g.aDatabase = "suivi2024";
    saveConnectionSettings();
    const IniFile ini(g._Ini);
    EXPECT_EQ(ini.readString("PATH", "SERVER"), QStringLiteral("old"));
    EXPECT_EQ(ini.readString("PATH1", "DATABASE"), QStringLiteral("suivi2024"));
    EXPECT_FALSE(readAll(g._Ini).contains("secret"));
    EXPECT_EQ(storedDatabasePassword("srv", "5432", "suivi2024", "u"), QStringLiteral("secret"));
}

TEST_F(IniTest, AFailedWriteLeavesTheFormerFileWhole)
{
    const QByteArray former = "; réglages du poste\n[PATH]\nSERVER=srv\nDATABASE=suivi\n[OUTILS]\nSUITE=LO\n";
    const QString path = writeIni(dir, former);
    IniFile ini(path);
    {
        // Both the replacing write and the delete must throw while the limit holds.
        testsupport::FileSizeLimit diskFull(16); // the new file cannot grow beyond 16 bytes
        EXPECT_THROW(ini.writeString("PATH", "DATABASE", "suivi2025"), FileError);
        EXPECT_THROW(ini.deleteKey("OUTILS", "SUITE"), FileError);
    }
    EXPECT_EQ(readAll(path), former);
    // Nothing of the failed writes is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Vantorel5.ini")});

    // Once the limit is lifted the same write succeeds and keeps the other sections.
    IniFile(path).writeString("PATH", "DATABASE", "suivi2025");
    EXPECT_EQ(IniFile(path).readString("PATH", "DATABASE"), QStringLiteral("suivi2025"));
    EXPECT_EQ(IniFile(path).readString("OUTILS", "SUITE"), QStringLiteral("LO"));
}

TEST_F(IniTest, AFileThatCannotBeReadIsNeverWrittenFromAnEmptyReading)
{
    const QByteArray former = "[PATH]\nSERVER=srv\nDATABASE=suivi\n[PASSWORD]\nADMIN=pbkdf2-sha256$1$AA==$AA==\n";
    const QString path = writeIni(dir, former);
    // The folder open to all, the file to nobody: an ordinary user may
    // replace the file but not read it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    {
        testsupport::OrdinaryUser user;
        // Checks that the privileges really were dropped, or the read below would succeed.
        ASSERT_TRUE(testsupport::OrdinaryUser::restricted());
        IniFile ini(path);
        EXPECT_TRUE(ini.exists());
        // The file exists but could not be read, so reads fall back to defaults and writes refuse
        // rather than write out an empty reading.
        EXPECT_FALSE(ini.readError().isEmpty());
        EXPECT_EQ(ini.readString("PATH", "SERVER", "défaut"), QStringLiteral("défaut"));
        EXPECT_THROW(ini.writeString("PATH", "DATABASE", "autre"), FileError);
        EXPECT_THROW(ini.deleteKey("PATH", "SERVER"), FileError);
    }
    // The owner's rights are restored so the content can be compared.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readAll(path), former);
}

TEST_F(IniTest, ConnectionSettingsThatCannotBeWrittenLeaveTheFileWhole)
{
    const QByteArray former = "[PATH]\nSERVER=ancien-serveur.exemple.fr\nPORT=5432\nUSERNAME=exploitant\n"
                              "DATABASE=suivi2024\n[OUTILS]\nSUITE=LO\n";
    globals()._Ini = writeIni(dir, former);
    Globals& g = globals();
    g.aServer = "nouveau-serveur.exemple.fr";
    g.aPort = "5433";
    g.aUserName = "u";
    g.aPassword = "p";
    g.aDatabase = "suivi2025";
    {
        // Room for the password file, not for the INI file.
        testsupport::FileSizeLimit diskFull(64);
        // The password file fits within 64 bytes but the rewritten INI file does not, so saving
        // throws.
        EXPECT_THROW(saveConnectionSettings(), FileError);
    }
    // None of the settings was written: the file names the former database.
    EXPECT_EQ(readAll(g._Ini), former);
    // With no limit the same save succeeds, and the OUTILS section is kept.
    saveConnectionSettings();
    const IniFile ini(g._Ini);
    EXPECT_EQ(ini.readString("PATH", "SERVER"), QStringLiteral("nouveau-serveur.exemple.fr"));
    EXPECT_EQ(ini.readString("PATH", "DATABASE"), QStringLiteral("suivi2025"));
    EXPECT_EQ(ini.readString("OUTILS", "SUITE"), QStringLiteral("LO"));
}
