#pragma once

// The plant card's tab "Indicateurs annuels": the yearly means of six
// parameters, the share of balances outside normal operation, the sludge
// and by-product quantities with the share of each destination, the
// largest weekly BOD5 load, the largest and mean daily inflow, the reference
// flow and the inflow's 95th percentile (plant/core/Indicators.h); below
// them one of three charts (daily BOD5 load, daily inflow with rainfall,
// cumulative frequencies of the inflow). The unit and the span refresh the
// tab at once.

#include "plant/ui/CardRegistry.h"
#include "plant/ui/IndicatorChart.h"

#include <array>

class QComboBox;
class QLabel;
class QRadioButton;
class QStackedWidget;

namespace quendal {

class TEnhancedEdit;

class IndicatorsPage : public CardPage {
    Q_OBJECT
public:
    explicit IndicatorsPage(TFicheStation& card);
    ~IndicatorsPage() override;

    void refresh() override; // DoRefreshOnglet5

    // Handlers.
    void RadioKgClick();
    void RadioEHClick();
    void AnneeCalculChange();
    void RadioFluxClick();
    void RadioDebitClick();
    void RadioPC95Click();

    QRadioButton* RadioKg;
    QRadioButton* RadioEH;
    QComboBox* AnneeCalcul;
    QRadioButton* RadioFlux;
    QRadioButton* RadioDebit;
    QRadioButton* RadioPC95;
    // By row (yield, outgoing, incoming, eliminated flux, outside normal
    // operation) and parameter column (MES, DCO, DBO5, NGL, NK, PT).
    std::array<std::array<TEnhancedEdit*, 6>, 5> Figures;
    QLabel* LabelSIA6;
    QLabel* LabelSIA26;
    TEnhancedEdit* P_MAX_E;
    TEnhancedEdit* D_MAX_E;
    TEnhancedEdit* D_MAX_E3;
    TEnhancedEdit* DebitReference;
    TEnhancedEdit* PC95;
    QLabel* LabelPC95;
    QLabel* LabelCausePC95;
    QLabel* LabelCausePC952;
    TEnhancedEdit* QTE_MS_PROD;
    TEnhancedEdit* QA_AE;
    TEnhancedEdit* QTE_SPROD;
    TEnhancedEdit* QA_MS_E;
    std::array<TEnhancedEdit*, 12> Destinations;
    QStackedWidget* Graphes;
    TIndicatorChart* GrapheSIA;  // daily BOD5 load
    TIndicatorChart* GrapheSIA2; // daily inflow and rainfall
    TIndicatorChart* GrapheSIA3; // cumulative frequencies
    // The value hint the three charts share.
    ChartHint H;

private:
    void DoRefreshOnglet5();
    void clearFigures();
    void refreshWhenAYearIsChosen();
};

} // namespace quendal
