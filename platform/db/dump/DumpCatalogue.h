#pragma once

// What a backup needs to know of a database: its tables with their columns,
// primary keys and row estimates, and the statements that make its
// sequences, keys, constraints and indexes again. Read from the system
// catalogue, for the schema in use.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace quendal::db::dump {

struct CatalogueColumn {
    QByteArray quoted;      // the column's name, quoted where it needs it
    QByteArray definition;  // name, type, default or generation, NOT NULL
    bool generated = false; // computed by the server: never written
};

struct CatalogueTable {
    QString name;
    QByteArray quoted;
    double estimatedRows = 0;
    std::vector<CatalogueColumn> columns;
    QByteArray primaryKey;  // the primary key's columns, quoted, comma separated
};

struct Catalogue {
    std::vector<CatalogueTable> tables; // in name order
    // Statements, one per line, each ended by ";\n".
    QByteArray dropSequences;
    QByteArray createSequences;
    QByteArray keys;   // constraints (foreign keys last), then indexes
    QByteArray owners; // the sequences' owning columns
};

// Reads the catalogue of the connection's current schema. Raises DbError.
Catalogue readCatalogue(Connection& connection);

} // namespace quendal::db::dump
