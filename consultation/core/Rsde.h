#pragma once

// The plant's micropollutant campaign (finality "11") as the consultation
// window lists it: the raw measurements with their analysis metadata, the
// daily results of the campaign's days, and the yearly significance of each
// substance. A plant of an overseas département (971 to 974) takes the
// overseas substance names where the mainland list has none.

#include "consultation/core/Queries.h"

#include <QString>

namespace quendal::consultation {

// True for a plant of an overseas département.
bool overseasPlant(const QString& dep);

// The campaign's substances and flows on the plant's regulatory points over
// the period, and the self-monitoring flows of the days on which a
// substance was measured; by date.
Statement rsdeRawMeasures(const QString& step, const QString& dep, const Period& period);
// The campaign's rows and every self-monitoring flow, without the period.
Statement rsdeRawMeasuresDefault(const QString& step, const QString& dep);

// The plant's daily results of finalities "1" and "11", every parameter,
// with the parameter's water unit: the local figures or the national ones
// ("_EU"); by date.
Statement rsdeRequirements(const QString& step, bool national, const Period& period);
Statement rsdeRequirementsDefault(const QString& step, bool national);

// The yearly significance of each substance of the plant, in the years of
// the period's first to last day; by year.
Statement rsdeSynthesis(const QString& step, const Period& period);
Statement rsdeSynthesisDefault(const QString& step);

} // namespace quendal::consultation
