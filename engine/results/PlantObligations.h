#pragma once

// The local obligations of one plant as the exceedance and monthly steps read
// them: the rows of T_OBLIG_L by parameter and year, and the special-case
// months of T_OBLIG_L_CP by year.

#include "engine/results/DayCompliance.h"

#include <QHash>
#include <QString>

#include <map>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

class PlantObligations {
public:
    // Reads the plant's rows of the years `firstYear` to `lastYear`.
    void read(db::Connection& connection, const QString& plant, int firstYear, int lastYear);

    // The T_OBLIG_L row of a parameter and year, whatever its TYPE_ALGO;
    // nothing when there is none.
    std::optional<LocalObligation> local(const QString& param, int year) const;
    // The special-case months of a year (all 0 without a row).
    SpecialMonths months(int year) const;

private:
    QHash<QString, LocalObligation> m_local;   // key: parameter + '\n' + year
    std::map<int, SpecialMonths> m_months;
};

} // namespace quendal::results
