/*
 * Runs SQL over in-memory datasets by copying each source into a table of a private SQLite
 * in-memory database, then reading the statement's result back as Dataset content. fetch opens the
 * database and loads every source through loadSource, which issues a CREATE TABLE built from the
 * field types and then one prepared INSERT per row. It then binds the stored ":NAME" parameters
 * and steps the statement, choosing a FieldType for each column. bindValue and readValue are the
 * two directions of the value mapping: dates and timestamps go in as text from formatDate and
 * formatDateTime, and come back through toDate and toDateTime when the column's type asks for it.
 */
#include "platform/db/VirtualQuery.h"

#include "platform/db/RowStore.h"
#include "platform/db/SqlText.h"
#include "platform/db/Wire.h"

#include <sqlite3.h>

namespace quendal::db {

namespace {

// One deleter serves both SQLite handle kinds, so the unique_ptr aliases below close a connection
// or finalize a statement when they leave scope, including when a DbError is thrown midway.
struct SqliteDeleter {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteDeleter>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, SqliteDeleter>;

// Reads the connection's last error message, so it must be called right after the failing SQLite
// call, before another call on the same connection replaces that message.
[[noreturn]] void fail(sqlite3* db, const QString& sql)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), {}, sql);
}

// Gives the column type written in CREATE TABLE for a source field, and typeOfDeclared maps each
// of these back to the same FieldType. For example, Date gives "DATE", which matches the exact
// "DATE" test there. Any other type, Text and Unknown included, becomes TEXT.
const char* declaredType(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return "INTEGER";
    case FieldType::Double: return "REAL";
    case FieldType::Date: return "DATE";
    case FieldType::DateTime: return "TIMESTAMP";
    case FieldType::Boolean: return "BOOLEAN";
    case FieldType::Bytes: return "BLOB";
    default: return "TEXT";
    }
}

// SQLite gives a declared type only for result columns taken straight from a table; an expression
// column gives null, hence Unknown, which typeOfStorage settles later. The substring tests run in
// order, so "BIGINT" is Integer and "NUMERIC" is Double.
FieldType typeOfDeclared(const char* decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUM"))
        return FieldType::Double;
    if (d == "DATE")
        return FieldType::Date;
    if (d.contains("TIMESTAMP") || d.contains("DATETIME"))
        return FieldType::DateTime;
    if (d.contains("BOOL"))
        return FieldType::Boolean;
    if (d.contains("BLOB"))
        return FieldType::Bytes;
    return FieldType::Text;
}

// Fallback type taken from a value's storage class; SQLITE_NULL gives Unknown, so the column stays
// undecided.
FieldType typeOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Double;
    case SQLITE_BLOB: return FieldType::Bytes;
    case SQLITE_TEXT: return FieldType::Text;
    default: return FieldType::Unknown;
    }
}

// Binds one QVariant to a 1-based parameter index. NULLs are handled first, then every integer
// kind, then the exact type; booleans go in as 0 or 1.
void bindValue(sqlite3* db, sqlite3_stmt* st, int index, const QVariant& v, const QString& sql)
{
    int rc = SQLITE_OK;
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, index);
    } else if (wire::isIntegerType(v.typeId())) {
        rc = sqlite3_bind_int64(st, index, v.toLongLong());
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool: rc = sqlite3_bind_int64(st, index, v.toBool() ? 1 : 0); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(st, index, v.toDouble()); break;
        case QMetaType::QDate: {
            const QByteArray t = formatDate(v.toDate());
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because t is destroyed
            // at the end of this case, before the statement is stepped.
            rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray t = formatDateTime(v.toDateTime());
            rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        // Strings, and any type not listed above, go in as the UTF-8 of QVariant::toString.
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db, sql);
}

// A NULL gives a typed NULL of the column's FieldType. Date and DateTime are read as text and
// parsed, because bindValue stored them as text.
QVariant readValue(sqlite3_stmt* st, int col, FieldType type)
{
    const int storage = sqlite3_column_type(st, col);
    if (storage == SQLITE_NULL)
        return nullOf(type);
    switch (type) {
    case FieldType::Integer: return QVariant(qint64(sqlite3_column_int64(st, col)));
    case FieldType::Double: return QVariant(sqlite3_column_double(st, col));
    case FieldType::Boolean: return QVariant(sqlite3_column_int64(st, col) != 0);
    case FieldType::Bytes: {
        const void* p = sqlite3_column_blob(st, col);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, col)));
    }
    default: break;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                           sqlite3_column_bytes(st, col));
    if (type == FieldType::Date)
        return toDate(text);
    if (type == FieldType::DateTime)
        return toDateTime(text);
    return text;
}

// Runs SQL that returns no rows. The error text allocated by SQLite is copied into a QString and
// freed before the throw.
void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw DbError(msg, {}, sql);
    }
}

StatementPtr prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        fail(db, sql);
    return StatementPtr(st);
}

void loadSource(sqlite3* db, const QString& name, Dataset& source)
{
    if (!source.isOpen())
        source.open();
    QStringList columns;
    QStringList marks;
    for (const FieldInfo& f : source.fields()) {
        columns.append(quoteIdentifier(f.name) + QLatin1Char(' ') + QLatin1String(declaredType(f.type)));
        marks.append(QStringLiteral("?"));
    }
    exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(name), columns.join(QLatin1Char(','))));
    if (source.fieldCount() == 0)
        return;
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteIdentifier(name), marks.join(QLatin1Char(',')));
    StatementPtr st = prepare(db, insert);
    // One prepared INSERT is reused for every row: reset rewinds it, and every column is bound
    // again, so no value carries over from the previous row.
    for (int r = 0; r < source.rowCount(); ++r) {
        sqlite3_reset(st.get());
        for (int c = 0; c < source.fieldCount(); ++c)
            bindValue(db, st.get(), c + 1, source.value(r, c), insert);
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            fail(db, insert);
    }
}

} // namespace

VirtualQuery::VirtualQuery(QObject* parent) : Dataset(parent) {}

void VirtualQuery::addSource(const QString& tableName, Dataset* source)
{
    close();
    m_sources.append(Source{tableName, source});
}

void VirtualQuery::clearSources()
{
    close();
    m_sources.clear();
}

void VirtualQuery::setSql(const QString& sql)
{
    close();
    m_sql = sql;
}

VirtualQuery& VirtualQuery::bind(const QString& name, const QVariant& value)
{
    m_params.insert(parameterKey(name), value);
    return *this;
}

// Each opening builds a fresh in-memory database that is dropped on return, so the sources are
// read as they are at this call.
Dataset::Content VirtualQuery::fetch()
{
    sqlite3* raw = nullptr;
    // sqlite3_open can hand back a handle even when it fails, so the handle is closed here before
    // the throw.
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        throw DbError(QStringLiteral("Impossible de créer la base en mémoire."));
    }
    SqlitePtr db(raw);
    // Loading all sources inside one transaction keeps SQLite from committing each INSERT
    // separately.
    exec(db.get(), QStringLiteral("BEGIN"));
    for (const Source& s : m_sources) {
        // The QPointer becomes null once the source dataset has been destroyed; in that case a
        // DbError naming the table is thrown.
        if (!s.dataset)
            throw DbError(QStringLiteral("La source '%1' n'existe plus.").arg(s.name), {}, m_sql);
        loadSource(db.get(), s.name, *s.dataset);
    }
    exec(db.get(), QStringLiteral("COMMIT"));

    // st is declared after db, so the statement is finalized before the connection is closed when
    // both go out of scope.
    StatementPtr st = prepare(db.get(), m_sql);
    const int nparams = sqlite3_bind_parameter_count(st.get());
    for (int i = 1; i <= nparams; ++i) {
        const char* pname = sqlite3_bind_parameter_name(st.get(), i);
        // SQLite returns the name with its ":" prefix. The prefix is skipped and the rest
        // upper-cased, so ":code" in the SQL looks up "CODE", and an unnamed "?" gives an empty
        // name. Every parameter in the statement needs a bound value, or this throws.
        const QString name = QString::fromUtf8(pname ? pname + 1 : "").toUpper();
        auto it = m_params.constFind(name);
        if (it == m_params.constEnd())
            throw DbError(QStringLiteral("Le paramètre '%1' n'a pas de valeur.").arg(name), {}, m_sql);
        bindValue(db.get(), st.get(), i, it.value(), m_sql);
    }

    const int ncols = sqlite3_column_count(st.get());
    Content content;
    std::vector<QVariantList> rows;
    std::vector<FieldType> types(size_t(ncols), FieldType::Unknown);
    // Declared types are known before any row is stepped; only the columns left Unknown are
    // decided from the data.
    for (int c = 0; c < ncols; ++c)
        types[size_t(c)] = typeOfDeclared(sqlite3_column_decltype(st.get(), c));

    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(ncols);
        for (int c = 0; c < ncols; ++c) {
            // A column still Unknown takes its type from the storage class of the first row where
            // its value is not NULL. For example, an expression column that is NULL in row one and
            // an integer in row two becomes Integer from row two, while the row-one value stays an
            // untyped NULL.
            FieldType& t = types[size_t(c)];
            if (t == FieldType::Unknown)
                t = typeOfStorage(sqlite3_column_type(st.get(), c));
            row.append(readValue(st.get(), c, t));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(db.get(), m_sql);

    for (int c = 0; c < ncols; ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st.get(), c));
        // A column never settled, because there were no rows or only NULLs, is reported as Text.
        f.type = types[size_t(c)] == FieldType::Unknown ? FieldType::Text : types[size_t(c)];
        content.fields.append(f);
    }
    content.rows = memoryRows(std::move(rows));
    return content;
}

} // namespace quendal::db
