#pragma once

// Plant locks: a row of T_GEST_STEP marks a plant whose card is open ("C")
// or that an import is writing ("I") on a workstation. Every participant
// checks the table itself.
//
// Several copies of the program may run on one workstation (operators of one
// machine under their own accounts, or one program started twice): they all
// write rows under the same name. A row is removed only by the one that
// wrote it: a card's close removes its own row, an import's end the rows of
// its plants, and a start the rows of the copies no longer running. Each
// running copy holds its workstation (a shared advisory lock, for as long as
// its data connection lives), so a start knows whether another copy of the
// workstation runs; the server lets go of a copy that stopped, was killed or
// lost its machine.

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
// Removes the card's row of the plant: this workstation's, in state "C";
// failures are ignored.
void releasePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation);
// The start of a copy of the program: removes this workstation's rows when
// no other running copy holds the workstation (the rows are then those of
// copies no longer running), and holds the workstation from then on. Two
// copies starting at once remove the rows once. True when this start was
// alone and removed the rows; failures are ignored.
bool startOnWorkstation(db::Connection& c, const QString& workstation);
// Holds the workstation on a connection opened again during the run;
// failures are ignored.
void holdWorkstation(db::Connection& c, const QString& workstation);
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
// construction (acquirePlantLock), and its row removed when the guard dies
// if this opening took one, however the card ends (closed, an exception, an
// early return).
class PlantCardLock {
public:
    PlantCardLock(db::Connection& c, const QString& plantCode, const QString& workstation);
    ~PlantCardLock();
    PlantCardLock(const PlantCardLock&) = delete;
    PlantCardLock& operator=(const PlantCardLock&) = delete;

    const PlantLockResult& result() const { return m_result; }
    // Removes the row now (when this opening holds the lock); failures are ignored.
    void release();

private:
    db::Connection& m_connection;
    QString m_plantCode;
    QString m_workstation;
    PlantLockResult m_result;
};

// Locks the plants of an import: when any of them has a row, nothing is
// locked and the refusal text names the first one found (its name and its
// holder); otherwise an "I" row is written for each, atomically.
std::optional<QString> lockPlantsForImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation);
// Ends an import: removes the rows it took (the plants it locked, this
// workstation, state "I"), not the other rows of the workstation.
void unlockImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation);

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
