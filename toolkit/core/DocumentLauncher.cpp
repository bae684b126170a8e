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

} // namespace

bool SystemDocumentLauncher::open(const QString& path, QString* error)
{
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
        return true;
    if (error)
        *error = QStringLiteral("xdg-open introuvable");
    return false;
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
    g_launcher = l;
    return previous;
}

} // namespace quendal
