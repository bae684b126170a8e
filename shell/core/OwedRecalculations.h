#pragma once

// Recalculations owed to plants: a plant card whose recalculation failed
// again when it closed leaves the plant marked, so that the next opening of
// its card with write access (or the general recalculation) runs it. The
// marks are kept in the program's INI file, section "RECALCUL", one key per
// plant: "<first day>;<last day>;<what first>" (days as yyyy-MM-dd; "P" for
// the plant's regulatory points, "R" for the collection system's).

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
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

// The marks of a run that stores data and recomputes after its commit (the
// imports): each plant whose data it changes is marked before the commit, so
// that a workstation dying before the recomputation leaves the plant owed
// it; once the plant's recomputation has succeeded, the mark is removed. A
// mark the plant had before the run is removed only when a recomputation of
// the run covered it (its span and what it computes first).
class RunOwedRecalculations {
public:
    // Marks the plant. Returns the error text when the INI file cannot be
    // written (empty when marked).
    QString owe(const QString& plant, const OwedRecalculation& owed);
    // The plant's recomputation succeeded; `covers` is what it computed in
    // the terms of a mark (nothing when it was less than a recalculation of
    // the plant over a span).
    void recomputed(const QString& plant, const std::optional<OwedRecalculation>& covers);
    // The plant's recomputation failed: its mark stays.
    void failed(const QString& plant);
    // Whether the run's mark of the plant was written.
    bool marked(const QString& plant) const { return m_marked.contains(plant); }
    // Removes the marks of the plants recomputed. Returns the error texts.
    QStringList settle();

private:
    QHash<QString, std::optional<OwedRecalculation>> m_before;
    QHash<QString, QList<OwedRecalculation>> m_covered;
    QSet<QString> m_marked;
    QSet<QString> m_recomputed;
    QSet<QString> m_failed;
};

} // namespace quendal
