#include "toolkit/core/DocumentLauncher.h"

#include <QProcess>

namespace quendal {

namespace {

SystemDocumentLauncher& systemLauncher()
{
    static SystemDocumentLauncher launcher;
    return launcher;
}

DocumentLauncher* g_launcher = nullptr;

// A printing that takes longer than this is given up.
constexpr int kPrintTimeoutMs = 5 * 60 * 1000;

} // namespace

bool SystemDocumentLauncher::open(const QString& path, QString* error)
{
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
        return true;
    if (error)
        *error = QStringLiteral("xdg-open introuvable");
    return false;
}

bool SystemDocumentLauncher::print(const QString& path, QString* error)
{
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("-p"), path});
    if (!soffice.waitForStarted()) {
        if (error)
            *error = QStringLiteral("soffice introuvable");
        return false;
    }
    if (!soffice.waitForFinished(kPrintTimeoutMs)) {
        soffice.kill();
        soffice.waitForFinished();
        if (error)
            *error = QStringLiteral("l'impression ne s'est pas terminée");
        return false;
    }
    if (soffice.exitStatus() != QProcess::NormalExit || soffice.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(soffice.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

DocumentLauncher& documentLauncher()
{
    return g_launcher ? *g_launcher : systemLauncher();
}

DocumentLauncher* installDocumentLauncher(DocumentLauncher* l)
{
    DocumentLauncher* previous = g_launcher;
    g_launcher = l;
    return previous;
}

} // namespace quendal
