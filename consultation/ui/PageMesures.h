#pragma once

// "Mesures brutes (F1)": the measurements of the regulatory points of the
// plant, of its collection system or of both over the window's period, for
// one point and one parameter or all, coloured by finality; the chart of
// one point and parameter by finality above them; the export, the
// recalculation of the plant and its collection system over the period, the
// total nitrogen of the sibling edition, the day detail and the legend.

#include "consultation/core/Charts.h"
#include "consultation/ui/ConsultationAnalyse.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;
class TIndicatorChart;
class TwoColumnCombo;

class TPageMesures : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageMesures(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return consultation::RefreshOnglet0; }
    void refresh() override { DoRefreshOnglet0(); }

    void DoRefreshOnglet0();
    // The selection the list and chart show.
    consultation::MeasureSelection selection() const;

    void BoutonForcerRecalculClick();
    void BoutonCalculNGLClick();
    void BoutonDiagnosticClick();
    void GrilleListeMesureDblClick();
    void BoutonExportationClick();

    QRadioButton* RadioStation;
    QRadioButton* RadioSyst;
    QRadioButton* RadioTous;
    TwoColumnCombo* SelectionPointMesure;
    QPushButton* BoutonTousSelectionPointMesure;
    TwoColumnCombo* SelectionParametre;
    QPushButton* BoutonTousSelectionParametre;
    QGroupBox* GroupeListeMesure;
    db::Query* RequeteListeMesure;
    TEnhancedDBGrid* GrilleListeMesure;
    TDBToolsUni* DBToolsEauBrute;
    QPushButton* BoutonForcerRecalcul;
    QRadioButton* RadioFormateMB;
    QRadioButton* RadioNonFormateMB;
    QLabel* LabelInfo2;
    QPushButton* BoutonCopierGraphe;
    QPushButton* BoutonCopierDonnees;
    QPushButton* BoutonExportation;
    QPushButton* BoutonLegende2;
    QPushButton* BoutonCalculNGL;
    QPushButton* BoutonDiagnostic;
    QPushButton* BoutonAideDiagnostic;
    TIndicatorChart* GrapheGeneral;

private:
    void applyFormats();
    void RequeteListeMesureAfterScroll();
    consultation::CurrentRow currentRow() const;
    void afterRecalculation();

    bool m_quiet = false; // the list's row moves no marker (refresh, export)
};

} // namespace quendal
