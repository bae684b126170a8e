/*
 * Edits a plant's local obligation for one parameter over one or more years in T_OBLIG_L: a
 * general case and two special cases, each with limits and connecting words, plus the special
 * cases' months kept per plant and year in T_OBLIG_L_CP. LocalObligationForm loads the values in
 * its constructor and keeps them consistent as the parameter, periods and case boxes change. save
 * validates them with checkLocalObligation, writes every chosen year in one transaction and sets
 * DoCalc. Afterwards ar2015Messages and CheckAr2015 compare the general case with L_DIRECTIVES and
 * L_NB_ECHANT and show each difference as information.
 */
#include "plant/core/LocalObligations.h"

#include "engine/results/NationalObligations.h"
#include "engine/results/WeeklyMeans.h"
#include "plant/core/Binding.h"
#include "plant/core/YearRange.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Lookups.h"
#include "toolkit/core/FrenchFormat.h"

namespace quendal::plant {

namespace {

const QString kCodeStep = QStringLiteral("CODE_STEP");
const QString kCodeParam = QStringLiteral("CODE_PARAM");
const QString kYear = QStringLiteral("ANNEE_VALIDITE");

// The three values that make a case: at least one of them must be given.
bool caseEmpty(const LocalCase& c)
{
    // A value left empty and a value entered as 0 count alike: a case with yield 0 and nothing
    // else is empty, while a yield of 80 alone makes it filled. The redhibitory concentration is
    // not looked at.
    return c.R_ELIM_MIN.value_or(0) == 0 && c.C_MAX_S.value_or(0) == 0 && c.F_MAX_S.value_or(0) == 0;
}

// The obligation's columns of each case, with the parameter of each value.
struct CaseColumns {
    const char* yield;
    const char* concentration;
    const char* flux;
    const char* redhibitory;
    const char* etou;
    const char* etouF;
};

// The i-th row serves values.cases[i] in both the constructor and writeYear: the general case uses
// the bare column names, the special cases the _EX1 and _EX2 forms.
constexpr std::array<CaseColumns, CaseCount> kCaseColumns{{
    {"R_ELIM_MIN", "C_MAX_S", "F_MAX_S", "C_REDHIB_S", "ETOU", "ETOU_F"},
    {"R_ELIM_MIN_EX1", "C_MAX_S_EX1", "F_MAX_S_EX1", "C_REDHIB_S_EX1", "ETOU_EX1", "ETOU_EX1_F"},
    {"R_ELIM_MIN_EX2", "C_MAX_S_EX2", "F_MAX_S_EX2", "C_REDHIB_S_EX2", "ETOU_EX2", "ETOU_EX2_F"},
}};

// The national texts each compared parameter reads: yield, concentration,
// redhibitory concentration (none for nitrogen and phosphorus).
struct NationalColumns {
    const char* parameter;
    const char* yield;
    const char* concentration;
    const char* redhibitory;
};

// Only these five parameters are compared with national yield and concentration texts; a null
// redhibitory entry means no such column is read or compared.
constexpr std::array<NationalColumns, 5> kNational{{
    {"1313", "AR_R_DBO", "AR_C_DBO", "AR_RD_DBO"},
    {"1314", "AR_R_DCO", "AR_C_DCO", "AR_RD_DCO"},
    {"1305", "AR_R_MES", "AR_C_MES", "AR_RD_MES"},
    {"1551", "AR_R_N", "AR_C_N", nullptr},
    {"1350", "AR_R_P", "AR_C_P", nullptr},
}};

// The parameters compared on their samples only.
const QStringList& samplesOnly()
{
    static const QStringList codes{"1301", "1302", "1307", "1319", "1335", "1339", "1340", "1799"};
    return codes;
}

const NationalColumns* nationalColumns(const QString& parameter)
{
    // Linear search; nullptr means the parameter has no national columns.
    for (const NationalColumns& n : kNational)
        if (parameter == QLatin1String(n.parameter))
            return &n;
    return nullptr;
}

bool under2015Order(const QString& order)
{
    // Only history rows whose S_AR_NAT is "9" or "10" are compared; any other code, including an
    // empty one, yields no message.
    return order == QLatin1String("9") || order == QLatin1String("10");
}

} // namespace

// "M" clears the third flag and "E" the first; any other code, including an empty one, gets all
// three set.
EvaluationRule evaluationRule(const QString& typeAlgo)
{
    if (typeAlgo == QLatin1String("M"))
        return {true, true, false};
    if (typeAlgo == QLatin1String("E"))
        return {false, true, true};
    return {true, true, true};
}

std::optional<TickRefusal> checkSpecialCaseTick(const LocalObligationValues& v, int which, bool ticked)
{
    // Called after the box already holds its new state. Case 1 needs both of its months and a
    // filled general case; those two refusals carry checked false, so they only stop a tick. While
    // case 2 is ticked, unticking case 1 is refused with checked true, which puts the box back on.
    if (which == Case1) {
        if (v.months[0] == 0 || v.months[1] == 0)
            return TickRefusal{QStringLiteral("Aucune période pour le cas particulier 1 n'a été défini"), false};
        if (caseEmpty(v.cases[CaseGeneral]))
            return TickRefusal{
                QStringLiteral("Pour pouvoir valider le cas particulier 1, le cas général doit être renseigné"), false};
        if (v.CAS_PARTICULIER2 && !ticked)
            return TickRefusal{
                QStringLiteral("Pour pouvoir supprimer le cas particulier 1, le cas particulier 2 doit être supprimer"),
                true};
        return std::nullopt;
    }
    // Any `which` other than Case1 is handled as case 2: both of its months must be set and case 1
    // must be ticked.
    if (v.months[2] == 0 || v.months[3] == 0)
        return TickRefusal{QStringLiteral("Aucune période pour le cas particulier 2 n'a été défini"), false};
    if (!v.CAS_PARTICULIER1)
        return TickRefusal{
            QStringLiteral("Pour pouvoir valider le cas particulier 2, le cas particulier 1 doit être renseigné"), false};
    return std::nullopt;
}

std::optional<LocalRefusal> checkLocalObligation(const LocalObligationValues& v)
{
    // Checks run in this order and the first failure wins, returned with the field it concerns.
    if (v.CODE_PARAM.isEmpty())
        return LocalRefusal{QStringLiteral("Veuillez sélectionner un paramètre pour pouvoir valider"),
                            LocalField::Parameter};
    if (v.lastYear < v.firstYear)
        return LocalRefusal{QStringLiteral("L'année de fin doit être supérieure ou égale à l'année de début"),
                            LocalField::LastYear};
    if (caseEmpty(v.cases[CaseGeneral]))
        return LocalRefusal{
            QStringLiteral("Veuillez renseigné au moins une valeur dans le cas général pour pouvoir valider"),
            LocalField::RendementMinG};
    if (v.CAS_PARTICULIER1 && caseEmpty(v.cases[Case1]))
        return LocalRefusal{
            QStringLiteral("Veuillez renseigné au moins une valeur dans le cas particulier 1 pour pouvoir valider"),
            LocalField::RendementMin1};
    if (v.CAS_PARTICULIER2 && !v.CAS_PARTICULIER1)
        return LocalRefusal{
            QStringLiteral("Pour pouvoir valider le cas particulier 2, le cas particulier 1 doit être renseigné"),
            LocalField::CasParticulier1};
    if (v.CAS_PARTICULIER2 && caseEmpty(v.cases[Case2]))
        return LocalRefusal{
            QStringLiteral("Veuillez renseigné au moins une valeur dans le cas particulier 2 pour pouvoir valider"),
            LocalField::RendementMin2};
    // An empty maximum or redhibitory counts as 0. For 1313 and 1314 a maximum of 25 allows a
    // redhibitory of up to 50, and a redhibitory of 10 with no maximum is refused, since 10 > 2 ×
    // 0.
    const double maximum = v.cases[CaseGeneral].C_MAX_S.value_or(0);
    const double redhibitory = v.cases[CaseGeneral].C_REDHIB_S.value_or(0);
    if ((v.CODE_PARAM == QLatin1String("1313") || v.CODE_PARAM == QLatin1String("1314")) && redhibitory > 2 * maximum)
        return LocalRefusal{QStringLiteral("La concentration rédhibitoire ne doit pas être supérieure à deux fois la "
                                           "concentration max pour la DBO5 et la DCO"),
                            LocalField::ConcentrationRhedibG};
    if (v.CODE_PARAM == QLatin1String("1305") && redhibitory > maximum + 1.5 * maximum)
        return LocalRefusal{QStringLiteral("La concentration rédhibitoire ne doit pas être supérieure à 150% de la "
                                           "concentration max pour la MES"),
                            LocalField::ConcentrationRhedibG};
    return std::nullopt;
}

// --- the comparison with the 2015 order ---------------------------------------

std::optional<Ar2015SampleKey> ar2015SampleKey(const QString& parameter, const Ar2015YearRow& year)
{
    if (nationalColumns(parameter)) {
        // Nitrogen and phosphorus are sampled more often in a zone sensitive
        // to them; total nitrogen is sampled as Kjeldahl nitrogen.
        const bool nitrogen = parameter == QLatin1String("1551");
        const bool sensitive = (nitrogen && year.S_SENS_N) || (parameter == QLatin1String("1350") && year.S_SENS_P);
        return Ar2015SampleKey{nitrogen ? QStringLiteral("1319") : parameter, sensitive};
    }
    // The parameters compared on their samples read the rows of every zone.
    if (samplesOnly().contains(parameter))
        return Ar2015SampleKey{parameter, false};
    // No key: the parameter is not compared at all, and ar2015Messages returns no message.
    return std::nullopt;
}

qint64 ar2015Capacity(qint64 capEh, int year, const std::function<double(int year)>& weeklyLoad)
{
    // Up to 2016, or without a load function, the capacity is S_CAP_EH as stored. Later years size
    // it with obligationSize from the highest weekly load two years before, so 2020 uses the load
    // of 2018; the capacity is narrowed to int for that call.
    if (year <= 2016 || !weeklyLoad)
        return capEh;
    return results::obligationSize(int(capEh), weeklyLoad(year - 2));
}

QStringList CheckAr2015(const QString& parameter, const Ar2015YearRow& year, const std::optional<Ar2015Bracket>& bracket,
                        const std::optional<int>& requiredSamples, const Ar2015Local& local)
{
    // Messages come in a fixed order: sample count, yield, concentration, redhibitory. Nothing is
    // compared outside the two order codes, or for a parameter in neither table.
    QStringList messages;
    if (!under2015Order(year.S_AR_NAT))
        return messages;
    const NationalColumns* national = nationalColumns(parameter);
    if (!national && !samplesOnly().contains(parameter))
        return messages;

    // The sample check applies to national and sample-only parameters alike, and only when
    // L_NB_ECHANT gave a count; 12 local samples against 24 required add one message.
    if (requiredSamples && local.samples < *requiredSamples)
        messages << QStringLiteral("Le nombre d'échantillon %1 est inférieur à celui de l'arrêté 2015 : %2")
                        .arg(local.samples)
                        .arg(*requiredSamples);
    if (!national)
        return messages;

    // A missing column (the redhibitory of 1551 and 1350) or a missing bracket gives an empty
    // text, which compares nothing.
    auto text = [&](const char* column) {
        return column && bracket ? bracket->value(QLatin1String(column)) : QString();
    };
    const QString yield = text(national->yield);
    const QString concentration = text(national->concentration);
    const QString redhibitory = text(national->redhibitory);
    // A national text that is not a number says nothing.
    if (const auto v = results::directiveValue(yield); v && local.yield < *v)
        messages << QStringLiteral("Le rendement d'élimination minimum %1 est inférieur à celui de l'arrêté 2015 : %2")
                        .arg(local.yieldText, yield);
    // Concentrations fail when they are above the national value, the yield when it is below: a
    // local maximum of 30 against a national "25" adds this message. Each message quotes the local
    // and national texts as written.
    if (const auto v = results::directiveValue(concentration); v && local.concentration > *v)
        messages << QStringLiteral("La concentration maximum %1 est supérieur à celui de l'arrêté 2015 : %2")
                        .arg(local.concentrationText, concentration);
    if (const auto v = results::directiveValue(redhibitory); v && local.redhibitory > *v)
        messages << QStringLiteral("La concentration rédhibitoire %1 est supérieur à celui de l'arrêté 2015 : %2")
                        .arg(local.redhibitoryText, redhibitory);
    return messages;
}

QStringList ar2015Messages(db::Connection& c, const QString& step, int year, const QString& parameter,
                           const Ar2015Local& local, const std::function<double(int year)>& weeklyLoad)
{
    // With no history row for the year, the default-built row is used.
    Ar2015YearRow row;
    {
        db::Query q(c, QStringLiteral("SELECT * FROM T_HIST_STEP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
        q.bind(QStringLiteral("S_ID"), step).bind(kYear, year);
        q.open();
        q.first();
        if (!q.eof()) {
            row.S_AR_NAT = q[QStringLiteral("S_AR_NAT")].toString();
            row.A_POL_P = q[QStringLiteral("A_POL_P")].toLongLong();
            row.S_CAP_EH = q[QStringLiteral("S_CAP_EH")].toLongLong();
            row.S_SENS_N = q[QStringLiteral("S_SENS_N")].toString() == QLatin1String("O");
            row.S_SENS_P = q[QStringLiteral("S_SENS_P")].toString() == QLatin1String("O");
            row.S_SENS_M = q[QStringLiteral("S_SENS_M")].toString() == QLatin1String("O");
        }
    }
    const auto key = ar2015SampleKey(parameter, row);
    if (!under2015Order(row.S_AR_NAT) || !key)
        return {};
    // A caller without a load function gets one that reads the plant's highest weekly flux over
    // this connection; ar2015Capacity calls it only for years after 2016.
    const qint64 capacity = ar2015Capacity(row.S_CAP_EH, year, weeklyLoad ? weeklyLoad : [&](int y) {
        return results::Moyenne_Hebdo_Flux(c, y, 1, step).maximum;
    });

    std::optional<Ar2015Bracket> bracket;
    {
        // The bracket is the first row by NUMERO for the order and the three sensitivities whose
        // ranges contain both the size A_POL_P and the capacity. The bounds are strict, so a size
        // equal to AR_PPA_MIN or AR_PPA_MAX falls outside that row.
        db::Query q(c, QStringLiteral(
            "SELECT * FROM L_DIRECTIVES WHERE (AR_CODE = :AR_CODE) AND (AR_N = :AR_N) AND (AR_P = :AR_P) "
            "AND (AR_M = :AR_M) AND (AR_PPA_MIN < :TAILLE) AND (:TAILLE < AR_PPA_MAX) AND (AR_PE_MIN < :TAILLE) "
            "AND (:TAILLE < AR_PE_MAX) AND (AR_CAPN_MIN < :CAPACITE) AND (:CAPACITE < AR_CAPN_MAX) ORDER BY NUMERO"));
        q.bind(QStringLiteral("AR_CODE"), row.S_AR_NAT);
        q.bind(QStringLiteral("AR_N"), flag(row.S_SENS_N));
        q.bind(QStringLiteral("AR_P"), flag(row.S_SENS_P));
        q.bind(QStringLiteral("AR_M"), flag(row.S_SENS_M));
        q.bind(QStringLiteral("TAILLE"), row.A_POL_P);
        q.bind(QStringLiteral("CAPACITE"), capacity);
        q.open();
        q.first();
        if (!q.eof()) {
            // Only the national columns are copied, keyed by column name; with no matching row the
            // bracket stays empty, and only the sample count can then be compared.
            bracket.emplace();
            for (const NationalColumns& n : kNational)
                for (const char* column : {n.yield, n.concentration, n.redhibitory})
                    if (column)
                        bracket->insert(QLatin1String(column), q[QLatin1String(column)].toString());
        }
    }

    std::optional<int> required;
    {
        // Counts are matched on the key's parameter (1319 for 1551) with inclusive capacity
        // bounds. A sensitive key takes rows whose SENSIBILITE is not '-', any other key the '-'
        // rows, and the first row by bounds wins.
        db::Query q(c, QStringLiteral("SELECT NB_ECHANT FROM L_NB_ECHANT WHERE (PARAM = :PARAM) AND (CAP_EH_MIN <= :TAILLE) "
                                      "AND (:TAILLE <= CAP_EH_MAX) AND ")
                           + (key->sensitive ? QStringLiteral("(SENSIBILITE <> '-')") : QStringLiteral("(SENSIBILITE = '-')"))
                           + QStringLiteral(" ORDER BY CAP_EH_MIN,CAP_EH_MAX,SENSIBILITE"));
        q.bind(QStringLiteral("PARAM"), key->parameter);
        q.bind(QStringLiteral("TAILLE"), capacity);
        q.open();
        q.first();
        if (!q.eof())
            required = q[QStringLiteral("NB_ECHANT")].toInt();
    }
    return CheckAr2015(parameter, row, bracket, required, local);
}

// --- the editor's state --------------------------------------------------------

LocalObligationForm::LocalObligationForm(db::Connection& c, const QString& step, const QString& param, int year,
                                         bool writable, int currentYear)
    : m_c(c)
    , m_step(step)
    , m_new(param.isEmpty())
    , m_writable(writable)
{
    // Captures this, so it is valid only while the form lives; save passes it to ar2015Messages.
    weeklyLoad = [this](int y) { return results::Moyenne_Hebdo_Flux(m_c, y, 1, m_step).maximum; };
    {
        // The connecting words in order; item 0 is the default of every case and the word for a
        // stored "Et".
        db::Query q(c, QStringLiteral("SELECT ETOU FROM L_ETOU ORDER BY ETOU"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            words.append(q[QStringLiteral("ETOU")].toString());
    }
    const QString first = words.value(0);
    // A stored word selects the first item when it is "Et", the second otherwise.
    auto word = [&](const db::Field& f) {
        return f.toString() == QLatin1String("Et") ? first : words.value(1, first);
    };
    // Defaults before loading, kept when no stored row is found.
    for (LocalCase& lc : values.cases)
        lc.ETOU = lc.ETOU_F = first;

    // Editing: the year is both first and last, and the parameter is set even when no row is
    // found, so save updates that key.
    if (!m_new) {
        db::Query q(c, QStringLiteral("SELECT A.*,B.LIB_LONG FROM T_OBLIG_L A,L_PARAM_AS B WHERE (A.CODE_PARAM = B.CODE) "
                                      "AND (A.CODE_STEP = :CODE_STEP) AND (A.CODE_PARAM = :CODE_PARAM) "
                                      "AND (A.ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
        q.bind(kCodeStep, step).bind(kCodeParam, param).bind(kYear, year);
        q.open();
        q.first();
        values.firstYear = values.lastYear = year;
        values.CODE_PARAM = param;
        if (!q.eof()) {
            values.LIB_LONG = q[QStringLiteral("LIB_LONG")].toString();
            values.NB_MES_AN = optionalInteger(q[QStringLiteral("NB_MES_AN")]);
            for (size_t i = 0; i < kCaseColumns.size(); ++i) {
                LocalCase& lc = values.cases[i];
                const CaseColumns& col = kCaseColumns[i];
                lc.R_ELIM_MIN = optionalDouble(q[QLatin1String(col.yield)]);
                lc.C_MAX_S = optionalDouble(q[QLatin1String(col.concentration)]);
                lc.F_MAX_S = optionalDouble(q[QLatin1String(col.flux)]);
                lc.C_REDHIB_S = optionalDouble(q[QLatin1String(col.redhibitory)]);
                lc.ETOU = word(q[QLatin1String(col.etou)]);
                lc.ETOU_F = word(q[QLatin1String(col.etouF)]);
            }
            values.CAS_PARTICULIER1 = q[QStringLiteral("CAS_PARTICULIER1")].toString() == QLatin1String("O");
            values.CAS_PARTICULIER2 = q[QStringLiteral("CAS_PARTICULIER2")].toString() == QLatin1String("O");
            // Every TYPE_ALGO other than "M" means every sample; writeYear stores the choice back
            // as "E" or "M".
            values.everySample = q[QStringLiteral("TYPE_ALGO")].toString() != QLatin1String("M");
        }
    } else {
        // New obligation: both years are the current year, and the parameter defaults to the first
        // listed one the plant lacks that year. When all are taken, CODE_PARAM stays empty and
        // save refuses until one is chosen.
        values.firstYear = values.lastYear = currentYear;
        // The first obligation parameter the plant has none of this year.
        db::Query q(c, QStringLiteral("SELECT CODE,LIB_LONG,TYPE_ALGO FROM L_PARAM_AS WHERE (LISTE_OBLIG = 'O') AND "
                                      "(CODE NOT IN (SELECT DISTINCT CODE_PARAM FROM T_OBLIG_L WHERE (CODE_STEP = :CODE_STEP) "
                                      "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE))) ORDER BY FREQUENT,FREQUENTB,LIB_LONG"));
        q.bind(kCodeStep, step).bind(kYear, currentYear);
        q.open();
        q.first();
        if (!q.eof()) {
            values.CODE_PARAM = q[QStringLiteral("CODE")].toString();
            values.LIB_LONG = q[QStringLiteral("LIB_LONG")].toString();
            values.everySample = q[QStringLiteral("TYPE_ALGO")].toString() != QLatin1String("M");
        }
    }
    // Runs once everySample is known, so an obligation that does not evaluate every sample starts
    // with no redhibitory concentration.
    ConformiteChange();

    // The months of the special cases of the first year.
    {
        // Months come from the first year only; with no row they keep the values they had.
        db::Query q(c, QStringLiteral("SELECT * FROM T_OBLIG_L_CP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
        q.bind(QStringLiteral("S_ID"), step).bind(kYear, values.firstYear);
        q.open();
        q.first();
        if (!q.eof()) {
            const char* columns[4] = {"MOIS_DEBUT_EX1", "MOIS_FIN_EX1", "MOIS_DEBUT_EX2", "MOIS_FIN_EX2"};
            for (int i = 0; i < 4; ++i)
                values.months[size_t(i)] = q[QLatin1String(columns[i])].toInt();
        }
    }
    // false keeps the stored or defaulted everySample; only a parameter chosen later derives it
    // again.
    UpdateTypeAlgo(false);
    UpdateTypeEcran();
    UpdateUnite();
    // Reset after loading, because loading does not count as a change.
    DoCalc = false;
}

void LocalObligationForm::UpdateTypeAlgo(bool defaulting)
{
    const QString typeAlgo = db::toText(m_c.scalar(QStringLiteral("SELECT TYPE_ALGO FROM L_PARAM_AS WHERE (CODE = :CODE)"),
                                                   {{QStringLiteral("CODE"), values.CODE_PARAM}}));
    evaluation = evaluationRule(typeAlgo);
    // On a read-only form the stored choice is kept even when defaulting, but redhibitory values
    // are still cleared to match it.
    if (defaulting && m_writable)
        values.everySample = evaluation.preferEverySample;
    if (defaulting)
        ConformiteChange();
}

void LocalObligationForm::ConformiteChange()
{
    // When every sample is evaluated the redhibitory concentrations stay; otherwise they are
    // cleared in all three cases, so TYPE_ALGO "M" rows are saved with no redhibitory value.
    if (values.everySample)
        return;
    for (LocalCase& lc : values.cases)
        lc.C_REDHIB_S.reset();
}

void LocalObligationForm::UpdateTypeEcran()
{
    const QString screen = db::toText(m_c.scalar(
        QStringLiteral("SELECT TYPE_ECRAN_SAISIE FROM L_PARAM_AS WHERE (CODE = :CODE)"), {{QStringLiteral("CODE"), values.CODE_PARAM}}));
    // Only entry screen "G" shows the flux; for any other screen the flux limits of all cases are
    // dropped, so choosing another parameter can discard flux values already entered.
    fluxShown = screen == QLatin1String("G");
    if (!fluxShown)
        for (LocalCase& lc : values.cases)
            lc.F_MAX_S.reset();
}

void LocalObligationForm::UpdateUnite()
{
    // The concentration unit's label comes from the parameter's CODE_UNITE_T, and the flux unit is
    // derived from that label.
    concentrationUnit = GetUnite(values.CODE_PARAM, QStringLiteral("CODE_UNITE_T"), QStringLiteral("L"));
    fluxUnit = GetUniteFlux(concentrationUnit);
}

void LocalObligationForm::parameterChosen(const QString& code, const QString& label)
{
    values.CODE_PARAM = code;
    values.LIB_LONG = label;
    // A new parameter derives everySample again (on a writable form), together with flux
    // visibility and the units, and drops values that the new parameter's rules do not allow.
    UpdateTypeAlgo(true);
    UpdateTypeEcran();
    UpdateUnite();
}

void LocalObligationForm::periodsChosen(const std::array<int, 4>& months)
{
    // Only a real change of the four months sets DoCalc.
    if (months != values.months)
        DoCalc = true;
    values.months = months;
}

std::optional<QString> LocalObligationForm::tick(int which, bool ticked)
{
    // The box takes the new state first because checkSpecialCaseTick judges the ticked state; a
    // refusal sets the box to refusal->checked and returns the message.
    bool& box = which == Case1 ? values.CAS_PARTICULIER1 : values.CAS_PARTICULIER2;
    box = ticked;
    if (const auto refusal = checkSpecialCaseTick(values, which, ticked)) {
        box = refusal->checked;
        return refusal->message;
    }
    DoCalc = true;
    if (!ticked) {
        // A case no longer in force keeps no value.
        LocalCase& lc = values.cases[size_t(which)];
        lc = LocalCase{};
        // The cleared case goes back to the constructor's defaults: no numbers, and the first word
        // in both word fields.
        lc.ETOU = lc.ETOU_F = words.value(0);
    }
    return std::nullopt;
}

bool LocalObligationForm::obligationExists(int year) const
{
    // True when a row exists for the plant, the current parameter and `year`; the scalar is null
    // when there is none.
    return !m_c.scalar(QStringLiteral("SELECT 1 FROM T_OBLIG_L WHERE (CODE_STEP = :CODE_STEP) AND (CODE_PARAM = :CODE_PARAM) "
                                      "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                       {{kCodeStep, m_step}, {kCodeParam, values.CODE_PARAM}, {kYear, year}})
                .isNull();
}

void LocalObligationForm::writeYear(int year, bool insert, bool firstYear)
{
    const LocalObligationValues& v = values;
    // NB_MES_AN is stored as 0 when it is not given; the loop below binds all 18 case values under
    // their own column names.
    db::Params p{
        {QStringLiteral("NB_MES_AN"), v.NB_MES_AN.value_or(0)},
        {QStringLiteral("TYPE_ALGO"), v.everySample ? QStringLiteral("E") : QStringLiteral("M")},
        {QStringLiteral("CAS_PARTICULIER1"), flag(v.CAS_PARTICULIER1)},
        {QStringLiteral("CAS_PARTICULIER2"), flag(v.CAS_PARTICULIER2)},
        {kCodeStep, m_step},
        {kCodeParam, v.CODE_PARAM},
        {kYear, year},
    };
    for (size_t i = 0; i < kCaseColumns.size(); ++i) {
        const LocalCase& lc = v.cases[i];
        const CaseColumns& col = kCaseColumns[i];
        p.insert(QLatin1String(col.yield), doubleParam(lc.R_ELIM_MIN));
        p.insert(QLatin1String(col.concentration), doubleParam(lc.C_MAX_S));
        p.insert(QLatin1String(col.flux), doubleParam(lc.F_MAX_S));
        p.insert(QLatin1String(col.redhibitory), doubleParam(lc.C_REDHIB_S));
        p.insert(QLatin1String(col.etou), lc.ETOU);
        p.insert(QLatin1String(col.etouF), lc.ETOU_F);
    }
    // insert adds a row; otherwise execOne updates the key's row, and a row that no longer exists
    // is reported by save with the error's message.
    if (insert)
        m_c.exec(QStringLiteral(
                     "INSERT INTO T_OBLIG_L (NB_MES_AN,TYPE_ALGO,R_ELIM_MIN,R_ELIM_MIN_EX1,R_ELIM_MIN_EX2,C_MAX_S,C_MAX_S_EX1,"
                     "C_MAX_S_EX2,C_REDHIB_S,C_REDHIB_S_EX1,C_REDHIB_S_EX2,F_MAX_S,F_MAX_S_EX1,F_MAX_S_EX2,CAS_PARTICULIER1,"
                     "CAS_PARTICULIER2,ETOU,ETOU_EX1,ETOU_EX2,ETOU_F,ETOU_EX1_F,ETOU_EX2_F,CODE_STEP,CODE_PARAM,ANNEE_VALIDITE) "
                     "VALUES (:NB_MES_AN,:TYPE_ALGO,:R_ELIM_MIN,:R_ELIM_MIN_EX1,:R_ELIM_MIN_EX2,:C_MAX_S,:C_MAX_S_EX1,"
                     ":C_MAX_S_EX2,:C_REDHIB_S,:C_REDHIB_S_EX1,:C_REDHIB_S_EX2,:F_MAX_S,:F_MAX_S_EX1,:F_MAX_S_EX2,"
                     ":CAS_PARTICULIER1,:CAS_PARTICULIER2,:ETOU,:ETOU_EX1,:ETOU_EX2,:ETOU_F,:ETOU_EX1_F,:ETOU_EX2_F,"
                     ":CODE_STEP,:CODE_PARAM,:ANNEE_VALIDITE)"),
                 p);
    else
        m_c.execOne(QStringLiteral(
                     "UPDATE T_OBLIG_L SET NB_MES_AN = :NB_MES_AN,TYPE_ALGO = :TYPE_ALGO,R_ELIM_MIN = :R_ELIM_MIN,"
                     "R_ELIM_MIN_EX1 = :R_ELIM_MIN_EX1,R_ELIM_MIN_EX2 = :R_ELIM_MIN_EX2,C_MAX_S = :C_MAX_S,"
                     "C_MAX_S_EX1 = :C_MAX_S_EX1,C_MAX_S_EX2 = :C_MAX_S_EX2,C_REDHIB_S = :C_REDHIB_S,"
                     "C_REDHIB_S_EX1 = :C_REDHIB_S_EX1,C_REDHIB_S_EX2 = :C_REDHIB_S_EX2,F_MAX_S = :F_MAX_S,"
                     "F_MAX_S_EX1 = :F_MAX_S_EX1,F_MAX_S_EX2 = :F_MAX_S_EX2,CAS_PARTICULIER1 = :CAS_PARTICULIER1,"
                     "CAS_PARTICULIER2 = :CAS_PARTICULIER2,ETOU = :ETOU,ETOU_EX1 = :ETOU_EX1,ETOU_EX2 = :ETOU_EX2,"
                     "ETOU_F = :ETOU_F,ETOU_EX1_F = :ETOU_EX1_F,ETOU_EX2_F = :ETOU_EX2_F WHERE (CODE_STEP = :CODE_STEP) "
                     "AND (CODE_PARAM = :CODE_PARAM) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                 p);

    // The months of the special cases, shared by the plant's obligations of
    // the year: the first year takes them; a later year of a range only when
    // it has none, so as not to move the periods its other obligations use.
    if (v.months == std::array<int, 4>{})
        return;
    // With no period row for the year one is inserted, whatever the year; an existing row is
    // overwritten only by the first year. For a range from 2020 to 2022 with periods already set
    // for 2021, that year keeps its own periods while 2020 and 2022 get the new months.
    const db::Params key{{QStringLiteral("S_ID"), m_step}, {kYear, year}};
    const bool exists = db::toInteger(m_c.scalar(
                            QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_L_CP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                            key)) != 0;
    db::Params months = key;
    months.insert(QStringLiteral("D1"), v.months[0]);
    months.insert(QStringLiteral("F1"), v.months[1]);
    months.insert(QStringLiteral("D2"), v.months[2]);
    months.insert(QStringLiteral("F2"), v.months[3]);
    if (!exists)
        m_c.exec(QStringLiteral("INSERT INTO T_OBLIG_L_CP (S_ID,ANNEE_VALIDITE,MOIS_DEBUT_EX1,MOIS_FIN_EX1,MOIS_DEBUT_EX2,"
                                "MOIS_FIN_EX2) VALUES (:S_ID,:ANNEE_VALIDITE,:D1,:F1,:D2,:F2)"),
                 months);
    else if (firstYear)
        m_c.execOne(QStringLiteral("UPDATE T_OBLIG_L_CP SET MOIS_DEBUT_EX1 = :D1,MOIS_FIN_EX1 = :F1,MOIS_DEBUT_EX2 = :D2,"
                                "MOIS_FIN_EX2 = :F2 WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                 months);
}

std::optional<LocalRefusal> LocalObligationForm::save()
{
    // A read-only form saves nothing and reports no refusal.
    if (!m_writable)
        return std::nullopt;
    if (auto refusal = checkLocalObligation(values))
        return refusal;
    const LocalObligationValues& v = values;

    // Editing updates the first year only. A new single year is refused when it already exists; a
    // range lets planYearRange decide each year from obligationExists, with the question text used
    // for a year that exists.
    std::vector<YearStep> steps;
    if (!m_new) {
        steps.push_back({v.firstYear, YearWrite::Update});
    } else if (v.firstYear == v.lastYear) {
        if (obligationExists(v.firstYear))
            return LocalRefusal{
                QStringLiteral("Le paramètre %1 existe déjà pour l'année : %2").arg(v.CODE_PARAM).arg(v.firstYear)};
        steps.push_back({v.firstYear, YearWrite::Insert});
    } else {
        steps = planYearRange(
            v.firstYear, v.lastYear, [this](int year) { return obligationExists(year); },
            [&](int year) {
                return QStringLiteral("Le paramètre %1 existe déjà pour l'année : %2. Faut-il le remplacer ?")
                    .arg(v.CODE_PARAM)
                    .arg(year);
            });
    }

    // Every year chosen with its periods, or nothing.
    try {
        db::Transaction tx(m_c);
        // Skipped years are left untouched; each written year passes whether it is the first,
        // which decides the period row in writeYear.
        for (const YearStep& s : steps)
            if (s.write != YearWrite::Skip)
                writeYear(s.year, s.write == YearWrite::Insert, s.year == v.firstYear);
        // A year none of whose obligations uses a special case any more keeps
        // no periods.
        for (int year = v.firstYear; year <= v.lastYear; ++year) {
            // Runs over the whole range after the writes, in the same transaction, so a year whose
            // last special case was just unticked loses its period row at the same commit; skipped
            // years are checked too.
            const db::Params key{{QStringLiteral("S_ID"), m_step}, {kYear, year}};
            const bool used = db::toInteger(m_c.scalar(
                                  QStringLiteral("SELECT COUNT(*) AS NB FROM T_OBLIG_L WHERE (CODE_STEP = :S_ID) "
                                                 "AND (ANNEE_VALIDITE = :ANNEE_VALIDITE) AND ((CAS_PARTICULIER1 = 'O') "
                                                 "OR (CAS_PARTICULIER2 = 'O'))"),
                                  key)) != 0;
            if (!used)
                m_c.exec(QStringLiteral("DELETE FROM T_OBLIG_L_CP WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"),
                         key);
        }
        tx.commit();
    } catch (const db::RowGoneError& e) {
        return LocalRefusal{e.message()};
    } catch (const db::DbError& e) {
        return LocalRefusal{QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message())};
    }
    // Set only after a successful commit.
    DoCalc = true;

    // For information: where the general case asks less than the 2015 order.
    const LocalCase& general = v.cases[CaseGeneral];
    auto text = [](const std::optional<double>& value) { return value ? formatNumber(*value, 2) : QString(); };
    // Empty fields give 0 for the numbers and an empty text, so an empty concentration is never
    // above a national value, while an empty yield is below any national yield; numbers in the
    // messages show two decimals.
    const Ar2015Local local{v.NB_MES_AN.value_or(0),     general.R_ELIM_MIN.value_or(0), general.C_MAX_S.value_or(0),
                            general.C_REDHIB_S.value_or(0), text(general.R_ELIM_MIN),     text(general.C_MAX_S),
                            text(general.C_REDHIB_S)};
    // Only the first year is compared. Each message is shown on its own as information and cannot
    // undo the save, which has already committed.
    for (const QString& message : ar2015Messages(m_c, m_step, v.firstYear, v.CODE_PARAM, local, weeklyLoad))
        ui::prompts().message(ui::MessageKind::Information, message);
    return std::nullopt;
}

} // namespace quendal::plant
