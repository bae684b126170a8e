/*
 * Builds the plant card's yearly indicators tab and fills it from readIndicators. The constructor
 * lays out a bar with the unit, span and chart choices, then a 5×6 grid of parameter figures, the
 * single values in two columns, twelve sludge destination shares and three TIndicatorChart
 * instances stacked in one QStackedWidget. The three charts share the hint H by reference. refresh
 * runs DoRefreshOnglet5 under guarded, which clears everything and stops when no year is usable.
 * Otherwise it copies the view's texts into the fields and the view's series and ranges into the
 * charts. The unit and span handlers refresh only when a year is chosen; the chart handlers only
 * switch the stacked page.
 */
#include "plant/ui/IndicatorsPage.h"

#include "plant/core/Indicators.h"
#include "plant/ui/ResultWidgets.h"
#include "plant/ui/Station.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quendal {

using namespace plant;

namespace {

// The order matches the rows DoRefreshOnglet5 copies (yield, outgoing, incoming, removed flux,
// outside balances), and the fifth row is the only one that gets a shade.
const char* const kRowHeadings[5] = {
    "Rendement moyen du système de traitement (%)",
    "Flux moyen sortant du système de traitement (kg/j)",
    "Flux moyen entrant dans le système de traitement (kg/j)",
    "Flux moyen éliminé par le système de traitement (kg/j)",
    "% de bilans réalisés hors conditions normale par rapport au nombre de bilans total",
};
// DoRefreshOnglet5 copies each six-entry row array of the view by index, so the parameter order
// there must be this one.
const char* const kColumnHeadings[6] = {"MES", "DCO", "DBO5", "NGL", "NK", "PT"};
// Indexed like Destinations and v.sludge.shares; both the layout loop and the refresh copy walk
// twelve entries.
const char* const kDestinations[12] = {"Val. Indus.", "STEP",     "UTSP",     "C. Prod.", "C. Déch.", "Incinérat.",
                                       "U. Méth.",    "Décharge", "C. Séch.", "Transit",  "Epandage", "E. Forestier"};

// A positive width fixes the label's width, so a long heading wraps instead of widening its grid
// column; zero leaves the width free.
QLabel* heading(QWidget* parent, const QString& text, int width = 0)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (width > 0)
        l->setFixedWidth(width);
    return l;
}

TEnhancedEdit* valueField(QWidget* parent)
{
    // Figures sit right-aligned with a minimum of 70 pixels, so values stay readable in the narrow
    // parameter columns.
    TEnhancedEdit* e = resultField(parent, Qt::AlignRight);
    e->setMinimumWidth(70);
    return e;
}

} // namespace

IndicatorsPage::IndicatorsPage(TFicheStation& card) : CardPage(card)
{
    // One tool-tip window serves the whole page, hidden until a click on a chart point shows it;
    // each chart gets H by reference and so shares the window and its show/hide flag.
    H.window = new QLabel(this, Qt::ToolTip);
    H.window->setFrameShape(QFrame::Box);
    H.window->setMargin(2);
    H.window->setMaximumWidth(200);
    H.window->hide();

    auto* group = new QGroupBox(QStringLiteral(" Indicateurs annuels "), this);

    // The unit, the span and the chart shown.
    RadioKg = new QRadioButton(QStringLiteral("kg/j de DBO5"), group);
    // EH is checked at the start, so the first refresh computes in EH; each refresh reads RadioKg
    // to choose the unit.
    RadioEH = new QRadioButton(QStringLiteral("EH"), group);
    RadioEH->setChecked(true);
    // All five radio buttons have the group box as parent, so without these button groups Qt's
    // auto-exclusivity would allow only one of the five to be checked; the groups split them into
    // a unit pair and a chart trio.
    auto* units = new QButtonGroup(this);
    units->addButton(RadioKg);
    units->addButton(RadioEH);
    AnneeCalcul = new QComboBox(group);
    // Spans of 1 to 5 years; a refresh passes the index plus one, e.g. index 2 gives a 3-year
    // span.
    for (int n = 1; n <= 5; ++n)
        AnneeCalcul->addItem(QString::number(n));
    // This runs before currentIndexChanged is connected, so building the list triggers no refresh.
    AnneeCalcul->setCurrentIndex(0);
    RadioFlux = new QRadioButton(QStringLiteral("Flux"), group);
    RadioDebit = new QRadioButton(QStringLiteral("Débit"), group);
    RadioPC95 = new QRadioButton(QStringLiteral("Fréq."), group);
    RadioFlux->setChecked(true);
    auto* charts = new QButtonGroup(this);
    charts->addButton(RadioFlux);
    charts->addButton(RadioDebit);
    charts->addButton(RadioPC95);
    auto* bar = new QHBoxLayout;
    auto* panneau1 = new QFrame(group);
    panneau1->setFrameShape(QFrame::StyledPanel);
    auto* p1 = new QHBoxLayout(panneau1);
    p1->setContentsMargins(4, 0, 4, 0);
    p1->addWidget(RadioKg);
    p1->addWidget(RadioEH);
    auto* panneau2 = new QFrame(group);
    panneau2->setFrameShape(QFrame::StyledPanel);
    auto* p2 = new QHBoxLayout(panneau2);
    p2->setContentsMargins(4, 0, 4, 0);
    p2->addWidget(RadioFlux);
    p2->addWidget(RadioDebit);
    p2->addWidget(RadioPC95);
    bar->addWidget(panneau1);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Calculs sur"), group));
    bar->addWidget(AnneeCalcul);
    bar->addWidget(new QLabel(QStringLiteral("ans"), group));
    bar->addWidget(new QLabel(QStringLiteral("Max"), group));
    bar->addStretch();
    bar->addWidget(panneau2);

    // The six parameters.
    auto* figures = new QGridLayout;
    figures->setVerticalSpacing(1);
    // Column 0 holds the row headings, so parameter c sits in grid column c+1, with its bold name
    // in row 0.
    for (int column = 0; column < 6; ++column) {
        auto* h = resultField(group, Qt::AlignCenter, QString::fromLatin1(kColumnHeadings[column]));
        QFont bold = h->font();
        bold.setBold(true);
        h->setFont(bold);
        figures->addWidget(h, 0, column + 1);
    }
    for (int row = 0; row < 5; ++row) {
        // A fixed width of 420 pixels makes the long headings, the fifth above all, wrap instead
        // of widening column 0.
        figures->addWidget(heading(group, QString::fromUtf8(kRowHeadings[row]), 420), row + 1, 0);
        for (int column = 0; column < 6; ++column) {
            // Figures[row][column] goes to cell (row+1, column+1), below the header row and right
            // of its heading.
            Figures[size_t(row)][size_t(column)] = valueField(group);
            figures->addWidget(Figures[size_t(row)][size_t(column)], row + 1, column + 1);
        }
    }

    // The single values.
    LabelSIA6 = heading(group, QStringLiteral("Pollution maximale entrante (kg/j de DBO5)"));
    LabelSIA26 = heading(group, QStringLiteral("Débit maximal entrant (m3/j)"));
    LabelPC95 = heading(group, QStringLiteral("PC 95 des débits entrants"));
    // Both cause labels start empty; each refresh sets them from pc95Cause and pc95Cause2.
    LabelCausePC95 = heading(group, QString());
    LabelCausePC952 = heading(group, QString());
    for (TEnhancedEdit** f : {&P_MAX_E, &D_MAX_E, &D_MAX_E3, &DebitReference, &PC95, &QTE_MS_PROD, &QA_AE, &QTE_SPROD,
                              &QA_MS_E})
        *f = valueField(group);
    auto* singles = new QGridLayout;
    singles->setVerticalSpacing(1);
    // The left table takes rows 0–4 in columns 0 and 1, and the right one takes rows 0–3 in
    // columns 3 and 4.
    const std::pair<QLabel*, TEnhancedEdit*> left[] = {
        {LabelSIA6, P_MAX_E},
        {LabelSIA26, D_MAX_E},
        {heading(group, QStringLiteral("Débits entrant (m3/j) - Moyenne")), D_MAX_E3},
        {heading(group, QStringLiteral("Débit de référence")), DebitReference},
        {LabelPC95, PC95}};
    const std::pair<QLabel*, TEnhancedEdit*> right[] = {
        {heading(group, QStringLiteral("Quantité annuelle de matières sèches produites par le système de traitement "
                                       "(t)")),
         QTE_MS_PROD},
        {heading(group, QStringLiteral("Quantité annuelle d'apports extérieurs entrants dans le système de "
                                       "traitement (m3)")),
         QA_AE},
        {heading(group, QStringLiteral("Quantité annuelle de sous-produits sortants du système de traitement (t)")),
         QTE_SPROD},
        {heading(group, QStringLiteral("Quantité annuelle de matières sèches évacuées (t)")), QA_MS_E}};
    int row = 0;
    for (const auto& [label, field] : left) {
        singles->addWidget(label, row, 0);
        singles->addWidget(field, row, 1);
        ++row;
    }
    auto* causes = new QVBoxLayout;
    causes->setSpacing(0);
    causes->addWidget(LabelCausePC95);
    causes->addWidget(LabelCausePC952);
    // Row 4 holds PC95 on the left, and the right table has only four rows, so the causes can span
    // columns 2 to 4 beside the PC95 value.
    singles->addLayout(causes, 4, 2, 1, 3);
    row = 0;
    for (const auto& [label, field] : right) {
        singles->addWidget(label, row, 3);
        singles->addWidget(field, row, 4);
        ++row;
    }
    // Column 2 is a gap of at least 16 pixels between the two tables, and the right headings get
    // twice the stretch of the left ones.
    singles->setColumnMinimumWidth(2, 16);
    singles->setColumnStretch(0, 1);
    singles->setColumnStretch(3, 2);

    // The share of each sludge destination.
    auto* sludge = new QGridLayout;
    sludge->setVerticalSpacing(1);
    // The title spans both rows; destination i takes column i+1, with its name in row 0 and its
    // field in row 1.
    sludge->addWidget(heading(group, QStringLiteral("Pourcentages de MS évacuées (%)"), 110), 0, 0, 2, 1);
    for (int i = 0; i < 12; ++i) {
        sludge->addWidget(resultField(group, Qt::AlignCenter, QString::fromUtf8(kDestinations[i])), 0, i + 1);
        Destinations[size_t(i)] = valueField(group);
        Destinations[size_t(i)]->setMinimumWidth(60);
        sludge->addWidget(Destinations[size_t(i)], 1, i + 1);
    }

    // The three charts in one place.
    GrapheSIA = new TIndicatorChart(QStringLiteral("Flux total entrant de DBO5 à 20°C (Kg/j)"), true,
                                    {{QStringLiteral("Flux total entrant"), Qt::black, 1, false},
                                     {QStringLiteral("Moy glissante"), Qt::red, 1, false},
                                     {QStringLiteral("Cap nominale"), Qt::blue, 2, false}},
                                    H, group);
    GrapheSIA2 = new TIndicatorChart(QStringLiteral("Débit total entrant de DBO5 à 20°C (m3/j)"), true,
                                     {{QStringLiteral("Débit total entrant"), Qt::black, 1, false},
                                      {QStringLiteral("Moy. glissante"), Qt::red, 1, false},
                                      {QStringLiteral("Débit nominal"), Qt::blue, 2, false},
                                      {QStringLiteral("Pluviométrie"), QColor(255, 255, 128), 2, true}},
                                     H, group);
    // A numeric bottom axis. Invalid colours leave both series to the chart's default colours.
    GrapheSIA3 = new TIndicatorChart(QStringLiteral("Fréquences cumulées des débits entrants"), false,
                                     {{QStringLiteral("Débit"), QColor(), 1, false},
                                      {QStringLiteral("Débit de référence"), QColor(), 2, false}},
                                     H, group);
    // The pages are added in the same order as the chart radio buttons. The first page added,
    // GrapheSIA, is the one shown, which matches RadioFlux being checked.
    Graphes = new QStackedWidget(group);
    Graphes->addWidget(GrapheSIA);
    Graphes->addWidget(GrapheSIA2);
    Graphes->addWidget(GrapheSIA3);
    Graphes->setMinimumHeight(220);

    auto* inner = new QVBoxLayout(group);
    inner->setSpacing(3);
    inner->addLayout(bar);
    inner->addLayout(figures);
    inner->addLayout(singles);
    inner->addLayout(sludge);
    // Stretch 1 gives the charts all the height left over by the figures above.
    inner->addWidget(Graphes, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(group);

    // clicked fires on user activation only, not on setChecked, so setting the buttons from code
    // runs no handler.
    connect(RadioKg, &QRadioButton::clicked, this, guardedSlot(this, &IndicatorsPage::RadioKgClick));
    connect(RadioEH, &QRadioButton::clicked, this, guardedSlot(this, &IndicatorsPage::RadioEHClick));
    // Unlike clicked, currentIndexChanged also fires on index changes made by code.
    connect(AnneeCalcul, &QComboBox::currentIndexChanged, this, guardedSlot(this, &IndicatorsPage::AnneeCalculChange));
    connect(RadioFlux, &QRadioButton::clicked, this, guardedSlot(this, &IndicatorsPage::RadioFluxClick));
    connect(RadioDebit, &QRadioButton::clicked, this, guardedSlot(this, &IndicatorsPage::RadioDebitClick));
    connect(RadioPC95, &QRadioButton::clicked, this, guardedSlot(this, &IndicatorsPage::RadioPC95Click));
}

IndicatorsPage::~IndicatorsPage() = default;

void IndicatorsPage::refresh()
{
    guarded(this, [this] { DoRefreshOnglet5(); });
}

void IndicatorsPage::refreshWhenAYearIsChosen()
{
    // Unit and span changes refresh only when the year list shows something other than "Toutes";
    // otherwise the tab is left as it is.
    if (card().AnneeStation->currentText() != QLatin1String("Toutes"))
        refresh();
}

void IndicatorsPage::RadioKgClick()
{
    refreshWhenAYearIsChosen();
}

void IndicatorsPage::RadioEHClick()
{
    refreshWhenAYearIsChosen();
}

void IndicatorsPage::AnneeCalculChange()
{
    refreshWhenAYearIsChosen();
}

void IndicatorsPage::RadioFluxClick()
{
    // Switching charts reads nothing again, because the last refresh filled all three charts.
    Graphes->setCurrentWidget(GrapheSIA);
}

void IndicatorsPage::RadioDebitClick()
{
    Graphes->setCurrentWidget(GrapheSIA2);
}

void IndicatorsPage::RadioPC95Click()
{
    Graphes->setCurrentWidget(GrapheSIA3);
}

void IndicatorsPage::clearFigures()
{
    // Everything is cleared, so a refresh that stops early shows no figures from the previous
    // selection.
    for (auto& row : Figures)
        for (TEnhancedEdit* f : row)
            f->clear();
    // A refresh shades only the fifth row, so only that row needs its shade reset to the window
    // colour.
    for (TEnhancedEdit* f : Figures[4])
        paintShade(f, Shade::Window);
    for (TEnhancedEdit* f : Destinations)
        f->clear();
    for (TEnhancedEdit* f : {P_MAX_E, D_MAX_E, D_MAX_E3, QTE_MS_PROD, QA_AE, QTE_SPROD, QA_MS_E, DebitReference, PC95})
        f->clear();
    LabelCausePC95->clear();
    LabelCausePC952->clear();
    // GrapheSIA3 keeps its title, because its title is set only at construction.
    GrapheSIA->setChartTitle(QString());
    GrapheSIA2->setChartTitle(QString());
    for (TIndicatorChart* chart : {GrapheSIA, GrapheSIA2, GrapheSIA3}) {
        chart->clearPoints();
        // Without a range, a date axis shows no dates until the refresh sets one.
        chart->clearDateRange();
    }
}

void IndicatorsPage::DoRefreshOnglet5()
{
    WaitCursor wait;
    // The next click on a point then shows a hint instead of hiding one that belonged to the old
    // points.
    H.window->hide();
    H.ShowH = true;
    clearFigures();
    // A negative year means no year is usable: the tab stays cleared, the frequency chart's radio
    // is disabled and a message asks for a year.
    const int year = yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
    if (year < 0) {
        RadioPC95->setEnabled(false);
        ui::prompts().message(ui::MessageKind::Information,
                              QStringLiteral("Il faut choisir une année pour afficher les indicateurs."));
        return;
    }
    RadioPC95->setEnabled(true);
    const bool kg = RadioKg->isChecked();
    // For example, index 0 gives a one-year span.
    const int span = AnneeCalcul->currentIndex() + 1;
    const IndicatorsView v = readIndicators(dataConnection(), card().step(), year, span, kg);

    // The five row pointers follow the order of Figures' rows and of kRowHeadings, so r indexes
    // both.
    const std::array<const std::array<QString, 6>*, 5> rows{&v.yield, &v.outFlux, &v.inFlux, &v.removedFlux,
                                                            &v.outsideBalances};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 6; ++c)
            Figures[r][c]->setText((*rows[r])[c]);
    // Only the outside-balances row gets a shade for each parameter from the view.
    for (size_t c = 0; c < 6; ++c)
        paintShade(Figures[4][c], v.outsideBalancesShade[c]);
    QTE_MS_PROD->setText(v.msProduced);
    QA_AE->setText(v.externalInputs);
    QTE_SPROD->setText(v.byProducts);
    QA_MS_E->setText(v.sludge.total);
    for (size_t i = 0; i < Destinations.size(); ++i)
        Destinations[i]->setText(v.sludge.shares[i]);
    LabelSIA6->setText(v.loadHeading);
    P_MAX_E->setText(v.loadMaximum);
    LabelSIA26->setText(v.flowHeading);
    D_MAX_E->setText(v.flowMaximum);
    D_MAX_E3->setText(v.flowMean);
    DebitReference->setText(v.referenceFlow);
    PC95->setText(v.pc95);
    LabelPC95->setText(QStringLiteral("PC 95 des débits entrants"));
    LabelCausePC95->setText(v.pc95Cause);
    LabelCausePC952->setText(v.pc95Cause2);

    // The charts, from what the computations returned for this plant, year
    // and span.
    GrapheSIA->setChartTitle(v.load.title);
    GrapheSIA->setSeries(0, v.load.daily);
    GrapheSIA->setSeries(1, v.load.mean);
    GrapheSIA->setSeries(2, v.load.capacity);
    if (v.load.axis)
        GrapheSIA->setDateRange(v.load.axis->first, v.load.axis->second);
    GrapheSIA2->setChartTitle(v.flow.title);
    GrapheSIA2->setSeries(0, v.flow.daily);
    GrapheSIA2->setSeries(1, v.flow.mean);
    GrapheSIA2->setSeries(2, v.flow.nominal);
    GrapheSIA2->setSeries(3, v.flow.rainfall);
    if (v.flow.axis)
        GrapheSIA2->setDateRange(v.flow.axis->first, v.flow.axis->second);
    GrapheSIA3->setSeries(0, v.frequency.curve);
    GrapheSIA3->setSeries(1, v.frequency.reference);
    // The numeric range is set only when the curve has points.
    if (!v.frequency.curve.empty())
        GrapheSIA3->setNumberRange(v.frequency.xMin, v.frequency.xMax);
    for (TIndicatorChart* chart : {GrapheSIA, GrapheSIA2, GrapheSIA3}) {
        // Resetting the zoom undoes any wheel zoom kept from the previous data. Fitting comes
        // after all setSeries calls, so the vertical axes cover the new visible points.
        chart->chart()->zoomReset();
        chart->fitVerticalAxes();
    }
}

} // namespace quendal
