/*
 * Checks SaveFile in a real temporary folder. The target keeps its old bytes and mode until
 * commit(), and a dropped or failed SaveFile leaves no extra file. Permissions come from the
 * replaced file, from the umask or from setPermissions(). A symbolic link is written through, and
 * folders or missing folders fail to open. files() lists hidden entries too, so a leftover
 * dot-named temporary file would show up.
 */
#include "platform/system/SaveFile.h"

#include "platform/testsupport/FileFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendal;

namespace {

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // chmod runs after writing so the process umask does not decide the mode.
    static void write(const QString& file, const QByteArray& bytes, mode_t mode = 0644)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(file).constData(), mode);
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int mode(const QString& file)
    {
        struct stat st {};
        // Keeps only the permission bits; -1 when the file cannot be stat'ed.
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SaveFileTest, TheTargetChangesOnlyAtTheCommit)
{
    write(path("f"), "ancien", 0640);
    {
        system::SaveFile f(path("f"));
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.write("nouveau"), 7);
        EXPECT_EQ(read(path("f")), QByteArray("ancien"));
        EXPECT_EQ(mode(f.temporaryFileName()), 0600); // nobody else reads it meanwhile
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(read(path("f")), QByteArray("nouveau"));
    EXPECT_EQ(mode(path("f")), 0640); // the permissions of the file it replaced
    EXPECT_EQ(files(), QStringList{"f"});

    // Dropped without commit: nothing changes, nothing is left.
    {
        system::SaveFile f(path("f"));
        ASSERT_TRUE(f.open());
        f.write("abandonné");
    }
    EXPECT_EQ(read(path("f")), QByteArray("nouveau"));
    EXPECT_EQ(files(), QStringList{"f"});
}

TEST_F(SaveFileTest, PermissionsOfANewFileAndChosenOnes)
{
    // With umask 022 the expected mode of a new file is 0666 & ~022 = 0644; the previous mask is
    // restored before the last check.
    const mode_t mask = ::umask(022);
    {
        system::SaveFile f(path("nouveau"));
        ASSERT_TRUE(f.open());
        f.write("x");
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(mode(path("nouveau")), 0644);
    write(path("secret"), "ancien", 0644);
    {
        system::SaveFile f(path("secret"));
        ASSERT_TRUE(f.open());
        // Set before any write, the temporary file is 0600 at once, and the committed file keeps
        // 0600 although the replaced one was 0644.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(mode(f.temporaryFileName()), 0600);
        f.write("mot de passe");
        ASSERT_TRUE(f.commit());
    }
    ::umask(mask);
    EXPECT_EQ(mode(path("secret")), 0600);
}

TEST_F(SaveFileTest, AWriteCutShortIsNeverCommitted)
{
    write(path("f"), "ancien");
    system::SaveFile f(path("f"));
    ASSERT_TRUE(f.open());
    {
        // Within this scope the 1000-byte write must fail as a whole with -1, and that failure
        // must still stop commit() afterwards.
        testsupport::FileSizeLimit diskFull(16);
        EXPECT_EQ(f.write(QByteArray(1000, 'x')), -1);
    }
    EXPECT_FALSE(f.errorString().isEmpty());
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(read(path("f")), QByteArray("ancien"));
    EXPECT_EQ(files(), QStringList{"f"});
}

TEST_F(SaveFileTest, ALinkKeepsPointingAtTheFileItNames)
{
    QDir(dir.path()).mkdir(QStringLiteral("vrai"));
    write(path("vrai/f"), "ancien");
    ASSERT_TRUE(QFile::link(path("vrai/f"), path("lien")));
    system::SaveFile f(path("lien"));
    ASSERT_TRUE(f.open());
    f.write("nouveau");
    ASSERT_TRUE(f.commit());
    // The link itself stays a link; the new bytes land in vrai/f.
    EXPECT_TRUE(QFileInfo(path("lien")).isSymLink());
    EXPECT_EQ(read(path("vrai/f")), QByteArray("nouveau"));
}

TEST_F(SaveFileTest, AFolderOrAMissingFolderCannotBeWritten)
{
    system::SaveFile folder(dir.path());
    EXPECT_FALSE(folder.open());
    system::SaveFile missing(path("absent/f"));
    EXPECT_FALSE(missing.open());
    // commit() after a failed open() is false.
    EXPECT_FALSE(missing.commit());
}
