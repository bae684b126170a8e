// The measurement transfer: each staged analysis finds its point, then is
// inserted when no measurement has its key, or, in Replace mode, updates
// the stored one unless that would lower its status. The stored keys and
// statuses of the staged works over their staged periods are read at once;
// new rows go out by COPY, updated rows by COPY into a scratch table and one
// UPDATE per 10,000 rows.

#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportTransfers.h"
#include "exchange/sandre/core/TransferSupport.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QList>

namespace quendal::sandre {

namespace {

// The staged columns, in the order they are read.
enum Staged {
    S_DATE_MESURE, S_FINALITE, S_CODE_PARAM, S_VALEUR, S_CODE_REM, S_PMO_CODE, S_CODE_OUVRAGE, S_TYPE_OUVR_LOC,
    S_CODE_U, S_F_ANALYSEE, S_METHODE, S_QUALIF, S_STATUT, S_ACCREANA, S_COMANA, S_DHANALYSE, S_INSITUANALYSE,
    S_LABORATOIRE, S_LDANA, S_LQANA, S_LSANA, S_PRODUCTEUR, S_SUPPORT, S_DUREEPRLVT, S_PRELEVEUR, S_CONFORMPRLVT,
    S_ACCREPRLVT, S_DHRECHANT, S_DHPRLVT, S_AGREANA, S_INCERTANA,
};

const char* const kStagedColumns =
    "DATE_MESURE,FINALITE,CODE_PARAM,VALEUR,CODE_REM,PMO_CODE,CODE_OUVRAGE,TYPE_OUVR_LOC,CODE_U,F_ANALYSEE,METHODE,"
    "QUALIF,STATUT,ACCREANA,COMANA,DHANALYSE,INSITUANALYSE,LABORATOIRE,LDANA,LQANA,LSANA,PRODUCTEUR,SUPPORT,"
    "DUREEPRLVT,PRELEVEUR,CONFORMPRLVT,ACCREPRLVT,DHRECHANT,DHPRLVT,AGREANA,INCERTANA";

// The five key columns, then the values an update sets.
const QStringList kKeyColumns = {QStringLiteral("CODE_PTM"), QStringLiteral("DATE_MESURE"), QStringLiteral("FINALITE"),
                                 QStringLiteral("CODE_PARAM"), QStringLiteral("F_ANALYSEE")};
const QStringList kValueColumns = {
    QStringLiteral("VALEUR"),       QStringLiteral("CODE_REM"),      QStringLiteral("CODE_U"),
    QStringLiteral("METHODE"),      QStringLiteral("QUALIF"),        QStringLiteral("STATUT"),
    QStringLiteral("ACCREANA"),     QStringLiteral("COMANA"),        QStringLiteral("DHANALYSE"),
    QStringLiteral("INSITUANALYSE"), QStringLiteral("LABORATOIRE"),  QStringLiteral("LDANA"),
    QStringLiteral("LQANA"),        QStringLiteral("LSANA"),         QStringLiteral("PRODUCTEUR"),
    QStringLiteral("SUPPORT"),      QStringLiteral("DUREEPRLVT"),    QStringLiteral("PRELEVEUR"),
    QStringLiteral("CONFORMPRLVT"), QStringLiteral("ACCREPRLVT"),    QStringLiteral("DHRECHANT"),
    QStringLiteral("DHPRLVT"),      QStringLiteral("AGREANA"),       QStringLiteral("INCERTANA"),
};

// The scratch table of the rows to update, numbered.
const QString kScratch = QStringLiteral("imp_maj_mesures");

QString measurementKey(const QVariant& CODE_PTM, const QVariant& DATE_MESURE, const QVariant& FINALITE,
                       const QVariant& CODE_PARAM, const QVariant& F_ANALYSEE)
{
    return joinKey({CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE});
}

// The stored statuses (their first character) of the measurements of the
// staged works' points over each work's staged period.
QHash<QString, QString> storedStatuses(db::Connection& c)
{
    QHash<QString, QString> statuses;
    db::Query q(c, QStringLiteral(
                       "SELECT M.CODE_PTM,M.DATE_MESURE,M.FINALITE,M.CODE_PARAM,M.F_ANALYSEE,M.STATUT "
                       "FROM (SELECT CODE_OUVRAGE,TYPE_OUVR_LOC,MIN(DATE_MESURE) AS D1,MAX(DATE_MESURE) AS D2 "
                       "FROM P_MESURES_STEP GROUP BY CODE_OUVRAGE,TYPE_OUVR_LOC) W "
                       "JOIN T_PT_MESURE T ON (T.CODE_OUVRAGE = W.CODE_OUVRAGE) AND (T.TYPE_OUVRAGE_LOC = W.TYPE_OUVR_LOC) "
                       "JOIN T_MESURES_STEP M ON (M.CODE_PTM = T.CODE_PTM) "
                       "WHERE (M.DATE_MESURE BETWEEN W.D1 AND W.D2)"));
    q.open();
    statuses.reserve(q.rowCount());
    for (int row = 0; row < q.rowCount(); ++row)
        statuses.insert(measurementKey(QVariant(q.value(row, 0).toInt()), q.value(row, 1), q.value(row, 2),
                                       q.value(row, 3), q.value(row, 4)),
                        q.value(row, 5).toString().left(1));
    return statuses;
}

// A staged text written NULL when empty.
QVariant optional(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty() ? QVariant() : v;
}

// A limit: -1 staged for none.
QVariant limit(const QVariant& v)
{
    return v.isNull() || v.toDouble() == -1 ? QVariant() : v;
}

// The rows to update, written to the scratch table and applied 10,000 at a
// time; a refused update is undone alone and logged.
class Updates {
public:
    explicit Updates(ImportRun& run)
        : m_run(run)
    {
        db::Connection& c = run.connection();
        c.exec(QStringLiteral(
                   "CREATE TEMP TABLE IF NOT EXISTS %1 (N bigint, CODE_PTM integer, DATE_MESURE timestamp, FINALITE text,"
                   " CODE_PARAM text, F_ANALYSEE text, VALEUR double precision, CODE_REM text, CODE_U text, METHODE text,"
                   " QUALIF text, STATUT text, ACCREANA text, COMANA text, DHANALYSE timestamp, INSITUANALYSE text,"
                   " LABORATOIRE integer, LDANA double precision, LQANA double precision, LSANA double precision,"
                   " PRODUCTEUR integer, SUPPORT text, DUREEPRLVT text, PRELEVEUR integer, CONFORMPRLVT text,"
                   " ACCREPRLVT text, DHRECHANT timestamp, DHPRLVT timestamp, AGREANA text, INCERTANA double precision)"
                   " ON COMMIT DELETE ROWS")
                   .arg(kScratch));
        c.exec(QStringLiteral("DELETE FROM ") + kScratch);
        QStringList columns{QStringLiteral("N")};
        columns << kKeyColumns << kValueColumns;
        m_writer = std::make_unique<LoggedBatch>(run, kScratch, columns,
                                                 QStringLiteral("Erreur lors du batch update %1 [%2]"));
        QStringList sets, joins;
        for (const QString& column : kValueColumns)
            sets << QStringLiteral("%1 = U.%1").arg(column);
        for (const QString& column : kKeyColumns)
            joins << QStringLiteral("(T.%1 = U.%1)").arg(column);
        m_update = QStringLiteral("UPDATE T_MESURES_STEP T SET %1 FROM %2 U WHERE %3")
                       .arg(sets.join(QLatin1Char(',')), kScratch, joins.join(QStringLiteral(" AND ")));
    }

    void add(const QVariantList& keyAndValues)
    {
        QVariantList row{++m_number};
        row << keyAndValues;
        m_writer->add(row);
        if (++m_pending >= 10000)
            apply();
    }

    // Applies the pending rows; returns the measurements updated in all.
    qint64 finish()
    {
        apply();
        return m_updated;
    }

private:
    void apply()
    {
        if (m_pending == 0)
            return;
        m_pending = 0;
        m_writer->finish();
        db::Connection& c = m_run.connection();
        qint64 updated = 0;
        if (db::trySavepoint(c, [&] { updated = c.exec(m_update); })) {
            m_updated += updated;
        } else {
            db::Query rows(c, QStringLiteral("SELECT N FROM %1 ORDER BY N").arg(kScratch));
            rows.open();
            for (int row = 0; row < rows.rowCount(); ++row) {
                QString error;
                if (db::trySavepoint(
                        c, [&] { updated = c.exec(m_update + QStringLiteral(" AND (U.N = :N)"), {{QStringLiteral("N"), rows.value(row, 0)}}); },
                        &error))
                    m_updated += updated;
                else
                    m_run.WriteLog(QStringLiteral("Erreur lors du batch update %1 [%2]").arg(1).arg(error));
            }
        }
        c.exec(QStringLiteral("DELETE FROM ") + kScratch);
    }

    ImportRun& m_run;
    std::unique_ptr<LoggedBatch> m_writer;
    QString m_update;
    qint64 m_number = 0;
    int m_pending = 0;
    qint64 m_updated = 0;
};

} // namespace

void Import_001_and_002(ImportRun& run, Organisations& organisations, const PointIndex& points)
{
    db::Connection& c = run.connection();
    db::Transaction tx(c);
    const QString name = QStringLiteral("Prlvt");
    TransferProgress progress(run, name, 100);
    const int total = stagedCount(c, QStringLiteral("P_MESURES_STEP"));
    progress.setMaximum(total);
    run.WriteLog(QStringLiteral("<%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(name).arg(total));

    const bool replace = run.ImportState == QLatin1String("REMPLACER");
    const QHash<QString, QString> stored = storedStatuses(c);
    QStringList insertColumns = kKeyColumns;
    insertColumns << kValueColumns;
    LoggedBatch inserts(run, QStringLiteral("T_MESURES_STEP"), insertColumns,
                        QStringLiteral("Erreur lors du batch insert %1 [%2]"));
    std::unique_ptr<Updates> updates;
    if (replace)
        updates = std::make_unique<Updates>(run);

    // Points missing from the database: the measurements of each, told once.
    QList<QPair<QString, QString>> missing;
    QHash<QString, int> missingCount;
    PreviousOrganisations previous;

    StagedRows staged(c, QStringLiteral("SELECT %1 FROM P_MESURES_STEP").arg(QLatin1String(kStagedColumns)));
    int position = 0;
    for (;;) {
        db::Query& q = staged.next();
        if (q.rowCount() == 0)
            break;
        for (int row = 0; row < q.rowCount(); ++row) {
            progress.step(position++);
            const auto v = [&q, row](int column) { return q.value(row, column); };
            const QString PMO_CODE = v(S_PMO_CODE).toString();
            const QString CODE_OUVRAGE = v(S_CODE_OUVRAGE).toString();
            const QString TYPE_OUVR_LOC = v(S_TYPE_OUVR_LOC).toString();
            const int CODE_PTM = points.find(PMO_CODE, CODE_OUVRAGE, TYPE_OUVR_LOC);
            if (CODE_PTM == -1) {
                const QString key = joinKey({PMO_CODE, CODE_OUVRAGE});
                if (!missingCount.contains(key))
                    missing.append({PMO_CODE, CODE_OUVRAGE});
                ++missingCount[key];
                continue;
            }

            const QVariant DATE_MESURE = v(S_DATE_MESURE);
            const auto found = stored.constFind(
                measurementKey(QVariant(CODE_PTM), DATE_MESURE, v(S_FINALITE), v(S_CODE_PARAM), v(S_F_ANALYSEE)));
            const bool exists = found != stored.cend();
            if (exists) {
                if (!replace)
                    continue;
                const QString STATUT_XML = v(S_STATUT).toString().left(1);
                if (!statusMayReplace(found.value(), STATUT_XML)) {
                    run.WriteLog(QStringLiteral("Statut de l'analyse - Base : %1 - Fichier d'importation XML : %2 "
                                                "[Station : %3 - Date : %4 - Paramètre : %5 - Finalité : %6 - Fraction "
                                                "analysée : %7]")
                                     .arg(found.value(), STATUT_XML, CODE_OUVRAGE,
                                          importDate(DATE_MESURE.toDateTime().date()), v(S_CODE_PARAM).toString(),
                                          v(S_FINALITE).toString(), v(S_F_ANALYSEE).toString()));
                    continue;
                }
            }

            const RowOrganisations keys = SetIntervenant(
                previous, v(S_PRODUCTEUR).toString(), v(S_LABORATOIRE).toString(), v(S_PRELEVEUR).toString(),
                [&](const QString& code) { return organisations.GetIntervenant(CODE_OUVRAGE, code); });
            const QVariantList values = {
                QVariant(CODE_PTM), DATE_MESURE, v(S_FINALITE), v(S_CODE_PARAM), v(S_F_ANALYSEE),
                v(S_VALEUR), v(S_CODE_REM), v(S_CODE_U), v(S_METHODE), v(S_QUALIF), v(S_STATUT), v(S_ACCREANA),
                v(S_COMANA), v(S_DHANALYSE), v(S_INSITUANALYSE), QVariant(keys.LABORATOIRE), limit(v(S_LDANA)),
                limit(v(S_LQANA)), limit(v(S_LSANA)), QVariant(keys.PRODUCTEUR), v(S_SUPPORT),
                optional(v(S_DUREEPRLVT)), QVariant(keys.PRELEVEUR), optional(v(S_CONFORMPRLVT)),
                optional(v(S_ACCREPRLVT)), v(S_DHRECHANT),
                // A sample without time stays without: no 1899-12-30.
                v(S_DHPRLVT), optional(v(S_AGREANA)), optional(v(S_INCERTANA)),
            };
            if (exists)
                updates->add(values);
            else
                inserts.add(values);
            run.UpdateTabOuvrage(CODE_OUVRAGE, TYPE_OUVR_LOC, DATE_MESURE.toDateTime());
        }
    }
    qint64 Nb = inserts.finish();
    if (updates)
        Nb += updates->finish();

    for (const auto& [PMO_CODE, CODE_OUVRAGE] : missing)
        run.WriteLog(QStringLiteral("Point %1 de l'ouvrage %2 absent : %3 mesure(s) ignorée(s).")
                         .arg(PMO_CODE, CODE_OUVRAGE)
                         .arg(missingCount.value(joinKey({PMO_CODE, CODE_OUVRAGE}))));
    run.WriteLog(QStringLiteral("Mesures ajoutées (ou modifiées) dans la base : %1").arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation <%1>").arg(name));
    run.WriteLog(QString());
    tx.commit();
}

} // namespace quendal::sandre
