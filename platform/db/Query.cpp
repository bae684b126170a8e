/*
 * Runs a statement with named parameters on a connection and exposes any rows it returns as the
 * dataset's content. Each run reparses the text into $n placeholders and orders the bound values
 * to match; field names, types and text lengths come from the result.
 */
#include "platform/db/Query.h"

#include "platform/db/RowStore.h"
#include "platform/db/SqlText.h"
#include "platform/db/Wire.h"

#include <libpq-fe.h>

namespace quendal::db {

Query::Query(Connection& connection, const QString& sql, QObject* parent)
    : Dataset(parent)
    , m_connection(connection)
    , m_sql(sql)
{
}

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    // parameterKey makes "s_id" and ":S_ID" one key, so the later bind replaces the earlier.
    m_params.insert(parameterKey(name), value);
    return *this;
}

Query& Query::bind(const Params& params)
{
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        bind(it.key(), it.value());
    return *this;
}

QVariant Query::param(const QString& name) const
{
    return m_params.value(parameterKey(name));
}

QStringList Query::parameterNames() const
{
    return parseNamedParameters(m_sql).names;
}

detail::ResultPtr Query::run()
{
    const ParsedSql parsed = parseNamedParameters(m_sql);
    return m_connection.execRaw(m_sql, parsed.text, orderedParameterValues(parsed, m_params, m_sql));
}

Dataset::Content Query::contentOf(detail::ResultPtr r)
{
    Content c;
    const int n = PQnfields(r.get());
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(PQfname(r.get(), i));
        f.typeOid = PQftype(r.get(), i);
        f.type = wire::fieldTypeOf(f.typeOid);
        const int mod = PQfmod(r.get(), i);
        // PQfmod of varchar(30) is 34, the length plus four; -1 for no declared length leaves size
        // unset.
        if ((f.typeOid == wire::Varchar || f.typeOid == wire::Bpchar) && mod > 4)
            f.size = mod - 4;
        c.fields.append(f);
    }
    c.rows = std::make_unique<detail::ResultRowStore>(std::move(r));
    return c;
}

Dataset::Content Query::fetch()
{
    detail::ResultPtr r = run();
    // A statement with no row set, such as an UPDATE, cannot open the dataset.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DbError(QStringLiteral("La requête ne renvoie pas de lignes."), {}, m_sql);
    return contentOf(std::move(r));
}

qint64 Query::exec()
{
    close();
    detail::ResultPtr r = run();
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
        const qint64 rows = PQntuples(r.get());
        setContent(contentOf(std::move(r)));
        return rows;
    }
    const char* tuples = PQcmdTuples(r.get());
    // Commands without a count give an empty string and so 0; "UPDATE 3" gives 3.
    return tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

} // namespace quendal::db
