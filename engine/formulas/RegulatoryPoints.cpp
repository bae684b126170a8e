/*
 * Provides the plant-specific policy that a generic formula run consults, then starts that run.
 * PlantPolicy picks the plants and the SQL condition selecting a plant's points. It also records
 * per-plant state: the bypass points that need a flow, and the inflow point. extraDeletion,
 * extraTargets, load and lastPass all read the Ptm_A3 value that beginWork sets; while it is -1
 * they do nothing. lastPass replays the rows that load stored in m_general and m_pool, so it reads
 * only what the latest load gathered. The two public functions build the run arguments and run.
 */
#include "engine/formulas/RegulatoryPoints.h"

#include "engine/formulas/FormulaRun.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::formulas {

namespace {

// The plants' side of the formula run: plant points, the concentration of
// the bypass points ("A2", "S16") computed only on days with a flow, every
// raw-water fraction at the external inputs ("A7"), the metadata merged over
// several sources, and the general parameters copied to the inflow point.
class PlantPolicy final : public WorkPolicy {
public:
    // An explicit list wins: duplicates are dropped in first-seen order, and the point arguments
    // play no part in choosing plants.
    QStringList works(db::Connection& connection, const RunArguments& arguments) override
    {
        QStringList plants;
        if (!arguments.works.isEmpty()) {
            for (const QString& p : arguments.works)
                if (!plants.contains(p))
                    plants << p;
            return plants;
        }
        // The regulatory point takes precedence over the physical one. A point that is not a plant
        // point of this kind yields an empty list.
        const int point = arguments.ptmRL != 0 ? arguments.ptmRL : arguments.ptmPhy;
        db::Query q(connection, point != 0 ? QStringLiteral("SELECT CODE_OUVRAGE FROM T_PT_MESURE WHERE (CODE_PTM = :P) "
                                                            "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')")
                                           : QStringLiteral("SELECT DISTINCT S_ID FROM T_STEP ORDER BY S_ID"));
        // :P is bound only when the chosen statement cites it.
        if (point != 0)
            q.bind(QStringLiteral("P"), point);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            plants << db::toText(q.value(r, 0));
        return plants;
    }

    QString pointsOfWork() const override
    {
        // The text cites :WORK, which must be bound to the plant code wherever this condition is
        // used.
        return QStringLiteral("(B.CODE_OUVRAGE = :WORK) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3')");
    }

    QString workKind() const override { return QStringLiteral("la station"); }

    QString caption(const QString& work, const QString& finalite, int position, int count) const override
    {
        // For example, work "S1", finality "11", 2 of 5 gives "Station : S1 - Finalité 11 (2 sur
        // 5) ", keeping the trailing space.
        return QStringLiteral("Station : %1 - Finalité %2 (%3 sur %4) ").arg(work, finalite).arg(position).arg(count);
    }

    QList<QChar> otherLetters() const override { return {QLatin1Char('A')}; }
    QStringList otherKinds() const override { return {QStringLiteral("A")}; }

    void beginWork(FormulaRun& run) override
    {
        // Both are reset so that points of the previous plant do not carry over.
        Liste_Ptm_A2S16.clear();
        Ptm_A3 = -1;
        for (int ptm : run.state().Liste_Ptm_RL) {
            const QString& location = run.points().at(ptm).location;
            if (location == QLatin1String("A2") || location == QLatin1String("S16"))
                Liste_Ptm_A2S16.insert(ptm);
        }
        // The inflow point, whether it takes part or not (the last one).
        for (const auto& [ptm, p] : run.points())
            if (p.regulatory && p.location == QLatin1String("A3")
                && (run.arguments().ptmRL == 0 || ptm == run.arguments().ptmRL))
                Ptm_A3 = ptm;
    }

    QString extraDeletion(FormulaRun&, db::Params& params) override
    {
        // The general parameters the last pass copied to the inflow point.
        if (Ptm_A3 == -1)
            return {};
        params.insert(QStringLiteral("A3"), Ptm_A3);
        // The clause covers only parameters of type 'G' at the inflow point, so this clause leaves
        // other parameters stored there alone.
        return QStringLiteral("((A.CODE_PTM = :A3) AND (A.CODE_PARAM IN "
                              "(SELECT G.CODE FROM L_PARAM_AS G WHERE G.TYPE_PARAM = 'G')))");
    }

    std::vector<int> extraTargets(FormulaRun&) override
    {
        if (Ptm_A3 == -1)
            return {};
        return {Ptm_A3};
    }

    void load(FormulaRun& run) override
    {
        m_general.clear();
        m_pool.clear();
        // Without an inflow point nothing is read, which leaves lastPass with nothing to copy.
        if (Ptm_A3 == -1)
            return;
        // DEBUT is the first day at midnight, so general parameters measured at any time that day
        // are read, while FIN keeps its time. The rows are grouped by finality into m_general, and
        // their metadata go to m_pool.
        readMeasures(run.connection(),
                     QStringLiteral("T_MESURES_STEP A,T_PT_MESURE B,L_TYPE_LOCPT C,L_PARAM_AS D "
                                    "WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.PMO_LOC_GLOBALE = C.CODE) "
                                    "AND (C.CATEGORIE = 'P') AND (C.CODE = '2') AND (A.CODE_PARAM = D.CODE) "
                                    "AND (D.TYPE_PARAM = 'G') AND (B.CODE_OUVRAGE = :WORK) "
                                    "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                                    "AND (A.FINALITE = ANY(:FINS)) AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
                                    "ORDER BY A.CODE_PTM,A.DATE_MESURE,A.CODE_PARAM,A.F_ANALYSEE"),
                     {{QStringLiteral("WORK"), run.work()},
                      {QStringLiteral("FINS"), QVariant(run.state().Liste_Finalite)},
                      {QStringLiteral("DEBUT"), db::naiveDateTime(run.state()._MinDate.date())},
                      {QStringLiteral("FIN"), run.state()._MaxDate}},
                     m_pool, [this](StoredRow&& s) { m_general[s.finalite].push_back(std::move(s)); });
    }

    bool needsFlow(FormulaRun&, const WorkPoint& point) const override
    {
        // std::set::count is 0 or 1, which works as a membership test.
        return Liste_Ptm_A2S16.count(point.ptm) > 0;
    }

    bool anyFraction(const WorkPoint& point) const override { return point.location == QLatin1String("A7"); }

    QString flowFallback(const QString& finalite) const override
    {
        // Only finality "11" gets the fallback text "1"; every other finality gets an empty
        // string.
        return finalite == QLatin1String("11") ? QStringLiteral("1") : QString();
    }

    std::optional<ComputedRow> InsertValues(FormulaRun&, const InsertRequest& request) override
    {
        return plantRow(request);
    }

    QString lastPassText() const override { return QStringLiteral("Formules pour les paramètres généraux"); }

    void lastPass(FormulaRun& run) override
    {
        if (Ptm_A3 == -1)
            return;
        const QString finalite = run.finalite();
        // Lowest source point first: a key already stored or copied is kept.
        for (const StoredRow& s : m_general.value(finalite)) {
            // A negative value is reported and skipped. A NULL value is not negative and is copied
            // with valueNull set.
            if (!s.row.valueNull && s.row.value < 0) {
                run.warnLeftOut(s.row.param, Ptm_A3, s.day.date());
                continue;
            }
            if (run.exists(Ptm_A3, s.day.date(), finalite, s.row.param, s.row.fraction))
                continue;
            ComputedRow row;
            row.ptm = Ptm_A3;
            // The source time is dropped, so every source row of one date maps to the same key.
            row.day = db::naiveDateTime(s.day.date());
            row.finalite = finalite;
            row.param = s.row.param;
            row.value = s.row.value;
            row.valueNull = s.row.valueNull;
            row.codeRem = s.row.codeRem.isNull() ? QStringLiteral("") : s.row.codeRem;
            row.fraction = s.row.fraction;
            // s.row.meta indexes m_pool, which was filled by the same load call. Clearing the pool
            // between load and lastPass would leave the index dangling.
            copyMetadata(m_pool.at(s.row.meta), row);
            finishSampling(row, QStringLiteral("A3"));
            run.write(row);
        }
    }

private:
    std::set<int> Liste_Ptm_A2S16;
    int Ptm_A3 = -1;
    QHash<QString, std::vector<StoredRow>> m_general;
    MetaPool m_pool;
};

} // namespace

void PtPhysique_To_PtLogique_Reglementaire(db::Connection& connection, const results::CodeList& _Step,
                                           const QString& _Finalite, int _PtmRL, int _PtmPhy,
                                           const std::optional<QDateTime>& _DateDebut,
                                           const std::optional<QDateTime>& _DateFin, bool Verbose)
{
    // The policy lives on this stack frame and is passed to FormulaRun, which runs before the
    // function returns.
    PlantPolicy policy;
    FormulaRun(connection, policy,
               {.works = _Step, .finalite = _Finalite, .ptmRL = _PtmRL, .ptmPhy = _PtmPhy, .debut = _DateDebut,
                .fin = _DateFin, .verbose = Verbose})
        .run();
}

void PtPhysique_To_PtLogique_Reglementaire(const results::CodeList& _Step, const QString& _Finalite, int _PtmRL,
                                           int _PtmPhy, const std::optional<QDateTime>& _DateDebut,
                                           const std::optional<QDateTime>& _DateFin, bool Verbose)
{
    PtPhysique_To_PtLogique_Reglementaire(dataConnection(), _Step, _Finalite, _PtmRL, _PtmPhy, _DateDebut, _DateFin,
                                          Verbose);
}

} // namespace quendal::formulas
