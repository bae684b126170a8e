#pragma once

// Conversions of the values stored in an Access database.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace quendal::mdb {

// An Access date and time: days since 30 December 1899, the fraction of the
// day as the time (for days before that date the fraction still counts
// forward from midnight). Rounded to the millisecond, as a naive timestamp
// (Qt::UTC spec holding wall-clock fields). The value 0 is Access's "no
// date" and gives a null QVariant, as does a value out of range.
QVariant accessDateTime(double days);

// Text read from the file: UTF-8 when the bytes are valid UTF-8 (what libmdb
// gives after converting the file's code page), otherwise Windows-1252.
QString decodeAccessText(const char* data, int size);
inline QString decodeAccessText(const QByteArray& bytes)
{
    return decodeAccessText(bytes.constData(), int(bytes.size()));
}

// A decimal written by libmdb for currency and numeric columns, with a point
// or a comma as separator. A null QVariant when it does not read.
QVariant accessDecimal(const QByteArray& text);

} // namespace quendal::mdb
