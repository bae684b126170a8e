/*
 * Computes, for each yearly T_HIST_STEP row of a plant, what the national regulation imposes, and
 * writes it to T_OBLIG_E and T_OBLIG_E_M. CalculObligationEur collects the yearly rows and the
 * plants that already have obligation rows. ObligationRun::rebuild gives rebuildPlant a delete
 * step and a write step. The write step derives each year's nitrogen and phosphorus sensitivity
 * from the receiving zone. For a year with an order, it looks up the single matching L_DIRECTIVES
 * bracket and the L_NB_ECHANT sample counts. It stores the flags back into T_HIST_STEP, then
 * batch-writes both tables. kParams fixes the parameter order and each Obligation's index.
 */
#include "engine/results/NationalObligations.h"

#include "engine/results/CalcLog.h"
#include "engine/results/ResultSteps.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <QMap>

#include <array>
#include <set>
#include <vector>

namespace quendal::results {

namespace {

// A text bound as such even when empty (a NULL read from the database is
// compared as the empty text, as the rule tables expect).
QString text(const db::Field& f)
{
    const QString s = f.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// One T_HIST_STEP row of a plant. The order code and S_SENS_M come through text(), so a NULL is
// the empty text.
struct YearRow {
    QString arNat;
    int polP = 0;
    QString sensM;
    int capEh = 0;
    int annee = 0;
};

// The receiving zone that readZone reads for the plant. When found is false, every year of the
// plant keeps both sensitivities at "N".
struct Zone {
    bool found = false;
    QString id, traitN, traitP;
    int yearN = 1899, yearP = 1899; // a requirement without a date applies to every year
};

// The parameters of the obligations, in the order their rows are written,
// with the bracket's columns and the sample rows that give their counts.
struct ParamRule {
    const char* code;
    const char* yield;
    const char* maxConc;
    const char* redhib; // nullptr: the redhibitory concentration is 0
};

// An entry's index here is its index in Computed::obligations. computeObligations reads indices 0
// to 2 through the generic sample query and indices 3 and 4 by sensitivity, so reordering changes
// which counts each parameter gets.
constexpr std::array<ParamRule, 5> kParams{{
    {"1313", "AR_R_DBO", "AR_C_DBO", "AR_RD_DBO"},
    {"1314", "AR_R_DCO", "AR_C_DCO", "AR_RD_DCO"},
    {"1305", "AR_R_MES", "AR_C_MES", "AR_RD_MES"},
    {"1350", "AR_R_P", "AR_C_P", nullptr},
    {"1551", "AR_R_N", "AR_C_N", nullptr},
}};

// What one parameter owes in one year. An absent yield means no t_oblig_e row for it; an absent
// maxConc or redhib is written as NULL.
struct Obligation {
    std::optional<double> yield, maxConc, redhib;
    int samples = 0;
};

// Turns an absent value into a NULL typed as a double, so the batch column keeps one type.
QVariant optionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : db::nullOf(db::FieldType::Double);
}

class ObligationRun {
public:
    ObligationRun(db::Connection& c, CalcLogSection& log, StepProgress& progress)
        : m_c(c), m_log(log), m_progress(progress)
    {
    }

    // Without a span, every year of the plant is deleted from both tables. With a span, only the
    // years from span->first to span->second inclusive are deleted, so the rows of other years
    // stay as they are.
    void rebuild(const QString& plant, const std::vector<YearRow>& years, const std::optional<std::pair<int, int>>& span)
    {
        rebuildPlant(
            m_c, m_log, QStringLiteral("T_OBLIG_E"), plant,
            [&] {
                for (const char* table : {"T_OBLIG_E", "T_OBLIG_E_M"}) {
                    QString sql = QStringLiteral("DELETE FROM %1 WHERE (CODE_STEP = :S_ID)").arg(QLatin1String(table));
                    db::Params p{{QStringLiteral("S_ID"), plant}};
                    if (span) {
                        sql += QStringLiteral(" AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)");
                        p.insert(QStringLiteral("A1"), span->first);
                        p.insert(QStringLiteral("A2"), span->second);
                    }
                    m_c.exec(sql, p);
                }
            },
            [&] { write(plant, years); });
    }

private:
    void write(const QString& plant, const std::vector<YearRow>& years)
    {
        // The zone is read once per plant and serves every one of its years.
        const Zone zone = readZone(plant);
        struct Computed {
            int annee;
            QString sensN, sensP;
            std::array<Obligation, 5> obligations;
            bool hasOrder = false;
            QVariant traitM;
        };
        std::vector<Computed> out;
        for (const YearRow& y : years) {
            // Defaults are "N" for both sensitivities and for the microbiological treatment, with
            // no order and no obligations. A year whose order code is "0" keeps all of them.
            Computed r{y.annee, QStringLiteral("N"), QStringLiteral("N"), {}, false, QStringLiteral("N")};
            // The zone FR_HZS_00000 leaves both sensitivities at "N". Example: ZS_TRAIT_N "O" with
            // ZS_AR_N in 2006 gives yearN 2006, so 2005 keeps "N" and 2006 gets "O".
            if (zone.found && zone.id != QLatin1String("FR_HZS_00000")) {
                if (zone.traitN == QLatin1String("O") && y.annee >= zone.yearN)
                    r.sensN = QStringLiteral("O");
                if (zone.traitP == QLatin1String("O") && y.annee >= zone.yearP)
                    r.sensP = QStringLiteral("O");
            }
            // Any other order code, the empty text of a NULL included, looks for a bracket.
            // hasOrder alone decides which years get rows in both tables, even when no bracket
            // matches.
            if (y.arNat != QLatin1String("0")) {
                r.hasOrder = true;
                computeObligations(plant, y, r.sensN, r.sensP, r.obligations, r.traitM);
            }
            out.push_back(std::move(r));
            // One step per yearly row, matching the yearCount the progress was created with.
            m_progress.step();
        }

        // Every year, with an order or not, gets its flags written back. Each update has its own
        // savepoint, so a failing year is rolled back alone and logged with the plant and year,
        // and the later years are still updated.
        for (const Computed& r : out) {
            db::Savepoint sp(m_c);
            try {
                m_c.exec(QStringLiteral("UPDATE T_HIST_STEP SET S_SENS_N = :S_SENS_N,S_SENS_P = :S_SENS_P "
                                        "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                         {{QStringLiteral("S_SENS_N"), r.sensN},
                          {QStringLiteral("S_SENS_P"), r.sensP},
                          {QStringLiteral("S_ID"), plant},
                          {QStringLiteral("ANNEE_VALIDITE"), r.annee}});
                sp.release();
            } catch (const db::DbError& e) {
                sp.rollback();
                m_log.add(errorLine(QStringLiteral("Erreur lors de la mise à jour de T_HIST_STEP"),
                                    {plant, QString::number(r.annee)}, e.message()));
            }
        }

        // One row per parameter with a read yield, for each year with an order; nb_ech_modif is
        // always "N". The reject handler gets column indexes 0, 1 and 2, that is plant, parameter
        // and year.
        db::BatchWriter oblig(m_c, QStringLiteral("t_oblig_e"),
                              {QStringLiteral("code_step"), QStringLiteral("code_param"),
                               QStringLiteral("annee_validite"), QStringLiteral("r_elim_min"),
                               QStringLiteral("c_max_s"), QStringLiteral("c_redhib_s"), QStringLiteral("nb_mes_an"),
                               QStringLiteral("nb_ech_modif")});
        oblig.setRejectHandler(logRejects(m_log, QStringLiteral("T_OBLIG_E"), {0, 1, 2}));
        for (const Computed& r : out) {
            if (!r.hasOrder)
                continue;
            for (size_t i = 0; i < kParams.size(); ++i) {
                const Obligation& o = r.obligations[i];
                if (!o.yield)
                    continue;
                oblig << plant << QString::fromLatin1(kParams[i].code) << r.annee << *o.yield
                      << optionalValue(o.maxConc) << optionalValue(o.redhib) << o.samples << "N";
                oblig.endRow();
            }
        }
        oblig.finish();

        // One row per year with an order. traitM is "N" when no single bracket matched, NULL when
        // the bracket's AR_E_M is NULL, and that text otherwise.
        db::BatchWriter treatment(m_c, QStringLiteral("t_oblig_e_m"),
                                  {QStringLiteral("code_step"), QStringLiteral("annee_validite"),
                                   QStringLiteral("trait_m_oblig")});
        treatment.setRejectHandler(logRejects(m_log, QStringLiteral("T_OBLIG_E_M"), {0, 1}));
        for (const Computed& r : out) {
            if (!r.hasOrder)
                continue;
            treatment << plant << r.annee << r.traitM;
            treatment.endRow();
        }
        treatment.finish();
    }

    // Only the first joined row is read, so a plant with several T_REJET rows takes whichever zone
    // comes first.
    Zone readZone(const QString& plant)
    {
        Zone z;
        db::Query q(m_c, QStringLiteral("SELECT B.ZS_TRAIT_N,B.ZS_TRAIT_P,B.ZS_AR_N,B.ZS_AR_P,B.ZS_ID "
                                        "FROM T_REJET A,L_ZS B WHERE (A.ZS_ID = B.ZS_ID) AND (A.S_ID = :S_ID)"));
        q.bind(QStringLiteral("S_ID"), plant);
        q.open();
        q.first();
        if (q.eof())
            return z;
        z.found = true;
        z.id = q["ZS_ID"].toString();
        z.traitN = q["ZS_TRAIT_N"].toString();
        z.traitP = q["ZS_TRAIT_P"].toString();
        if (!q["ZS_AR_N"].isNull())
            z.yearN = q["ZS_AR_N"].toDateTime().date().year();
        if (!q["ZS_AR_P"].isNull())
            z.yearP = q["ZS_AR_P"].toDateTime().date().year();
        return z;
    }

    void computeObligations(const QString& plant, const YearRow& y, const QString& sensN, const QString& sensP,
                            std::array<Obligation, 5>& obligations, QVariant& traitM)
    {
        // From 2017 on, the lookup size can exceed the capacity through obligationSize, fed with
        // the weekly load step called for the year two before. Before 2017, or when that step is
        // unset, the capacity is used as is.
        int size = y.capEh;
        if (y.annee >= 2017) {
            const auto& weekly = resultSteps().Moyenne_Hebdo_Flux;
            if (weekly)
                size = obligationSize(y.capEh, weekly(m_c, y.annee - 2, 1, plant));
        }

        // Every bound is strict, so a value equal to a bracket's minimum or maximum falls outside
        // it. The pollution must lie inside both the AR_PPA range and the AR_PE range.
        db::Query bracket(m_c, QStringLiteral(
            "SELECT * FROM L_DIRECTIVES WHERE (AR_CODE = :AR_CODE) AND (AR_N = :AR_N) AND (AR_P = :AR_P) "
            "AND (AR_M = :AR_M) AND (AR_PPA_MIN < :POL) AND (:POL < AR_PPA_MAX) AND (AR_PE_MIN < :POL) "
            "AND (:POL < AR_PE_MAX) AND (AR_CAPN_MIN < :TAILLE) AND (:TAILLE < AR_CAPN_MAX)"));
        bracket.bind(QStringLiteral("AR_CODE"), y.arNat);
        bracket.bind(QStringLiteral("AR_N"), sensN);
        bracket.bind(QStringLiteral("AR_P"), sensP);
        bracket.bind(QStringLiteral("AR_M"), y.sensM);
        bracket.bind(QStringLiteral("POL"), qint64(y.polP));
        bracket.bind(QStringLiteral("TAILLE"), qint64(size));
        bracket.open();
        // Several matching brackets are as good as none: no obligation.
        if (bracket.rowCount() != 1)
            return;
        bracket.first();
        // An empty or unreadable text leaves the yield or maximum absent. Phosphorus and nitrogen
        // get a redhibitory value of 0, not an absent one.
        for (size_t i = 0; i < kParams.size(); ++i) {
            Obligation& o = obligations[i];
            o.yield = directiveValue(bracket[QLatin1String(kParams[i].yield)].toString());
            o.maxConc = directiveValue(bracket[QLatin1String(kParams[i].maxConc)].toString());
            o.redhib = kParams[i].redhib ? directiveValue(bracket[QLatin1String(kParams[i].redhib)].toString())
                                         : std::optional<double>(0.0);
        }
        traitM = bracket["AR_E_M"].isNull() ? db::nullOf(db::FieldType::Text)
                                            : QVariant(bracket["AR_E_M"].toString());

        // Sample counts of the size's bracket.
        db::Query samples(m_c, QStringLiteral(
            "SELECT PARAM,NB_ECHANT FROM L_NB_ECHANT WHERE (CAP_EH_MIN <= :TAILLE) AND (:TAILLE <= CAP_EH_MAX) "
            "AND (PARAM IN ('1305','1313','1314')) ORDER BY CAP_EH_MIN,CAP_EH_MAX,SENSIBILITE"));
        samples.bind(QStringLiteral("TAILLE"), qint64(size));
        samples.open();
        // Rows come ordered by bracket bounds, then sensitivity, and each match overwrites the
        // count, so the last row for a parameter wins. Only the first three kParams entries are
        // looked up here, and only when they have a yield; the others keep 0.
        for (samples.first(); !samples.eof(); samples.next()) {
            const QString param = samples["PARAM"].toString();
            for (size_t i = 0; i < 3; ++i)
                if (param == QLatin1String(kParams[i].code) && obligations[i].yield)
                    obligations[i].samples = samples["NB_ECHANT"].toInt();
        }
        // Indices 3 and 4 take the count for sensitivity "P" or "N" when the zone is sensitive,
        // and for "-" otherwise. They are set even without a yield, but are then never written.
        obligations[3].samples = sensitiveSamples(size, QStringLiteral("1350"),
                                                  sensP == QLatin1String("O") ? QStringLiteral("P") : QStringLiteral("-"));
        obligations[4].samples = sensitiveSamples(size, QStringLiteral("1319"),
                                                  sensN == QLatin1String("O") ? QStringLiteral("N") : QStringLiteral("-"));
    }

    // Unlike the bracket lookup, the size bounds here are inclusive. The first row by bracket
    // bounds is taken, and no row gives 0.
    int sensitiveSamples(int size, const QString& param, const QString& sensitivity)
    {
        db::Query q(m_c, QStringLiteral(
            "SELECT NB_ECHANT FROM L_NB_ECHANT WHERE (CAP_EH_MIN <= :TAILLE) AND (:TAILLE <= CAP_EH_MAX) "
            "AND (PARAM = :PARAM) AND (SENSIBILITE = :SENSIBILITE) ORDER BY CAP_EH_MIN,CAP_EH_MAX"));
        q.bind(QStringLiteral("TAILLE"), qint64(size));
        q.bind(QStringLiteral("PARAM"), param);
        q.bind(QStringLiteral("SENSIBILITE"), sensitivity);
        q.open();
        q.first();
        return q.eof() ? 0 : q["NB_ECHANT"].toInt();
    }

    db::Connection& m_c;
    CalcLogSection& m_log;
    StepProgress& m_progress;
};

} // namespace

std::optional<double> directiveValue(const QString& text)
{
    return db::parseDecimal(text);
}

int obligationSize(int capacity, double weeklyLoad)
{
    // Example: a weekly load of 30 kg/day gives 500 inhabitants. With a capacity of 400 the size
    // is 500; with 600 it stays 600. An equal value keeps the capacity.
    const double equivalent = weeklyLoad / 0.06;
    if (equivalent > capacity)
        return int(roundHalfEven(equivalent));
    return capacity;
}

void CalculObligationEur(db::Connection& connection, const CodeList& plants, const std::optional<QDateTime>& debut,
                         const std::optional<QDateTime>& fin)
{
    CalcLogSection log(CalcSection::ObligationsNationales);

    std::optional<std::pair<int, int>> span;
    // The year span exists only when both dates are given and valid; otherwise every year is read
    // and deleted.
    if (debut && fin && debut->isValid() && fin->isValid())
        span = std::make_pair(debut->date().year(), fin->date().year());

    QString where;
    db::Params params;
    // Builds the WHERE clause for a given plant column, so one set of params serves T_HIST_STEP
    // and both obligation tables. An empty selection with no span gives no clause.
    auto filter = [&](const char* plantColumn) {
        QStringList conditions;
        if (!plants.isEmpty())
            conditions << QStringLiteral("(%1 = ANY(:STEPS))").arg(QLatin1String(plantColumn));
        if (span)
            conditions << QStringLiteral("(ANNEE_VALIDITE BETWEEN :A1 AND :A2)");
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    };
    if (!plants.isEmpty())
        params.insert(QStringLiteral("STEPS"), codesParam(plants));
    if (span) {
        params.insert(QStringLiteral("A1"), span->first);
        params.insert(QStringLiteral("A2"), span->second);
    }

    // The yearly rows, by plant.
    QMap<QString, std::vector<YearRow>> years;
    // found gathers every plant to consider, while years holds only those with T_HIST_STEP rows.
    std::set<QString> found;
    int yearCount = 0;
    {
        db::Query q(connection, QStringLiteral("SELECT S_AR_NAT,S_ID,A_POL_P,S_SENS_M,S_CAP_EH,ANNEE_VALIDITE "
                                               "FROM T_HIST_STEP")
                                    + filter("S_ID") + QStringLiteral(" ORDER BY S_ID,ANNEE_VALIDITE"));
        q.bind(params);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString plant = q["S_ID"].toString();
            years[plant].push_back(YearRow{text(q["S_AR_NAT"]), q["A_POL_P"].toInt(), text(q["S_SENS_M"]),
                                           q["S_CAP_EH"].toInt(), q["ANNEE_VALIDITE"].toInt()});
            found.insert(plant);
            ++yearCount;
        }
    }
    // Plants that only have old obligations to delete.
    {
        // A plant with obligation rows but no yearly row in range still has its old rows deleted.
        // years.value gives it an empty list, so nothing is written back.
        db::Query q(connection, QStringLiteral("SELECT CODE_STEP FROM T_OBLIG_E") + filter("CODE_STEP")
                                    + QStringLiteral(" UNION SELECT CODE_STEP FROM T_OBLIG_E_M")
                                    + filter("CODE_STEP"));
        q.bind(params);
        q.open();
        for (q.first(); !q.eof(); q.next())
            found.insert(q["CODE_STEP"].toString());
    }

    // The progress counts yearly rows, not plants, because write steps once per year.
    StepProgress progress(QStringLiteral("Calcul : Obligations nationale"), yearCount, QStringLiteral("..."));
    ObligationRun run(connection, log, progress);
    for (const QString& plant : plantsToRebuild(found, plants))
        run.rebuild(plant, years.value(plant), span);
    progress.end();
    log.close();
}

} // namespace quendal::results
