#include "reports/core/Templates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

namespace quendal::reports {

namespace {

const QString kResources = QStringLiteral(":/templates/");

} // namespace

QStringList shippedTemplates()
{
    return QDir(kResources).entryList(QDir::Files, QDir::Name);
}

bool installShippedTemplate(const QString& folder, const QString& fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return false;
    const QString target = folder + fileName;
    if (QFileInfo::exists(target))
        return false;
    QFile shipped(kResources + fileName);
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = shipped.readAll();
    QDir().mkpath(folder);
    // Written whole beside the target, then linked to its name: the link
    // fails when a file of that name appeared meanwhile, which stays.
    QTemporaryFile out(folder + QStringLiteral(".quendal-modele-XXXXXX"));
    if (!out.open() || out.write(bytes) != bytes.size() || !out.flush())
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return ::link(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace quendal::reports
