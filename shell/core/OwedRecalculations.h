#pragma once

// Recalculations owed to plants: a plant card whose recalculation failed
// again when it closed leaves the plant marked, so that the next opening of
// its card with write access (or the general recalculation) runs it. The
// marks are kept in the program's INI file, section "RECALCUL", one key per
// plant: "<first day>;<last day>;<what first>" (days as yyyy-MM-dd; "P" for
// the plant's regulatory points, "R" for the collection system's).

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendal {

struct OwedRecalculation {
    QDate first;
    QDate last;
    bool regulatoryPoints = false;    // the plant's regulatory points first
    bool regulatoryPointsRes = false; // the collection system's first

    bool operator==(const OwedRecalculation&) const = default;
};

// What the plant is owed, nothing when it is owed nothing (or the INI file
// cannot be read).
std::optional<OwedRecalculation> owedRecalculation(const QString& plant);
// Marks the plant, widening what it was already owed. Raises FileError when
// the INI file cannot be written.
void oweRecalculation(const QString& plant, const OwedRecalculation& owed);
// Removes the plant's mark. Raises FileError when the INI file cannot be
// written.
void clearOwedRecalculation(const QString& plant);
// The plants marked, in the file's order.
QStringList plantsOwedRecalculation();

} // namespace quendal
