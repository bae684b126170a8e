#pragma once

// The database side of the monthly entry grid: the physical points of a
// work, the years offered, the columns of a point, the loading of a month
// and its save.
//
// A save writes only the cells that changed since they were loaded, in one
// transaction: one DELETE of their keys (the working and the loaded
// fraction) over bound arrays, then their rows through a batch writer. Any
// failure, a rejected row included, undoes the whole save and raises.

#include "entry/core/MeasureRecord.h"
#include "entry/core/MonthModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::entry {

// A physical point of the grid's list.
struct PointEntry {
    int codePtm = 0;
    QString pmoCode;
    QString pmoLibelle;
    // The list's text: code "|" label.
    QString text() const { return pmoCode + QLatin1Char('|') + pmoLibelle; }
};

// The physical points of the work that carry at least one parameter, by
// their code.
QList<PointEntry> physicalPoints(db::Connection& connection, const Work& work);

// The years the grid offers for a finality: five years around the work's
// measurements and around `today`'s year, every year in between.
QList<int> offeredYears(db::Connection& connection, const Work& work, const QString& finalite, const QDate& today);

// The plant's name and organisations (T_STEP).
QString plantName(db::Connection& connection, const QString& step);
PlantOrganisations plantOrganisations(db::Connection& connection, const QString& step);

// The L_PARAM_AS column that orders the parameters of a point at a location:
// "FREQUENTB" at "2B" and "2Q", "FREQUENT" elsewhere.
QString orderColumn(const QString& location);
// The unit column of a point whose location's FILE is `file`.
QString unitColumn(const QString& file);
// The flow parameter of a point of that FILE: 1552 at E, R and B, 1420
// elsewhere.
QString flowParameter(const QString& file);
// A stored row of a parameter the point shows no column for that is not
// worth a warning: 1946 always, 1552 at file "M", 1420 at the other files.
bool isSilentlyHidden(const QString& param, const QString& file);

// A point as the grid shows it.
struct PointSetup {
    int codePtm = 0;
    QString libelle;  // PMO_LIBELLE
    QString location; // PMO_LOC_GLOBALE
    QString file;     // L_TYPE_LOCPT.FILE of the location
    QString fraction; // GetFractionAnalyse of the location
    QString support;  // GetSupport of the location
    QList<GridColumn> columns;
};

// Reads a point's location and its parameter columns with their labels,
// units and defaults (GetUnite, GetInSitu).
PointSetup readPointSetup(db::Connection& connection, int codePtm);

// A stored row that has no column: the warning it raises (empty when it is
// silently left out).
struct HiddenRow {
    QString codeParam;
    QString message;
};

// Loads month `month` of `year` of the point for the finality into the
// model (whose columns are the point's): every cell its defaults, then the
// stored rows, fraction "23" last so that it wins over another fraction of
// the same day and parameter. Returns the rows that have no column and
// must be pointed out, one per row.
QList<HiddenRow> loadMonth(db::Connection& connection, MonthModel& model, const PointSetup& point,
                           const QString& finalite, const PlantOrganisations& organisations, int year, int month);

// A month to save: the point and its model.
struct MonthToSave {
    int codePtm = 0;
    MonthModel* model = nullptr;
};

struct SaveSummary {
    int cells = 0; // cells written (deleted, and inserted when stored)
    int rows = 0;  // rows inserted
    std::optional<QDate> first;
    std::optional<QDate> last;
};

// Saves the changed cells of the months in one transaction (a savepoint
// when one is open). On success each model takes its cells as loaded; on
// failure nothing is written, the models are unchanged and a db::DbError
// is raised.
SaveSummary saveMonths(db::Connection& connection, const QList<MonthToSave>& months);

} // namespace quendal::entry
