#pragma once

// Helpers of the schema tests: databases holding the base schema, made fast
// from a template prepared once per process, and a reading of the catalogue
// to compare schemas.

#include "platform/db/Connection.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace quendal::schematest {

struct Column {
    QString name;
    QString type;       // as format_type() gives it
    bool notNull = false;
    QString defaultExpr; // as pg_get_expr() gives it, empty when none
    bool operator==(const Column&) const = default;
};

struct KeyOrIndex {
    QString table;
    QString name;
    QStringList columns;
    bool operator==(const KeyOrIndex&) const = default;
};

struct Sequence {
    qint64 start = 0, minimum = 0, maximum = 0, increment = 0, cache = 0;
    bool cycle = false;
    bool operator==(const Sequence&) const = default;
};

// The public schema of a database.
struct Catalogue {
    QMap<QString, QList<Column>> tables;      // columns in their order
    QMap<QString, KeyOrIndex> primaryKeys;    // by table
    QMap<QString, KeyOrIndex> indexes;        // other indexes, by name
    QStringList otherConstraints;             // "table.name (type)" of any non-key constraint
    QStringList uniqueOrNonBtreeIndexes;
    QMap<QString, Sequence> sequences;        // by name

    const Column* column(const QString& table, const QString& name) const;
    // The columns of a table by name, whatever their order.
    QMap<QString, Column> columnsByName(const QString& table) const;
};

Catalogue readCatalogue(db::Connection& connection);

// A database holding the base schema, at version 0, dropped with the object.
class SchemaDatabase {
public:
    SchemaDatabase();
    ~SchemaDatabase();
    SchemaDatabase(const SchemaDatabase&) = delete;
    SchemaDatabase& operator=(const SchemaDatabase&) = delete;

    const QString& name() const { return m_name; }
    db::Connection& conn() { return *m_conn; }
    std::unique_ptr<db::Connection> connect() const;

private:
    QString m_name;
    std::unique_ptr<db::Connection> m_conn;
};

// Writes the version rows 1 to n, as the chain would have.
void setVersion(db::Connection& connection, int n);

// Number of rows of a table.
int rowCount(db::Connection& connection, const QString& table);

} // namespace quendal::schematest
