#pragma once

// The keys the grids of the plant card share (the points grid, the yearly
// dimensions and the local obligations): Enter runs the grid's double-click
// action, Insert its Add button and Delete its Delete button, each only when
// that button is enabled and visible.

#include <functional>

class QAbstractButton;

namespace quendal {

// True when the key was one of the three and was taken (even when its button
// was disabled or hidden: the grid does nothing else with it).
bool GridKeyDown(int key, const std::function<void()>& doubleClick, QAbstractButton* addButton,
                 QAbstractButton* removeButton);

} // namespace quendal
