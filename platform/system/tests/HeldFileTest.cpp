// A held file: one holder at a time, the others refused with the file left
// as it is; the hold goes with its holder, a killed process included.

#include "platform/system/HeldFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quendal;
using system::HeldFile;

namespace {

QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(HeldFileTest, OneHolderAtATimeAndTheOthersLeaveTheFileAsItIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("journal.log"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("avant\r\n");
    }

    HeldFile first;
    ASSERT_EQ(first.claim(path), HeldFile::Claim::Held);
    EXPECT_EQ(first.size(), 7);
    ASSERT_TRUE(first.append("un\r\n"));

    // Refused while it is held; nothing changes.
    HeldFile second;
    EXPECT_EQ(second.claim(path), HeldFile::Claim::Taken);
    EXPECT_FALSE(second.isHeld());
    EXPECT_FALSE(second.append("intrus\r\n"));
    EXPECT_FALSE(second.startBlock("intrus\r\n"));
    EXPECT_EQ(read(path), QByteArray("avant\r\nun\r\n"));

    // Let go: the next holder writes its block after it, an empty line
    // between them; a new file's block comes first.
    first.release();
    ASSERT_EQ(second.claim(path), HeldFile::Claim::Held);
    ASSERT_TRUE(second.startBlock("deux\r\n"));
    EXPECT_EQ(read(path), QByteArray("avant\r\nun\r\n\r\ndeux\r\n"));
    const QString other = dir.filePath(QStringLiteral("autre.log"));
    HeldFile fresh;
    ASSERT_EQ(fresh.claim(other), HeldFile::Claim::Held);
    ASSERT_TRUE(fresh.startBlock("seul\r\n"));
    EXPECT_EQ(read(other), QByteArray("seul\r\n"));

    // A folder that does not exist: a failure, with its reason.
    HeldFile missing;
    EXPECT_EQ(missing.claim(dir.filePath(QStringLiteral("absent/journal.log"))), HeldFile::Claim::Failed);
    EXPECT_FALSE(missing.errorString().isEmpty());
}

// While the file is held, another claim gets a file apart beside it: the
// first one nobody holds, written after what it holds, so that runs one
// after the other while the file is held share one file apart.
TEST(HeldFileTest, AClaimAsideWhileTheFileIsHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Import_B7_20240315.log"));
    const QString apart2 = dir.filePath(QStringLiteral("Import_B7_20240315_2.log"));
    HeldFile first;
    ASSERT_EQ(first.claimOrApart(path), HeldFile::Claim::Held);
    EXPECT_EQ(first.path(), path);
    ASSERT_TRUE(first.append("premier\r\n"));

    // "_2" exists already (another day's run left it): written after.
    {
        QFile left(apart2);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("ancien\r\n");
    }
    HeldFile second;
    ASSERT_EQ(second.claimOrApart(path), HeldFile::Claim::Held);
    EXPECT_EQ(second.path(), apart2);
    ASSERT_TRUE(second.startBlock("second\r\n"));
    // Held both: the next number.
    HeldFile third;
    ASSERT_EQ(third.claimOrApart(path), HeldFile::Claim::Held);
    EXPECT_EQ(third.path(), dir.filePath(QStringLiteral("Import_B7_20240315_3.log")));
    ASSERT_TRUE(third.startBlock("troisième\r\n"));
    // "_2" let go while the file is still held: taken again, not "_4".
    second.release();
    HeldFile fourth;
    ASSERT_EQ(fourth.claimOrApart(path), HeldFile::Claim::Held);
    EXPECT_EQ(fourth.path(), apart2);
    ASSERT_TRUE(fourth.startBlock("quatrième\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Import_B7_20240315_4.log"))));
    EXPECT_EQ(read(path), QByteArray("premier\r\n"));
    EXPECT_EQ(read(apart2), QByteArray("ancien\r\n\r\nsecond\r\n\r\nquatrième\r\n"));

    // Once it is let go, the file of that name again.
    first.release();
    HeldFile fifth;
    ASSERT_EQ(fifth.claimOrApart(path), HeldFile::Claim::Held);
    EXPECT_EQ(fifth.path(), path);
}

// Another process holds the file (another copy of the program): refused
// while it runs, free once it is killed.
TEST(HeldFileTest, AKilledHolderHoldsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("journal.log"));
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls that are safe after fork.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        const char ok = 'o';
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);

    HeldFile file;
    EXPECT_EQ(file.claim(path), HeldFile::Claim::Taken);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(file.claim(path), HeldFile::Claim::Held);
}

} // namespace
