#pragma once

// Maintenance of a plant as a whole: creation, deletion with everything that
// belongs to it, change of its code, deletion of its non-computed data over a
// period, and the tacit renewal of its yearly rows.
//
// The database has no foreign keys: these routines are the cascades. Each
// runs in one transaction with a savepoint per statement: a failing
// statement is skipped (and logged) and the others commit together.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

// Why a code cannot name a plant, or nothing: an empty code, or one that
// would not stay a folder of its own under the reports folder (".", "..", a
// path separator).
std::optional<QString> plantCodeProblem(const QString& code);

// The plant's folder under the reports folder, or nothing when the code
// cannot name a folder safely.
std::optional<QString> plantFolder(const QString& code);

// Writes a new plant's first rows (the plant, its discharge, its extra report
// parameters). Returns the message to show when the plant cannot be created.
std::optional<QString> createPlant(const QString& code, const QString& name);

// What a plant deletion did.
struct PlantDeletion {
    bool deleted = false;  // the plant row is gone (and its folder with it)
    QString refusal;       // why nothing was deleted: the plant is locked
    QStringList failures;  // "statement : message" of each statement skipped
};

// Deletes the plant and everything attached to it (its collection system
// too when no other plant shares it), then, once its row is gone for good,
// its folder of reports. With `Verbose` the user is asked first, and told
// when the plant cannot be deleted. A plant that a workstation or an import
// holds is not deleted: the check runs inside the deletion's transaction.
PlantDeletion SupprimeStation(const QString& aStep, bool Verbose);

// The deletion of SupprimeStation without its question and without the
// folder, inside the caller's transaction (its statements in a savepoint
// each): an import that replaces a plant deletes it in the transaction of
// its file, then removes the folder with removePlantFolder once that
// transaction is committed. The import rows of `importingWorkstation` (the
// lock the import took on the plant) do not keep the plant.
PlantDeletion deletePlantData(const QString& aStep, const QString& importingWorkstation = {});
// Deletes the plant's folder of reports with its files ("Courriers" first).
void removePlantFolder(const QString& aStep);

// Gives the plant a new code in every table that holds it, moves its folder
// and renames the documents named after the old code. Nothing changes, and
// `error` receives the reason in French, when the plant is locked, when its
// row cannot be rewritten or when its folder cannot be moved: database and
// folder always keep the same code. Returns false then (also for a new code
// equal to the old one, without a reason).
bool changePlantCode(const QString& oldCode, const QString& newCode, QString* error = nullptr);

// Deletes the plant's and its collection system's non-computed values,
// events, untyped destinations and unused connections over the period, and
// the yearly reuse volumes of the years the period covers whole.
void DeleteDatas(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin, bool Verbose);

// Copies the plant's rows of one yearly table from one year to another.
// True when the source year had no row or at least one row was copied; false
// when the target year already has rows (told to the user with `Verbose`).
// With `refusal`, that warning is put there instead of shown, for a caller
// inside a transaction to show it once the transaction is over.
bool TaciteReconduction(const QString& aTableName, const QString& aStep, const QString& aField, int FromA, int ToA,
                        bool Verbose, QString* refusal = nullptr);

// Brings the plant's current capacity up to its latest yearly setting. A
// failure is ignored and leaves the caller's transaction usable.
void UpdateCapNEH(const QString& aStep);

// The start-of-year renewal: when no local obligation exists for `year` and
// some exist for the year before, every plant's yearly rows are copied, then
// `calcul` recomputes everything for today. Returns whether it ran.
bool renewYearIfNeeded(int year, const std::function<void(const QDate& day)>& calcul);

} // namespace quendal
