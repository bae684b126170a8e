#pragma once

// One run of the office suite without a window (LibreOffice "soffice
// --headless"): printing a document, converting it to another format. The
// run is a process of its own whose end is reported by a signal, so that a
// window waiting for it stays responsive; it can be cancelled, and it is
// given up after a time limit. Its outcome checks what the suite leaves
// behind: the exit status and code, and the file a conversion must make.
//
//     OfficeRun run(OfficeJob::print(path));
//     connect(&run, &OfficeRun::finished, ...);
//     run.start();
//     ...
//     if (!run.outcome().ok()) ... run.outcome().message ...
//
// The suite runs with a user profile of its own (LibreOffice's
// -env:UserInstallation), so that it never hands the work to a suite the
// user has open, nor two runs share a profile: a temporary folder removed
// after the run, unless the job names a folder to keep. The process and
// everything it starts form a process group of their own: a cancel or an
// expired time limit ends them all.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;
class QTimer;

namespace quendal::office {

struct OfficeJob {
    // The suite's program and its arguments (those of a print or a
    // conversion).
    QString program = QStringLiteral("soffice");
    QStringList arguments;
    // A user profile of the run's own: given first among the arguments as
    // -env:UserInstallation=<folder's URL>. `profileFolder` empty: a fresh
    // temporary folder, removed after the run.
    bool ownProfile = true;
    QString profileFolder;
    // Given up (and ended) after this many milliseconds; 0: no limit.
    int timeLimitMs = 5 * 60 * 1000;
    // A file the run must have made, not empty (a conversion's result);
    // empty: none is checked.
    QString expectedOutput;

    // Prints `document` on the default printer ("soffice --headless -p").
    static OfficeJob print(const QString& document, const QString& program = QStringLiteral("soffice"));
    // Converts `document` to `format` ("pdf", "xlsx", "docx", "csv"...) into
    // `outputFolder`; the file expected is the document's base name with the
    // format's extension (what comes before a ':' of `format`).
    static OfficeJob convert(const QString& document, const QString& format, const QString& outputFolder,
                             const QString& program = QStringLiteral("soffice"));
};

struct OfficeOutcome {
    enum class Status {
        NotFinished, // not started, or still running
        Done,        // exit code 0 and the output expected made
        Failed,      // could not start, crashed, exit code not 0, no output
        TimedOut,    // ended after the time limit
        Cancelled,   // ended by cancel()
    };
    Status status = Status::NotFinished;
    // Why it did not succeed, in French ("soffice introuvable", the suite's
    // own error output, "délai de 300 s dépassé"...); empty when done.
    QString message;
    int exitCode = -1;
    // What the program wrote (standard output and error).
    QByteArray output;
    bool ok() const { return status == Status::Done; }
};

class OfficeRun : public QObject {
    Q_OBJECT
public:
    explicit OfficeRun(OfficeJob job, QObject* parent = nullptr);
    // Ends the process and what it started when it still runs.
    ~OfficeRun() override;
    OfficeRun(const OfficeRun&) = delete;
    OfficeRun& operator=(const OfficeRun&) = delete;

    const OfficeJob& job() const { return m_job; }
    // The arguments given to the program (the profile option first).
    QStringList arguments() const { return m_arguments; }

    // Starts the process and returns at once; finished() follows, also for
    // a program that cannot start. A run starts once.
    void start();
    // Ends the process and everything it started; finished() follows with
    // Cancelled. Nothing when the run is over.
    void cancel();
    bool isRunning() const;
    // The process id while it runs (its process group's id too), 0 otherwise.
    qint64 processId() const;

    // Without a window (batch work, tests): runs the event loop until the
    // run is over, or `timeoutMs` (-1: no limit) passed. True when over.
    bool wait(int timeoutMs = -1);

    const OfficeOutcome& outcome() const { return m_outcome; }

signals:
    // The run is over; outcome() says how.
    void finished();

private:
    void processEnded();
    void finish(OfficeOutcome::Status status, const QString& message);
    void killGroup();

    OfficeJob m_job;
    QStringList m_arguments;
    std::unique_ptr<QTemporaryDir> m_profile;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    OfficeOutcome m_outcome;
    OfficeOutcome::Status m_ending = OfficeOutcome::Status::NotFinished; // why the process is being ended
    bool m_started = false;
};

} // namespace quendal::office
