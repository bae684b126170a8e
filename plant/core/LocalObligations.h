#pragma once

// The local obligation of a plant for one parameter ("Obligation locale"),
// without its window: for one year, or for a range of new years that take the
// same values, a general case and up to two special cases in force during
// month periods of the year, the yearly number of samples, how the annual
// conformity is judged, and for each case the minimum removal yield, the
// maximum outlet concentration and flux, the redhibitory concentration and
// the words that combine them. Written to T_OBLIG_L, one row per plant,
// parameter and year, with the months of the special cases in T_OBLIG_L_CP,
// one row per plant and year shared by all its parameters.
//
// Once saved, the general case of the first year is compared with what the
// 2015 national order requires of the plant (CheckAr2015), for information.

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The cases of an obligation.
enum LocalCaseIndex : int { CaseGeneral, Case1, Case2, CaseCount };

struct LocalCase {
    std::optional<double> R_ELIM_MIN; // minimum removal yield (%)
    std::optional<double> C_MAX_S;    // maximum outlet concentration
    std::optional<double> F_MAX_S;    // maximum outlet flux
    std::optional<double> C_REDHIB_S; // redhibitory outlet concentration
    QString ETOU;                     // yield and/or concentration: "Et" or "Ou"
    QString ETOU_F;                   // and/or the flux
    bool operator==(const LocalCase&) const = default;
};

struct LocalObligationValues {
    QString CODE_PARAM; // empty: no parameter chosen
    QString LIB_LONG;
    int firstYear = 0;
    int lastYear = 0;
    std::optional<qint64> NB_MES_AN;        // written as 0 when empty
    bool everySample = true;                // TYPE_ALGO "E"; "M" (annual mean) otherwise
    std::array<LocalCase, CaseCount> cases; // general, special 1, special 2
    bool CAS_PARTICULIER1 = false;
    bool CAS_PARTICULIER2 = false;
    // MOIS_DEBUT_EX1, MOIS_FIN_EX1, MOIS_DEBUT_EX2, MOIS_FIN_EX2: 1 to 12, 0 unset.
    std::array<int, 4> months{};
};

// The evaluations a parameter allows (L_PARAM_AS.TYPE_ALGO): "M" both,
// preferring the annual mean; "E" every sample only; anything else both,
// preferring every sample.
struct EvaluationRule {
    bool annualMeanEnabled = true;
    bool everySampleEnabled = true;
    bool preferEverySample = true;
};
EvaluationRule evaluationRule(const QString& typeAlgo);

// A field the editor sends the user back to.
enum class LocalField {
    None,
    Parameter,
    LastYear,
    RendementMinG,
    RendementMin1,
    CasParticulier1,
    RendementMin2,
    ConcentrationRhedibG,
};

struct LocalRefusal {
    QString message;
    LocalField focus = LocalField::None;
    bool operator==(const LocalRefusal&) const = default;
};

// Ticking (`ticked` true) or unticking special case 1 or 2 (`which`): the
// refusal, with the state the box is put back in, or nothing when the change
// stands.
struct TickRefusal {
    QString message;
    bool checked = false;
};
std::optional<TickRefusal> checkSpecialCaseTick(const LocalObligationValues& v, int which, bool ticked);

// The checks of "Valider", in order; nothing when the values may be saved.
// An empty value reads 0. The redhibitory concentration of BOD5 and COD may
// reach twice the maximum, that of suspended solids the maximum plus one and
// a half times the maximum.
std::optional<LocalRefusal> checkLocalObligation(const LocalObligationValues& v);

// --- the comparison with the 2015 order -------------------------------------

// The year's settings the comparison reads (no row: empty order, zeros).
struct Ar2015YearRow {
    QString S_AR_NAT;
    qint64 A_POL_P = 0;
    qint64 S_CAP_EH = 0;
    bool S_SENS_N = false;
    bool S_SENS_P = false;
    bool S_SENS_M = false;
};

// The national texts of the bracket's row (AR_R_DBO ... AR_RD_MES), by
// upper-cased column name.
using Ar2015Bracket = QHash<QString, QString>;

// The general case as the editor holds it: values (empty = 0) and the texts
// shown.
struct Ar2015Local {
    qint64 samples = 0;
    double yield = 0;
    double concentration = 0;
    double redhibitory = 0;
    QString yieldText;
    QString concentrationText;
    QString redhibitoryText;
};

// The row of L_NB_ECHANT the comparison of a parameter reads: the parameter
// (total nitrogen reads Kjeldahl nitrogen's) and whether it is a sensitive
// row (SENSIBILITE other than "-"). Nothing for a parameter not compared.
struct Ar2015SampleKey {
    QString parameter;
    bool sensitive = false;
    bool operator==(const Ar2015SampleKey&) const = default;
};
std::optional<Ar2015SampleKey> ar2015SampleKey(const QString& parameter, const Ar2015YearRow& year);

// The size the brackets are looked up with: S_CAP_EH, from 2017 the
// population equivalent of the largest weekly BOD5 load two years before
// (`weeklyLoad` of that year) when that is larger.
qint64 ar2015Capacity(qint64 capEh, int year, const std::function<double(int year)>& weeklyLoad);

// The findings, in order, for a plant under the 2015 order ("9" or "10"):
// fewer samples than required (when the list has a row), a lower yield, a
// higher maximum or redhibitory concentration than the national texts that
// read as numbers. Nothing for another order or a parameter not compared.
QStringList CheckAr2015(const QString& parameter, const Ar2015YearRow& year, const std::optional<Ar2015Bracket>& bracket,
                        const std::optional<int>& requiredSamples, const Ar2015Local& local);

// The same, reading the year's row, the bracket and the sample row of the
// plant's year.
QStringList ar2015Messages(db::Connection& c, const QString& step, int year, const QString& parameter,
                           const Ar2015Local& local, const std::function<double(int year)>& weeklyLoad = {});

// --- the editor's state ------------------------------------------------------

class LocalObligationForm {
public:
    // `param` empty: a new obligation, a range of years from `currentYear`
    // on, proposing the first obligation parameter the plant has none of
    // that year; otherwise that obligation's year alone. `writable`:
    // administrator mode and the opener's right to modify.
    LocalObligationForm(db::Connection& c, const QString& step, const QString& param, int year, bool writable,
                        int currentYear);

    const QString& step() const { return m_step; }
    bool isNew() const { return m_new; }
    bool writable() const { return m_writable; }

    // The words of the combination lists (L_ETOU, "Et" first).
    QStringList words;
    LocalObligationValues values;
    // What the parameter allows, shows and is measured in.
    EvaluationRule evaluation;
    bool fluxShown = true;
    QString concentrationUnit;
    QString fluxUnit;
    // Obligation values changed, or a save succeeded.
    bool DoCalc = false;

    // The weekly BOD5 load of a year (kg/day) for the comparison; the
    // plant's by default.
    std::function<double(int year)> weeklyLoad;

    // The evaluations the parameter allows; with `defaulting`, the
    // selection moves to the one it prefers (in edit mode only). The
    // redhibitory values follow the selection.
    void UpdateTypeAlgo(bool defaulting);
    // The annual mean has no redhibitory values.
    void ConformiteChange();
    // Only a parameter entered on the general screen ("G") has flux limits.
    void UpdateTypeEcran();
    void UpdateUnite();
    // A parameter chosen in the picker.
    void parameterChosen(const QString& code, const QString& label);
    // The periods chosen in the special-case dialog.
    void periodsChosen(const std::array<int, 4>& months);
    // Ticks or unticks special case 1 or 2; the refusal's message when the
    // box is put back (values.CAS_PARTICULIER1/2 hold the box's state).
    std::optional<QString> tick(int which, bool ticked);

    // "Valider": without the right to write, nothing is written and the
    // editor closes; otherwise the checks, the questions of a range, every
    // year with its periods in one transaction, then the comparison with the
    // 2015 order shown. Nothing when the editor may close.
    std::optional<LocalRefusal> save();

private:
    bool obligationExists(int year) const;
    void writeYear(int year, bool insert, bool firstYear);

    db::Connection& m_c;
    QString m_step;
    bool m_new;
    bool m_writable;
};

} // namespace quendal::plant
