#pragma once

// French formatting and reading of numbers and dates, as the windows show
// them: decimal comma, thousands shown with a no-break space (U+00A0), dates
// "dd/mm/yyyy". Always through an explicit French locale, never the process
// locale.

#include "platform/db/Dataset.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <optional>

namespace quendal {

// The French locale used for every formatting of the program.
const QLocale& frenchLocale();

// The thousands separator that the program writes.
inline constexpr QChar kThousandsSeparator = QChar(0x00A0);
// The decimal separator that the program writes and reads.
inline constexpr QChar kDecimalSeparator = QLatin1Char(',');

// True for the characters accepted as thousands separators on input: a
// plain blank, U+00A0 and U+202F.
bool isThousandsSeparator(QChar c);
// The text without its thousands separators.
QString removeThousandsSeparators(const QString& text);

// The value with thousands separators and `decimals` decimals (the "%.*n"
// format of the original program): 1234567.5 with 2 gives "1 234 567,50".
QString formatNumber(double value, int decimals);

// Reads a decimal typed or pasted by a user: thousands separators are
// ignored, the comma or the point is the decimal separator. Nothing for an
// empty, malformed or non-finite text. "1.234,5" is malformed.
std::optional<double> readDecimal(const QString& text);
// Reads a whole number (optional sign, digits, thousands separators). Nothing
// for an empty or malformed text, or one out of the 64-bit range.
std::optional<qint64> readInteger(const QString& text);

// A number through a numeric display format of the original program:
// "#,###,##0.00" (grouping, two decimals), "0.###" (up to three decimals),
// "000000" (zero padding); literal text around the digits is kept.
QString formatFloat(double value, const QString& format);

// A date or timestamp through a date display format of the original program
// ("DD/MM/YYYY", "dd/mm/yyyy hh:nn", "dddddd" for the long date); letter case
// of the tokens does not matter, "nn" (or "mm" after an hour) is the minute.
QString formatDateTime(const QDateTime& value, const QString& format);

// The text a grid shows for a value of a field: its display format when it
// has one, else numbers without grouping and with a decimal comma, dates as
// "dd/mm/yyyy" (timestamps with their time when it is not midnight),
// booleans as "Vrai" / "Faux" (or the two texts of a "Oui;Non" format).
QString displayText(const db::FieldInfo& field, const QVariant& value);

} // namespace quendal
