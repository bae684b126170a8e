/*
 * Computes and saves a plant's yearly dimensions (T_HIST_STEP) and the national obligations that
 * follow from them. directiveObligations finds the single matching bracket of L_DIRECTIVES and the
 * sample counts of L_NB_ECHANT, while storedObligations reads the obligations already stored in
 * T_OBLIG_E and T_OBLIG_E_M. DimensionsForm holds the dialog's state: the constructor loads a year
 * or prepares a new one; the event handlers recompute the derived displays (zone sensitivity,
 * obligations, PC95, CBPO, dry-weather estimate) from values; save validates, plans the years and
 * writes them in one transaction. DoCalc becomes true whenever obligations are recomputed after
 * construction or a save succeeds.
 */
#include "plant/core/YearlyDimensions.h"

#include "engine/results/NationalObligations.h"
#include "engine/results/ReferenceInflow.h"
#include "engine/results/WeeklyMeans.h"
#include "plant/core/Binding.h"
#include "plant/core/YearRange.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "toolkit/core/FrenchFormat.h"

#include <QDate>

#include <cmath>

namespace quendal::plant {

namespace {

const QString kStep = QStringLiteral("S_ID");
const QString kYear = QStringLiteral("ANNEE_VALIDITE");

// The zone code that means "no sensitive zone".
const QString kNoZone = QStringLiteral("FR_HZS_00000");

// The columns of a bracket that fill each row: yield, concentration,
// redhibitory concentration (none for nitrogen and phosphorus).
struct RowColumns {
    const char* parameter;
    const char* yield;
    const char* concentration;
    // This is nullptr where the bracket has no redhibitory column; both readers test it before
    // reading, so that row's redhibitory text stays empty.
    const char* redhibitory;
};

// The entry at index i fills out.rows[i] and gives nationalRowParameter(i), so this order must
// follow the row enumeration used by NationalObligations::rows.
constexpr std::array<RowColumns, NationalRowCount> kRows{{
    {"1313", "AR_R_DBO", "AR_C_DBO", "AR_RD_DBO"},
    {"1314", "AR_R_DCO", "AR_C_DCO", "AR_RD_DCO"},
    {"1551", "AR_R_N", "AR_C_N", nullptr},
    {"1350", "AR_R_P", "AR_C_P", nullptr},
    {"1305", "AR_R_MES", "AR_C_MES", "AR_RD_MES"},
}};

// Like the card's lists, but with bound parameters; labels and codes stay paired in the query's
// order.
CodedList readList(db::Connection& c, const QString& sql, const db::Params& params, const QString& label,
                   const QString& code)
{
    CodedList list;
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        list.labels.append(q[label].toString());
        list.codes.append(q[code].toString());
    }
    return list;
}

// A stored number as the dialog shows it: its plain text, French decimal
// comma, empty for NULL.
QString plainNumber(const db::Field& f)
{
    if (f.isNull())
        return QString();
    // Fifteen significant digits in 'g' form, then a comma: 12.5 gives "12,5" and 80 gives "80".
    return QString::number(f.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The first sample count of a parameter for the capacity and sensitivity;
// empty when the list has none.
QString sampleCount(db::Connection& c, qint64 capacity, const QString& parameter, const QString& sensitivity)
{
    // Both capacity bounds are inclusive. When the capacity lies on the border of two ranges, the
    // ordering picks the one with the lower CAP_EH_MIN.
    db::Query q(c, QStringLiteral("SELECT NB_ECHANT FROM L_NB_ECHANT WHERE (CAP_EH_MIN <= :TAILLE) "
                                  "AND (:TAILLE <= CAP_EH_MAX) AND (PARAM = :PARAM) AND (SENSIBILITE = :SENSIBILITE) "
                                  "ORDER BY CAP_EH_MIN,CAP_EH_MAX"));
    q.bind(QStringLiteral("TAILLE"), capacity);
    q.bind(QStringLiteral("PARAM"), parameter);
    q.bind(QStringLiteral("SENSIBILITE"), sensitivity);
    q.open();
    q.first();
    return q.eof() ? QString() : q[QStringLiteral("NB_ECHANT")].toString();
}

} // namespace

QString nationalRowParameter(int row)
{
    // A row out of range gives an empty code, which matches no CODE_PARAM.
    return row >= 0 && row < NationalRowCount ? QString::fromLatin1(kRows[size_t(row)].parameter) : QString();
}

NationalObligations directiveObligations(db::Connection& c, const QString& step, const DimensionsValues& v,
                                         const std::function<double(int year)>& weeklyLoad)
{
    NationalObligations out;
    // No order, or the order "0", leaves every row empty and treatmentRequired at its default.
    if (v.S_AR_NAT.isEmpty() || v.S_AR_NAT == QLatin1String("0"))
        return out;
    const QString n = flag(v.S_SENS_N);
    const QString p = flag(v.S_SENS_P);
    const QString m = flag(v.microbio);

    // From 2017 the plant is sized by its largest weekly load two years
    // before when that exceeds its capacity.
    qint64 capacity = v.S_CAP_EH.value_or(0);
    // For example, for a first year of 2018 the load of 2016 is used; the weeklyLoad callback,
    // when set, replaces the direct computation.
    if (v.firstYear > 2016) {
        const double load = weeklyLoad ? weeklyLoad(v.firstYear - 2)
                                       : results::Moyenne_Hebdo_Flux(c, v.firstYear - 2, 1, step).maximum;
        capacity = results::obligationSize(int(capacity), load);
    }
    // The agglomeration size, 0 when empty, is matched against both the AR_PPA and AR_PE ranges.
    const qint64 size = v.A_POL_P.value_or(0);

    // Every bound is strict, so a size or capacity exactly equal to a bracket limit falls outside
    // that bracket: a size of 2000 does not match AR_PPA_MIN = 2000.
    db::Query bracket(c, QStringLiteral(
        "SELECT * FROM L_DIRECTIVES WHERE (AR_CODE = :AR_CODE) AND (AR_N = :AR_N) AND (AR_P = :AR_P) "
        "AND (AR_M = :AR_M) AND (AR_PPA_MIN < :TAILLE) AND (:TAILLE < AR_PPA_MAX) AND (AR_PE_MIN < :TAILLE) "
        "AND (:TAILLE < AR_PE_MAX) AND (AR_CAPN_MIN < :CAPACITE) AND (:CAPACITE < AR_CAPN_MAX)"));
    bracket.bind(QStringLiteral("AR_CODE"), v.S_AR_NAT);
    bracket.bind(QStringLiteral("AR_N"), n);
    bracket.bind(QStringLiteral("AR_P"), p);
    bracket.bind(QStringLiteral("AR_M"), m);
    bracket.bind(QStringLiteral("TAILLE"), size);
    bracket.bind(QStringLiteral("CAPACITE"), capacity);
    bracket.open();
    // No bracket, or several: no obligation at all.
    if (bracket.rowCount() != 1)
        return out;
    bracket.first();
    for (size_t i = 0; i < kRows.size(); ++i) {
        NationalRow& row = out.rows[i];
        // The limits are copied as the text the bracket holds, not reformatted as plainNumber
        // does.
        row.yield = bracket[QLatin1String(kRows[i].yield)].toString();
        row.concentration = bracket[QLatin1String(kRows[i].concentration)].toString();
        if (kRows[i].redhibitory)
            row.redhibitory = bracket[QLatin1String(kRows[i].redhibitory)].toString();
    }
    out.treatmentRequired = bracket[QStringLiteral("AR_E_M")].toString() == QLatin1String("O");

    // The yearly samples of the capacity, for the parameters that have a
    // yield; a later row of a parameter overwrites an earlier one.
    db::Query samples(c, QStringLiteral(
        "SELECT PARAM,NB_ECHANT FROM L_NB_ECHANT WHERE (CAP_EH_MIN <= :TAILLE) AND (:TAILLE <= CAP_EH_MAX) "
        "AND (PARAM IN ('1305','1313','1314')) ORDER BY CAP_EH_MIN,CAP_EH_MAX,SENSIBILITE"));
    // This uses the capacity after any weekly-load resizing, the same one the bracket was matched
    // on.
    samples.bind(QStringLiteral("TAILLE"), capacity);
    samples.open();
    for (samples.first(); !samples.eof(); samples.next()) {
        const QString parameter = samples[QStringLiteral("PARAM")].toString();
        // Only rows that received a yield get a count, and because rows are read in ascending
        // order, the last matching row wins for each parameter.
        for (int row : {NationalDBO5, NationalDCO, NationalMES})
            if (parameter == nationalRowParameter(row) && !out.rows[size_t(row)].yield.isEmpty())
                out.rows[size_t(row)].count = samples[QStringLiteral("NB_ECHANT")].toString();
    }
    // Phosphorus by its own sensitivity; nitrogen by the samples of Kjeldahl
    // nitrogen (1319).
    if (!out.rows[NationalPT].yield.isEmpty())
        out.rows[NationalPT].count = sampleCount(c, capacity, QStringLiteral("1350"),
                                                 v.S_SENS_P ? QStringLiteral("P") : QStringLiteral("-"));
    // The sensitivity is "N" or "P" when ticked, otherwise "-", so a non-sensitive plant takes the
    // rows stored under "-".
    if (!out.rows[NationalNGL].yield.isEmpty())
        out.rows[NationalNGL].count = sampleCount(c, capacity, QStringLiteral("1319"),
                                                  v.S_SENS_N ? QStringLiteral("N") : QStringLiteral("-"));
    return out;
}

// Rows are matched to national rows by CODE_PARAM, and unknown parameters are ignored.
// treatmentRequired changes only when a T_OBLIG_E_M row exists.
NationalObligations storedObligations(db::Connection& c, const QString& step, int year)
{
    NationalObligations out;
    const db::Params key{{QStringLiteral("CODE_STEP"), step}, {kYear, year}};
    db::Query q(c, QStringLiteral("SELECT * FROM T_OBLIG_E WHERE (CODE_STEP = :CODE_STEP) "
                                  "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
    q.bind(key);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString parameter = q[QStringLiteral("CODE_PARAM")].toString();
        for (int i = 0; i < NationalRowCount; ++i) {
            if (parameter != nationalRowParameter(i))
                continue;
            NationalRow& row = out.rows[size_t(i)];
            row.yield = plainNumber(q[QStringLiteral("R_ELIM_MIN")]);
            row.concentration = plainNumber(q[QStringLiteral("C_MAX_S")]);
            if (kRows[size_t(i)].redhibitory)
                row.redhibitory = plainNumber(q[QStringLiteral("C_REDHIB_S")]);
            // A NULL count stays empty rather than going through plainNumber, so an integer count
            // shows without a decimal part.
            row.count = q[QStringLiteral("NB_MES_AN")].isNull() ? QString()
                                                                 : q[QStringLiteral("NB_MES_AN")].toString();
        }
    }
    db::Query m(c, QStringLiteral("SELECT TRAIT_M_OBLIG FROM T_OBLIG_E_M WHERE (CODE_STEP = :CODE_STEP) "
                                  "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
    m.bind(key);
    m.open();
    m.first();
    if (!m.eof())
        out.treatmentRequired = m[QStringLiteral("TRAIT_M_OBLIG")].toString() == QLatin1String("O");
    return out;
}

Pc95Display pc95Display(db::Connection& c, const QString& step, int year)
{
    Pc95Display d;
    // years is passed by reference to GetValeurPC95, which sets how many years the value covers;
    // it starts at 1.
    int years = 1;
    const double v = results::GetValeurPC95(c, step, year, years, -1);
    // A result of -1 is the insufficient-data case: only the two captions are set and d.value is
    // left as it was.
    if (v == -1) {
        d.cause1 = QStringLiteral("(Données insuffisantes sur A2 pour");
        d.cause2 = QStringLiteral("le calcul du PC95)");
        return d;
    }
    d.value = v;
    // For example, 1 gives "(Calcul sur 1 année)" and 3 gives "(Calcul sur 3 années)".
    d.cause1 = years == 1 ? QStringLiteral("(Calcul sur %1 année)").arg(years)
                          : QStringLiteral("(Calcul sur %1 années)").arg(years);
    return d;
}

// --- the dialog's state ----------------------------------------------------

DimensionsForm::DimensionsForm(db::Connection& c, const QString& step, int year, bool writable, int currentYear)
    : m_c(c)
    , m_step(step)
    , m_new(year == 0)
    , m_writable(writable)
{
    // The default load captures this, so any copy of weeklyLoad must not outlive the form.
    // Replacing it after construction affects only later recomputations, since a new year's
    // obligations are already computed inside the constructor.
    weeklyLoad = [this](int y) { return results::Moyenne_Hebdo_Flux(m_c, y, 1, m_step).maximum; };

    // The query is opened only for an existing year. For a new one (year 0) it is never opened,
    // and every later read tests m_new before row.eof().
    db::Query row(c, QStringLiteral("SELECT * FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
    if (!m_new) {
        row.bind(kStep, step).bind(kYear, year);
        row.open();
        row.first();
    }
    // The stored order code, empty for a new year or a missing row; it is needed before the lists
    // because a year from 2008 includes it in its list.
    const QString stored = m_new || row.eof() ? QString() : row[QStringLiteral("S_AR_NAT")].toString();

    // The orders in force; an existing year also keeps its own (from 2008)
    // or may show any (before).
    if (m_new)
        orders = readList(c, QStringLiteral("SELECT AR_ID,AR_LIBELLE FROM L_AR_NAT WHERE (ETAT = 'O') ORDER BY ORDRE"), {},
                          QStringLiteral("AR_LIBELLE"), QStringLiteral("AR_ID"));
    else if (year >= 2008)
        orders = readList(c,
                          QStringLiteral("SELECT AR_ID,AR_LIBELLE FROM L_AR_NAT WHERE (ETAT = 'O') OR (AR_ID = :AR_ID) "
                                         "ORDER BY ORDRE"),
                          {{QStringLiteral("AR_ID"), stored}}, QStringLiteral("AR_LIBELLE"), QStringLiteral("AR_ID"));
    else
        orders = readList(c, QStringLiteral("SELECT AR_ID,AR_LIBELLE FROM L_AR_NAT ORDER BY ORDRE"), {},
                          QStringLiteral("AR_LIBELLE"), QStringLiteral("AR_ID"));
    // Surveillance modes, by label in descending order; PMO_SURVEILLANCE keeps only a listed code.
    modes = readList(c, QStringLiteral("SELECT * FROM L_TYPE_SURV ORDER BY LIBELLE DESC"), {}, QStringLiteral("LIBELLE"),
                     QStringLiteral("CODE"));
    // A coded field shows a listed code only.
    auto listed = [](const CodedList& list, const QString& code) { return list.indexOf(code) >= 0 ? code : QString(); };

    // An existing year fixes firstYear and lastYear to that year. When its row is missing, values
    // keep their defaults but the stored obligations are still read.
    if (!m_new) {
        values.firstYear = values.lastYear = year;
        if (!row.eof()) {
            values.S_AR_NAT = listed(orders, stored);
            values.A_POL_P = optionalInteger(row[QStringLiteral("A_POL_P")]);
            values.S_CAP_EH = optionalInteger(row[QStringLiteral("S_CAP_EH")]);
            values.S_DEBIT_N = optionalDouble(row[QStringLiteral("S_DEBIT_N")]);
            values.S_CAP_KG = optionalDouble(row[QStringLiteral("S_CAP_KG")]);
            values.FLUX_REF_E = optionalDouble(row[QStringLiteral("FLUX_REF_E")]);
            values.PMO_OBJ = optionalDouble(row[QStringLiteral("PMO_OBJ")]);
            values.PMO_PSURV = optionalDouble(row[QStringLiteral("PMO_PSURV")]);
            values.S_REJ_SEC = optionalDouble(row[QStringLiteral("S_REJ_SEC")]);
            auto ticked = [&](const char* column) { return row[QLatin1String(column)].toString() == QLatin1String("O"); };
            values.S_SENS_N = ticked("S_SENS_N");
            values.S_SENS_P = ticked("S_SENS_P");
            values.S_TRAIT_M = ticked("S_TRAIT_M");
            values.S_ZERO_SORTIE = ticked("S_ZERO_SORTIE");
            values.S_J2 = ticked("S_J2");
            values.PMO_SURVEILLANCE = listed(modes, row[QStringLiteral("PMO_SURVEILLANCE")].toString());
        }
        // The obligations shown for an existing year are the stored ones, not recomputed, so they
        // match what was saved even if L_DIRECTIVES has changed since.
        obligations = storedObligations(c, step, year);
    } else {
        // A new year starts at currentYear. The order "9" and the mode "T" are used only when
        // listed (else empty), and the objective and proportion start at 70 and 100.
        values.firstYear = values.lastYear = currentYear;
        values.S_AR_NAT = listed(orders, QStringLiteral("9"));
        values.PMO_SURVEILLANCE = listed(modes, QStringLiteral("T"));
        values.PMO_OBJ = 70;
        values.PMO_PSURV = 100;
        // UpdateZS has to run first because the bracket lookup in UpdateObligEurope reads S_SENS_N
        // and S_SENS_P.
        UpdateZS();
        UpdateObligEurope();
    }
    BestPC95();
    SetCBPO();
    GetEstTpsSec();
    // The constructor's own recomputation set DoCalc, so it is cleared: only a later user-driven
    // recomputation or a save leaves it true.
    DoCalc = false;
}

void DimensionsForm::UpdateZS()
{
    // The zone comes from the plant's discharge row, not from the form. With no discharge, or no
    // matching zone, both sensitivities are false.
    db::Query q(m_c, QStringLiteral("SELECT B.ZS_TRAIT_N,B.ZS_TRAIT_P,B.ZS_AR_N,B.ZS_AR_P,B.ZS_ID FROM T_REJET A,L_ZS B "
                                    "WHERE (A.ZS_ID = B.ZS_ID) AND (A.S_ID = :S_ID)"));
    q.bind(kStep, m_step);
    q.open();
    q.first();
    // Both ways: a year before the zone's order, or a zone that requires
    // nothing, is not sensitive.
    bool n = false;
    bool p = false;
    if (!q.eof() && q[QStringLiteral("ZS_ID")].toString() != kNoZone) {
        auto applies = [&](const char* treatment, const char* order) {
            if (q[QLatin1String(treatment)].toString() != QLatin1String("O"))
                return false;
            const db::Field date = q[QLatin1String(order)];
            // An order date that is NULL counts as in force. Otherwise the year compares with the
            // order's year: with an order of 2006, 2005 gives false and 2006 gives true.
            return date.isNull() || values.firstYear >= date.toDateTime().date().year();
        };
        n = applies("ZS_TRAIT_N", "ZS_AR_N");
        p = applies("ZS_TRAIT_P", "ZS_AR_P");
    }
    // The ticks are overwritten, so a year or zone change discards any manual choice.
    values.S_SENS_N = n;
    values.S_SENS_P = p;
}

void DimensionsForm::UpdateObligEurope()
{
    // The obligations are recomputed from the current values; the stored ones are replaced in the
    // form only.
    obligations = directiveObligations(m_c, m_step, values, weeklyLoad);
    DoCalc = true;
}

void DimensionsForm::BestPC95()
{
    // The PC95 is shown both for the first year and for the year after it.
    pc95 = pc95Display(m_c, m_step, values.firstYear);
    pc95Next = pc95Display(m_c, m_step, values.firstYear + 1);
}

void DimensionsForm::SetCBPO()
{
    // For example, a largest weekly flux of 120 gives 120 / 0.06 = 2000.
    cbpo = results::Moyenne_Hebdo_Flux(m_c, values.firstYear, 1, m_step).maximum / 0.06;
}

void DimensionsForm::GetEstTpsSec()
{
    const int year = values.firstYear;
    db::Query plant(m_c, QStringLiteral("SELECT SY_SANDRE,S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"));
    plant.bind(kStep, m_step);
    plant.open();
    plant.first();
    // With no plant row, the system code is empty and is bound as such in the sum's query.
    const QString system = plant.eof() ? QString() : plant[QStringLiteral("SY_SANDRE")].toString();
    const double flux = db::toDouble(m_c.scalar(
        QStringLiteral("SELECT SUM(A.FLUX) AS FLUX_TOTAL FROM T_MESURES_RESEAU A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                       "AND (B.CODE_OUVRAGE = :CODE_OUVRAGE) AND (B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2') "
                       "AND (B.PMO_LOC_GLOBALE IN ('A1','R1')) AND (A.VALEUR <> 0.0) AND (A.PLUIE IN ('N','Q')) "
                       "AND (EXTRACT(YEAR FROM A.DATE_MESURE) = :ANNEE)"),
        {{QStringLiteral("CODE_OUVRAGE"), system}, {QStringLiteral("ANNEE"), year}}));
    // The yearly sum is spread over 365 or 366 days, depending on the year: a sum of 21.9 in 2023
    // gives 21.9 / 0.06 / 365 = 1.
    const double perDay = flux / 0.06 / QDate(year, 1, 1).daysInYear();
    dryWeatherInfo = QStringLiteral("(Calcul flux déversé journalier pour %1 : ").arg(year) + formatNumber(perDay, 2)
                     + QStringLiteral(" EH)");
}

void DimensionsForm::UpDownAnneeClick()
{
    // This is the same order as for a new year in the constructor: the zone before the
    // obligations, which depend on its sensitivities.
    UpdateZS();
    UpdateObligEurope();
    BestPC95();
    SetCBPO();
    GetEstTpsSec();
}

void DimensionsForm::CapDBO5KgExit()
{
    // For example, 120 kg gives llround(2000) = 2000; clearing the kilograms also clears the
    // capacity in EH.
    values.S_CAP_EH = values.S_CAP_KG ? std::optional<qint64>(std::llround(*values.S_CAP_KG / 0.06)) : std::nullopt;
    UpdateObligEurope();
}

void DimensionsForm::ModeSurvChange()
{
    // Only the "T" mode resets the objective and proportion; other modes keep whatever was typed.
    if (surveillanceLocked()) {
        values.PMO_OBJ = 70;
        values.PMO_PSURV = 100;
    }
}

bool DimensionsForm::surveillanceLocked() const
{
    return values.PMO_SURVEILLANCE == QLatin1String("T");
}

void DimensionsForm::ObjectifExit()
{
    const double objective = values.PMO_OBJ.value_or(0);
    // An empty objective counts as 0, so it and anything outside 70..100 becomes 70: 65 gives 70,
    // while 85 is kept.
    if (objective < 70 || objective > 100)
        values.PMO_OBJ = 70;
}

void DimensionsForm::AutoClick()
{
    // The CBPO as shown (no decimals) plus the dry-weather discharge.
    values.A_POL_P = std::llround(std::round(cbpo) + values.S_REJ_SEC.value_or(0));
    UpdateObligEurope();
}

bool DimensionsForm::yearExists(int year) const
{
    // scalar gives NULL when there is no row, so any row for the plant and year counts.
    return !m_c.scalar(QStringLiteral("SELECT 1 FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                       {{kStep, m_step}, {kYear, year}})
                .isNull();
}

void DimensionsForm::writeYear(int year, bool insert)
{
    const DimensionsValues& v = values;
    db::Params p{
        {QStringLiteral("A_POL_P"), integerParam(v.A_POL_P)},
        {QStringLiteral("S_CAP_EH"), integerParam(v.S_CAP_EH)},
        {QStringLiteral("S_CAP_KG"), doubleParam(v.S_CAP_KG)},
        {QStringLiteral("S_DEBIT_N"), doubleParam(v.S_DEBIT_N)},
        {QStringLiteral("S_TRAIT_M"), flag(v.S_TRAIT_M)},
        {QStringLiteral("S_SENS_N"), flag(v.S_SENS_N)},
        {QStringLiteral("S_SENS_P"), flag(v.S_SENS_P)},
        {QStringLiteral("S_ZERO_SORTIE"), flag(v.S_ZERO_SORTIE)},
        {QStringLiteral("S_AR_NAT"), codeParam(v.S_AR_NAT)},
        {QStringLiteral("S_REJ_SEC"), doubleParam(v.S_REJ_SEC)},
        {QStringLiteral("S_J2"), flag(v.S_J2)},
        {QStringLiteral("PMO_SURVEILLANCE"), codeParam(v.PMO_SURVEILLANCE)},
        {QStringLiteral("PMO_OBJ"), doubleParam(v.PMO_OBJ)},
        {QStringLiteral("PMO_PSURV"), doubleParam(v.PMO_PSURV)},
        {QStringLiteral("FLUX_REF_E"), doubleParam(v.FLUX_REF_E)},
        {kStep, m_step},
        {kYear, year},
    };
    // The update's SQL names neither S_POL_E, S_SENS_M nor DO_MES, so they are bound only for an
    // insert and an update keeps their stored values.
    if (insert) {
        // A new year starts without a pollution estimate, without
        // microbiological sensitivity, and without suspended solids in the
        // European judgement; an existing year keeps what it holds there.
        p.insert(QStringLiteral("S_POL_E"), db::nullOf(db::FieldType::Double));
        p.insert(QStringLiteral("S_SENS_M"), QStringLiteral("N"));
        p.insert(QStringLiteral("DO_MES"), flag(v.DO_MES));
        m_c.exec(QStringLiteral(
                     "INSERT INTO T_HIST_STEP (A_POL_P,S_POL_E,S_CAP_EH,S_CAP_KG,S_DEBIT_N,S_TRAIT_M,S_SENS_N,S_SENS_P,"
                     "S_SENS_M,S_ZERO_SORTIE,S_AR_NAT,S_REJ_SEC,S_J2,PMO_SURVEILLANCE,PMO_OBJ,PMO_PSURV,FLUX_REF_E,DO_MES,"
                     "S_ID,ANNEE_VALIDITE) VALUES (:A_POL_P,:S_POL_E,:S_CAP_EH,:S_CAP_KG,:S_DEBIT_N,:S_TRAIT_M,:S_SENS_N,"
                     ":S_SENS_P,:S_SENS_M,:S_ZERO_SORTIE,:S_AR_NAT,:S_REJ_SEC,:S_J2,:PMO_SURVEILLANCE,:PMO_OBJ,:PMO_PSURV,"
                     ":FLUX_REF_E,:DO_MES,:S_ID,:ANNEE_VALIDITE)"),
                 p);
    } else {
        m_c.execOne(QStringLiteral(
                     "UPDATE T_HIST_STEP SET A_POL_P = :A_POL_P,S_CAP_EH = :S_CAP_EH,S_CAP_KG = :S_CAP_KG,"
                     "S_DEBIT_N = :S_DEBIT_N,S_TRAIT_M = :S_TRAIT_M,S_SENS_N = :S_SENS_N,S_SENS_P = :S_SENS_P,"
                     "S_ZERO_SORTIE = :S_ZERO_SORTIE,S_AR_NAT = :S_AR_NAT,S_REJ_SEC = :S_REJ_SEC,S_J2 = :S_J2,"
                     "PMO_SURVEILLANCE = :PMO_SURVEILLANCE,PMO_OBJ = :PMO_OBJ,PMO_PSURV = :PMO_PSURV,"
                     "FLUX_REF_E = :FLUX_REF_E WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                 p);
    }
}

std::optional<DimensionsRefusal> DimensionsForm::save()
{
    // A read-only form writes nothing and reports no refusal, just as on success.
    if (!m_writable)
        return std::nullopt;
    const DimensionsValues& v = values;
    // The checks run in this order, and the first failure returns with the field to focus.
    if (v.lastYear < v.firstYear)
        return DimensionsRefusal{QStringLiteral("L'année de fin doit être supérieure ou égale à l'année de début"),
                                 DimensionsField::LastYear};
    if (!v.A_POL_P)
        return DimensionsRefusal{QStringLiteral("Veuillez renseigner la taille de l'agglomération"), DimensionsField::Size};
    if (!v.S_CAP_KG)
        return DimensionsRefusal{QStringLiteral("Veuillez renseigner la capacité nominale"), DimensionsField::CapacityKg};

    std::vector<YearStep> steps;
    // An existing year is always a single update of firstYear; lastYear plays no part.
    if (!m_new) {
        steps.push_back({v.firstYear, YearWrite::Update});
    } else if (v.firstYear == v.lastYear) {
        // A new single year that already exists is refused without asking; only a range offers to
        // replace.
        if (yearExists(v.firstYear))
            return DimensionsRefusal{QStringLiteral("Les valeurs existent déjà pour l'année : %1").arg(v.firstYear)};
        steps.push_back({v.firstYear, YearWrite::Insert});
    } else {
        // Every question is asked here, before the transaction starts, so that no prompt
        // interrupts the writes.
        steps = planYearRange(
            v.firstYear, v.lastYear, [this](int year) { return yearExists(year); },
            [](int year) { return QStringLiteral("Les valeurs existent déjà pour l'année : %1. Faut-il le remplacer ?").arg(year); });
    }

    // Every year chosen, or none.
    try {
        db::Transaction tx(m_c);
        // Steps run in year order, and skipped years are not touched.
        for (const YearStep& s : steps)
            if (s.write != YearWrite::Skip)
                writeYear(s.year, s.write == YearWrite::Insert);
        // An exception from writeYear skips the commit. A RowGoneError's message is returned as it
        // is; any other db::DbError is wrapped in "Erreur d'enregistrement (...)".
        tx.commit();
    } catch (const db::RowGoneError& e) {
        return DimensionsRefusal{e.message()};
    } catch (const db::DbError& e) {
        return DimensionsRefusal{QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message())};
    }
    // DoCalc is set only after a successful commit; a refusal leaves it unchanged.
    DoCalc = true;
    return std::nullopt;
}

} // namespace quendal::plant
