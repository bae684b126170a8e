#pragma once

// "Graphes (F6)": the outlet concentration, the removal efficiency and the
// outlet load of the parameter chosen on the daily results tab, by
// finality, with the limits the days were judged with, in the figures
// chosen there (local or national), markers for the days with events or
// comments, and the day of that tab's current row.

#include "consultation/core/Charts.h"
#include "consultation/ui/ConsultationAnalyse.h"

class QLabel;

namespace quendal {

class TIndicatorChart;

class TPageGraphiques : public ConsultationTab {
    Q_OBJECT
public:
    explicit TPageGraphiques(TFicheConsultationAnalyse& window);

    std::optional<consultation::Flag> refreshFlag() const override { return consultation::RefreshOnglet5; }
    void refresh() override { DoRefreshOnglet5(); }

    void DoRefreshOnglet5();
    // The current row of the daily results moved: the "Sélect" marker of
    // each drawn chart follows it.
    void moveSelect(const consultation::CurrentRow& row);

    // Shown while no parameter is chosen on the daily results: says where
    // to choose the one the charts draw.
    QLabel* LabelChoixParametre;
    TIndicatorChart* GrapheConcentration;
    TIndicatorChart* GrapheRendement;
    TIndicatorChart* GrapheFlux;
};

} // namespace quendal
