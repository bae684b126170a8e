#pragma once

// Helpers shared by the dump, first-fill and reference tests.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

namespace quendal::dumptest {

// Every table of the database with a digest of its rows (sorted, as text):
// two databases with equal maps hold the same rows.
inline QMap<QString, QString> fingerprint(db::Connection& c)
{
    QMap<QString, QString> out;
    db::Query tables(c, QStringLiteral("SELECT c.relname AS name, quote_ident(c.relname) AS quoted FROM pg_class c "
                                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY 1"));
    tables.open();
    for (tables.first(); !tables.eof(); tables.next())
        out.insert(tables["NAME"].toString(),
                   c.scalar(QStringLiteral("SELECT count(*) || ':' || md5(coalesce(string_agg(x::text, E'\\n' ORDER BY "
                                           "x::text), '')) FROM %1 x")
                                .arg(tables["QUOTED"].toString()))
                       .toString());
    return out;
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(content);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// The next value a sequence gives (and takes it).
inline qint64 nextValue(db::Connection& c, const QString& sequence)
{
    return c.scalar(QStringLiteral("SELECT nextval(:S)"), {{QStringLiteral("S"), sequence.toLower()}}).toLongLong();
}

} // namespace quendal::dumptest
