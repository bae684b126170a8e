/*
 * Builds the daily results tab. One query is shown through two grids: the local columns and the
 * national "_EU" columns. DoRefreshOnglet4 gathers the chosen parameter and finality and the
 * local/national choice, opens the query for the window's step and period, puts the row count in
 * the title, clears its own flag and sets RefreshOnglet5. Formats are applied each time the query
 * opens and whenever the formatted/raw radios change. Moving the current row moves the marker on
 * the window's chart page unless m_quiet is set. The recalculation recomputes the period, rereads
 * this tab and flags every other one.
 */
#include "consultation/ui/PageResultats.h"

#include "consultation/core/Actions.h"
#include "consultation/ui/EvtCom.h"
#include "consultation/ui/Grids.h"
#include "consultation/ui/Legendes.h"
#include "consultation/ui/PageGraphiques.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Width of the input-flow and A3 columns, narrower than the 103 of the other value columns.
constexpr int kDefaultWidth = 64;
// Two-decimal format applied when "Formaté" is checked.
const QString kFormat = QStringLiteral("#,###,##0.00");

// The value columns of the local set; the national set adds "_EU".
const char* const kValues[] = {"CONCENTRATION",   "RENDEMENT",     "FLUX_SORTIE",   "DEBIT_SORTIE",
                               "DEBIT_ENTREE",    "DEBIT_ENTREER", "FLUX_ENTREE",   "CONCENTRATION_S",
                               "RENDEMENT_S",     "FLUX_SORTIE_S", "DEBIT_SORTIE_S"};
// Shown in bold.
const QStringList kBold{QStringLiteral("CONCENTRATION"), QStringLiteral("RENDEMENT"), QStringLiteral("DEBIT_ENTREE"),
                        QStringLiteral("FLUX_ENTREE")};

// One column of the result grids. value marks the columns that take "_EU" in the national set and
// are right-aligned.
struct Column {
    const char* field; // of the local set, or common
    const char* title;
    int width;
    bool value;
};

// Column order as displayed. Index 0 is centred by gridColumns, so the date must stay first.
const Column kColumns[] = {
    {"DATE_MESURE", "Date", 70, false},
    {"LIB_LONG", "Paramètre", 172, false},
    {"LIBELLE", "Finalité", 160, false},
    {"CONCENTRATION", "Concentration sortie", 103, true},
    {"RENDEMENT", "Rendement (%)", 103, true},
    {"FLUX_SORTIE", "Flux en sortie", 103, true},
    {"DEBIT_SORTIE", "Débit de sortie (A2 + A4 + A5)", 103, true},
    {"DEBIT_ENTREE", "Débit entrée retenu", 103, true},
    {"DEBIT_ENTREER", "Débit en entrée (A2 + A3 + A7)", kDefaultWidth, true},
    {"DA3", "Débit A3", kDefaultWidth, false},
    {"FLUX_ENTREE", "Flux en entrée", 103, true},
    {"CONCENTRATION_S", "Concentration sortie station", 103, true},
    {"RENDEMENT_S", "Rendement station (%)", 103, true},
    {"FLUX_SORTIE_S", "Flux en sortie station", 103, true},
    {"DEBIT_SORTIE_S", "Débit sortie station (A4 + A5)", 103, true},
};

// The columns of one set: the value columns of the national set carry
// "_EU", and its station efficiency is titled without its unit.
std::vector<GridColumn> gridColumns(bool national)
{
    // For the national set, FLUX_SORTIE becomes FLUX_SORTIE_EU. DA3 has value false, so both sets
    // share it, and the name test below still right-aligns it. LIB_LONG and LIBELLE are
    // left-aligned.
    std::vector<GridColumn> columns;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        const Column& c = kColumns[i];
        QString field = QString::fromLatin1(c.field);
        QString title = QString::fromUtf8(c.title);
        if (national && c.value) {
            field += QStringLiteral("_EU");
            if (field == QLatin1String("RENDEMENT_S_EU"))
                title = QStringLiteral("Rendement station");
        }
        // Date centred; value columns and DA3 right; everything else left.
        const Qt::Alignment alignment = i == 0 ? Qt::AlignCenter
                                        : c.value || field == QLatin1String("DA3") ? Qt::AlignRight
                                                                                   : Qt::AlignLeft;
        columns.push_back({field, title, c.width, alignment});
    }
    return columns;
}

} // namespace

// Builds the selectors, the option radios, both grids over the same query, the recalculation
// button and the note on zero values.
TPageResultats::TPageResultats(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    const PlantHeader& h = w.header();
    // The parameter and finality combos are filled from the header's lists, and selectedCode reads
    // them back from the same lists.
    ParametreResultat = selectorCombo(this, 5, QStringLiteral("Choix du paramètre affiché"), h.parametreResultat);
    BoutonParametreR = new QPushButton(QStringLiteral("Tous"), this);
    FinaliteResultat = selectorCombo(this, 5, QStringLiteral("Choix de la finalité affichée"), h.finaliteResultat);
    BoutonFinaliteR = new QPushButton(QStringLiteral("Toutes"), this);

    auto* Panneau1 = new QWidget(this);
    RadioFormate = new QRadioButton(QStringLiteral("Formaté"), Panneau1);
    RadioNonFormate = new QRadioButton(QStringLiteral("Non-formaté"), Panneau1);
    RadioFormate->setChecked(true);
    auto* p1 = new QVBoxLayout(Panneau1);
    p1->setContentsMargins(4, 0, 4, 0);
    p1->setSpacing(0);
    p1->addWidget(RadioFormate);
    p1->addWidget(RadioNonFormate);
    auto* Panneau2 = new QWidget(this);
    RadioLocale = new QRadioButton(QStringLiteral("Conformité locale"), Panneau2);
    RadioEuropenne = new QRadioButton(QStringLiteral("Conformité Nationale"), Panneau2);
    // National is the default, which is why the local grid is hidden below.
    RadioEuropenne->setChecked(true);
    auto* p2 = new QVBoxLayout(Panneau2);
    p2->setContentsMargins(4, 0, 4, 0);
    p2->setSpacing(0);
    p2->addWidget(RadioLocale);
    p2->addWidget(RadioEuropenne);
    BoutonLegende1 = new QPushButton(QStringLiteral("Légende"), this);
    BoutonExportationConc = new QPushButton(QStringLiteral("Exportation"), this);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(BoutonLegende1);
    buttons->addWidget(BoutonExportationConc);
    auto* top = new QHBoxLayout;
    top->addWidget(selectorGroup(this, QStringLiteral(" Paramètre "), ParametreResultat, BoutonParametreR), 4);
    top->addWidget(selectorGroup(this, QStringLiteral(" Finalité "), FinaliteResultat, BoutonFinaliteR), 3);
    top->addWidget(Panneau1);
    top->addWidget(Panneau2);
    top->addLayout(buttons);

    // Shows a count of zero until the first read.
    GroupeResultat = new QGroupBox(measureCountCaption(0), this);
    RequeteResult = new db::Query(dataConnection(), QString(), this);
    DBToolsResult = new TDBToolsUni(this);
    DBToolsResultEU = new TDBToolsUni(this);
    // Both grids show the same query and current row, each with its own export tools, so switching
    // sets exports the right columns.
    GrilleResultat = consultationGrid(GroupeResultat, RequeteResult, DBToolsResult, 56, false);
    GrilleResultatEU = consultationGrid(GroupeResultat, RequeteResult, DBToolsResultEU, 56, false);
    setGridColumns(GrilleResultat, RequeteResult, gridColumns(false));
    setGridColumns(GrilleResultatEU, RequeteResult, gridColumns(true));
    GrilleResultat->hide();
    BoutonRecalcul = new QPushButton(QStringLiteral("Recalcul pour la station et la période en cours"), GroupeResultat);
    auto* inner = new QVBoxLayout(GroupeResultat);
    inner->setContentsMargins(4, 2, 4, 4);
    inner->addWidget(GrilleResultat, 1);
    inner->addWidget(GrilleResultatEU, 1);
    inner->addWidget(BoutonRecalcul, 0, Qt::AlignLeft);
    // Flux and efficiency columns use 0.00 for a result that could not be computed; the label says
    // so.
    LabelInfo1 = new QLabel(QStringLiteral("Pour info : 0.00 pour les colonnes de flux et 0.00 pour les colonnes de "
                                           "rendement signifient \"calcul impossible\""),
                            this);
    QFont italic = LabelInfo1->font();
    italic.setItalic(true);
    LabelInfo1->setFont(italic);
    LabelInfo1->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addWidget(GroupeResultat, 1);
    layout->addWidget(LabelInfo1);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Same rule as the RSDE tab: admins keep the recalculation, other users need GetAdmin2().
    if (!GetAdmin())
        BoutonRecalcul->setEnabled(GetAdmin2());

    // The rows coloured by the compliance of the figures shown.
    const auto colouring = [this](const char* conformField) {
        const QString field = QString::fromLatin1(conformField);
        return [this, field](TEnhancedDBGrid::CellDrawContext& cell) {
            const QColor colour =
                complianceColour(complianceOf(RequeteResult->value(cell.row, field).toString()), cell.selected);
            if (colour.isValid())
                cell.background = colour;
            QString name = cell.field.toUpper();
            if (name.endsWith(QLatin1String("_EU")))
                name.chop(3);
            cell.font.setBold(kBold.contains(name));
        };
    };
    GrilleResultat->OnDrawColumnCell = colouring("CONFORM");
    GrilleResultatEU->OnDrawColumnCell = colouring("CONFORM_EU");

    // activated fires only for user choices, so filling the combos triggers no read.
    connect(ParametreResultat, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet4(); }));
    connect(FinaliteResultat, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet4(); }));
    // The "Tous"/"Toutes" buttons clear the combo's index before the reread, so selectedCode reads
    // an empty choice.
    connect(BoutonParametreR, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                ParametreResultat->setCurrentIndex(-1);
                DoRefreshOnglet4();
            }));
    connect(BoutonFinaliteR, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                FinaliteResultat->setCurrentIndex(-1);
                DoRefreshOnglet4();
            }));
    connect(RadioLocale, &QRadioButton::clicked, this, guardedSlot(&w, [this] { RadioEurLocClick(); }));
    connect(RadioEuropenne, &QRadioButton::clicked, this, guardedSlot(&w, [this] { RadioEurLocClick(); }));
    // Applying formats needs no guard: applyFormats returns at once while the query is closed.
    connect(RadioFormate, &QRadioButton::clicked, this, [this] { applyFormats(); });
    connect(RadioNonFormate, &QRadioButton::clicked, this, [this] { applyFormats(); });
    // Every open reapplies the formats, so a reread keeps the formatted/raw choice.
    connect(RequeteResult, &db::Dataset::opened, this, [this] { applyFormats(); });
    // Each change of current row moves the chart marker through RequeteResultAfterScroll.
    connect(RequeteResult, &db::Dataset::currentRowChanged, this, [this] { RequeteResultAfterScroll(); });
    for (TEnhancedDBGrid* grid : {GrilleResultat, GrilleResultatEU})
        connect(grid, &QAbstractItemView::doubleClicked, this, guardedSlot(&w, [this] { GrilleResultatDblClick(); }));
    connect(BoutonRecalcul, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonRecalculClick(); }));
    connect(BoutonExportationConc, &QPushButton::clicked, this,
            guardedSlot(&w, [this] { BoutonExportationConcClick(); }));
    connect(BoutonLegende1, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                TFicheLegende legend(&window());
                legend.exec();
            }));
}

// The national set is the one the query reads and the grid shows.
bool TPageResultats::national() const
{
    return RadioEuropenne->isChecked();
}

QString TPageResultats::parametre() const
{
    // The parameter code chosen, read against the header's list.
    return selectedCode(ParametreResultat, window().header().parametreResultat);
}

// Returns an invalid row when the query is closed or has no current row. Otherwise the value
// fields come from the set shown: with national checked, concentration reads CONCENTRATION_EU.
CurrentRow TPageResultats::currentRow() const
{
    CurrentRow r;
    if (!RequeteResult->isOpen() || RequeteResult->currentRow() < 0)
        return r;
    const QString suffix = national() ? QStringLiteral("_EU") : QString();
    r.valid = true;
    r.date = currentValue(RequeteResult, QStringLiteral("DATE_MESURE")).toDate();
    r.libLong = currentValue(RequeteResult, QStringLiteral("LIB_LONG")).toString();
    r.concentration = currentValue(RequeteResult, QStringLiteral("CONCENTRATION") + suffix).toDouble();
    r.rendement = currentValue(RequeteResult, QStringLiteral("RENDEMENT") + suffix).toDouble();
    r.flux = currentValue(RequeteResult, QStringLiteral("FLUX_SORTIE") + suffix).toDouble();
    return r;
}

// The local/national choice is part of the selection, so the query itself returns the set that
// grid shows.
void TPageResultats::DoRefreshOnglet4()
{
    TFicheConsultationAnalyse& w = window();
    ResultSelection s;
    s.finalite = selectedCode(FinaliteResultat, w.header().finaliteResultat);
    s.param = parametre();
    s.national = national();
    const Statement defaults = dailyResultsDefault(w.step());
    // Both tools get the same default statement because both grids share RequeteResult.
    setDefaultStatement(DBToolsResult, RequeteResult, defaults);
    setDefaultStatement(DBToolsResultEU, RequeteResult, defaults);
    openStatement(RequeteResult, dailyResults(w.step(), s, w.period()));
    GroupeResultat->setTitle(measureCountCaption(RequeteResult->rowCount()));
    // The flag is cleared once the query is open; RefreshOnglet5 is set after every read of this
    // tab.
    w.flags().clear(RefreshOnglet4);
    w.flags().set(RefreshOnglet5);
}

// Needs an open query; the connection at construction reapplies it on every open.
void TPageResultats::applyFormats()
{
    if (!RequeteResult->isOpen())
        return;
    RequeteResult->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    // Set, and empty: the value as stored.
    const QString format = RadioFormate->isChecked() ? kFormat : QStringLiteral("");
    RequeteResult->setDisplayFormat(QStringLiteral("DA3"), format);
    for (const char* field : kValues) {
        RequeteResult->setDisplayFormat(QString::fromLatin1(field), format);
        // Both the bare and the "_EU" fields are set, so the format holds whichever set the query
        // returned.
        RequeteResult->setDisplayFormat(QString::fromLatin1(field) + QStringLiteral("_EU"), format);
    }
}

// The grid is switched first. The data is then reread because DoRefreshOnglet4 puts the national
// choice into the selection.
void TPageResultats::RadioEurLocClick()
{
    GrilleResultatEU->setVisible(RadioEuropenne->isChecked());
    GrilleResultat->setVisible(RadioLocale->isChecked());
    DoRefreshOnglet4();
}

void TPageResultats::RequeteResultAfterScroll()
{
    // m_quiet is set during exports, so walking the rows leaves the chart marker where it was.
    if (!m_quiet)
        window().PageGraphique->moveSelect(currentRow());
}

void TPageResultats::GrilleResultatDblClick()
{
    // No current row means no detail.
    if (RequeteResult->currentRow() < 0)
        return;
    // Opens the day's detail from the row's parameter code, finality and measurement date.
    TFicheEvtCom detail(&window(), window().step(), currentValue(RequeteResult, QStringLiteral("CODE_PARAM")).toString(),
                        currentValue(RequeteResult, QStringLiteral("FINALITE")).toString(),
                        currentValue(RequeteResult, QStringLiteral("DATE_MESURE")).toDate());
    detail.exec();
}

// The period is read once, before the computation.
void TPageResultats::BoutonRecalculClick()
{
    const Period p = window().period();
    {
        // The button and cursor are restored when the inner scope closes, before the reread.
        ButtonBack back(BoutonRecalcul);
        WaitCursor wait;
        window().setDoCalc();
        consultationComputations().calculGlobal(window().step(), QString(), p.debut, p.fin, true);
    }
    // This tab is reread straight away, then every other flag is set, since the recomputed tables
    // feed them too.
    DoRefreshOnglet4();
    window().flags().setAllExcept(RefreshOnglet4);
}

void TPageResultats::BoutonExportationConcClick()
{
    // Walking the rows moves no chart marker.
    const QuietScope quiet(m_quiet);
    // Exports the set on screen, chosen by the same radio that picks the visible grid.
    TDBToolsUni* tools = RadioLocale->isChecked() ? DBToolsResult : DBToolsResultEU;
    // The spreadsheet title carries the window title.
    tools->SetTitreExcel(QStringLiteral("Liste des mesures (%1)").arg(window().windowTitle()));
    tools->OpenOffice = globals().DoOpenOffice;
    tools->Imprimer(true, false);
}

} // namespace quendal
