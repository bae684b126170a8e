#pragma once

// The loaders of the table elements of a parametrisation file, over one
// file's load pass. Each element's DATA rows are read and converted when the
// element is met, in the order of the file: a value that is not of its
// column's form raises LoadError there. Their writes wait and are made in
// batches, table by table, as late as the order of the file allows: the
// rows of one table are written in file order (a key met again updates what
// the earlier row wrote); a point's parameters are looked up once the points
// of the elements before them are written. A row the database refuses is
// undone alone; the refusals, and the rows dropped by the loaders' own
// rules, are reported in the order of the file once everything is written.

#include "exchange/parametrisation/core/Organisations.h"
#include "exchange/parametrisation/core/TableWriter.h"
#include "platform/db/Connection.h"
#include "platform/xml/Document.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace quendal::parametrisation {

class TableLoader {
public:
    TableLoader(db::Connection& connection, std::function<void(const QString&)> report);

    // Takes the rows of the next child of the root (nothing for an element
    // that is no table). Raises LoadError or DbError.
    void load(const xml::Element& element);
    // Writes what waits, then reports every refusal in the order of the file.
    void finish();

private:
    void loadPlain(const TableSpec& spec, const xml::Element& table);
    void DoT_STEP(const xml::Element& table);
    void DoT_PT_MESURE(const xml::Element& table);
    void DoJ_PMO_PARAM(const xml::Element& table);

    void flush();
    void writePlants();
    void flushPoints();
    void knowWorks(const QList<QStringList>& works);
    qint64 order(int row) const { return (qint64(m_element) << 32) | qint64(row); }
    void pending(qsizetype rows);

    // A stored point of a work, as far as the one-point-per-work rule needs.
    struct StoredPoint {
        std::optional<QString> code;
        std::optional<QString> location;
    };

    db::Connection& m_connection;
    std::function<void(const QString&)> m_report;
    Organisations m_organisations;
    int m_element = -1;
    qsizetype m_pendingRows = 0;
    QList<Refusal> m_refusals;

    std::map<QString, QList<PreparedRow>> m_plain; // by table
    QList<PreparedRow> m_plants;
    QList<PreparedRow> m_parameters;

    // Points: the stored ones of every work met, the locations that admit one
    // point per work, and the rows waiting with what they depend on.
    QHash<QString, QList<StoredPoint>> m_points;
    std::optional<QSet<QString>> m_onePerWork;
    QList<PreparedRow> m_pointRows;
    QList<qsizetype> m_toInsert, m_toUpdate; // positions in m_pointRows
    QSet<QString> m_pendingKeys, m_pendingPlaces;
};

// Deletes the descriptive rows of the plant (yearly history, obligations and
// their special periods, extra report parameters, declared substances,
// discharge, the plant row), each table in a savepoint: a deletion that
// fails is reported, and the others go on. Points, their parameters and the
// measurements stay.
void SupprimeParam(db::Connection& connection, const QString& plant, const std::function<void(const QString&)>& report);

} // namespace quendal::parametrisation
