/*
 * Rebuilds the plants' daily rainfall rows for a period, or for one plant only, from the stored
 * measurements. The deletion and the averaged insert run inside one transaction that is committed
 * only after both succeed. A database error is caught and written to a log section rather than
 * thrown to the caller. The one-step progress indicator advances whether or not the rebuild
 * worked. The second overload only supplies the data module's connection.
 */
#include "engine/formulas/Rainfall.h"

#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::formulas {

void CalculPluvio(db::Connection& connection, const QString& aStep, const QDateTime& Debut, const QDateTime& Fin)
{
    // Both statements bind this one parameter set, so S_ID is added only when a plant is given.
    // Otherwise both filter texts stay empty and each statement covers every plant.
    db::Params params{{QStringLiteral("DEBUT"), Debut}, {QStringLiteral("FIN"), Fin}};
    QString ofPlant;
    QString ofPoint;
    if (!aStep.isEmpty()) {
        params.insert(QStringLiteral("S_ID"), aStep);
        // The deletion filters on the table's own S_ID, while the insert filters on the point's
        // CODE_OUVRAGE, which becomes that S_ID. Both must name the same plant, or rows would be
        // deleted and not written again.
        ofPlant = QStringLiteral(" AND (S_ID = :S_ID)");
        ofPoint = QStringLiteral(" AND (B.CODE_OUVRAGE = :S_ID)");
    }
    results::StepProgress progress(QString(), 1, QStringLiteral("Calcul : Pluviométrie"));
    try {
        // When either exec throws, control leaves this scope with the transaction never committed.
        db::Transaction transaction(connection);
        connection.exec(QStringLiteral("DELETE FROM T_PLUVIO_STEP WHERE (DATE_MESURE BETWEEN :DEBUT AND :FIN)") + ofPlant,
                        params);
        // Grouping by plant and day averages every matching result of the plant on that day. For
        // example, two points reading 4 and 6 give one row of 5.
        connection.exec(QStringLiteral("INSERT INTO T_PLUVIO_STEP (S_ID,DATE_MESURE,VALEUR) "
                                       "SELECT B.CODE_OUVRAGE AS S_ID,A.DATE_MESURE,AVG(A.VALEUR) AS VALEUR "
                                       "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                                       "AND (A.CODE_PARAM = '1553') AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
                                       "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                                       "AND (A.CODE_REM NOT IN ('0','5')) AND (A.QUALIF <> '2')")
                            + ofPoint + QStringLiteral(" GROUP BY B.CODE_OUVRAGE,A.DATE_MESURE"),
                        params);
        transaction.commit();
    } catch (const db::DbError& e) {
        // The report goes on with the rows the table held before; the
        // failure is told in the calculation log.
        results::CalcLogSection log(results::SectionShape{false, 30, {}, QStringLiteral("PLUVIOMETRIE"), 28});
        log.add(results::periodLine(Debut, Fin));
        log.add(results::errorLine(QStringLiteral("Erreur lors du calcul de T_PLUVIO_STEP"),
                                   {aStep.isEmpty() ? QStringLiteral("toutes les stations") : aStep}, e.message()));
        log.close();
    }
    // This is placed after the catch so the single step is counted on failure too.
    progress.step();
}

void CalculPluvio(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin)
{
    CalculPluvio(dataConnection(), aStep, Debut, Fin);
}

} // namespace quendal::formulas
