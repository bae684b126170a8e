/*
 * Runs the journal writes in one db::Transaction and supplies the default recomputation callbacks.
 * saveInTransaction commits only a Saved outcome and turns a DbError into Failed, while
 * deleteInTransaction lets the error pass on uncommitted.
 */
#include "journal/core/Validation.h"

#include "engine/results/YearlyQuantities.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

namespace quendal::journal {

QString saveErrorMessage(const QString& databaseMessage)
{
    return QStringLiteral("Erreur d'enregistrement (%1)").arg(databaseMessage);
}

Validation saveInTransaction(db::Connection& connection, const std::function<Validation()>& body)
{
    try {
        db::Transaction transaction(connection);
        Validation outcome = body();
        // A refusal from body, such as KeyTaken, returns without commit, so deletions it already
        // made are not committed.
        if (outcome.saved())
            transaction.commit();
        return outcome;
    } catch (const db::DbError& e) {
        return Validation::refused(Validation::Status::Failed, saveErrorMessage(e.message()));
    }
}

void deleteInTransaction(db::Connection& connection, const std::function<void()>& body)
{
    db::Transaction transaction(connection);
    body();
    transaction.commit();
}

JournalComputations& journalComputations()
{
    // A function-local static built once; callers share it by reference, so every journal built
    // with the default uses these two engine routines.
    static JournalComputations computations{
        [](db::Connection& c, const QString& step, int first, int last) {
            results::UpdateSIAQteMS(c, step, first, last);
        },
        [](db::Connection& c, const QString& step, int first, int last) {
            results::UpdateSIAQteSP(c, step, first, last);
        },
    };
    return computations;
}

} // namespace quendal::journal
