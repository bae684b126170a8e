/*
 * Turns a year range into a list of writes without writing anything: a missing year becomes an
 * insert, and an existing one is asked about unless a to-all answer has already been given.
 */
#include "plant/core/YearRange.h"

#include "platform/ui/Prompts.h"

#include <optional>

namespace quendal::plant {

std::vector<YearStep> planYearRange(int first, int last, const std::function<bool(int year)>& exists,
                                    const std::function<QString(int year)>& question)
{
    std::vector<YearStep> steps;
    std::optional<ui::Answer> forAll; // YesToAll or NoToAll once given
    for (int year = first; year <= last; ++year) {
        if (!exists(year)) {
            steps.push_back({year, YearWrite::Insert});
            continue;
        }
        // For example, for 2018..2021 with 2019 and 2021 existing, answering No to all at 2019
        // gives Insert 2018, Skip 2019, Insert 2020 and Skip 2021, with no second question.
        ui::Answer answer = forAll ? *forAll : ui::prompts().confirmAll(question(year));
        if (answer == ui::Answer::YesToAll || answer == ui::Answer::NoToAll)
            forAll = answer;
        const bool replace = answer == ui::Answer::Yes || answer == ui::Answer::YesToAll;
        steps.push_back({year, replace ? YearWrite::Update : YearWrite::Skip});
    }
    return steps;
}

} // namespace quendal::plant
