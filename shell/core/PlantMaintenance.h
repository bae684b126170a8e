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

// Deletes the plant and everything attached to it (its collection system
// too when no other plant shares it), then its folder of reports. With
// `Verbose` the user is asked first. Returns the statements that failed.
QStringList SupprimeStation(const QString& aStep, bool Verbose);

// Gives the plant a new code in every table that holds it, moves its folder
// and renames the documents named after the old code. Nothing changes when
// the plant row itself cannot be rewritten. Returns false then.
bool changePlantCode(const QString& oldCode, const QString& newCode);

// Deletes the plant's and its collection system's non-computed values,
// events, untyped destinations and unused connections over the period, and
// the yearly reuse volumes of the years the period covers whole.
void DeleteDatas(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin, bool Verbose);

// Copies the plant's rows of one yearly table from one year to another.
// True when the source year had no row or at least one row was copied; false
// when the target year already has rows (told to the user with `Verbose`).
bool TaciteReconduction(const QString& aTableName, const QString& aStep, const QString& aField, int FromA, int ToA,
                        bool Verbose);

// Brings the plant's current capacity up to its latest yearly setting.
void UpdateCapNEH(const QString& aStep);

// The start-of-year renewal: when no local obligation exists for `year` and
// some exist for the year before, every plant's yearly rows are copied, then
// `calcul` recomputes everything for today. Returns whether it ran.
bool renewYearIfNeeded(int year, const std::function<void(const QDate& day)>& calcul);

} // namespace quendal
