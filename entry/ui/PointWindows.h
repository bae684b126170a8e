#pragma once

// Registers the measurement-point windows the plant card opens
// (cardWindows()): the kind of a new point, the plant's physical point
// editor and the label of a duplicated point.

namespace quendal {

void registerPointWindows();

// Registers the cards of the other kinds of points: the plant's logical and
// regulatory points, the collection system's physical points and its
// logical and regulatory points.
void registerPointCards();

} // namespace quendal
