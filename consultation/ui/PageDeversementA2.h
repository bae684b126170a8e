#pragma once

// "Dév. A2 && A5 (F8)": the days on which the plant overflowed at its head
// bypass A2 or its in-process bypass A5 over the window's period, with their
// verdicts against the local or the national obligations, each row coloured
// by its worst verdict. Four grids at one place (A2/A5 x local/national),
// switched without reading anything again. From here the user exports the
// grid shown, opens a day's detail, shows the legend and recomputes the
// plant's overflows.

#include "consultation/core/Overflows.h"
#include "consultation/ui/ConsultationAnalyse.h"

#include <QColor>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

// The colours of an overflow day's row: unselected / selected (the day
// outside normal operating conditions swaps them).
QColor overflowColour(consultation::OverflowShade shade, bool selected);

class TPageDeversementA2 : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageDeversementA2(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return consultation::RefreshOnglet7; }
    void refresh() override { DoRefreshOnglet7(); }

    void DoRefreshOnglet7();
    void RadioA2A5Click();
    // The grid shown.
    TEnhancedDBGrid* visibleGrid() const;
    void GrilleDeversementsDblClick();
    void BoutonExportA2Click();
    void BoutonForcerRecalcul2Click();

    QRadioButton* RadioA2;
    QRadioButton* RadioA5;
    QRadioButton* RadioLocale2;
    QRadioButton* RadioEuropenne2;
    QPushButton* BoutonLegende4;
    QPushButton* BoutonExportA2;
    QGroupBox* GroupeDeversement;
    db::Query* RequeteDeversement;
    db::Query* RequeteDeversementA5;
    TEnhancedDBGrid* GrilleDeversement;
    TEnhancedDBGrid* GrilleDeversementEU;
    TEnhancedDBGrid* GrilleDeversementA5;
    TEnhancedDBGrid* GrilleDeversementEUA5;
    TDBToolsUni* DBToolsDevers;
    TDBToolsUni* DBToolsDeversEU;
    TDBToolsUni* DBToolsDeversA5;
    TDBToolsUni* DBToolsDeversEUA5;
    QPushButton* BoutonForcerRecalcul2;

private:
    void setCaption();
};

} // namespace quendal
