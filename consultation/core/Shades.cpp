/*
 * Turns stored codes into the meanings the consultation grids show by colour: a compliance letter,
 * a measurement's finality and whether an event's row stands out.
 */
#include "consultation/core/Shades.h"

namespace quendal::consultation {

Compliance complianceOf(const QString& code)
{
    if (code.isEmpty())
        return Compliance::None;
    // Only the first character counts and case matters, so "Oui" is Conforme but "o" gives None.
    switch (code.at(0).unicode()) {
    case 'O': return Compliance::Conforme;
    case 'N': return Compliance::NonConforme;
    case 'R': return Compliance::Redhibitoire;
    case 'E': return Compliance::Exclu;
    case 'S': return Compliance::Annuelle;
    default: return Compliance::None;
    }
}

FinalityShade finalityShadeOf(const QString& finalite)
{
    bool ok = false;
    // Surrounding spaces are trimmed, so " 9 " is Inopine; a text that is not a number reads as 0
    // and falls to None.
    switch (finalite.trimmed().toInt(&ok)) {
    case 1: return ok ? FinalityShade::Autocontrol : FinalityShade::None;
    case 2: return FinalityShade::Bilan24;
    case 9: return FinalityShade::Inopine;
    case 11: return FinalityShade::Rsde;
    default: return FinalityShade::None;
    }
}

bool eventStandsOut(const QString& nature, const QString& declassEvt)
{
    // An exceptional event stands out when it counts; any other nature stands out when it is
    // discounted.
    if (nature == QLatin1String("E"))
        return declassEvt == QLatin1String("N");
    return declassEvt == QLatin1String("O");
}

} // namespace quendal::consultation
