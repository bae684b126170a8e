#pragma once

// The plant's bypass overflows as the consultation window shows them: the
// days of T_DEVERS_J at the head bypass A2 or the in-process bypass A5, the
// colour of each day from its verdicts, and the detail of one day for one
// parameter with the obligations it was judged against.

#include "consultation/core/Queries.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

// --- the list ---------------------------------------------------------------

// The overflow days of the plant at "A2" or "A5" over the period (every day
// but a 24-hour balance day), by date.
Statement plantOverflows(const QString& step, const QString& typeDev, const Period& period);
// The same without the period.
Statement plantOverflowsDefault(const QString& step, const QString& typeDev);

// What a parameter's verdicts give on an overflow day.
enum class OverflowVerdict { Conforme, NonConforme, Redhibitoire, SansObligation };

// The parameters judged, as suffixes of the columns: the local verdicts
// cover suspended solids, the national ones do not.
extern const std::array<const char*, 5> kOverflowLocalParams;  // DBO5, DCO, MES, NGL, PT
extern const std::array<const char*, 4> kOverflowNationalParams; // DBO5, DCO, NGL, PT

// The verdict of one parameter of a row: redhibitory when its redhibitory
// verdict is "N"; non-compliant when the efficiency or the concentration
// fails and the local rule is "Et", or both fail and it is "Ou" (any other
// rule never gives this case; the national verdicts have no rule and need
// both); without obligation when the three verdicts are "S"; compliant
// otherwise. The flux verdicts play no part.
OverflowVerdict overflowVerdict(const RowReader& row, const QString& param, bool national);

// What the row's colour means.
enum class OverflowShade {
    HorsConditions, // the inflow above the reference inflow (strictly): olive, selected light yellow
    Redhibitoire,   // a parameter redhibitory: (255, 171, 171), selected (230, 0, 0)
    NonConforme,    // a parameter non-compliant: (255, 204, 153), selected (230, 115, 0)
    Conforme,       // a parameter with an obligation: (204, 255, 204), selected (0, 191, 0)
    SansObligation, // no obligation at all: the grid's window and highlight colours
};
// The shade of a row of the local (`national` false) or national list.
OverflowShade overflowShade(const RowReader& row, bool national);

// --- the day's detail -----------------------------------------------------

// The parameters of the detail, by their item: suffix and SANDRE code.
struct OverflowParam {
    const char* suffix;
    const char* code;
};
extern const std::array<OverflowParam, 5> kOverflowDetailParams; // DBO5 1313, DCO 1314, MES 1305, PT 1350, NGL 1551

// The boxes of the fluxes (kg/day), flows (m3/day), concentration and
// efficiency of one parameter on one day, as T_DEVERS_J holds them. The
// row's own volume and flux belong to its bypass point; those of the other
// bypass point that day are its "Ax" columns.
struct OverflowDayValues {
    double A2E = 0, A3E = 0, A7E = 0, ENTREE = 0;  // fluxes in
    double A2S = 0, A4S = 0, A5S = 0, SORTIE = 0;  // fluxes out
    double A2DE = 0, A3DE = 0, A7DE = 0;           // flows in
    double A2D = 0, A4D = 0, A5D = 0, DEBIT = 0;   // flows out
    double CFS = 0, CDS = 0, CONCENTRATION = 0;    // 1000 * (flux out / flow out)
    double RFS = 0, RFE = 0, RENDEMENT = 0;        // (1 - (flux out / flux in)) * 100
    bool operator==(const OverflowDayValues&) const = default;
};
// The boxes from the day's row of point `loc` ("A2" or "A5"); a missing row
// (or a missing value) gives 0.
OverflowDayValues overflowDayValues(const RowReader& row, const QString& loc, const QString& suffix);

// A number as the detail shows it: two decimals and thousands separators.
QString detailNumber(double value);
// The inflow "ENTREE" of the flows: the sum of the three inflows as shown
// (each rounded to its two decimals).
double displayedSum(double a, double b, double c);

// The obligations of a parameter: the text of each box, empty for a value
// of 0 or less.
struct OverflowObligations {
    QString ORE, OHE, OCE;                // national: efficiency, redhibitory, maximum concentration
    QString ORL, OHL, OCL, ETOU;          // local, with the combination word as stored
    bool operator==(const OverflowObligations&) const = default;
};

// A row of T_OBLIG_L as the detail reads it, and the months of the plant's
// special cases that year (0: unset).
struct LocalObligationCaseRow {
    QString ETOU;
    double R_ELIM_MIN = 0, C_MAX_S = 0, C_REDHIB_S = 0;
};
struct LocalObligationRow {
    LocalObligationCaseRow general;
    bool cas1 = false;
    LocalObligationCaseRow ex1;
    bool cas2 = false;
    LocalObligationCaseRow ex2;
};
struct SpecialMonths {
    int debut1 = 0, fin1 = 0, debut2 = 0, fin2 = 0;
};
// The case that governs `month`: special case 2 when it is set and its
// months hold the month, else special case 1 likewise, else the general
// case; a season whose first month is after its last spans the new year.
const LocalObligationCaseRow& governingCase(const LocalObligationRow& row, const SpecialMonths& months, int month);

// Everything the detail shows of plant `step`'s day `date` at point `loc`
// for the parameter of item `param` (0 to 4).
struct OverflowDayDetail {
    OverflowDayValues values;
    double DEBITE = 0;
    OverflowObligations obligations;
};
OverflowDayDetail readOverflowDay(db::Connection& connection, const QString& step, const QString& loc,
                                  const QDate& date, int param);

} // namespace quendal::consultation
