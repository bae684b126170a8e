#pragma once

// Registers the measurement-point windows the plant card opens
// (cardWindows()): the kind of a new point, the plant's physical point
// editor and the label of a duplicated point.

namespace quendal {

void registerPointWindows();

} // namespace quendal
