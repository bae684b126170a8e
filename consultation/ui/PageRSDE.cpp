/*
 * Builds the RSDE tab: three views chosen by radio buttons, over four queries, each query with its
 * own grid and export tool. The requirements view has two grids, local and national, and a second
 * pair of radios switches between them. view() turns the checked radio into 1, 2 or 3, and
 * refreshFlag, refresh, visibleGrid and the export all key on that number. RadioRSDEClick shows
 * the widgets of the new view and rereads it only when the window's flag for that view is set.
 * Each DoRefreshOnglet9_n gives its export tools their default statement, opens its query for the
 * window's step and period, and clears its own flag.
 */
#include "consultation/ui/PageRSDE.h"

#include "consultation/core/Actions.h"
#include "consultation/core/Rsde.h"
#include "consultation/ui/DetailsRSDE.h"
#include "consultation/ui/EvtCom.h"
#include "consultation/ui/Grids.h"
#include "consultation/ui/Legendes.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Two-decimal display format for the raw VALEUR and LQANA fields and for every requirement value
// field, bare or "_EU".
const QString kFormat = QStringLiteral("#,###,##0.00");
// Display format for every date field of the raw and requirement queries.
const QString kDate = QStringLiteral("DD/MM/YYYY");

// Columns of the raw grid, each given as field, caption, width and alignment, in display order.
const std::vector<GridColumn> kRawColumns{
    {QStringLiteral("DATE_MESURE"), QStringLiteral("Date de prélèvement"), 80, Qt::AlignCenter},
    {QStringLiteral("DHANALYSE"), QStringLiteral("Date de l'analyse"), 80, Qt::AlignCenter},
    {QStringLiteral("PRELEV"), QStringLiteral("Préleveur"), 200, Qt::AlignLeft},
    {QStringLiteral("PMO_LIBELLE"), QStringLiteral("Point de mesure"), 140, Qt::AlignLeft},
    {QStringLiteral("LABO"), QStringLiteral("Laboratoire"), 200, Qt::AlignLeft},
    {QStringLiteral("PROD"), QStringLiteral("Producteur"), 200, Qt::AlignLeft},
    {QStringLiteral("DHRECHANT"), QStringLiteral("Date de reception des échantillons"), 90, Qt::AlignCenter},
    {QStringLiteral("FAMILLE"), QStringLiteral("Famille"), 120, Qt::AlignLeft},
    {QStringLiteral("LIB_COURT"), QStringLiteral("Paramètre"), 120, Qt::AlignLeft},
    {QStringLiteral("SUBSTANCES"), QStringLiteral("Substance"), 120, Qt::AlignLeft},
    {QStringLiteral("CODE_PARAM"), QStringLiteral("Code Sandre"), 60, Qt::AlignCenter},
    {QStringLiteral("VALEUR"), QStringLiteral("Valeur"), 80, Qt::AlignRight},
    {QStringLiteral("UNITE"), QStringLiteral("Unité de mesure"), 90, Qt::AlignCenter},
    {QStringLiteral("QUALIFICATION"), QStringLiteral("Qualification"), 110, Qt::AlignLeft},
    {QStringLiteral("LBFRACTIONANALYSEE"), QStringLiteral("Fraction analysée"), 100, Qt::AlignLeft},
    {QStringLiteral("STAT"), QStringLiteral("Statut"), 100, Qt::AlignCenter},
    {QStringLiteral("LQANA"), QStringLiteral("Limite de quantification"), 90, Qt::AlignRight},
    {QStringLiteral("REMARQUE"), QStringLiteral("Code remarque"), 160, Qt::AlignLeft},
    {QStringLiteral("INCERTANA"), QStringLiteral("Incertitude de l’analyse"), 110, Qt::AlignRight},
    {QStringLiteral("AGREMENT"), QStringLiteral("Agrément de l'analyse"), 110, Qt::AlignLeft},
    {QStringLiteral("ACCREANALYSE"), QStringLiteral("Accréditation analyse"), 110, Qt::AlignCenter},
    {QStringLiteral("ACCREPRELEVEMENT"), QStringLiteral("Accréditation prélèvement"), 110, Qt::AlignCenter},
    {QStringLiteral("NOMMETHODE"), QStringLiteral("Méthode"), 141, Qt::AlignLeft},
};

// Value fields of the requirement queries; the constructor formats each of them both bare and with
// "_EU", so one loop covers the local and the national query.
const char* const kValues[] = {"CONCENTRATION", "DEBIT_ENTREE", "FLUX_ENTREE", "DEBIT_SORTIE", "FLUX_SORTIE",
                               "RENDEMENT"};

// Columns of one requirements grid. Date, code, name and unit are shared; with national true the
// six value fields take "_EU", so FLUX_ENTREE becomes FLUX_ENTREE_EU. Grid 2 is built with false
// and grid 4 with true.
std::vector<GridColumn> requirementColumns(bool national)
{
    const QString eu = national ? QStringLiteral("_EU") : QString();
    return {
        {QStringLiteral("DATE_MESURE"), QStringLiteral("Date mesure"), 80, Qt::AlignCenter},
        {QStringLiteral("CODE_PARAM"), QStringLiteral("Code paramètre"), 69, Qt::AlignCenter},
        {QStringLiteral("LIB_COURT"), QStringLiteral("Nom paramètre"), 120, Qt::AlignLeft},
        {QStringLiteral("LIBELLE"), QStringLiteral("Unité"), 120, Qt::AlignCenter},
        {QStringLiteral("CONCENTRATION") + eu, QStringLiteral("Concentration"), 90, Qt::AlignRight},
        {QStringLiteral("DEBIT_ENTREE") + eu, QStringLiteral("Débit entrée (m3/j)"), 90, Qt::AlignRight},
        {QStringLiteral("FLUX_ENTREE") + eu, QStringLiteral("Flux entrée (kg/j)"), 90, Qt::AlignRight},
        {QStringLiteral("DEBIT_SORTIE") + eu, QStringLiteral("Débit sortie (m3/j)"), 90, Qt::AlignRight},
        {QStringLiteral("FLUX_SORTIE") + eu, QStringLiteral("Flux sortie (kg/j)"), 90, Qt::AlignRight},
        {QStringLiteral("RENDEMENT") + eu, QStringLiteral("Rendement (%)"), 90, Qt::AlignRight},
    };
}

// Columns of the synthesis grid: one row per year and parameter, with its significance and its
// counts of entry and exit values.
const std::vector<GridColumn> kSynthesisColumns{
    {QStringLiteral("ANNEE"), QStringLiteral("Année"), 60, Qt::AlignCenter},
    {QStringLiteral("SUBSTANCES"), QStringLiteral("Substance"), 120, Qt::AlignLeft},
    {QStringLiteral("FAMILLE"), QStringLiteral("Famille"), 80, Qt::AlignCenter},
    {QStringLiteral("CODE_PARAM"), QStringLiteral("Code Sandre"), 60, Qt::AlignCenter},
    {QStringLiteral("LIB_COURT"), QStringLiteral("Paramètre"), 130, Qt::AlignLeft},
    {QStringLiteral("LIB_LIBELLE"), QStringLiteral("Caractère significatif"), 80, Qt::AlignCenter},
    {QStringLiteral("CAUSE"), QStringLiteral("Commentaire significativité"), 160, Qt::AlignLeft},
    {QStringLiteral("NB_VAL_E"), QStringLiteral("Nombre de valeur (Entrée)"), 120, Qt::AlignRight},
    {QStringLiteral("NB_VAL_S"), QStringLiteral("Nombre de valeur (Sortie)"), 120, Qt::AlignRight},
};

// Group box titles indexed by view() - 1. They are decoded as UTF-8 because they carry accented
// letters, and the padding spaces keep the title clear of the frame.
const char* const kCaptions[] = {" Mesures brutes ", " Exigences de l'arrêté du 21/07/2015 ",
                                 " Synthèse des résultats "};

} // namespace

// Builds every widget, query and grid of the three views up front; showing a view later only
// toggles visibility and reads data.
TPageRSDE::TPageRSDE(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    RadioRSDE1 = new QRadioButton(QStringLiteral("Mesures brutes"), this);
    RadioRSDE2 = new QRadioButton(QStringLiteral("Exigences de l'arrêté du 21/07/2015"), this);
    RadioRSDE3 = new QRadioButton(QStringLiteral("Synthèse des résultats"), this);
    RadioRSDE1->setChecked(true);
    PanelRSDE = new QWidget(this);
    RadioLocale3 = new QRadioButton(QStringLiteral("Conformité locale"), PanelRSDE);
    RadioEuropenne3 = new QRadioButton(QStringLiteral("Conformité Nationale"), PanelRSDE);
    // National is the default, so the first time the requirements view is shown it displays grid
    // 4.
    RadioEuropenne3->setChecked(true);
    // One above the other, as on the results tab: beside the three views
    // and the two buttons, side by side they would not fit the window. Their
    // room is kept while the other views hide them, so that the list does
    // not move.
    auto* panel = new QVBoxLayout(PanelRSDE);
    panel->setContentsMargins(8, 0, 8, 0);
    panel->setSpacing(0);
    panel->addWidget(RadioLocale3);
    panel->addWidget(RadioEuropenne3);
    QSizePolicy kept = PanelRSDE->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    PanelRSDE->setSizePolicy(kept);
    BoutonLegendeRSDE = new QPushButton(QStringLiteral("Légende"), this);
    BoutonExportRSDE = new QPushButton(QStringLiteral("Exportation"), this);
    auto* views = new QWidget(this);
    auto* v = new QHBoxLayout(views);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(RadioRSDE1);
    v->addWidget(RadioRSDE2);
    v->addWidget(RadioRSDE3);
    auto* top = new QHBoxLayout;
    top->addWidget(views);
    top->addWidget(PanelRSDE);
    top->addStretch();
    top->addWidget(BoutonLegendeRSDE);
    top->addWidget(BoutonExportRSDE);

    GroupeRSDE = new QGroupBox(QStringLiteral(" Liste des mesures RSDE "), this);
    // The four queries start with no statement; each refresh sets one. RequeteRSDE2 holds the
    // local requirements, RequeteRSDE4 the national ones and RequeteRSDE3 the synthesis.
    RequeteRSDE1 = new db::Query(dataConnection(), QString(), this);
    RequeteRSDE2 = new db::Query(dataConnection(), QString(), this);
    RequeteRSDE3 = new db::Query(dataConnection(), QString(), this);
    RequeteRSDE4 = new db::Query(dataConnection(), QString(), this);
    DBToolsRSDE1 = new TDBToolsUni(this);
    DBToolsRSDE2 = new TDBToolsUni(this);
    DBToolsRSDE3 = new TDBToolsUni(this);
    DBToolsRSDE4 = new TDBToolsUni(this);
    DBToolsRSDE3->SetMapField({QStringLiteral("B.FAMILLE=FAMILLE")});
    // Each grid sits in the shared group box and pairs one query with its own export tools, so the
    // export in BoutonExportRSDEClick only has to pick the tools.
    GrilleRSDE1 = consultationGrid(GroupeRSDE, RequeteRSDE1, DBToolsRSDE1, 48, false);
    GrilleRSDE2 = consultationGrid(GroupeRSDE, RequeteRSDE2, DBToolsRSDE2, 48, false);
    GrilleRSDE3 = consultationGrid(GroupeRSDE, RequeteRSDE3, DBToolsRSDE3, 48, false);
    GrilleRSDE4 = consultationGrid(GroupeRSDE, RequeteRSDE4, DBToolsRSDE4, 48, false);
    setGridColumns(GrilleRSDE1, RequeteRSDE1, kRawColumns);
    setGridColumns(GrilleRSDE2, RequeteRSDE2, requirementColumns(false));
    setGridColumns(GrilleRSDE4, RequeteRSDE4, requirementColumns(true));
    setGridColumns(GrilleRSDE3, RequeteRSDE3, kSynthesisColumns);

    // Display formats, kept across every reopening.
    for (const char* field : {"DATE_MESURE", "DHANALYSE", "DHRECHANT"})
        RequeteRSDE1->setDisplayFormat(QString::fromLatin1(field), kDate);
    // Raw values and quantification limits take two decimals; the dates were set just above.
    RequeteRSDE1->setDisplayFormat(QStringLiteral("VALEUR"), kFormat);
    RequeteRSDE1->setDisplayFormat(QStringLiteral("LQANA"), kFormat);
    // Both requirement queries take both the bare and the "_EU" formats, so neither depends on
    // which set of fields its statement returns.
    for (db::Query* q : {RequeteRSDE2, RequeteRSDE4}) {
        q->setDisplayFormat(QStringLiteral("DATE_MESURE"), kDate);
        for (const char* field : kValues) {
            q->setDisplayFormat(QString::fromLatin1(field), kFormat);
            q->setDisplayFormat(QString::fromLatin1(field) + QStringLiteral("_EU"), kFormat);
        }
    }
    // The counts of values are integers, shown without decimals.
    RequeteRSDE3->setDisplayFormat(QStringLiteral("NB_VAL_E"), QStringLiteral("#,###,##0"));
    RequeteRSDE3->setDisplayFormat(QStringLiteral("NB_VAL_S"), QStringLiteral("#,###,##0"));

    // The raw values by finality, in italics when their qualification
    // leaves them out; the requirements by their compliance.
    GrilleRSDE1->OnDrawColumnCell = [this](TEnhancedDBGrid::CellDrawContext& cell) {
        // Selected cells keep the selection colour. FINALITE 1 gets the palette's base colour and
        // 11 a light red; any other value, or one that is not a number (ok false), keeps the
        // grid's default.
        if (!cell.selected) {
            bool ok = false;
            const int finalite = RequeteRSDE1->value(cell.row, QStringLiteral("FINALITE")).toString().toInt(&ok);
            if (ok && finalite == 1)
                cell.background = QApplication::palette().color(QPalette::Base);
            else if (ok && finalite == 11)
                cell.background = QColor(255, 171, 171);
        }
        // The italic test runs for selected cells too: QUALIF "2" is italic whether or not the row
        // is selected.
        cell.font.setItalic(RequeteRSDE1->value(cell.row, QStringLiteral("QUALIF")).toString() == QLatin1String("2"));
    };
    // Factory for a painter bound to one query and one compliance field, so grids 2 and 4 share
    // the code and differ only in CONFORM and CONFORM_EU. An invalid colour leaves the background
    // as it is.
    const auto compliance = [](db::Query* query, const QString& field) {
        return [query, field](TEnhancedDBGrid::CellDrawContext& cell) {
            const QColor colour =
                complianceColour(complianceOf(query->value(cell.row, field).toString()), cell.selected);
            if (colour.isValid())
                cell.background = colour;
        };
    };
    GrilleRSDE2->OnDrawColumnCell = compliance(RequeteRSDE2, QStringLiteral("CONFORM"));
    GrilleRSDE4->OnDrawColumnCell = compliance(RequeteRSDE4, QStringLiteral("CONFORM_EU"));

    // The recalculation button lives in the group box and is shown only in the synthesis view (see
    // RadioRSDEClick).
    BoutonRecalcul4 = new QPushButton(QStringLiteral("Recalcul pour la station et la période en cours"), GroupeRSDE);
    auto* inner = new QVBoxLayout(GroupeRSDE);
    inner->setContentsMargins(4, 2, 4, 4);
    // All four grids are stacked with the same stretch; the visibility rules leave exactly one
    // shown at a time, so it takes the full height.
    for (TEnhancedDBGrid* g : {GrilleRSDE1, GrilleRSDE2, GrilleRSDE4, GrilleRSDE3})
        inner->addWidget(g, 1);
    inner->addWidget(BoutonRecalcul4, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addWidget(GroupeRSDE, 1);
    // findChildren searches recursively, so this also reaches BoutonRecalcul4 inside the group
    // box: no button here is auto-default.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Admins keep the recalculation enabled; everyone else gets it only when GetAdmin2() is true.
    if (!GetAdmin())
        BoutonRecalcul4->setEnabled(GetAdmin2());
    // The raw view at start, with nothing read yet.
    GrilleRSDE2->hide();
    GrilleRSDE3->hide();
    GrilleRSDE4->hide();
    PanelRSDE->hide();
    BoutonLegendeRSDE->hide();
    BoutonRecalcul4->hide();
    // Index 0 is view 1's caption.
    GroupeRSDE->setTitle(QString::fromUtf8(kCaptions[0]));

    // clicked fires on user clicks, not on setChecked, so the start-up checks above trigger no
    // refresh.
    for (QRadioButton* r : {RadioRSDE1, RadioRSDE2, RadioRSDE3})
        connect(r, &QRadioButton::clicked, this, guardedSlot(&w, [this] { RadioRSDEClick(); }));
    for (QRadioButton* r : {RadioLocale3, RadioEuropenne3})
        connect(r, &QRadioButton::clicked, this, guardedSlot(&w, [this] { RadioRSDELocNatClick(); }));
    // Grids 1, 2 and 4 share one handler, which reads from whichever grid is visible. The
    // synthesis grid opens a different detail.
    for (TEnhancedDBGrid* g : {GrilleRSDE1, GrilleRSDE2, GrilleRSDE4})
        connect(g, &QAbstractItemView::doubleClicked, this, guardedSlot(&w, [this] { GrillesRSDEDblClick(); }));
    connect(GrilleRSDE3, &QAbstractItemView::doubleClicked, this, guardedSlot(&w, [this] { GrilleRSDE3DblClick(); }));
    connect(BoutonExportRSDE, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonExportRSDEClick(); }));
    connect(BoutonRecalcul4, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonRecalcul4Click(); }));
    // A modal legend on the stack, destroyed when it closes.
    connect(BoutonLegendeRSDE, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                TFicheLegende legend(&window());
                legend.exec();
            }));
}

// Falls through to 3 when neither of the first two radios is checked.
int TPageRSDE::view() const
{
    if (RadioRSDE1->isChecked())
        return 1;
    return RadioRSDE2->isChecked() ? 2 : 3;
}

// The refresh flag of this tab for the view now checked, so the window tracks each view as stale
// on its own.
std::optional<Flag> TPageRSDE::refreshFlag() const
{
    return flagOfTab(TabRSDE, view());
}

// Rereads only the view now shown; the others stay stale until they are shown.
void TPageRSDE::refresh()
{
    switch (view()) {
    case 1: DoRefreshOnglet9_1(); break;
    case 2: DoRefreshOnglet9_2(); break;
    default: DoRefreshOnglet9_3(); break;
    }
}

// The export tools get their default statement before the query opens. Clearing RefreshOnglet9_1
// at the end keeps RadioRSDEClick from rereading it the next time the view is shown.
void TPageRSDE::DoRefreshOnglet9_1()
{
    TFicheConsultationAnalyse& w = window();
    setDefaultStatement(DBToolsRSDE1, RequeteRSDE1, rsdeRawMeasuresDefault(w.step(), w.header().dep));
    openStatement(RequeteRSDE1, rsdeRawMeasures(w.step(), w.header().dep, w.period()));
    w.flags().clear(RefreshOnglet9_1);
}

// Opens the local and national queries together under one flag, so switching between them in
// RadioRSDELocNatClick needs no reread.
void TPageRSDE::DoRefreshOnglet9_2()
{
    TFicheConsultationAnalyse& w = window();
    setDefaultStatement(DBToolsRSDE2, RequeteRSDE2, rsdeRequirementsDefault(w.step(), false));
    setDefaultStatement(DBToolsRSDE4, RequeteRSDE4, rsdeRequirementsDefault(w.step(), true));
    openStatement(RequeteRSDE2, rsdeRequirements(w.step(), false, w.period()));
    openStatement(RequeteRSDE4, rsdeRequirements(w.step(), true, w.period()));
    w.flags().clear(RefreshOnglet9_2);
}

// The synthesis depends only on the step and the period.
void TPageRSDE::DoRefreshOnglet9_3()
{
    TFicheConsultationAnalyse& w = window();
    setDefaultStatement(DBToolsRSDE3, RequeteRSDE3, rsdeSynthesisDefault(w.step()));
    openStatement(RequeteRSDE3, rsdeSynthesis(w.step(), w.period()));
    w.flags().clear(RefreshOnglet9_3);
}

// In view 2 this follows the same radio as RadioRSDELocNatClick, so the grid returned is the one
// on screen.
TEnhancedDBGrid* TPageRSDE::visibleGrid() const
{
    switch (view()) {
    case 1: return GrilleRSDE1;
    case 2: return RadioLocale3->isChecked() ? GrilleRSDE2 : GrilleRSDE4;
    default: return GrilleRSDE3;
    }
}

// The view is read once. RadioRSDELocNatClick runs first and sets grids 2 and 4 for the new view,
// then the rest is shown or hidden. In view 2, for example, the caption becomes kCaptions[1] and
// only the panel and legend appear. Data is reread only if its flag is still set.
void TPageRSDE::RadioRSDEClick()
{
    const int shown = view();
    RadioRSDELocNatClick();
    GrilleRSDE1->setVisible(shown == 1);
    GrilleRSDE3->setVisible(shown == 3);
    PanelRSDE->setVisible(shown == 2);
    BoutonLegendeRSDE->setVisible(shown == 2);
    BoutonRecalcul4->setVisible(shown == 3);
    GroupeRSDE->setTitle(QString::fromUtf8(kCaptions[shown - 1]));
    // An empty flag means the view has nothing to reread.
    const std::optional<Flag> flag = refreshFlag();
    if (flag && window().flags().isSet(*flag)) {
        WaitCursor wait;
        refresh();
    }
}

// Outside view 2 both requirement grids are hidden, whichever radio is checked.
void TPageRSDE::RadioRSDELocNatClick()
{
    const bool requirements = view() == 2;
    GrilleRSDE2->setVisible(requirements && RadioLocale3->isChecked());
    GrilleRSDE4->setVisible(requirements && RadioEuropenne3->isChecked());
}

// Returns without a dialog when the visible grid has no dataset, or its dataset is closed or has
// no current row.
void TPageRSDE::GrillesRSDEDblClick()
{
    const db::Dataset* ds = visibleGrid()->dataset();
    if (!ds || !ds->isOpen() || ds->currentRow() < 0)
        return;
    const QString param = currentValue(ds, QStringLiteral("CODE_PARAM")).toString();
    if (param == QLatin1String("1552"))
        return; // a flow: no day's detail
    // The day's detail is opened from the current row's parameter code, finality and measurement
    // date.
    TFicheEvtCom detail(&window(), window().step(), param, currentValue(ds, QStringLiteral("FINALITE")).toString(),
                        currentValue(ds, QStringLiteral("DATE_MESURE")).toDate());
    detail.exec();
}

// Opens the significance detail for the row's parameter and year; it needs an open query and a
// current row.
void TPageRSDE::GrilleRSDE3DblClick()
{
    if (!RequeteRSDE3->isOpen() || RequeteRSDE3->currentRow() < 0)
        return;
    TFicheDetailsRSDE detail(&window(), window().step(),
                             currentValue(RequeteRSDE3, QStringLiteral("CODE_PARAM")).toString(),
                             currentValue(RequeteRSDE3, QStringLiteral("ANNEE")).toInt());
    detail.exec();
}

// Exports the grid on screen: the tools and the spreadsheet title follow view(), and in view 2
// they follow the local or national radio too.
void TPageRSDE::BoutonExportRSDEClick()
{
    TDBToolsUni* tools = nullptr;
    QString title;
    switch (view()) {
    case 1:
        tools = DBToolsRSDE1;
        title = QStringLiteral("Mesures brutes");
        break;
    case 2:
        tools = RadioLocale3->isChecked() ? DBToolsRSDE2 : DBToolsRSDE4;
        title = QStringLiteral("Exigences de l'arrêté du 21/07/2015");
        break;
    default:
        tools = DBToolsRSDE3;
        title = QStringLiteral("Synthèse des résultats");
        break;
    }
    // The title and the OpenOffice choice are set before every export, since all views can share
    // the global choice.
    tools->SetTitreExcel(title);
    tools->OpenOffice = globals().DoOpenOffice;
    tools->Imprimer(true, false);
}

// The period is read once, so the daily and yearly computations use the same bounds.
void TPageRSDE::BoutonRecalcul4Click()
{
    const Period p = window().period();
    {
        // The button, the cursor and the flag call live in an inner scope, so they are restored
        // before the synthesis is reread below.
        ButtonBack back(BoutonRecalcul4);
        WaitCursor wait;
        // The card reads the tables recomputed here.
        window().setDoCalc();
        // Daily results are computed over the exact dates; the yearly pass then covers every
        // calendar year the period touches, two years for a period that crosses one new year.
        consultationComputations().rsdeDaily(window().step(), p.debut, p.fin);
        consultationComputations().rsdeAnnual(window().step(), p.debut.date().year(), p.fin.date().year());
    }
    // Only the synthesis is reread here.
    DoRefreshOnglet9_3();
}

} // namespace quendal
