// The measurement transfer: each staged analysis finds its point, then is
// inserted when no measurement has its key, or, in Replace mode, updates
// the stored one unless that would lower its status.
//
// The work is done by the server over the staging table. One statement
// decides what becomes of each staged row, in the order the rows were
// staged (its point, the status of the stored measurement it meets), into
// a scratch table; the client reads back only what it must do itself: the
// lines of the log, the organisations of each run of rows naming the same
// ones (SetIntervenant, which may add organisations), the works touched.
// A second statement then inserts and updates every row at once; an update
// that would change nothing is not written. When the database refuses that
// statement, the rows are written again through batches that undo and log
// each refused row alone.

#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportTransfers.h"
#include "exchange/sandre/core/TransferSupport.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QList>

namespace quendal::sandre {

namespace {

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

// What each key and value column of a measurement is made of, from the
// staged row C, its point in the decisions D and the organisations O of its
// run: an empty text or a limit of -1 staged for none is NULL.
const QStringList kValueSources = {
    QStringLiteral("D.PTM"),          QStringLiteral("C.DATE_MESURE"),  QStringLiteral("C.FINALITE"),
    QStringLiteral("C.CODE_PARAM"),   QStringLiteral("C.F_ANALYSEE"),   QStringLiteral("C.VALEUR"),
    QStringLiteral("C.CODE_REM"),     QStringLiteral("C.CODE_U"),       QStringLiteral("C.METHODE"),
    QStringLiteral("C.QUALIF"),       QStringLiteral("C.STATUT"),       QStringLiteral("C.ACCREANA"),
    QStringLiteral("C.COMANA"),       QStringLiteral("C.DHANALYSE"),    QStringLiteral("C.INSITUANALYSE"),
    QStringLiteral("O.LABORATOIRE"),  QStringLiteral("NULLIF(C.LDANA,-1)"), QStringLiteral("NULLIF(C.LQANA,-1)"),
    QStringLiteral("NULLIF(C.LSANA,-1)"), QStringLiteral("O.PRODUCTEUR"), QStringLiteral("C.SUPPORT"),
    QStringLiteral("NULLIF(C.DUREEPRLVT,'')"), QStringLiteral("O.PRELEVEUR"), QStringLiteral("NULLIF(C.CONFORMPRLVT,'')"),
    QStringLiteral("NULLIF(C.ACCREPRLVT,'')"), QStringLiteral("C.DHRECHANT"), QStringLiteral("C.DHPRLVT"),
    QStringLiteral("NULLIF(C.AGREANA,'')"), QStringLiteral("C.INCERTANA"),
};

// The scratch tables: what becomes of each staged row, the organisations
// of each run, and the rows to update when they go one batch at a time.
const QString kDecisions = QStringLiteral("imp_dec_mesures");
const QString kRuns = QStringLiteral("imp_org_mesures");
const QString kScratch = QStringLiteral("imp_maj_mesures");

// The rank of a status in the range "A" < "B" < "C" < "D", -1 outside
// (statusMayReplace's rule, in SQL).
QString statusRank(const QString& status)
{
    return QStringLiteral("(CASE LEFT(%1,1) WHEN 'A' THEN 0 WHEN 'B' THEN 1 WHEN 'C' THEN 2 WHEN 'D' THEN 3 "
                          "ELSE -1 END)")
        .arg(status);
}

// What becomes of each staged measurement, into the decisions table, in
// the order the rows were staged (POS; TID the staged row): PTM its point
// (the lowest CODE_PTM of the code, work and kind), STORED the first
// character of the status of the stored measurement of the same key,
// ACTION "M" its point is missing, "I" inserted, "S" passed over in
// Complete mode, "U" updated, "R" refused by the status rule; PROD, LABO
// and PREL its organisation codes (none as empty). The rows written are cut
// into runs (RUN, CHANGE 1 on the first row of a run): a run's rows name
// the same organisations as the row written before them. A run may be cut
// where it need not be (after a row not written): its rows then resolve to
// the same organisations again.
QString decide(bool replace)
{
    const QString mayReplace = QStringLiteral("%1 < 0 OR %2 < 0 OR %2 >= %1")
                                   .arg(statusRank(QStringLiteral("M.STATUT")), statusRank(QStringLiteral("S.STATUT")));
    return QStringLiteral(
               "INSERT INTO %3 (POS,TID,PTM,STORED,ACTION,CHANGE,RUN,PMO_CODE,CODE_OUVRAGE,TYPE_OUVR_LOC,DATE_MESURE,"
               "PROD,LABO,PREL) "
               "WITH P AS (SELECT DISTINCT ON (PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE_LOC) PMO_CODE,CODE_OUVRAGE,"
               "TYPE_OUVRAGE_LOC,CODE_PTM FROM T_PT_MESURE ORDER BY PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE_LOC,CODE_PTM), "
               "A0 AS (SELECT S.ctid AS TID,S.PMO_CODE,S.CODE_OUVRAGE,S.TYPE_OUVR_LOC,S.DATE_MESURE,P.CODE_PTM AS PTM,"
               "LEFT(M.STATUT,1) AS STORED,"
               "CASE WHEN P.CODE_PTM IS NULL THEN 'M' WHEN M.CODE_PTM IS NULL THEN 'I' WHEN NOT %1 THEN 'S' "
               "WHEN %2 THEN 'U' ELSE 'R' END AS ACTION,"
               "COALESCE(S.PRODUCTEUR,'') AS PROD,COALESCE(S.LABORATOIRE,'') AS LABO,COALESCE(S.PRELEVEUR,'') AS PREL "
               "FROM P_MESURES_STEP S "
               "LEFT JOIN P ON (P.PMO_CODE = S.PMO_CODE) AND (P.CODE_OUVRAGE = S.CODE_OUVRAGE) AND "
               "(P.TYPE_OUVRAGE_LOC = S.TYPE_OUVR_LOC) "
               "LEFT JOIN T_MESURES_STEP M ON (M.CODE_PTM = P.CODE_PTM) AND (M.DATE_MESURE = S.DATE_MESURE) AND "
               "(M.FINALITE = S.FINALITE) AND (M.CODE_PARAM = S.CODE_PARAM) AND (M.F_ANALYSEE = S.F_ANALYSEE)), "
               "A AS (SELECT A0.*,ROW_NUMBER() OVER W AS POS,CASE WHEN LAG(ACTION IN ('I','U')) OVER W AND "
               "PROD = LAG(PROD) OVER W AND LABO = LAG(LABO) OVER W AND PREL = LAG(PREL) OVER W THEN 0 ELSE 1 END "
               "AS CHANGE FROM A0 WINDOW W AS (ORDER BY TID)) "
               "SELECT POS,TID,PTM,STORED,ACTION,CHANGE,"
               "SUM(CASE WHEN ACTION IN ('I','U') THEN CHANGE ELSE 0 END) OVER (ORDER BY POS),"
               "PMO_CODE,CODE_OUVRAGE,TYPE_OUVR_LOC,DATE_MESURE,PROD,LABO,PREL FROM A")
        .arg(replace ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), mayReplace, kDecisions);
}

// The server's settings for the statements over the whole staged set: its
// sorts in memory, no compilation of expressions (it costs more than it
// saves on statements run once), a small sample for the statistics of the
// scratch tables. The former settings come back after.
class WholeSetSettings {
public:
    explicit WholeSetSettings(db::Connection& c)
        : m_connection(c)
    {
        db::Query q(c, QStringLiteral("SELECT current_setting('work_mem'),current_setting('jit'),"
                                      "current_setting('default_statistics_target'),"
                                      "set_config('work_mem','128MB',true),set_config('jit','off',true),"
                                      "set_config('default_statistics_target','10',true)"));
        q.open();
        m_workMem = q.value(0, 0).toString();
        m_jit = q.value(0, 1).toString();
        m_statistics = q.value(0, 2).toString();
    }
    ~WholeSetSettings()
    {
        try {
            m_connection.exec(QStringLiteral("SELECT set_config('work_mem',:W,true),set_config('jit',:J,true),"
                                             "set_config('default_statistics_target',:S,true)"),
                              {{QStringLiteral("W"), m_workMem},
                               {QStringLiteral("J"), m_jit},
                               {QStringLiteral("S"), m_statistics}});
        } catch (const db::DbError&) {
            // A transaction in error gives them back as it ends.
        }
    }
    WholeSetSettings(const WholeSetSettings&) = delete;
    WholeSetSettings& operator=(const WholeSetSettings&) = delete;

private:
    db::Connection& m_connection;
    QString m_workMem;
    QString m_jit;
    QString m_statistics;
};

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
                    m_run.refusedRow(QStringLiteral("Erreur lors du batch update %1 [%2]").arg(1).arg(error));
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

// One run of the transfer.
class MeasurementTransfer {
public:
    MeasurementTransfer(ImportRun& run, Organisations& organisations)
        : m_run(run)
        , m_c(run.connection())
        , m_organisations(organisations)
        , m_replace(run.ImportState == QLatin1String("REMPLACER"))
    {
    }

    // Returns the measurements added or updated.
    qint64 go()
    {
        WholeSetSettings settings(m_c);
        readDecisions();
        if (m_toInsert + m_toUpdate == 0)
            return 0;
        writeRuns();
        qint64 written = 0;
        QString error;
        if (db::trySavepoint(m_c, [&] { written = writeAtOnce(); }, &error))
            return written;
        return writeRowByRow();
    }

    // The measurements of points missing from the database, per point.
    void logMissingPoints()
    {
        for (const auto& [PMO_CODE, CODE_OUVRAGE, count] : m_missing)
            m_run.WriteLog(QStringLiteral("Point %1 de l'ouvrage %2 absent : %3 mesure(s) ignorée(s).")
                               .arg(PMO_CODE, CODE_OUVRAGE)
                               .arg(count));
    }

private:
    struct Missing {
        QString PMO_CODE, CODE_OUVRAGE;
        qint64 count;
    };
    struct Keys {
        qint64 run;
        RowOrganisations keys;
    };

    // What becomes of the staged rows, in their order: the status rule's
    // lines and the organisations of each run (both in the order of the
    // rows, as a row-by-row transfer meets them), the missing points and
    // the works touched.
    void readDecisions()
    {
        m_c.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (POS bigint, TID tid, PTM integer, STORED text,"
                                " ACTION text, CHANGE integer, RUN bigint, PMO_CODE text, CODE_OUVRAGE text,"
                                " TYPE_OUVR_LOC text, DATE_MESURE timestamp, PROD text, LABO text, PREL text)"
                                " ON COMMIT DELETE ROWS")
                     .arg(kDecisions));
        m_c.exec(QStringLiteral("DELETE FROM ") + kDecisions);
        m_c.exec(decide(m_replace));
        m_c.exec(QStringLiteral("ANALYZE ") + kDecisions);
        db::Query q(m_c, QStringLiteral(
            "SELECT 'R',C.POS,C.STORED,LEFT(S.STATUT,1)::text,C.CODE_OUVRAGE,S.CODE_PARAM::text,S.FINALITE::text,"
            "S.F_ANALYSEE::text,NULL::bigint,NULL::bigint,C.DATE_MESURE,NULL::timestamp FROM %1 C "
            "JOIN P_MESURES_STEP S ON (S.ctid = C.TID) WHERE C.ACTION = 'R' "
            "UNION ALL SELECT 'O',POS,CODE_OUVRAGE,PROD,LABO,PREL,NULL,NULL,RUN,NULL,NULL,NULL FROM %1 "
            "WHERE (ACTION IN ('I','U')) AND (CHANGE = 1) "
            "UNION ALL SELECT 'M',MIN(POS),PMO_CODE,CODE_OUVRAGE,NULL,NULL,NULL,NULL,COUNT(*),NULL,NULL,NULL FROM %1 "
            "WHERE ACTION = 'M' GROUP BY PMO_CODE,CODE_OUVRAGE "
            "UNION ALL SELECT 'W',MIN(POS),CODE_OUVRAGE,TYPE_OUVR_LOC,NULL,NULL,NULL,NULL,"
            "COUNT(*) FILTER (WHERE ACTION = 'I'),COUNT(*) FILTER (WHERE ACTION = 'U'),MIN(DATE_MESURE),"
            "MAX(DATE_MESURE) FROM %1 WHERE ACTION IN ('I','U') GROUP BY CODE_OUVRAGE,TYPE_OUVR_LOC "
            "ORDER BY 2").arg(kDecisions));
        q.open();
        PreviousOrganisations previous;
        for (int row = 0; row < q.rowCount(); ++row) {
            const auto text = [&q, row](int column) { return q.value(row, column).toString(); };
            const QChar kind = text(0).front();
            if (kind == QLatin1Char('R')) {
                m_run.WriteLog(QStringLiteral("Statut de l'analyse - Base : %1 - Fichier d'importation XML : %2 "
                                              "[Station : %3 - Date : %4 - Paramètre : %5 - Finalité : %6 - Fraction "
                                              "analysée : %7]")
                                   .arg(text(2), text(3), text(4), importDate(q.value(row, 10).toDateTime().date()),
                                        text(5), text(6), text(7)));
            } else if (kind == QLatin1Char('O')) {
                const QString CODE_OUVRAGE = text(2);
                const RowOrganisations keys =
                    SetIntervenant(previous, text(3), text(4), text(5), [&](const QString& code) {
                        return m_organisations.GetIntervenant(CODE_OUVRAGE, code);
                    });
                m_runs.append({q.value(row, 8).toLongLong(), keys});
            } else if (kind == QLatin1Char('M')) {
                m_missing.append({text(2), text(3), q.value(row, 8).toLongLong()});
            } else {
                m_toInsert += q.value(row, 8).toLongLong();
                m_toUpdate += q.value(row, 9).toLongLong();
                // The work's first and last days, as each row would record them.
                m_run.UpdateTabOuvrage(text(2), text(3), q.value(row, 10).toDateTime());
                m_run.UpdateTabOuvrage(text(2), text(3), q.value(row, 11).toDateTime());
            }
        }
    }

    void writeRuns()
    {
        m_c.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (RUN bigint, PRODUCTEUR integer, LABORATOIRE integer,"
                                " PRELEVEUR integer) ON COMMIT DELETE ROWS")
                     .arg(kRuns));
        m_c.exec(QStringLiteral("DELETE FROM ") + kRuns);
        db::BatchWriter runs(m_c, kRuns,
                             {QStringLiteral("RUN"), QStringLiteral("PRODUCTEUR"), QStringLiteral("LABORATOIRE"),
                              QStringLiteral("PRELEVEUR")});
        for (const Keys& k : m_runs) {
            runs << k.run << k.keys.PRODUCTEUR << k.keys.LABORATOIRE << k.keys.PRELEVEUR;
            runs.endRow();
        }
        runs.finish();
        m_c.exec(QStringLiteral("ANALYZE ") + kRuns);
    }

    // The written rows with their organisations, as X: their key and value
    // columns, ACTION and POS.
    static QString writtenRows()
    {
        QStringList columns = kKeyColumns;
        columns << kValueColumns;
        QStringList select;
        for (qsizetype i = 0; i < columns.size(); ++i)
            select << QStringLiteral("%1 AS %2").arg(kValueSources[i], columns[i]);
        return QStringLiteral("WITH X AS (SELECT D.POS,D.ACTION,%1 FROM %2 D JOIN P_MESURES_STEP C ON (C.ctid = D.TID) "
                              "JOIN %3 O ON (O.RUN = D.RUN) WHERE D.ACTION IN ('I','U')) ")
            .arg(select.join(QLatin1Char(',')), kDecisions, kRuns);
    }

    qint64 writeAtOnce()
    {
        QStringList columns = kKeyColumns;
        columns << kValueColumns;
        QStringList sets, joins, stored, file;
        for (const QString& column : kValueColumns) {
            sets << QStringLiteral("%1 = X.%1").arg(column);
            stored << QStringLiteral("T.") + column;
            file << QStringLiteral("X.") + column;
        }
        for (const QString& column : kKeyColumns)
            joins << QStringLiteral("(T.%1 = X.%1)").arg(column);
        const QString sql =
            writtenRows()
            + QStringLiteral(", NEW_ROWS AS (INSERT INTO T_MESURES_STEP (%1) SELECT %1 FROM X WHERE ACTION = 'I' "
                             "ORDER BY POS RETURNING 1), "
                             "CHANGED AS (UPDATE T_MESURES_STEP T SET %2 FROM X WHERE (X.ACTION = 'U') AND %3 AND "
                             "((%4) IS DISTINCT FROM (%5))) "
                             "SELECT COUNT(*) FROM NEW_ROWS")
                  .arg(columns.join(QLatin1Char(',')), sets.join(QLatin1Char(',')),
                       joins.join(QStringLiteral(" AND ")), stored.join(QLatin1Char(',')),
                       file.join(QLatin1Char(',')));
        db::Query q(m_c, sql);
        q.open();
        // An update that would change nothing leaves the row as the file
        // has it: it counts as updated.
        return q.value(0, 0).toLongLong() + m_toUpdate;
    }

    // The rows written again one batch at a time: each row the database
    // refuses is undone alone and logged.
    qint64 writeRowByRow()
    {
        QStringList columns = kKeyColumns;
        columns << kValueColumns;
        LoggedBatch inserts(m_run, QStringLiteral("T_MESURES_STEP"), columns,
                            QStringLiteral("Erreur lors du batch insert %1 [%2]"));
        std::unique_ptr<Updates> updates;
        if (m_toUpdate > 0)
            updates = std::make_unique<Updates>(m_run);
        StagedRows rows(m_c, writtenRows() + QStringLiteral("SELECT ACTION,%1 FROM X ORDER BY POS")
                                                 .arg(columns.join(QLatin1Char(','))));
        for (;;) {
            db::Query& q = rows.next();
            if (q.rowCount() == 0)
                break;
            for (int row = 0; row < q.rowCount(); ++row) {
                QVariantList values;
                for (int column = 1; column < q.fieldCount(); ++column)
                    values << q.value(row, column);
                if (q.value(row, 0).toString() == QLatin1String("I"))
                    inserts.add(values);
                else
                    updates->add(values);
            }
        }
        qint64 written = inserts.finish();
        if (updates)
            written += updates->finish();
        return written;
    }

    ImportRun& m_run;
    db::Connection& m_c;
    Organisations& m_organisations;
    bool m_replace;

    QList<Keys> m_runs;
    QList<Missing> m_missing;
    qint64 m_toInsert = 0;
    qint64 m_toUpdate = 0;
};

} // namespace

void Import_001_and_002(ImportRun& run, Organisations& organisations)
{
    db::Connection& c = run.connection();
    db::Transaction tx(c);
    const QString name = QStringLiteral("Prlvt");
    TransferProgress progress(run, name, 100);
    const int total = stagedCount(c, QStringLiteral("P_MESURES_STEP"));
    progress.setMaximum(total);
    run.WriteLog(QStringLiteral("<%1> contenue(s) dans le fichier et non ignorée(s) : %2").arg(name).arg(total));

    MeasurementTransfer transfer(run, organisations);
    const qint64 Nb = transfer.go();
    progress.finish();

    transfer.logMissingPoints();
    run.rowsWritten += Nb;
    run.WriteLog(QStringLiteral("Mesures ajoutées (ou modifiées) dans la base : %1").arg(Nb));
    run.WriteLog(QStringLiteral("Fin de l'importation <%1>").arg(name));
    run.WriteLog(QString());
    tx.commit();
}

} // namespace quendal::sandre
