/*
 * Keeps grid layouts as UTF-8 text files, named by the caller, in one folder, by default "Quendal"
 * under the user's generic configuration location. layoutFolder returns a replaceable function,
 * and every read and write asks it for the folder again, so a replacement takes effect on the next
 * call.
 */
#include "consultation/core/GridLayouts.h"

#include "platform/system/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quendal::consultation {

namespace {

QString defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quendal");
}

QString pathOf(const QString& fileName)
{
    return QDir(layoutFolder()()).filePath(fileName);
}

} // namespace

std::function<QString()>& layoutFolder()
{
    // The static is initialised once, and returning it by reference lets a caller assign another
    // folder function.
    static std::function<QString()> folder = defaultFolder;
    return folder;
}

std::optional<QString> readLayout(const QString& fileName)
{
    QFile f(pathOf(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // A read error after opening counts as no layout rather than a partial text.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

bool writeLayout(const QString& fileName, const QString& layout)
{
    // The folder is created on every write; a failed creation, a short write or a failed commit
    // each return false.
    if (!QDir().mkpath(layoutFolder()()))
        return false;
    const QByteArray bytes = layout.toUtf8();
    system::SaveFile f(pathOf(fileName));
    if (!f.open() || f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

} // namespace quendal::consultation
