#pragma once

// The writing of one set of values over a range of years (the yearly
// dimensions, a local obligation): a year without a row gets one, a year
// that has one is replaced only when the user says so. Every question is
// asked before anything is written, so that the writes can then run in one
// transaction: either every year chosen is written or none is.

#include <QString>

#include <functional>
#include <vector>

namespace quendal::plant {

enum class YearWrite { Insert, Update, Skip };

struct YearStep {
    int year = 0;
    YearWrite write = YearWrite::Skip;
    bool operator==(const YearStep&) const = default;
};

// The writes of the years first .. last, in order. For a year that exists
// the user is asked `question(year)` with the four answers of a range
// (ui::Prompts::confirmAll): Yes replaces it, No skips it; Yes to all
// replaces it and every later existing year without asking, No to all skips
// them likewise.
std::vector<YearStep> planYearRange(int first, int last, const std::function<bool(int year)>& exists,
                                    const std::function<QString(int year)>& question);

} // namespace quendal::plant
