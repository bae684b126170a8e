#pragma once

// Plant locks: a row of T_GEST_STEP marks a plant whose card is open ("C")
// or that an import is writing ("I") on a workstation. Every participant
// checks the table itself.
//
// A row belongs to the copy of the program that wrote it, not to its
// workstation: several copies may run on one workstation (operators of one
// machine under their own accounts, or one program started twice), and the
// workstation's name alone cannot tell them apart nor say whether one still
// runs. Each running copy holds, on its data connection, a session advisory
// lock on a key of its own, and its rows carry that key (CLE_COPIE). The
// server lets go of the lock when the connection ends (the copy closed,
// killed, or its machine gone once the server notices), so the database
// itself tells which rows still speak for a running copy. A row whose copy
// no longer runs, or that names none (an older version's, a restored
// dump's), locks nothing: whoever meets it treats it as absent, and the
// opening or import that meets it removes it. A row is removed only by the
// copy that wrote it (its card's close, its import's end), or by the
// unlocking of every plant, which names the live rows before it frees them.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

namespace db {
class Connection;
}

enum class PlantOpening {
    ReadWrite,        // no live row: this copy now holds the plant
    ReadOnly,         // another workstation has its card open
    RefusedOwnLock,   // a copy of this workstation has its card open
    RefusedImport,    // an import holds it, on any workstation
};

struct PlantLockResult {
    PlantOpening opening = PlantOpening::ReadWrite;
    QString holder;          // the workstation of the row found
    bool holdsLock = false;  // this opening inserted the row
};

// The key of the copy of the program that this connection belongs to: the
// one the connection holds, or else one it takes now (`wanted` first when
// given, as when the data connection opens again during a run), unique among
// the running copies. Raises db::DbError.
int holdCopy(db::Connection& c, int wanted = 0);

// Removes the plant's rows of copies no longer running, checks its first
// live row and, when there is none, inserts this copy's "C" row, as one
// atomic step: of two workstations opening the same plant at once, exactly
// one gets write access.
PlantLockResult acquirePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation);
// Removes the card's row of the plant that this connection's copy wrote (this
// workstation, state "C"); failures are ignored.
void releasePlantLock(db::Connection& c, const QString& plantCode, const QString& workstation);
// The start of a copy of the program: takes its key, then removes this
// workstation's rows whose copies no longer run, whatever other copies run
// on it (their rows stay). Two copies starting at once remove the rows
// once. True when this start removed rows; failures are ignored.
bool startOnWorkstation(db::Connection& c, const QString& workstation);
// True when the plant has a live lock row (it may then be neither deleted
// nor renamed).
bool isPlantLocked(db::Connection& c, const QString& plantCode);
// Inside the caller's transaction: waits for an opening or an import of the
// plant under way elsewhere and holds off new ones until the transaction
// ends, then returns the workstation of the plant's first live lock row, or
// nothing when the plant is free. A deletion or a code change checks this
// inside its own transaction, so no card opens on a plant going away. The
// import rows ("I") that this connection's copy wrote under
// `importingWorkstation`, when given, are the caller's own and do not count.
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

// Locks the plants of an import: removes their rows of copies no longer
// running; when any of them still has a row, nothing is locked and the
// refusal text names the first one found (its name, its holder, and whether
// a card or an import holds it: a row of `workstation`, another copy of the
// program running on it, is said to be "sur ce poste"); otherwise this copy's "I" row is written for each,
// atomically.
std::optional<QString> lockPlantsForImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation);
// The workstation of the running copy of the program whose connection holds
// the session advisory lock `key` (one number), as that copy's lock rows
// name it: nothing when no running copy holds it, or when that copy has no
// row that tells its workstation. Raises db::DbError.
std::optional<QString> workstationHoldingLock(db::Connection& c, qint64 key);
// Ends an import: removes the rows it took (the plants it locked, this
// workstation, state "I", written by this connection's copy), no other row.
void unlockImport(db::Connection& c, const QStringList& plantCodes, const QString& workstation);

// The main window's opening of a plant card: decides from the lock, tells
// the user, sets the access flags, runs `openCard` (code, page) when the card
// may open, then releases the lock this opening took. `reopenList` runs when
// the plant no longer exists, and after the card.
void ShowStation(const QString& aStation, int Page, const std::function<void(const QString&, int)>& openCard,
                 const std::function<void(const QString&)>& reopenList);

// The unlocking of every plant (`accessGranted` asks the local access code):
// removes the rows of copies no longer running, then asks; when live rows
// remain, the question names them, and "Oui" frees exactly those rows (a row
// written while the question was up stays, whatever its values), each found
// by its writer and its values, wherever a rewrite of the table has moved
// it. The end says what was done: a deletion that failed (nothing freed,
// the server's message), the named plants still held (the row itself, or
// one written again while the question was up), nothing freed because the
// rows named were gone meanwhile (their copies freed them), the rows freed
// all those of copies that ended while the question was up, or "Déblocage
// terminé.".
void unlockAllPlants(const std::function<bool()>& accessGranted);

} // namespace quendal
