/*
 * Keeps a plant's collection-system code in T_STEP consistent with the rows keyed by that code.
 * The three lookups only read, so a caller can run them before choosing a writer.
 * renameCollectionSystem moves the old code's rows to the new code. attachCollectionSystem takes
 * the code from another plant and deletes the old code's rows. Each writer runs all its statements
 * in one db::Transaction, updates the plant rows first, and only then tests heldElsewhere to
 * decide whether the old code's rows may be touched.
 */
#include "plant/core/CollectionSystem.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace quendal::plant {

namespace {

// Subquery listing the points of the collection system coded :OLD. It is spliced in with arg(), so
// every statement built from it must bind OLD. DISTINCT keeps each point code once.
const QString kPoints = QStringLiteral(
    "SELECT DISTINCT CODE_PTM FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :OLD) AND (TYPE_OUVRAGE = 'COLL')"
    " AND (TYPE_OUVRAGE_LOC = '2')");

// True when a plant other than `step` holds the code.
bool heldElsewhere(db::Connection& c, const QString& step, const QString& code)
{
    // S_ID <> :S_ID leaves the plant itself out, so a plant never counts as holding its own code.
    // LIMIT 1 stops at the first match, and a valid scalar means at least one other plant carries
    // the code.
    return c.scalar(QStringLiteral("SELECT 1 FROM T_STEP WHERE (S_ID <> :S_ID) AND (SY_SANDRE = :CODE) LIMIT 1"),
                    {{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE"), code}})
        .isValid();
}

} // namespace

// Public form of the internal check, for callers outside a rename or attach. The writers call the
// internal one inside their own transaction.
bool collectionSystemHeldElsewhere(db::Connection& c, const QString& step, const QString& code)
{
    return heldElsewhere(c, step, code);
}

std::optional<CollectionSystemHolder> collectionSystemHolder(db::Connection& c, const QString& step,
                                                             const QString& code)
{
    // ORDER BY S_ID makes first() return the other plant with the smallest S_ID when several share
    // the code, so repeated calls give the same holder.
    db::Query q(c, QStringLiteral("SELECT S_ID,S_NOM,SY_LIBELLE FROM T_STEP WHERE (S_ID <> :S_ID) AND (SY_SANDRE = :CODE)"
                                  " ORDER BY S_ID"));
    q.bind(QStringLiteral("S_ID"), step).bind(QStringLiteral("CODE"), code);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    q.first();
    return CollectionSystemHolder{q[QStringLiteral("S_ID")].toString(), q[QStringLiteral("S_NOM")].toString(),
                                  q[QStringLiteral("SY_LIBELLE")].toString()};
}

bool collectionSystemHasMeasurements(db::Connection& c, const QString& code)
{
    // An empty code has no points, so no query runs and the answer is false.
    if (code.isEmpty())
        return false;
    // Both %1 slots receive kPoints, and both subqueries read the single OLD binding. The outer
    // SELECT yields a row only when one of the two EXISTS tests holds.
    return c.scalar(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM T_MESURES_STEP WHERE CODE_PTM IN (%1))"
                                   " OR EXISTS (SELECT 1 FROM T_MESURES_RESEAU WHERE CODE_PTM IN (%1))")
                        .arg(kPoints),
                    {{QStringLiteral("OLD"), code}})
        .isValid();
}

void renameCollectionSystem(db::Connection& c, const QString& step, const QString& oldCode, const QString& newCode)
{
    const db::Params both{{QStringLiteral("NEW"), newCode}, {QStringLiteral("OLD"), oldCode}};
    db::Transaction tx(c);
    // The plant's own code is always replaced, even when oldCode is empty or shared. Only the
    // dependent rows below depend on the test.
    c.exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = :NEW WHERE (S_ID = :S_ID)"),
           {{QStringLiteral("NEW"), newCode}, {QStringLiteral("S_ID"), step}});
    // A code another plant still carries keeps its points, comments, events and connections,
    // because renaming them would move that plant's rows too. An empty oldCode has nothing to
    // move.
    if (!oldCode.isEmpty() && !heldElsewhere(c, step, oldCode)) {
        c.exec(QStringLiteral("UPDATE T_PT_MESURE SET CODE_OUVRAGE = :NEW WHERE (CODE_OUVRAGE = :OLD)"
                              " AND (TYPE_OUVRAGE = 'COLL') AND (TYPE_OUVRAGE_LOC = '2')"),
               both);
        c.exec(QStringLiteral("UPDATE T_COMMENTAIRE SET CODE_OUVRAGE = :NEW WHERE (CODE_OUVRAGE = :OLD)"
                              " AND (TYPE_OUVRAGE = 'COLL') AND (TYPE_OUVRAGE_LOC = '2')"),
               both);
        c.exec(QStringLiteral("UPDATE T_EVENEMENT SET CODE_OUVR = :NEW WHERE (CODE_OUVR = :OLD)"
                              " AND (TYPE_OUVRAGE = 'COLL') AND (TYPE_OUVRAGE_LOC = '2')"),
               both);
        // Connections match on their upstream end with type '3', not on the 'COLL'/'2' pair used
        // by the other tables.
        c.exec(QStringLiteral("UPDATE T_CONNEXION SET CODE_OUVRAGE_AMONT = :NEW WHERE (CODE_OUVRAGE_AMONT = :OLD)"
                              " AND (TYPE_OUVRAGE_AMONT = '3')"),
               both);
    }
    // Commit is reached only after every statement has run, so the plant row and dependent rows
    // change together.
    tx.commit();
}

void attachCollectionSystem(db::Connection& c, const QString& step, const QString& oldCode, const QString& newCode,
                            const CollectionSystemHolder& holder)
{
    db::Transaction tx(c);
    // The holder is cleared first, so afterwards this plant is the only one carrying newCode.
    c.exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = '',SY_LIBELLE = '' WHERE (S_ID = :HOLDER)"),
           {{QStringLiteral("HOLDER"), holder.plant}});
    // The yearly conformity rows come over for the years this plant lacks;
    // the others stay with the former holder.
    c.exec(QStringLiteral("UPDATE T_CONF_RES_A SET S_ID = :S_ID WHERE (S_ID = :HOLDER)"
                          " AND (ANNEE NOT IN (SELECT ANNEE FROM T_CONF_RES_A WHERE (S_ID = :S_ID)))"),
           {{QStringLiteral("S_ID"), step}, {QStringLiteral("HOLDER"), holder.plant}});
    // The label comes from the holder struct read before the call, because the holder's own
    // SY_LIBELLE has just been emptied.
    c.exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = :NEW,SY_LIBELLE = :LABEL WHERE (S_ID = :S_ID)"),
           {{QStringLiteral("NEW"), newCode}, {QStringLiteral("LABEL"), holder.label}, {QStringLiteral("S_ID"), step}});
    // Besides the rename conditions, oldCode equal to newCode is skipped, since deleting it would
    // erase the rows of the system just attached.
    if (!oldCode.isEmpty() && oldCode != newCode && !heldElsewhere(c, step, oldCode)) {
        const db::Params old{{QStringLiteral("OLD"), oldCode}};
        // These tables are emptied before T_PT_MESURE because kPoints finds the points through
        // T_PT_MESURE. Once those rows are gone, the subquery would match nothing.
        for (const char* table : {"T_MESURES_STEP", "T_MESURES_RESEAU", "T_EVT_PTM", "J_PMO_PARAM"})
            c.exec(QStringLiteral("DELETE FROM %1 WHERE (CODE_PTM IN (%2))").arg(QLatin1String(table), kPoints), old);
        c.exec(QStringLiteral("DELETE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :OLD) AND (TYPE_OUVRAGE = 'COLL')"
                              " AND (TYPE_OUVRAGE_LOC = '2')"),
               old);
        c.exec(QStringLiteral("DELETE FROM T_COMMENTAIRE WHERE (CODE_OUVRAGE = :OLD) AND (TYPE_OUVRAGE = 'COLL')"
                              " AND (TYPE_OUVRAGE_LOC = '2')"),
               old);
        c.exec(QStringLiteral("DELETE FROM T_EVENEMENT WHERE (CODE_OUVR = :OLD) AND (TYPE_OUVRAGE = 'COLL')"
                              " AND (TYPE_OUVRAGE_LOC = '2')"),
               old);
        // The former system's sludge and by-product rows go with its
        // connections.
        const QString connections = QStringLiteral(
            "SELECT CODE_CONNEXION FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = :OLD) AND (TYPE_OUVRAGE_AMONT = '3')");
        // As with the points, these rows go before T_CONNEXION, whose rows the connections
        // subquery reads.
        for (const char* table : {"T_DEST_BOUES", "T_SOUS_PRODUITS"})
            c.exec(QStringLiteral("DELETE FROM %1 WHERE (CODE_CONNEXION IN (%2))").arg(QLatin1String(table), connections),
                   old);
        c.exec(QStringLiteral("DELETE FROM T_CONNEXION WHERE (CODE_OUVRAGE_AMONT = :OLD) AND (TYPE_OUVRAGE_AMONT = '3')"),
               old);
    }
    tx.commit();
}

} // namespace quendal::plant
