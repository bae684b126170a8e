/*
 * Builds the overflow tab for the plant's A2 and A5 bypasses. Two queries, one per bypass, each
 * feed a local and a national grid, so four grids share one group box and the radio buttons only
 * change which one is visible. DoRefreshOnglet7 reopens both queries for the window's step and
 * period, sets the group caption from the shown bypass's row count and clears the tab's refresh
 * flag. Each grid paints its rows through overflowShade and overflowColour, reading each painted
 * row straight from its query. Export, double click and legend act on the grid shown, and the
 * recalculation button recomputes the period's overflows before reloading.
 */
#include "consultation/ui/PageDeversementA2.h"

#include "consultation/core/Actions.h"
#include "consultation/ui/DetailsA2A5.h"
#include "consultation/ui/Grids.h"
#include "consultation/ui/Legendes.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Width for columns without a tuned width: A3, A4 and the local phosphorus redhibitory column all
// use it.
constexpr int kDefaultWidth = 64;
// Display format shared by the four flow columns of both queries.
const QString kFormat = QStringLiteral("#,###,##0.00");

// The hint of a verdict column from its prefix.
QString verdictHint(const QString& field)
{
    // Any field matching none of the three prefixes falls through to the load hint, e.g.
    // SUP_MAX_F_PT from the local load columns; national fields such as INF_MIN_R_EU_DCO match the
    // same prefixes because the _EU_ infix comes after them.
    if (field.startsWith(QLatin1String("INF_MIN_R")))
        return QStringLiteral("Conformité (O / N) en rendement");
    if (field.startsWith(QLatin1String("SUP_MAX_C")))
        return QStringLiteral("Conformité (O / N) sur la concentration maximale");
    if (field.startsWith(QLatin1String("SUP_REDH")))
        return QStringLiteral("Conformité (O / N) sur la concentration rédhibitoire");
    return QStringLiteral("Conformité (O / N) sur le flux maximal");
}

// The columns of a grid: the day's flows, then the verdicts.
std::vector<GridColumn> gridColumns(bool a5, bool national)
{
    // The five flow columns always come first, and titleHints depends on that order when it starts
    // its verdict loop at index 5. Only the VOLUME title depends on a5.
    std::vector<GridColumn> columns{
        {QStringLiteral("DATE_MESURE"), QStringLiteral("Date"), 70, Qt::AlignCenter},
        {QStringLiteral("VOLUME"), a5 ? QStringLiteral("Débit A5 (m3/j)") : QStringLiteral("Débit A2 (m3/j)"), 80,
         Qt::AlignRight},
        {QStringLiteral("DEBIT_A3"), QStringLiteral("Débit A3 (m3/j)"), kDefaultWidth, Qt::AlignRight},
        {QStringLiteral("DEBIT_A4"), QStringLiteral("Débit A4 (m3/j)"), kDefaultWidth, Qt::AlignRight},
        {QStringLiteral("DEBIT_REFERENCE"), QStringLiteral("PC95 (m3/j)"), 80, Qt::AlignRight},
    };
    // Every column after the five flow columns is added through this, always centred.
    const auto add = [&](const QString& field, const QString& title, int width) {
        columns.push_back({field, title, width, Qt::AlignCenter});
    };
    // National set: 4 parameters x 3 verdicts = 12 columns, with no MES and no load verdicts, 17
    // columns in all. Local set: 5 x 3 = 15 plus 5 load columns, 25 in all.
    if (national) {
        for (const char* p : {"DBO5", "DCO", "PT", "NGL"}) {
            const QString param = QString::fromLatin1(p);
            // National fields carry an _EU_ infix, e.g. INF_MIN_R_EU_DBO5 titled "DBO5 Nat.
            // (Rdt)".
            add(QStringLiteral("INF_MIN_R_EU_") + param, param + QStringLiteral(" Nat. (Rdt)"), 61);
            add(QStringLiteral("SUP_MAX_C_EU_") + param, param + QStringLiteral(" Nat. (Conc)"), 61);
            add(QStringLiteral("SUP_REDH_EU_") + param, param + QStringLiteral(" Nat. (Redh)"), 61);
        }
        return columns;
    }
    // The widths of the local set as designed: the phosphorus columns are a
    // pixel wider, its redhibitory one takes the grid's default.
    const struct {
        const char* param;
        int rdt, conc, redh;
    } local[] = {{"DBO5", 61, 61, 61}, {"DCO", 61, 61, 61}, {"MES", 61, 61, 61}, {"PT", 62, 62, kDefaultWidth},
                 {"NGL", 62, 62, 62}};
    // Each parameter adds its rate, concentration and redhibitory columns in that order; e.g. PT
    // gives INF_MIN_R_PT at 62, SUP_MAX_C_PT at 62 and SUP_REDH_PT at 64.
    for (const auto& l : local) {
        const QString param = QString::fromLatin1(l.param);
        add(QStringLiteral("INF_MIN_R_") + param, param + QStringLiteral(" Loc. (Rdt)"), l.rdt);
        add(QStringLiteral("SUP_MAX_C_") + param, param + QStringLiteral(" Loc. (Conc)"), l.conc);
        add(QStringLiteral("SUP_REDH_") + param, param + QStringLiteral(" Loc. (Redh)"), l.redh);
    }
    // The load verdicts come after all the concentration verdicts rather than beside their
    // parameter, and only the local set has them.
    const struct {
        const char* param;
        int width;
    } flux[] = {{"DBO5", 61}, {"DCO", 61}, {"MES", 62}, {"PT", 62}, {"NGL", 62}};
    for (const auto& f : flux) {
        const QString param = QString::fromLatin1(f.param);
        add(QStringLiteral("SUP_MAX_F_") + param, param + QStringLiteral(" Loc. (Flux)"), f.width);
    }
    return columns;
}

// Builds "FIELD=hint" pairs. The five fixed pairs match the five flow columns, so the loop starts
// at index 5; if gridColumns reorders or adds flow columns, this start index must follow.
QStringList titleHints(const std::vector<GridColumn>& columns)
{
    QStringList hints{QStringLiteral("DATE_MESURE=Date"), QStringLiteral("VOLUME=Volume déversé"),
                      QStringLiteral("DEBIT_A3=Débit A3"), QStringLiteral("DEBIT_A4=Débit A4"),
                      QStringLiteral("DEBIT_REFERENCE=PC95")};
    for (size_t i = 5; i < columns.size(); ++i)
        hints << columns[i].field + QLatin1Char('=') + verdictHint(columns[i].field);
    return hints;
}

} // namespace

// HorsConditions passes !selected, so that shade's unselected and selected colours swap.
// SansObligation borrows the Annuelle colour. A shade not listed returns an invalid QColor, which
// the draw handler checks before touching the background.
QColor overflowColour(OverflowShade shade, bool selected)
{
    switch (shade) {
    case OverflowShade::HorsConditions: return complianceColour(Compliance::Exclu, !selected);
    case OverflowShade::Redhibitoire: return complianceColour(Compliance::Redhibitoire, selected);
    case OverflowShade::NonConforme: return complianceColour(Compliance::NonConforme, selected);
    case OverflowShade::Conforme: return complianceColour(Compliance::Conforme, selected);
    case OverflowShade::SansObligation: return complianceColour(Compliance::Annuelle, selected);
    }
    return {};
}

// Defaults are A2 and national, so the national A2 grid is the one shown first.
TPageDeversementA2::TPageDeversementA2(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    auto* Panel2 = new QWidget(this);
    RadioA2 = new QRadioButton(QStringLiteral("A2"), Panel2);
    RadioA5 = new QRadioButton(QStringLiteral("A5"), Panel2);
    RadioA2->setChecked(true);
    auto* p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(8, 0, 8, 0);
    p2->addWidget(RadioA2);
    p2->addWidget(RadioA5);
    auto* Panel1 = new QWidget(this);
    RadioLocale2 = new QRadioButton(QStringLiteral("Conformité locale"), Panel1);
    RadioEuropenne2 = new QRadioButton(QStringLiteral("Conformité Nationale"), Panel1);
    RadioEuropenne2->setChecked(true);
    auto* p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(8, 0, 8, 0);
    p1->addWidget(RadioLocale2);
    p1->addWidget(RadioEuropenne2);
    BoutonLegende4 = new QPushButton(QStringLiteral("Légende"), this);
    BoutonExportA2 = new QPushButton(QStringLiteral("Exportation"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(Panel2);
    top->addWidget(Panel1);
    top->addStretch();
    top->addWidget(BoutonLegende4);
    top->addWidget(BoutonExportA2);

    // The title is replaced by setCaption with the bypass and its row count.
    GroupeDeversement = new QGroupBox(QStringLiteral(" Liste des déversements sur A2 "), this);
    // Both queries start with no statement; nothing is read until DoRefreshOnglet7.
    RequeteDeversement = new db::Query(dataConnection(), QString(), this);
    RequeteDeversementA5 = new db::Query(dataConnection(), QString(), this);
    // One tools object per grid, so each of the four keeps its own sort and export, while the two
    // grids of a bypass share one query.
    DBToolsDevers = new TDBToolsUni(this);
    DBToolsDeversEU = new TDBToolsUni(this);
    DBToolsDeversA5 = new TDBToolsUni(this);
    DBToolsDeversEUA5 = new TDBToolsUni(this);
    // Grids of the same bypass share a query, so switching between local and national reads
    // nothing again. The file name keys each grid's saved column layout.
    const struct {
        TEnhancedDBGrid** grid;
        db::Query* query;
        TDBToolsUni* tools;
        bool a5;
        bool national;
        const char* layout;
    } grids[] = {{&GrilleDeversement, RequeteDeversement, DBToolsDevers, false, false, "AS_List_A2_MB.dat"},
                 {&GrilleDeversementEU, RequeteDeversement, DBToolsDeversEU, false, true, "AS_List_A2_EU_MB.dat"},
                 {&GrilleDeversementA5, RequeteDeversementA5, DBToolsDeversA5, true, false, "AS_List_A5_MB.dat"},
                 {&GrilleDeversementEUA5, RequeteDeversementA5, DBToolsDeversEUA5, true, true,
                  "AS_List_A5_EU_MB.dat"}};
    auto* inner = new QVBoxLayout(GroupeDeversement);
    inner->setContentsMargins(4, 2, 4, 4);
    for (const auto& g : grids) {
        // All four grids are stacked in the same layout with stretch 1; RadioA2A5Click keeps only
        // one visible.
        TEnhancedDBGrid* grid = consultationGrid(GroupeDeversement, g.query, g.tools, 48, false);
        const std::vector<GridColumn> columns = gridColumns(g.a5, g.national);
        setGridColumns(grid, g.query, columns);
        grid->SetTitleHint(true);
        grid->SetTitleHints(titleHints(columns));
        // Copied out of g so the draw lambda captures the flag and the query pointer by value
        // rather than the loop variable.
        const bool national = g.national;
        db::Query* query = g.query;
        // The reader looks values up by the drawn row, not the query's current row, so each row
        // gets its own shade; an invalid colour leaves the default background.
        grid->OnDrawColumnCell = [query, national](TEnhancedDBGrid::CellDrawContext& cell) {
            const int row = cell.row;
            const RowReader reader = [query, row](const QString& field) { return query->value(row, field); };
            const QColor colour = overflowColour(overflowShade(reader, national), cell.selected);
            if (colour.isValid())
                cell.background = colour;
        };
        // All four grids share one handler, which reads from whichever grid is visible.
        connect(grid, &QAbstractItemView::doubleClicked, this,
                guardedSlot(&w, [this] { GrilleDeversementsDblClick(); }));
        inner->addWidget(grid, 1);
        w.gridLayouts().add(grid, QString::fromLatin1(g.layout));
        *g.grid = grid;
    }
    // Formats are set once here for both queries, before either is opened.
    for (db::Query* q : {RequeteDeversement, RequeteDeversementA5}) {
        q->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
        for (const char* field : {"VOLUME", "DEBIT_A3", "DEBIT_A4", "DEBIT_REFERENCE"})
            q->setDisplayFormat(QString::fromLatin1(field), kFormat);
    }
    BoutonForcerRecalcul2 =
        new QPushButton(QStringLiteral("Recalcul pour la station et la période en cours"), GroupeDeversement);
    inner->addWidget(BoutonForcerRecalcul2, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addWidget(GroupeDeversement, 1);
    // Turning autoDefault off keeps any of these buttons from becoming the default one pressed by
    // Enter.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Admins keep the recalculation button enabled; everyone else gets GetAdmin2's answer.
    if (!GetAdmin())
        BoutonForcerRecalcul2->setEnabled(GetAdmin2());
    // Runs before the radio signals are connected, to hide three grids; setCaption is skipped
    // since both queries are still closed.
    RadioA2A5Click(); // the national grid of A2

    // Each of the four radios runs the same switch, which reads both pairs, so neither pair needs
    // its own handler.
    for (QRadioButton* r : {RadioA2, RadioA5, RadioLocale2, RadioEuropenne2})
        connect(r, &QRadioButton::clicked, this, guardedSlot(&w, [this] { RadioA2A5Click(); }));
    connect(BoutonExportA2, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonExportA2Click(); }));
    connect(BoutonForcerRecalcul2, &QPushButton::clicked, this,
            guardedSlot(&w, [this] { BoutonForcerRecalcul2Click(); }));
    connect(BoutonLegende4, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                TFicheLegendeA2 legend(&window());
                legend.exec();
            }));
}

// Only the local tools get the default statement; the national tools have only their fast sort
// cleared before the shared query opens.
void TPageDeversementA2::DoRefreshOnglet7()
{
    TFicheConsultationAnalyse& w = window();
    const Period period = w.period();
    const auto load = [&](db::Query* query, TDBToolsUni* tools, TDBToolsUni* national, const QString& typeDev) {
        setDefaultStatement(tools, query, plantOverflowsDefault(w.step(), typeDev));
        national->ClearFastSort();
        openStatement(query, plantOverflows(w.step(), typeDev, period));
    };
    // Both bypasses are read although only one is shown, so switching A2/A5 afterwards needs no
    // reload.
    load(RequeteDeversement, DBToolsDevers, DBToolsDeversEU, QStringLiteral("A2"));
    load(RequeteDeversementA5, DBToolsDeversA5, DBToolsDeversEUA5, QStringLiteral("A5"));
    // The caption is set once both queries are open, then the flag is cleared so the window does
    // not refresh this tab again until it is flagged.
    setCaption();
    w.flags().clear(RefreshOnglet7);
}

// E.g. A5 checked with 12 rows gives " Liste des déversements sur A5 (12) "; a closed query counts
// as 0.
void TPageDeversementA2::setCaption()
{
    const bool a2 = RadioA2->isChecked();
    const db::Query* q = a2 ? RequeteDeversement : RequeteDeversementA5;
    GroupeDeversement->setTitle(QStringLiteral(" Liste des déversements sur %1 (%2) ")
                                    .arg(a2 ? QStringLiteral("A2") : QStringLiteral("A5"))
                                    .arg(q->isOpen() ? q->rowCount() : 0));
}

// National is whatever is not local, so the national grid is chosen whenever RadioLocale2 is
// unchecked.
TEnhancedDBGrid* TPageDeversementA2::visibleGrid() const
{
    if (RadioA2->isChecked())
        return RadioLocale2->isChecked() ? GrilleDeversement : GrilleDeversementEU;
    return RadioLocale2->isChecked() ? GrilleDeversementA5 : GrilleDeversementEUA5;
}

// When either query is open, the caption also switches to the other bypass's name and count.
void TPageDeversementA2::RadioA2A5Click()
{
    TEnhancedDBGrid* shown = visibleGrid();
    for (TEnhancedDBGrid* g : {GrilleDeversement, GrilleDeversementEU, GrilleDeversementA5, GrilleDeversementEUA5})
        g->setVisible(g == shown);
    if (RequeteDeversement->isOpen() || RequeteDeversementA5->isOpen())
        setCaption();
}

// Does nothing without an open dataset and a current row on the visible grid; otherwise opens that
// day's detail for the chosen bypass.
void TPageDeversementA2::GrilleDeversementsDblClick()
{
    const db::Dataset* ds = visibleGrid()->dataset();
    if (!ds || !ds->isOpen() || ds->currentRow() < 0)
        return;
    TFicheDetailsA2A5 detail(&window(), window().step(), RadioA2->isChecked() ? QStringLiteral("A2") : QStringLiteral("A5"),
                             currentValue(ds, QStringLiteral("DATE_MESURE")).toDate());
    detail.exec();
}

// Exports through the tools of the visible grid, chosen by the same radio logic as visibleGrid,
// with an empty sheet title.
void TPageDeversementA2::BoutonExportA2Click()
{
    TDBToolsUni* tools = RadioA2->isChecked() ? (RadioLocale2->isChecked() ? DBToolsDevers : DBToolsDeversEU)
                                              : (RadioLocale2->isChecked() ? DBToolsDeversA5 : DBToolsDeversEUA5);
    tools->SetTitreExcel(QString());
    tools->OpenOffice = globals().DoOpenOffice;
    tools->Imprimer(true, false);
}

// The inner block releases ButtonBack and WaitCursor before DoRefreshOnglet7 reopens both queries
// on the recomputed overflows.
void TPageDeversementA2::BoutonForcerRecalcul2Click()
{
    const Period p = window().period();
    {
        ButtonBack back(BoutonForcerRecalcul2);
        WaitCursor wait;
        // The card's own overflow tab reads what is recomputed here.
        window().setDoCalc();
        consultationComputations().overflows(window().step(), p.debut, p.fin);
    }
    DoRefreshOnglet7();
}

} // namespace quendal
