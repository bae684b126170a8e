#pragma once

// What the overflow, collection-system and micropollutant part of the
// consultation gives the program: the window's tabs of the plant's
// overflows (F8), of its collection system's days (F9) and of its
// micropollutants (F10), and the yearly follow-up grids of the main
// window's "Suivi mesures". The program registers them at start-up.

namespace quendal {

struct ConsultationTabRegistry;
struct WindowRegistry;

// Puts the three tabs' factories into `registry`.
void addNetworkTabs(ConsultationTabRegistry& registry);

// Puts the follow-up grids of the plants and of the collection systems into
// `registry`, each shown as a modal window.
void addFollowUpWindows(WindowRegistry& registry);

} // namespace quendal
