/*
 * Turns a quote-comma-quote joined selection text into a code list; an empty text gives an empty
 * list.
 */
#include "engine/results/CodeList.h"

namespace quendal::results {

CodeList codesFromQuotedText(const QString& text)
{
    if (text.isEmpty())
        return {};
    return text.split(QStringLiteral("','"));
}

} // namespace quendal::results
