/*
 * Runs the formula computation for each work the policy lists. It reads the work's points, picks
 * the regulatory points that have formulas and the physical points those formulas cite, then fixes
 * the period and finalities. In one transaction it deletes earlier computed rows and writes new
 * ones. Per finality the passes run flow, concentration, other, quantity, so rows written earlier
 * are seen by later passes through m_computedFlows and m_computed. m_state carries the current
 * work, finality and evaluation lists between the methods; WorkPolicy supplies the work-specific
 * queries, letters, fallback finality and row builder.
 */
#include "engine/formulas/FormulaRun.h"

#include "engine/formulas/FormulaText.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace quendal::formulas {

namespace {

// The three flow parameters; flowRank and the concentration substitution look at them in this
// order.
const QString kFlow = QStringLiteral("1552");
const QString kFlow2 = QStringLiteral("1420");
const QString kFlow3 = QStringLiteral("5011");

// The "0" date, for a period bound that is missing.
QDateTime zeroDate()
{
    // A missing bound becomes this date; with only one bound given, the min/max in choosePeriod
    // makes it one of the two bounds.
    return db::naiveDateTime(QDate(1899, 12, 30));
}

QDateTime startOfDay(const QDateTime& dt)
{
    return db::naiveDateTime(dt.date());
}

bool isSet(const std::optional<QDateTime>& d)
{
    // An invalid date counts as not given, like an absent one.
    return d && d->isValid();
}

QVariant pointsParam(const std::vector<int>& points)
{
    // The points go to the database as a single list parameter, matched with = ANY(...).
    QList<qint64> list;
    list.reserve(qsizetype(points.size()));
    for (int p : points)
        list.append(p);
    return QVariant::fromValue(list);
}

// Flows in the order they are looked at: 1552, 1420, 5011, raw water first.
int flowRank(const QString& param)
{
    if (param == kFlow)
        return 0;
    if (param == kFlow2)
        return 1;
    // Any other parameter, 5011 included, ranks last.
    return 2;
}

bool isFlowParam(const QString& param)
{
    return param == kFlow || param == kFlow2 || param == kFlow3;
}

template <typename Flow>
void addFlow(QList<Flow>& flows, const Flow& flow)
{
    // Append then stable-sort, so flows of equal rank and fraction rank keep their insertion
    // order; GetDebit reads the first element. For example, appending 1420 and then 1552 puts the
    // 1552 first.
    flows.append(flow);
    std::stable_sort(flows.begin(), flows.end(), [](const Flow& a, const Flow& b) {
        if (flowRank(a.param) != flowRank(b.param))
            return flowRank(a.param) < flowRank(b.param);
        return fractionRank(a.fraction) < fractionRank(b.fraction);
    });
}

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

FormulaRun::FormulaRun(db::Connection& connection, WorkPolicy& policy, RunArguments arguments)
    : m_connection(connection)
    , m_policy(policy)
    , m_arguments(std::move(arguments))
{
}

FormulaRun::~FormulaRun() = default;

void FormulaRun::run()
{
    // Loaded before any work, since readPoints classes points by the category of their location.
    m_reference.load(m_connection);
    m_state.Liste_Step = m_policy.works(m_connection, m_arguments);
    m_progress = ui::prompts().progress();
    m_progress->begin(QString(), 0, QString());
    for (int s = 0; s < m_state.Liste_Step.size(); ++s)
        runWork(s);
    m_progress->end();
    m_progress.reset();

    // Rejections from every work are gathered and shown once at the end.
    if (!m_rejected.isEmpty()) {
        // At most 30 lines are listed, plus a count of the rest: 45 rejections show 30 lines and
        // "... et 15 autre(s)".
        constexpr int shown = 30;
        QStringList lines = m_rejected.mid(0, shown);
        if (m_rejected.size() > shown)
            lines << QStringLiteral("... et %1 autre(s)").arg(m_rejected.size() - shown);
        ui::warning(QStringLiteral("Les valeurs calculées suivantes n'ont pas pu être enregistrées :\n")
                    + lines.join(QLatin1Char('\n')));
    }
}

void FormulaRun::runWork(int position)
{
    // The members persist from the previous work, so every per-work list and cache is cleared
    // first.
    m_state.S = position;
    m_state.Liste_Ptm_RL.clear();
    m_state.Liste_F_Debit.clear();
    m_state.Liste_F_Conc.clear();
    m_state.Liste_F_Aut.clear();
    m_state.Liste_F_Qte.clear();
    m_state.Liste_Ptm_PhyG.clear();
    m_state.Liste_Finalite.clear();
    m_sources.clear();
    m_stored.clear();
    m_storedFlows.clear();
    m_computed.clear();
    m_computedFlows.clear();

    // Order matters: choosePoints needs m_points, and choosePeriod and chooseFinalites query over
    // m_read, which choosePoints fills.
    readPoints();
    choosePoints();
    if (!choosePeriod())
        return;
    chooseFinalites();
    if (m_state.Liste_Finalite.isEmpty())
        return;

    // One step per regulatory point in each of the four passes, plus one for the last pass, for
    // each finality: 2 finalities and 3 points give 2 × (4 × 3 + 1) = 26.
    m_progressMax = int(m_state.Liste_Finalite.size()) * (4 * int(m_state.Liste_Ptm_RL.size()) + 1);
    m_progressPosition = 0;

    // The deletion, the policy's renewal and every insert share this transaction, which is
    // committed only at the end of the method.
    db::Transaction transaction(m_connection);
    // On a failure the rows not yet sent are dropped before the rollback.
    const auto dropWriter = qScopeGuard([this] { m_writer.reset(); });
    // All regulatory points of the work, not only the chosen ones; deleteComputed uses them when
    // none was chosen.
    QList<int> regulatory;
    for (const auto& [ptm, p] : m_points)
        if (p.regulatory)
            regulatory.append(ptm);
    deleteComputed(regulatory);
    m_policy.renew(*this);

    // Fallback finalities are added to what is read so that GetDebit can find their flows; they
    // are read but neither computed nor deleted.
    m_finalitesRead = m_state.Liste_Finalite;
    for (const QString& f : m_state.Liste_Finalite) {
        const QString fallback = m_policy.flowFallback(f);
        if (!fallback.isEmpty() && !m_finalitesRead.contains(fallback))
            m_finalitesRead.append(fallback);
    }
    // From midnight of the first day to the exact end bound; chooseFinalites, deleteComputed and
    // loadStored use the same range.
    const QDateTime from = startOfDay(m_state._MinDate);
    m_sources.load(m_connection, m_read, m_finalitesRead, from, m_state._MaxDate);
    // Stored rows are read for the chosen points plus the policy's extra targets; they feed the
    // duplicate check and the stored flows.
    std::vector<int> targets(m_state.Liste_Ptm_RL.begin(), m_state.Liste_Ptm_RL.end());
    for (int t : m_policy.extraTargets(*this))
        targets.push_back(t);
    loadStored(targets);
    m_policy.load(*this);

    m_writer = std::make_unique<db::BatchWriter>(m_connection, QStringLiteral("t_mesures_step"), computedColumns());
    // A rejected row is reported from its values in computedColumns order: 0 point, 1 date, 2
    // finality, 3 parameter, 8 fraction. The date is read back from its first 10 characters as
    // yyyy-MM-dd.
    m_writer->setRejectHandler([this](const db::RejectedRow& r) {
        const QDate day = QDate::fromString(r.values.value(1).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        m_rejected << QStringLiteral("Point %1, le %2, finalité %3, paramètre %4, fraction %5 : %6")
                          .arg(pmo(r.values.value(0).toInt()), dayText(day), r.values.value(2).toString(),
                               r.values.value(3).toString(), r.values.value(8).toString(), r.message);
    });

    // m_state.F is the loop index itself, so finalite() and the policy see the current finality.
    for (m_state.F = 0; m_state.F < m_state.Liste_Finalite.size(); ++m_state.F) {
        m_progressCaption = m_policy.caption(work(), finalite(), position + 1, int(m_state.Liste_Step.size()));
        m_progress->begin(m_progressCaption, m_progressMax, QString());
        m_progress->setPosition(m_progressPosition);
        // Rebuilt for each finality, because the source days are held per finality.
        fillDays();
        formulaPass(Pass::Debit);
        formulaPass(Pass::Concentration);
        formulaPass(Pass::Autre);
        formulaPass(Pass::Quantite);
        showProgress(m_policy.lastPassText());
        m_policy.lastPass(*this);
        // The step of the last pass; formulaPass advances the others.
        m_progress->setPosition(++m_progressPosition);
    }
    // finish sends the remaining rows before the commit; resetting here leaves the scope guard
    // nothing to drop.
    m_writer->finish();
    m_writer.reset();
    transaction.commit();
}

void FormulaRun::readPoints()
{
    m_points.clear();
    m_physical.clear();
    // The policy supplies the condition that selects the work's points, with :WORK bound below;
    // the rows come ordered by CODE_PTM.
    db::Query q(m_connection,
                QStringLiteral("SELECT B.CODE_PTM,B.PMO_LOC_GLOBALE,B.PMO_CODE,B.PMO_LIBELLE,B.PMO_CALC_DEBIT,"
                               "B.PMO_CALC_CON,B.PMO_CALC_AUTRE,B.PMO_CALC_QUANT FROM T_PT_MESURE B WHERE ")
                    + m_policy.pointsOfWork() + QStringLiteral(" ORDER BY B.CODE_PTM"));
    q.bind(QStringLiteral("WORK"), work());
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        WorkPoint p;
        p.ptm = int(db::toInteger(q.value(r, 0)));
        p.location = q.isNull(r, 1) ? QString() : db::toText(q.value(r, 1));
        // A point whose location has no category is neither.
        const QString category = m_reference.location(p.location).categorie;
        // Category "P" makes a physical point and any other non-empty category a regulatory one,
        // so each point is one, the other or neither.
        p.physical = category == QLatin1String("P");
        p.regulatory = !category.isEmpty() && !p.physical;
        p.pmoCode = db::toText(q.value(r, 2));
        p.pmoLibelle = db::toText(q.value(r, 3));
        // The four formula columns in order: flow, concentration, other, quantity.
        for (int i = 0; i < 4; ++i)
            p.formulas[i] = db::toText(q.value(r, 4 + i));
        if (p.physical)
            m_physical.insert(p.ptm);
        m_points.emplace(p.ptm, p);
    }
}

void FormulaRun::choosePoints()
{
    // The cited form of the asked physical point, so ptmPhy 12 gives "[12]"; it is matched as a
    // plain substring of each formula.
    const QString cited = QStringLiteral("[%1]").arg(m_arguments.ptmPhy);
    for (const auto& [ptm, p] : m_points) {
        // A regulatory point is kept when no point was asked for, or when it is the one asked for.
        if (!p.regulatory || (m_arguments.ptmRL != 0 && ptm != m_arguments.ptmRL))
            continue;
        bool any = false;
        bool cites = false;
        for (const QString& f : p.formulas) {
            any = any || !isBlankFormula(f);
            cites = cites || f.contains(cited);
        }
        // At least one formula must be non-blank, and when a physical point was asked for, one
        // formula must contain its cited form.
        if (!any || (m_arguments.ptmPhy != 0 && !cites))
            continue;
        m_state.Liste_Ptm_RL.append(ptm);
        // A blank formula is stored as "[]", which formulaPass skips; the four lists stay parallel
        // to Liste_Ptm_RL.
        const auto formula = [](const QString& f) { return isBlankFormula(f) ? QStringLiteral("[]") : f; };
        m_state.Liste_F_Debit.append(formula(p.formulas[0]));
        m_state.Liste_F_Conc.append(formula(p.formulas[1]));
        m_state.Liste_F_Aut.append(formula(p.formulas[2]));
        m_state.Liste_F_Qte.append(formula(p.formulas[3]));
    }
    m_policy.beginWork(*this);

    // Gathers every physical point cited by any chosen formula: flow, concentration, each of the
    // policy's other letters, and quantity.
    for (qsizetype i = 0; i < m_state.Liste_Ptm_RL.size(); ++i) {
        Fill_Liste_PhyG(m_state.Liste_F_Debit[i], QLatin1Char('D'));
        Fill_Liste_PhyG(m_state.Liste_F_Conc[i], QLatin1Char('C'));
        for (QChar letter : m_policy.otherLetters())
            Fill_Liste_PhyG(m_state.Liste_F_Aut[i], letter);
        Fill_Liste_PhyG(m_state.Liste_F_Qte[i], QLatin1Char('Q'));
    }
    // When no formula cites a point, all physical points of the work are read instead.
    const std::set<int>& read = m_state.Liste_Ptm_PhyG.empty() ? m_physical : m_state.Liste_Ptm_PhyG;
    m_read.assign(read.begin(), read.end());
}

bool FormulaRun::choosePeriod()
{
    // A missing bound becomes the "0" date; min and max also put bounds given in reverse order
    // right.
    const QDateTime a = isSet(m_arguments.debut) ? *m_arguments.debut : zeroDate();
    const QDateTime b = isSet(m_arguments.fin) ? *m_arguments.fin : zeroDate();
    m_state._MinDate = std::min(a, b);
    m_state._MaxDate = std::max(a, b);
    // With both bounds given there is no query. Otherwise the stored span replaces both bounds,
    // including the one that was given.
    if (isSet(m_arguments.debut) && isSet(m_arguments.fin))
        return true;
    // The span of every measurement of the points read.
    if (m_read.empty())
        return true;
    db::Query q(m_connection, QStringLiteral("SELECT MIN(DATE_MESURE) AS MINDATE,MAX(DATE_MESURE) AS MAXDATE "
                                             "FROM T_MESURES_STEP WHERE (CODE_PTM = ANY(:PTMS))"));
    q.bind(QStringLiteral("PTMS"), pointsParam(m_read));
    q.open();
    // MIN is NULL when no row matches, and the bounds then stay as computed above.
    if (q.rowCount() > 0 && !q.isNull(0, 0)) {
        m_state._MinDate = db::toDateTime(q.value(0, 0));
        m_state._MaxDate = db::toDateTime(q.value(0, 1));
    }
    return true;
}

void FormulaRun::chooseFinalites()
{
    // An asked-for finality is used alone, even if no row of the points has it.
    if (!m_arguments.finalite.isEmpty()) {
        m_state.Liste_Finalite = QStringList{m_arguments.finalite};
        return;
    }
    // With no point read, no finality is found and runWork stops for this work.
    if (m_read.empty())
        return;
    db::Query q(m_connection, QStringLiteral("SELECT DISTINCT FINALITE FROM T_MESURES_STEP WHERE (CODE_PTM = ANY(:PTMS)) "
                                             "AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)"));
    q.bind(QStringLiteral("PTMS"), pointsParam(m_read));
    q.bind(QStringLiteral("DEBUT"), startOfDay(m_state._MinDate));
    q.bind(QStringLiteral("FIN"), m_state._MaxDate);
    q.open();
    for (int r = 0; r < q.rowCount(); ++r)
        m_state.Liste_Finalite.append(db::toText(q.value(r, 0)));
    // In text order, whatever the database's collation.
    std::sort(m_state.Liste_Finalite.begin(), m_state.Liste_Finalite.end(),
              [](const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseSensitive) < 0; });
}

void FormulaRun::deleteComputed(const QList<int>& regulatory)
{
    // Surprise-inspection results (finality "9") are entered at the
    // regulatory points as computed rows: they are never deleted.
    QStringList finalites;
    for (const QString& f : m_state.Liste_Finalite)
        if (f != QLatin1String("9"))
            finalites << f;
    // With only finality "9" in the list, nothing is deleted.
    if (finalites.isEmpty())
        return;

    db::Params params;
    QStringList conditions;
    const bool filtered = m_arguments.ptmRL != 0 || m_arguments.ptmPhy != 0;
    // Chosen points are deleted first. With none chosen and no point or physical point asked for,
    // every regulatory point of the work is deleted. With a filter but no chosen point, only the
    // policy's condition applies, if there is one.
    if (!m_state.Liste_Ptm_RL.isEmpty()) {
        params.insert(QStringLiteral("RL"), pointsParam({m_state.Liste_Ptm_RL.begin(), m_state.Liste_Ptm_RL.end()}));
        conditions << QStringLiteral("(A.CODE_PTM = ANY(:RL))");
    } else if (!filtered && !regulatory.isEmpty()) {
        // No point takes part: every regulatory point of the work.
        params.insert(QStringLiteral("RL"), pointsParam({regulatory.begin(), regulatory.end()}));
        conditions << QStringLiteral("(A.CODE_PTM = ANY(:RL))");
    }
    // The policy may add its own condition and parameters; the conditions are ORed, then limited
    // to the finalities, the period and computed rows.
    const QString extra = m_policy.extraDeletion(*this, params);
    if (!extra.isEmpty())
        conditions << extra;
    // No condition means no delete, so the statement never runs without a point condition.
    if (conditions.isEmpty())
        return;
    params.insert(QStringLiteral("FINS"), QVariant(finalites));
    params.insert(QStringLiteral("DEBUT"), startOfDay(m_state._MinDate));
    params.insert(QStringLiteral("FIN"), m_state._MaxDate);
    m_connection.exec(QStringLiteral("DELETE FROM T_MESURES_STEP A WHERE (%1) AND (A.FINALITE = ANY(:FINS)) "
                                     "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.PAR_CALCUL = 'O')")
                          .arg(conditions.join(QStringLiteral(" OR "))),
                      params);
}

void FormulaRun::loadStored(const std::vector<int>& targets)
{
    if (targets.empty())
        return;
    db::Query q(m_connection,
                QStringLiteral("SELECT CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE,VALEUR FROM T_MESURES_STEP "
                               "WHERE (CODE_PTM = ANY(:PTMS)) AND (FINALITE = ANY(:FINS)) "
                               "AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)"));
    q.bind(QStringLiteral("PTMS"), pointsParam(targets));
    q.bind(QStringLiteral("FINS"), QVariant(m_finalitesRead));
    q.bind(QStringLiteral("DEBUT"), startOfDay(m_state._MinDate));
    q.bind(QStringLiteral("FIN"), m_state._MaxDate);
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        // The date is keyed in milliseconds since the epoch, as exists and write key it.
        RowKey key{int(db::toInteger(q.value(r, 0))), db::toDateTime(q.value(r, 1)).toMSecsSinceEpoch(),
                   db::toText(q.value(r, 2)), db::toText(q.value(r, 3)), db::toText(q.value(r, 4))};
        // Flow rows are also filed by point, day and finality in flowRank order, for GetDebit.
        if (isFlowParam(key.param))
            addFlow(m_storedFlows[FlowKey{key.ptm, key.day, key.finalite}],
                    Flow{key.param, key.fraction, db::toDouble(q.value(r, 5))});
        m_stored.insert(std::move(key));
    }
}

void FormulaRun::fillDays()
{
    m_state.Liste_Date_D.clear();
    m_state.Liste_Date_C.clear();
    m_state.Liste_Date_A.clear();
    m_state.Liste_Date_Q.clear();
    const QStringList otherKinds = m_policy.otherKinds();
    // Each day of the finality is classed by the rows of the work's points; a day joins a pass's
    // list when it has a row of that pass's kind.
    for (const auto& [time, d] : m_sources.days(finalite())) {
        Q_UNUSED(time);
        bool inD = false, inC = false, inA = false, inQ = false;
        for (const SourceRow& r : d.rows) {
            // Days of the work's own points.
            if (m_points.count(r.ptm) == 0)
                continue;
            const QString type = m_reference.typeParam(r.param);
            // A concentration row marks the day for the concentration pass only.
            if (type == QLatin1String("C")) {
                inC = true;
                continue;
            }
            // Besides concentrations, only quantities, the policy's other kinds and the flows 1552
            // and 1420 count; a row typed "D" marks a flow day only when it is one of those two
            // flows.
            const bool first = type == QLatin1String("Q") || otherKinds.contains(type) || r.param == kFlow
                || r.param == kFlow2;
            if (!first)
                continue;
            if (type == QLatin1String("D"))
                inD = true;
            else if (type == QLatin1String("Q"))
                inQ = true;
            else if (otherKinds.contains(type))
                inA = true;
        }
        if (inD)
            m_state.Liste_Date_D.append(d.day);
        if (inC)
            m_state.Liste_Date_C.append(d.day);
        if (inA)
            m_state.Liste_Date_A.append(d.day);
        if (inQ)
            m_state.Liste_Date_Q.append(d.day);
    }
}

QStringList FormulaRun::kindsOf(Pass pass) const
{
    switch (pass) {
    // The flow pass selects rows by parameter in FillListParam, not by type.
    case Pass::Debit: return {};
    case Pass::Concentration: return {QStringLiteral("C")};
    case Pass::Autre: return m_policy.otherKinds();
    case Pass::Quantite: return {QStringLiteral("Q")};
    }
    return {};
}

void FormulaRun::formulaPass(Pass pass)
{
    // Each pass picks its formula list (parallel to Liste_Ptm_RL), its day list, its letters and
    // its progress text.
    const QStringList* formulas = nullptr;
    const QList<QDateTime>* days = nullptr;
    QList<QChar> letters;
    QString text;
    switch (pass) {
    case Pass::Debit:
        formulas = &m_state.Liste_F_Debit;
        days = &m_state.Liste_Date_D;
        letters = {QLatin1Char('D')};
        text = QStringLiteral("Formules de type débit");
        break;
    case Pass::Concentration:
        formulas = &m_state.Liste_F_Conc;
        days = &m_state.Liste_Date_C;
        letters = {QLatin1Char('C')};
        text = QStringLiteral("Formules de type concentration");
        break;
    case Pass::Autre:
        formulas = &m_state.Liste_F_Aut;
        days = &m_state.Liste_Date_A;
        letters = m_policy.otherLetters();
        text = QStringLiteral("Formules de type autre");
        break;
    case Pass::Quantite:
        formulas = &m_state.Liste_F_Qte;
        days = &m_state.Liste_Date_Q;
        letters = {QLatin1Char('Q')};
        text = QStringLiteral("Formules de type quantité");
        break;
    }
    showProgress(text);
    // Only the first letter is passed to Fill_Liste_PhyE and Evaluate; the other letters only
    // widen Liste_Ptm_Phy.
    const QChar letter = letters.first();
    for (qsizetype i = 0; i < m_state.Liste_Ptm_RL.size(); ++i) {
        const WorkPoint& point = m_points.at(m_state.Liste_Ptm_RL[i]);
        const QString& formula = (*formulas)[i];
        // Progress moves one step per point, even when its formula is blank.
        if (formula != QLatin1String("[]")) {
            // Liste_Ptm_Phy is rebuilt from the first letter and extended by the rest; a
            // concentration also counts the points cited for flows.
            for (qsizetype l = 0; l < letters.size(); ++l)
                Fill_Liste_Phy(formula, letters[l], l == 0);
            if (pass == Pass::Concentration)
                Fill_Liste_Phy(formula, QLatin1Char('D'), false);
            Fill_Liste_PhyE(formula, letter);
            // Compiled once per point and pass, then evaluated for every day and key.
            CompiledFormula compiled(formula);
            // When the policy asks for it, a concentration is computed only on days where GetDebit
            // finds a positive flow, including flows written earlier in this finality.
            const bool gated = pass == Pass::Concentration && m_policy.needsFlow(*this, point);
            for (const QDateTime& day : *days) {
                if (gated && !(GetDebit(point.ptm, day, finalite()) > 0))
                    continue;
                FillListParam(pass, day, point);
                for (const QString& key : std::as_const(m_state.Liste_Param))
                    Evaluate(compiled, key, letter, day, point);
            }
        }
        m_progress->setPosition(++m_progressPosition);
    }
}

void FormulaRun::showProgress(const QString& text)
{
    m_progress->setText(text);
}

void FormulaRun::Fill_Liste_PhyG(const QString& formula, QChar letter)
{
    addCitedPoints(formula, letter, m_state.Liste_Ptm_PhyG);
}

void FormulaRun::Fill_Liste_Phy(const QString& formula, QChar letter, bool clear)
{
    // Cleared only when asked, so successive calls can add up the points of several letters.
    if (clear)
        m_state.Liste_Ptm_Phy.clear();
    addCitedPoints(formula, letter, m_state.Liste_Ptm_Phy);
}

void FormulaRun::Fill_Liste_PhyE(const QString& formula, QChar letter)
{
    // The points cited with the formula's own letter; InsertValues passes them on as the source
    // points.
    m_state.Liste_Ptm_PhyE.clear();
    addCitedPoints(formula, letter, m_state.Liste_Ptm_PhyE);
}

void FormulaRun::FillListParam(Pass pass, const QDateTime& day, const WorkPoint& point)
{
    m_state.Liste_Param.clear();
    const DayRows* d = m_sources.day(finalite(), day);
    if (!d)
        return;
    const QStringList kinds = kindsOf(pass);
    // When the policy takes any fraction for the point, keys use "XX", and rows of every fraction
    // collapse into one key per parameter.
    const bool anyFraction = m_policy.anyFraction(point);
    const std::set<int>& phy = m_state.Liste_Ptm_Phy;
    // A set, so each parameter and fraction pair comes once, in sorted order.
    std::set<std::pair<QString, QString>> keys;
    for (const SourceRow& r : d->rows) {
        // Physical points of the work: those substituted, or all of them.
        if (m_physical.count(r.ptm) == 0 || (!phy.empty() && phy.count(r.ptm) == 0))
            continue;
        // The flow pass takes 1552 and 1420 whatever their type; the other passes take parameters
        // whose type is one of the pass's kinds.
        const bool wanted = pass == Pass::Debit ? (r.param == kFlow || r.param == kFlow2)
                                                : kinds.contains(m_reference.typeParam(r.param));
        if (wanted)
            keys.emplace(r.param, anyFraction ? QStringLiteral("XX") : r.fraction);
    }
    // Keys read "param#fraction", such as "1552#23"; Evaluate and InsertValues split them at the
    // first "#".
    for (const auto& [param, fraction] : keys)
        m_state.Liste_Param.append(param + QLatin1Char('#') + fraction);
}

void FormulaRun::Evaluate(CompiledFormula& formula, const QString& key, QChar letter, const QDateTime& day,
                          const WorkPoint& point)
{
    const qsizetype hash = key.indexOf(QLatin1Char('#'));
    const QString param = key.left(hash);
    const QString fraction = key.mid(hash + 1);
    const bool anyFraction = fraction == QLatin1String("XX");
    const QList<Placeholder>& placeholders = formula.placeholders();
    // Parallel to placeholders(); an entry stays empty when no substitution gave that placeholder
    // a value.
    std::vector<std::optional<double>> found(size_t(placeholders.size()));

    // Each evaluation starts from the remark code "1"; the values of every
    // letter substituted decide it together.
    m_state._CodeRem = QStringLiteral("1");
    QStringList codes;
    // With no cited point, the remark code stays "1" and every placeholder is missing.
    if (!m_state.Liste_Ptm_Phy.empty()) {
        const DayRows* d = m_sources.day(finalite(), day);
        // Letter 'A' stands for all of the policy's other letters.
        const QList<QChar> letters = letter == QLatin1Char('A') ? m_policy.otherLetters() : QList<QChar>{letter};
        for (QChar l : letters) {
            // The key's parameter first, then (concentrations) the flows.
            QStringList params{param};
            if (l == QLatin1Char('C'))
                for (const QString& f : {kFlow, kFlow2, kFlow3})
                    if (!params.contains(f))
                        params << f;
            std::vector<SubstitutionRow> rows;
            if (d)
                for (const QString& p : std::as_const(params))
                    for (int i : d->ofParam(p)) {
                        const SourceRow& r = d->rows[size_t(i)];
                        if (m_state.Liste_Ptm_Phy.count(r.ptm) == 0)
                            continue;
                        // With "XX", rows of fraction rank 3 or more are left out; otherwise only
                        // the key's exact fraction is taken.
                        if (anyFraction ? fractionRank(r.fraction) >= 3 : r.fraction != fraction)
                            continue;
                        // A NULL value is passed as 0, with its remark code, to the substitution.
                        rows.push_back(SubstitutionRow{r.ptm, r.param, r.valueNull ? 0.0 : r.value, r.codeRem});
                    }
            const Substitution s = substitute(placeholders, l, rows);
            for (auto it = s.values.constBegin(); it != s.values.constEnd(); ++it)
                found[size_t(formula.indexOf(it.key()))] = substitutedValue(it.value());
            codes << s.codeRem;
        }
        m_state._CodeRem = remarkOfCodes(codes);
    }

    // A concentration is computed only when a concentration was found.
    if (letter == QLatin1Char('C')) {
        bool any = false;
        for (qsizetype i = 0; i < placeholders.size(); ++i)
            any = any || (placeholders[i].letter == QLatin1Char('C') && found[size_t(i)]);
        if (!any)
            return;
    }
    // Missing flows, quantities (and, once a concentration was found,
    // concentrations) count as 0; any other missing value stops.
    std::vector<double> values(size_t(placeholders.size()));
    // In the concentration pass, a missing D or C becomes 0 once some C was found, but a missing
    // quantity stops the evaluation; in the flow pass only D may be missing.
    for (qsizetype i = 0; i < placeholders.size(); ++i) {
        const QChar l = placeholders[i].letter;
        if (found[size_t(i)]) {
            values[size_t(i)] = *found[size_t(i)];
        } else if ((letter == QLatin1Char('D') && l == QLatin1Char('D'))
                   || (letter == QLatin1Char('Q') && l == QLatin1Char('Q'))
                   || (letter == QLatin1Char('C') && (l == QLatin1Char('D') || l == QLatin1Char('C')))) {
            values[size_t(i)] = 0;
        } else {
            return;
        }
    }
    // Checked after the values are built; a stray bracket stops the evaluation silently, with no
    // warning.
    if (formula.hasStrayBracket())
        return;

    const CompiledFormula::Outcome outcome = formula.evaluate(values);
    if (!outcome.ok) {
        // The evaluator's message is shown only in verbose mode, and the value is skipped.
        warnLeftOut(param, point.ptm, day.date(), outcome.error);
        return;
    }
    m_state._Valeur = outcome.value;

    // A value stored for the key (entered, or computed earlier in the run)
    // is never replaced.
    const QString written = anyFraction ? QStringLiteral("23") : fraction;
    if (exists(point.ptm, day.date(), finalite(), param, written))
        return;
    InsertValues(point, param + QLatin1Char('#') + written, day);
}

void FormulaRun::InsertValues(const WorkPoint& point, const QString& key, const QDateTime& day)
{
    const qsizetype hash = key.indexOf(QLatin1Char('#'));
    const QString param = key.left(hash);
    // Infinities and NaN are never stored.
    if (!std::isfinite(m_state._Valeur)) {
        warnNotFinite(param, point.ptm, day.date());
        return;
    }
    // Passing no error text makes warnLeftOut give its "negative" message.
    if (m_state._Valeur < 0) {
        warnLeftOut(param, point.ptm, day.date());
        return;
    }
    InsertRequest request;
    request.sources = &m_sources;
    request.reference = &m_reference;
    request.ptm = point.ptm;
    request.location = point.location;
    request.finalite = finalite();
    request.day = day;
    request.param = param;
    request.fraction = key.mid(hash + 1);
    request.sourcePoints = m_state.Liste_Ptm_PhyE;
    request.value = m_state._Valeur;
    request.codeRem = m_state._CodeRem;
    // The policy builds the row or declines; only a built row is written and recorded.
    if (const auto row = m_policy.InsertValues(*this, request))
        write(*row);
}

bool FormulaRun::exists(int ptm, const QDate& day, const QString& finalite, const QString& param,
                        const QString& fraction) const
{
    const RowKey key{ptm, db::naiveDateTime(day).toMSecsSinceEpoch(), finalite, param, fraction};
    // Rows read at the start and rows written in this run both count, so a key is written at most
    // once per run.
    return m_stored.contains(key) || m_computed.contains(key);
}

void FormulaRun::write(const ComputedRow& row)
{
    writeRow(*m_writer, row);
    RowKey key{row.ptm, row.day.toMSecsSinceEpoch(), row.finalite, row.param, row.fraction};
    // Only flow rows of fraction "23" that have a value feed GetDebit's computed flows.
    if (isFlowParam(row.param) && row.fraction == QLatin1String("23") && !row.valueNull)
        addFlow(m_computedFlows[FlowKey{key.ptm, key.day, key.finalite}], Flow{row.param, row.fraction, row.value});
    m_computed.insert(std::move(key));
}

QString FormulaRun::pmo(int ptm) const
{
    const auto it = m_points.find(ptm);
    // A point not among the work's points is shown by its number.
    if (it == m_points.end())
        return QString::number(ptm);
    return it->second.pmoCode + QLatin1Char(' ') + it->second.pmoLibelle;
}

QString FormulaRun::leftOutHead(const QString& param, int ptm, const QDate& day) const
{
    return QStringLiteral("Le résultat du calcul pour le paramètre %1, sur %2 %3 et le point de mesure %4 "
                          "en date du %5 ")
        .arg(param, m_policy.workKind(), work(), pmo(ptm), dayText(day));
}

void FormulaRun::warnLeftOut(const QString& param, int ptm, const QDate& day, const QString& error)
{
    // Silent unless verbose; the value is skipped either way.
    if (!m_arguments.verbose)
        return;
    const QString head = leftOutHead(param, ptm, day);
    ui::warning(error.isEmpty() ? head + QStringLiteral("est négatif il ne sera pas calculé !")
                                : head + QStringLiteral("n'a pas pu être évalué (%1), il ne sera pas calculé !").arg(error));
}

void FormulaRun::warnNotFinite(const QString& param, int ptm, const QDate& day)
{
    if (m_arguments.verbose)
        ui::warning(leftOutHead(param, ptm, day) + QStringLiteral("n'est pas un nombre fini, il ne sera pas calculé !"));
}

double FormulaRun::GetDebit(int ptm, const QDateTime& day, const QString& finalite) const
{
    // Searches one finality: the first flow computed for the day, then, if that is absent or 0,
    // the first stored flow in flowRank order, with 5011 only when allowed.
    const auto look = [&](const QString& f, bool with5011) {
        // Computed in this run (raw water), then stored (any fraction).
        const auto computed = m_computedFlows.constFind(FlowKey{ptm, startOfDay(day).toMSecsSinceEpoch(), f});
        double value = 0;
        if (computed != m_computedFlows.constEnd() && !computed->isEmpty())
            value = computed->first().value;
        // A flow of exactly 0 counts as none, so the search goes on.
        if (value == 0) {
            const auto stored = m_storedFlows.constFind(FlowKey{ptm, day.toMSecsSinceEpoch(), f});
            if (stored != m_storedFlows.constEnd())
                for (const Flow& flow : *stored)
                    if (with5011 || flow.param != kFlow3) {
                        value = flow.value;
                        break;
                    }
        }
        return value;
    };
    // The policy's fallback finality is tried only when the finality itself gives 0, and 5011 is
    // not used there.
    double value = look(finalite, true);
    if (value == 0) {
        const QString fallback = m_policy.flowFallback(finalite);
        if (!fallback.isEmpty())
            value = look(fallback, false);
    }
    return value;
}

} // namespace quendal::formulas
