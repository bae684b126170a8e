// Replace mode: before the transfers, the rows an earlier import (or a user,
// for events and reuse volumes) stored for a staged work over the span its
// staged rows cover are deleted, so that the transfers bring them again from
// the file. Sludge and by-product rows typed by users (SAISIE other than
// "N") are kept, and so are the connections they use.

#include "exchange/sandre/core/ImportTransfers.h"
#include "exchange/sandre/core/ImportRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::sandre {

namespace {

struct Step {
    QString table;        // named in the progress line
    QString span;         // first and last staged date (or year) of the work
    QStringList deletes;  // run in order when the span is not empty
};

// Every nature the destination transfer writes to T_SOUS_PRODUITS.
const QString kByProducts = QStringLiteral("(NATURE_FLUX <> '2')");

QList<Step> plantSteps()
{
    return {
        {QStringLiteral("T_EVENEMENT"),
         QStringLiteral("SELECT MIN(DATE_EV),MAX(DATE_EV) FROM P_EVENEMENT WHERE (CODE_OUVR = :OUVRAGE) AND "
                        "(TYPE_OUVRAGE_LOC = :TYPE)"),
         {QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :OUVRAGE) AND (TYPE_OUVRAGE = 'STEP') AND "
                         "(TYPE_OUVRAGE_LOC = :TYPE) AND (DATE_EV BETWEEN :D1 AND :D2)")}},
        {QStringLiteral("T_REUT"),
         QStringLiteral("SELECT MIN(ANNEE),MAX(ANNEE) FROM P_REUT WHERE (S_ID = :OUVRAGE) AND (TYPE_OUVRAGE_LOC = :TYPE) "
                        "AND (ANNEE > 0)"),
         {QStringLiteral("DELETE FROM T_REUT WHERE (S_ID = :OUVRAGE) AND (TYPE_OUVRAGE = 'STEP') AND "
                         "(TYPE_OUVRAGE_LOC = :TYPE) AND (ANNEE BETWEEN :D1 AND :D2)")}},
    };
}

QList<Step> networkSteps()
{
    return {
        {QStringLiteral("T_EVENEMENT"),
         QStringLiteral("SELECT MIN(DATE_EV),MAX(DATE_EV) FROM P_EVENEMENT WHERE (CODE_OUVR = :OUVRAGE) AND "
                        "(TYPE_OUVRAGE_LOC = :TYPE)"),
         {QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :OUVRAGE) AND (TYPE_OUVRAGE <> 'STEP') AND "
                         "(TYPE_OUVRAGE_LOC = :TYPE) AND (DATE_EV BETWEEN :D1 AND :D2)")}},
        {QStringLiteral("T_EVT_PTM"),
         QStringLiteral("SELECT MIN(DATE_EV),MAX(DATE_EV) FROM P_EVT_PTM WHERE (S_ID = :OUVRAGE) AND "
                        "(TYPE_OUVRAGE_LOC = :TYPE)"),
         {QStringLiteral("DELETE FROM T_EVT_PTM WHERE (DATE_EV BETWEEN :D1 AND :D2) AND CODE_PTM IN (SELECT CODE_PTM "
                         "FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :OUVRAGE) AND (TYPE_OUVRAGE <> 'STEP') AND "
                         "(TYPE_OUVRAGE_LOC = :TYPE))")}},
    };
}

// The imported destinations of the work (upstream kind `amont`) of the
// natures chosen, then the connections no destination uses any more.
Step destinationStep(const QString& table, const QString& natures)
{
    const QString connections = QStringLiteral("SELECT CODE_CONNEXION FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = "
                                               ":OUVRAGE) AND (TYPE_OUVRAGE_AMONT = :AMONT) AND %1")
                                    .arg(natures);
    return {table,
            QStringLiteral("SELECT MIN(DATE_DEBUT),MAX(DATE_DEBUT) FROM P_VLC WHERE (CODE_OUVRAGE_AMONT = :OUVRAGE) AND "
                           "(TYPE_OUVRAGE_AMONT = :AMONT) AND %1")
                .arg(natures),
            {QStringLiteral("DELETE FROM %1 WHERE (SAISIE = 'N') AND (DATE_DEBUT BETWEEN :D1 AND :D2) AND "
                            "CODE_CONNEXION IN (%2)")
                 .arg(table, connections),
             QStringLiteral("DELETE FROM T_CONNEXION WHERE CODE_CONNEXION IN (%1) AND NOT EXISTS (SELECT 1 FROM %2 D "
                            "WHERE D.CODE_CONNEXION = T_CONNEXION.CODE_CONNEXION)")
                 .arg(connections, table)}};
}

} // namespace

void DeleteBeforeImport(ImportRun& run, const QString& OUVRAGE, const QString& aType)
{
    db::Connection& c = run.connection();
    const bool plant = aType == QLatin1String("3");
    QList<Step> steps = plant ? plantSteps() : networkSteps();
    steps << destinationStep(QStringLiteral("T_DEST_BOUES"), QStringLiteral("(NATURE_FLUX = '2')"))
          << destinationStep(QStringLiteral("T_SOUS_PRODUITS"), kByProducts);

    db::Params params{{QStringLiteral("OUVRAGE"), OUVRAGE},
                      {QStringLiteral("TYPE"), aType},
                      {QStringLiteral("AMONT"), plant ? QStringLiteral("4") : QStringLiteral("3")}};
    int position = 0;
    for (const Step& step : steps) {
        db::Query span(c, step.span);
        span.bind(params);
        span.open();
        const QVariant first = span.value(0, 0);
        const QVariant last = span.value(0, 1);
        run.moveBar(++position, int(steps.size()) + (plant ? 1 : 0));
        run.UpdateMessage(QStringLiteral("Station : %1 - Effacement : %2").arg(OUVRAGE, step.table));
        if (first.isNull())
            continue;
        db::Params bounds = params;
        bounds.insert(QStringLiteral("D1"), first);
        bounds.insert(QStringLiteral("D2"), last);
        for (const QString& sql : step.deletes) {
            QString error;
            if (!db::trySavepoint(c, [&] { c.exec(sql, bounds); }, &error))
                run.WriteLog(QStringLiteral("Effacement refusé dans la table %1 pour l'ouvrage %2 [%3]")
                                 .arg(step.table, OUVRAGE, error));
        }
    }
}

} // namespace quendal::sandre
