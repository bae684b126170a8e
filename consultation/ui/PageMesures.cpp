/*
 * Builds the raw measurements tab. The scope radios and the point and parameter selectors form a
 * MeasureSelection; DoRefreshOnglet0 reads the list and the chart for it over the window's period,
 * and the list's current row drives the chart's selection marker. m_quiet, held by a QuietScope
 * while the list opens or is exported, stops row moves from redrawing that marker. The
 * recalculation buttons rerun the computations for the period, refresh this tab and flag every
 * other tab for refresh.
 */
#include "consultation/ui/PageMesures.h"

#include "consultation/core/Actions.h"
#include "consultation/ui/Affichage.h"
#include "consultation/ui/Charts.h"
#include "consultation/ui/EvtCom.h"
#include "consultation/ui/Grids.h"
#include "consultation/ui/Legendes.h"
#include "plant/ui/IndicatorChart.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QXYSeries>

namespace quendal {

using namespace consultation;

namespace {

// Format applied to the value and limit columns while "Formaté" is checked.
const QString kFormat = QStringLiteral("#,###,##0.00");

const std::vector<GridColumn> kColumns{
    {"DATE_MESURE", "Date", 70, Qt::AlignCenter},
    {"OUVRAGEC", "Ouvrage", 100, Qt::AlignCenter},
    {"PMO_LIBELLE", "Point de mesure", 212, Qt::AlignLeft},
    {"LIB_LONG", "Paramètre", 240, Qt::AlignLeft},
    {"SIGNE", " ", 30, Qt::AlignCenter},
    {"VALEUR", "Valeur", 100, Qt::AlignRight},
    {"LIB_UNITE", "Unité", 100, Qt::AlignLeft},
    {"LIB_FINALITE", "Finalité", 180, Qt::AlignLeft},
    {"LIB_QUALIF", "Qualification", 233, Qt::AlignLeft},
    {"NOMMETHODE", "Méthode", 234, Qt::AlignLeft},
    {"LBFRACTIONANALYSEE", "Fraction analysée", 234, Qt::AlignLeft},
    {"LIB_STATUT", "Statut", 234, Qt::AlignLeft},
    {"LDANA", "Limite de detection", 150, Qt::AlignRight},
    {"LQANA", "Limite de quantification", 150, Qt::AlignRight},
    {"LSANA", "Limite de saturation", 150, Qt::AlignRight},
    {"LABO", "Laboratoire", 250, Qt::AlignLeft},
    {"PROD", "Producteur", 250, Qt::AlignLeft},
    {"MNEMONIQUE", "Code remarque", 170, Qt::AlignLeft},
};

} // namespace

TPageMesures::TPageMesures(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    // The header supplies the code lists behind both selectors; selection() reads its codes back
    // from the same lists.
    const PlantHeader& h = w.header();

    // The scope and the selectors.
    auto* Panneau3 = new QWidget(this);
    RadioStation = new QRadioButton(QStringLiteral("Station"), Panneau3);
    RadioSyst = new QRadioButton(QStringLiteral("Système de collecte"), Panneau3);
    RadioTous = new QRadioButton(QStringLiteral("Tous"), Panneau3);
    // Tous is the default scope.
    RadioTous->setChecked(true);
    auto* scope = new QVBoxLayout(Panneau3);
    scope->setContentsMargins(4, 0, 4, 0);
    scope->setSpacing(0);
    for (QRadioButton* r : {RadioStation, RadioSyst, RadioTous})
        scope->addWidget(r);
    SelectionPointMesure = selectorCombo(this, 8, QStringLiteral("Choix du point de mesure affiché"), h.points);
    BoutonTousSelectionPointMesure = new QPushButton(QStringLiteral("Tous"), this);
    SelectionParametre = selectorCombo(this, 5, QStringLiteral("Choix du paramètre affiché"), h.parametres);
    BoutonTousSelectionParametre = new QPushButton(QStringLiteral("Tous"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(Panneau3);
    top->addWidget(selectorGroup(this, QStringLiteral(" Point de mesure "), SelectionPointMesure,
                                 BoutonTousSelectionPointMesure),
                   1);
    top->addWidget(selectorGroup(this, QStringLiteral(" Paramètre "), SelectionParametre,
                                 BoutonTousSelectionParametre),
                   1);

    // The chart and its buttons.
    GrapheGeneral = rawMeasuresChart(w.chartHint(), this);
    GrapheGeneral->setFixedHeight(220);
    BoutonCopierGraphe = new QPushButton(QStringLiteral("Copier le graphique dans le presse papier"), this);
    BoutonCopierDonnees = new QPushButton(QStringLiteral("Copier les données dans le presse papier"), this);
    BoutonExportation = new QPushButton(QStringLiteral("Exportation"), this);
    BoutonLegende2 = new QPushButton(QStringLiteral("Légende"), this);
    BoutonCalculNGL = new QPushButton(QStringLiteral("Recalcul NGL"), this);
    BoutonDiagnostic = new QPushButton(QStringLiteral("Contrôle de cohérence des données"), this);
    BoutonAideDiagnostic = new QPushButton(QStringLiteral("?"), this);
    // The coherence buttons are hidden, though their handlers are still connected below.
    BoutonDiagnostic->hide();
    BoutonAideDiagnostic->hide();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BoutonCopierGraphe, BoutonCopierDonnees, BoutonExportation, BoutonLegende2,
                           BoutonCalculNGL, BoutonDiagnostic, BoutonAideDiagnostic})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(GrapheGeneral, 1);
    middle->addLayout(buttons);

    // The list.
    GroupeListeMesure = new QGroupBox(measureCountCaption(0), this);
    RequeteListeMesure = new db::Query(dataConnection(), QString(), this);
    DBToolsEauBrute = new TDBToolsUni(this);
    GrilleListeMesure = consultationGrid(GroupeListeMesure, RequeteListeMesure, DBToolsEauBrute, 16, false);
    setGridColumns(GrilleListeMesure, RequeteListeMesure, kColumns, {QStringLiteral("SIGNE")});
    w.gridLayouts().add(GrilleListeMesure, QStringLiteral("AS_List_MB.dat"));
    BoutonForcerRecalcul = new QPushButton(QStringLiteral("Recalcul pour la station et la période en cours"),
                                           GroupeListeMesure);
    RadioFormateMB = new QRadioButton(QStringLiteral("Formaté"), GroupeListeMesure);
    RadioNonFormateMB = new QRadioButton(QStringLiteral("Non-formaté"), GroupeListeMesure);
    RadioFormateMB->setChecked(true);
    // The group makes the two format radios exclusive of each other alone.
    auto* formats = new QButtonGroup(this);
    formats->addButton(RadioFormateMB);
    formats->addButton(RadioNonFormateMB);
    auto* under = new QHBoxLayout;
    under->addWidget(BoutonForcerRecalcul);
    under->addStretch();
    under->addWidget(RadioFormateMB);
    under->addWidget(RadioNonFormateMB);
    auto* list = new QVBoxLayout(GroupeListeMesure);
    list->setContentsMargins(4, 2, 4, 4);
    list->addWidget(GrilleListeMesure, 1);
    list->addLayout(under);
    LabelInfo2 = new QLabel(QStringLiteral("Pour info : -1.00 pour les colonnes de flux et 0.00 pour les colonnes de "
                                           "rendement signifient \"calcul impossible\""),
                            this);
    QFont italic = LabelInfo2->font();
    italic.setItalic(true);
    LabelInfo2->setFont(italic);
    LabelInfo2->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(GroupeListeMesure, 1);
    layout->addWidget(LabelInfo2);

    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Edition and rights.
    if (w.mainEdition())
        BoutonCalculNGL->hide();
    // Outside admin, recalculation follows GetAdmin2 and NGL recalculation is always disabled; in
    // the main edition the NGL button is hidden whatever the rights.
    if (!GetAdmin()) {
        BoutonForcerRecalcul->setEnabled(GetAdmin2());
        BoutonCalculNGL->setEnabled(false);
    }

    // Handlers.
    for (QRadioButton* r : {RadioStation, RadioSyst, RadioTous})
        connect(r, &QRadioButton::clicked, this, guardedSlot(&w, [this] { DoRefreshOnglet0(); }));
    // activated fires only on a user's choice, so the Tous buttons, which change the index in
    // code, call the refresh themselves.
    connect(SelectionPointMesure, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet0(); }));
    connect(SelectionParametre, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet0(); }));
    connect(BoutonTousSelectionPointMesure, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                // Index -1 leaves the combo with no item chosen, so the refresh reads with no
                // point chosen.
                SelectionPointMesure->setCurrentIndex(-1);
                DoRefreshOnglet0();
            }));
    connect(BoutonTousSelectionParametre, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                SelectionParametre->setCurrentIndex(-1);
                DoRefreshOnglet0();
            }));
    // Each open reapplies the display formats, so a new statement never loses them.
    connect(RequeteListeMesure, &db::Dataset::opened, this, [this] { applyFormats(); });
    // Each row move is passed to the chart marker, unless m_quiet is set.
    connect(RequeteListeMesure, &db::Dataset::currentRowChanged, this, [this] { RequeteListeMesureAfterScroll(); });
    connect(RadioFormateMB, &QRadioButton::clicked, this, [this] { applyFormats(); });
    connect(RadioNonFormateMB, &QRadioButton::clicked, this, [this] { applyFormats(); });
    colourByFinality(GrilleListeMesure, RequeteListeMesure, QStringLiteral("LIB_QUALIF"), QStringLiteral("Incorrecte"));
    connect(GrilleListeMesure, &QAbstractItemView::doubleClicked, this,
            guardedSlot(&w, [this] { GrilleListeMesureDblClick(); }));
    connect(BoutonExportation, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonExportationClick(); }));
    connect(BoutonForcerRecalcul, &QPushButton::clicked, this,
            guardedSlot(&w, [this] { BoutonForcerRecalculClick(); }));
    connect(BoutonCalculNGL, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonCalculNGLClick(); }));
    connect(BoutonDiagnostic, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonDiagnosticClick(); }));
    connect(BoutonAideDiagnostic, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                TFicheAideCoherence help(&window());
                help.exec();
            }));
    connect(BoutonLegende2, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                TFicheLegendeFin legend(&window());
                legend.exec();
            }));
    // Both copy buttons stay disabled until a refresh draws the chart.
    connect(BoutonCopierGraphe, &QPushButton::clicked, GrapheGeneral, &TIndicatorChart::GraphToClipBoard);
    connect(BoutonCopierDonnees, &QPushButton::clicked, GrapheGeneral, &TIndicatorChart::GraphToClipBoardData);
    BoutonCopierGraphe->setEnabled(false);
    BoutonCopierDonnees->setEnabled(false);
}

// The scope is taken from the radios in order Station, Système, then Tous; the point is stored as
// an int only when a code is selected, and the parameter is stored as the code, possibly empty.
MeasureSelection TPageMesures::selection() const
{
    const PlantHeader& h = window().header();
    MeasureSelection s;
    s.scope = RadioStation->isChecked() ? Scope::Station : RadioSyst->isChecked() ? Scope::Systeme : Scope::Tous;
    const QString point = selectedCode(SelectionPointMesure, h.points);
    if (!point.isEmpty())
        s.point = point.toInt();
    s.param = selectedCode(SelectionParametre, h.parametres);
    return s;
}

// Without a current row the result stays invalid, which the chart marker helpers check.
CurrentRow TPageMesures::currentRow() const
{
    CurrentRow r;
    if (RequeteListeMesure->currentRow() < 0)
        return r;
    r.valid = true;
    r.date = currentValue(RequeteListeMesure, QStringLiteral("DATE_MESURE")).toDate();
    r.libLong = currentValue(RequeteListeMesure, QStringLiteral("LIB_LONG")).toString();
    r.fraction = currentValue(RequeteListeMesure, QStringLiteral("LBFRACTIONANALYSEE")).toString();
    r.valeur = currentValue(RequeteListeMesure, QStringLiteral("VALEUR")).toDouble();
    return r;
}

// Order: the default statement, the quiet open, the caption, then the chart, read after the open
// so currentRow gives the row the query made current.
void TPageMesures::DoRefreshOnglet0()
{
    TFicheConsultationAnalyse& w = window();
    const MeasureSelection s = selection();
    const Period period = w.period();
    setDefaultStatement(DBToolsEauBrute, RequeteListeMesure, rawMeasuresDefault(w.step(), w.sySandre(), s.scope));
    {
        // The chart is drawn below, with the first row's marker.
        const QuietScope quiet(m_quiet);
        openStatement(RequeteListeMesure, rawMeasures(w.step(), w.sySandre(), s, period));
    }
    GroupeListeMesure->setTitle(measureCountCaption(RequeteListeMesure->rowCount()));

    const ChartPoints chart = readRawChart(dataConnection(), w.step(), w.sySandre(), s, period, currentRow());
    showChart(GrapheGeneral, chart, chartAxis(period));
    BoutonCopierGraphe->setEnabled(chart.drawn());
    BoutonCopierDonnees->setEnabled(chart.drawn());
    w.flags().clear(RefreshOnglet0);
}

// Does nothing while the query is closed; the date format is reapplied on every call.
void TPageMesures::applyFormats()
{
    if (!RequeteListeMesure->isOpen())
        return;
    RequeteListeMesure->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    // Set, and empty: the value as stored.
    const QString format = RadioFormateMB->isChecked() ? kFormat : QStringLiteral("");
    for (const char* field : {"VALEUR", "LSANA", "LDANA", "LQANA"})
        RequeteListeMesure->setDisplayFormat(QString::fromLatin1(field), format);
}

// Skipped while quiet or while the chart has no AS points, since there is then nothing to mark.
void TPageMesures::RequeteListeMesureAfterScroll()
{
    if (m_quiet || GrapheGeneral->series(kSeriesAS)->count() == 0)
        return;
    setChartSeries(GrapheGeneral, kSeriesSelect, rawSelectPoint(currentRow()));
}

// Only rows whose TYPE_OUVRAGE_LOC is "3" and whose parameter is neither 1552 nor 1553 open the
// event and comment window, for the row's step, parameter, finality and date.
void TPageMesures::GrilleListeMesureDblClick()
{
    if (RequeteListeMesure->currentRow() < 0)
        return;
    const QString param = currentValue(RequeteListeMesure, QStringLiteral("CODE_PARAM")).toString();
    if (currentValue(RequeteListeMesure, QStringLiteral("TYPE_OUVRAGE_LOC")).toString() != QLatin1String("3")
        || param == QLatin1String("1552") || param == QLatin1String("1553"))
        return;
    TFicheEvtCom detail(&window(), window().step(), param,
                        currentValue(RequeteListeMesure, QStringLiteral("FINALITE")).toString(),
                        currentValue(RequeteListeMesure, QStringLiteral("DATE_MESURE")).toDate());
    detail.exec();
}

void TPageMesures::BoutonExportationClick()
{
    // Walking the rows moves no chart marker.
    const QuietScope quiet(m_quiet);
    // The sheet title carries the window's title, e.g. "Mesures brutes (…)".
    DBToolsEauBrute->SetTitreExcel(QStringLiteral("Mesures brutes (%1)").arg(window().windowTitle()));
    DBToolsEauBrute->OpenOffice = globals().DoOpenOffice;
    DBToolsEauBrute->Imprimer(true, false);
}

// This tab is refreshed directly, then every other tab is flagged so each rereads the recomputed
// data when next shown.
void TPageMesures::afterRecalculation()
{
    DoRefreshOnglet0();
    window().flags().setAllExcept(RefreshOnglet0);
}

// Order: regulatory points, their results, the window's calculation flag, then the global
// calculation with true; afterRecalculation runs once the wait cursor is gone.
void TPageMesures::BoutonForcerRecalculClick()
{
    const Period p = window().period();
    const ConsultationComputations& c = consultationComputations();
    {
        ButtonBack back(BoutonForcerRecalcul);
        WaitCursor wait;
        c.regulatoryPoints(window().step(), p.debut, p.fin);
        c.regulatoryPointsRes(window().step(), p.debut, p.fin);
        window().setDoCalc();
        c.calculGlobal(window().step(), QString(), p.debut, p.fin, true);
    }
    afterRecalculation();
}

// Recomputes NGL first, then the global calculation with false, and reloads through the same path
// as the full recalculation.
void TPageMesures::BoutonCalculNGLClick()
{
    const Period p = window().period();
    const ConsultationComputations& c = consultationComputations();
    {
        ButtonBack back(BoutonCalculNGL);
        WaitCursor wait;
        c.recalculNGL(window().step(), p.debut, p.fin);
        window().setDoCalc();
        c.calculGlobal(window().step(), QString(), p.debut, p.fin, false);
    }
    afterRecalculation();
}

// The shared global memo is cleared and filled by the coherence check; the window is raised, and a
// dialog opens only when the joined text has something besides whitespace.
void TPageMesures::BoutonDiagnosticClick()
{
    const Period p = window().period();
    QStringList& memo = globals().aMemo;
    memo.clear();
    consultationComputations().coherence(window().step(), p.debut, p.fin, memo);
    window().raise();
    const QString text = memo.join(QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
        return;
    TFicheAffichageDiag diag(&window(), text);
    diag.exec();
}

} // namespace quendal
