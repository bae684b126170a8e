/*
 * Holds the single process-wide Globals and tells the edition from the executable's file name.
 */
#include "shell/Globals.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quendal {

QString Globals::instanceSection() const
{
    // Instance 0 reads the section PATH; instance 2 reads PATH2.
    return Index == 0 ? QStringLiteral("PATH") : QStringLiteral("PATH%1").arg(Index);
}

Globals& globals()
{
    // A function-local static, built on the first call and shared by every later caller.
    static Globals g;
    return g;
}

bool IsVantorelEdition(const QString& executablePath)
{
    return QFileInfo(executablePath).fileName().toUpper().contains(QLatin1String("VANTOREL5"));
}

bool IsVantorelEdition()
{
    // Before a QCoreApplication exists, the path is read from the Linux /proc/self/exe link.
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return IsVantorelEdition(exe);
}

} // namespace quendal
