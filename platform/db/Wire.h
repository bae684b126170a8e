#pragma once

// Text encoding of values for the server (parameters and COPY data), and the
// decoding of result columns. Internal to the data layer.

#include "platform/db/Value.h"

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace quendal::db::wire {

// PostgreSQL type OIDs used by the layer.
enum Oid : unsigned {
    Unknown = 0,
    Bool = 16,
    Bytea = 17,
    Char = 18,
    Name = 19,
    Int8 = 20,
    Int2 = 21,
    Int4 = 23,
    Text = 25,
    OidOid = 26,
    Float4 = 700,
    Float8 = 701,
    BoolArray = 1000,
    Int4Array = 1007,
    TextArray = 1009,
    Int8Array = 1016,
    Float8Array = 1022,
    Bpchar = 1042,
    Varchar = 1043,
    Date = 1082,
    Time = 1083,
    Timestamp = 1114,
    Timestamptz = 1184,
    Numeric = 1700,
};

// True for the integer types a QVariant may hold.
bool isIntegerType(int typeId);

// The parameter type sent with a value. Text and untyped NULLs go as
// "unknown", so the server takes the type from the statement's context,
// exactly as for a quoted literal.
unsigned parameterOid(const QVariant& v);

// Text form of a value, nullopt for NULL.
std::optional<QByteArray> encode(const QVariant& v);

FieldType fieldTypeOf(unsigned oid);

// Decodes the text form of a column value of the given type.
QVariant decode(const char* text, int length, unsigned oid);

} // namespace quendal::db::wire
