#pragma once

// "Boues && s. prod. (F2)": the dated sludge deliveries, the yearly sludge
// totals and the by-products leaving the plant or its collection system
// over the window's period.

#include "consultation/ui/ConsultationAnalyse.h"

class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;
class TwoColumnCombo;

class TPageBoues : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageBoues(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return consultation::RefreshOnglet1; }
    void refresh() override { DoRefreshOnglet1(); }

    void DoRefreshOnglet1();
    void DoRefreshOnglet1_1(); // dated sludge
    void DoRefreshOnglet1_2(); // yearly sludge
    void DoRefreshOnglet1_3(); // by-products

    TwoColumnCombo* DestinationBoue;
    QPushButton* BoutonDestinationBoue;
    db::Query* RequeteMBBoue;
    TEnhancedDBGrid* GrilleMBDestBoue;
    TDBToolsUni* DBToolsBoue;
    db::Query* RequeteMBBoue365;
    TEnhancedDBGrid* GrilleMBDestBoue365;
    TDBToolsUni* DBToolsBoue365;
    TwoColumnCombo* DestinationSP;
    QPushButton* BoutonDestinationSP;
    TwoColumnCombo* NatureFlux;
    QPushButton* BoutonNatureFlux;
    db::Query* RequeteMBSP;
    TEnhancedDBGrid* GrilleMBDestSP;
    TDBToolsUni* DBToolsSP;
};

} // namespace quendal
