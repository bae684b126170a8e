#pragma once

// "Conc., rend. && flux (F5)": the plant's daily results over the window's
// period, for one parameter and finality or all, in the local figures
// coloured by the local compliance or in the national ones coloured by the
// national compliance (one list, two grids). The current row places the
// "Sélect" marker of the charts tab. From here the user exports the list,
// opens a day's detail, shows the legend and recomputes the plant.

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
class TwoColumnCombo;

class TPageResultats : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageResultats(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return consultation::RefreshOnglet4; }
    void refresh() override { DoRefreshOnglet4(); }

    void DoRefreshOnglet4();
    bool national() const;
    // The parameter chosen, empty for all.
    QString parametre() const;
    // The current row in the figures shown.
    consultation::CurrentRow currentRow() const;

    void GrilleResultatDblClick();
    void BoutonRecalculClick();
    void BoutonExportationConcClick();

    TwoColumnCombo* ParametreResultat;
    QPushButton* BoutonParametreR;
    TwoColumnCombo* FinaliteResultat;
    QPushButton* BoutonFinaliteR;
    QRadioButton* RadioFormate;
    QRadioButton* RadioNonFormate;
    QRadioButton* RadioLocale;
    QRadioButton* RadioEuropenne;
    QGroupBox* GroupeResultat;
    db::Query* RequeteResult;
    TEnhancedDBGrid* GrilleResultat;
    TEnhancedDBGrid* GrilleResultatEU;
    TDBToolsUni* DBToolsResult;
    TDBToolsUni* DBToolsResultEU;
    QPushButton* BoutonRecalcul;
    QPushButton* BoutonLegende1;
    QPushButton* BoutonExportationConc;
    QLabel* LabelInfo1;

private:
    void applyFormats();
    void RadioEurLocClick();
    void RequeteResultAfterScroll();

    bool m_quiet = false; // the list's row moves no marker (export)
};

} // namespace quendal
