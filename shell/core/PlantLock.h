#pragma once

// Plant locks: a row of T_GEST_STEP marks a plant whose card is open ("C")
// or that an import is writing ("I") on a workstation. Every participant
// checks the table itself.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

namespace db {
class Connection;
}

enum class PlantOpening {
    ReadWrite,        // no row: this workstation now holds the plant
    ReadOnly,         // another workstation has its card open
    RefusedOwnLock,   // this workstation holds it already
    RefusedImport,    // an import holds it
};

struct PlantLockResult {
    PlantOpening opening = PlantOpening::ReadWrite;
    QString holder;          // the workstation of the row found
    bool holdsLock = false;  // this opening inserted the row
};

// Checks the plant's first lock row and, when there is none, inserts this
// workstation's "C" row, as one atomic step: of two workstations opening the
// same plant at once, exactly one gets write access.
PlantLockResult acquirePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation);
// Removes every lock row of the plant; failures are ignored.
void releasePlantLock(db::Connection& c, const QString& plantCode);
// Removes this workstation's rows (start-up); failures are ignored.
void removeWorkstationLocks(db::Connection& c, const QString& workstation);
// True when the plant has a lock row (it may then be neither deleted nor renamed).
bool isPlantLocked(db::Connection& c, const QString& plantCode);
// Inside the caller's transaction: waits for an opening or an import of the
// plant under way elsewhere and holds off new ones until the transaction
// ends, then returns the workstation of the plant's first lock row, or
// nothing when the plant is free. A deletion or a code change checks this
// inside its own transaction, so no card opens on a plant going away. The
// import rows ("I") of `importingWorkstation`, when given, are the caller's
// own and do not count.
std::optional<QString> plantLockHolder(db::Connection& c, const QString& plantCode,
                                       const QString& importingWorkstation = {});

// The lock of an opened card for the life of the guard: taken at
// construction (acquirePlantLock), and the plant's rows removed when the
// guard dies if this opening took one, however the card ends (closed, an
// exception, an early return).
class PlantCardLock {
public:
    PlantCardLock(db::Connection& c, const QString& plantCode, const QString& workstation);
    ~PlantCardLock();
    PlantCardLock(const PlantCardLock&) = delete;
    PlantCardLock& operator=(const PlantCardLock&) = delete;

    const PlantLockResult& result() const { return m_result; }
    // Removes the rows now (when this opening holds the lock); failures are ignored.
    void release();

private:
    db::Connection& m_connection;
    QString m_plantCode;
    PlantLockResult m_result;
};

// Locks the plants of an import: when any of them has a row, nothing is
// locked and the refusal text names the first one found (its name and its
// holder); otherwise an "I" row is written for each, atomically.
std::optional<QString> lockPlantsForImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation);
// Ends an import: removes this workstation's rows.
void unlockImport(db::Connection& c, const QString& workstation);

// The main window's opening of a plant card: decides from the lock, tells
// the user, sets the access flags, runs `openCard` (code, page) when the card
// may open, then releases the lock this opening took. `reopenList` runs when
// the plant no longer exists, and after the card.
void ShowStation(const QString& aStation, int Page, const std::function<void(const QString&, int)>& openCard,
                 const std::function<void(const QString&)>& reopenList);

// The unlocking of every plant, after the local access code and a
// confirmation (`accessGranted` asks the code).
void unlockAllPlants(const std::function<bool()>& accessGranted);

} // namespace quendal
