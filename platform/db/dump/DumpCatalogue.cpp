/*
 * Reads the current schema's tables, columns, primary keys, sequences, constraints and indexes
 * from the PostgreSQL system catalogue into one Catalogue. readCatalogue calls three readers in
 * turn, and each fills its own members of the result. readTables maps each table's oid to its
 * position in out.tables, then uses that map to attach columns and primary keys; rows whose table
 * was not listed are skipped. The other readers build ready-to-run statement text, one statement
 * per line. Every query narrows itself to the current schema through kInSchema.
 */
#include "platform/db/dump/DumpCatalogue.h"

#include "platform/db/Query.h"

#include <QHash>

#include <algorithm>

namespace quendal::db::dump {

namespace {

// Field text as UTF-8 bytes, the form every statement in the catalogue is built in.
QByteArray utf8(const Field& f)
{
    return f.toString().toUtf8();
}

// A definition on one line, ended by its semicolon.
QByteArray oneLine(QByteArray statement)
{
    // pg_get_constraintdef and pg_get_indexdef may return text spread over several lines, and the
    // dump format needs one statement per line.
    statement.replace('\n', ' ').replace('\r', ' ');
    return statement + ";\n";
}

// Joins the namespace to a pg_class aliased c and opens the WHERE clause, so every query using it
// must name its class c and add its own conditions with AND.
const QString kInSchema =
    QStringLiteral("JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema()");

void readTables(Connection& connection, Catalogue& out)
{
    // Only ordinary tables (relkind 'r') that are not partitions are listed, sorted by name so
    // that the dump's table order is stable.
    Query tables(connection, QStringLiteral(
        "SELECT c.oid AS id, c.relname AS name, quote_ident(c.relname) AS quoted, c.reltuples AS estimate "
        "FROM pg_catalog.pg_class c %1 AND c.relkind = 'r' AND NOT c.relispartition ORDER BY c.relname")
                                 .arg(kInSchema));
    tables.open();
    // Oid to index in out.tables: the index is taken before the push, so it points at the entry
    // pushed next.
    QHash<qint64, size_t> byOid;
    for (tables.first(); !tables.eof(); tables.next()) {
        byOid.insert(tables["ID"].toLongLong(), out.tables.size());
        // reltuples is clamped at zero so that a negative estimate cannot lower the writer's
        // progress total.
        out.tables.push_back({tables["NAME"].toString(), utf8(tables["QUOTED"]),
                              std::max(0.0, tables["ESTIMATE"].toDouble()), {}, {}});
    }

    // attnum > 0 leaves out system columns. Ordering by table and then position makes each table's
    // columns arrive in declaration order, which is the order CREATE TABLE needs. Columns of
    // partitions pass this query but find no entry in byOid.
    Query columns(connection, QStringLiteral(
        "SELECT a.attrelid AS id, quote_ident(a.attname) AS quoted, "
        "pg_catalog.format_type(a.atttypid, a.atttypmod) AS type, a.attnotnull AS notnull, "
        "a.attgenerated AS generated, pg_catalog.pg_get_expr(d.adbin, d.adrelid) AS expr "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "%1 AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attrelid, a.attnum")
                                  .arg(kInSchema));
    columns.open();
    for (columns.first(); !columns.eof(); columns.next()) {
        const auto it = byOid.constFind(columns["ID"].toLongLong());
        if (it == byOid.constEnd())
            continue;
        CatalogueColumn c;
        c.quoted = utf8(columns["QUOTED"]);
        // For a stored generated column ('s'), the pg_attrdef expression is its generation
        // expression, not a default. For example, a column total of type integer with default 0
        // and not null gives "total integer DEFAULT 0 NOT NULL".
        c.generated = columns["GENERATED"].toString() == QLatin1String("s");
        c.definition = c.quoted + ' ' + utf8(columns["TYPE"]);
        const QByteArray expr = utf8(columns["EXPR"]);
        if (c.generated)
            c.definition += " GENERATED ALWAYS AS (" + expr + ") STORED";
        else if (!expr.isEmpty())
            c.definition += " DEFAULT " + expr;
        if (columns["NOTNULL"].toBool())
            c.definition += " NOT NULL";
        out.tables[*it].columns.push_back(std::move(c));
    }

    // indkey is unnested WITH ORDINALITY so that string_agg keeps the key's own column order. A
    // key declared on (b, a) gives "b, a", not the table's column order.
    Query keys(connection, QStringLiteral(
        "SELECT i.indrelid AS id, string_agg(quote_ident(a.attname), ', ' ORDER BY k.ord) AS cols "
        "FROM pg_catalog.pg_index i CROSS JOIN unnest(i.indkey::int2[]) WITH ORDINALITY AS k(att, ord) "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.att "
        "JOIN pg_catalog.pg_class c ON c.oid = i.indrelid %1 AND i.indisprimary GROUP BY i.indrelid")
                               .arg(kInSchema));
    keys.open();
    for (keys.first(); !keys.eof(); keys.next()) {
        const auto it = byOid.constFind(keys["ID"].toLongLong());
        if (it != byOid.constEnd())
            out.tables[*it].primaryKey = utf8(keys["COLS"]);
    }
}

// Sequence values themselves are not read, only their parameters, so a replayed sequence starts
// again from its START WITH.
void readSequences(Connection& connection, Catalogue& out)
{
    Query sequences(connection, QStringLiteral(
        "SELECT quote_ident(s.sequencename) AS quoted, pg_catalog.format_type(s.data_type, NULL) AS type, "
        "s.start_value, s.min_value, s.max_value, s.increment_by, s.cycle, s.cache_size "
        "FROM pg_catalog.pg_sequences s WHERE s.schemaname = current_schema() ORDER BY s.sequencename"));
    sequences.open();
    for (sequences.first(); !sequences.eof(); sequences.next()) {
        const QByteArray name = utf8(sequences["QUOTED"]);
        out.dropSequences.append("DROP SEQUENCE IF EXISTS " + name + " CASCADE;\n");
        // The first arg call fills %1 and %2 with the name and type, and each later call fills the
        // next number from %3 to %8. This gives a line such as "CREATE SEQUENCE s AS bigint
        // INCREMENT BY 1 MINVALUE 1 MAXVALUE ... START WITH 1 CACHE 1 NO CYCLE;".
        out.createSequences.append(
            QStringLiteral("CREATE SEQUENCE %1 AS %2 INCREMENT BY %3 MINVALUE %4 MAXVALUE %5 START WITH %6 CACHE %7 %8;\n")
                .arg(sequences["QUOTED"].toString(), sequences["TYPE"].toString())
                .arg(sequences["INCREMENT_BY"].toLongLong())
                .arg(sequences["MIN_VALUE"].toLongLong())
                .arg(sequences["MAX_VALUE"].toLongLong())
                .arg(sequences["START_VALUE"].toLongLong())
                .arg(sequences["CACHE_SIZE"].toLongLong())
                .arg(sequences["CYCLE"].toBool() ? QStringLiteral("CYCLE") : QStringLiteral("NO CYCLE"))
                .toUtf8());
    }

    // Auto dependencies ('a') from a sequence onto a table column are how the catalogue records
    // OWNED BY. kInSchema filters on the owning table c, not on the sequence.
    Query owners(connection, QStringLiteral(
        "SELECT quote_ident(s.relname) AS seq, quote_ident(c.relname) AS tbl, quote_ident(a.attname) AS col "
        "FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class s ON s.oid = d.objid AND s.relkind = 'S' "
        "JOIN pg_catalog.pg_class c ON c.oid = d.refobjid "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = d.refobjsubid "
        "%1 AND d.classid = 'pg_catalog.pg_class'::regclass AND d.deptype = 'a' ORDER BY s.relname")
                                 .arg(kInSchema));
    owners.open();
    for (owners.first(); !owners.eof(); owners.next())
        out.owners.append("ALTER SEQUENCE " + utf8(owners["SEQ"]) + " OWNED BY " + utf8(owners["TBL"]) + '.'
                          + utf8(owners["COL"]) + ";\n");
}

void readKeysAndIndexes(Connection& connection, Catalogue& out)
{
    // ORDER BY (k.contype = 'f') sorts false before true, so primary and unique keys are added
    // before the foreign keys that reference them.
    Query constraints(connection, QStringLiteral(
        "SELECT quote_ident(c.relname) AS tbl, quote_ident(k.conname) AS name, "
        "pg_catalog.pg_get_constraintdef(k.oid) AS def FROM pg_catalog.pg_constraint k "
        "JOIN pg_catalog.pg_class c ON c.oid = k.conrelid %1 AND c.relkind = 'r' "
        "ORDER BY (k.contype = 'f'), c.relname, k.conname")
                                      .arg(kInSchema));
    constraints.open();
    for (constraints.first(); !constraints.eof(); constraints.next())
        out.keys.append(oneLine("ALTER TABLE " + utf8(constraints["TBL"]) + " ADD CONSTRAINT "
                                + utf8(constraints["NAME"]) + ' ' + utf8(constraints["DEF"])));

    // Indexes that back a constraint are left out, because ADD CONSTRAINT already creates them.
    Query indexes(connection, QStringLiteral(
        "SELECT pg_catalog.pg_get_indexdef(i.indexrelid) AS def, quote_ident(n.nspname) AS schema "
        "FROM pg_catalog.pg_index i "
        "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
        "%1 AND c.relkind = 'r' AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k "
        "WHERE k.conindid = i.indexrelid) ORDER BY c.relname, ic.relname")
                                  .arg(kInSchema));
    indexes.open();
    for (indexes.first(); !indexes.eof(); indexes.next()) {
        // The tables are created in the schema in use where the dump is
        // replayed: their indexes follow them there.
        QByteArray def = utf8(indexes["DEF"]);
        const QByteArray qualified = " ON " + utf8(indexes["SCHEMA"]) + '.';
        // Only the first " ON <schema>." is removed. For example, "CREATE INDEX ix ON public.t
        // USING btree (a)" becomes "CREATE INDEX ix ON t USING btree (a)"; a definition without
        // that text is kept as it is.
        const qsizetype at = def.indexOf(qualified);
        if (at >= 0)
            def.replace(at, qualified.size(), " ON ");
        out.keys.append(oneLine(def));
    }
}

} // namespace

// The readers write to separate members of out, so their order only decides the order in which the
// queries reach the server.
Catalogue readCatalogue(Connection& connection)
{
    Catalogue out;
    readTables(connection, out);
    readSequences(connection, out);
    readKeysAndIndexes(connection, out);
    return out;
}

} // namespace quendal::db::dump
