/*
 * Reads and changes the plant card's yearly dimensions and local obligations. HistStepDataset
 * keeps the plant and year given to setFilter. When the dataset opens, readRows selects the
 * T_HIST_STEP rows, may add PC95 and CBPO from the results engine, and appends each row in
 * histStepFields order. The free functions build the local obligations query, count A2 inflows,
 * check for a year's measurements, and delete a year or an obligation, each deletion in one
 * transaction. copyYear runs a list from dimensionTables or localObligationTables through the
 * shell's TaciteReconduction and reports a refusal only after the commit.
 */
#include "plant/core/ObligationsTab.h"

#include "engine/results/ReferenceInflow.h"
#include "engine/results/StepSupport.h"
#include "engine/results/WeeklyMeans.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantMaintenance.h"

#include <QDate>

namespace quendal::plant {

namespace {

// This is both the column name and the bind name of the year, so `bind(kYear, ...)` fills every
// ":ANNEE_VALIDITE" placeholder.
const QString kYear = QStringLiteral("ANNEE_VALIDITE");

} // namespace

// --- the yearly dimensions -------------------------------------------------

namespace {

// The columns in the order the grid shows them, the plant's code last.
QList<db::FieldInfo> histStepFields()
{
    // appendRow is positional, so this order must match the value list in readRows: CBPO third and
    // PC95 eighth sit where the computed values go.
    return {
        db::makeField(QStringLiteral("annee_validite"), db::FieldType::Integer),
        db::makeField(QStringLiteral("a_pol_p"), db::FieldType::Integer),
        db::makeField(QStringLiteral("CBPO"), db::FieldType::Double),
        db::makeField(QStringLiteral("s_rej_sec"), db::FieldType::Double),
        db::makeField(QStringLiteral("s_cap_kg"), db::FieldType::Double),
        db::makeField(QStringLiteral("s_cap_eh"), db::FieldType::Integer),
        db::makeField(QStringLiteral("s_debit_n"), db::FieldType::Double),
        db::makeField(QStringLiteral("PC95"), db::FieldType::Double),
        db::makeField(QStringLiteral("ar_libelle"), db::FieldType::Text, 35),
        db::makeField(QStringLiteral("s_id"), db::FieldType::Text, 12),
    };
}

} // namespace

HistStepDataset::HistStepDataset(db::Connection& c, QObject* parent) : db::MemoryDataset(parent), m_c(c)
{
    // Connected first: the rows are there for whoever hears of the opening.
    connect(this, &db::Dataset::opened, this, [this] { readRows(); });
    setFields(histStepFields());
}

void HistStepDataset::setFilter(const QString& step, int year)
{
    m_step = step;
    m_year = year;
}

void HistStepDataset::readRows()
{
    // With no plant set by setFilter, the dataset opens with no rows.
    if (m_step.isEmpty())
        return;
    QString sql = QStringLiteral("SELECT A.*,B.AR_LIBELLE FROM T_HIST_STEP A LEFT JOIN L_AR_NAT B ON A.S_AR_NAT = B.AR_ID "
                                 "WHERE (S_ID = :S_ID)");
    // A negative year, such as -1, drops the year condition and lists every year. The clause and
    // its bind use the same test, so no placeholder is left unbound.
    if (m_year >= 0)
        sql += QStringLiteral(" AND (A.ANNEE_VALIDITE = :ANNEE_VALIDITE)");
    sql += QStringLiteral(" ORDER BY ANNEE_VALIDITE DESC");
    db::Query q(m_c, sql);
    q.bind(QStringLiteral("S_ID"), m_step);
    if (m_year >= 0)
        q.bind(kYear, m_year);
    q.open();

    // A null `computing` counts as false. It is asked once per reading, not once per row.
    const bool compute = computing && computing();
    for (q.first(); !q.eof(); q.next()) {
        const int year = q[QStringLiteral("ANNEE_VALIDITE")].toInt();
        QVariant pc95 = db::nullOf(db::FieldType::Double);
        QVariant cbpo = db::nullOf(db::FieldType::Double);
        // When computing, CBPO is the weekly maximum divided by 0.06, rounded half to even: a
        // maximum of 120 gives 2000, and 2000.5 would give 2000.
        if (compute) {
            // A result of -1 leaves PC95 null, which the grid shows as empty.
            const double percentile = results::GetValeurPC95(m_c, m_step, year, -1);
            if (percentile != -1)
                pc95 = percentile;
            // The population equivalent of the year's own largest weekly load.
            cbpo = results::roundHalfEven(results::Moyenne_Hebdo_Flux(m_c, year, 1, m_step).maximum / 0.06);
        }
        // Values are read by column name from the current row, so the column order of SELECT A.*
        // does not matter.
        auto value = [&](const char* column) { return q.value(q.currentRow(), QLatin1String(column)); };
        appendRow({value("ANNEE_VALIDITE"), value("A_POL_P"), cbpo, value("S_REJ_SEC"), value("S_CAP_KG"),
                   value("S_CAP_EH"), value("S_DEBIT_N"), pc95, value("AR_LIBELLE"), value("S_ID")});
    }
    // Leaves the cursor on the first row, the most recent year, for whatever reads the dataset
    // after it opens.
    first();
}

// --- the local obligations ---------------------------------------------------

void setLocalObligationsQuery(db::Query& q, const QString& step, int year)
{
    // The columns the grid shows, in its order, then the plant's code.
    QString sql = QStringLiteral("SELECT A.CODE_PARAM,B.LIB_LONG,A.ANNEE_VALIDITE,A.R_ELIM_MIN,A.C_MAX_S,A.C_REDHIB_S,"
                                 "A.NB_MES_AN,A.CODE_STEP FROM T_OBLIG_L A,L_PARAM_AS B WHERE (A.CODE_STEP = :CODE_STEP) "
                                 "AND (A.CODE_PARAM = B.CODE)");
    if (year >= 0)
        sql += QStringLiteral(" AND (A.ANNEE_VALIDITE = :ANNEE_VALIDITE)");
    sql += QStringLiteral(" ORDER BY ANNEE_VALIDITE DESC");
    // The inner join with L_PARAM_AS leaves out any obligation whose parameter has no row there.
    q.setSql(sql);
    // Clearing before binding means a reused query keeps no parameter from an earlier call, such
    // as a year bound before an all-years (-1) request.
    q.clearParams();
    q.bind(QStringLiteral("CODE_STEP"), step);
    if (year >= 0)
        q.bind(kYear, year);
}

qint64 a2InflowCount(db::Connection& c, const QString& step)
{
    // Counts measurement rows, not points: one A2 point with 365 daily rows of finality '1' and
    // parameter '1552' gives 365.
    return db::toInteger(c.scalar(
        QStringLiteral("SELECT COUNT(*) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                       "AND (B.PMO_LOC_GLOBALE = 'A2') AND (B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') "
                       "AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.FINALITE = '1') AND (A.CODE_PARAM = '1552')"),
        {{QStringLiteral("S_ID"), step}}));
}

void deleteYear(db::Connection& c, const QString& step, int year)
{
    // One parameter set serves all three statements: the plant's code binds to :S_ID even where
    // the column is CODE_STEP.
    const db::Params key{{QStringLiteral("S_ID"), step}, {kYear, year}};
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"), key);
    c.exec(QStringLiteral("DELETE FROM T_OBLIG_E WHERE (CODE_STEP = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"), key);
    c.exec(QStringLiteral("DELETE FROM T_OBLIG_E_M WHERE (CODE_STEP = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"), key);
    tx.commit();
}

bool hasMeasurements(db::Connection& c, const QString& step, const QString& param, int year)
{
    // BETWEEN includes both ends, from 1 January to 31 December of the year. Any point of the
    // plant and any finality count.
    return db::toInteger(c.scalar(
               QStringLiteral("SELECT COUNT(*) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                              "AND (B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                              "AND (A.CODE_PARAM = :CODE_PARAM) AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)"),
               {{QStringLiteral("S_ID"), step},
                {QStringLiteral("CODE_PARAM"), param},
                {QStringLiteral("DEBUT"), db::naiveDateTime(QDate(year, 1, 1))},
                {QStringLiteral("FIN"), db::naiveDateTime(QDate(year, 12, 31))}})) != 0;
}

void deleteLocalObligation(db::Connection& c, const QString& step, const QString& param, int year)
{
    const db::Params key{{QStringLiteral("S_ID"), step}, {kYear, year}};
    db::Transaction tx(c);
    c.exec(QStringLiteral("DELETE FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID) AND (CODE_PARAM = :CODE_PARAM) "
                          "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
           {{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE_PARAM"), param}, {kYear, year}});
    // The months stay while another obligation of the year uses a case.
    const qint64 used = db::toInteger(
        c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_L WHERE ((CAS_PARTICULIER1 = 'O') OR "
                                "(CAS_PARTICULIER2 = 'O')) AND (CODE_STEP = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                 key));
    // The count runs after the delete, inside the same transaction, so the deleted obligation's
    // own case flags no longer keep the months.
    if (used == 0)
        c.exec(QStringLiteral("DELETE FROM T_OBLIG_L_CP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"), key);
    tx.commit();
}

// --- copies of a year ------------------------------------------------------------

const QList<YearlyTable>& dimensionTables()
{
    // Built once on first call. The order is the copy order, so T_HIST_STEP is copied before its
    // national obligations, and a refusal there stops both.
    static const QList<YearlyTable> tables{{QStringLiteral("T_HIST_STEP"), QStringLiteral("S_ID")},
                                           {QStringLiteral("T_OBLIG_E"), QStringLiteral("CODE_STEP")},
                                           {QStringLiteral("T_OBLIG_E_M"), QStringLiteral("CODE_STEP")}};
    return tables;
}

const QList<YearlyTable>& localObligationTables()
{
    // The obligations come before their months in T_OBLIG_L_CP, whose plant column is S_ID rather
    // than CODE_STEP.
    static const QList<YearlyTable> tables{{QStringLiteral("T_OBLIG_L"), QStringLiteral("CODE_STEP")},
                                           {QStringLiteral("T_OBLIG_L_CP"), QStringLiteral("S_ID")}};
    return tables;
}

int copyYear(const QList<YearlyTable>& tables, const QString& step, int from, int to)
{
    // The copy runs on the shell's data connection, not on one passed in.
    db::Connection& c = dataConnection();
    QString refusal;
    int done = 0;
    {
        db::Transaction tx(c);
        for (const YearlyTable& t : tables) {
            // Each table gets its own savepoint, released only when that table's copy succeeds.
            db::Savepoint sp(c);
            // A refusal fills `refusal` and ends the loop, so later tables are not tried and
            // `done` counts only the tables before it. For example, with dimensionTables and
            // T_OBLIG_E refused, T_HIST_STEP is kept and 1 is returned.
            if (!TaciteReconduction(t.table, step, t.field, from, to, true, &refusal))
                break;
            sp.release();
            ++done;
        }
        // The commit runs even after a refusal, which keeps the tables already copied.
        tx.commit();
    }
    // Told once the copy is committed: no box while its rows are held.
    if (!refusal.isEmpty()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, refusal);
    }
    // Equals tables.size() only when no table was refused.
    return done;
}

} // namespace quendal::plant
