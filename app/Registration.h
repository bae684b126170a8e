#pragma once

namespace quendal {

// Installs the engine steps and registers the windows of every part of the
// program, once, before start-up. Each part has its own function in
// Registration.cpp.
void registerEverything();

} // namespace quendal
