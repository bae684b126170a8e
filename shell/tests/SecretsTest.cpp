#include "shell/core/IniFile.h"
#include "shell/core/Secrets.h"

#include "platform/testsupport/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;

TEST(Scrambling, TwoLettersPerCharacterAndBack)
{
    for (const QString& clear : {QString(), QStringLiteral("a"), QStringLiteral("Mot de passe é!"), QStringLiteral("QIRVO")}) {
        const QString s = Encrypt(clear);
        ASSERT_EQ(s.size(), clear.size() * 2);
        for (int i = 0; i < s.size(); i += 2) {
            EXPECT_TRUE(s[i].isUpper()) << s.toStdString();
            EXPECT_TRUE(s[i + 1].isLower()) << s.toStdString();
        }
        EXPECT_EQ(Decrypt(s), clear);
        EXPECT_EQ(isScrambled(s), !clear.isEmpty());
    }
    // Only the low 8 bits of a character are kept.
    EXPECT_EQ(Decrypt(Encrypt(QString(QChar(0x20AC)))), QString(QChar(0xAC)));
}

TEST(Hashing, RoundTripAndSaltedEachTime)
{
    const QString h1 = hashSecret(QStringLiteral("Kelo'Var"));
    const QString h2 = hashSecret(QStringLiteral("Kelo'Var"));
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(isSecretHash(h1));
    EXPECT_FALSE(h1.contains(QStringLiteral("Kelo")));
    EXPECT_TRUE(verifySecret(QStringLiteral("Kelo'Var"), h1));
    EXPECT_TRUE(verifySecret(QStringLiteral("Kelo'Var"), h2));
    EXPECT_FALSE(verifySecret(QStringLiteral("kelo'var"), h1));
    EXPECT_FALSE(verifySecret(QStringLiteral("Kelo'Var"), QStringLiteral("Kelo'Var")));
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
    for (const Case& c : cases) {
        EXPECT_EQ(checkAdministratorPassword(*c.ini, QString::fromUtf8(c.entry)), c.admin) << c.entry;
        EXPECT_EQ(checkAccessCode(*c.ini, QString::fromUtf8(c.entry)), c.access) << c.entry;
    }
}

TEST(AccessPrompts, ScrambledAdministratorPasswordIsReplacedByItsHash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    IniFile(path).writeString("PASSWORD", "ADMIN", Encrypt(QStringLiteral("Ancien")));
    EXPECT_FALSE(checkAdministratorPassword(path, QStringLiteral("QIRVO")));
    const QString stored = IniFile(path).readString("PASSWORD", "ADMIN");
    EXPECT_TRUE(isSecretHash(stored));
    EXPECT_TRUE(checkAdministratorPassword(path, QStringLiteral("Ancien")));
    EXPECT_FALSE(checkAdministratorPassword(path, QStringLiteral("ancien")));
}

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
