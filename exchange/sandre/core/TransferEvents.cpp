// The transfers of dated texts: comments of works (T_COMMENTAIRE), events of
// works (T_EVENEMENT) and events of measurement points (T_EVT_PTM), one
// family run over its member's staging table.

#include "exchange/sandre/core/ImportTransfers.h"
#include "exchange/sandre/core/TransferSupport.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>

namespace quendal::sandre {

namespace {

// A TYPE_OUVRAGE_LOC of "3" gives "STEP", and any other value, including an empty one, gives
// "COLL". The result fills the TYPE_OUVRAGE column next to the raw TYPE_OUVRAGE_LOC.
QString typeOuvrage(const QString& TYPE_OUVRAGE_LOC)
{
    return TYPE_OUVRAGE_LOC == QLatin1String("3") ? QStringLiteral("STEP") : QStringLiteral("COLL");
}

// One member of the family.
struct Member {
    QString name;            // shown and logged
    QString select;          // the staged rows
    // When this is empty, runMember runs no stored-key query and writes every staged row whose key
    // is not empty.
    QString existing;        // the stored keys of the staged works, empty when not tested
    QString table;
    QStringList columns;
    // Holds one %1, which is filled with the count of rows the batch wrote.
    QString countLine;
    // The stored key of a staged row; empty when the row is passed over.
    std::function<QString(const db::Query& q, int row)> keyOf;
    // The values written, in the order of the columns.
    std::function<QVariantList(const db::Query& q, int row)> valuesOf;
    // Records the work touched, when the member does.
    std::function<void(const db::Query& q, int row)> touched;
};

// Runs in one transaction, committed only after the batch finishes and the log lines are written.
// It loads the stored keys into a set, then walks the staged rows in the select's ORDER BY, adding
// each row whose key is neither empty nor stored.
void runMember(ImportRun& run, const Member& m)
{
    db::Connection& c = run.connection();
    db::Transaction tx(c);
    TransferProgress progress(run, m.name);

    QSet<QString> stored;
    // Each stored key joins every column of the existing query in its order. That order must match
    // the parts keyOf passes to joinKey, or no staged row will ever match a stored one.
    if (!m.existing.isEmpty()) {
        db::Query q(c, m.existing);
        q.open();
        for (int row = 0; row < q.rowCount(); ++row) {
            QVariantList parts;
            for (int column = 0; column < q.fieldCount(); ++column)
                parts << q.value(row, column);
            stored.insert(joinKey(parts));
        }
    }
    db::Query q(c, m.select);
    q.open();
    progress.setMaximum(q.rowCount());
    run.WriteLog(QStringLiteral("<%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(m.name).arg(q.rowCount()));
    LoggedBatch batch(run, m.table, m.columns, QStringLiteral("Erreur lors du batch insert %1 [%2]"));
    for (int row = 0; row < q.rowCount(); ++row) {
        progress.step(row);
        const QString key = m.keyOf(q, row);
        if (key.isEmpty() || (!m.existing.isEmpty() && stored.contains(key)))
            continue;
        batch.add(m.valuesOf(q, row));
        if (m.touched)
            m.touched(q, row);
    }
    // Nb is the count the batch reports as written. It is added to the run's total and logged.
    const qint64 Nb = batch.finish();
    run.rowsWritten += Nb;
    run.WriteLog(m.countLine.arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation des <%1>").arg(m.name));
    run.WriteLog(QString());
    tx.commit();
}

// Joins the listed columns in the order given. Key comparison depends on that order, not on column
// names.
QString rowKey(const db::Query& q, int row, std::initializer_list<int> columns)
{
    QVariantList parts;
    for (int column : columns)
        parts << q.value(row, column);
    return joinKey(parts);
}

} // namespace

// The existing query is set in every import mode, so comments are compared against the stored ones
// even in REMPLACER mode.
void Import_OPE(ImportRun& run)
{
    Member m;
    m.name = QStringLiteral("CommentairesGlobaux");
    // Columns: 0 CODE_OUVRAGE, 1 TYPE_OUVRAGE_LOC, 2 FINALITE, 3 DATE_DEBUT, 4 DATE_FIN, 5 COMMENTAIRE.
    m.select = QStringLiteral("SELECT CODE_OUVRAGE,TYPE_OUVRAGE_LOC,FINALITE,DATE_DEBUT,DATE_FIN,COMMENTAIRE "
                              "FROM P_COMMENTAIRE ORDER BY CODE_OUVRAGE,DATE_DEBUT,DATE_FIN,COMMENTAIRE");
    // Compared on all six values, an empty value matching an empty one.
    m.existing = QStringLiteral(
        "SELECT CODE_OUVRAGE,TYPE_OUVRAGE_LOC,FINALITE,DATE_DEBUT,DATE_FIN,COMMENTAIRE FROM T_COMMENTAIRE "
        "WHERE (CODE_OUVRAGE,TYPE_OUVRAGE_LOC) IN (SELECT DISTINCT CODE_OUVRAGE,TYPE_OUVRAGE_LOC FROM P_COMMENTAIRE)");
    m.table = QStringLiteral("T_COMMENTAIRE");
    m.columns = {QStringLiteral("CODE_OUVRAGE"), QStringLiteral("TYPE_OUVRAGE"), QStringLiteral("TYPE_OUVRAGE_LOC"),
                 QStringLiteral("DATE_DEBUT"),   QStringLiteral("DATE_FIN"),     QStringLiteral("FINALITE"),
                 QStringLiteral("COMMENTAIRE")};
    m.countLine = QStringLiteral("Commentaires ajoutés (ou modifiés) dans la base : %1");
    // All six columns take part, in the same order as the existing select. A comment that differs
    // only in its text is therefore a new row.
    m.keyOf = [](const db::Query& q, int row) { return rowKey(q, row, {0, 1, 2, 3, 4, 5}); };
    m.valuesOf = [](const db::Query& q, int row) {
        // The values follow m.columns, not the select. For example, a staged TYPE_OUVRAGE_LOC of
        // "3" writes "STEP" and then "3", and FINALITE (column 2) moves after DATE_FIN.
        return QVariantList{q.value(row, 0), typeOuvrage(q.value(row, 1).toString()), q.value(row, 1),
                            q.value(row, 3), q.value(row, 4), q.value(row, 2), q.value(row, 5)};
    };
    runMember(run, m);
}

void Import_EVO(ImportRun& run)
{
    Member m;
    m.name = QStringLiteral("EvenOuvrageAssainissement");
    // Columns: 0 CODE_OUVR, 1 TYPE_OUVRAGE_LOC, 2 FINALITE, 3 DATE_EV, 4 TYPE_EV, 5 COM_EV.
    m.select = QStringLiteral("SELECT CODE_OUVR,TYPE_OUVRAGE_LOC,FINALITE,DATE_EV,TYPE_EV,COM_EV FROM P_EVENEMENT "
                              "ORDER BY CODE_OUVR,DATE_EV,TYPE_EV,FINALITE");
    // In REMPLACER mode no stored key is loaded, so every staged event with a key is written.
    if (run.ImportState != QLatin1String("REMPLACER"))
        m.existing = QStringLiteral(
            "SELECT CODE_OUVR,TYPE_OUVRAGE_LOC,FINALITE,DATE_EV,TYPE_EV FROM T_EVENEMENT WHERE "
            "(CODE_OUVR,TYPE_OUVRAGE_LOC) IN (SELECT DISTINCT CODE_OUVR,TYPE_OUVRAGE_LOC FROM P_EVENEMENT)");
    m.table = QStringLiteral("T_EVENEMENT");
    m.columns = {QStringLiteral("CODE_OUVR"), QStringLiteral("TYPE_OUVRAGE"), QStringLiteral("TYPE_OUVRAGE_LOC"),
                 QStringLiteral("DATE_EV"),   QStringLiteral("TYPE_EV"),      QStringLiteral("FINALITE"),
                 QStringLiteral("COM_EV"),    QStringLiteral("DECLASS_EVT")};
    m.countLine = QStringLiteral("Evènements exceptionnels ajoutés (ou modifiés) dans la base : %1");
    // COM_EV is left out of the key, so a staged event whose only difference from a stored one is
    // its text is passed over.
    m.keyOf = [](const db::Query& q, int row) { return rowKey(q, row, {0, 1, 2, 3, 4}); };
    m.valuesOf = [](const db::Query& q, int row) {
        return QVariantList{q.value(row, 0), typeOuvrage(q.value(row, 1).toString()), q.value(row, 1),
                            q.value(row, 3), q.value(row, 4), q.value(row, 2), q.value(row, 5), QStringLiteral("N")};
    };
    // This is called only for rows handed to the batch. It records the work's code and kind with
    // the event date.
    m.touched = [&run](const db::Query& q, int row) {
        run.UpdateTabOuvrage(q.value(row, 0).toString(), q.value(row, 1).toString(), q.value(row, 3).toDateTime());
    };
    runMember(run, m);
}

void Import_EVO_PTM(ImportRun& run, const PointIndex& points)
{
    Member m;
    m.name = QStringLiteral("EvenPointMesure");
    // Columns: 0 PMO_CODE, 1 S_ID, 2 TYPE_OUVRAGE_LOC, 3 FINALITE, 4 DATE_EV, 5 TYPE_EV, 6 COM_EV.
    m.select = QStringLiteral("SELECT PMO_CODE,S_ID,TYPE_OUVRAGE_LOC,FINALITE,DATE_EV,TYPE_EV,COM_EV FROM P_EVT_PTM "
                              "ORDER BY S_ID,PMO_CODE,DATE_EV,TYPE_EV,FINALITE");
    // As with works' events, REMPLACER mode skips the stored-key test.
    if (run.ImportState != QLatin1String("REMPLACER"))
        m.existing = QStringLiteral(
            "SELECT E.CODE_PTM,E.FINALITE,E.DATE_EV,E.TYPE_EV FROM T_EVT_PTM E,T_PT_MESURE T WHERE "
            "(E.CODE_PTM = T.CODE_PTM) AND (T.CODE_OUVRAGE,T.TYPE_OUVRAGE_LOC) IN "
            "(SELECT DISTINCT S_ID,TYPE_OUVRAGE_LOC FROM P_EVT_PTM)");
    m.table = QStringLiteral("T_EVT_PTM");
    m.columns = {QStringLiteral("CODE_PTM"), QStringLiteral("DATE_EV"), QStringLiteral("TYPE_EV"),
                 QStringLiteral("FINALITE"), QStringLiteral("COM_EV"),  QStringLiteral("DECLASS_EVT")};
    m.countLine = QStringLiteral("Evènements exceptionnels sur les points de mesure ajoutés (ou modifiés) dans la base : %1");
    // Resolves the point from PMO_CODE, S_ID and TYPE_OUVRAGE_LOC through the PointIndex. keyOf
    // treats -1 as a point not found.
    const auto point = [&points](const db::Query& q, int row) {
        return points.find(q.value(row, 0).toString(), q.value(row, 1).toString(), q.value(row, 2).toString());
    };
    m.keyOf = [point](const db::Query& q, int row) {
        const int code = point(q, row);
        // A point that is not found gives an empty key, so runMember passes the row over and never
        // writes a CODE_PTM of -1.
        return code == -1 ? QString() : joinKey({code, q.value(row, 3), q.value(row, 4), q.value(row, 5)});
    };
    // The point is looked up again here. keyOf has already skipped rows with no point, so this
    // returns a real code.
    m.valuesOf = [point](const db::Query& q, int row) {
        return QVariantList{point(q, row), q.value(row, 4), q.value(row, 5), q.value(row, 3), q.value(row, 6),
                            QStringLiteral("N")};
    };
    m.touched = [&run](const db::Query& q, int row) {
        // The work recorded is S_ID with its kind, not the point's code, together with the event
        // date.
        run.UpdateTabOuvrage(q.value(row, 1).toString(), q.value(row, 2).toString(), q.value(row, 4).toDateTime());
    };
    runMember(run, m);
}

} // namespace quendal::sandre
