/*
 * Rebuilds the annual results plant by plant. CalculResultA finds the plants to redo and reads the
 * run-wide tolerance settings once. For each plant it loads every input for the whole years into
 * PlantInputs, turns them into rows with computePlant, and hands the delete and the write to
 * rebuildPlant. computePlant walks each parameter's date-ordered days year by year, fills an "O"
 * row with the verdict functions of AnnualVerdicts.cpp, and may add an "N" row from the same days.
 * writeRows streams the rows through a BatchWriter whose value order must follow kColumns exactly,
 * while FluxCoefficients and StepProgress are shared by every plant of the run.
 */
#include "engine/results/AnnualResults.h"

#include "engine/results/AnnualVerdicts.h"
#include "engine/results/CalcLog.h"
#include "engine/results/FluxCoefficients.h"
#include "engine/results/PlantObligations.h"
#include "engine/results/StepSupport.h"
#include "engine/results/YearlyQuantities.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Value.h"

#include <QHash>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace quendal::results {

namespace {

// Column order of T_RESULT_A as writeRows fills it: each value pushed there lands in the column at
// the same position, so adding or moving a column means changing both places. The reject logger
// names refused rows by positions 0, 3, 4 and 5 of this list (plant, year, parameter, finality).
const QStringList kColumns{
    QStringLiteral("code_ouvr"),   QStringLiteral("type_ouvrage_loc"), QStringLiteral("type_ouvrage"),
    QStringLiteral("annee"),       QStringLiteral("code_param"),       QStringLiteral("finalite1"),
    QStringLiteral("moy_c"),       QStringLiteral("moy_f"),            QStringLiteral("min_c"),
    QStringLiteral("max_c"),       QStringLiteral("min_f"),            QStringLiteral("max_f"),
    QStringLiteral("min_f_t"),     QStringLiteral("max_f_t"),          QStringLiteral("moy_f_t"),
    QStringLiteral("min_r"),       QStringLiteral("max_r"),            QStringLiteral("moy_r"),
    QStringLiteral("min_r_t"),     QStringLiteral("max_r_t"),          QStringLiteral("moy_r_t"),
    QStringLiteral("min_c_t"),     QStringLiteral("max_c_t"),          QStringLiteral("moy_c_t"),
    QStringLiteral("nbd_c_a"),     QStringLiteral("nbd_f_a"),          QStringLiteral("nbd_r_a"),
    QStringLiteral("moy_c_cg"),    QStringLiteral("moy_f_cg"),         QStringLiteral("moy_r_cg"),
    QStringLiteral("moy_c_ex1"),   QStringLiteral("moy_f_ex1"),        QStringLiteral("moy_r_ex1"),
    QStringLiteral("moy_c_ex2"),   QStringLiteral("moy_f_ex2"),        QStringLiteral("moy_r_ex2"),
    QStringLiteral("nb_mes_rt"),   QStringLiteral("nb_mes_r"),         QStringLiteral("moy_c_cn"),
    QStringLiteral("moy_r_cn"),    QStringLiteral("conf_eu"),          QStringLiteral("nb_mes_hcn"),
    QStringLiteral("conf"),        QStringLiteral("nb_mes_r_eu"),      QStringLiteral("nb_mes_c"),
    QStringLiteral("nb_tol"),      QStringLiteral("nb_tol_eu"),        QStringLiteral("nb_mes_d"),
    QStringLiteral("nb_mes_d_eu"), QStringLiteral("nb_mes_rh"),        QStringLiteral("nb_mes_rh_eu"),
    QStringLiteral("conf_mb"),     QStringLiteral("moy_f_t_e"),        QStringLiteral("moy_f_t_in"),
    QStringLiteral("qte_ms_a"),    QStringLiteral("qte_ms_c"),         QStringLiteral("qte_ms_d"),
    QStringLiteral("qte_ms_e"),    QStringLiteral("qte_ms_i"),         QStringLiteral("qte_ms_p"),
    QStringLiteral("qte_ms_prod"), QStringLiteral("qte_ms_s"),         QStringLiteral("qte_ms_t"),
    QStringLiteral("qte_reactif"), QStringLiteral("qte_sprod"),        QStringLiteral("qte_mat_ext"),
    QStringLiteral("qte_ms_c1"),   QStringLiteral("qte_ms_c2"),        QStringLiteral("qte_ms_mh"),
    QStringLiteral("qte_ms_sh"),   QStringLiteral("qte_ms_utsp"),      QStringLiteral("qte_ms_vi"),
    QStringLiteral("qte_ms_ef")};

using YearKey = std::pair<QString, int>;   // parameter, year

// What is read once per run: the brackets of L_TOLERANCES and the plants' own
// tolerance columns of T_OBLIG_L when the table has them.
struct RunSettings {
    // Read ordered by NB_MIN then NB_MAX; tableTolerance takes the first bracket that contains the
    // count, so overlapping brackets resolve to the lowest one.
    std::vector<ToleranceRange> brackets;
    bool ownTolerances = false;     // T_OBLIG_L has TOL03
    QStringList toleranceColumns;   // those of the columns it has

    // Must run before any PlantInputs::read, which builds its T_OBLIG_L query from ownTolerances
    // and toleranceColumns.
    void read(db::Connection& c)
    {
        db::Query q(c, QStringLiteral("SELECT NB_MIN,NB_MAX,NB_TOL FROM L_TOLERANCES ORDER BY NB_MIN,NB_MAX"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            brackets.push_back(ToleranceRange{q["NB_MIN"].toInt(), q["NB_MAX"].toInt(), q["NB_TOL"].toInt()});

        // The query compares against lower-case column names, so the candidates are lowered for
        // the match and upper-cased again, giving the spelling that toleranceColumn() returns and
        // the tolerance hash is keyed by.
        QStringList lower;
        for (const QString& column : results::toleranceColumns())
            lower << column.toLower();
        db::Query columns(c, QStringLiteral("SELECT column_name FROM information_schema.columns "
                                            "WHERE (table_schema = current_schema()) AND (table_name = 't_oblig_l') "
                                            "AND (column_name = ANY(:COLS))"));
        columns.bind(QStringLiteral("COLS"), QVariant(lower));
        columns.open();
        for (columns.first(); !columns.eof(); columns.next())
            toleranceColumns << columns["COLUMN_NAME"].toString().toUpper();
        // Own tolerances switch on only when the first bracket's column exists; the other columns
        // found are then read as they are, and a bracket whose column is absent yields 0 in
        // computePlant.
        ownTolerances = toleranceColumns.contains(QStringLiteral("TOL03"));
    }
};

// What one plant's rows are computed from, read for the whole years.
struct PlantInputs {
    std::map<QString, std::vector<AnnualDay>> days;   // by parameter, in date order
    std::map<YearKey, std::array<int, 3>> monthly;    // NBD_C, NBD_F, NBD_R summed over the months
    PlantObligations local;
    // Per parameter and year, the plant's tolerance per upper-case column name; filled only when
    // RunSettings::ownTolerances is set.
    std::map<YearKey, QHash<QString, int>> ownTolerances;
    std::map<YearKey, EuropeanObligation> european;
    std::map<int, QString> doMes, sTraitM;            // the years with settings
    std::map<int, QString> traitMOblig;               // the years with a row
    PlantQuantities quantities;

    // Loads everything for one plant over firstYear to lastYear. period and paramFilter restrict
    // only the daily results, while the other tables are filtered by plant and year alone. Each
    // map keeps the last row read for a key.
    void read(db::Connection& c, const RunSettings& settings, const QString& plant, const db::Params& period,
              const QString& paramFilter, int firstYear, int lastYear)
    {
        const db::Params years{{QStringLiteral("S_ID"), plant},
                               {QStringLiteral("A1"), firstYear},
                               {QStringLiteral("A2"), lastYear}};
        readDays(c, plant, period, paramFilter);
        {
            // Month exceedance counts summed per parameter and year; computePlant copies them into
            // nbd_c_a, nbd_f_a and nbd_r_a of the "O" row only.
            db::Query q(c, QStringLiteral("SELECT CODE_PARAM,ANNEE,SUM(NBD_C) AS C,SUM(NBD_F) AS F,SUM(NBD_R) AS R "
                                          "FROM T_RESULT_M WHERE (CODE_OUVR = :S_ID) AND (ANNEE BETWEEN :A1 AND :A2) "
                                          "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') "
                                          "GROUP BY CODE_PARAM,ANNEE"));
            q.bind(years);
            q.open();
            for (q.first(); !q.eof(); q.next())
                monthly[{q["CODE_PARAM"].toString(), q["ANNEE"].toInt()}] = {q["C"].toInt(), q["F"].toInt(),
                                                                             q["R"].toInt()};
        }
        local.read(c, plant, firstYear, lastYear);
        if (settings.ownTolerances) {
            // The column names come from information_schema, but they are spliced into the SQL
            // text, so each is quoted as an identifier.
            QStringList quoted;
            for (const QString& column : settings.toleranceColumns)
                quoted << db::quoteIdentifier(column.toLower());
            db::Query q(c, QStringLiteral("SELECT CODE_PARAM,ANNEE_VALIDITE,%1 FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID) "
                                          "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)")
                               .arg(quoted.join(QLatin1Char(','))));
            q.bind(years);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                QHash<QString, int>& own = ownTolerances[{q["CODE_PARAM"].toString(), q["ANNEE_VALIDITE"].toInt()}];
                for (const QString& column : settings.toleranceColumns)
                    own.insert(column, q[column].toInt());
            }
        }
        {
            db::Query q(c, QStringLiteral("SELECT CODE_PARAM,ANNEE_VALIDITE,NB_MES_AN,R_ELIM_MIN,C_MAX_S FROM T_OBLIG_E "
                                          "WHERE (CODE_STEP = :S_ID) AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(years);
            q.open();
            for (q.first(); !q.eof(); q.next())
                european[{q["CODE_PARAM"].toString(), q["ANNEE_VALIDITE"].toInt()}] =
                    EuropeanObligation{q["NB_MES_AN"].toInt(), q["R_ELIM_MIN"].toDouble(), q["C_MAX_S"].toDouble()};
        }
        {
            db::Query q(c, QStringLiteral("SELECT ANNEE_VALIDITE,DO_MES,S_TRAIT_M FROM T_HIST_STEP WHERE (S_ID = :S_ID) "
                                          "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(years);
            q.open();
            for (q.first(); !q.eof(); q.next()) {
                doMes[q["ANNEE_VALIDITE"].toInt()] = q["DO_MES"].toString();
                sTraitM[q["ANNEE_VALIDITE"].toInt()] = q["S_TRAIT_M"].toString();
            }
        }
        {
            db::Query q(c, QStringLiteral("SELECT ANNEE_VALIDITE,TRAIT_M_OBLIG FROM T_OBLIG_E_M WHERE (CODE_STEP = :S_ID) "
                                          "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(years);
            q.open();
            for (q.first(); !q.eof(); q.next())
                traitMOblig[q["ANNEE_VALIDITE"].toInt()] = q["TRAIT_M_OBLIG"].toString();
        }
        quantities.read(c, plant, firstYear, lastYear);
    }

    // Expects period to bind :FIRST and :END, with END excluded, and paramFilter to be either
    // empty or SQL text starting with its own AND, since it is appended right after the fixed
    // conditions; S_ID is bound here.
    void readDays(db::Connection& c, const QString& plant, const db::Params& period, const QString& paramFilter)
    {
        db::Query q(c, QStringLiteral(
            "SELECT CODE_PARAM,FINALITE,DATE_MESURE,CONCENTRATION,FLUX_SORTIE,DEBIT_SORTIE,FLUX_ENTREE,RENDEMENT,"
            "CONDITION_NORMALE,CONFORM,CONDITION_NORMALE_EU,CONFORM_EU,DEBIT_SORTIE_EU,FLUX_SORTIE_EU,FLUX_ENTREE_EU "
            "FROM T_RESULT_J WHERE (CODE_OUVR = :S_ID) AND (DATE_MESURE >= :FIRST) AND (DATE_MESURE < :END) "
            "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')")
            + paramFilter + QStringLiteral(" ORDER BY CODE_PARAM,DATE_MESURE"));
        q.bind(period);
        q.bind(QStringLiteral("S_ID"), plant);
        q.open();
        // Field positions are looked up once so that each row is read by index rather than by
        // name.
        const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
        const int cFinalite = q.fieldIndex(QStringLiteral("FINALITE"));
        const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
        const int cConcentration = q.fieldIndex(QStringLiteral("CONCENTRATION"));
        const int cFlux = q.fieldIndex(QStringLiteral("FLUX_SORTIE"));
        const int cDebit = q.fieldIndex(QStringLiteral("DEBIT_SORTIE"));
        const int cFluxE = q.fieldIndex(QStringLiteral("FLUX_ENTREE"));
        const int cRendement = q.fieldIndex(QStringLiteral("RENDEMENT"));
        const int cCn = q.fieldIndex(QStringLiteral("CONDITION_NORMALE"));
        const int cConform = q.fieldIndex(QStringLiteral("CONFORM"));
        const int cCnEu = q.fieldIndex(QStringLiteral("CONDITION_NORMALE_EU"));
        const int cConformEu = q.fieldIndex(QStringLiteral("CONFORM_EU"));
        const int cDebitEu = q.fieldIndex(QStringLiteral("DEBIT_SORTIE_EU"));
        const int cFluxEu = q.fieldIndex(QStringLiteral("FLUX_SORTIE_EU"));
        const int cFluxEEu = q.fieldIndex(QStringLiteral("FLUX_ENTREE_EU"));
        // Rows arrive sorted by parameter, so the target vector changes only when the parameter
        // does; a pointer to a std::map value stays valid while later keys are inserted.
        std::vector<AnnualDay>* current = nullptr;
        QString currentParam;
        for (q.first(); !q.eof(); q.next()) {
            const QString param = q.field(cParam).toString();
            if (!current || param != currentParam) {
                current = &days[param];
                currentParam = param;
            }
            AnnualDay d;
            d.date = q.field(cDate).toDateTime().date();
            d.finalite = q.field(cFinalite).toString();
            d.concentration = nullableNumber(q.field(cConcentration));
            d.fluxSortie = nullableNumber(q.field(cFlux));
            d.debitSortie = nullableNumber(q.field(cDebit));
            d.fluxEntree = nullableNumber(q.field(cFluxE));
            d.rendement = nullableNumber(q.field(cRendement));
            d.conditionNormale = q.field(cCn).toString();
            d.conform = q.field(cConform).toString();
            d.conditionNormaleEu = q.field(cCnEu).toString();
            d.conformEu = q.field(cConformEu).toString();
            d.debitSortieEu = nullableNumber(q.field(cDebitEu));
            d.fluxSortieEu = nullableNumber(q.field(cFluxEu));
            d.fluxEntreeEu = nullableNumber(q.field(cFluxEEu));
            current->push_back(std::move(d));
        }
    }

    // Copies the entry for a year, or returns nullopt when the year has no row, so callers can
    // tell a missing setting from an empty value.
    template <typename T>
    static std::optional<T> find(const std::map<int, T>& m, int year)
    {
        const auto it = m.find(year);
        return it == m.end() ? std::nullopt : std::optional<T>(it->second);
    }
};

// Counts the days whose concentration is a number (not NaN), over self-monitoring days (finality
// "1") or over every day with Finalites::All. The count becomes nbMesRt, which Calcul_Min_Max_Moy
// uses as the divisor of the mean load.
int concentrations(std::span<const AnnualDay> days, Finalites finalites)
{
    int n = 0;
    for (const AnnualDay& d : days)
        if ((finalites == Finalites::All || d.finalite == QLatin1String("1")) && !std::isnan(d.concentration))
            ++n;
    return n;
}

// The rows of one plant, pair after pair, year after year.
std::vector<AnnualRow> computePlant(const RunSettings& settings, const PlantInputs& in, const QString& plant,
                                    FluxCoefficients& coefficients, StepProgress& progress)
{
    std::vector<AnnualRow> out;
    // Bracket tolerance from L_TOLERANCES. It is always used for the European sample parameters,
    // and for the local verdict unless the plant's own columns exist.
    const Tolerance fromTable = [&](int samples) { return tableTolerance(settings.brackets, samples); };
    for (const auto& [param, days] : in.days) {
        const double coef = coefficients.of(param);
        // Each vector holds at least one day, since readDays creates it only when pushing one, and
        // is date ordered, so its front and back bound the years.
        const int firstYear = days.front().date.year();
        const int lastYear = days.back().date.year();
        size_t begin = 0;
        // Every year in between gets a row even without days. With days in 2019 and 2021, 2020
        // gets an empty span, nbMesRt 0, and an "O" row carrying only its identity and quantities.
        for (int year = firstYear; year <= lastYear; ++year) {
            // Days are date ordered, so the year's days form the run starting at begin; begin
            // moves past them for the next year.
            size_t end = begin;
            while (end < days.size() && days[end].date.year() == year)
                ++end;
            const std::span<const AnnualDay> yearDays(days.data() + begin, end - begin);
            begin = end;

            AnnualRow row;
            row.codeOuvr = plant;
            row.codeParam = param;
            row.annee = year;
            row.quantities = in.quantities.of(year);
            // Init resets every field except the identity, nbMesRt and quantities, so those are
            // assigned before it and nbMesRt right after.
            row.Init(QStringLiteral("O"));
            row.nbMesRt = concentrations(yearDays, Finalites::SelfMonitoring);

            const YearKey key{param, year};
            const auto europeanRow = in.european.find(key);
            const bool europeanParam = isEuropeanSampleParam(param) || isEuropeanMeanParam(param);
            std::optional<EuropeanObligation> european;
            // A European obligation applies only to the five European parameters and when
            // ObligEurExist accepts it. Because that returns false whenever T_OBLIG_E has no row
            // for the key, europeanRow is never end() when dereferenced.
            if (europeanParam
                && ObligEurExist(param, PlantInputs::find(in.doMes, year), europeanRow != in.european.end()))
                european = europeanRow->second;
            // Sample parameters are judged by counts against the bracket tolerance; the mean
            // parameters 1551 and 1350 are judged by the year's means against the obligation's
            // limits.
            auto europeanVerdict = [&](Finalites finalites) {
                if (isEuropeanSampleParam(param))
                    Calcul_1305_1313_1314(row, yearDays, finalites, fromTable);
                else
                    Calcul_1551_1350(row, yearDays, finalites, coef, *european);
            };

            // Without any self-monitoring concentration, the "O" row keeps its reset statistics,
            // verdicts and counts.
            if (row.nbMesRt > 0) {
                Calcul_Min_Max_Moy(row, yearDays, Finalites::SelfMonitoring, coef);
                Tolerance tolerance = fromTable;
                // With own columns, the tolerance is the plant's value in the column for the
                // judged count. A key with no T_OBLIG_L row, a count beyond 366 that maps to no
                // column, or a column the table lacks all give 0.
                if (settings.ownTolerances) {
                    const auto own = in.ownTolerances.find(key);
                    tolerance = [own, &in](int samples) {
                        if (own == in.ownTolerances.end())
                            return 0;
                        return own->second.value(toleranceColumn(samples), 0);
                    };
                }
                localVerdict(row, yearDays, in.local.local(param, year), in.local.months(year), coef, tolerance);
                if (european)
                    europeanVerdict(Finalites::SelfMonitoring);
                const auto monthly = in.monthly.find(key);
                if (monthly != in.monthly.end()) {
                    row.nbdCA = monthly->second[0];
                    row.nbdFA = monthly->second[1];
                    row.nbdRA = monthly->second[2];
                }
                // Computed only here; Init("N") keeps confMb, so an "N" row repeats the "O" row's
                // microbiological verdict.
                row.confMb = Calcul_Microbio(PlantInputs::find(in.traitMOblig, year), PlantInputs::find(in.sTraitM, year));
            }
            // Pushed by copy, so the same row object can be reset and reused for the "N" row.
            out.push_back(row);

            // Every finality, when self-monitoring falls short of the
            // European count and the other finalities add samples.
            row.Init(QStringLiteral("N"));
            // Example: the obligation asks 24 samples, self-monitoring has 12 and all finalities
            // have 20, so the "N" row gets nbMesRt 20 and statistics over all 20 days. If all
            // finalities also have only 12, no "N" row is written.
            if (european && row.nbMesRt < european->nbMesAn) {
                const int all = concentrations(yearDays, Finalites::All);
                if (all > row.nbMesRt) {
                    row.nbMesRt = all;
                    // nbMesRt is set first because Calcul_Min_Max_Moy divides the load sum by it.
                    // The local verdict and monthly counts stay reset on this row.
                    Calcul_Min_Max_Moy(row, yearDays, Finalites::All, coef);
                    europeanVerdict(Finalites::All);
                    out.push_back(row);
                }
            }
        }
        // One progress step per parameter of the plant, after all its years.
        progress.step();
    }
    return out;
}

// Values must be pushed in the exact order of kColumns. The nulls fill the columns this
// calculation leaves empty: min_f_t, max_f_t and moy_f_t, the six r_t and c_t columns, and
// nb_mes_c.
void writeRows(db::Connection& c, CalcLogSection& log, const std::vector<AnnualRow>& rows)
{
    db::BatchWriter w(c, QStringLiteral("t_result_a"), kColumns);
    w.setRejectHandler(logRejects(log, QStringLiteral("T_RESULT_A"), {0, 3, 4, 5}));
    for (const AnnualRow& r : rows) {
        // The plant location type "3" and work type "STEP" are the same constants the daily and
        // monthly queries filter on.
        w << r.codeOuvr << "3" << "STEP" << r.annee << r.codeParam << r.finalite1;
        w << r.moyC << r.moyF << r.minC << r.maxC << r.minF << r.maxF << nullptr << nullptr << nullptr;
        w << r.minR << r.maxR << r.moyR;
        for (int i = 0; i < 6; ++i)
            w << nullptr;
        w << r.nbdCA << r.nbdFA << r.nbdRA;
        w << r.moyCCg << r.moyFCg << r.moyRCg << r.moyCEx1 << r.moyFEx1 << r.moyREx1 << r.moyCEx2 << r.moyFEx2
          << r.moyREx2;
        w << r.nbMesRt << r.nbMesR << r.moyCCn << r.moyRCn << r.confEu << r.nbMesHcn << r.conf << r.nbMesREu
          << nullptr;
        w << r.nbTol << r.nbTolEu << r.nbMesD << r.nbMesDEu << r.nbMesRh << r.nbMesRhEu << r.confMb;
        w << r.moyFTE << r.moyFTIn;
        const YearQuantities& q = r.quantities;
        w << q.msA << q.msC << q.msD << q.msE << q.msI << q.msP << q.msProd << q.msS << q.msT << q.reactif << q.sprod
          << q.matExt << q.msC1 << q.msC2 << q.msMH << q.msSH << q.msUTSP << q.msVI << q.msEF;
        w.endRow();
    }
    w.finish();
}

} // namespace

// Only the years of the two dates are used, so any period is widened to whole calendar years.
void CalculResultA(db::Connection& connection, const CodeList& plants, const CodeList& params,
                   const QDateTime& debut, const QDateTime& fin)
{
    CalcLogSection log(CalcSection::ResultatsAnnuels);
    const int firstYear = debut.date().year();
    const int lastYear = fin.date().year();

    // The whole years of the period.
    const RunScope scope = runScope(wholeYears(firstYear, lastYear), plants, params);

    // The plants with daily results in those years (and their number of
    // pairs), and the plants with annual rows to delete.
    std::set<QString> found;
    // The returned pair count serves only as the progress total.
    const int pairs = plantsWithDailyResults(connection, scope, found);
    const QString yearsCondition = QStringLiteral("(ANNEE BETWEEN :A1 AND :A2) AND (TYPE_OUVRAGE_LOC = '3') "
                                                  "AND (TYPE_OUVRAGE = 'STEP')");
    // Plants that already have T_RESULT_A rows in those years are added to found, so they go
    // through the same delete even when no new rows are computed for them.
    plantsWithRows(connection, scope, QStringLiteral("T_RESULT_A"), yearsCondition, found);

    // Read once for all plants, before the loop that needs them.
    RunSettings settings;
    settings.read(connection);
    FluxCoefficients coefficients(connection);
    StepProgress progress(QStringLiteral(" "), pairs, QStringLiteral("Calcul : Résultats annuels"));
    // Each plant's inputs are read and its rows computed before rebuildPlant runs the delete and
    // then the write, so the table is touched only once the rows are ready.
    for (const QString& plant : plantsToRebuild(found, plants)) {
        PlantInputs inputs;
        inputs.read(connection, settings, plant, scope.params, scope.paramFilter, firstYear, lastYear);
        const std::vector<AnnualRow> rows = computePlant(settings, inputs, plant, coefficients, progress);
        rebuildPlant(
            connection, log, QStringLiteral("T_RESULT_A"), plant,
            [&] { deletePlantRows(connection, scope, QStringLiteral("T_RESULT_A"), yearsCondition, plant); },
            [&] { writeRows(connection, log, rows); });
    }
    progress.end();
    log.close();
}

} // namespace quendal::results
