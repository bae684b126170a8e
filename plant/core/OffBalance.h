#pragma once

// The plant card's estimate of the conformity outside the regulatory balance
// days (sibling edition): how the plant's overflow days at the head bypass
// (A2) and at the in-plant bypass (A5) stand against the local and national
// obligations, from the daily overflow results T_DEVERS_J, and how many
// overflow days there were on balance days (T_RESULT_J) and outside normal
// operation (inflow above the year's reference, T_MESURES_STEP).
//
// The grids count the days whose A3 inflow did not exceed the day's stored
// reference flow (also at A5); the A5 sentences compare the A4 flow. A day
// counted as redhibitory for a parameter is never counted as not conform for
// it in the local grids.

#include <QString>
#include <QStringList>

#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// A row of a count grid.
struct OffBalanceCount {
    QString CODE_PARAM;
    QString LIB_LONG;
    QString TYPE_RESULT; // "Nombre de NC" or "Nombre de REDH"
    int NB_MAX = 0;
    bool operator==(const OffBalanceCount&) const = default;
};

struct OffBalanceView {
    // Local grids: six rows (COD, BOD5, suspended solids; NC then REDH);
    // national grids: four rows (COD, BOD5).
    std::vector<OffBalanceCount> a2Local;
    std::vector<OffBalanceCount> a2National;
    std::vector<OffBalanceCount> a5Local;
    std::vector<OffBalanceCount> a5National;
    // The counts of the sentences.
    int devA2 = 0;     // A2 overflows, A3 inflow within the reference, outside balance days
    int devA2Bil = 0;  // the same on balance days
    int devA2Pc95 = 0; // A2 overflows while the A3 inflow exceeded the year's reference
    int devA5 = 0;     // A5 overflows, A4 flow within the reference, outside balance days
    int devA5Bil = 0;  // the same on balance days
};

// The counts of the plant's year; `reference` is the year's reference inflow
// (GetValeurReference with "E").
OffBalanceView readOffBalance(db::Connection& c, const QString& step, int year, double reference);

// The sentences under the grids, in the order LabelDevA2, LabelDevA2Bil,
// LabelDevA2PC95, LabelDevA5, LabelDevA5Bil.
QStringList offBalanceSentences(const OffBalanceView& view);

} // namespace quendal::plant
