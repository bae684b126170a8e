#pragma once

// "RSDE (F10)": the plant's micropollutant campaign over the window's
// period in three views: the raw measurements with their analysis metadata,
// the daily requirements of the order of 21/07/2015 (daily results, local
// or national, coloured by compliance) and the yearly significance of each
// substance. Each view is read when it is shown stale; each is sorted and
// exported; a row opens the day's detail (raw and requirements views) or
// the significance detail (synthesis); the synthesis is recomputed.

#include "consultation/ui/ConsultationAnalyse.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

class TPageRSDE : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageRSDE(TFicheConsultationAnalyse& window);

    // The view checked: 1 raw, 2 requirements, 3 synthesis.
    int view() const;
    std::optional<consultation::Flag> refreshFlag() const override;
    void refresh() override;

    void DoRefreshOnglet9_1();
    void DoRefreshOnglet9_2();
    void DoRefreshOnglet9_3();
    void RadioRSDEClick();
    void RadioRSDELocNatClick();
    // The grid shown.
    TEnhancedDBGrid* visibleGrid() const;
    void GrillesRSDEDblClick();
    void GrilleRSDE3DblClick();
    void BoutonExportRSDEClick();
    void BoutonRecalcul4Click();

    QRadioButton* RadioRSDE1;
    QRadioButton* RadioRSDE2;
    QRadioButton* RadioRSDE3;
    QWidget* PanelRSDE;
    QRadioButton* RadioLocale3;
    QRadioButton* RadioEuropenne3;
    QPushButton* BoutonLegendeRSDE;
    QPushButton* BoutonExportRSDE;
    QGroupBox* GroupeRSDE;
    db::Query* RequeteRSDE1;
    db::Query* RequeteRSDE2;
    db::Query* RequeteRSDE3;
    db::Query* RequeteRSDE4;
    TEnhancedDBGrid* GrilleRSDE1;
    TEnhancedDBGrid* GrilleRSDE2;
    TEnhancedDBGrid* GrilleRSDE3;
    TEnhancedDBGrid* GrilleRSDE4;
    TDBToolsUni* DBToolsRSDE1;
    TDBToolsUni* DBToolsRSDE2;
    TDBToolsUni* DBToolsRSDE3;
    TDBToolsUni* DBToolsRSDE4;
    QPushButton* BoutonRecalcul4;
};

} // namespace quendal
