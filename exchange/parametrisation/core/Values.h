#pragma once

// The values of a parametrisation file. Every value is text in the file; the
// columns that hold numbers and dates read it in fixed lexical forms, the
// same on every workstation whatever its regional settings:
//
//   decimal  sign, digits, optional comma and digits, optional exponent:
//            "12", "-0,25", "+3", "1,5E-7"
//   integer  sign and digits, within 32 bits: "-12", "2024"
//   date     day/month/year, a real day, no time: "1/3/2001", "29/02/2024"
//
// Blanks around a number or a date are passed over; texts are never trimmed.
// An empty number or date (blanks only) is NULL, except in a key, where it is
// malformed like any other text that is not of the column's form ("12.5",
// "1 250", "1500,5" as an integer, "2001-03-01", "31/02/2024", a time).

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace quendal::parametrisation {

enum class ValueKind { Text, LongText, Integer, Decimal, Date };

std::optional<qint32> readInteger(QStringView text);
// Finite numbers only.
std::optional<double> readDecimal(QStringView text);
std::optional<QDate> readDate(QStringView text);

// The value bound for a column of that kind: the text itself for texts, a
// number (qint32, double), a date at midnight (QDateTime) or NULL for the
// others. Nothing when the text is malformed (an empty key included).
std::optional<QVariant> readValue(ValueKind kind, const QString& text, bool key);

// What a malformed text is not: "un nombre entier", "un nombre décimal",
// "une date".
QString kindName(ValueKind kind);

} // namespace quendal::parametrisation
