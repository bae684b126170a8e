// The installation's own administrator password and access code: the
// writing function and the companion command quendal-set-password.

#include "shell/core/IniFile.h"
#include "shell/core/Secrets.h"

#include "platform/testsupport/QtPrinters.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quendal;

namespace {

// Raw bytes of a file, empty when it cannot be opened; used to prove that a refused change leaves
// the ini byte for byte as it was.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SetAccessSecret, TheHashWrittenIsWhatThePromptsAccept)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    // Written first so the test can check that setting both secrets keeps the rest of the ini.
    IniFile(ini).writeString("PATH", "DATABASE", "quendal");

    // Setting the administrator password removes the built-in one but leaves the access code at
    // its built-in value.
    setAccessSecret(ini, AccessSecret::Administrator, QStringLiteral("Station-2026"));
    const QString stored = IniFile(ini).readString("PASSWORD", "ADMIN");
    EXPECT_TRUE(isSecretHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Station")));
    EXPECT_TRUE(checkAdministratorPassword(ini, QStringLiteral("Station-2026")));
    EXPECT_FALSE(checkAdministratorPassword(ini, QStringLiteral("station-2026"))); // case-sensitive
    EXPECT_FALSE(checkAdministratorPassword(ini, QStringLiteral("QIRVO")));        // the built-in one is gone
    EXPECT_TRUE(checkAccessCode(ini, QStringLiteral("RZKQ")));                     // the access code is untouched

    // The entry here mixes cases, yet CODE9 and code9 both match afterwards, so access-code
    // matching ignores case whatever was entered.
    setAccessSecret(ini, AccessSecret::AccessCode, QStringLiteral("Code9"));
    EXPECT_TRUE(checkAccessCode(ini, QStringLiteral("CODE9")));
    EXPECT_TRUE(checkAccessCode(ini, QStringLiteral("code9")));
    EXPECT_FALSE(checkAccessCode(ini, QStringLiteral("RZKQ")));
    EXPECT_TRUE(checkAdministratorPassword(ini, QStringLiteral("Station-2026")));
    // The rest of the file is kept.
    EXPECT_EQ(IniFile(ini).readString("PATH", "DATABASE"), QStringLiteral("quendal"));
}

TEST(SetAccessSecret, RefusesWhatThePromptsCannotTake)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    IniFile(ini).writeString("PATH", "DATABASE", "quendal");
    const QByteArray before = contents(ini);

    // An entry of exactly kSecretMaxLength characters is allowed. The empty entry and one a
    // character longer are refused, by accessSecretProblem with a message and by setAccessSecret
    // with std::invalid_argument.
    const QString fifteen(kSecretMaxLength, QLatin1Char('x'));
    EXPECT_TRUE(accessSecretProblem(fifteen).isEmpty());
    for (const QString& refused : {QString(), fifteen + QLatin1Char('y')}) {
        EXPECT_FALSE(accessSecretProblem(refused).isEmpty());
        EXPECT_THROW(setAccessSecret(ini, AccessSecret::Administrator, refused), std::invalid_argument);
    }
    // None of the refused entries changed the ini.
    EXPECT_EQ(contents(ini), before);
}

namespace {

// Exit code of the command, or -1 when it did not exit normally, together with what it wrote to
// standard error.
struct CommandRun {
    int exitCode = -1;
    QString errors;
};

// Runs the command whose path the build supplies as QUENDAL_SET_PASSWORD and feeds input on
// standard input. It closes that input so a read past the last line sees end of input, and waits
// at most 30 seconds for the command to finish.
CommandRun setPassword(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(QUENDAL_SET_PASSWORD), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(SetPasswordCommand, AsksTwiceAndWritesWhatThePromptAccepts)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    IniFile(ini).writeString("PATH", "DATABASE", "quendal");

    // The password is typed twice, one line each. UTF-8 letters are accepted, and only the hash
    // reaches the file.
    CommandRun run = setPassword({QStringLiteral("ADMIN"), ini}, "Écluse-7\nÉcluse-7\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(checkAdministratorPassword(ini, QStringLiteral("Écluse-7")));
    EXPECT_FALSE(checkAdministratorPassword(ini, QStringLiteral("QIRVO")));
    EXPECT_FALSE(contents(ini).contains("Écluse"));

    // The kind of secret is read in any case, so acces names the access code just as ACCES does.
    run = setPassword({QStringLiteral("acces"), ini}, "bief\nbief\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(checkAccessCode(ini, QStringLiteral("BIEF")));
    EXPECT_FALSE(checkAccessCode(ini, QStringLiteral("RZKQ")));
}

TEST(SetPasswordCommand, ChangesNothingWhenTheEntriesAreWrong)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    IniFile(ini).writeString("PATH", "DATABASE", "quendal");
    const QByteArray before = contents(ini);
    const QString missing = dir.filePath(QStringLiteral("absent.ini"));

    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        int exitCode;
        const char* says;
    };
    // Mismatched entries, and input that ends after one line, both report that the entries differ.
    // Entry problems exit with 1; a bad command line exits with 2 and prints the usage text.
    // MASTER is not a kind the command accepts, and a missing ini is reported, not created.
    const Case cases[] = {
        {"entries differ", {"ADMIN", ini}, "Nouveau1\nNouveau2\n", 1, "Les deux saisies diffèrent"},
        {"input ends", {"ADMIN", ini}, "Nouveau1\n", 1, "Les deux saisies diffèrent"},
        {"empty", {"ADMIN", ini}, "\n\n", 1, "vide"},
        {"too long", {"ACCES", ini}, "0123456789abcdef\n0123456789abcdef\n", 1, "15 caractères"},
        {"unknown secret", {"MASTER", ini}, "x\nx\n", 2, "Usage"},
        {"no file", {"ADMIN"}, "x\nx\n", 2, "Usage"},
        {"missing file", {"ADMIN", missing}, "x\nx\n", 1, "introuvable"},
    };
    for (const Case& c : cases) {
        const CommandRun run = setPassword(c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.says))) << c.name << ": " << run.errors.toStdString();
    }
    // After every refused run the ini is unchanged and still accepts the built-in administrator
    // password.
    EXPECT_EQ(contents(ini), before);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(checkAdministratorPassword(ini, QStringLiteral("QIRVO")));
}
