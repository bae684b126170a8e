#pragma once

// Reading and binding the optional values of the yearly tables: NULL is an
// empty optional (an empty field), and an empty optional is bound as a
// typed NULL.

#include "platform/db/Dataset.h"
#include "platform/db/Value.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace quendal::plant {

inline std::optional<double> optionalDouble(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<double>(f.toDouble());
}

inline std::optional<qint64> optionalInteger(const db::Field& f)
{
    return f.isNull() ? std::nullopt : std::optional<qint64>(f.toLongLong());
}

inline QVariant doubleParam(const std::optional<double>& v)
{
    return v ? QVariant(*v) : db::nullOf(db::FieldType::Double);
}

inline QVariant integerParam(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : db::nullOf(db::FieldType::Integer);
}

// A code, NULL when empty.
inline QVariant codeParam(const QString& code)
{
    return code.isEmpty() ? db::nullOf(db::FieldType::Text) : QVariant(code);
}

inline QString flag(bool on)
{
    return on ? QStringLiteral("O") : QStringLiteral("N");
}

} // namespace quendal::plant
