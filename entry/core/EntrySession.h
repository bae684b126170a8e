#pragma once

// The monthly entry grid without its window: the work's physical points,
// the years offered, the month shown of the point shown, what the user
// types and pastes, the saves and the recalculation when the window closes.
//
// A month is saved before the point, the month or the year shown changes,
// when something changed. A save that fails tells the user ("Erreur
// d'enregistrement (...)"), writes nothing and keeps the month shown with
// its entries. When the window closes after a save, the regulatory points
// of the plant, then everything derived (CalculGlobal), are recomputed over
// the days saved.

#include "entry/core/CellRules.h"
#include "entry/core/MeasureRecord.h"
#include "entry/core/MonthModel.h"
#include "entry/core/MonthStore.h"
#include "entry/core/Paste.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::entry {

// The computations run when a grid closes, over one plant, the grid's
// finality and the span of the days saved.
struct EntryComputations {
    using Computation =
        std::function<void(const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to)>;
    // The plant's regulatory points from its physical points.
    Computation regulatoryPoints;
    // Everything derived for the plant, collection system included.
    Computation calculGlobal;
};

// The engine's computations, with their messages and log shown.
EntryComputations& plantEntryComputations();

// What the metadata dialog gives back for a cell.
struct MetadataResult {
    _T_MESURES_STEP record;
    // The value, when the dialog gives one (the cell keeps its own otherwise).
    std::optional<double> value;
};

class EntrySession {
public:
    // The grid of plant `step` for `finalite` ("1" or "11"); `annee` 0: the
    // current year with the year list free, else that year with the list
    // locked. `recalc`: recompute when closing after a save (the INI switch
    // [DEBUG] RECALCAS). The point list must not be empty.
    EntrySession(db::Connection& connection, const QString& step, int annee, const QString& finalite, bool recalc,
                 EntryComputations computations = plantEntryComputations(),
                 const QDate& today = QDate::currentDate());

    // The INI switch [DEBUG] RECALCAS (default "TRUE"): true only for "TRUE".
    static bool recalcSetting();

    const QString& step() const { return m_step; }
    const QString& finalite() const { return m_finalite; }
    const QString& caption() const { return m_caption; }
    const QList<int>& years() const { return m_years; }
    bool yearLocked() const { return m_yearLocked; }
    const QList<PointEntry>& points() const { return m_points; }
    int pointIndex() const { return m_pointIndex; }
    int year() const { return m_model.year(); }
    int month() const { return m_model.month(); }
    MonthModel& model() { return m_model; }
    const MonthModel& model() const { return m_model; }
    const PointSetup& point() const { return m_point; }
    bool recalc() const { return m_recalc; }

    // Something changed since the last successful save (or the opening).
    bool modified() const { return m_modified; }
    // The span of the days edited since the opening (2100-12-31 .. 1980-01-01
    // while empty).
    QDate minDate() const { return m_minDate; }
    QDate maxDate() const { return m_maxDate; }
    // The span of the days written by successful saves (none yet: empty).
    std::optional<QDate> savedFirst() const { return m_savedFirst; }
    std::optional<QDate> savedLast() const { return m_savedLast; }

    // Changes of selection: the month shown is saved first when something
    // changed. False when that save failed: the selection stays as it was.
    bool selectPoint(int index);
    bool selectYear(int year);
    bool selectMonth(int month);

    // Saves the month shown. False when the save failed (the user was told).
    bool save();

    // The text typed into a cell: read as a decimal (comma or point,
    // thousands separated by blanks); empty or unreadable text empties it.
    void typeCell(int day, int col, const QString& text);
    // The rules of leaving a cell; their boxes are shown. True when the cell
    // must get the focus back.
    bool leaveCell(int day, int col);
    // The metadata dialog accepted for a cell.
    void applyMetadata(int day, int col, const MetadataResult& result);

    // "Mensuel" (Ctrl+V): a block from cell (`day`, `col`); asks replace or
    // complete. False when there was nothing to paste.
    bool pasteBlock(int day, int col, const QString& clipboard);
    // "Débit annuel" / "Pluvio annuel": a year series of parameter `param`,
    // saved with the month shown in one transaction; the month shown is
    // read again afterwards.
    void pasteSeries(const QString& param, const QString& clipboard);
    // Whether the paste menu offers the point's flow series and the rainfall
    // series (1553).
    bool hasFlowColumn() const;
    bool hasRainfallColumn() const;

    // The window is being closed: saves when something changed, then
    // recomputes over the days saved. False when the window must stay: its
    // save failed, or after a failed save the user does not want to leave
    // without saving ("Quitter sans enregistrer les modifications du mois ?").
    // A computation's failure raises; the next close then leaves.
    bool close();

    // Told after each change of a cell (the window repaints it).
    std::function<void(int day, int col)> cellChanged;
    // Told after the model was filled again (another point, month or year).
    std::function<void()> reloaded;

private:
    void changePoint();
    void load(int year, int month);
    void showHiddenRows(const QList<HiddenRow>& hidden);
    void cellEdited(int day, int col);
    bool saveMonths(const QList<MonthToSave>& months);

    db::Connection& m_connection;
    QString m_step;
    QString m_finalite;
    bool m_recalc;
    EntryComputations m_computations;
    QString m_caption;
    PlantOrganisations m_organisations;
    QList<int> m_years;
    bool m_yearLocked = false;
    QList<PointEntry> m_points;
    int m_pointIndex = 0;
    PointSetup m_point;
    MonthModel m_model;
    bool m_modified = false;
    bool m_saveFailed = false;
    QDate m_minDate = QDate(2100, 12, 31);
    QDate m_maxDate = QDate(1980, 1, 1);
    std::optional<QDate> m_savedFirst;
    std::optional<QDate> m_savedLast;
};

inline const QString kQuitWithoutSaving = QStringLiteral("Quitter sans enregistrer les modifications du mois ?");
// "Erreur d'enregistrement (%s)" with the server's message.
inline const QString kSaveError = QStringLiteral("Erreur d'enregistrement (%1)");

} // namespace quendal::entry
