#pragma once

// The points tab of the plant card, "Points de mesure (F3)": the measurement
// points of the plant and of its collection system, filtered to either or
// both, coloured by kind (logical green, regulatory orange, physical
// plain). From it a user creates a point of the kind chosen, opens the
// current one in its editor, deletes a point with its data (the formulas
// citing it emptied), duplicates a physical point, gives one a new key
// (Ctrl+W), checks that every physical point is used by a formula and that
// the inflow and outflow points exist, and exports the list.
//
// The editors are windows of the measurement-point part, reached through
// cardWindows(): a kind whose editor is not registered cannot be created
// nor opened. Adding, deleting, duplicating and renumbering need
// administrator mode.

#include "plant/core/MeasurementPoints.h"
#include "plant/ui/CardRegistry.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;

class TPagePointMesure : public CardPage {
    Q_OBJECT
public:
    explicit TPagePointMesure(TFicheStation& card);
    ~TPagePointMesure() override;

    QGroupBox* GroupePointMesure;
    QPushButton* BoutonAjoutePointMesure;
    QPushButton* BoutonModifiePointMesure;
    QPushButton* BoutonSupprimePointMesure;
    QPushButton* BoutonCopiePointMesure;
    QPushButton* BoutonControle;
    QPushButton* BoutonExportation;
    QRadioButton* RadioStation;
    QRadioButton* RadioSyst;
    QRadioButton* RadioTous;
    TEnhancedDBGrid* GrillePointMesure;
    db::Query* RequetePointMesure;
    TDBToolsUni* DBToolsPointMesure;

    // CardPage: the list is read again every time the tab is shown.
    void refresh() override { DoRefreshOnglet2(); }
    void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem) override;

    // Runs the handler of the filter selected.
    void DoRefreshOnglet2();
    void RadioStationClick();
    void RadioSystClick();
    void RadioTousClick();
    // Tag 1 adds, 2 modifies, 0 deletes.
    void BoutonsPointMesureClick(int tag);
    void BoutonCopiePointMesureClick();
    void BoutonControleClick();
    void BoutonExportationClick();
    void GrillePointMesureDblClick();
    // Ctrl+W renumbers; the other keys go to GridKeyDown. True when taken.
    bool GrillePointMesureKeyDown(int key, Qt::KeyboardModifiers shift);

    // The current row of the list, nothing when the list is empty or closed.
    std::optional<plant::ListedPoint> currentPoint() const;
    // Every row of the list, in its order.
    QList<plant::ListedPoint> listedPoints() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openList(plant::PointFilter filter);
    plant::ListedPoint pointAt(int row) const;
    // The button states of the current row (after opening and scrolling).
    void updateButtons();
    void drawCell(TEnhancedDBGrid::CellDrawContext& cell) const;
    QString system() const;
    // The editor of a point's kind, or an empty one when not registered.
    const CardWindowRegistry::PointEditor& editorOf(const plant::ListedPoint& point) const;
    const CardWindowRegistry::PointEditor& editorOfKind(int kind) const;
    // The local access code.
    bool AllowDelete();
    void addPoint();
    void modifyPoint();
    void deletePoint();
    void renumberPoint();

    plant::PointFilter m_filter = plant::PointFilter::Tous;
    bool m_laidOut = false;
    bool m_exporting = false;
};

// The page factory the program registers as page 2 of the card.
CardPage* makePagePointMesure(TFicheStation& card);

} // namespace quendal
