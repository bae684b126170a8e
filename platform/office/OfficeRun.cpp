/*
 * Builds the command lines of a headless print or conversion and runs one of them as a child
 * process in a process group of its own. start() adds the profile option in front, connects the
 * process's end and its failure to start, and sets an optional one-shot time limit. cancel(), the
 * time limit and the destructor record the reason in m_ending and kill the whole group.
 * processEnded() turns the exit status, the exit code, the output and the expected file into the
 * outcome. finish() then fixes that outcome once, drops the temporary profile and emits finished()
 * queued through the event loop.
 */
#include "platform/office/OfficeRun.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace quendal::office {

OfficeJob OfficeJob::print(const QString& document, const QString& program)
{
    OfficeJob job;
    job.program = program;
    job.arguments = {QStringLiteral("--headless"), QStringLiteral("-p"), document};
    return job;
}

OfficeJob OfficeJob::convert(const QString& document, const QString& format, const QString& outputFolder,
                             const QString& program)
{
    OfficeJob job;
    job.program = program;
    job.arguments = {QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                     QStringLiteral("--outdir"), outputFolder, document};
    // Only the part before the first ':' is the extension, so "pdf:writer_pdf_Export" expects a
    // ".pdf" file, and a format without ':' is taken whole.
    const QString extension = format.section(QLatin1Char(':'), 0, 0);
    // completeBaseName drops only the last suffix, so "Bilan été.ods" converted to "csv" into
    // "/out" expects "/out/Bilan été.csv".
    job.expectedOutput =
        QDir(outputFolder).filePath(QFileInfo(document).completeBaseName() + QLatin1Char('.') + extension);
    return job;
}

OfficeRun::OfficeRun(OfficeJob job, QObject* parent) : QObject(parent), m_job(std::move(job))
{
    // The arguments are copied so that start() can put the profile option in front without
    // changing what job() returns.
    m_arguments = m_job.arguments;
}

OfficeRun::~OfficeRun()
{
    if (isRunning()) {
        // The reason is set before the kill, so an end reported from here reads as Cancelled
        // rather than an abnormal exit; the wait is at most 3 s.
        m_ending = OfficeOutcome::Status::Cancelled;
        killGroup();
        m_process->waitForFinished(3000);
    }
}

void OfficeRun::start()
{
    // A second start() is ignored, even after a failure, so a run never launches twice.
    if (m_started)
        return;
    m_started = true;
    if (m_job.ownProfile) {
        QString folder = m_job.profileFolder;
        if (folder.isEmpty()) {
            // The XXXXXX part makes the folder's name unique; the folder is removed when m_profile
            // is reset in finish().
            m_profile = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quendal-office-XXXXXX"));
            // When the profile folder cannot be made, the run ends before any process exists, and
            // finished() still follows, queued.
            if (!m_profile->isValid())
                return finish(OfficeOutcome::Status::Failed,
                              QStringLiteral("dossier de profil temporaire impossible (%1)").arg(m_profile->errorString()));
            folder = m_profile->path();
        }
        // The suite takes the profile as a URL, so the folder's absolute path is turned into a
        // file URL.
        m_arguments.prepend(QStringLiteral("-env:UserInstallation=") +
                            QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()).toString());
    }

    m_process = new QProcess(this);
    // Output and errors share one channel, so outcome().output and the failure message hold both.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own: the suite's helpers end with it.
    m_process->setChildProcessModifier([] { ::setsid(); });
    connect(m_process, &QProcess::finished, this, [this] { processEnded(); });
    // Only FailedToStart ends the run here; any other error is left to processEnded() once the
    // process ends.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(OfficeOutcome::Status::Failed, QStringLiteral("%1 introuvable").arg(m_job.program));
    });
    if (m_job.timeLimitMs > 0) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // The process may have ended before this slot runs; then nothing is killed and the
            // outcome stays the process's own.
            if (!isRunning())
                return;
            m_ending = OfficeOutcome::Status::TimedOut;
            killGroup();
        });
        m_timer->start(m_job.timeLimitMs);
    }
    // The process starts only after every connection and the timer are in place, so no end or
    // failure is missed.
    m_process->start(m_job.program, m_arguments);
}

void OfficeRun::cancel()
{
    if (!isRunning())
        return;
    m_ending = OfficeOutcome::Status::Cancelled;
    killGroup();
}

bool OfficeRun::isRunning() const
{
    // This is false before start(), and also when the profile folder failed and no process was
    // made.
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 OfficeRun::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

bool OfficeRun::wait(int timeoutMs)
{
    if (m_outcome.status != OfficeOutcome::Status::NotFinished)
        return true;
    QEventLoop loop;
    connect(this, &OfficeRun::finished, &loop, &QEventLoop::quit);
    // With a negative timeout, only finished() quits the loop.
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // When the timeout quits the loop, the status is still NotFinished, so the call returns false.
    return m_outcome.status != OfficeOutcome::Status::NotFinished;
}

void OfficeRun::killGroup()
{
    const qint64 pid = m_process ? m_process->processId() : 0;
    // A negative pid signals the whole group that setsid made under the child's id, so the helpers
    // it started die too; kill() then covers the child itself.
    if (pid > 0)
        ::kill(pid_t(-pid), SIGKILL);
    if (m_process)
        m_process->kill();
}

void OfficeRun::processEnded()
{
    if (m_timer)
        m_timer->stop();
    m_outcome.exitCode = m_process->exitCode();
    m_outcome.output = m_process->readAll();
    // Whatever the program left running in its group goes with it.
    const OfficeOutcome::Status ending = m_ending;
    if (const qint64 pid = m_process->processId(); pid > 0)
        ::kill(pid_t(-pid), SIGKILL);

    using Status = OfficeOutcome::Status;
    // A reason the run chose itself comes before the exit status, because a killed process would
    // otherwise read as an abnormal exit.
    if (ending == Status::Cancelled)
        return finish(Status::Cancelled, QStringLiteral("annulé"));
    // The seconds are written in French notation, so 300000 ms gives "300" and 1500 ms gives
    // "1,5".
    if (ending == Status::TimedOut)
        return finish(Status::TimedOut, QStringLiteral("délai de %1 s dépassé")
                                            .arg(QLocale(QLocale::French, QLocale::France).toString(m_job.timeLimitMs / 1000.0)));
    if (m_process->exitStatus() != QProcess::NormalExit)
        return finish(Status::Failed, QStringLiteral("arrêt anormal de %1").arg(m_job.program));
    // A failing exit code reports what the program printed, trimmed; only a silent failure gets
    // the generic text with the code.
    if (m_outcome.exitCode != 0) {
        const QString said = QString::fromLocal8Bit(m_outcome.output).trimmed();
        return finish(Status::Failed, said.isEmpty() ? QStringLiteral("%1 a échoué (code %2)")
                                                           .arg(m_job.program)
                                                           .arg(m_outcome.exitCode)
                                                     : said);
    }
    if (!m_job.expectedOutput.isEmpty()) {
        const QFileInfo made(m_job.expectedOutput);
        // An empty file counts as a file that was not produced.
        if (!made.exists() || made.size() == 0)
            return finish(Status::Failed,
                          QStringLiteral("le fichier %1 n'a pas été produit").arg(made.fileName()));
    }
    finish(Status::Done, QString());
}

void OfficeRun::finish(OfficeOutcome::Status status, const QString& message)
{
    // Only the first outcome counts, so a later signal cannot overwrite one already set.
    if (m_outcome.status != OfficeOutcome::Status::NotFinished)
        return;
    if (m_timer)
        m_timer->stop();
    m_outcome.status = status;
    m_outcome.message = message;
    // Deleting the QTemporaryDir removes the temporary profile; a named profileFolder is never
    // held here, so it stays.
    m_profile.reset();
    // Told from the event loop, as a process's end is: the caller of
    // start() has always connected by then.
    QMetaObject::invokeMethod(this, &OfficeRun::finished, Qt::QueuedConnection);
}

} // namespace quendal::office
