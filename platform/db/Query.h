#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace quendal::db {

// A statement on a connection, with ":NAME" parameters always bound. When the
// statement returns rows (a SELECT), they are the dataset's rows.
//
//     Query q(conn, "SELECT S_NOM FROM T_STEP WHERE S_ID = :S_ID");
//     q.bind("S_ID", code);
//     q.open();
//     for (q.first(); !q.eof(); q.next())
//         names << q["S_NOM"].toString();
class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(Connection& connection, const QString& sql = {}, QObject* parent = nullptr);

    Connection& connection() const { return m_connection; }

    // Changing the text closes the dataset; parameter values are kept.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    Query& bind(const QString& name, const QVariant& value);
    Query& bind(const Params& params);
    QVariant param(const QString& name) const;
    const Params& params() const { return m_params; }
    void clearParams() { m_params.clear(); }
    // Upper-cased names of the statement's parameters, in order.
    QStringList parameterNames() const;

    // Runs the statement. A statement that returns rows leaves the dataset
    // open on them. Returns the number of rows affected or returned.
    qint64 exec();

protected:
    Content fetch() override;

private:
    detail::ResultPtr run();
    static Content contentOf(detail::ResultPtr result);

    Connection& m_connection;
    QString m_sql;
    Params m_params;
};

} // namespace quendal::db
