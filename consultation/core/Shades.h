#pragma once

// What the rows of the consultation grids mean by their colour; the windows
// turn each meaning into its colour (the legends show the same ones).

#include <QString>

namespace quendal::consultation {

// A day's compliance code of the daily results, by its first letter.
enum class Compliance {
    None,         // any other letter, a lower-case one, or no code: the grid's colours
    Conforme,     // "O": (204, 255, 204), selected (0, 191, 0)
    NonConforme,  // "N": (255, 204, 153), selected (230, 115, 0)
    Redhibitoire, // "R": (255, 171, 171), selected (230, 0, 0)
    Exclu,        // "E": (255, 255, 153), selected (193, 193, 0)
    Annuelle,     // "S": the window colour, selected the highlight colour
};
Compliance complianceOf(const QString& code);

// A measurement's finality as the measurement lists colour it.
enum class FinalityShade {
    None,        // another finality: the grid's colour
    Autocontrol, // "1": the window colour
    Bilan24,     // "2": (191, 255, 191)
    Inopine,     // "9": (255, 217, 255)
    Rsde,        // "11": (255, 171, 171)
};
FinalityShade finalityShadeOf(const QString& finalite);

// True when an event's row is light orange (255, 204, 153): an exceptional
// event (type nature "E") that counts (DECLASS_EVT "N"), or another event
// that is discounted ("O").
bool eventStandsOut(const QString& nature, const QString& declassEvt);

} // namespace quendal::consultation
