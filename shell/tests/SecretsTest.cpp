/*
 * Tests for the secret helpers: reversible letter scrambling, salted hashing, the
 * administrator-password and access-code checks that read an ini file, and the PostgreSQL password
 * file named by PGPASSFILE. The prompt checks read the PASSWORD section of the ini path they are
 * given. One of them rewrites a scrambled ADMIN value as a hash, so each test builds its ini in
 * its own temporary folder. The password-file fixture points PGPASSFILE at a file in a fresh
 * temporary folder for each test and clears it afterwards. This keeps storeDatabasePassword and
 * storedDatabasePassword away from the user's real file.
 */
#include "shell/core/IniFile.h"
#include "shell/core/Secrets.h"

#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/QtPrinters.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quendal;

TEST(Scrambling, TwoLettersPerCharacterAndBack)
{
    for (const QString& clear : {QString(), QStringLiteral("a"), QStringLiteral("Mot de passe é!"), QStringLiteral("QIRVO")}) {
        const QString s = Encrypt(clear);
        // Each character becomes two letters, so the 15-character phrase scrambles to 30 letters
        // and an empty input to an empty string.
        ASSERT_EQ(s.size(), clear.size() * 2);
        for (int i = 0; i < s.size(); i += 2) {
            EXPECT_TRUE(s[i].isUpper()) << s.toStdString();
            EXPECT_TRUE(s[i + 1].isLower()) << s.toStdString();
        }
        EXPECT_EQ(Decrypt(s), clear);
        // isScrambled answers false for the empty input and true for every other input in the
        // list.
        EXPECT_EQ(isScrambled(s), !clear.isEmpty());
    }
    // Only the low 8 bits of a character are kept.
    EXPECT_EQ(Decrypt(Encrypt(QString(QChar(0x20AC)))), QString(QChar(0xAC)));
}

TEST(Hashing, RoundTripAndSaltedEachTime)
{
    const QString h1 = hashSecret(QStringLiteral("Kelo'Var"));
    const QString h2 = hashSecret(QStringLiteral("Kelo'Var"));
    // Two hashes of the same entry differ, so each call salts its hash afresh, yet verifySecret
    // accepts either one.
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(isSecretHash(h1));
    EXPECT_FALSE(h1.contains(QStringLiteral("Kelo")));
    EXPECT_TRUE(verifySecret(QStringLiteral("Kelo'Var"), h1));
    EXPECT_TRUE(verifySecret(QStringLiteral("Kelo'Var"), h2));
    EXPECT_FALSE(verifySecret(QStringLiteral("kelo'var"), h1));
    // A stored value that is the clear password itself is refused, because verifySecret only
    // matches against a hash.
    EXPECT_FALSE(verifySecret(QStringLiteral("Kelo'Var"), QStringLiteral("Kelo'Var")));
    // A value in the hash's dollar-separated layout whose fields cannot be read gives false and
    // does not throw.
    EXPECT_FALSE(verifySecret(QStringLiteral(""), QStringLiteral("pbkdf2-sha256$x$y$z")));
}

TEST(AccessPrompts, AcceptedAndRefusedEntries)
{
    QTemporaryDir dir;
    const QString blank = dir.filePath(QStringLiteral("blank.ini"));
    IniFile(blank).writeString("PASSWORD", "ADMIN", "");
    const QString own = dir.filePath(QStringLiteral("own.ini"));
    IniFile(own).writeString("PASSWORD", "ADMIN", hashSecret(QStringLiteral("Station-2026")));
    const QString missing = dir.filePath(QStringLiteral("absent.ini"));

    struct Case {
        const QString* ini;
        const char* entry;
        bool admin;
        bool access;
    };
    // Each row gives an ini (blank ADMIN entry, own hashed password, or no file), a typed entry,
    // and whether each prompt accepts it. The master entry passes whatever the ini holds. The
    // built-in administrator password passes only while no own password is stored. The access code
    // passes in any case, but only when whole.
    const Case cases[] = {
        {&blank, "Kelo'Var", true, false},   // master password
        {&blank, "kelo'var", false, false},  // case-sensitive
        {&blank, "QIRVO", true, false},      // built-in administrator password
        {&missing, "QIRVO", true, false},
        {&own, "Station-2026", true, false}, // the installation's own password...
        {&own, "QIRVO", false, false},       // ...replaces the built-in one
        {&own, "Kelo'Var", true, false},
        {&blank, "RZKQ", false, true},       // access code, any case
        {&blank, "rzkq", false, true},
        {&blank, "RZK", false, false},
        {&blank, "", false, false},
    };
    // Both prompts are asked for every entry, so each row also proves that no administrator entry
    // is taken as an access code, and no access code as an administrator entry.
    for (const Case& c : cases) {
        EXPECT_EQ(checkAdministratorPassword(*c.ini, QString::fromUtf8(c.entry)), c.admin) << c.entry;
        EXPECT_EQ(checkAccessCode(*c.ini, QString::fromUtf8(c.entry)), c.access) << c.entry;
    }
}

// A scrambled ADMIN value is still honoured. The first check rewrites it as a hash, even when the
// typed entry is refused, as it is here.
TEST(AccessPrompts, ScrambledAdministratorPasswordIsReplacedByItsHash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    IniFile(path).writeString("PASSWORD", "ADMIN", Encrypt(QStringLiteral("Ancien")));
    EXPECT_FALSE(checkAdministratorPassword(path, QStringLiteral("QIRVO")));
    // Read back after a refused entry: the rewrite has already happened.
    const QString stored = IniFile(path).readString("PASSWORD", "ADMIN");
    EXPECT_TRUE(isSecretHash(stored));
    // The hash keeps the former password and is still case-sensitive.
    EXPECT_TRUE(checkAdministratorPassword(path, QStringLiteral("Ancien")));
    EXPECT_FALSE(checkAdministratorPassword(path, QStringLiteral("ancien")));
}

// MASTER and ACCES entries in the ini replace the built-in master password and access code. The
// access code stays case-insensitive, so an entry typed in lower case matches a hash made from
// upper case.
TEST(AccessPrompts, SecretsCanBeChangedInTheIniFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    IniFile(path).writeString("PASSWORD", "MASTER", hashSecret(QStringLiteral("Autre")));
    IniFile(path).writeString("PASSWORD", "ACCES", hashSecret(QStringLiteral("CODE9")));
    EXPECT_TRUE(checkAdministratorPassword(path, QStringLiteral("Autre")));
    EXPECT_FALSE(checkAdministratorPassword(path, QStringLiteral("Kelo'Var")));
    EXPECT_TRUE(checkAccessCode(path, QStringLiteral("code9")));
    EXPECT_FALSE(checkAccessCode(path, QStringLiteral("RZKQ")));
}

namespace {

// Fixture giving each test its own password file. write sets both the bytes and the permission
// bits. mode reads back the low nine permission bits, or -1 when the file is absent.
class PasswordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("pgpass"));
        // Set before each test so that every store and lookup in the test goes to this file.
        qputenv("PGPASSFILE", path.toLocal8Bit());
    }
    // Unset so the variable does not leak into later tests run in the same process.
    void TearDown() override { qunsetenv("PGPASSFILE"); }

    void write(const QByteArray& bytes, int mode)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    }
    QByteArray read() const
    {
        QFile f(path);
        // A missing or unreadable file reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int mode() const
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

// Only the line whose host, port, database and user all match may be touched.
TEST_F(PasswordFile, EveryOtherLineOfTheUserIsKeptAsItStands)
{
    // Comments, other entries, a password in Latin-1 and a Windows line end
    // are the user's: none of them may change.
    const QByteArray others1 = "# mes serveurs\nprod:5432:*:admin:s\xe9" "cret\n";
    // This line ends in CR LF and is followed by a blank line; both must come back byte for byte.
    const QByteArray others2 = "*:*:*:lecteur:lu\r\n\n# fin\n";
    write(others1 + "localhost:5433:quendal:qd:ancien\n" + others2, 0644);
    // The colon in the new password is written escaped, as nouveau\:mot, and
    // storedDatabasePassword unescapes it on reading.
    storeDatabasePassword("localhost", "5433", "quendal", "qd", "nouveau:mot");
    EXPECT_EQ(read(), others1 + "localhost:5433:quendal:qd:nouveau\\:mot\n" + others2);
    EXPECT_EQ(storedDatabasePassword("localhost", "5433", "quendal", "qd"), QStringLiteral("nouveau:mot"));
    // Readable by its owner alone, whatever it was before.
    EXPECT_EQ(mode(), 0600);

    // A new entry goes at the end; an empty password removes the entry.
    storeDatabasePassword("srv", "", "d", "u", "p");
    // The empty port was written as 5432, and the new line went after the user's last line.
    EXPECT_EQ(read(), others1 + "localhost:5433:quendal:qd:nouveau\\:mot\n" + others2 + "srv:5432:d:u:p\n");
    storeDatabasePassword("localhost", "5433", "quendal", "qd", QString());
    // Removing an entry drops its whole line, newline included, and keeps the other lines in their
    // order.
    EXPECT_EQ(read(), others1 + others2 + "srv:5432:d:u:p\n");
}

TEST_F(PasswordFile, AFailedWriteLeavesTheFormerFileWhole)
{
    const QByteArray former = "# mes serveurs\nprod:5432:*:admin:secret\nlocalhost:5433:quendal:qd:ancien\n";
    write(former, 0600);
    {
        testsupport::FileSizeLimit diskFull(16); // the new file cannot grow beyond 16 bytes
        // With the new file capped at 16 bytes, the write cannot complete, and
        // storeDatabasePassword must throw FileError.
        EXPECT_THROW(storeDatabasePassword("localhost", "5433", "quendal", "qd", "nouveau"), FileError);
    }
    EXPECT_EQ(read(), former);
    EXPECT_EQ(mode(), 0600);
    // The former bytes and mode are intact and the folder holds only pgpass, so any temporary copy
    // made for the write is removed when the write fails.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pgpass")});
}
