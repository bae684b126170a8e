#pragma once

// What the journal windows share when they write: the outcome of a
// validation with its French message, the one transaction a validation or a
// deletion runs in, and the work a window starts when it closes after a
// change.
//
// A validation is atomic: the check that its key is free, the deletion of
// the entry it replaces, the connections found or created, its rows and the
// removal of the connections left without rows commit together. A refusal
// by the database rolls everything back and is told to the user with the
// database's message; the window keeps its entry.

#include "platform/db/Connection.h"

#include <QString>

#include <functional>

namespace quendal::journal {

inline constexpr char kNoValue[] = "Vous devez saisir au moins une valeur";
inline constexpr char kCodeRequired[] = "Le code de la station est obligatoire";
inline constexpr char kKeyTaken[] = "Il existe déjà des enregistrements pour cette date";
inline constexpr char kKeyTakenNature[] = "Il existe déjà des enregistrements pour cette date et cette nature de flux";

struct Validation {
    enum class Status {
        Saved,
        NoValue,      // every quantity is 0
        CodeRequired, // a quantity for a receiving plant without its code
        KeyTaken,     // the date (year, date and nature) holds another entry
        Failed,       // the database refused; nothing was written
    };
    Status status = Status::Saved;
    // The message shown to the user (empty when saved).
    QString message;

    bool saved() const { return status == Status::Saved; }
    static Validation refused(Status status, const QString& message) { return {status, message}; }
};

// "Erreur d'enregistrement (<the database's message>)".
QString saveErrorMessage(const QString& databaseMessage);

// Runs `body` in one transaction, committed when it returns Saved and
// rolled back otherwise. A database error rolls back and gives Failed with
// its message.
Validation saveInTransaction(db::Connection& connection, const std::function<Validation()>& body);

// Runs `body` in one transaction (a deletion of an entry and of the
// connections it leaves without rows); a database error rolls back and
// passes on.
void deleteInTransaction(db::Connection& connection, const std::function<void()>& body);

// The work the plant's sludge and by-product windows start when they close
// after a change, over the years changed: the plant's yearly sludge
// quantities (UpdateSIAQteMS) and by-product quantity (UpdateSIAQteSP). The
// windows of the collection system and of reuse start nothing.
struct JournalComputations {
    using YearSpan = std::function<void(db::Connection& connection, const QString& step, int firstYear, int lastYear)>;
    YearSpan sludgeQuantities;
    YearSpan byProductQuantities;
};

// The engine's routines.
JournalComputations& journalComputations();

} // namespace quendal::journal
