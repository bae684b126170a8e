/*
 * Wraps one libpq connection: it opens the connection from parameters, runs statements whose named
 * parameters become positional ones, and turns failed results into DbError, marked lost when libpq
 * reports the connection bad. One ConnectionUser at a time can hold the connection while a COPY is
 * in progress. execRaw, inTransaction and close call releaseHolder first, so the holder ends its
 * work before any other command reaches the server. The connection also remembers the statement
 * that put the transaction into the aborted state, and it numbers savepoint names with a
 * per-connection counter.
 */
#include "platform/db/Connection.h"

#include "platform/db/SqlText.h"
#include "platform/db/Wire.h"

#include <libpq-fe.h>

#include <vector>

namespace quendal::db {

void detail::ResultDeleter::operator()(pg_result* r) const
{
    PQclear(r);
}

namespace {

// Uses the primary message, without the severity prefix and context of libpq's full text, and adds
// the detail on a new line. It falls back to the full text when there is no primary field.
QString serverMessage(const PGresult* r)
{
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    QString msg = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
        msg += QLatin1Char('\n') + QString::fromUtf8(detail);
    return msg;
}

} // namespace

void checkResult(const PGconn* conn, PGresult* r, const QString& statement)
{
    const ExecStatusType st = PQresultStatus(r);
    // COPY_IN and COPY_OUT count as success because they are the normal answer to a COPY
    // statement. Every other status throws, with the SQLSTATE when the server gave one.
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN || st == PGRES_COPY_OUT
        || st == PGRES_EMPTY_QUERY || st == PGRES_SINGLE_TUPLE)
        return;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    throw failureOn(conn, serverMessage(r), state ? QString::fromLatin1(state) : QString(), statement);
}

QString lastErrorText(const PGconn* conn)
{
    return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                : QStringLiteral("La connexion à la base de données n'est pas ouverte.");
}

// Returns the error instead of throwing it, so that callers such as writeBatch can check
// connectionLost before deciding what to do.
DbError failureOn(const PGconn* conn, const QString& message, const QString& sqlState, const QString& statement)
{
    if (conn && PQstatus(conn) == CONNECTION_BAD)
        return DbError(DbError::Lost{}, message, sqlState, statement);
    return DbError(message, sqlState, statement);
}

Connection::Connection() = default;

Connection::Connection(const ConnectionParams& params) : m_params(params) {}

Connection::~Connection()
{
    close();
}

void Connection::setParams(const ConnectionParams& params)
{
    m_params = params;
}

void Connection::open()
{
    close();
    // The QByteArrays must outlive PQconnectdbParams, because the values vector holds only
    // pointers into them.
    const QByteArray host = m_params.server.toUtf8();
    const QByteArray port = QByteArray::number(m_params.port);
    const QByteArray user = m_params.user.toUtf8();
    const QByteArray password = m_params.password.toUtf8();
    const QByteArray dbname = m_params.database.toUtf8();
    const QByteArray appName = m_params.applicationName.toUtf8();
    const QByteArray timeout = QByteArray::number(m_params.connectTimeoutSeconds);

    std::vector<const char*> keys;
    std::vector<const char*> values;
    auto add = [&](const char* k, const QByteArray& v) {
        // Empty values are left out so libpq uses its defaults for them. Port and timeout are
        // always passed, even at 0, since their number text is never empty; libpq treats a
        // connect_timeout of 0 as no limit.
        if (!v.isEmpty()) {
            keys.push_back(k);
            values.push_back(v.constData());
        }
    };
    add("host", host);
    add("port", port);
    add("user", user);
    add("password", password);
    add("dbname", dbname);
    add("application_name", appName);
    add("connect_timeout", timeout);
    add("client_encoding", QByteArrayLiteral("UTF8"));
    // The ISO datestyle matches the YYYY-MM-DD text BatchWriter sends, with DMY for ambiguous
    // input. A positive extra_float_digits makes the server send float text that reads back
    // exactly.
    add("options", QByteArrayLiteral("-c datestyle=ISO,DMY -c extra_float_digits=1"));
    // libpq expects both arrays to end with a null entry. expand_dbname is 0, so dbname is taken
    // literally and not parsed as a connection string.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    // PQconnectdbParams returns an object even when the connection fails, so the message is read
    // from it before PQfinish frees it.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(msg);
    }
    // A no-op processor discards server notices and warnings instead of letting libpq print them.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

void Connection::releaseHolder()
{
    if (ConnectionUser* h = m_holder) {
        // The holder is cleared before the callback, so statements the holder runs while releasing
        // do not release it a second time.
        m_holder = nullptr;
        h->releaseConnection();
    }
}

void Connection::close()
{
    releaseHolder();
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

int Connection::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

void Connection::setApplicationName(const QString& name)
{
    // The name is kept for the next open(). When a connection is open, set_config with false
    // applies it to the whole session, not just the current transaction.
    m_params.applicationName = name;
    // A connection lost says so, rather than the name being kept for a
    // session that is gone.
    if (m_conn)
        exec(QStringLiteral("SELECT set_config('application_name', :NAME, false)"),
             {{QStringLiteral("NAME"), name}});
}

detail::ResultPtr Connection::execRaw(const QString& originalSql, const QString& text,
                                      const QVariantList& values)
{
    if (!m_conn)
        throw DbError(lastErrorText(m_conn), {}, originalSql);
    // Ends any holder's COPY before this statement is sent.
    releaseHolder();
    const qsizetype n = values.size();
    std::vector<unsigned> oids(n);
    std::vector<std::optional<QByteArray>> encoded(n);
    std::vector<const char*> ptrs(n);
    // Each value gets its type from wire::parameterOid. A value that wire::encode cannot encode is
    // passed as a null pointer, which libpq sends as SQL NULL. Parameters and results use text
    // format.
    for (qsizetype i = 0; i < n; ++i) {
        oids[i] = wire::parameterOid(values[i]);
        encoded[i] = wire::encode(values[i]);
        ptrs[i] = encoded[i] ? encoded[i]->constData() : nullptr;
    }
    const QByteArray sql = text.toUtf8();
    PGresult* r = PQexecParams(m_conn, sql.constData(), int(n), oids.data(), ptrs.data(), nullptr,
                               nullptr, 0);
    if (!r)
        throwLastError(originalSql);
    detail::ResultPtr result(r, detail::ResultDeleter());
    try {
        checkResult(m_conn, r, originalSql);
    } catch (const DbError& e) {
        // The statement that spoilt the transaction, not the later ones the
        // server then refuses ("current transaction is aborted").
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR && e.sqlState() != QLatin1String("25P02"))
            m_abortReason = e.message();
        throw;
    }
    if (!m_abortReason.isEmpty() && PQtransactionStatus(m_conn) != PQTRANS_INERROR)
        m_abortReason.clear();
    return result;
}

void Connection::throwLastError(const QString& statement) const
{
    throw failureOn(m_conn, lastErrorText(m_conn), {}, statement);
}

QVariantList orderedParameterValues(const ParsedSql& parsed, const Params& params, const QString& sql)
{
    QVariantList values;
    values.reserve(parsed.names.size());
    for (const QString& name : parsed.names) {
        auto it = params.constFind(name);
        if (it == params.constEnd()) {
            // Names given in another case, or with their colon, are accepted too.
            bool found = false;
            for (auto p = params.constBegin(); p != params.constEnd(); ++p) {
                QStringView key(p.key());
                if (key.startsWith(QLatin1Char(':')))
                    key = key.mid(1);
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    values.append(p.value());
                    found = true;
                    break;
                }
            }
            if (!found)
                throw DbError(QStringLiteral("Le paramètre '%1' n'a pas de valeur.").arg(name), {}, sql);
        } else {
            values.append(it.value());
        }
    }
    return values;
}

qint64 Connection::exec(const QString& sql, const Params& params)
{
    const ParsedSql parsed = parseNamedParameters(sql);
    auto r = execRaw(sql, parsed.text, orderedParameterValues(parsed, params, sql));
    // A query returns the number of rows it produced. Other commands return the count PQcmdTuples
    // reports, and 0 when it is empty, as for BEGIN.
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
        return PQntuples(r.get());
    const char* tuples = PQcmdTuples(r.get());
    return tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

void Connection::execOne(const QString& sql, const Params& params)
{
    const qint64 rows = exec(sql, params);
    // Only exactly one affected row passes: 0 raises RowGoneError, and more raise a DbError with
    // the count.
    if (rows == 0)
        throw RowGoneError(sql);
    if (rows != 1)
        throw DbError(QStringLiteral("L'enregistrement n'est pas unique : %1 enregistrements modifiés.").arg(rows), {},
                      sql);
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    const ParsedSql parsed = parseNamedParameters(sql);
    auto r = execRaw(sql, parsed.text, orderedParameterValues(parsed, params, sql));
    // Returns the first column of the first row, decoded by its type. No rows, no columns, a
    // result without rows, or NULL all give a null QVariant.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return QVariant();
    if (PQgetisnull(r.get(), 0, 0))
        return QVariant();
    return wire::decode(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0), PQftype(r.get(), 0));
}

bool Connection::inTransaction()
{
    // Releasing first can end a writer's COPY and commit its own transaction, so the status read
    // below reflects the caller's transaction only. INERROR and ACTIVE count as being in a
    // transaction.
    releaseHolder();
    if (!m_conn)
        return false;
    const PGTransactionStatusType st = PQtransactionStatus(m_conn);
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

QStringList Connection::listDatabases()
{
    QStringList out;
    // Template databases are left out, and the names come back sorted.
    auto r = execRaw({}, QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname"),
                     {});
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.append(QString::fromUtf8(PQgetvalue(r.get(), i, 0)));
    return out;
}

void Connection::createDatabase(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw DbError(QStringLiteral("Le nom de la base de données est vide."));
    // French text sorts as French users expect ("Écluse" before "Zèbre"):
    // the ICU collation fr-FR. The server still wants a libc locale of its
    // own: C.UTF-8, or C (which every server has) when it lacks that one.
    const auto create = [&](const char* libcLocale) {
        // A new encoding or locale can only be set when copying template0, because template1 may
        // hold data in other settings.
        const QString sql = QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0"
                                           " LOCALE_PROVIDER icu ICU_LOCALE 'fr-FR' LOCALE '%2'")
                                .arg(quoteIdentifier(name), QLatin1String(libcLocale));
        execRaw(sql, sql, {});
    };
    try {
        create("C.UTF-8");
    } catch (const DbError& e) {
        if (e.sqlState() != QLatin1String("42809")) // invalid locale name
            throw;
        create("C");
    }
}

QString Connection::abortReason() const
{
    if (!m_conn || PQtransactionStatus(m_conn) != PQTRANS_INERROR)
        return QString();
    return m_abortReason;
}

QString Connection::nextSavepointName()
{
    // The counter only grows, so each name is unique for the object's lifetime: the first is
    // "qd_sp_1".
    return QStringLiteral("qd_sp_%1").arg(++m_savepointCounter);
}

} // namespace quendal::db
