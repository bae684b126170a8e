/*
 * Maps a conformity code to a Shade by its first letter: "O", "N", or the window colour for
 * anything else.
 */
#include "plant/core/Shades.h"

namespace quendal::plant {

Shade shadeOfCode(const QString& code)
{
    if (code.startsWith(QLatin1Char('O')))
        return Shade::Conform;
    if (code.startsWith(QLatin1Char('N')))
        return Shade::NotConform;
    return Shade::Window;
}

} // namespace quendal::plant
