/*
 * Computes parameter '1551' for each point, day and finality from the components '1319', '1339'
 * and '1340', skipping every key that already holds a '1551' row. NglRun first collects those
 * existing keys, then streams the ordered component rows into m_group. It calls UpdateValues at
 * each change of key and once after the last row. All inserts share one transaction, and each has
 * its own savepoint, so a refused row is logged while the others go on. RecalculNGLQuendal writes
 * the NBC count of written rows to the "NGL" log section.
 */
#include "engine/formulas/TotalNitrogen.h"

#include "engine/formulas/ReferenceLists.h"
#include "engine/results/CalcLog.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QSet>

namespace quendal::formulas {

namespace {

// One point, day and finality.
struct Group {
    int CodePTM = 0;
    QDateTime DateMesure;
    QString Finalite;
    QString location;
    // -1: the component is not present.
    double P_1319 = -1, P_1339 = -1, P_1340 = -1;
    // A remark stays empty when its component is absent.
    QString R_1319, R_1339, R_1340;
};

class NglRun {
public:
    NglRun(db::Connection& connection, results::CalcLogSection& log) : m_connection(connection), m_log(log)
    {
        m_reference.load(connection);
    }

    void run(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin);
    // Counts successful inserts only; refused rows are logged, not counted.
    int NBC = 0;

private:
    void readExisting(const QString& where, const db::Params& params);
    void InitValues(const db::Query& q, int r);
    void GetValues(const db::Query& q, int r);
    void UpdateValues();

    db::Connection& m_connection;
    results::CalcLogSection& m_log;
    ReferenceLists m_reference;
    QSet<QString> m_existing; // point, day and finality holding a total nitrogen
    Group m_group;
};

QString groupKey(int ptm, const QDateTime& day, const QString& finalite)
{
    // For example, point 12 and finality "11" give "12|<milliseconds>|11". Both readExisting and
    // UpdateValues build the day through toDateTime, so their keys match.
    return QStringLiteral("%1|%2|%3").arg(ptm).arg(day.toMSecsSinceEpoch()).arg(finalite);
}

void NglRun::run(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin)
{
    db::Params params;
    QString where = QStringLiteral("(A.CODE_PTM = B.CODE_PTM) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3')");
    // Without a plant there is no date condition either: every plant and every date is processed,
    // and Debut and Fin are not used.
    if (!aStep.isEmpty()) {
        where += QStringLiteral(" AND (B.CODE_OUVRAGE = :S_ID) AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)");
        params.insert(QStringLiteral("S_ID"), aStep);
        params.insert(QStringLiteral("DEBUT"), Debut);
        params.insert(QStringLiteral("FIN"), Fin);
    }
    readExisting(where, params);

    // The ordering places each key's rows next to each other, which the change test in the loop
    // relies on. F_ANALYSEE is sorted last, so a component found in several fractions keeps the
    // value of the last fraction read.
    db::Query q(m_connection,
                QStringLiteral("SELECT A.CODE_PTM,A.DATE_MESURE,A.CODE_PARAM,A.FINALITE,A.CODE_REM,A.VALEUR,"
                               "B.PMO_LOC_GLOBALE FROM T_MESURES_STEP A,T_PT_MESURE B,L_TYPE_LOCPT C WHERE ")
                    + where
                    + QStringLiteral(" AND (B.PMO_LOC_GLOBALE = C.CODE) AND (C.CATEGORIE <> 'P') AND (A.QUALIF <> '2') "
                                     "AND (A.CODE_PARAM IN ('1319','1339','1340')) "
                                     "ORDER BY A.CODE_PTM,A.DATE_MESURE,A.FINALITE,A.F_ANALYSEE"));
    q.bind(params);
    q.open();

    QString label = QStringLiteral("...");
    if (!aStep.isEmpty())
        label = db::toText(m_connection.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"),
                                               {{QStringLiteral("S_ID"), aStep}}));
    results::StepProgress progress(QStringLiteral("Calcul : Azote global"), q.rowCount(), label);

    db::Transaction transaction(m_connection);
    for (int r = 0; r < q.rowCount(); ++r) {
        // The first row starts a group without a flush. A change of point, day or finality flushes
        // the previous group before starting the next.
        if (r == 0) {
            InitValues(q, r);
        } else if (int(db::toInteger(q.value(r, 0))) != m_group.CodePTM
                   || db::toDateTime(q.value(r, 1)) != m_group.DateMesure
                   || db::toText(q.value(r, 3)) != m_group.Finalite) {
            UpdateValues();
            InitValues(q, r);
        }
        GetValues(q, r);
        progress.step();
    }
    // The final group is flushed only if rows existed, so an empty Group is never written.
    if (q.rowCount() > 0)
        UpdateValues();
    transaction.commit();
}

void NglRun::readExisting(const QString& where, const db::Params& params)
{
    // Any total nitrogen, in any fraction, computed or not.
    db::Query q(m_connection, QStringLiteral("SELECT DISTINCT A.CODE_PTM,A.DATE_MESURE,A.FINALITE "
                                             "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE ")
                                  + where + QStringLiteral(" AND (A.CODE_PARAM = '1551')"));
    // It binds the same parameters as the main query, so the existing keys cover the same scope.
    q.bind(params);
    q.open();
    for (int r = 0; r < q.rowCount(); ++r)
        m_existing.insert(groupKey(int(db::toInteger(q.value(r, 0))), db::toDateTime(q.value(r, 1)),
                                   db::toText(q.value(r, 2))));
}

void NglRun::InitValues(const db::Query& q, int r)
{
    // The group is reset so components of the previous key do not leak into this one.
    m_group = Group{};
    m_group.CodePTM = int(db::toInteger(q.value(r, 0)));
    m_group.DateMesure = db::toDateTime(q.value(r, 1));
    m_group.Finalite = db::toText(q.value(r, 3));
    m_group.location = db::toText(q.value(r, 6));
}

void NglRun::GetValues(const db::Query& q, int r)
{
    const QString param = db::toText(q.value(r, 2));
    const double value = db::toDouble(q.value(r, 5)); // NULL reads as 0
    const QString codeRem = db::toText(q.value(r, 4));
    if (param == QLatin1String("1319")) {
        m_group.P_1319 = value;
        m_group.R_1319 = codeRem;
    } else if (param == QLatin1String("1339")) {
        m_group.P_1339 = value;
        m_group.R_1339 = codeRem;
    } else {
        m_group.P_1340 = value;
        m_group.R_1340 = codeRem;
    }
}

void NglRun::UpdateValues()
{
    Group& g = m_group;
    if (m_existing.contains(groupKey(g.CodePTM, g.DateMesure, g.Finalite)))
        return;
    const ReferenceLists::Location location = m_reference.location(g.location);
    const UnitColumn column = unitColumnOfFile(location.file);
    // Presence is recorded before the division below, because afterwards -1 no longer marks an
    // absent value.
    const bool has1339 = g.P_1339 != -1;
    const bool has1340 = g.P_1340 != -1;
    if (column == UnitColumn::Other) {
        // Nitrite and nitrate as nitrogen.
        g.P_1339 = g.P_1339 / 3.285;
        g.P_1340 = g.P_1340 / 4.427;
    }

    double total = 0;
    const QString& loc = g.location;
    // At A2, A3 and A7, '1319' must be positive and the others are added only when positive. For
    // example, 5 with '1339' absent and 2 gives 7. At A4 and A5 all three must be positive. Any
    // other location writes nothing.
    if (loc == QLatin1String("A2") || loc == QLatin1String("A3") || loc == QLatin1String("A7")) {
        if (!(g.P_1319 > 0))
            return;
        total = g.P_1319;
        if (g.P_1339 > 0)
            total += g.P_1339;
        if (g.P_1340 > 0)
            total += g.P_1340;
    } else if (loc == QLatin1String("A4") || loc == QLatin1String("A5")) {
        if (!(g.P_1319 > 0 && g.P_1339 > 0 && g.P_1340 > 0))
            return;
        total = g.P_1319 + g.P_1339 + g.P_1340;
    } else {
        return;
    }

    // A component that is not there takes no part in the remark code.
    bool allOne = g.R_1319 == QLatin1String("1");
    if (has1339)
        allOne = allOne && g.R_1339 == QLatin1String("1");
    if (has1340)
        allOne = allOne && g.R_1340 == QLatin1String("1");
    const QString codeRem = allOne ? QStringLiteral("1") : QStringLiteral("10");

    // A refused insert is rolled back to this savepoint, which keeps the enclosing transaction
    // usable for the next groups.
    db::Savepoint savepoint(m_connection);
    try {
        m_connection.exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,VALEUR,"
                                         "CODE_REM,PAR_CALCUL,F_ANALYSEE,INSITUANALYSE,SUPPORT,CODE_U) VALUES "
                                         "(:CODE_PTM,:DATE_MESURE,:FINALITE,'1551',:VALEUR,:CODE_REM,'N',:F_ANALYSEE,"
                                         ":INSITUANALYSE,:SUPPORT,:CODE_U)"),
                          {{QStringLiteral("CODE_PTM"), g.CodePTM},
                           {QStringLiteral("DATE_MESURE"), g.DateMesure},
                           {QStringLiteral("FINALITE"), g.Finalite},
                           {QStringLiteral("VALEUR"), total},
                           {QStringLiteral("CODE_REM"), codeRem},
                           {QStringLiteral("F_ANALYSEE"), location.fraction},
                           {QStringLiteral("INSITUANALYSE"), m_reference.inSitu(QStringLiteral("1551"))},
                           {QStringLiteral("SUPPORT"), location.support},
                           {QStringLiteral("CODE_U"), m_reference.unit(QStringLiteral("1551"), column)}});
        savepoint.release();
        ++NBC;
    } catch (const db::DbError& e) {
        savepoint.rollback();
        // The message names the point and the date as day, month and year, followed by the
        // server's text.
        m_log.add(QStringLiteral("Erreur insertion pour le point %1, pour le %2 (%3)")
                      .arg(g.CodePTM)
                      .arg(g.DateMesure.toString(QStringLiteral("dd/MM/yyyy")), e.message()));
    }
}

} // namespace

void RecalculNGLQuendal(db::Connection& connection, const QString& aStep, const QDateTime& Debut,
                        const QDateTime& Fin)
{
    results::CalcLogSection log(results::SectionShape{false, 25, {}, QStringLiteral("NGL"), 23});
    if (!aStep.isEmpty()) {
        const QString name = db::toText(connection.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"),
                                                          {{QStringLiteral("S_ID"), aStep}}));
        log.add(QStringLiteral("STATION D'EPURATION : %1 - %2").arg(aStep, name));
    }
    NglRun run(connection, log);
    run.run(aStep, Debut, Fin);
    // Blank lines frame the count in the log section.
    log.add(QString());
    log.add(QStringLiteral("Nombre de NGL calculé(s) : %1").arg(run.NBC));
    log.add(QString());
    log.close();
}

void RecalculNGLQuendal(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin)
{
    RecalculNGLQuendal(dataConnection(), aStep, Debut, Fin);
}

} // namespace quendal::formulas
