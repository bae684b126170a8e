#pragma once

// The yearly dimensions of a plant ("Dimensions et réglementation"), without
// their window: the size of the agglomeration, the nominal capacity and flow,
// the national order, the sensitivities of the receiving water, the
// surveillance of the collection system in wet weather, the estimated
// dry-weather discharge and the reference flow of one year of T_HIST_STEP,
// or of a range of new years that all take the same values. Beside them, what
// the plant's data and the order's brackets say: the 95th percentile of the
// inflow for the year and the next, the largest weekly BOD5 load in
// population equivalents (CBPO), the daily dry-weather overflow of the
// collection system and the national obligations of the order.
//
// Only T_HIST_STEP is written; the national obligations are stored by the
// opener's recomputation of the edited years.

#include "plant/core/PlantGeneral.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The values of the dialog's fields, by the column each one holds.
struct DimensionsValues {
    int firstYear = 0;
    int lastYear = 0;
    std::optional<qint64> A_POL_P;  // size of the agglomeration (EH)
    std::optional<double> S_CAP_KG; // nominal capacity (kg of BOD5 per day)
    std::optional<qint64> S_CAP_EH; // the same in EH, derived from S_CAP_KG
    std::optional<double> S_DEBIT_N;
    QString S_AR_NAT;               // code of the national order, empty for none
    bool S_SENS_N = false;          // sensitive to nitrogen (from the zone)
    bool S_SENS_P = false;          // sensitive to phosphorus (from the zone)
    bool microbio = false;          // microbiological sensitivity: shown obligations only
    bool S_TRAIT_M = false;
    bool S_ZERO_SORTIE = false;
    QString PMO_SURVEILLANCE;       // code of the surveillance mode, empty for none
    std::optional<double> PMO_PSURV;
    std::optional<double> PMO_OBJ;
    bool S_J2 = false;
    std::optional<double> S_REJ_SEC;
    std::optional<double> FLUX_REF_E;
    bool DO_MES = false;            // never ticked by the dialog: "N" for a new year
};

// The national obligations shown, one row per parameter: BOD5, COD, total
// nitrogen, total phosphorus and suspended solids (the last row hidden).
enum NationalRowIndex : int { NationalDBO5, NationalDCO, NationalNGL, NationalPT, NationalMES, NationalRowCount };

// The SANDRE code of a row's parameter.
QString nationalRowParameter(int row);

struct NationalRow {
    QString yield;        // minimum removal yield (%)
    QString concentration; // maximum outlet concentration (mg/l)
    QString redhibitory;  // redhibitory outlet concentration (mg/l)
    QString count;        // yearly samples
    bool operator==(const NationalRow&) const = default;
};

struct NationalObligations {
    std::array<NationalRow, NationalRowCount> rows{};
    bool treatmentRequired = false; // microbiological treatment required
    bool operator==(const NationalObligations&) const = default;
};

// The obligations the order's bracket gives the plant for the values shown:
// nothing for no order or the order "0"; otherwise the one row of
// L_DIRECTIVES whose size brackets hold the size A_POL_P and whose capacity
// bracket holds the capacity, all bounds strict (no row or several: nothing),
// with the sample counts of L_NB_ECHANT for that capacity. The capacity is
// S_CAP_EH, from 2017 the population equivalent of the largest weekly BOD5
// load two years before when that is larger (`weeklyLoad`: that load for a
// year, the plant's by default).
NationalObligations directiveObligations(db::Connection& c, const QString& step, const DimensionsValues& v,
                                         const std::function<double(int year)>& weeklyLoad = {});

// The obligations stored for an existing year (T_OBLIG_E, T_OBLIG_E_M).
NationalObligations storedObligations(db::Connection& c, const QString& step, int year);

// The percentile of the inflow of a year as shown beside its cause.
struct Pc95Display {
    std::optional<double> value; // nothing when the data are insufficient
    QString cause1;              // "(Calcul sur 2 années)", or the first line of the insufficiency
    QString cause2;
};
Pc95Display pc95Display(db::Connection& c, const QString& step, int year);

// A field the dialog sends the user back to.
enum class DimensionsField { None, LastYear, Size, CapacityKg };

struct DimensionsRefusal {
    QString message;
    DimensionsField focus = DimensionsField::None;
};

class DimensionsForm {
public:
    // `year` 0: a new entry, a range of years starting with `currentYear`;
    // otherwise that existing year alone. `writable`: administrator mode and
    // the opener's right to modify.
    DimensionsForm(db::Connection& c, const QString& step, int year, bool writable, int currentYear);

    const QString& step() const { return m_step; }
    bool isNew() const { return m_new; }
    bool writable() const { return m_writable; }

    // The national orders offered (L_AR_NAT: those in force for a new entry,
    // with the year's own for an existing year from 2008, every one before)
    // and the surveillance modes (L_TYPE_SURV).
    CodedList orders;
    CodedList modes;

    DimensionsValues values;
    NationalObligations obligations;
    Pc95Display pc95;      // the first year
    Pc95Display pc95Next;  // the year after
    double cbpo = 0;       // the largest weekly BOD5 load of the first year, in EH
    QString dryWeatherInfo; // "(Calcul flux déversé journalier pour <year> : <EH> EH)"
    // A value the national obligations depend on changed, or a save succeeded.
    bool DoCalc = false;

    // The weekly BOD5 load of a year (kg/day) the national obligations are
    // sized with; the plant's by default.
    std::function<double(int year)> weeklyLoad;

    // The nitrogen and phosphorus sensitivities of the receiving zone for the
    // first year (no zone, or the zone "FR_HZS_00000": neither).
    void UpdateZS();
    // The obligations shown, from the values; marks a change.
    void UpdateObligEurope();
    void BestPC95();
    void SetCBPO();
    void GetEstTpsSec();

    // The first year changed: everything computed is read again.
    void UpDownAnneeClick();
    // The capacity in kg changed: the capacity in EH follows.
    void CapDBO5KgExit();
    // The surveillance mode "T" sets 70 % and 100 % and locks both.
    void ModeSurvChange();
    bool surveillanceLocked() const;
    // An objective outside 70 .. 100 becomes 70.
    void ObjectifExit();
    // The size becomes the CBPO plus the dry-weather discharge.
    void AutoClick();

    // "Valider": without the right to write, nothing is written and the
    // dialog closes; otherwise the checks, the questions of a range, then
    // every year in one transaction. Nothing when the dialog may close.
    std::optional<DimensionsRefusal> save();

private:
    bool yearExists(int year) const;
    void writeYear(int year, bool insert);

    db::Connection& m_c;
    QString m_step;
    bool m_new;
    bool m_writable;
};

} // namespace quendal::plant
