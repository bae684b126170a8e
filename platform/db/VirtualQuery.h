#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QPointer>

namespace quendal::db {

// SQL over datasets held in memory: each source dataset is a table of the
// statement under the name it was given. Opening reads the sources as they
// are at that moment (a closed source is opened first). Parameters are
// written ":NAME" and bound, as for a Query.
//
// Dates and timestamps are held as ISO text ("YYYY-MM-DD", "YYYY-MM-DD
// HH:MM:SS"), so they compare and sort as dates.
class VirtualQuery : public Dataset {
    Q_OBJECT
public:
    explicit VirtualQuery(QObject* parent = nullptr);

    // The source is not owned; it must outlive the openings of the query.
    void addSource(const QString& tableName, Dataset* source);
    void clearSources();

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    VirtualQuery& bind(const QString& name, const QVariant& value);
    void clearParams() { m_params.clear(); }

protected:
    Content fetch() override;

private:
    struct Source {
        QString name;
        QPointer<Dataset> dataset;
    };
    QList<Source> m_sources;
    QString m_sql;
    Params m_params;
};

} // namespace quendal::db
