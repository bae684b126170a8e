#pragma once

// Recalculations owed to plants: a plant whose data changed and whose
// results were not computed again from it (its card's recalculation failed
// again when it closed, an import's recomputation failed or its workstation
// died before it) is marked, so that the next opening of its card with write
// access on any workstation, or the general recalculation, runs it. The
// marks live in the shared database, table T_RECALCUL_DU, one row per plant:
// the span of days to recompute, whether the plant's (CALC_PT_STEP) or the
// collection system's (CALC_PT_RES) regulatory points come first ("O" or
// "N"), the workstation that wrote it last and when, and a generation that
// every write changes.
//
// A mark is written on the connection of the data it concerns, inside its
// transaction when one is open, so that it commits with them. Writing widens
// what the plant was owed in one statement, whatever another workstation
// wrote meanwhile. A recomputation removes a mark only as it read it (same
// generation): a mark another workstation widened since stays.
//
// Older programs kept the marks in the workstation's INI file, section
// "RECALCUL", one key per plant: "<first day>;<last day>;<what first>" (days
// as yyyy-MM-dd; "P" for the plant's regulatory points, "R" for the
// collection system's). Start-up moves them into the database.

#include "platform/db/Connection.h"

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

// A plant's mark as the database holds it.
struct OwedMark {
    QString plant;
    OwedRecalculation owed;
    QString generation; // changed by every write of the mark
};

// What the plant is owed, nothing when it is owed nothing. Raises DbError.
std::optional<OwedRecalculation> owedRecalculation(db::Connection& c, const QString& plant);
// The plant's mark, nothing when it has none. Raises DbError.
std::optional<OwedMark> owedMark(db::Connection& c, const QString& plant);
// Every mark, by plant code. Raises DbError.
QList<OwedMark> owedMarks(db::Connection& c);
// The plants marked, by code. Raises DbError.
QStringList plantsOwedRecalculation(db::Connection& c);

// Marks the plant, widening what it was already owed, by `workstation`
// (this workstation's name when empty); returns the mark as it now stands.
// Raises DbError (inside a transaction, the transaction is then in error).
OwedMark oweRecalculation(db::Connection& c, const QString& plant, const OwedRecalculation& owed,
                          const QString& workstation = {});
// Removes the mark when it is still the one read or written (its
// generation): true when removed. Raises DbError.
bool clearOwedRecalculation(db::Connection& c, const OwedMark& mark);

// What moving the marks of an INI file did: the number of marks moved, and
// the keys dropped because they name no plant of the database (not a plant
// code, or a plant deleted since): nothing is left to recompute for them.
struct IniOwedMove {
    int moved = 0;
    QStringList dropped;
};

// Moves the marks of the INI file at `iniPath` (section "RECALCUL") into the
// database in one transaction, widening those it already holds, then
// removes every key from the file: those moved, those dropped, and those
// whose value does not read (they were owed nothing). Raises DbError when
// the database refuses them (the file keeps them all), FileError when the
// file cannot be written (the database has them: moving them again changes
// nothing).
IniOwedMove moveIniOwedRecalculations(db::Connection& c, const QString& iniPath);

// The marks of a run that stores data and recomputes after its commit (the
// imports): each plant whose data it changes is marked inside the
// transaction that stores them, so that the mark commits with the data and a
// workstation dying before the recomputation leaves the plant owed it; once
// the plant's recomputation has succeeded, the mark is removed. A mark the
// plant had before the run is removed only when a recomputation of the run
// covered it (its span and what it computes first).
class RunOwedRecalculations {
public:
    // `workstation`: the name the marks are written under (this
    // workstation's when empty).
    explicit RunOwedRecalculations(QString workstation = {}) : m_workstation(std::move(workstation)) {}

    // Marks the plant on the connection, inside the transaction of the data.
    // Raises DbError: the transaction is then in error and must not commit.
    void owe(db::Connection& c, const QString& plant, const OwedRecalculation& owed);
    // The plant's recomputation succeeded; `covers` is what it computed in
    // the terms of a mark (nothing when it was less than a recalculation of
    // the plant over a span).
    void recomputed(const QString& plant, const std::optional<OwedRecalculation>& covers);
    // The plant's recomputation failed: its mark stays.
    void failed(const QString& plant);
    // Whether the run's mark of the plant was written.
    bool marked(const QString& plant) const { return m_generation.contains(plant); }
    // After the commit: removes the marks of the plants recomputed, each as
    // the run left it. Returns the error texts.
    QStringList settle(db::Connection& c);

private:
    QString m_workstation;
    QHash<QString, std::optional<OwedRecalculation>> m_before;
    QHash<QString, QString> m_generation; // the generation of the run's last write
    QHash<QString, QList<OwedRecalculation>> m_covered;
    QSet<QString> m_recomputed;
    QSet<QString> m_failed;
};

} // namespace quendal
