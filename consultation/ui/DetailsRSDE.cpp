/*
 * Builds the RSDE significance details of one plant, parameter and year as five tabs. The
 * constructor reads everything once (readRsdeDetail) and derives every text from that read
 * (rsdeTexts). It then builds the general page with its declassing grid, the daily page, the
 * annual lines and two narrative test pages. On the daily page, each of two groups, substance and
 * family, holds three grids over one shared query: both sides, entry and outlet. Its radio buttons
 * show one of them, and the export uses the grid shown. The queries are opened after the widgets
 * exist. titles() must run after that, because the unit in the column titles comes from the first
 * substance row.
 */
#include "consultation/ui/DetailsRSDE.h"

#include "consultation/ui/Grids.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

using namespace consultation;

namespace {

// A column of the daily grids; `unit` titles carry the substance's unit.
struct DayColumn {
    const char* field;
    const char* title;
    int width;
    // When set, the title holds "%1", which is replaced by the substance's unit.
    bool unit;
};

// Always the first column of every daily grid, whatever the side.
const DayColumn kDate{"DATE_MESURE", "Date mesure", 85, false};
const DayColumn kSubstanceColumns[] = {
    {"CONCENTRATION_E", "Concentration en entrée (%1)", 120, true},
    {"CONCENTRATION_S", "Concentration en sortie (%1)", 120, true},
    {"LQANA_E", "Limite de quantification en entrée (%1)", 120, true},
    {"LQANA_S", "Limite de quantification en sortie (%1)", 120, true},
    {"DEBIT_E", "Débit en entrée (m3/j)", 120, false},
    {"DEBIT_S", "Débit en sortie (m3/j)", 120, false},
    {"CR_E", "Concentration retenue en entrée (%1)", 124, true},
    {"CR_S", "Concentration retenue en sortie (%1)", 124, true},
    {"FLUX_E", "Flux en entrée (kg/j)", 124, false},
    {"FLUX_S", "Flux en sortie (kg/j)", 124, false},
    {"C_MES_A3", "C. Mes A3", 70, false},
    {"C_MES_A4", "C. Mes A4", 70, false},
};
// The family grids list several parameters, hence LIB_LONG. They use the CRF and FLUXF fields
// where the substance grids use CR and FLUX.
const DayColumn kFamilyColumns[] = {
    {"LIB_LONG", "Paramètre", 180, false},
    {"CONCENTRATION_E", "Concentration en entrée (%1)", 120, true},
    {"CONCENTRATION_S", "Concentration en sortie (%1)", 120, true},
    {"LQANA_E", "Limite de quantification en entrée (%1)", 120, true},
    {"LQANA_S", "Limite de quantification en sortie (%1)", 120, true},
    {"DEBIT_E", "Débit en entrée (m3/j)", 120, false},
    {"DEBIT_S", "Débit en sortie (m3/j)", 120, false},
    {"CRF_E", "Concentration retenue en entrée (%1)", 124, true},
    {"CRF_S", "Concentration retenue en sortie (%1)", 124, true},
    {"FLUXF_E", "Flux en entrée (kg/j)", 124, false},
    {"FLUXF_S", "Flux en sortie (kg/j)", 124, false},
};

enum class Side { Both, Entree, Sortie };

// The columns of a grid of one side: the entry-side grid shows the inflow's
// columns and both flows, the outlet-side one the outflow's.
bool onSide(const QString& field, Side side)
{
    // Worked cases: on the Entree side, CONCENTRATION_E, LIB_LONG, C_MES_A3 and DEBIT_S are kept
    // and CONCENTRATION_S is dropped. On the Sortie side, DEBIT_E is dropped and DEBIT_S kept.
    // Both keeps every field.
    if (side == Side::Both || !(field.endsWith(QLatin1String("_E")) || field.endsWith(QLatin1String("_S"))))
        return true;
    if (field == QLatin1String("DEBIT_S"))
        return true;
    return field.endsWith(side == Side::Entree ? QLatin1String("_E") : QLatin1String("_S"));
}

template <size_t N>
std::vector<GridColumn> dayColumns(const DayColumn (&columns)[N], Side side, const QString& unit)
{
    // The columns are built afresh on each call, so a new unit only needs another call.
    std::vector<GridColumn> result{{QString::fromLatin1(kDate.field), QString::fromUtf8(kDate.title), kDate.width,
                                    Qt::AlignCenter}};
    for (const DayColumn& c : columns) {
        const QString field = QString::fromLatin1(c.field);
        if (!onSide(field, side))
            continue;
        QString title = QString::fromUtf8(c.title);
        // With an empty unit, the title reads "Concentration en entrée ()".
        if (c.unit)
            title = title.arg(unit);
        // Text (LIB_LONG) is left-aligned and numbers are right-aligned.
        result.push_back({field, title, c.width, field == QLatin1String("LIB_LONG") ? Qt::AlignLeft : Qt::AlignRight});
    }
    return result;
}

QLabel* line(QWidget* parent, const QString& text = {}, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

void showLine(QLabel* label, const TextLine& t)
{
    // Every property comes from the TextLine, bold, colour and visibility included, so a second
    // call fully replaces the first.
    label->setText(t.text);
    QFont f = label->font();
    f.setBold(t.bold);
    label->setFont(f);
    label->setStyleSheet(t.red ? QStringLiteral("QLabel { color: red; }") : QString());
    label->setVisible(t.visible);
}

// The tests of one tab written out: each block's lines 16 pixels apart
// (more with a larger font), indented as their conditions nest, then the
// verdict 24 pixels lower.
QWidget* narrativePage(const std::vector<NarrativeGroup>& groups, std::vector<QLabel*>& labels)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // At least 16 pixels: a font 20 pixels high gives a step of 21.
    const int step = std::max(16, page->fontMetrics().height() + 1);
    for (const NarrativeGroup& g : groups) {
        auto* group = new QGroupBox(g.caption, page);
        auto* row = new QHBoxLayout(group);
        for (const NarrativeBlock& b : g.blocks) {
            auto* block = new QWidget(group);
            // Lines are placed with move(), not by a layout, so the block's size has to be set by
            // hand below.
            int top = 0;
            int width = 0;
            const auto place = [&](const TextLine& t, int y) {
                QLabel* l = line(block);
                showLine(l, t);
                l->adjustSize();
                l->move(t.indent, y);
                width = std::max(width, t.indent + l->width());
                // Labels are appended in drawing order, each block's lines then its verdict, into
                // the caller's vector.
                labels.push_back(l);
            };
            for (const TextLine& t : b.lines) {
                place(t, top);
                top += step;
            }
            // With a step of 16 and three lines at 0, 16 and 32, top ends at 48 and the verdict
            // goes to 48 - 16 + 24 + 8 = 64. With no lines it goes to 16.
            place(b.verdict, top - step + step * 3 / 2 + 8);
            // Same example: 48 + 32 = 80 pixels high, wide enough for the widest label plus 8.
            block->setMinimumSize(width + 8, top + step * 2);
            row->addWidget(block, 0, Qt::AlignTop);
        }
        row->addStretch();
        column->addWidget(group);
    }
    column->addStretch();
    return page;
}

// Extreme cells are yellow and Above cells red. Normal cells take the palette's base colour, so
// they look unmarked.
QColor cellColour(RsdeCell cell)
{
    switch (cell) {
    case RsdeCell::Extreme: return QColor(255, 255, 0);
    case RsdeCell::Above: return QColor(255, 0, 0);
    case RsdeCell::Normal: break;
    }
    return QApplication::palette().color(QPalette::Base);
}

} // namespace

TFicheDetailsRSDE::TFicheDetailsRSDE(QWidget* aOwner, const QString& _Step, const QString& _Param, int _Annee)
    : QDialog(aOwner), m_annee(_Annee)
{
    WaitCursor wait;
    setWindowTitle(QStringLiteral("Détails des calculs de la significativité RSDE"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The only read for the texts; everything shown on the general, annual and test pages comes
    // from m_data through m_texts.
    m_data = readRsdeDetail(dataConnection(), _Step, _Param, _Annee);
    m_texts = rsdeTexts(_Step, m_data.stationName, m_data.substance, _Annee, m_data.row);
    const RsdeTexts& t = m_texts;

    Classeur = new QTabWidget(this);

    // General information.
    PageGen = new QWidget;
    auto* general = new QGroupBox(QStringLiteral(" Informations générales "), PageGen);
    auto* info = new QVBoxLayout;
    info->setSpacing(2);
    LabelStation = line(general, t.station);
    LabelCapEH = line(general, t.capacite);
    LabelTypeRejet = line(general);
    // Through showLine rather than line() alone, because this text also carries bold, red and
    // visibility.
    showLine(LabelTypeRejet, t.typeRejet);
    LabelDuretee = line(general, t.duretee);
    LabelQMNA5 = line(general, t.qmna5);
    auto* titre = line(general, QStringLiteral("Paramètre :"));
    QFont underlined = titre->font();
    underlined.setUnderline(true);
    titre->setFont(underlined);
    LabelParametre = line(general, t.parametre);
    LabelFamille = line(general, t.famille);
    LabelMesureEntreeSortie = line(general, t.mesure);
    LabelNQEMAP = line(general, t.nqeMaP);
    LabelNQECMA = line(general, t.nqeCmaP);
    LabelNQEMAF = line(general, t.nqeMaF);
    LabelNQECMAF = line(general, t.nqeCmaF);
    LabelGEREPP = line(general, t.gerepP);
    LabelGEREPF = line(general, t.gerepF);
    LabelFJTAP = line(general, t.fjtaP);
    LabelFJTAF = line(general, t.fjtaF);
    for (QLabel* l : {LabelStation, LabelCapEH, LabelTypeRejet, LabelDuretee, LabelQMNA5})
        info->addWidget(l);
    info->addSpacing(8);
    for (QLabel* l : {titre, LabelParametre, LabelFamille, LabelMesureEntreeSortie, LabelNQEMAP, LabelNQECMA,
                      LabelNQEMAF, LabelNQECMAF, LabelGEREPP, LabelGEREPF, LabelFJTAP, LabelFJTAF})
        info->addWidget(l);
    info->addStretch();
    auto* declass = new QGroupBox(QStringLiteral(" Substances déclassantes "), general);
    // Empty statement for now; the declassing rows are opened with the others once all tabs are
    // built.
    RequeteSubDeclass = new db::Query(dataConnection(), QString(), this);
    DBToolsDeclass = new TDBToolsUni(this);
    GrilleParametreDeclass = consultationGrid(declass, RequeteSubDeclass, DBToolsDeclass, 16, false);
    setGridColumns(GrilleParametreDeclass, RequeteSubDeclass,
                   {{QStringLiteral("CODE"), QStringLiteral("Code"), 40, Qt::AlignCenter},
                    {QStringLiteral("LIB_LONG"), QStringLiteral("Nom"), 252, Qt::AlignLeft}});
    (new QVBoxLayout(declass))->addWidget(GrilleParametreDeclass);
    auto* generalRow = new QHBoxLayout(general);
    generalRow->addLayout(info, 3);
    generalRow->addWidget(declass, 2);
    LabelSignG = line(PageGen, t.significativite, true);
    LabelComSign = line(PageGen, t.commentaire, true);
    auto* gen = new QVBoxLayout(PageGen);
    gen->addWidget(general, 1);
    gen->addWidget(LabelSignG);
    gen->addWidget(LabelComSign);

    // The daily values.
    PageDonneesJ = new QWidget;
    RequeteParametre = new db::Query(dataConnection(), QString(), this);
    RequeteFamille = new db::Query(dataConnection(), QString(), this);
    // Builds one group: three radio buttons with "Les deux" checked, an export button, and three
    // grids over the same query, each with its own TDBToolsUni.
    const auto dailyGroup = [this](QGroupBox** group, const QString& caption, QRadioButton** entree,
                                   QRadioButton** sortie, QRadioButton** all, QPushButton** exporter, db::Query* query,
                                   std::array<TEnhancedDBGrid**, 3> grids, std::array<TDBToolsUni**, 3> tools) {
        *group = new QGroupBox(caption, PageDonneesJ);
        *entree = new QRadioButton(QStringLiteral("Entrée"), *group);
        *sortie = new QRadioButton(QStringLiteral("Sortie"), *group);
        *all = new QRadioButton(QStringLiteral("Les deux"), *group);
        (*all)->setChecked(true);
        *exporter = new QPushButton(QStringLiteral("Exportation"), *group);
        (*exporter)->setAutoDefault(false);
        auto* bar = new QHBoxLayout;
        bar->addWidget(*entree);
        bar->addWidget(*sortie);
        bar->addWidget(*all);
        bar->addStretch();
        bar->addWidget(*exporter);
        auto* box = new QVBoxLayout(*group);
        box->setContentsMargins(4, 2, 4, 4);
        box->addLayout(bar);
        // The order matters: index 0 is both sides, 1 entry and 2 outlet, the order exportShown
        // picks from.
        for (size_t i = 0; i < 3; ++i) {
            *tools[i] = new TDBToolsUni(this);
            *grids[i] = consultationGrid(*group, query, *tools[i], 48, false);
            box->addWidget(*grids[i], 1);
        }
    };
    dailyGroup(&GroupeParametre, QStringLiteral(" Paramètre "), &EntreeP, &SortieP, &AllP, &BoutonExport1,
               RequeteParametre, {&GrilleParametre, &GrilleParametreEntree, &GrilleParametreSortie},
               {&DBToolsParametre, &DBToolsParametreEntree, &DBToolsParametreSortie});
    dailyGroup(&GroupeFamille, QStringLiteral(" Famille "), &EntreeF, &SortieF, &AllF, &BoutonExport2,
               RequeteFamille, {&GrilleFamille, &GrilleFamilleEntree, &GrilleFamilleSortie},
               {&DBToolsFamille, &DBToolsFamilleEntree, &DBToolsFamilleSortie});
    auto* infos = new QVBoxLayout;
    infos->setSpacing(1);
    infos->addWidget(line(PageDonneesJ, QStringLiteral("Débit = valeur du 1552 en finalité 11 s'il existe sinon en "
                                                       "finalité 1")));
    infos->addWidget(line(PageDonneesJ, QStringLiteral("CR = CONCENTRATION SI CONCENTRATION >= LQ SINON LQ / 2")));
    infos->addWidget(line(PageDonneesJ, QStringLiteral("CRF = CONCENTRATION SI CONCENTRATION >= LQ SINON 0")));
    // Left empty here; its text needs COEF_FLUX from the first substance row, read after the query
    // is opened.
    LabelInfo4 = line(PageDonneesJ);
    infos->addWidget(LabelInfo4);
    LabelRegleEcart = line(PageDonneesJ, t.regleEcart, true);
    auto* daily = new QVBoxLayout(PageDonneesJ);
    daily->addLayout(infos);
    daily->addWidget(LabelRegleEcart);
    daily->addWidget(GroupeParametre, 1);
    daily->addWidget(GroupeFamille, 1);

    // The year's aggregates.
    PageDonneesA = new QWidget;
    auto* annual = new QHBoxLayout(PageDonneesA);
    // Appends each line's label to the member list passed in, in text order.
    const auto lines = [](QWidget* page, const QString& caption, const std::vector<QString>& texts,
                          std::vector<QLabel*>& labels) {
        auto* group = new QGroupBox(caption, page);
        auto* column = new QVBoxLayout(group);
        column->setSpacing(2);
        for (const QString& text : texts) {
            labels.push_back(line(group, text));
            column->addWidget(labels.back());
        }
        column->addStretch();
        return group;
    };
    annual->addWidget(lines(PageDonneesA, QStringLiteral(" Paramètre "), t.annuelParametre, LignesParametre), 1);
    annual->addWidget(lines(PageDonneesA, QStringLiteral(" Famille "), t.annuelFamille, LignesFamille), 1);

    // The significance tests.
    PageSignP = narrativePage(t.significativiteParametre, LignesSignP);
    PageSignF = narrativePage(t.significativiteFamille, LignesSignF);
    // The test pages get scroll areas because their blocks have fixed minimum sizes that can
    // exceed the tab.
    const auto scrolled = [](QWidget* page) {
        auto* area = new QScrollArea;
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        return area;
    };

    Classeur->addTab(PageGen, QStringLiteral(" Informations générales "));
    Classeur->addTab(PageDonneesJ, QStringLiteral("Données journalières"));
    Classeur->addTab(PageDonneesA, QStringLiteral("Valeurs annuelles"));
    Classeur->addTab(scrolled(PageSignP), QStringLiteral("Significativité paramètre"));
    Classeur->addTab(scrolled(PageSignF), QStringLiteral("Significativité famille"));
    Classeur->setCurrentIndex(0);
    (new QVBoxLayout(this))->addWidget(Classeur);
    resize(1100, 760);

    // The rows.
    openStatement(RequeteSubDeclass, rsdeDeclassing(_Step));
    openStatement(RequeteParametre, rsdeSubstanceDays(_Step, _Param, m_data.lastDay));
    // The group titles carry the number of rows read.
    GroupeParametre->setTitle(QStringLiteral(" Paramètre (%1 enregistrement(s))").arg(RequeteParametre->rowCount()));
    // The family is the FAMILLE text of the detail row.
    openStatement(RequeteFamille, rsdeFamilyDays(_Step, m_data.row.text(QStringLiteral("FAMILLE")), m_data.lastFamilyDay));
    GroupeFamille->setTitle(QStringLiteral(" Famille (%1 enregistrement(s))").arg(RequeteFamille->rowCount()));
    RequeteParametre->first();
    // An empty substance list gives a coefficient of 0; otherwise the value of row 0 is used.
    LabelInfo4->setText(coefFluxLabel(RequeteParametre->isEmpty()
                                          ? 0.0
                                          : RequeteParametre->value(0, QStringLiteral("COEF_FLUX")).toDouble()));
    // Must follow the openings: the unit in the titles is read from the first substance row.
    titles();

    // The colours of the daily grids.
    const FlowBounds substance{m_data.row.number(QStringLiteral("MIN_DEBIT_E")),
                               m_data.row.number(QStringLiteral("MAX_DEBIT_E")),
                               m_data.row.number(QStringLiteral("MIN_DEBIT_S")),
                               m_data.row.number(QStringLiteral("MAX_DEBIT_S"))};
    const FlowBounds family{m_data.minDebitEF, m_data.maxDebitEF, m_data.minDebitSF, m_data.maxDebitSF};
    // Each grid gets its own callback holding the query pointer, the bounds and the kind by value.
    // It reads the drawn cell's fields from the query by the cell's row.
    const auto colouring = [](db::Query* query, FlowBounds bounds, bool isSubstance) {
        return [query, bounds, isSubstance](TEnhancedDBGrid::CellDrawContext& cell) {
            // Selected cells keep the highlight colour; only the others are recoloured.
            if (cell.selected)
                return; // the highlight colour
            const int row = cell.row;
            const RowReader reader = [query, row](const QString& field) { return query->value(row, field); };
            cell.background = cellColour(rsdeCell(cell.field, reader, bounds, isSubstance));
        };
    };
    for (TEnhancedDBGrid* g : {GrilleParametre, GrilleParametreEntree, GrilleParametreSortie})
        g->OnDrawColumnCell = colouring(RequeteParametre, substance, true);
    for (TEnhancedDBGrid* g : {GrilleFamille, GrilleFamilleEntree, GrilleFamilleSortie})
        g->OnDrawColumnCell = colouring(RequeteFamille, family, false);

    // Sorted at opening, the sort arrow shown.
    const auto sortOn = [](TEnhancedDBGrid* grid, TDBToolsUni* tools, const QString& field) {
        const int column = grid->columnOfField(field);
        // A field the grid lacks is skipped rather than sorted.
        if (column < 0)
            return;
        // The column is recorded before sorting so that the sort arrow shows on it.
        tools->UpdateLastColumn(column);
        tools->Ordre(column);
    };
    sortOn(GrilleParametreDeclass, DBToolsDeclass, QStringLiteral("LIB_LONG"));
    sortOn(GrilleParametre, DBToolsParametre, QStringLiteral("DATE_MESURE"));
    sortOn(GrilleFamille, DBToolsFamille, QStringLiteral("DATE_MESURE"));

    // Sets the starting visibility to match "Les deux", checked at build time: only the both-sides
    // grids show.
    RadioParametreClick();
    RadioFamilleClick();
    // All three buttons share one slot, which reads every button's state rather than which one was
    // clicked.
    for (QRadioButton* r : {EntreeP, SortieP, AllP})
        connect(r, &QRadioButton::clicked, this, guardedSlot(this, &TFicheDetailsRSDE::RadioParametreClick));
    for (QRadioButton* r : {EntreeF, SortieF, AllF})
        connect(r, &QRadioButton::clicked, this, guardedSlot(this, &TFicheDetailsRSDE::RadioFamilleClick));
    connect(BoutonExport1, &QPushButton::clicked, this, guardedSlot(this, &TFicheDetailsRSDE::BoutonExport1Click));
    connect(BoutonExport2, &QPushButton::clicked, this, guardedSlot(this, &TFicheDetailsRSDE::BoutonExport2Click));
}

void TFicheDetailsRSDE::titles()
{
    // The unit of the substance's first day, for both lists.
    const QString unit =
        RequeteParametre->isEmpty() ? QString() : RequeteParametre->value(0, QStringLiteral("UNITE")).toString();
    setGridColumns(GrilleParametre, RequeteParametre, dayColumns(kSubstanceColumns, Side::Both, unit));
    setGridColumns(GrilleParametreEntree, RequeteParametre, dayColumns(kSubstanceColumns, Side::Entree, unit));
    setGridColumns(GrilleParametreSortie, RequeteParametre, dayColumns(kSubstanceColumns, Side::Sortie, unit));
    setGridColumns(GrilleFamille, RequeteFamille, dayColumns(kFamilyColumns, Side::Both, unit));
    setGridColumns(GrilleFamilleEntree, RequeteFamille, dayColumns(kFamilyColumns, Side::Entree, unit));
    setGridColumns(GrilleFamilleSortie, RequeteFamille, dayColumns(kFamilyColumns, Side::Sortie, unit));
    for (db::Query* q : {RequeteParametre, RequeteFamille})
        q->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    // Only the substance query has these fields; the family columns have no C_MES.
    for (const char* field : {"C_MES_A3", "C_MES_A4"})
        RequeteParametre->setDisplayFormat(QString::fromLatin1(field), QStringLiteral("#,###,##0.00"));
}

void TFicheDetailsRSDE::RadioParametreClick()
{
    // The three radios are exclusive within their group box, so exactly one of the three grids is
    // visible.
    GrilleParametre->setVisible(AllP->isChecked());
    GrilleParametreEntree->setVisible(EntreeP->isChecked());
    GrilleParametreSortie->setVisible(SortieP->isChecked());
}

void TFicheDetailsRSDE::RadioFamilleClick()
{
    GrilleFamille->setVisible(AllF->isChecked());
    GrilleFamilleEntree->setVisible(EntreeF->isChecked());
    GrilleFamilleSortie->setVisible(SortieF->isChecked());
}

namespace {

// Exports the grid of a group the radio buttons show, under its title:
// "Listes des mesures [en entrée |en sortie ]pour <what>".
void exportShown(const QRadioButton* entree, const QRadioButton* sortie, const std::array<TDBToolsUni*, 3>& tools,
                 const QString& what)
{
    // Picks the tools of the visible grid: entry gives index 1, outlet 2, otherwise 0, matching
    // the order built in dailyGroup.
    TDBToolsUni* shown = entree->isChecked() ? tools[1] : sortie->isChecked() ? tools[2] : tools[0];
    // With "Sortie" checked, the title reads "Listes des mesures en sortie pour …"; with "Les
    // deux", no side text is added.
    const QString side = entree->isChecked() ? QStringLiteral("en entrée ")
                       : sortie->isChecked() ? QStringLiteral("en sortie ")
                                             : QString();
    shown->SetTitreExcel(QStringLiteral("Listes des mesures ") + side + QStringLiteral("pour ") + what);
    // Copied from the global setting at each export, so a change to that setting is used by the
    // next export.
    shown->OpenOffice = globals().DoOpenOffice;
    shown->Imprimer(true, false);
}

} // namespace

void TFicheDetailsRSDE::BoutonExport1Click()
{
    const RsdeSubstance& s = m_data.substance;
    // Names the substance by its code and short label, then the year.
    exportShown(EntreeP, SortieP, {DBToolsParametre, DBToolsParametreEntree, DBToolsParametreSortie},
                QStringLiteral("le paramètre %1 - %2, pour l'année %3").arg(s.code, s.libCourt).arg(m_annee));
}

void TFicheDetailsRSDE::BoutonExport2Click()
{
    // Names the family by the detail row's FAMILLE text, then the year.
    exportShown(EntreeF, SortieF, {DBToolsFamille, DBToolsFamilleEntree, DBToolsFamilleSortie},
                QStringLiteral("la famille %1, pour l'année %2")
                    .arg(m_data.row.text(QStringLiteral("FAMILLE")))
                    .arg(m_annee));
}

} // namespace quendal
