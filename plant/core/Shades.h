#pragma once

// The backgrounds that tell a verdict on the plant card's result tabs, by
// meaning; the windows turn them into colours (light green for conform,
// light orange for not conform, light red for a value above its limit, the
// window colour otherwise).

#include <QString>

namespace quendal::plant {

enum class Shade {
    Window,     // nothing to tell
    Conform,    // (204, 255, 204); (0, 191, 0) in a grid's selected row
    NotConform, // (255, 204, 153); (230, 115, 0) in a grid's selected row
    AboveLimit, // (255, 171, 171)
};

// A conformity code: "O" conform, "N" not conform, any other ("S" without
// object, "I" not decided, none) the window colour.
Shade shadeOfCode(const QString& code);

} // namespace quendal::plant
