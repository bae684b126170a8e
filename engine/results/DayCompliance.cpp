/*
 * Writes the exceedance flags, normal-operation conditions and local and national conformity
 * verdicts into the daily rows of T_RESULT_J. CalculDepassement counts the selected rows per
 * plant, then runs updatePlant for each plant in its own transaction. updatePlant builds a
 * DayJudge, which loads the plant's local obligations, national thresholds and exceptional events
 * once for the whole year range. Each row then goes through DayJudge::judge and dayVerdict, and a
 * BatchUpdater writes the result by the row's key. A DaysJudgedAheadScope publishes a record
 * through a static pointer, so that plants already judged by an earlier daily step of the same
 * call can be skipped.
 */
#include "engine/results/DayCompliance.h"

#include "engine/results/CalcLog.h"
#include "engine/results/PlantObligations.h"
#include "engine/results/ResultSteps.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <map>

namespace quendal::results {

namespace {

const QString kOui = QStringLiteral("O");
const QString kNon = QStringLiteral("N");
const QString kSans = QStringLiteral("S");
const QString kOu = QStringLiteral("Ou");

// A stored zero means the obligation sets no threshold; it becomes -1, which every later step
// reads as "no threshold". For example, R_ELIM_MIN 0 gives -1, and exceedanceFlag then returns
// "S".
double threshold(double value)
{
    return value != 0 ? value : -1;
}

// The score of a flag in the local conformity: -1 no threshold, 1 respected,
// 0 exceeded.
int score(const QString& flag)
{
    // The flags come from exceedanceFlag: "N" means not exceeded and so respected, and "O" means
    // exceeded.
    if (flag == kSans)
        return -1;
    return flag == kNon ? 1 : 0;
}

// Combines a criterion with the score so far: a criterion without threshold
// changes nothing; "Ou" adds (either respected is enough), any other word
// multiplies (both must be respected).
int combine(int v, int w, const QString& word)
{
    if (w < 0)
        return v;
    if (v == -1)
        return w;
    // Example: concentration respected (1) and yield exceeded (0). With "Ou" this gives 1 + 0 = 1,
    // which is conform; with any other word it gives 1 * 0 = 0, which is not. A sum of 2 stays
    // above zero, and a later factor of 0 still brings it down to 0.
    return word == kOu ? v + w : v * w;
}

QString excusedOrNot(const QString& conditionNormale)
{
    // A failed criterion counts as non-conform ("N") only under normal conditions; otherwise the
    // day is excused ("E").
    return conditionNormale == kOui ? kNon : QStringLiteral("E");
}

} // namespace

LocalCase localCase(const LocalObligation& obligation, const SpecialMonths& months, int month)
{
    // The second special case is tested first, so it wins when both seasons contain the month.
    if (obligation.casParticulier2 == kOui && monthInSeason(month, months.debut2, months.fin2))
        return LocalCase::Special2;
    if (obligation.casParticulier1 == kOui && monthInSeason(month, months.debut1, months.fin1))
        return LocalCase::Special1;
    return LocalCase::General;
}

LocalThresholds localThresholds(const std::optional<LocalObligation>& obligation, const SpecialMonths& months,
                                int month)
{
    LocalThresholds t;
    // Without an obligation the thresholds keep their default values.
    if (!obligation)
        return t;
    const LocalObligation::Case* c = &obligation->general;
    switch (localCase(*obligation, months, month)) {
    case LocalCase::Special2: c = &obligation->ex2; break;
    case LocalCase::Special1: c = &obligation->ex1; break;
    case LocalCase::General: break;
    }
    t.infMinR = threshold(c->rElimMin);
    t.supMaxC = threshold(c->cMaxS);
    t.supMaxF = threshold(c->fMaxS);
    t.supRedh = threshold(c->cRedhibS);
    // The and/or word for concentration and yield is carried only when both thresholds exist. The
    // word for flux is carried only when a flux threshold exists; otherwise they keep their
    // defaults.
    if (t.supMaxC != -1 && t.infMinR != -1)
        t.etOu1 = c->etou;
    if (t.supMaxF != -1)
        t.etOu2 = c->etouF;
    return t;
}

NationalThresholds nationalThresholds(double rElimMin, double cMaxS, double cRedhibS)
{
    return NationalThresholds{threshold(rElimMin), threshold(cMaxS), threshold(cRedhibS)};
}

QString exceedanceFlag(double thresholdValue, bool exceeded)
{
    if (thresholdValue == -1)
        return kSans;
    return exceeded ? kOui : kNon;
}

QString localConformity(const QString& supMaxC, const QString& infMinR, const QString& supMaxF,
                        const QString& supRedh, const QString& etOu1, const QString& etOu2,
                        const QString& conditionNormale)
{
    // An exceeded redhibitory concentration decides the day alone: "R" under normal conditions,
    // "E" otherwise. The other criteria are then ignored.
    if (supRedh == kOui)
        return conditionNormale == kOui ? QStringLiteral("R") : QStringLiteral("E");
    // The score starts from the concentration. If it has no threshold (-1), combine replaces it
    // with the next criterion that has one, and when none has a threshold the result is "S".
    int v = score(supMaxC);
    v = combine(v, score(infMinR), etOu1);
    v = combine(v, score(supMaxF), etOu2);
    if (v > 0)
        return kOui;
    if (v == 0)
        return excusedOrNot(conditionNormale);
    return kSans;
}

QString nationalConformity(const QString& supMaxCEu, const QString& infMinREu, const QString& supRedhEu,
                           const QString& conditionNormaleEu)
{
    if (supRedhEu == kOui)
        return conditionNormaleEu == kOui ? QStringLiteral("R") : QStringLiteral("E");
    // Nationally, either criterion being respected is enough. When neither is respected but at
    // least one threshold exists, the result depends on the normal conditions. Example:
    // concentration "O" with yield "S" gives "N" or "E".
    if (supMaxCEu == kNon || infMinREu == kNon)
        return kOui;
    if (supMaxCEu != kSans || infMinREu != kSans)
        return excusedOrNot(conditionNormaleEu);
    return kSans;
}

DayVerdict dayVerdict(const DayFigures& day, const LocalThresholds& local, const NationalThresholds& national,
                      double debitReference, double debitReferenceEu)
{
    DayVerdict v;
    // With an absent threshold the comparison runs against -1, but exceedanceFlag discards it and
    // returns "S".
    v.infMinR = exceedanceFlag(local.infMinR, day.rendement < local.infMinR);
    v.supMaxC = exceedanceFlag(local.supMaxC, day.concentration > local.supMaxC);
    v.supRedh = exceedanceFlag(local.supRedh, day.concentration > local.supRedh);
    v.supMaxF = exceedanceFlag(local.supMaxF, day.fluxSortie > local.supMaxF);
    v.infMinREu = exceedanceFlag(national.infMinR, day.rendementEu < national.infMinR);
    v.supMaxCEu = exceedanceFlag(national.supMaxC, day.concentrationEu > national.supMaxC);
    v.supRedhEu = exceedanceFlag(national.supRedh, day.concentrationEu > national.supRedh);
    v.etOu1 = local.etOu1;
    v.etOu2 = local.etOu2;

    const bool event = day.exceptionalEvents != 0;
    v.evtExcpt = event ? kOui : kNon;
    // A day is abnormal if it has any exceptional event, or if its inflow DA3 exceeds the
    // reference inflow. The local and national verdicts each use their own reference.
    v.conditionNormale = event || day.da3 > debitReference ? kNon : kOui;
    v.conditionNormaleEu = event || day.da3 > debitReferenceEu ? kNon : kOui;

    v.conform = localConformity(v.supMaxC, v.infMinR, v.supMaxF, v.supRedh, v.etOu1, v.etOu2, v.conditionNormale);
    v.conformEu = nationalConformity(v.supMaxCEu, v.infMinREu, v.supRedhEu, v.conditionNormaleEu);
    return v;
}

namespace {

// The national thresholds and the suspended-solids flag of one plant.
struct NationalObligations {
    // Keyed by parameter code and year of validity.
    std::map<std::pair<QString, int>, NationalThresholds> thresholds;
    std::map<int, QString> doMes;   // T_HIST_STEP.DO_MES by year, for the years that have a row

    NationalThresholds of(const QString& param, int year) const
    {
        // Suspended solids are judged nationally only when the year says so
        // (a plant-year without a row is judged).
        if (param == QLatin1String("1305")) {
            // The suspended-solids exemption applies only when the year has a row whose DO_MES is
            // not "O".
            const auto it = doMes.find(year);
            if (it != doMes.end() && it->second != kOui)
                return {};
        }
        const auto it = thresholds.find({param, year});
        // Parameters or years without a national row get a value-initialized NationalThresholds.
        return it == thresholds.end() ? NationalThresholds{} : it->second;
    }
};

NationalObligations readNational(db::Connection& c, const QString& plant, int firstYear, int lastYear)
{
    const db::Params params{{QStringLiteral("S_ID"), plant},
                            {QStringLiteral("A1"), firstYear},
                            {QStringLiteral("A2"), lastYear}};
    NationalObligations n;
    {
        // Only parameters whose L_PARAM_AS.TYPE_ALGO is 'E' get national thresholds, for the
        // validity years from firstYear to lastYear inclusive.
        db::Query q(c, QStringLiteral(
            "SELECT A.CODE_PARAM,A.ANNEE_VALIDITE,A.R_ELIM_MIN,A.C_MAX_S,A.C_REDHIB_S "
            "FROM T_OBLIG_E A,L_PARAM_AS B WHERE (A.CODE_PARAM = B.CODE) AND (A.CODE_STEP = :S_ID) "
            "AND (A.ANNEE_VALIDITE BETWEEN :A1 AND :A2) AND (B.TYPE_ALGO = 'E')"));
        q.bind(params);
        q.open();
        for (q.first(); !q.eof(); q.next())
            n.thresholds[{q["CODE_PARAM"].toString(), q["ANNEE_VALIDITE"].toInt()}] = nationalThresholds(
                q["R_ELIM_MIN"].toDouble(), q["C_MAX_S"].toDouble(), q["C_REDHIB_S"].toDouble());
    }
    {
        db::Query q(c, QStringLiteral("SELECT ANNEE_VALIDITE,DO_MES FROM T_HIST_STEP WHERE (S_ID = :S_ID) "
                                      "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
        q.bind(params);
        q.open();
        for (q.first(); !q.eof(); q.next())
            n.doMes[q["ANNEE_VALIDITE"].toInt()] = q["DO_MES"].toString();
    }
    return n;
}

// The order of these columns must match the key list passed to addRow in updatePlant. The reject
// handler reads the plant at index 0, the date at index 3, the parameter at index 4 and the
// finality at index 5.
const QList<BatchUpdater::Column> kKeyColumns{
    {QStringLiteral("code_ouvr"), QStringLiteral("text")},
    {QStringLiteral("type_ouvrage_loc"), QStringLiteral("text")},
    {QStringLiteral("type_ouvrage"), QStringLiteral("text")},
    {QStringLiteral("date_mesure"), QStringLiteral("timestamp")},
    {QStringLiteral("code_param"), QStringLiteral("text")},
    {QStringLiteral("finalite"), QStringLiteral("text")},
};

QList<BatchUpdater::Column> verdictColumns()
{
    QList<BatchUpdater::Column> columns;
    // These 14 names must stay in the same order as the 14 values of verdictValues, since the
    // updater pairs them by position.
    for (const char* name : {"inf_min_r", "sup_max_c", "sup_redh", "sup_max_f", "inf_min_r_eu", "sup_max_c_eu",
                             "sup_redh_eu", "et_ou_1", "et_ou_2", "condition_normale", "condition_normale_eu",
                             "conform", "conform_eu", "evt_excpt"})
        columns.append({QString::fromLatin1(name), QStringLiteral("text")});
    return columns;
}

QVariantList verdictValues(const DayVerdict& v)
{
    return {v.infMinR,  v.supMaxC,  v.supRedh,          v.supMaxF,            v.infMinREu,
            v.supMaxCEu, v.supRedhEu, v.etOu1,          v.etOu2,              v.conditionNormale,
            v.conditionNormaleEu, v.conform, v.conformEu, v.evtExcpt};
}

// The selection of the daily rows, alias A, without the plant.
QString selection(const CodeList& params, const QString& finalite)
{
    QString sql = QStringLiteral("(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (A.TYPE_OUVRAGE_LOC = '3') "
                                 "AND (A.TYPE_OUVRAGE = 'STEP')");
    // The :PARAMS placeholder appears only for a non-empty list, so the caller must bind PARAMS
    // only in that case.
    if (!params.isEmpty())
        sql += QStringLiteral(" AND (A.CODE_PARAM = ANY(:PARAMS))");
    return sql + QStringLiteral(" AND ") + finalityCondition(QStringLiteral("A.FINALITE"), finalite);
}

std::map<std::pair<QString, qint64>, int> readEvents(db::Connection& c, const QString& plant, const QDateTime& debut,
                                                    const QDateTime& fin)
{
    // An exceptional event is an event of the plant, of the day's finality
    // and date, whose type is of nature "E" and that is not declassified.
    std::map<std::pair<QString, qint64>, int> events;
    db::Query e(c, QStringLiteral(
        "SELECT X.FINALITE,X.DATE_EV,COUNT(*) AS N FROM T_EVENEMENT X,L_TYPE_EVT Y "
        "WHERE (X.TYPE_EV = Y.TYPE_EV) AND (Y.NATURE = 'E') AND (X.DECLASS_EVT = 'N') AND (X.CODE_OUVR = :S_ID) "
        "AND (X.TYPE_OUVRAGE = 'STEP') AND (X.TYPE_OUVRAGE_LOC = '3') AND (X.DATE_EV BETWEEN :DEBUT AND :FIN) "
        "GROUP BY X.FINALITE,X.DATE_EV"));
    e.bind(QStringLiteral("DEBUT"), debut);
    e.bind(QStringLiteral("FIN"), fin);
    e.bind(QStringLiteral("S_ID"), plant);
    e.open();
    for (e.first(); !e.eof(); e.next())
        events[{e["FINALITE"].toString(), timeKey(e["DATE_EV"].toDateTime())}] = e["N"].toInt();
    return events;
}

void updatePlant(db::Connection& c, CalcLogSection& log, StepProgress& progress, const QString& plant,
                 const db::Params& params, const QString& where, const QDateTime& debut, const QDateTime& fin)
{
    // The reference inflows and the judge read everything they need before the transaction opens.
    // The loop then issues only the row reads and the batched updates.
    ReferenceInflows references(c, plant);
    DayJudge judge(c, plant, debut, fin, references);
    db::Transaction transaction(c);

    // In the order of the table's key, so that the updates walk its index in
    // order.
    db::Query q(c, QStringLiteral(
        "SELECT A.CODE_PARAM,A.FINALITE,A.DATE_MESURE,A.DA3,A.RENDEMENT,A.CONCENTRATION,A.FLUX_SORTIE,"
        "A.RENDEMENT_EU,A.CONCENTRATION_EU FROM T_RESULT_J A WHERE (A.CODE_OUVR = :S_ID) AND ") + where
        + QStringLiteral(" ORDER BY A.DATE_MESURE,A.CODE_PARAM,A.FINALITE"));
    q.bind(params);
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    // The column positions are resolved once, so each row is read by index.
    const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
    const int cFinalite = q.fieldIndex(QStringLiteral("FINALITE"));
    const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
    const int cDa3 = q.fieldIndex(QStringLiteral("DA3"));
    const int cRendement = q.fieldIndex(QStringLiteral("RENDEMENT"));
    const int cConcentration = q.fieldIndex(QStringLiteral("CONCENTRATION"));
    const int cFlux = q.fieldIndex(QStringLiteral("FLUX_SORTIE"));
    const int cRendementEu = q.fieldIndex(QStringLiteral("RENDEMENT_EU"));
    const int cConcentrationEu = q.fieldIndex(QStringLiteral("CONCENTRATION_EU"));

    BatchUpdater update(c, QStringLiteral("t_result_j"), kKeyColumns, verdictColumns());
    // A rejected update is logged with its plant, day, parameter and finality, and it does not
    // stop the loop.
    update.setRejectHandler([&log](const QVariantList& key, const QString& message) {
        log.add(errorLine(QStringLiteral("Erreur lors de la mise à jour de T_RESULT_J"),
                          {key[0].toString(), key[3].toDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                           key[4].toString(), key[5].toString()},
                          message));
    });
    for (q.first(); !q.eof(); q.next()) {
        const QString param = q.field(cParam).toString();
        const QString finalite = q.field(cFinalite).toString();
        const QDateTime date = q.field(cDate).toDateTime();

        DayFigures day;
        day.da3 = q.field(cDa3).toDouble();
        day.rendement = q.field(cRendement).toDouble();
        day.concentration = q.field(cConcentration).toDouble();
        day.fluxSortie = q.field(cFlux).toDouble();
        day.rendementEu = q.field(cRendementEu).toDouble();
        day.concentrationEu = q.field(cConcentrationEu).toDouble();
        const DayVerdict v = judge.judge(param, finalite, date, day);
        update.addRow({plant, QStringLiteral("3"), QStringLiteral("STEP"), date, param, finalite},
                      verdictValues(v));
        // One step per row, matching the row counts that CalculDepassement summed into the
        // progress total.
        progress.step();
    }
    // The batched rows are flushed before the commit, so they belong to this plant's transaction.
    update.finish();
    transaction.commit();
}

DaysJudgedAhead*& openRecord()
{
    // A function-local static pointer to the record opened by the innermost DaysJudgedAheadScope,
    // or null when none is open. It is returned by reference so that the scope can replace it.
    static DaysJudgedAhead* record = nullptr;
    return record;
}

} // namespace

struct DayJudge::Data {
    PlantObligations local;
    NationalObligations national;
    std::map<std::pair<QString, qint64>, int> events;
};

DayJudge::DayJudge(db::Connection& connection, const QString& plant, const QDateTime& debut, const QDateTime& fin,
                   ReferenceInflows& references)
    : m_data(std::make_unique<Data>())
    , m_references(references)
{
    // All obligations are loaded once for every calendar year the range touches. For example,
    // 01/11/2022 to 28/02/2023 loads 2022 and 2023.
    const int firstYear = debut.date().year();
    const int lastYear = fin.date().year();
    m_data->local.read(connection, plant, firstYear, lastYear);
    m_data->national = readNational(connection, plant, firstYear, lastYear);
    m_data->events = readEvents(connection, plant, debut, fin);
}

DayJudge::~DayJudge() = default;

// The day is taken by value so that its exceptional-event count can be filled in without changing
// the caller's figures.
DayVerdict DayJudge::judge(const QString& param, const QString& finalite, const QDateTime& date, DayFigures day)
{
    const int year = date.date().year();
    const int month = date.date().month();

    // Rows of another algorithm are judged by other rules.
    std::optional<LocalObligation> obligation = m_data->local.local(param, year);
    // A local obligation of another algorithm is dropped, and the day is judged as if the plant
    // had none. National thresholds still apply.
    if (obligation && obligation->typeAlgo != QLatin1String("E"))
        obligation.reset();

    const auto event = m_data->events.find({finalite, timeKey(date)});
    day.exceptionalEvents = event == m_data->events.end() ? 0 : event->second;
    // The reference inflow of the year, first for the local verdict and then for the national one.
    const auto [dref, drefEu] = m_references.of(year);
    return dayVerdict(day, localThresholds(obligation, m_data->local.months(year), month),
                      m_data->national.of(param, year), dref, drefEu);
}

// The scope keeps the previously open record and installs its own. Nested scopes therefore stack,
// and each destructor restores the record outside it.
DaysJudgedAheadScope::DaysJudgedAheadScope() : m_previous(openRecord())
{
    openRecord() = &m_record;
}

DaysJudgedAheadScope::~DaysJudgedAheadScope()
{
    openRecord() = m_previous;
}

DaysJudgedAhead* daysJudgedAhead()
{
    return openRecord();
}

void CalculDepassement(db::Connection& connection, const CodeList& plants, const CodeList& params,
                       const QString& finalite, const QDateTime& debut, const QDateTime& fin)
{
    CalcLogSection log(CalcSection::Depassements);

    // PARAMS and FINALITE are bound only when they are given, mirroring the placeholders that
    // selection and finalityCondition emit. The same parameters are reused for each plant's row
    // query.
    db::Params p{{QStringLiteral("DEBUT"), debut}, {QStringLiteral("FIN"), fin}};
    if (!params.isEmpty())
        p.insert(QStringLiteral("PARAMS"), codesParam(params));
    if (!finalite.isEmpty())
        p.insert(QStringLiteral("FINALITE"), finalite);
    const QString where = selection(params, finalite);

    // The plants whose rows the daily step of this road wrote with their
    // verdicts are left as they are; when it left no other row in the
    // selection, there is nothing to look for.
    const DaysJudgedAhead* ahead = daysJudgedAhead();
    // The record is used only if it was filled in and the daily step ran with exactly the same
    // plants, parameters, finality and dates. Otherwise every selected row is judged again.
    if (ahead && !(ahead->recorded && ahead->plants == plants && ahead->params == params
                   && ahead->finalite == finalite && ahead->debut == debut && ahead->fin == fin))
        ahead = nullptr;

    // The plants and their row counts.
    std::vector<QString> found;
    int total = 0;
    // A complete record means that no other row is left in the selection. The count query is then
    // skipped, no plant is found, and the progress total stays 0.
    if (!ahead || !ahead->complete) {
        QString sql = QStringLiteral("SELECT A.CODE_OUVR,COUNT(*) AS N FROM T_RESULT_J A WHERE ") + where;
        if (!plants.isEmpty())
            sql += QStringLiteral(" AND (A.CODE_OUVR = ANY(:STEPS))");
        sql += QStringLiteral(" GROUP BY A.CODE_OUVR ORDER BY A.CODE_OUVR");
        db::Query q(connection, sql);
        q.bind(p);
        if (!plants.isEmpty())
            q.bind(QStringLiteral("STEPS"), codesParam(plants));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString plant = q["CODE_OUVR"].toString();
            // Plants already judged are skipped, and their rows are not added to the total.
            if (ahead && ahead->judged.count(plant))
                continue;
            found.push_back(plant);
            total += q["N"].toInt();
        }
    }

    StepProgress progress(QStringLiteral(" "), total,
                          QStringLiteral("Calcul : Conditions normales de fonctionnement, dépassements && conformité"));
    for (const QString& plant : found)
        updatePlant(connection, log, progress, plant, p, where, debut, fin);
    progress.end();
    log.close();
}

} // namespace quendal::results
