/*
 * Computes the collection systems' regulatory points by running the shared FormulaRun with a
 * NetworkPolicy, then may rebuild the day table for the plants concerned. beginWork fills
 * m_receiving and m_plant for one system. renew and load depend on those two fields, and lastPass
 * uses the m_rain, m_pool and m_held that load fills. So for each work, beginWork must come before
 * renew and load, and load must come before lastPass. networkRow supplies each regulatory row,
 * copying from a single source row or falling back to fixed defaults.
 */
#include "engine/formulas/NetworkPoints.h"

#include "engine/formulas/FormulaRun.h"
#include "engine/formulas/NetworkDays.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

#include <QSet>

#include <set>
#include <vector>

namespace quendal::formulas {

namespace {

const QString kRain = QStringLiteral("1553");
// The finality every rain copy is written under. renew counts a receiving point as renewed only
// when this finality is among those computed.
const QString kSelfMonitoring = QStringLiteral("1");

// The metadata of a source row as a collection-system row copies them: no
// sampling columns.
void copyAnalysis(const MetaFields& source, ComputedRow& row)
{
    copyMetadata(source, row);
    // Runs after the copy, so no sampling value from the source reaches the collection-system row.
    clearSampling(row);
}

// InsertValues of a collection system's regulatory point: the row copies the
// one source point that has a row for the key (its remark code included);
// with none or several, fixed defaults and the substitution's remark code.
std::optional<ComputedRow> networkRow(const InsertRequest& request, const std::set<int>& sources)
{
    ComputedRow row;
    row.ptm = request.ptm;
    row.day = db::naiveDateTime(request.day.date());
    row.finalite = request.finalite;
    row.param = request.param;
    row.value = request.value;
    row.fraction = request.fraction;

    // Null when the sources hold nothing for this finality and day; withRow then stays empty.
    const DayRows* d = request.sources->day(request.finalite, request.day);
    std::vector<const SourceRow*> withRow;
    if (d)
        for (int i : d->ofParam(request.param)) {
            const SourceRow& r = d->rows[size_t(i)];
            // Only rows of the exact fraction that come from one of the given physical points
            // count.
            if (r.fraction == request.fraction && sources.count(r.ptm) > 0)
                withRow.push_back(&r);
        }
    // A lone source with no row yields nothing instead of defaults. With sources {12} and no row
    // at 12 there is no row; with {12,15} and none, the defaults are used.
    if (sources.size() == 1 && withRow.empty())
        return std::nullopt;
    if (withRow.size() == 1) {
        copyAnalysis(request.sources->meta(withRow.front()->meta), row);
        // A null remark code becomes an empty string, which the check below turns into no row.
        row.codeRem = withRow.front()->codeRem.isNull() ? QString() : withRow.front()->codeRem;
    } else {
        // Reached with two or more matching rows, or with none when there are several sources.
        const ReferenceLists& ref = *request.reference;
        const ReferenceLists::Location location = ref.location(request.location);
        row[Meta::CODE_U] = ref.unit(request.param, unitColumnOfFile(location.file));
        row[Meta::METHODE] = QStringLiteral("0");
        row[Meta::QUALIF] = QStringLiteral("4");
        row[Meta::STATUT] = QStringLiteral("A");
        row[Meta::ACCREANA] = QStringLiteral("1");
        row[Meta::COMANA] = QStringLiteral("");
        row[Meta::INSITUANALYSE] = ref.inSitu(request.param);
        row[Meta::LABORATOIRE] = QStringLiteral("0");
        // LQANA is set only for remark code "10", from the request's value.
        if (request.codeRem == QLatin1String("10"))
            row[Meta::LQANA] = QString::fromLatin1(db::formatDouble(request.value));
        row[Meta::PRODUCTEUR] = QStringLiteral("0");
        row[Meta::SUPPORT] = location.support;
        row.codeRem = request.codeRem;
    }
    // An empty remark code from either branch means nothing is written for this key.
    if (row.codeRem.isEmpty())
        return std::nullopt;
    return row;
}

// Builds a list of 64-bit integers, the form the ANY(:PTMS) binds receive.
QVariant pointsParam(const std::vector<int>& points)
{
    QList<qint64> list;
    for (int p : points)
        list.append(p);
    return QVariant::fromValue(list);
}

// The collection systems' side of the formula run.
class NetworkPolicy final : public WorkPolicy {
public:
    // Plants given: their distinct systems. Otherwise a point (ptmRL before ptmPhy): that point's
    // CODE_OUVRAGE, but only for a non-plant point of location type '2'. Otherwise every system.
    QStringList works(db::Connection& connection, const RunArguments& arguments) override
    {
        const int point = arguments.ptmRL != 0 ? arguments.ptmRL : arguments.ptmPhy;
        QString sql;
        if (!arguments.works.isEmpty())
            sql = QStringLiteral("SELECT DISTINCT SY_SANDRE FROM T_STEP WHERE (S_ID = ANY(:STEPS)) ORDER BY SY_SANDRE");
        else if (point != 0)
            sql = QStringLiteral("SELECT CODE_OUVRAGE FROM T_PT_MESURE WHERE (CODE_PTM = :P) "
                                 "AND (TYPE_OUVRAGE <> 'STEP') AND (TYPE_OUVRAGE_LOC = '2')");
        else
            sql = QStringLiteral("SELECT DISTINCT SY_SANDRE FROM T_STEP ORDER BY SY_SANDRE");
        db::Query q(connection, sql);
        if (!arguments.works.isEmpty())
            q.bind(QStringLiteral("STEPS"), QVariant(arguments.works));
        else if (point != 0)
            q.bind(QStringLiteral("P"), point);
        q.open();
        QStringList systems;
        for (int r = 0; r < q.rowCount(); ++r) {
            // Blank codes are dropped and each code is kept once, in query order.
            const QString code = db::toText(q.value(r, 0));
            if (!code.trimmed().isEmpty() && !systems.contains(code))
                systems << code;
        }
        return systems;
    }

    QString pointsOfWork() const override
    {
        // The caller binds :WORK to the system code. The condition keeps the system's non-plant
        // points of location type '2', on alias B.
        return QStringLiteral("(B.CODE_OUVRAGE = :WORK) AND (B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2')");
    }

    QString workKind() const override { return QStringLiteral("le système de collecte"); }

    QString caption(const QString& work, const QString& finalite, int position, int count) const override
    {
        return QStringLiteral("Système de collecte : %1 - Finalité %2 (%3 sur %4) ")
            .arg(work, finalite)
            .arg(position)
            .arg(count);
    }

    QList<QChar> otherLetters() const override { return {QLatin1Char('A'), QLatin1Char('G')}; }
    QStringList otherKinds() const override { return {QStringLiteral("A"), QStringLiteral("G")}; }

    void beginWork(FormulaRun& run) override
    {
        // Both fields are reset so nothing from the previous system carries over.
        m_receiving.clear();
        m_plant.clear();
        db::Query q(run.connection(), QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :SY) "
                                                     "AND (TYPE_OUVRAGE <> 'STEP') AND (TYPE_OUVRAGE_LOC = '2') "
                                                     "AND (PMO_PLUVIO_A3 = 'O') ORDER BY CODE_PTM"));
        q.bind(QStringLiteral("SY"), run.work());
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            m_receiving.push_back(int(db::toInteger(q.value(r, 0))));
        // A system shared by several plants takes the rain of the lowest.
        const QVariant plant = run.connection().scalar(
            QStringLiteral("SELECT MIN(S_ID) FROM T_STEP WHERE (SY_SANDRE = :SY)"), {{QStringLiteral("SY"), run.work()}});
        // MIN over no plant gives NULL; m_plant then stays empty, and renew and load do nothing.
        if (!plant.isNull())
            m_plant = db::toText(plant);
    }

    QString extraDeletion(FormulaRun&, db::Params&) override { return {}; }
    std::vector<int> extraTargets(FormulaRun&) override { return {}; }

    void renew(FormulaRun& run) override
    {
        // The rain copies of the receiving points whose computed rows of
        // self-monitoring the formula passes did not renew.
        const RunState& state = run.state();
        // True when the run is limited to one point. In that case regulatory points are not all
        // counted as renewed.
        const bool filtered = run.arguments().ptmRL != 0 || run.arguments().ptmPhy != 0;
        std::set<int> renewed;
        // With self-monitoring computed, the renewed points are the explicit regulatory list.
        // Without that list, and with no point filter, they are every regulatory point of the run.
        if (state.Liste_Finalite.contains(kSelfMonitoring)) {
            if (!state.Liste_Ptm_RL.isEmpty())
                renewed.insert(state.Liste_Ptm_RL.begin(), state.Liste_Ptm_RL.end());
            else if (!filtered)
                for (const auto& [ptm, p] : run.points())
                    if (p.regulatory)
                        renewed.insert(ptm);
        }
        // For example, receiving {5,7} with Liste_Ptm_RL {5} gives outside {7}. Only 7's earlier
        // copies are deleted here, so lastPass writes them again.
        std::vector<int> outside;
        for (int r : m_receiving)
            if (renewed.count(r) == 0)
                outside.push_back(r);
        if (outside.empty() || m_plant.isEmpty())
            return;
        // Only computed rows (PAR_CALCUL 'O') are removed. The start is cut to midnight so every
        // row of the first day is within the range.
        run.connection().exec(
            QStringLiteral("DELETE FROM T_MESURES_STEP WHERE (CODE_PTM = ANY(:PTMS)) AND (CODE_PARAM = '1553') "
                           "AND (FINALITE = '1') AND (PAR_CALCUL = 'O') AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)"),
            {{QStringLiteral("PTMS"), pointsParam(outside)},
             {QStringLiteral("DEBUT"), db::naiveDateTime(state._MinDate.date())},
             {QStringLiteral("FIN"), state._MaxDate}});
    }

    void load(FormulaRun& run) override
    {
        m_rain.clear();
        m_pool.clear();
        m_held.clear();
        // Leaves m_rain empty, so lastPass writes nothing for this system.
        if (m_receiving.empty() || m_plant.isEmpty())
            return;
        const db::Params period{{QStringLiteral("DEBUT"), db::naiveDateTime(run.state()._MinDate.date())},
                                {QStringLiteral("FIN"), run.state()._MaxDate}};
        db::Params p = period;
        p.insert(QStringLiteral("S_ID"), m_plant);
        // Reads the plant's self-monitoring rain at its location '2' points, ordered by point,
        // date and fraction. Metadata goes to m_pool and each row is appended to m_rain.
        readMeasures(run.connection(),
                     QStringLiteral("T_MESURES_STEP A,T_PT_MESURE B,L_TYPE_LOCPT C WHERE (A.CODE_PTM = B.CODE_PTM) "
                                    "AND (B.PMO_LOC_GLOBALE = C.CODE) AND (C.CATEGORIE = 'P') AND (C.CODE = '2') "
                                    "AND (A.CODE_PARAM = '1553') AND (B.CODE_OUVRAGE = :S_ID) AND (A.FINALITE = '1') "
                                    "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                                    "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
                                    "ORDER BY A.CODE_PTM,A.DATE_MESURE,A.F_ANALYSEE"),
                     p, m_pool, [this](StoredRow&& s) { m_rain.push_back(std::move(s)); });
        // What the receiving points hold already.
        p = period;
        // Whatever the receiving points hold for the period, computed or not, blocks a copy for
        // that day and fraction.
        p.insert(QStringLiteral("PTMS"), pointsParam(m_receiving));
        db::Query q(run.connection(),
                    QStringLiteral("SELECT CODE_PTM,DATE_MESURE,F_ANALYSEE FROM T_MESURES_STEP WHERE (CODE_PTM = ANY(:PTMS)) "
                                   "AND (CODE_PARAM = '1553') AND (FINALITE = '1') "
                                   "AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)"));
        q.bind(p);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            m_held.insert(heldKey(int(db::toInteger(q.value(r, 0))), db::toDateTime(q.value(r, 1)).date(),
                                  db::toText(q.value(r, 2))));
    }

    bool needsFlow(FormulaRun&, const WorkPoint&) const override { return true; }
    bool anyFraction(const WorkPoint&) const override { return false; }
    QString flowFallback(const QString&) const override { return {}; }

    std::optional<ComputedRow> InsertValues(FormulaRun& run, const InsertRequest& request) override
    {
        // The physical points of the run are the sources that networkRow checks.
        return networkRow(request, run.state().Liste_Ptm_Phy);
    }

    QString lastPassText() const override
    {
        return QStringLiteral("Formules pour les paramètres généraux (Depuis la station)");
    }

    void lastPass(FormulaRun& run) override
    {
        // The copies are of self-monitoring whatever the finality computed:
        // made once, after the first finality's formulas (self-monitoring's
        // when it is computed).
        if (run.state().F != 0)
            return;
        for (int receiving : m_receiving) {
            for (const StoredRow& s : m_rain) {
                // A negative value is skipped with a warning, and so is a NaN, since the
                // comparison fails for it too. A null value is copied.
                if (!s.row.valueNull && !(s.row.value >= 0)) {
                    run.warnLeftOut(s.row.param, receiving, s.day.date());
                    continue;
                }
                const QDate day = s.day.date();
                // Skipped when the point holds that day and fraction already, or when this run has
                // written it.
                if (m_held.contains(heldKey(receiving, day, s.row.fraction))
                    || run.exists(receiving, day, kSelfMonitoring, s.row.param, s.row.fraction))
                    continue;
                ComputedRow row;
                row.ptm = receiving;
                row.day = db::naiveDateTime(day);
                row.finalite = kSelfMonitoring;
                row.param = s.row.param;
                row.value = s.row.value;
                row.valueNull = s.row.valueNull;
                // A null remark code is stored as an empty string, not as null.
                row.codeRem = s.row.codeRem.isNull() ? QStringLiteral("") : s.row.codeRem;
                row.fraction = s.row.fraction;
                // The row's meta index refers to the m_pool that load filled.
                copyAnalysis(m_pool.at(s.row.meta), row);
                run.write(row);
                // Recording the key stops a second plant row of the same day and fraction from
                // being copied. With the load's order, the lowest plant point's row wins.
                m_held.insert(heldKey(receiving, day, s.row.fraction));
            }
        }
    }

private:
    static QString heldKey(int ptm, const QDate& day, const QString& fraction)
    {
        // The key is point|Julian day|fraction, so two times on one day share a key.
        return QStringLiteral("%1|%2|%3").arg(ptm).arg(day.toJulianDay()).arg(fraction);
    }

    std::vector<int> m_receiving; // the points that receive the plant's rain
    QString m_plant;              // the plant whose rain they receive
    // The plant's rain rows read by load, copied to every receiving point.
    std::vector<StoredRow> m_rain;
    // Holds the analysis metadata that m_rain rows point to.
    MetaPool m_pool;
    QSet<QString> m_held;         // rain keys already at the receiving points
};

results::CodeList plantsOfPoint(db::Connection& connection, int ptm)
{
    // The plants whose SY_SANDRE is the point's CODE_OUVRAGE, in code order. If the point is
    // unknown, the list is empty.
    db::Query q(connection, QStringLiteral("SELECT S_ID FROM T_STEP WHERE (SY_SANDRE = (SELECT CODE_OUVRAGE FROM "
                                           "T_PT_MESURE WHERE (CODE_PTM = :P))) ORDER BY S_ID"));
    q.bind(QStringLiteral("P"), ptm);
    q.open();
    results::CodeList plants;
    for (int r = 0; r < q.rowCount(); ++r)
        plants << db::toText(q.value(r, 0));
    return plants;
}

} // namespace

void PtPhysique_To_PtLogique_ReglementaireRes(db::Connection& connection, const results::CodeList& _Step,
                                              const QString& _Finalite, int _PtmRL, int _PtmPhy,
                                              const std::optional<QDateTime>& _DateDebut,
                                              const std::optional<QDateTime>& _DateFin, bool DoUpdateMR,
                                              bool Verbose)
{
    {
        // The block ends the run and its policy before the day table is rebuilt.
        NetworkPolicy policy;
        FormulaRun(connection, policy,
                   {.works = _Step, .finalite = _Finalite, .ptmRL = _PtmRL, .ptmPhy = _PtmPhy, .debut = _DateDebut,
                    .fin = _DateFin, .verbose = Verbose})
            .run();
    }
    if (!DoUpdateMR)
        return;
    // Given plants pass as they are. With none and no point, the empty list means every plant to
    // UpdateTMESURESRESEAU.
    results::CodeList plants = _Step;
    const int point = _PtmRL != 0 ? _PtmRL : _PtmPhy;
    if (plants.isEmpty() && point != 0) {
        // The plants of the point's collection system; none, nothing to rebuild.
        plants = plantsOfPoint(connection, point);
        if (plants.isEmpty())
            return;
    }
    // Always protects days a user reclassified and always writes the log section.
    UpdateTMESURESRESEAU(connection, plants, _DateDebut, _DateFin, true, true);
}

void PtPhysique_To_PtLogique_ReglementaireRes(const results::CodeList& _Step, const QString& _Finalite, int _PtmRL,
                                              int _PtmPhy, const std::optional<QDateTime>& _DateDebut,
                                              const std::optional<QDateTime>& _DateFin, bool DoUpdateMR,
                                              bool Verbose)
{
    // Runs on the data module's connection with every argument unchanged.
    PtPhysique_To_PtLogique_ReglementaireRes(dataConnection(), _Step, _Finalite, _PtmRL, _PtmPhy, _DateDebut,
                                             _DateFin, DoUpdateMR, Verbose);
}

} // namespace quendal::formulas
