/*
 * Supplies the schema test helpers. readCatalogue turns PostgreSQL catalogue queries into a
 * Catalogue of tables, primary keys, other constraints, indexes and sequences. SchemaDatabase
 * copies a per-process template database that ran the base schema script once, so each suite gets
 * the schema without running the script again. setVersion and rowCount fill and count tables
 * through a given connection.
 */
#include "SchemaTestSupport.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Patches.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace quendal::schematest {

const Column* Catalogue::column(const QString& table, const QString& name) const
{
    const auto it = tables.find(table);
    if (it == tables.end())
        return nullptr;
    // A linear search through the table's column list; nullptr comes back when either the table or
    // the column is missing.
    for (const Column& c : *it)
        if (c.name == name)
            return &c;
    return nullptr;
}

QMap<QString, Column> Catalogue::columnsByName(const QString& table) const
{
    QMap<QString, Column> out;
    // An unknown table gives an empty list, and so an empty map.
    for (const Column& c : tables.value(table))
        out.insert(c.name, c);
    return out;
}

Catalogue readCatalogue(db::Connection& connection)
{
    Catalogue cat;
    // Reads ordinary tables of the public schema, user columns only (positive attnum, not
    // dropped), in table and column order; the left join yields NULL for columns without a
    // default.
    db::Query cols(connection, QStringLiteral(
        "SELECT c.relname AS tbl, a.attname AS col, pg_catalog.format_type(a.atttypid, a.atttypmod) AS typ, "
        "a.attnotnull AS nn, pg_catalog.pg_get_expr(d.adbin, d.adrelid) AS dflt "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
        "WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY c.relname, a.attnum"));
    cols.open();
    for (cols.first(); !cols.eof(); cols.next())
        cat.tables[cols["TBL"].toString()].append(
            {cols["COL"].toString(), cols["TYP"].toString(), cols["NN"].toBool(), cols["DFLT"].toString()});

    // A subquery that turns an array of attribute numbers (%1) of the table with oid %2 into their
    // names joined by commas, kept in array order through WITH ORDINALITY.
    const QString columnList = QStringLiteral(
        "(SELECT string_agg(a.attname, ',' ORDER BY x.ord) FROM unnest(%1) WITH ORDINALITY AS x(att, ord) "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = %2 AND a.attnum = x.att)");
    db::Query keys(connection, QStringLiteral(
        "SELECT c.relname AS tbl, k.conname AS name, k.contype AS kind, %1 AS cols "
        "FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_class c ON c.oid = k.conrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'")
        .arg(columnList.arg(QStringLiteral("k.conkey"), QStringLiteral("k.conrelid"))));
    keys.open();
    for (keys.first(); !keys.eof(); keys.next()) {
        const QString table = keys["TBL"].toString();
        // Kind "p" is a primary key; every other kind is kept as text such as "tbl.name (f)" for
        // the tests to print.
        if (keys["KIND"].toString() == QLatin1String("p"))
            cat.primaryKeys.insert(table, {table, keys["NAME"].toString(), keys["COLS"].toString().split(',')});
        else
            cat.otherConstraints.append(
                QStringLiteral("%1.%2 (%3)").arg(table, keys["NAME"].toString(), keys["KIND"].toString()));
    }

    db::Query idx(connection, QStringLiteral(
        "SELECT i.relname AS name, t.relname AS tbl, ix.indisunique AS uniq, am.amname AS am, %1 AS cols "
        "FROM pg_catalog.pg_index ix JOIN pg_catalog.pg_class i ON i.oid = ix.indexrelid "
        "JOIN pg_catalog.pg_class t ON t.oid = ix.indrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
        "JOIN pg_catalog.pg_am am ON am.oid = i.relam "
        "WHERE n.nspname = 'public' AND NOT ix.indisprimary")
        .arg(columnList.arg(QStringLiteral("ix.indkey::int2[]"), QStringLiteral("t.oid"))));
    idx.open();
    for (idx.first(); !idx.eof(); idx.next()) {
        const QString name = idx["NAME"].toString();
        cat.indexes.insert(name, {idx["TBL"].toString(), name, idx["COLS"].toString().split(',')});
        // Flags an index that is unique or uses an access method other than btree.
        if (idx["UNIQ"].toBool() || idx["AM"].toString() != QLatin1String("btree"))
            cat.uniqueOrNonBtreeIndexes.append(name);
    }

    db::Query seq(connection, QStringLiteral(
        "SELECT sequencename, start_value, min_value, max_value, increment_by, cache_size, cycle "
        "FROM pg_catalog.pg_sequences WHERE schemaname = 'public'"));
    seq.open();
    for (seq.first(); !seq.eof(); seq.next())
        cat.sequences.insert(seq["SEQUENCENAME"].toString(),
                             {seq["START_VALUE"].toLongLong(), seq["MIN_VALUE"].toLongLong(),
                              seq["MAX_VALUE"].toLongLong(), seq["INCREMENT_BY"].toLongLong(),
                              seq["CACHE_SIZE"].toLongLong(), seq["CYCLE"].toBool()});
    return cat;
}

namespace {

// The template: a database that ran the base schema script once.
class Template {
public:
    static const QString& name()
    {
        // The function-local static builds the template on the first call only; its destructor
        // drops it at program exit.
        static Template t;
        return t.m_name;
    }
    ~Template()
    {
        try {
            db::Connection admin(testsupport::clusterParams());
            admin.open();
            // WITH (FORCE) ends sessions still connected; any database error at exit is ignored.
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
        } catch (const db::DbError&) {
        }
    }

private:
    Template()
    {
        // The process id keeps test processes that run side by side on separate templates.
        m_name = QStringLiteral("qt_schema_template_%1").arg(::getpid());
        db::Connection admin(testsupport::clusterParams());
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db::quoteIdentifier(m_name)));
        admin.createDatabase(m_name);
        db::Connection c(testsupport::clusterParams(m_name));
        c.open();
        ui::ScriptedPrompts prompts;
        ui::PromptsScope scope(prompts);
        const auto run = schema::RunBaseSchemaScript(c);
        // A throwing constructor leaves the static unbuilt, so the next call to name() tries
        // again; the recorded prompt messages explain the failure.
        if (!run.ok())
            throw std::runtime_error("the base schema script failed: " + prompts.messages().join('\n').toStdString());
    }
    QString m_name;
};

} // namespace

SchemaDatabase::SchemaDatabase()
{
    // The counter keeps names distinct within one process, e.g. qt_schema_<pid>_1, then _2.
    static std::atomic<int> counter{0};
    // Fetching the template's name first makes sure it exists before the copy is made from it.
    const QString source = Template::name();
    m_name = QStringLiteral("qt_schema_%1_%2").arg(::getpid()).arg(++counter);
    db::Connection admin(testsupport::clusterParams());
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db::quoteIdentifier(m_name)));
    // PostgreSQL copies the template only when no other session is connected to it; the template's
    // own connection closes when its constructor returns.
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8'")
                   .arg(db::quoteIdentifier(m_name), db::quoteIdentifier(source)));
    m_conn = connect();
}

SchemaDatabase::~SchemaDatabase()
{
    // This database's own connection is closed before the drop.
    m_conn.reset();
    try {
        db::Connection admin(testsupport::clusterParams());
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
    } catch (const db::DbError&) {
    }
}

std::unique_ptr<db::Connection> SchemaDatabase::connect() const
{
    // Each call opens a new connection that the caller owns.
    auto c = std::make_unique<db::Connection>(testsupport::clusterParams(m_name));
    c->open();
    return c;
}

void setVersion(db::Connection& connection, int n)
{
    // Inserts rows 1 to n, each with versionOf(i) and one fixed date, so n = 0 inserts nothing and
    // n = 3 adds three rows.
    for (int i = 1; i <= n; ++i)
        connection.exec(QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE) VALUES (:ID,:V,:D)"),
                        {{QStringLiteral("ID"), i},
                         {QStringLiteral("V"), schema::versionOf(i)},
                         {QStringLiteral("D"), QDateTime(QDate(2021, 3, 31), QTime(0, 0), Qt::UTC)}});
}

int rowCount(db::Connection& connection, const QString& table)
{
    // The table name is put in unquoted, so PostgreSQL folds it to lower case: "L_ETOU" counts
    // rows of l_etou.
    return connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

} // namespace quendal::schematest
