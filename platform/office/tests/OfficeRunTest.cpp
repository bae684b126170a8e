// The runs of the office suite: fake suites (small shell scripts) for every
// way a run ends, and one real conversion by LibreOffice.

#include "platform/office/OfficeRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quendal::office;
using Status = OfficeOutcome::Status;

namespace {

class OfficeRunTest : public ::testing::Test {
protected:
    // A fake suite: a shell script of `body`.
    QString suite(const QString& name, const QString& body)
    {
        // Writes the body after a shell line and makes the file executable by its owner, so it can
        // be run as the suite.
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static OfficeJob job(const QString& program, const QStringList& arguments = {})
    {
        // Sets only the program and its arguments; each case changes the other fields it needs.
        OfficeJob j;
        j.program = program;
        j.arguments = arguments;
        return j;
    }
    // True when the process is gone (or only waits to be reaped).
    static bool gone(qint64 pid)
    {
        // Reads the Linux process table. No stat file means the pid no longer exists.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // The state letter follows ") " after the command name. lastIndexOf is used because the
        // name inside the parentheses may itself contain ')'. "Z" is a zombie waiting to be
        // reaped.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(OfficeRunTest, EveryWayARunEnds)
{
    struct Case {
        const char* name;
        OfficeJob job;
        Status status;
        QString message;
    };
    // Exits cleanly but writes nothing; with expectedOutput set, the run must still count as
    // failed.
    OfficeJob noFile = job(suite("quiet", "exit 0"));
    noFile.ownProfile = false;
    noFile.expectedOutput = dir.filePath(QStringLiteral("rapport.pdf"));
    OfficeJob slow = job(suite("slow", "sleep 30"));
    // 300 ms against a 30 s sleep. The message expected below shows it as "0,3 s", converted to
    // seconds with a decimal comma.
    slow.timeLimitMs = 300;
    // Expected messages: a failing script's standard error when it printed one, otherwise its exit
    // code; the program path for a crash by signal or a missing program.
    const Case cases[] = {
        {"done", job(suite("done", "echo imprimé")), Status::Done, QString()},
        {"a refusal, with what the suite said", job(suite("refuses", "echo 'imprimante absente' >&2; exit 3")),
         Status::Failed, QStringLiteral("imprimante absente")},
        {"a refusal without a word", job(suite("mute", "exit 4")), Status::Failed,
         QStringLiteral("%1 a échoué (code 4)").arg(dir.filePath(QStringLiteral("mute")))},
        {"a crash", job(suite("crash", "kill -SEGV $$")), Status::Failed,
         QStringLiteral("arrêt anormal de %1").arg(dir.filePath(QStringLiteral("crash")))},
        {"no program", job(dir.filePath(QStringLiteral("absent"))), Status::Failed,
         QStringLiteral("%1 introuvable").arg(dir.filePath(QStringLiteral("absent")))},
        {"the output missing", noFile, Status::Failed, QStringLiteral("le fichier rapport.pdf n'a pas été produit")},
        {"the time limit", slow, Status::TimedOut, QStringLiteral("délai de 0,3 s dépassé")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfficeRun run(c.job);
        // Counts finished signals, so the test can check both when and how often the signal is
        // emitted.
        QSignalSpy ended(&run, &OfficeRun::finished);
        QElapsedTimer clock;
        clock.start();
        run.start();
        EXPECT_EQ(ended.size(), 0); // told from the event loop, never within start()
        // Each case must end well within the ten-second wait.
        ASSERT_TRUE(run.wait(10000));
        // Under five seconds proves the slow script was stopped at its limit, not left to sleep
        // its 30 s.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(run.outcome().status, c.status);
        EXPECT_EQ(run.outcome().message, c.message);
        EXPECT_EQ(run.outcome().ok(), c.status == Status::Done);
        EXPECT_FALSE(run.isRunning());
        // Delivers the queued finished signal; exactly one must arrive.
        QCoreApplication::processEvents();
        EXPECT_EQ(ended.size(), 1);
    }
}

TEST_F(OfficeRunTest, ARunHasAProfileOfItsOwnRemovedAfterIt)
{
    // The script says whether the profile folder of its first argument
    // exists while it runs.
    const QString program = suite("profile", R"(folder="${1#-env:UserInstallation=file://}"
[ -d "$folder" ] && echo "profil $folder"
shift
echo "$@")");
    OfficeRun run(OfficeJob::print(QStringLiteral("/tmp/liste.xlsx"), program));
    run.start();
    ASSERT_TRUE(run.wait(10000));
    ASSERT_TRUE(run.outcome().ok()) << run.outcome().message.toStdString();
    const QStringList lines = QString::fromUtf8(run.outcome().output).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    ASSERT_TRUE(lines[0].startsWith(QStringLiteral("profil /"))) << lines[0].toStdString();
    // Drops the seven characters of "profil " to get the folder, which must be removed once the
    // run is over.
    EXPECT_FALSE(QFileInfo::exists(lines[0].mid(7)));
    EXPECT_EQ(lines[1], QStringLiteral("--headless -p /tmp/liste.xlsx"));

    // A folder named by the job is used and kept.
    OfficeJob kept = OfficeJob::print(QStringLiteral("/tmp/liste.xlsx"), program);
    // With profileFolder set, the run uses that folder and leaves it in place afterwards.
    kept.profileFolder = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(kept.profileFolder);
    OfficeRun again(kept);
    again.start();
    ASSERT_TRUE(again.wait(10000));
    EXPECT_TRUE(again.outcome().output.startsWith("profil " + kept.profileFolder.toUtf8()));
    EXPECT_TRUE(QFileInfo::exists(kept.profileFolder));
}

TEST_F(OfficeRunTest, ACancelEndsTheSuiteAndWhatItStarted)
{
    // The suite starts a helper of its own, as LibreOffice does, and waits.
    const QString helperPid = dir.filePath(QStringLiteral("helper.pid"));
    // The script starts a background sleep, records its pid in a file and waits for it. Cancelling
    // must therefore stop a process the suite itself started.
    OfficeJob j = job(suite("waits", QStringLiteral("sleep 30 &\necho $! > %1\nwait").arg(helperPid)));
    j.ownProfile = false;
    OfficeRun run(j);
    run.start();
    // Waits until the script has written the helper's pid, so the helper surely exists before the
    // cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(helperPid).size() > 0; }, 5000));
    const qint64 pid = run.processId();
    EXPECT_GT(pid, 0);
    QFile f(helperPid);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 helper = f.readAll().trimmed().toLongLong();
    // The helper must still be alive; otherwise the checks after the cancel would prove nothing.
    ASSERT_FALSE(gone(helper));

    QElapsedTimer clock;
    clock.start();
    // The cancel must end the run within two seconds, well before the helper's 30 s sleep.
    run.cancel();
    ASSERT_TRUE(run.wait(5000));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(run.outcome().status, Status::Cancelled);
    EXPECT_EQ(run.outcome().message, QStringLiteral("annulé"));
    // The helper may take a moment to disappear, so its absence is polled for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone(helper); }, 2000));
    EXPECT_TRUE(gone(pid));
    // Cancelling a finished run changes nothing; the outcome stays Cancelled.
    run.cancel(); // over: nothing
    EXPECT_EQ(run.outcome().status, Status::Cancelled);
}

// The real suite, with a profile of its own: a sheet converted and read
// back as text.
TEST_F(OfficeRunTest, LibreOfficeConvertsADocument)
{
    // Needs LibreOffice installed. The CSV goes to xlsx and back to CSV, each run with a profile
    // of its own.
    const QString source = dir.filePath(QStringLiteral("valeurs.csv"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("code;valeur\n1313;12,5\n");
    f.close();
    const QString out = dir.filePath(QStringLiteral("sortie"));
    OfficeRun toSheet(OfficeJob::convert(source, QStringLiteral("xlsx"), out));
    // The expected output is the target folder plus the source's base name with the new extension.
    EXPECT_EQ(toSheet.job().expectedOutput, QDir(out).filePath(QStringLiteral("valeurs.xlsx")));
    toSheet.start();
    // The long wait leaves room for LibreOffice's start-up.
    ASSERT_TRUE(toSheet.wait(120000));
    ASSERT_TRUE(toSheet.outcome().ok()) << toSheet.outcome().message.toStdString();

    const QString back = dir.filePath(QStringLiteral("retour"));
    OfficeRun toText(OfficeJob::convert(toSheet.job().expectedOutput, QStringLiteral("csv"), back));
    toText.start();
    ASSERT_TRUE(toText.wait(120000));
    ASSERT_TRUE(toText.outcome().ok()) << toText.outcome().message.toStdString();
    QFile csv(toText.job().expectedOutput);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The header line and the one data line must both come back: two lines.
    EXPECT_EQ(csv.readAll().trimmed().split('\n').size(), 2);
}

int main(int argc, char** argv)
{
    // QSignalSpy and processEvents need an application object, which must exist before any test
    // runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
