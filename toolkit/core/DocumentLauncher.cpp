/*
 * Opens documents with the system's opener program, or with the launcher installed in its place.
 * documentLauncher returns the installed launcher when there is one, and otherwise a
 * SystemDocumentLauncher created on first use. installDocumentLauncher swaps the installed one and
 * hands back the former, so a caller can put it back. open starts the opener on the path and
 * follows it for a bounded time, turning a failed start or exit into a message in French.
 */
#include "toolkit/core/DocumentLauncher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace quendal {

namespace {

SystemDocumentLauncher& systemLauncher()
{
    static SystemDocumentLauncher launcher;
    return launcher;
}

DocumentLauncher* g_launcher = nullptr;

} // namespace

bool SystemDocumentLauncher::open(const QString& path, QString* error)
{
    // Only the opener's file name is shown in messages.
    const QString opener = QFileInfo(m_opener).fileName();
    // Owned by itself: deleted once it ends, whenever that is.
    auto* process = new QProcess;
    process->setProgram(m_opener);
    process->setArguments({path});
    // Standard error stays connected, so the opener's own explanation can be quoted on failure.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        if (error)
            *error = QStringLiteral("%1 introuvable").arg(opener);
        return false;
    }
    // The window stays painted while the opener is followed; the user's
    // clicks wait.
    const QDeadlineTimer deadline(kOpenerWaitMs);
    // Polls every 50 ms until the opener exits or kOpenerWaitMs runs out.
    while (process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process->waitForFinished(50);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // An opener still running at the deadline counts as having opened the document.
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // Success needs a normal exit with code 0; a crash and a non-zero code each get their own
    // message.
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!opened && error) {
        // xdg-open's own words (in English) come after ours.
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).simplified();
        *error = process->exitStatus() != QProcess::NormalExit
                     ? QStringLiteral("%1 s'est arrêté anormalement").arg(opener)
                     : QStringLiteral("aucun programme n'est disponible pour l'ouvrir, %1 a répondu : code %2%3")
                           .arg(opener)
                           .arg(process->exitCode())
                           .arg(said.isEmpty() ? QString() : QStringLiteral(", « %1 »").arg(said.left(300)));
    }
    delete process;
    return opened;
}

QString folderNotOpenedMessage(const QString& folder, const QString& reason)
{
    const QString text = QStringLiteral("Aucun programme n'a pu ouvrir le dossier %1 : ouvrez-le avec votre gestionnaire de "
                                        "fichiers.")
                             .arg(QDir::toNativeSeparators(folder));
    // A non-empty reason is appended on its own line, in parentheses.
    return reason.isEmpty() ? text : text + QStringLiteral("\n(%1)").arg(reason);
}

office::OfficeJob SystemDocumentLauncher::printJob(const QString& path)
{
    // A printing that takes longer than the job's limit (five minutes) is
    // given up.
    return office::OfficeJob::print(path, m_office);
}

DocumentLauncher& documentLauncher()
{
    return g_launcher ? *g_launcher : systemLauncher();
}

DocumentLauncher* installDocumentLauncher(DocumentLauncher* l)
{
    DocumentLauncher* previous = g_launcher;
    // Null brings back the system launcher.
    g_launcher = l;
    return previous;
}

} // namespace quendal
