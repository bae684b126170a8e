#pragma once

// Values exchanged with the database.
//
// A value is a QVariant holding one of: nothing (NULL), qint64/int, double,
// QString, QDate, QDateTime, bool, QByteArray, or a list (QStringList,
// QList<qint64>, QList<int>, QList<double>) for array parameters such as
// "= ANY(:CODES)".
//
// Timestamps are "without time zone": a QDateTime read from the database has
// the Qt::UTC spec and carries the wall-clock date and time as stored, so that
// day arithmetic never meets a daylight-saving shift. A QDateTime written to
// the database is written with its own date and time fields, whatever its spec.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace quendal::db {

enum class FieldType { Unknown, Integer, Double, Text, Date, DateTime, Boolean, Bytes };

// A NULL of the given type (binding a typed NULL lets the server know the
// parameter's type where the statement gives no context).
QVariant nullOf(FieldType type);

// "No date": the empty optional is NULL in the database.
QVariant fromOptional(const std::optional<QDate>& date);
QVariant fromOptional(const std::optional<QDateTime>& dateTime);

// Text forms used on the wire (and in COPY data).
QByteArray formatDouble(double v);           // shortest text that reads back exactly
QByteArray formatDate(const QDate& d);       // YYYY-MM-DD
QByteArray formatDateTime(const QDateTime& dt); // YYYY-MM-DD HH:MM:SS[.zzz], fields as held

// Parses a decimal written with a point or a comma as separator, with optional
// blanks (plain, no-break, narrow no-break) as thousands separators. Returns
// nullopt for an empty or malformed text. Never depends on the process locale.
std::optional<double> parseDecimal(const QString& text);

// Conversions used by typed field access. They never throw: a NULL or a
// malformed text gives 0, an empty string, an invalid date.
qint64 toInteger(const QVariant& v);
double toDouble(const QVariant& v);
QString toText(const QVariant& v);
QDate toDate(const QVariant& v);
QDateTime toDateTime(const QVariant& v);
bool toBoolean(const QVariant& v);

// A naive timestamp (Qt::UTC spec) from wall-clock fields.
QDateTime naiveDateTime(const QDate& d, const QTime& t = QTime(0, 0));

} // namespace quendal::db
