/*
 * Gives the INI section name of the instance and holds the single Globals object.
 */
#include "shell/core/Globals.h"

namespace quendal {

QString Globals::instanceSection() const
{
    // For example, Index 3 gives "PATH3".
    return Index == 0 ? QStringLiteral("PATH") : QStringLiteral("PATH%1").arg(Index);
}

Globals& globals()
{
    static Globals g;
    return g;
}

} // namespace quendal
