#pragma once

// A database whose tables are read one after the other, row by row, with
// their field names and types: the older Access database of a first fill,
// or anything that stands in for it (tests give rows from memory).

#include "platform/db/Value.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <stdexcept>

namespace quendal::mdb {

// A source that cannot be opened or read. `message()` is the French text a
// log or a window shows.
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct SourceField {
    QString name;               // as the source spells it
    db::FieldType type = db::FieldType::Unknown;
};

// One table being read, from its first row to its last.
class TableCursor {
public:
    virtual ~TableCursor() = default;
    // The table's fields, in their order.
    virtual const QList<SourceField>& fields() const = 0;
    // The number of rows the table holds, as the source knows it.
    virtual qint64 recordCount() const = 0;
    // Reads the next row into `values` (one value per field, NULL as a null
    // QVariant, dates as naive timestamps, doubles at full precision).
    // False after the last row. Raises SourceError when the row cannot be read.
    virtual bool next(QVariantList& values) = 0;
};

class TableSource {
public:
    virtual ~TableSource() = default;
    // Opens a table by name (compared without regard to case). Raises
    // SourceError when there is no such table or it cannot be read.
    virtual std::unique_ptr<TableCursor> openTable(const QString& name) = 0;
};

} // namespace quendal::mdb
