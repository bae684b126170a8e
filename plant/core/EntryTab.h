#pragma once

// What the card's entry tab and reuse tab read: whether a work has a
// physical point with parameters (the monthly grids open only then), and
// the reuse indicators of a plant's year.

#include <QString>

#include <array>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// True when the work (the plant's S_ID, or its collection system's code)
// has a physical point that carries at least one parameter.
bool hasParametrisedPhysicalPoint(db::Connection& connection, const QString& code, bool collectionSystem);

// The uses of treated wastewater (T_REUT.TYPE_REUT), in the tab's order.
inline constexpr std::array<const char*, 6> kReuseTypes{"AGRI", "ARRO", "GOLF", "INDU", "NATU", "AUTR"};

struct ReuseIndicators {
    // Mean treated volume a day (m3) at the outflow localisations A4 and A8:
    // the year's measured flows (1552, raw fraction, finality "1", neither
    // not measured nor excluded) over the days of the year.
    double meanA4 = 0;
    double meanA8 = 0;
    // A8 in per cent of A4 (0 without flow at A4).
    double share = 0;
    // The volume of each use and its share of all reuse, in per cent.
    std::array<double, 6> volumes{};
    std::array<double, 6> shares{};
};

ReuseIndicators readReuseIndicators(db::Connection& connection, const QString& step, int year);

} // namespace quendal::plant
