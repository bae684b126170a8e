#pragma once

// The checks the export makes before it writes: whether a plant has a
// commune, and whether it or its collection system has anything to export
// in the period with the kind of data chosen.

#include "exchange/sandre/core/ExportChoice.h"

#include <QList>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

// A plant of the export window's list.
struct ExportPlant {
    QString code;
    QString name;
};

// Rows a plant has in the period: measurements at its regulatory points,
// events, comments meeting the period, sludge and by-product destinations,
// reuse volumes of the period's years.
struct PlantCounts {
    qint64 measurements = 0, events = 0, comments = 0, sludge = 0, byProducts = 0, reuse = 0;
    qint64 total() const { return measurements + events + comments + sludge + byProducts + reuse; }
};
// The same for a collection system (no reuse).
struct NetworkCounts {
    qint64 measurements = 0, events = 0, comments = 0, sludge = 0, byProducts = 0;
    qint64 total() const { return measurements + events + comments + sludge + byProducts; }
};

class ExportChecks {
public:
    ExportChecks(db::Connection& connection, const ExportChoice& choice);

    // The plant's data of the finalities chosen (whatever "Stations" says).
    PlantCounts plantCounts(const QString& plant);
    NetworkCounts networkCounts(const QString& system);
    // The plant's collection system code (empty when none).
    QString collectionSystem(const QString& plant);

    bool CheckaInsee(const QString& plant);
    // False without plant data chosen.
    bool CheckaData(const QString& plant);
    // False without "Systèmes de collecte" or without a collection system.
    bool CheckaDataRes(const QString& plant);
    // Over the list: its one plant when it holds one, else the selected
    // plants (indexes into the list), the first success deciding.
    bool CheckInsee(const QList<ExportPlant>& plants, const QList<int>& selected);
    bool CheckData(const QList<ExportPlant>& plants, const QList<int>& selected);

private:
    qint64 count(const QString& sql, const QString& code, bool years = false);

    db::Connection& m_connection;
    const ExportChoice& m_choice;
};

} // namespace quendal::sandre
