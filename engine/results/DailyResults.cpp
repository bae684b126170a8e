/*
 * Rebuilds T_RESULT_J for a selection of plants, parameters, a finality and a period, and logs
 * every refused day and every replaced concentration. CalculResultJ first finds the plants that
 * have measurements or old rows. For each plant, a PlantRun reads the outfall setting and the flow
 * table, opens one query holding the measurements of both passes, and sorts its row indexes into a
 * raw-water list and an aqueous-phase list. Each list is walked group by group, and each group
 * goes to dailyBalance; an aqueous-phase result replaces the raw-water result of the same
 * parameter, finality and day. rebuildPlant then deletes the plant's old rows and writes the new
 * ones, judged at once by a DayJudge or with neutral conformity. An active DaysJudgedAhead record
 * is filled at the end.
 */
#include "engine/results/DailyResults.h"

#include "engine/results/CalcLog.h"
#include "engine/results/DailyBalance.h"
#include "engine/results/DayCompliance.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"

#include <QHash>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quendal::results {

namespace {

// Walked in this order, raw water first, so that an aqueous-phase result computed second can
// replace it.
enum class Pass { RawWater, AqueousPhase };

// This text is both named in the A4 message of dailyBalance and shown in the progress text.
QString fractionOf(Pass pass)
{
    return pass == Pass::RawWater ? QStringLiteral("Eau brute")
                                  : QStringLiteral("Phase aqueuse de l'eau (filtrée, centrifugée...)");
}

QString progressText(Pass pass)
{
    return QStringLiteral("Calcul : Rendement && concentration - ") + fractionOf(pass);
}

// The measurements of a pass.
QString passCondition(Pass pass)
{
    // Raw water takes every concentration-type parameter at the five points with fraction '23'.
    // The aqueous phase takes only the listed parameters, with fraction '3' at A4 and '23'
    // elsewhere. openPasses repeats these tests in code when it splits rows, so a change here must
    // be mirrored there.
    if (pass == Pass::RawWater)
        return QStringLiteral("((B.PMO_LOC_GLOBALE IN ('A2','A3','A4','A5','A7')) AND (A.F_ANALYSEE = '23') "
                              "AND (C.TYPE_PARAM = 'C'))");
    return QStringLiteral("((((B.PMO_LOC_GLOBALE = 'A4') AND (A.F_ANALYSEE = '3')) "
                          "OR ((B.PMO_LOC_GLOBALE IN ('A2','A3','A5','A7')) AND (A.F_ANALYSEE = '23'))) "
                          "AND (A.CODE_PARAM IN ('1313','1314','1551','1350')))");
}

// The measurements of the selection, both passes alike: their point, the
// parameter and the unit must be known.
const QString kFrom = QStringLiteral(
    " FROM T_MESURES_STEP A,T_PT_MESURE B,L_PARAM_AS C,L_UNITES D "
    "WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_PARAM = C.CODE) AND (A.CODE_U = D.CODE_UNITE) "
    "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (B.TYPE_OUVRAGE_LOC = '3') AND (B.TYPE_OUVRAGE = 'STEP') "
    "AND (A.QUALIF <> '2')");

// The parameters either pass can keep, asked once: a plant's points also
// carry flows and micropollutants, which the server can then leave unread
// (the points' and the parameters' indexes together give the rows kept).
const QString kPassParams = QStringLiteral(
    " AND (A.CODE_PARAM = ANY(ARRAY(SELECT P.CODE FROM L_PARAM_AS P "
    "WHERE (P.TYPE_PARAM = 'C') OR (P.CODE IN ('1313','1314','1551','1350')))))");

// Linear search over the five labels; any other location gives -1, and callers skip those rows.
int pointIndex(QStringView location)
{
    for (int p = 0; p < BalancePointCount; ++p)
        if (location == pointName(p))
            return p;
    return -1;
}

// CODE_REM 0 or 5 marks a measurement not made. finish refuses a whole group when any of its
// concentrations or flows carries one.
bool notMade(int codeRem)
{
    return codeRem == 0 || codeRem == 5;
}

// The flows of a day of one finality at the five points, with their remark
// codes (1 when absent).
struct DayFlows {
    double debit[BalancePointCount] = {};
    // Absent points default to 1, so notMade never fires on them.
    int codeRem[BalancePointCount] = {1, 1, 1, 1, 1};
};

// The daily flows (parameter 1552) of one plant by finality and timestamp.
// Read once per plant: the computation asks for them once per day.
class FlowTable {
public:
    void read(db::Connection& c, const QString& plant, const QStringList& finalites, const QDateTime& debut,
              const QDateTime& fin)
    {
        // When several points share a location the last row wins: in point
        // code order, the highest code.
        db::Query q(c, QStringLiteral(
            "SELECT A.FINALITE,A.DATE_MESURE,B.PMO_LOC_GLOBALE,A.VALEUR,A.CODE_REM "
            "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.CODE_PARAM = '1552') "
            "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (B.PMO_LOC_GLOBALE IN ('A2','A3','A4','A5','A7')) "
            "AND (B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
            "AND (A.FINALITE = ANY(:FINALITES)) AND (A.QUALIF <> '2') AND (A.F_ANALYSEE = '23') "
            "ORDER BY A.FINALITE,A.DATE_MESURE,B.PMO_LOC_GLOBALE,A.CODE_PTM"));
        // FINALITES is bound as an array for "= ANY", like the other code lists.
        q.bind(QStringLiteral("DEBUT"), debut);
        q.bind(QStringLiteral("FIN"), fin);
        q.bind(QStringLiteral("S_ID"), plant);
        q.bind(QStringLiteral("FINALITES"), QVariant(finalites));
        q.open();
        const int cFinalite = q.fieldIndex(QStringLiteral("FINALITE"));
        const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cLoc = q.fieldIndex(QStringLiteral("PMO_LOC_GLOBALE"));
        const int cValeur = q.fieldIndex(QStringLiteral("VALEUR"));
        const int cRem = q.fieldIndex(QStringLiteral("CODE_REM"));
        for (q.first(); !q.eof(); q.next()) {
            const int p = pointIndex(q.field(cLoc).toString());
            if (p < 0)
                continue;
            // Keyed by finality and the timeKey of the timestamp, the same key that of() looks up.
            // A later row for the same point overwrites an earlier one, which is why the ORDER BY
            // ends with the point code.
            DayFlows& day = m_flows[{q.field(cFinalite).toString(), timeKey(q.field(cDate).toDateTime())}];
            day.debit[p] = q.field(cValeur).toDouble();
            day.codeRem[p] = q.field(cRem).toInt();
        }
    }

    DayFlows of(const QString& finalite, const QDateTime& date) const
    {
        const auto it = m_flows.find({finalite, timeKey(date)});
        // A day with no flow row gives zero flows with remark code 1 at every point, so it is not
        // refused as not made.
        return it == m_flows.end() ? DayFlows{} : it->second;
    }

private:
    // Finality and timestamp key to the five flows of that day.
    std::map<std::pair<QString, qint64>, DayFlows> m_flows;
};

// A computed day, as it is written.
struct ResultRow {
    QDateTime date;
    QString param;
    QString finalite;
    double da[BalancePointCount] = {};
    // The remark code of the A4 concentration, written as text into code_rem.
    int codeRem = 1;
    DailyBalance balance;
};

// Must match the order in which writeRows streams values, 54 columns in all: 6 key columns, 11
// local figures, fa3 and fa4, 11 national figures, da2..da5, code_rem, 14 verdict columns and 5
// columns left null. da7 is not written.
const QStringList kColumns{
    QStringLiteral("code_ouvr"),         QStringLiteral("type_ouvrage_loc"),   QStringLiteral("type_ouvrage"),
    QStringLiteral("date_mesure"),       QStringLiteral("code_param"),         QStringLiteral("finalite"),
    QStringLiteral("concentration"),     QStringLiteral("rendement"),          QStringLiteral("flux_sortie"),
    QStringLiteral("debit_sortie"),      QStringLiteral("flux_entree"),        QStringLiteral("debit_entree"),
    QStringLiteral("debit_entreer"),     QStringLiteral("concentration_s"),    QStringLiteral("debit_sortie_s"),
    QStringLiteral("flux_sortie_s"),     QStringLiteral("rendement_s"),        QStringLiteral("fa3"),
    QStringLiteral("fa4"),               QStringLiteral("concentration_eu"),   QStringLiteral("rendement_eu"),
    QStringLiteral("flux_sortie_eu"),    QStringLiteral("debit_sortie_eu"),    QStringLiteral("flux_entree_eu"),
    QStringLiteral("debit_entree_eu"),   QStringLiteral("debit_entreer_eu"),   QStringLiteral("concentration_s_eu"),
    QStringLiteral("debit_sortie_s_eu"), QStringLiteral("flux_sortie_s_eu"),   QStringLiteral("rendement_s_eu"),
    QStringLiteral("da2"),               QStringLiteral("da3"),                QStringLiteral("da4"),
    QStringLiteral("da5"),               QStringLiteral("code_rem"),           QStringLiteral("conform"),
    QStringLiteral("conform_eu"),        QStringLiteral("sup_redh"),           QStringLiteral("sup_max_c"),
    QStringLiteral("inf_min_r"),         QStringLiteral("sup_max_f"),          QStringLiteral("sup_redh_eu"),
    QStringLiteral("sup_max_c_eu"),      QStringLiteral("inf_min_r_eu"),       QStringLiteral("condition_normale"),
    QStringLiteral("condition_normale_eu"), QStringLiteral("et_ou_1"),         QStringLiteral("et_ou_2"),
    QStringLiteral("evt_excpt"),         QStringLiteral("concentration_r"),    QStringLiteral("rendement_r"),
    QStringLiteral("flux_total"),        QStringLiteral("debit_total"),        QStringLiteral("flux_total_entree")};

// Streams the 14 verdict fields in kColumns order, from conform to evt_excpt.
void writeVerdict(db::BatchWriter& w, const DayVerdict& v)
{
    w << v.conform << v.conformEu << v.supRedh << v.supMaxC << v.infMinR << v.supMaxF << v.supRedhEu << v.supMaxCEu
      << v.infMinREu << v.conditionNormale << v.conditionNormaleEu << v.etOu1 << v.etOu2 << v.evtExcpt;
}

// Writes the rows of a plant; with a judge, each with the verdict of its day,
// else with neutral conformity columns.
void writeRows(db::Connection& c, CalcLogSection& log, const QString& plant, const std::vector<ResultRow>& rows,
               DayJudge* judge)
{
    // One writer per plant; finish sends the rows that are still buffered.
    db::BatchWriter w(c, QStringLiteral("t_result_j"), kColumns);
    // A rejected row is logged by its values at columns 0, 3, 4 and 5 of kColumns: plant, date,
    // parameter and finality.
    w.setRejectHandler(logRejects(log, QStringLiteral("T_RESULT_J"), {0, 3, 4, 5}));
    const QString s = QStringLiteral("S");
    for (const ResultRow& r : rows) {
        const DailyBalance& b = r.balance;
        const BalanceSide& l = b.local;
        const BalanceSide& n = b.national;
        w << plant << "3" << "STEP" << r.date << r.param << r.finalite;
        w << l.concentration << l.rendement << l.fluxSortie << l.debitSortie << l.fluxEntree << l.debitEntree
          << l.debitEntreeR << l.concentrationS << l.debitSortieS << l.fluxSortieS << l.rendementS;
        // fa3 is -1 on a day that had no A3 load but was still computed.
        w << b.load[A3] << b.load[A4];
        w << n.concentration << n.rendement << n.fluxSortie << n.debitSortie << n.fluxEntree << n.debitEntree
          << n.debitEntreeR << n.concentrationS << n.debitSortieS << n.fluxSortieS << n.rendementS;
        w << r.da[A2] << r.da[A3] << r.da[A4] << r.da[A5];
        w << QString::number(r.codeRem);
        // The judge receives the A3 flow, the local efficiency, concentration and outlet load, and
        // the national efficiency and concentration.
        if (judge) {
            DayFigures day;
            day.da3 = r.da[A3];
            day.rendement = l.rendement;
            day.concentration = l.concentration;
            day.fluxSortie = l.fluxSortie;
            day.rendementEu = n.rendement;
            day.concentrationEu = n.concentration;
            writeVerdict(w, judge->judge(r.param, r.finalite, r.date, day));
        } else {
            // Neutral conformity until the exceedance step judges the day.
            for (int i = 0; i < 9; ++i)
                w << s;
            // Nine "S" values fill conform through condition_normale; "O", "O", "Ou", "Ou" and "N"
            // then fill condition_normale_eu through evt_excpt, 14 values in all.
            w << "O" << "O" << "Ou" << "Ou" << "N";
        }
        // concentration_r through flux_total_entree are written as null.
        for (int i = 0; i < 5; ++i)
            w << nullptr;
        w.endRow();
    }
    w.finish();
}

// The measurements of one group (plant, parameter, finality, day) as they
// are read.
struct Group {
    QString param;
    QString shortLabel;
    QString nature;
    QString finalite;
    QDateTime date;
    // The unit coefficient, taken from the first row of the group like the label and the nature.
    double coef = 0;
    double concentration[BalancePointCount] = {};
    int codeRem[BalancePointCount] = {1, 1, 1, 1, 1};
};

// Holds one plant's state between read and compute. read must come first, and compute works once
// only, because it releases the query and empties the row lists. The connection and the log
// section are borrowed and must outlive the run.
class PlantRun {
public:
    PlantRun(db::Connection& c, CalcLogSection& log, const QString& plant)
        : m_c(c), m_log(log), m_plant(plant), m_references(c, plant)
    {
    }

    const QString& plant() const { return m_plant; }

    // Reads what the plant's days are made of: its settings, its flows and
    // the measurements of both passes.
    void read(const db::Params& params, const QString& filters, const QString& finalite, const QDateTime& debut,
              const QDateTime& fin)
    {
        readZeroSortie();
        // A campaign day without its own outlet flow takes the flows of
        // self-monitoring: those are read whatever the selection.
        QStringList finalites = finalite.isEmpty()
            ? QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("11")}
            : QStringList{finalite};
        // Finality "1" is always read, so that finish can fall back on its flows for a finality
        // "11" day.
        if (!finalites.contains(QStringLiteral("1")))
            finalites << QStringLiteral("1");
        m_flows.read(m_c, m_plant, finalites, debut, fin);
        openPasses(params, filters);
    }

    // The measurements read for both passes (a measurement of both counts
    // twice).
    int rowsRead() const { return int(m_passRows[0].size() + m_passRows[1].size()); }

    // Computes the days from what was read.
    void compute(StepProgress& progress)
    {
        // Kept only for the duration of compute; walkPass uses it.
        m_progress = &progress;
        walkPass(Pass::RawWater);
        walkPass(Pass::AqueousPhase);
        // Releases the shared query once both passes have read their rows from it.
        m_measures.reset();
    }

    const std::vector<ResultRow>& rows() const { return m_rows; }
    ReferenceInflows& references() { return m_references; }

private:
    void readZeroSortie()
    {
        // One S_ZERO_SORTIE per validity year; zeroSortie falls back to "N" for a year without a
        // row.
        db::Query q(m_c, QStringLiteral("SELECT ANNEE_VALIDITE,S_ZERO_SORTIE FROM T_HIST_STEP WHERE (S_ID = :S_ID)"));
        q.bind(QStringLiteral("S_ID"), m_plant);
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_zeroSortie[q["ANNEE_VALIDITE"].toInt()] = q["S_ZERO_SORTIE"].toString();
    }

    QString zeroSortie(int year) const
    {
        const auto it = m_zeroSortie.find(year);
        return it == m_zeroSortie.end() ? QStringLiteral("N") : it->second;
    }

    // The measurements of both passes, read once: the points measured at
    // the plant's balance locations, the raw-water and aqueous-phase
    // analyses; each row goes to the pass or passes it belongs to.
    void openPasses(const db::Params& params, const QString& filters)
    {
        // Groups in the order of finality, day and parameter; within a group
        // the points in location then point code order: the group's unit is
        // that of its first row, and among points sharing a location the
        // last one (highest point code) is kept.
        m_measures = std::make_unique<db::Query>(
            m_c, QStringLiteral("SELECT A.CODE_PARAM,A.VALEUR,A.FINALITE,A.DATE_MESURE,B.PMO_LOC_GLOBALE,"
                                "C.LIB_COURT,A.CODE_REM,D.COEF_FLUX,C.NATURE,A.F_ANALYSEE,C.TYPE_PARAM")
                     + kFrom + kPassParams + QStringLiteral(" AND (B.CODE_OUVRAGE = :S_ID) AND (")
                     + passCondition(Pass::RawWater) + QStringLiteral(" OR ") + passCondition(Pass::AqueousPhase)
                     + QStringLiteral(")") + filters
                     + QStringLiteral(" ORDER BY A.FINALITE,A.DATE_MESURE,A.CODE_PARAM,B.PMO_LOC_GLOBALE,"
                                      "A.CODE_PTM,A.F_ANALYSEE"));
        // The query stays open after this method, because walkPass reads its rows later through
        // the stored indexes.
        db::Query& q = *m_measures;
        q.bind(params);
        q.bind(QStringLiteral("S_ID"), m_plant);
        q.open();
        const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
        const int cLoc = q.fieldIndex(QStringLiteral("PMO_LOC_GLOBALE"));
        const int cFraction = q.fieldIndex(QStringLiteral("F_ANALYSEE"));
        const int cType = q.fieldIndex(QStringLiteral("TYPE_PARAM"));
        const QStringList& aqueous = aqueousPhaseParams();
        for (q.first(); !q.eof(); q.next()) {
            const QString loc = q.field(cLoc).toString();
            const QString fraction = q.field(cFraction).toString();
            const bool rawWater = fraction == QLatin1String("23");
            const bool balanceLocation = loc == QLatin1String("A2") || loc == QLatin1String("A3")
                || loc == QLatin1String("A4") || loc == QLatin1String("A5") || loc == QLatin1String("A7");
            // Same test as passCondition(RawWater). A row can also meet the aqueous test, for
            // example an A3 raw-water row of a listed parameter, so it lands in both lists and
            // rowsRead counts it twice.
            if (balanceLocation && rawWater && q.field(cType).toString() == QLatin1String("C"))
                m_passRows[0].push_back(q.currentRow());
            const bool filteredOutlet = loc == QLatin1String("A4") && fraction == QLatin1String("3");
            if (aqueous.contains(q.field(cParam).toString())
                && (filteredOutlet || (balanceLocation && loc != QLatin1String("A4") && rawWater)))
                m_passRows[1].push_back(q.currentRow());
        }
    }

    // Walks the measurements of a pass (then lets them go).
    void walkPass(Pass pass)
    {
        std::vector<int>& rows = m_passRows[pass == Pass::RawWater ? 0 : 1];
        // Returns without work when nothing was read or when the query was already released.
        if (!m_measures || rows.empty())
            return;
        m_progress->setText(progressText(pass));
        db::Query& q = *m_measures;
        const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
        const int cValeur = q.fieldIndex(QStringLiteral("VALEUR"));
        const int cFinalite = q.fieldIndex(QStringLiteral("FINALITE"));
        const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cLoc = q.fieldIndex(QStringLiteral("PMO_LOC_GLOBALE"));
        const int cLabel = q.fieldIndex(QStringLiteral("LIB_COURT"));
        const int cRem = q.fieldIndex(QStringLiteral("CODE_REM"));
        const int cCoef = q.fieldIndex(QStringLiteral("COEF_FLUX"));
        const int cNature = q.fieldIndex(QStringLiteral("NATURE"));

        Group g;
        bool open = false;
        for (const int row : rows) {
            const auto field = [&](int column) { return db::Field(&q, row, column); };
            const QString param = field(cParam).toString();
            const QString finalite = field(cFinalite).toString();
            const QDateTime date = field(cDate).toDateTime();
            // Rows come sorted by finality, day and parameter, so a change in any of the three
            // starts a new group, and the previous group is balanced first.
            if (!open || param != g.param || date != g.date || finalite != g.finalite) {
                if (open)
                    finish(pass, g);
                g = Group{};
                g.param = param;
                g.finalite = finalite;
                g.date = date;
                g.shortLabel = field(cLabel).toString();
                g.nature = field(cNature).toString();
                g.coef = field(cCoef).toDouble();
                open = true;
            }
            const int p = pointIndex(field(cLoc).toString());
            if (p >= 0) {
                // A later row at the same location overwrites the earlier one, so the highest
                // point code wins. A point with no row keeps concentration 0 and code 1.
                g.concentration[p] = field(cValeur).toDouble();
                g.codeRem[p] = field(cRem).toInt();
            }
            // One step per row walked, matching the row counts that make up the progress total.
            m_progress->step();
        }
        if (open)
            finish(pass, g);
        // Frees the list's memory, so a second walk of the same pass finds it empty and returns.
        rows.clear();
        rows.shrink_to_fit();
    }

    void finish(Pass pass, const Group& g)
    {
        DayFlows flows = m_flows.of(g.finalite, g.date);
        // A finality "11" day without an A4 flow of its own takes all five flows and codes of
        // finality "1" for the same day.
        if (g.finalite == QLatin1String("11") && flows.debit[A4] == 0)
            flows = m_flows.of(QStringLiteral("1"), g.date);

        const QString prefix = dayLinePrefix(m_plant, g.param, g.shortLabel, g.finalite, g.date);

        // A measurement not made anywhere in the day makes it impossible.
        bool accepted = true;
        // Every point is checked before refusing, so each measurement not made gets its own log
        // line. Example: an A4 flow with CODE_REM 5 logs one line and refuses the group, while an
        // A5 concentration that is merely absent (code 1) does not.
        for (int p = 0; p < BalancePointCount; ++p) {
            if (notMade(g.codeRem[p])) {
                m_log.add(prefix + QStringLiteral("Mesure non faite sur concentration %1 (CODE_REM = %2), calcul impossible")
                                       .arg(pointName(p))
                                       .arg(g.codeRem[p]));
                accepted = false;
            }
            if (notMade(flows.codeRem[p])) {
                m_log.add(prefix + QStringLiteral("Mesure non faite sur débit %1 (CODE_REM = %2), calcul impossible")
                                       .arg(pointName(p))
                                       .arg(flows.codeRem[p]));
                accepted = false;
            }
        }
        if (!accepted)
            return;

        const int year = g.date.date().year();
        BalanceInput in;
        for (int p = 0; p < BalancePointCount; ++p) {
            in.debit[p] = flows.debit[p];
            in.concentration[p] = g.concentration[p];
        }
        in.coef = g.coef;
        // The local and national reference inflows for the day's year come as a pair.
        std::tie(in.dref, in.drefEu) = m_references.of(year);
        in.zeroSortie = zeroSortie(year);
        in.param = g.param;
        in.nature = g.nature;
        in.fraction = fractionOf(pass);

        ResultRow row;
        row.balance = dailyBalance(in);
        // Remarks are logged before the refusal message, on refused days too; a NoLoad day logs
        // nothing.
        for (const QString& remark : std::as_const(row.balance.remarks))
            m_log.add(QStringLiteral("REMARQUE : ") + prefix + remark);
        if (row.balance.outcome == DailyBalance::Outcome::Refused)
            m_log.add(prefix + row.balance.message);
        if (row.balance.outcome != DailyBalance::Outcome::Computed)
            return;

        row.date = g.date;
        row.param = g.param;
        row.finalite = g.finalite;
        for (int p = 0; p < BalancePointCount; ++p)
            row.da[p] = flows.debit[p];
        row.codeRem = g.codeRem[A4];

        // The aqueous-phase result of a day replaces its raw-water result.
        const QString key = g.param + QLatin1Char('\n') + g.finalite + QLatin1Char('\n')
            + QString::number(timeKey(g.date));
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_rows[*it] = std::move(row);
        } else {
            m_index.insert(key, m_rows.size());
            m_rows.push_back(std::move(row));
        }
    }

    db::Connection& m_c;
    CalcLogSection& m_log;
    // Valid only during compute.
    StepProgress* m_progress = nullptr;
    QString m_plant;
    ReferenceInflows m_references;
    std::map<int, QString> m_zeroSortie;
    FlowTable m_flows;
    std::unique_ptr<db::Query> m_measures;
    std::vector<int> m_passRows[2];   // rows of m_measures of the raw-water and aqueous-phase passes
    std::vector<ResultRow> m_rows;
    // Maps a result key to its position in m_rows.
    QHash<QString, size_t> m_index;
};

} // namespace

// params is read and written: a selection made only of the flow parameter is cleared to mean every
// parameter, and CalculGlobal passes the changed list on to the later steps. If anything raises
// before the end, the log section is dropped with the object, since it is closed only at the end.
void CalculResultJ(db::Connection& connection, const CodeList& plants, CodeList& params, const QString& finalite,
                   const QDateTime& debut, const QDateTime& fin)
{
    CalcLogSection log(CalcSection::ResultatsJournaliers, periodLine(debut, fin));
    if (plants.isEmpty()) {
        log.add(QStringLiteral("Pour toutes les stations d'épuration"));
    } else {
        db::Query q(connection, QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP WHERE (S_ID = ANY(:STEPS)) "
                                               "ORDER BY S_ID,S_TYPE"));
        q.bind(QStringLiteral("STEPS"), codesParam(plants));
        q.open();
        for (q.first(); !q.eof(); q.next())
            log.add(QStringLiteral("Station d'épuration : %1 - %2").arg(q["S_ID"].toString(), q["S_NOM"].toString()));
    }
    // An empty line separates the plant header from the day lines.
    log.add(QString());

    // A flow changes every load: every parameter is recomputed, here and in
    // the steps that follow.
    if (params == CodeList{QStringLiteral("1552")})
        params.clear();

    // These parameters are shared by the count, existing-rows, measurement and delete queries.
    db::Params p{{QStringLiteral("DEBUT"), debut}, {QStringLiteral("FIN"), fin}};
    QString filters;
    if (!params.isEmpty()) {
        filters += QStringLiteral(" AND (A.CODE_PARAM = ANY(:PARAMS))");
        p.insert(QStringLiteral("PARAMS"), codesParam(params));
    }
    // FINALITE is bound only when a finality is given, matching the condition built for it.
    filters += QStringLiteral(" AND ") + finalityCondition(QStringLiteral("A.FINALITE"), finalite);
    if (!finalite.isEmpty())
        p.insert(QStringLiteral("FINALITE"), finalite);

    // The plants with measurements for either pass (only plants of T_STEP
    // take part), and the number of rows to walk. One plant's measurements
    // (the save of a month, a plant's recalculation) are read before the walk
    // and counted as read; several plants' are counted first.
    std::set<QString> found;
    int total = 0;
    std::unique_ptr<PlantRun> single;
    // A single plant is checked against T_STEP and read at once, so its rows give the progress
    // total. Its PlantRun is then reused in the loop below instead of reading it twice.
    if (plants.size() == 1) {
        const QString plant = plants.first();
        if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM T_STEP WHERE (S_ID = :S_ID)"),
                              {{QStringLiteral("S_ID"), plant}})
                .toInt()
            > 0) {
            single = std::make_unique<PlantRun>(connection, log, plant);
            single->read(p, filters, finalite, debut, fin);
            total = single->rowsRead();
            if (total > 0)
                found.insert(plant);
        }
    } else {
        // Counts, per plant, the rows of each pass over the same selection the walk will read,
        // limited to plants of T_STEP, so the total matches the steps taken.
        QString sql = QStringLiteral("SELECT B.CODE_OUVRAGE,COUNT(*) FILTER (WHERE %1) AS N1,"
                                     "COUNT(*) FILTER (WHERE %2) AS N2")
                          .arg(passCondition(Pass::RawWater), passCondition(Pass::AqueousPhase))
            + kFrom + kPassParams + filters
            + QStringLiteral(" AND EXISTS (SELECT 1 FROM T_STEP S WHERE S.S_ID = B.CODE_OUVRAGE) AND (%1 OR %2)")
                  .arg(passCondition(Pass::RawWater), passCondition(Pass::AqueousPhase));
        if (!plants.isEmpty())
            sql += QStringLiteral(" AND (B.CODE_OUVRAGE = ANY(:STEPS))");
        sql += QStringLiteral(" GROUP BY B.CODE_OUVRAGE");
        db::Query q(connection, sql);
        q.bind(p);
        if (!plants.isEmpty())
            q.bind(QStringLiteral("STEPS"), codesParam(plants));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            found.insert(q["CODE_OUVRAGE"].toString());
            total += q["N1"].toInt() + q["N2"].toInt();
        }
    }
    // The plants that will be computed; found goes on to collect the plants that only need their
    // old rows deleted.
    const std::set<QString> measured = found;

    // Plants with old rows in the selection: they are rebuilt too (emptied).
    QString existingWhere = QStringLiteral("(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.TYPE_OUVRAGE_LOC = '3') "
                                           "AND (A.TYPE_OUVRAGE = 'STEP')")
        + filters;
    {
        // For a list of plants, each one's first row is enough.
        const QString sql = plants.isEmpty()
            ? QStringLiteral("SELECT DISTINCT A.CODE_OUVR FROM T_RESULT_J A WHERE ") + existingWhere
            : QStringLiteral("SELECT DISTINCT S.CODE AS CODE_OUVR FROM UNNEST(CAST(:STEPS AS text[])) S(CODE) "
                             "WHERE EXISTS (SELECT 1 FROM T_RESULT_J A WHERE (A.CODE_OUVR = S.CODE) AND ")
                + existingWhere + QStringLiteral(")");
        db::Query q(connection, sql);
        q.bind(p);
        if (!plants.isEmpty())
            q.bind(QStringLiteral("STEPS"), codesParam(plants));
        q.open();
        for (q.first(); !q.eof(); q.next())
            found.insert(q["CODE_OUVR"].toString());
    }

    // In CalculGlobal's road the days are judged as they are written (see
    // DaysJudgedAheadScope).
    DaysJudgedAhead* ahead = daysJudgedAhead();
    std::set<QString> judged;
    bool complete = true;

    StepProgress progress(QStringLiteral(" "), total, progressText(Pass::RawWater));
    for (const QString& plant : plantsToRebuild(found, plants)) {
        std::unique_ptr<PlantRun> own;
        if (!single || single->plant() != plant)
            own = std::make_unique<PlantRun>(connection, log, plant);
        PlantRun& run = own ? *own : *single;
        // A plant found only by its old rows is neither read nor computed. Its row list stays
        // empty, so rebuilding it only deletes.
        if (measured.count(plant)) {
            if (own)
                run.read(p, filters, finalite, debut, fin);
            run.compute(progress);
        }
        std::unique_ptr<DayJudge> judge;
        // A judge is built only when the judged-ahead record is active and the plant has rows to
        // write.
        if (ahead && !run.rows().empty())
            judge = std::make_unique<DayJudge>(connection, plant, debut, fin, run.references());
        // The delete removes only the plant's rows within the period, parameters and finality of
        // the selection. A plant whose rebuild returns false is left out of judged and marks the
        // run incomplete.
        const bool rebuilt = rebuildPlant(
            connection, log, QStringLiteral("T_RESULT_J"), plant,
            [&] {
                db::Params d = p;
                d.insert(QStringLiteral("S_ID"), plant);
                connection.exec(QStringLiteral("DELETE FROM T_RESULT_J A WHERE ") + existingWhere
                                    + QStringLiteral(" AND (A.CODE_OUVR = :S_ID)"),
                                d);
            },
            [&] { writeRows(connection, log, plant, run.rows(), judge.get()); });
        if (rebuilt)
            judged.insert(plant);
        else
            complete = false;
    }
    // Records exactly what was rebuilt, including the parameter list after the flow-only selection
    // was cleared, so that the exceedance step can tell which days were already judged here.
    if (ahead) {
        ahead->plants = plants;
        ahead->params = params;
        ahead->finalite = finalite;
        ahead->debut = debut;
        ahead->fin = fin;
        ahead->judged = std::move(judged);
        ahead->complete = complete;
        ahead->recorded = true;
    }
    progress.end();
    // Closing puts the finished section on top of the day's log file.
    log.close();
}

} // namespace quendal::results
