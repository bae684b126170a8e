#pragma once

// Selections of codes (plants, parameters) as the computations take them.

#include <QString>
#include <QStringList>

namespace quendal::results {

// A set of SANDRE codes; an empty list selects everything. In SQL a list is
// always bound as one array parameter: "CODE = ANY(:CODES)".
using CodeList = QStringList;

// The older text form of a selection, the codes joined by quote, comma,
// quote without the outer quotes ("a','b','c"), as a list. An empty text is
// the empty list. Callers that still hold the text form convert it once,
// here, before calling the engine.
CodeList codesFromQuotedText(const QString& text);

} // namespace quendal::results
