#pragma once

// What the report builders share.

#include <QString>

namespace quendal::reports {

// True when the parameter is microbiological (L_PARAM_AS.NATURE
// "Microbiologique"); false for a code the list does not have.
bool IsMicroBio(const QString& aParam);

} // namespace quendal::reports
