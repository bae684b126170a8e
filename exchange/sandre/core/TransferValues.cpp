// The transfers of characteristic values: sludge (nature "2") into
// T_DEST_BOUES, the other natures into T_SOUS_PRODUITS, each through the
// connection of the work to its destination (T_CONNEXION, created when
// missing); and the yearly reuse volumes into T_REUT. A row typed by a user
// is never changed; a stored value is never overwritten.

#include "exchange/sandre/core/ImportTransfers.h"
#include "exchange/sandre/core/TransferSupport.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <array>

namespace quendal::sandre {

namespace {

// The quantity columns of a sludge row, and their proportions.
enum SludgeColumn { Volume, Masse, Ms };
// Both arrays are indexed by SludgeColumn, so their order must stay Volume, Masse, Ms.
const std::array<const char*, 3> kQuantity = {"VOLUME", "MASSE", "MS"};
const std::array<const char*, 3> kProportion = {"PROPORTION_L", "PROPORTION_S", "PROPORTION_MS"};

// Parameter "1098" fills Volume and "1799" fills Ms. Every other code, unknown ones included,
// fills Masse.
SludgeColumn sludgeColumn(const QString& CODE_PARAM)
{
    if (CODE_PARAM == QLatin1String("1098"))
        return Volume;
    if (CODE_PARAM == QLatin1String("1799"))
        return Ms;
    return Masse;
}

// A sludge row being built: the values of one connection, day and period.
struct SludgeRow {
    int CODE_CONNEXION = 0;
    QVariant DATE_DEBUT;
    QString PERIODE;
    // Indexed by SludgeColumn. A slot stays null until a staged value sets it, and a second value
    // for the same slot replaces the first.
    std::array<QVariant, 3> quantity;
    std::array<QVariant, 3> proportion;
    // Added to the written count only when the row is inserted or its update succeeds.
    int values = 0; // staged values it holds
};

// A stored sludge row of the staged works.
struct StoredSludge {
    // Only a stored row whose SAISIE is "N" may take imported values.
    QString SAISIE;
    std::array<double, 3> quantity{}; // NULL as zero
};

// The T_CONNEXION codes of the works staged in P_VLC, keyed by upstream code, downstream code,
// downstream type, upstream type and nature. A missing connection is inserted when first asked
// for.
class Connections {
public:
    explicit Connections(ImportRun& run)
        : m_run(run)
    {
        db::Query q(run.connection(),
                    QStringLiteral("SELECT CODE_CONNEXION,CODE_OUVRAGE_AMONT,CODE_OUVRAGE_AVAL,TYPE_OUVRAGE_AVAL,"
                                   "TYPE_OUVRAGE_AMONT,NATURE_FLUX FROM T_CONNEXION WHERE CODE_OUVRAGE_AMONT IN "
                                   "(SELECT DISTINCT CODE_OUVRAGE_AMONT FROM P_VLC) ORDER BY CODE_CONNEXION"));
        q.open();
        for (int row = 0; row < q.rowCount(); ++row) {
            // Rows come in CODE_CONNEXION order, so among stored duplicates the lowest code is
            // kept.
            const QString key = joinKey({q.value(row, 1), q.value(row, 2), q.value(row, 3), q.value(row, 4), q.value(row, 5)});
            if (!m_codes.contains(key))
                m_codes.insert(key, q.value(row, 0).toInt());
        }
    }

    // The connection of the staged value, created when missing; -1 when the
    // database refuses it (logged).
    int get(const QVariantList& fiveValues)
    {
        const QString key = joinKey(fiveValues);
        const auto it = m_codes.constFind(key);
        if (it != m_codes.cend())
            return it.value();
        db::Connection& c = m_run.connection();
        int code = -1;
        QString error;
        // A refused insert returns -1 without caching the key. The same connection is then tried
        // again, and logged again, on its next staged value.
        if (db::trySavepoint(
                c,
                [&] {
                    code = c.scalar(QStringLiteral("INSERT INTO T_CONNEXION (CODE_OUVRAGE_AMONT,CODE_OUVRAGE_AVAL,"
                                                   "TYPE_OUVRAGE_AVAL,TYPE_OUVRAGE_AMONT,NATURE_FLUX) VALUES (:AMONT,"
                                                   ":AVAL,:TYPE_AVAL,:TYPE_AMONT,:NATURE) RETURNING CODE_CONNEXION"),
                                    {{QStringLiteral("AMONT"), fiveValues[0]},
                                     {QStringLiteral("AVAL"), fiveValues[1]},
                                     {QStringLiteral("TYPE_AVAL"), fiveValues[2]},
                                     {QStringLiteral("TYPE_AMONT"), fiveValues[3]},
                                     {QStringLiteral("NATURE"), fiveValues[4]}})
                               .toInt();
                },
                &error)) {
            // Later values with the same five parts reuse the new code without a second insert.
            m_codes.insert(key, code);
            return code;
        }
        m_run.refusedRow(QStringLiteral("Erreur lors la création de la connexion [%1]").arg(error));
        return -1;
    }

private:
    ImportRun& m_run;
    QHash<QString, int> m_codes;
};

// Built the same way for stored and staged rows, so a staged value finds the stored row of its
// connection, day and period.
QString sludgeKey(int connection, const QVariant& DATE_DEBUT, const QString& PERIODE)
{
    return joinKey({connection, DATE_DEBUT, PERIODE});
}

// The stored rows of the staged works' connections.
QHash<QString, StoredSludge> storedSludge(db::Connection& c)
{
    QHash<QString, StoredSludge> rows;
    // Only rows whose connection starts at a work staged in P_VLC are loaded. A later row with the
    // same key replaces an earlier one.
    db::Query q(c, QStringLiteral("SELECT B.CODE_CONNEXION,B.DATE_DEBUT,B.PERIODE,B.SAISIE,B.VOLUME,B.MASSE,B.MS "
                                  "FROM T_DEST_BOUES B,T_CONNEXION C WHERE (B.CODE_CONNEXION = C.CODE_CONNEXION) AND "
                                  "(C.CODE_OUVRAGE_AMONT IN (SELECT DISTINCT CODE_OUVRAGE_AMONT FROM P_VLC))"));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row)
        rows.insert(sludgeKey(q.value(row, 0).toInt(), q.value(row, 1), q.value(row, 2).toString()),
                    {q.value(row, 3).toString(),
                     {q.value(row, 4).toDouble(), q.value(row, 5).toDouble(), q.value(row, 6).toDouble()}});
    return rows;
}

QSet<QString> storedByProducts(db::Connection& c)
{
    QSet<QString> keys;
    db::Query q(c, QStringLiteral("SELECT S.CODE_CONNEXION,S.CODE_PARAM,S.DATE_DEBUT,S.PERIODE FROM T_SOUS_PRODUITS S,"
                                  "T_CONNEXION C WHERE (S.CODE_CONNEXION = C.CODE_CONNEXION) AND "
                                  "(C.CODE_OUVRAGE_AMONT IN (SELECT DISTINCT CODE_OUVRAGE_AMONT FROM P_VLC))"));
    q.open();
    for (int row = 0; row < q.rowCount(); ++row)
        keys.insert(joinKey({q.value(row, 0).toInt(), q.value(row, 1), q.value(row, 2), q.value(row, 3)}));
    return keys;
}

} // namespace

void Import_VLC(ImportRun& run)
{
    db::Connection& c = run.connection();
    // Every write of this transfer, new connections included, is committed together at the end.
    db::Transaction tx(c);
    const QString name = QStringLiteral("ValeurCaracteristiqueRejet");
    TransferProgress progress(run, name);

    Connections connections(run);
    // stored and byProducts hold only rows present before this transfer; rows added here are never
    // put in them.
    QHash<QString, StoredSludge> stored = storedSludge(c);
    const QSet<QString> byProducts = storedByProducts(c);

    db::Query q(c, QStringLiteral("SELECT TYPE_OUVRAGE_AMONT,CODE_OUVRAGE_AMONT,TYPE_OUVRAGE_AVAL,CODE_OUVRAGE_AVAL,"
                                  "NATURE_FLUX,CODE_PARAM,DATE_DEBUT,VAL_CARACT,PROPORTION,PERIODE FROM P_VLC "
                                  "ORDER BY CODE_OUVRAGE_AMONT,DATE_DEBUT,NATURE_FLUX,CODE_PARAM,CODE_OUVRAGE_AVAL"));
    q.open();
    progress.setMaximum(q.rowCount());
    run.WriteLog(
        QStringLiteral("Trame(s) <%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(name).arg(q.rowCount()));

    // One by-product row per staged value, each with ETAT "1" and SAISIE "N".
    LoggedBatch products(run, QStringLiteral("T_SOUS_PRODUITS"),
                         {QStringLiteral("CODE_CONNEXION"), QStringLiteral("CODE_PARAM"), QStringLiteral("DATE_DEBUT"),
                          QStringLiteral("VAL_CARACT"), QStringLiteral("ETAT"), QStringLiteral("PROPORTION"),
                          QStringLiteral("SAISIE"), QStringLiteral("PERIODE")},
                         QStringLiteral("Erreur lors du batch update, pour les sous-produits %1 [%2]"));
    // New sludge rows, by key, in the order they were met; and the stored
    // rows of an import whose empty columns receive a value.
    QList<SludgeRow> newSludge;
    // Maps a key to its index in newSludge, so values for one connection, day and period gather
    // into one row whatever their order.
    QHash<QString, int> newIndex;
    QList<SludgeRow> storedUpdates;
    // Does the same for storedUpdates: one UPDATE per stored row, holding only the columns the
    // file fills.
    QHash<QString, int> updateIndex;

    for (int row = 0; row < q.rowCount(); ++row) {
        progress.step(row);
        const QString NATURE_FLUX = q.value(row, 4).toString();
        const QString CODE_PARAM = q.value(row, 5).toString();
        const QVariant DATE_DEBUT = q.value(row, 6);
        const QString PERIODE = q.value(row, 9).toString();
        const QVariant VAL_CARACT = q.value(row, 7);
        const QVariant PROPORTION = q.value(row, 8);
        // The five parts come in the order Connections uses: upstream code, downstream code,
        // downstream type, upstream type, nature.
        const QVariantList connection = {q.value(row, 1), q.value(row, 3), q.value(row, 2), q.value(row, 0),
                                         NATURE_FLUX};

        // Any nature other than "2" is a by-product. A refused connection, or a key already
        // stored, skips the value.
        if (NATURE_FLUX != QLatin1String("2")) {
            const int code = connections.get(connection);
            if (code == -1 || byProducts.contains(joinKey({code, CODE_PARAM, DATE_DEBUT, PERIODE})))
                continue;
            products.add({code, CODE_PARAM, DATE_DEBUT, VAL_CARACT, QStringLiteral("1"), PROPORTION,
                          QStringLiteral("N"), PERIODE});
            continue;
        }

        const int code = connections.get(connection);
        if (code == -1)
            continue;
        const SludgeColumn column = sludgeColumn(CODE_PARAM);
        const QString key = sludgeKey(code, DATE_DEBUT, PERIODE);
        // Once a key has started a new row, its later values gather into that row without
        // consulting stored rows.
        const auto pending = newIndex.constFind(key);
        if (pending != newIndex.cend()) {
            SludgeRow& r = newSludge[pending.value()];
            r.quantity[column] = VAL_CARACT;
            r.proportion[column] = PROPORTION;
            ++r.values;
            continue;
        }
        // Example: a stored row with VOLUME 12, MASSE NULL and SAISIE "N" ignores a staged "1098"
        // value but takes a staged mass value. A stored 0 also counts as empty, since NULL and 0
        // read alike.
        const auto found = stored.constFind(key);
        if (found != stored.cend()) {
            // A value the stored row holds already, or a row a user typed,
            // is kept; an imported row's empty column takes the value.
            if (found->quantity[column] != 0 || found->SAISIE != QLatin1String("N"))
                continue;
            // One update row per stored key. Its counter starts at 0 and grows with each value it
            // takes.
            int index = updateIndex.value(key, -1);
            if (index == -1) {
                index = int(storedUpdates.size());
                updateIndex.insert(key, index);
                storedUpdates.append({code, DATE_DEBUT, PERIODE, {}, {}, 0});
            }
            SludgeRow& r = storedUpdates[index];
            r.quantity[column] = VAL_CARACT;
            r.proportion[column] = PROPORTION;
            ++r.values;
            continue;
        }
        // A new key starts a row holding one value. Its index is the list size before the append.
        SludgeRow r{code, DATE_DEBUT, PERIODE, {}, {}, 1};
        r.quantity[column] = VAL_CARACT;
        r.proportion[column] = PROPORTION;
        newIndex.insert(key, int(newSludge.size()));
        newSludge.append(r);
    }
    // Nb starts with the by-products written, then counts sludge values, not rows.
    qint64 Nb = products.finish();

    LoggedBatch sludge(run, QStringLiteral("T_DEST_BOUES"),
                       {QStringLiteral("CODE_CONNEXION"), QStringLiteral("DATE_DEBUT"), QStringLiteral("DATE_FIN"),
                        QStringLiteral("ETAT"), QStringLiteral("PROPORTION_L"), QStringLiteral("PROPORTION_S"),
                        QStringLiteral("PROPORTION_MS"), QStringLiteral("VOLUME"), QStringLiteral("MASSE"),
                        QStringLiteral("MS"), QStringLiteral("SICCITE"), QStringLiteral("CONCENTRATION"),
                        QStringLiteral("SAISIE"), QStringLiteral("PERIODE")},
                       QStringLiteral("Erreur lors du batch update, pour les boues %1 [%2]"));
    QSet<qint64> refused;
    // Refused row numbers are 1-based in adding order, so number i + 1 is newSludge[i].
    sludge.onRefused = [&refused](qint64 row) { refused.insert(row); };
    // Rows go in newSludge order, with DATE_FIN, SICCITE and CONCENTRATION left null.
    for (const SludgeRow& r : newSludge)
        sludge.add({r.CODE_CONNEXION, r.DATE_DEBUT, QVariant(), QStringLiteral("1"), r.proportion[Volume],
                    r.proportion[Masse], r.proportion[Ms], r.quantity[Volume], r.quantity[Masse], r.quantity[Ms],
                    QVariant(), QVariant(), QStringLiteral("N"), r.PERIODE});
    sludge.finish();
    // Example: a new row built from a Volume, a Masse and an Ms value adds 3, unless the database
    // refused it.
    for (qsizetype i = 0; i < newSludge.size(); ++i)
        if (!refused.contains(i + 1))
            Nb += newSludge[i].values;

    for (const SludgeRow& r : storedUpdates) {
        QStringList sets;
        db::Params params{{QStringLiteral("CODE_CONNEXION"), r.CODE_CONNEXION},
                          {QStringLiteral("DATE_DEBUT"), r.DATE_DEBUT},
                          {QStringLiteral("PERIODE"), r.PERIODE}};
        // A column enters the SET only when its value or its proportion is non-null. Both are then
        // written, even if one of them is null.
        for (int column : {Volume, Masse, Ms}) {
            if (r.quantity[size_t(column)].isNull() && r.proportion[size_t(column)].isNull())
                continue;
            // For Masse this gives "MASSE = :Q1, PROPORTION_S = :P1", with the placeholders
            // numbered by the enum value.
            sets << QStringLiteral("%1 = :Q%2, %3 = :P%2")
                        .arg(QLatin1String(kQuantity[size_t(column)]))
                        .arg(column)
                        .arg(QLatin1String(kProportion[size_t(column)]));
            params.insert(QStringLiteral("Q%1").arg(column), r.quantity[size_t(column)]);
            params.insert(QStringLiteral("P%1").arg(column), r.proportion[size_t(column)]);
        }
        QString error;
        // Each update has its own savepoint and repeats SAISIE = 'N'. Nb grows whenever the
        // statement runs, whatever number of rows it changed.
        if (db::trySavepoint(
                c,
                [&] {
                    c.exec(QStringLiteral("UPDATE T_DEST_BOUES SET %1 WHERE (CODE_CONNEXION = :CODE_CONNEXION) AND "
                                          "(DATE_DEBUT = :DATE_DEBUT) AND (PERIODE = :PERIODE) AND (SAISIE = 'N')")
                               .arg(sets.join(QLatin1Char(','))),
                           params);
                },
                &error))
            Nb += r.values;
        else
            run.refusedRow(QStringLiteral("Erreur lors du batch update, pour les boues %1 [%2]").arg(1).arg(error));
    }

    // The run's total grows by the staged values written, by-products and sludge together.
    run.rowsWritten += Nb;
    run.WriteLog(QStringLiteral("Données sur la destination des boues et des sous-produits ajoutés (ou modifiés) dans "
                                "la base : %1")
                     .arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation des <%1>").arg(name));
    run.WriteLog(QString());
    tx.commit();
}

// Adds the staged yearly reuse values of P_REUT to T_REUT as STEP works of location "3". It skips
// any whose work, type and year are already stored, and never updates a stored value.
void Import_REUT(ImportRun& run)
{
    db::Connection& c = run.connection();
    db::Transaction tx(c);
    const QString name = QStringLiteral("ValeurCaracteristiqueRejet");
    run.UpdateMessage(QStringLiteral("Transfert des données <%1 (REUT)>").arg(name));
    TransferProgress progress(run, name);

    QSet<QString> stored;
    {
        // Only stored rows with the same fixed TYPE_OUVRAGE and TYPE_OUVRAGE_LOC as the inserted
        // ones, and only for staged works, are loaded.
        db::Query q(c, QStringLiteral("SELECT S_ID,TYPE_REUT,ANNEE FROM T_REUT WHERE (TYPE_OUVRAGE = 'STEP') AND "
                                      "(TYPE_OUVRAGE_LOC = '3') AND S_ID IN (SELECT DISTINCT S_ID FROM P_REUT)"));
        q.open();
        for (int row = 0; row < q.rowCount(); ++row)
            stored.insert(joinKey({q.value(row, 0), q.value(row, 1), q.value(row, 2).toInt()}));
    }
    db::Query q(c, QStringLiteral("SELECT S_ID,TYPE_REUT,ANNEE,VALEUR_REUT FROM P_REUT ORDER BY S_ID,ANNEE,TYPE_REUT"));
    q.open();
    progress.setMaximum(q.rowCount());
    run.WriteLog(QStringLiteral("Trame(s) <%1 (REUT)> contenue(s) dans le fichier et non ignorée(s) : %2")
                     .arg(name)
                     .arg(q.rowCount()));
    LoggedBatch batch(run, QStringLiteral("T_REUT"),
                      {QStringLiteral("S_ID"), QStringLiteral("TYPE_OUVRAGE"), QStringLiteral("TYPE_OUVRAGE_LOC"),
                       QStringLiteral("TYPE_REUT"), QStringLiteral("ANNEE"), QStringLiteral("VALEUR_REUT")},
                      QStringLiteral("Erreur lors du batch update, pour les Reut %1 [%2]"));
    for (int row = 0; row < q.rowCount(); ++row) {
        progress.step(row);
        // stored is not extended here, so two staged rows with the same key both reach the batch.
        if (stored.contains(joinKey({q.value(row, 0), q.value(row, 1), q.value(row, 2).toInt()})))
            continue;
        batch.add({q.value(row, 0), QStringLiteral("STEP"), QStringLiteral("3"), q.value(row, 1),
                   q.value(row, 2).toInt(), q.value(row, 3)});
    }
    const qint64 Nb = batch.finish();
    run.rowsWritten += Nb;
    run.WriteLog(QStringLiteral("Données sur REUT ajoutés (ou modifiés) dans la base : %1").arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation des <%1 (REUT)>").arg(name));
    run.WriteLog(QString());
    tx.commit();
}

} // namespace quendal::sandre
