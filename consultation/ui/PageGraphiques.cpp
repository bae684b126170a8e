/*
 * Draws the concentration, efficiency and load charts of the parameter chosen on the daily results
 * tab. DoRefreshOnglet5 reads the parameter, the national choice and the current row from the
 * window's PageResultat, so that tab must exist before this one refreshes. moveSelect only moves
 * the selection marker without reading anything again.
 */
#include "consultation/ui/PageGraphiques.h"

#include "consultation/ui/Charts.h"
#include "consultation/ui/PageResultats.h"
#include "plant/ui/IndicatorChart.h"
#include "shell/core/ModuleDonnees.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QXYSeries>

namespace quendal {

using namespace consultation;

TPageGraphiques::TPageGraphiques(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    // The three charts differ in their last series: redhibitory limits, event markers and comment
    // markers.
    GrapheConcentration = resultChart(QStringLiteral("C. Max"), LastSeries::Redhibitoire, w.chartHint(), this);
    GrapheRendement = resultChart(QStringLiteral("R. Min."), LastSeries::Event, w.chartHint(), this);
    GrapheFlux = resultChart(QStringLiteral("F. Max"), LastSeries::Comment, w.chartHint(), this);
    LabelChoixParametre = new QLabel(
        QStringLiteral("Choisissez un paramètre dans l'onglet « Conc., rend. & flux (F5) » pour afficher ses graphes."),
        this);
    LabelChoixParametre->setAlignment(Qt::AlignCenter);
    LabelChoixParametre->setWordWrap(true);
    QFont bold = LabelChoixParametre->font();
    bold.setBold(true);
    LabelChoixParametre->setFont(bold);
    LabelChoixParametre->setStyleSheet(QStringLiteral("color: #400040;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(LabelChoixParametre);
    for (TIndicatorChart* chart : {GrapheConcentration, GrapheRendement, GrapheFlux})
        layout->addWidget(chart, 1);
}

void TPageGraphiques::DoRefreshOnglet5()
{
    TFicheConsultationAnalyse& w = window();
    const TPageResultats* results = w.PageResultat;
    const Period period = w.period();
    const ResultCharts charts = readResultCharts(dataConnection(), w.step(), results->parametre(),
                                                 results->national(), period, results->currentRow());
    // The hint is shown only while no parameter is chosen; the charts are still passed to
    // showChart in that case.
    LabelChoixParametre->setVisible(results->parametre().isEmpty());
    const ChartAxis axis = chartAxis(period);
    showChart(GrapheConcentration, charts.concentration, axis);
    showChart(GrapheRendement, charts.rendement, axis);
    showChart(GrapheFlux, charts.flux, axis);
    w.flags().clear(RefreshOnglet5);
}

void TPageGraphiques::moveSelect(const CurrentRow& row)
{
    // An invalid row leaves every marker where it is.
    if (!row.valid)
        return;
    const std::pair<TIndicatorChart*, double> charts[] = {
        {GrapheConcentration, row.concentration}, {GrapheRendement, row.rendement}, {GrapheFlux, row.flux}};
    // Only charts that have AS points get the marker, so an empty chart stays empty.
    for (const auto& [chart, value] : charts)
        if (chart->series(kSeriesAS)->count() > 0)
            setChartSeries(chart, kSeriesSelect, {DatedPoint{row.date, value}});
}

} // namespace quendal
