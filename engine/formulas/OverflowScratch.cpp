#include "engine/formulas/OverflowScratch.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QDate>

#include <stdexcept>

namespace quendal::formulas {

namespace {

// Runs one statement of a fill; a failure undoes it alone and goes to
// `errors`.
void tryExec(db::Connection& c, const QString& sql, const db::Params& params, QStringList* errors)
{
    QString error;
    if (!db::trySavepoint(c, [&] { c.exec(sql, params); }, &error) && errors)
        errors->append(error);
}

// The overflow points of a collection system that a fill takes, in code order.
QList<qint64> overflowPoints(db::Connection& c, const QString& sy, const QString& kind)
{
    db::Query q(c, QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :CODE_OUVRAGE) "
                                  "AND (TYPE_OUVRAGE <> 'STEP') AND (TYPE_OUVRAGE_LOC = '2') "
                                  "AND (PMO_LOC_GLOBALE = 'A1') AND %1 AND (PMO_ACTIF = 'O') ORDER BY CODE_PTM")
                       .arg(kind));
    q.bind(QStringLiteral("CODE_OUVRAGE"), sy);
    q.open();
    QList<qint64> points;
    for (q.first(); !q.eof(); q.next())
        points.append(q["CODE_PTM"].toLongLong());
    return points;
}

// One row per point and day from `first` to `last`.
void insertDays(db::Connection& c, const QString& name, const QList<qint64>& points, int first, int last,
                bool combl, QStringList* errors)
{
    if (points.isEmpty())
        return;
    tryExec(c,
            QStringLiteral("INSERT INTO P_DO (NOM_POSTE,CODE_DO,DATE_DO,COMBL,EVT1,EVT2) "
                           "SELECT :NOM_POSTE,P.CODE,D.DAY,%1,'N','N' FROM UNNEST(CAST(:PTMS AS bigint[])) AS P(CODE),"
                           "GENERATE_SERIES(CAST(:D1 AS timestamp),CAST(:D2 AS timestamp),INTERVAL '1 day') AS D(DAY)")
                .arg(combl ? QStringLiteral("0") : QStringLiteral("NULL")),
            {{QStringLiteral("NOM_POSTE"), name},
             {QStringLiteral("PTMS"), QVariant::fromValue(points)},
             {QStringLiteral("D1"), db::naiveDateTime(QDate(first, 1, 1))},
             {QStringLiteral("D2"), db::naiveDateTime(QDate(last, 12, 31))}},
            errors);
}

// The exceptional events of the collection system and of the points, as
// joins on Q (a row of P_DO).
const QString kEvents = QStringLiteral(
    "LEFT JOIN (SELECT DISTINCT V.DATE_EV AS DAY FROM T_EVENEMENT V,L_TYPE_EVT T WHERE (V.TYPE_EV = T.TYPE_EV) "
    "AND (T.NATURE = 'E') AND (V.CODE_OUVR = :SY) AND (V.TYPE_OUVRAGE <> 'STEP') AND (V.TYPE_OUVRAGE_LOC = '2') "
    "AND (V.FINALITE = '1') AND (V.DECLASS_EVT = 'N')) E1 ON (E1.DAY = Q.DATE_DO) "
    "LEFT JOIN (SELECT DISTINCT V.CODE_PTM,V.DATE_EV AS DAY FROM T_EVT_PTM V,L_TYPE_EVT T "
    "WHERE (V.TYPE_EV = T.TYPE_EV) AND (T.NATURE = 'E') AND (V.FINALITE = '1') AND (V.DECLASS_EVT = 'N')) E2 "
    "ON (E2.CODE_PTM = Q.CODE_DO) AND (E2.DAY = Q.DATE_DO) ");

// The rainy day of a point, as a join on Q.
const QString kRainyDay = QStringLiteral(
    "LEFT JOIN T_MESURES_RESEAU R ON (R.CODE_PTM = Q.CODE_DO) AND (R.DATE_MESURE = Q.DATE_DO) "
    "AND (R.FINALITE = '1') AND (R.PLUIE IN ('P','O')) ");

const QString kEvt = QStringLiteral(
    "UPDATE P_DO SET EVT = (CASE WHEN (EVT1 = 'O') OR (EVT2 = 'O') THEN 'O' ELSE 'N' END) "
    "WHERE (NOM_POSTE = :NOM_POSTE)");

} // namespace

QString scratchName(const QString& NOM_POSTE)
{
    return NOM_POSTE.isEmpty() ? _GetComputerName() : NOM_POSTE;
}

void lockScratchTables(db::Connection& connection, const QString& NOM_POSTE)
{
    connection.exec(QStringLiteral("SELECT PG_ADVISORY_XACT_LOCK(HASHTEXT(:KEY))"),
                    {{QStringLiteral("KEY"), QStringLiteral("P_DO/") + scratchName(NOM_POSTE)}});
}

void ClearTableTempDo(db::Connection& connection, const QString& Tablename, const QString& NOM_POSTE,
                      QStringList* errors)
{
    QString table;
    for (const char* known : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        if (Tablename.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            table = QString::fromLatin1(known);
    if (table.isEmpty())
        throw std::invalid_argument("ClearTableTempDo: " + Tablename.toStdString() + " n'est pas une table de travail");
    tryExec(connection, QStringLiteral("DELETE FROM %1 WHERE (NOM_POSTE = :NOM_POSTE)").arg(table),
            {{QStringLiteral("NOM_POSTE"), scratchName(NOM_POSTE)}}, errors);
}

void Fill_P_DO(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& S_ID,
               const QString& NOM_POSTE, QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    for (const char* table : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        ClearTableTempDo(connection, QString::fromLatin1(table), name, errors);

    const QList<qint64> points =
        overflowPoints(connection, SY_SANDRE, QStringLiteral("(PMO_TAILLE IN ('B','C')) AND (PMO_TYPE_DO = 'U')"));
    insertDays(connection, name, points, A - 4, A, true, errors);

    const db::Params p{{QStringLiteral("NOM_POSTE"), name},
                       {QStringLiteral("SY"), SY_SANDRE},
                       {QStringLiteral("S_ID"), S_ID},
                       {QStringLiteral("ANNEE"), A},
                       {QStringLiteral("D1"), db::naiveDateTime(QDate(A - 4, 1, 1))},
                       {QStringLiteral("D2"), db::naiveDateTime(QDate(A, 12, 31))}};
    // The plant's mean inflow BOD5 of each of the five years before; a day
    // marked -1 (no inflow flux) is not one of them.
    tryExec(connection,
            QStringLiteral("INSERT INTO P_CONCA3N1 (NOM_POSTE,CONC,ANNEE) SELECT :NOM_POSTE,"
                           "CASE WHEN SUM(X.DA3) <> 0 THEN SUM(X.FA3) / SUM(X.DA3) * 1000.0 ELSE 0.0 END AS MOY,"
                           "EXTRACT(YEAR FROM X.DATE_MESURE) AS ANNEE FROM T_RESULT_J X WHERE (X.CODE_OUVR = :S_ID) "
                           "AND (X.TYPE_OUVRAGE_LOC = '3') AND (X.TYPE_OUVRAGE = 'STEP') AND (X.CODE_PARAM = '1313') "
                           "AND (EXTRACT(YEAR FROM X.DATE_MESURE) BETWEEN (:ANNEE - 5) AND (:ANNEE - 1)) "
                           "AND (X.FINALITE = '1') AND (X.FA3 <> -1) GROUP BY EXTRACT(YEAR FROM X.DATE_MESURE)"),
            p, errors);
    // Each day's settings, rainy-day overflow, plant values and events. The
    // plant's points of one location add their volumes and average their
    // concentrations.
    tryExec(connection,
            QStringLiteral(
                "UPDATE P_DO P SET MODE_SURV = X.MODE_SURV,POURCENT_SURV = X.POURCENT_SURV,VOL_DO = X.VOL_DO,"
                "FLUX_DO = X.FLUX_DO,VOL_A3 = X.VOL_A3,VOL_A2 = X.VOL_A2,CONC_A3 = X.CONC_A3,CONC_A2 = X.CONC_A2,"
                "CONC_A3N1 = X.CONC_A3N1,EVT1 = X.EVT1,EVT2 = X.EVT2 FROM (SELECT Q.CODE_DO,Q.DATE_DO,"
                "H.PMO_SURVEILLANCE AS MODE_SURV,H.PMO_PSURV AS POURCENT_SURV,R.VALEUR AS VOL_DO,R.FLUX AS FLUX_DO,"
                "S.VOL_A3,S.VOL_A2,S.CONC_A3,S.CONC_A2,C.CONC AS CONC_A3N1,"
                "CASE WHEN E1.DAY IS NOT NULL THEN 'O' END AS EVT1,CASE WHEN E2.DAY IS NOT NULL THEN 'O' END AS EVT2 "
                "FROM P_DO Q "
                "LEFT JOIN T_HIST_STEP H ON (H.S_ID = :S_ID) AND (H.ANNEE_VALIDITE = EXTRACT(YEAR FROM Q.DATE_DO)) ")
                + kRainyDay
                + QStringLiteral(
                    "LEFT JOIN (SELECT A.DATE_MESURE,"
                    "SUM(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A3') AND (A.CODE_PARAM = '1552')) AS VOL_A3,"
                    "SUM(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A2') AND (A.CODE_PARAM = '1552')) AS VOL_A2,"
                    "AVG(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A3') AND (A.CODE_PARAM = '1313')) AS CONC_A3,"
                    "AVG(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A2') AND (A.CODE_PARAM = '1313')) AS CONC_A2 "
                    "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :S_ID) "
                    "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                    "AND (B.PMO_LOC_GLOBALE IN ('A2','A3')) AND (A.CODE_PARAM IN ('1552','1313')) "
                    "AND (A.FINALITE = '1') AND (A.F_ANALYSEE = '23') AND (A.QUALIF <> '2') "
                    "AND (A.CODE_REM NOT IN ('0','5')) AND (A.DATE_MESURE BETWEEN :D1 AND :D2) "
                    "GROUP BY A.DATE_MESURE) S ON (S.DATE_MESURE = Q.DATE_DO) "
                    "LEFT JOIN P_CONCA3N1 C ON (C.NOM_POSTE = :NOM_POSTE) "
                    "AND (C.ANNEE + 1 = EXTRACT(YEAR FROM Q.DATE_DO)) ")
                + kEvents
                + QStringLiteral("WHERE (Q.NOM_POSTE = :NOM_POSTE)) X WHERE (P.NOM_POSTE = :NOM_POSTE) "
                                 "AND (P.CODE_DO = X.CODE_DO) AND (P.DATE_DO = X.DATE_DO)"),
            p, errors);
    // The monitored share extrapolates the volumes (or fluxes); a missing
    // concentration passes to the next one.
    tryExec(connection,
            QStringLiteral(
                "UPDATE P_DO SET "
                "VOL_DO = (CASE WHEN (MODE_SURV = 'V') AND (POURCENT_SURV <> 0.0) THEN VOL_DO * 100.0 / POURCENT_SURV "
                "ELSE VOL_DO END),"
                "FLUX_DO = (CASE WHEN (MODE_SURV = 'F') AND (POURCENT_SURV <> 0.0) THEN FLUX_DO * 100.0 / POURCENT_SURV "
                "ELSE FLUX_DO END),"
                "EVT = (CASE WHEN (EVT1 = 'O') OR (EVT2 = 'O') THEN 'O' ELSE 'N' END),"
                "FLUX_A3 = VOL_A3 * CONC_A3 / 1000.0,"
                "FLUX_A2 = (CASE WHEN CONC_A2 <> 0.0 THEN VOL_A2 * CONC_A2 / 1000.0 "
                "WHEN CONC_A3 <> 0.0 THEN VOL_A2 * CONC_A3 / 1000.0 ELSE VOL_A2 * CONC_A3N1 / 1000.0 END) "
                "WHERE (NOM_POSTE = :NOM_POSTE)"),
            p, errors);
    tryExec(connection,
            QStringLiteral("INSERT INTO P_DO_AN (NOM_POSTE,CODE_DO,ANNEE) SELECT DISTINCT NOM_POSTE,CODE_DO,"
                           "EXTRACT(YEAR FROM DATE_DO) FROM P_DO WHERE (NOM_POSTE = :NOM_POSTE)"),
            p, errors);
    tryExec(connection,
            QStringLiteral("UPDATE P_DO_AN N SET NB_VOL = X.NB_VOL,TOTAL_VOL = X.TOTAL_VOL FROM (SELECT CODE_DO,"
                           "EXTRACT(YEAR FROM DATE_DO) AS ANNEE,"
                           "NULLIF(COUNT(*) FILTER (WHERE (VOL_DO IS NOT NULL) OR (EVT = 'O')),0) AS NB_VOL,"
                           "SUM(VOL_DO) FILTER (WHERE EVT = 'N') AS TOTAL_VOL FROM P_DO WHERE (NOM_POSTE = :NOM_POSTE) "
                           "GROUP BY 1,2) X WHERE (N.NOM_POSTE = :NOM_POSTE) AND (N.CODE_DO = X.CODE_DO) "
                           "AND (N.ANNEE = X.ANNEE) AND (N.ANNEE BETWEEN (:ANNEE - 4) AND :ANNEE)"),
            p, errors);
    transaction.commit();
}

void Fill_P_DOS(db::Connection& connection, int A, const QString& SY_SANDRE, const QString& NOM_POSTE,
                QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    for (const char* table : {"P_DO", "P_DO_AN", "P_CONCA3N1"})
        ClearTableTempDo(connection, QString::fromLatin1(table), name, errors);

    const QList<qint64> points =
        overflowPoints(connection, SY_SANDRE, QStringLiteral("(PMO_120 = 'O') AND (PMO_TYPE_DO = 'S')"));
    insertDays(connection, name, points, A, A, false, errors);
    const db::Params p{{QStringLiteral("NOM_POSTE"), name}, {QStringLiteral("SY"), SY_SANDRE}};
    tryExec(connection,
            QStringLiteral("UPDATE P_DO P SET VOL_DO = X.VOL_DO,TPS_DO = X.TPS_DO,EVT1 = X.EVT1,EVT2 = X.EVT2 "
                           "FROM (SELECT Q.CODE_DO,Q.DATE_DO,R.VALEUR AS VOL_DO,R.TPS AS TPS_DO,"
                           "CASE WHEN E1.DAY IS NOT NULL THEN 'O' END AS EVT1,"
                           "CASE WHEN E2.DAY IS NOT NULL THEN 'O' END AS EVT2 FROM P_DO Q ")
                + kRainyDay + kEvents
                + QStringLiteral("WHERE (Q.NOM_POSTE = :NOM_POSTE)) X WHERE (P.NOM_POSTE = :NOM_POSTE) "
                                 "AND (P.CODE_DO = X.CODE_DO) AND (P.DATE_DO = X.DATE_DO)"),
            p, errors);
    tryExec(connection, kEvt, p, errors);
    transaction.commit();
}

void ComblementDO(db::Connection& connection, int A, const QString& NOM_POSTE, QStringList* errors)
{
    const QString name = scratchName(NOM_POSTE);
    db::Transaction transaction(connection);
    lockScratchTables(connection, name);
    const db::Params p{{QStringLiteral("NOM_POSTE"), name}, {QStringLiteral("ANNEE"), A}};
    const qint64 empty = connection
                             .scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM P_DO_AN WHERE (NOM_POSTE = :NOM_POSTE) "
                                                    "AND (NB_VOL = 0) AND (ANNEE > :ANNEE)"),
                                     p)
                             .toLongLong();
    if (empty == 0) {
        transaction.commit();
        return;
    }
    // Each point's source: its year of largest total among its years with
    // counted days (the earliest of equals); its targets: its years after A
    // without a counted day.
    const QString sources = QStringLiteral(
        "(SELECT DISTINCT ON (CODE_DO) CODE_DO,CAST(ANNEE AS integer) AS SRC FROM P_DO_AN "
        "WHERE (NOM_POSTE = :NOM_POSTE) AND (NB_VOL > 0) ORDER BY CODE_DO,TOTAL_VOL DESC NULLS LAST,ANNEE)");
    const QString targets = QStringLiteral(
        "(SELECT T.CODE_DO,CAST(T.ANNEE AS integer) AS DST,S.SRC FROM P_DO_AN T JOIN %1 S ON (S.CODE_DO = T.CODE_DO) "
        "WHERE (T.NOM_POSTE = :NOM_POSTE) AND (T.NB_VOL = 0) AND (T.ANNEE > :ANNEE))")
                                .arg(sources);
    tryExec(connection,
            QStringLiteral("DELETE FROM P_DO P USING %1 G WHERE (P.NOM_POSTE = :NOM_POSTE) AND (P.CODE_DO = G.CODE_DO) "
                           "AND (EXTRACT(YEAR FROM P.DATE_DO) = G.DST)")
                .arg(targets),
            p, errors);
    // The source's days moved to the target year; 29 February only into a
    // leap year, and a leap year whose source is not gets it as an
    // exceptional day.
    tryExec(connection,
            QStringLiteral(
                "INSERT INTO P_DO (NOM_POSTE,CODE_DO,DATE_DO,COMBL,EVT,VOL_DO,FLUX_DO,VOL_A2,VOL_A3,FLUX_A3,FLUX_A2) "
                "SELECT :NOM_POSTE,G.CODE_DO,MAKE_TIMESTAMP(G.DST,CAST(EXTRACT(MONTH FROM P.DATE_DO) AS integer),"
                "CAST(EXTRACT(DAY FROM P.DATE_DO) AS integer),0,0,0),G.SRC,P.EVT,P.VOL_DO,P.FLUX_DO,P.VOL_A2,"
                "P.VOL_A3,P.FLUX_A3,P.FLUX_A2 FROM P_DO P JOIN %1 G ON (P.CODE_DO = G.CODE_DO) "
                "AND (EXTRACT(YEAR FROM P.DATE_DO) = G.SRC) WHERE (P.NOM_POSTE = :NOM_POSTE) "
                "AND ((EXTRACT(MONTH FROM P.DATE_DO) <> 2) OR (EXTRACT(DAY FROM P.DATE_DO) <> 29) "
                "OR (MAKE_DATE(G.DST,3,1) - MAKE_DATE(G.DST,2,1) = 29))")
                .arg(targets),
            p, errors);
    tryExec(connection,
            QStringLiteral("INSERT INTO P_DO (NOM_POSTE,CODE_DO,DATE_DO,COMBL,EVT) SELECT :NOM_POSTE,G.CODE_DO,"
                           "MAKE_TIMESTAMP(G.DST,2,29,0,0,0),G.SRC,'O' FROM %1 G "
                           "WHERE (MAKE_DATE(G.DST,3,1) - MAKE_DATE(G.DST,2,1) = 29) "
                           "AND (MAKE_DATE(G.SRC,3,1) - MAKE_DATE(G.SRC,2,1) = 28)")
                .arg(targets),
            p, errors);
    transaction.commit();
}

} // namespace quendal::formulas
