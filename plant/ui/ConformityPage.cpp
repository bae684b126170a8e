/*
 * Builds and runs the plant card's conformity tab: three query-backed grids (local, national,
 * inter-annual), the computed and administration-entered global verdicts, the justification memo
 * and the collection-system block. refresh runs DoRefreshOnglet3, which clears everything, reads
 * the selected year through readConformityYear, reopens the two per-parameter queries with the
 * step and year, and then reopens the inter-annual query for the step whatever the year. Each
 * query's opened signal goes to afterOpen, which sets column titles and hides key columns.
 * m_loadedYear and m_loaded record which year and decision were read; saveAdministrationDecision
 * hands them to decisionToWrite, and the double-click and button handlers return early while
 * m_loadedYear is -1. applyAccess sets m_editable, which, together with a loaded year, decides
 * whether the two lists and the memo accept input.
 */
#include "plant/ui/ConformityPage.h"

#include "plant/ui/ColorButton.h"
#include "plant/ui/ConformiteDetails.h"
#include "plant/ui/DetailCalculDo.h"
#include "plant/ui/FormHelpers.h"
#include "plant/ui/LegendeC.h"
#include "plant/ui/ResultWidgets.h"
#include "plant/ui/Station.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

using namespace plant;

namespace {

// A plain label parented to the given widget; the layout places it and Qt parenting ends its life
// with the page.
QLabel* caption(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// Both lists are filled from decisionLabels, so list index i stands for decisionCodes().at(i); a
// code absent from decisionCodes gives index -1, which leaves the list with no selection.
void selectCode(QComboBox* list, const QString& code)
{
    list->setCurrentIndex(decisionCodes().indexOf(code));
}

// Maps the list's index back to a code; with no selection (-1, e.g. after an unknown stored code)
// or an index past the codes, the code as loaded is returned unchanged, so shownDecision keeps it
// instead of producing an empty code.
QString codeOf(const QComboBox* list, const QString& loaded)
{
    const int i = list->currentIndex();
    return i >= 0 && i < decisionCodes().size() ? decisionCodes().at(i) : loaded;
}

// Shade::Window removes the style sheet so the list falls back to its normal palette; any other
// shade sets the background colour through a style sheet.
void paintList(QComboBox* list, Shade shade)
{
    list->setStyleSheet(shade == Shade::Window
                            ? QString()
                            : QStringLiteral("QComboBox { background-color: %1; }").arg(shadeColour(shade).name()));
}

} // namespace

ConformityPage::ConformityPage(TFicheStation& card) : CardPage(card)
{
    // The parameters' conformity and the plant's global conformity.
    auto* conformite = new QGroupBox(QStringLiteral(" Conformité "), this);
    // The queries start with empty SQL; DoRefreshOnglet3 sets their SQL and parameters before each
    // open.
    RequeteConformite = new db::Query(dataConnection(), QString(), this);
    RequeteConformiteEU = new db::Query(dataConnection(), QString(), this);
    RequeteConformiteInter = new db::Query(dataConnection(), QString(), this);
    GrilleConformite = resultGrid(conformite);
    GrilleConformiteEU = resultGrid(conformite);
    DBToolsConf = new TDBToolsUni(this);
    DBToolsConfEU = new TDBToolsUni(this);
    // Binds each grid to its query and sort tool, and routes the query's opened signal to
    // afterOpen.
    setupGrid(GrilleConformite, RequeteConformite, DBToolsConf);
    setupGrid(GrilleConformiteEU, RequeteConformiteEU, DBToolsConfEU);
    BoutonLegende2 = new QPushButton(QStringLiteral("Légende"), conformite);
    BoutonLegende2->setAutoDefault(false);
    ConformiteGlobale = resultField(conformite);
    ConformiteGlobaleEU = resultField(conformite);
    ConformiteGlobaleAdm = new QComboBox(conformite);
    ConformiteGlobaleEUAdm = new QComboBox(conformite);
    // Both lists carry the same labels in decisionCodes order, which selectCode and codeOf depend
    // on.
    for (QComboBox* list : {ConformiteGlobaleAdm, ConformiteGlobaleEUAdm})
        list->addItems(decisionLabels());
    // Columns 0–1 hold the local side and 2–3 the national side; row 1, the grids, takes all extra
    // height.
    auto* top = new QGridLayout(conformite);
    top->setVerticalSpacing(3);
    top->addWidget(caption(conformite, QStringLiteral("Respect des obligations locales")), 0, 0, 1, 2);
    auto* national = new QHBoxLayout;
    national->addWidget(caption(conformite, QStringLiteral("Respect des obligations nationales")));
    national->addStretch();
    national->addWidget(BoutonLegende2);
    top->addLayout(national, 0, 2, 1, 2);
    top->addWidget(GrilleConformite, 1, 0, 1, 2);
    top->addWidget(GrilleConformiteEU, 1, 2, 1, 2);
    top->addWidget(caption(conformite, QStringLiteral("Conformité globale calculée :")), 2, 0);
    top->addWidget(ConformiteGlobale, 2, 1);
    top->addWidget(caption(conformite, QStringLiteral("Conformité globale calculée :")), 2, 2);
    top->addWidget(ConformiteGlobaleEU, 2, 3);
    top->addWidget(caption(conformite, QStringLiteral("Conformité globale saisie par l'administration :")), 3, 0);
    top->addWidget(ConformiteGlobaleAdm, 3, 1);
    top->addWidget(caption(conformite, QStringLiteral("Conformité globale saisie par l'administration :")), 3, 2);
    top->addWidget(ConformiteGlobaleEUAdm, 3, 3);
    top->setRowStretch(1, 1);

    // The years, and the administration's justification.
    auto* inter = new QGroupBox(QStringLiteral(" Conformité globale inter-annuelle "), this);
    GrilleConformiteInter = resultGrid(inter);
    DBToolsInter = new TDBToolsUni(this);
    setupGrid(GrilleConformiteInter, RequeteConformiteInter, DBToolsInter);
    (new QVBoxLayout(inter))->addWidget(GrilleConformiteInter);
    auto* justification = new QGroupBox(QStringLiteral(" Justification de la décision du service de police de l'eau "), this);
    CommentaireConformite = new QPlainTextEdit(justification);
    CommentaireConformite->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(justification))->addWidget(CommentaireConformite);
    auto* middle = new QHBoxLayout;
    middle->addWidget(inter, 1);
    middle->addWidget(justification, 1);

    // The collection system.
    GroupeConfRes = new QGroupBox(QStringLiteral(" Conformité annuelle sur le système de collecte "), this);
    QWidget* g = GroupeConfRes;
    // Left-aligned read-only captions of the collection-system block.
    const auto labelField = [g](const QString& text) { return resultField(g, Qt::AlignLeft, text); };
    LabelBilanAnnee2 = labelField(QStringLiteral("Mode de surveillance"));
    LabelBilanAnnee3 = labelField(QStringLiteral("Estimation du tps de pluie"));
    LabelBilanAnnee4 = new TColorButton(QStringLiteral("% de volume déversé (m3)"), g);
    LabelBilanAnnee5 = new TColorButton(QStringLiteral("% de flux déversé (DBO5)"), g);
    // The two colour buttons are captions that open the overflow detail; they never become default
    // and stay out of keyboard focus.
    for (TColorButton* b : {LabelBilanAnnee4, LabelBilanAnnee5}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    LabelBilanAnnee9 = labelField(QStringLiteral("DO avec devers >= 20 j/an"));
    LabelBilanAnnee10 = labelField(QStringLiteral("Conformité séparatif"));
    LabelBilanAnnee11 = labelField(QStringLiteral("Conformité globale"));
    LabelBilanAnnee7 = labelField(QStringLiteral("Eval. du rejet par tps sec  (Saisie)"));
    LabelBilanAnnee8 = labelField(QStringLiteral("% de la taille de l'agglomération"));
    // Creates the nine value fields through pointers to the members, in one pass.
    for (TEnhancedEdit** data : {&LabelBilanAnnee2Data, &LabelBilanAnnee3Data, &LabelBilanAnnee4Data,
                                 &LabelBilanAnnee5Data, &LabelBilanAnnee7Data, &LabelBilanAnnee8Data,
                                 &LabelBilanAnnee9Data, &LabelBilanAnnee10Data, &LabelBilanAnnee11Data})
        *data = resultField(g);
    auto* network = new QGridLayout(GroupeConfRes);
    network->setVerticalSpacing(2);
    auto* rain = new QLabel(QStringLiteral("Temps de pluie"), g);
    auto* dry = new QLabel(QStringLiteral("Temps sec"), g);
    QFont bold = rain->font();
    bold.setBold(true);
    rain->setFont(bold);
    dry->setFont(bold);
    network->addWidget(rain, 0, 0, 1, 2, Qt::AlignCenter);
    network->addWidget(dry, 0, 3, 1, 2, Qt::AlignCenter);
    // Rain-weather pairs go in rows 1 to 7 of columns 0 and 1, in this order.
    const std::pair<QWidget*, TEnhancedEdit*> rainRows[] = {
        {LabelBilanAnnee2, LabelBilanAnnee2Data}, {LabelBilanAnnee3, LabelBilanAnnee3Data},
        {LabelBilanAnnee4, LabelBilanAnnee4Data}, {LabelBilanAnnee5, LabelBilanAnnee5Data},
        {LabelBilanAnnee9, LabelBilanAnnee9Data}, {LabelBilanAnnee10, LabelBilanAnnee10Data},
        {LabelBilanAnnee11, LabelBilanAnnee11Data}};
    int row = 1;
    for (const auto& [label, data] : rainRows) {
        network->addWidget(label, row, 0);
        network->addWidget(data, row, 1);
        ++row;
    }
    // Dry-weather pairs take rows 1 and 2 of columns 3 and 4; the note below spans rows 3 to 6 of
    // those columns.
    network->addWidget(LabelBilanAnnee7, 1, 3);
    network->addWidget(LabelBilanAnnee7Data, 1, 4);
    network->addWidget(LabelBilanAnnee8, 2, 3);
    network->addWidget(LabelBilanAnnee8Data, 2, 4);
    auto* note = new QLabel(QStringLiteral("L’estimation des rejets temps sec est saisie dans la rubrique dimension et "
                                           "réglementation (onglet F2). Le SPE indiquera l’estimation des rejets temps "
                                           "sec retenus après validation des tolérances (en EH/j)."),
                            g);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setWordWrap(true);
    network->addWidget(note, 3, 3, 4, 2, Qt::AlignTop);
    // Column 2 is an empty gap between the rain and dry halves.
    network->setColumnMinimumWidth(2, 20);
    for (int column : {0, 1, 3, 4})
        network->setColumnStretch(column, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(conformite, 3);
    layout->addLayout(middle, 2);
    layout->addWidget(GroupeConfRes);

    // Until administrator mode in the sibling edition is known: read-only.
    ConformiteGlobaleAdm->setEnabled(false);
    ConformiteGlobaleEUAdm->setEnabled(false);
    setMemoEditable(CommentaireConformite, false);

    // The verdicts' colours, by code.
    GrilleConformite->OnDrawColumnCell = [this](TEnhancedDBGrid::CellDrawContext& cell) {
        const QString code = RequeteConformite->value(cell.row, QStringLiteral("CONF")).toString();
        if (shadeOfCode(code) != Shade::Window)
            cell.background = shadeColour(shadeOfCode(code), cell.selected);
    };
    GrilleConformiteEU->OnDrawColumnCell = [this](TEnhancedDBGrid::CellDrawContext& cell) {
        const QString code = RequeteConformiteEU->value(cell.row, QStringLiteral("CONF_EU")).toString();
        if (shadeOfCode(code) != Shade::Window)
            cell.background = shadeColour(shadeOfCode(code), cell.selected);
    };
    // Only the two computed columns are coloured, each from its hidden code column (CLC from
    // CONFORM, CNC from CONFORM_EU); the entered columns and the year keep the default background.
    GrilleConformiteInter->OnDrawColumnCell = [this](TEnhancedDBGrid::CellDrawContext& cell) {
        const QString field = cell.field.toUpper();
        QString column;
        if (field == QLatin1String("CLC"))
            column = QStringLiteral("CONFORM");
        else if (field == QLatin1String("CNC"))
            column = QStringLiteral("CONFORM_EU");
        else
            return;
        const QString code = RequeteConformiteInter->value(cell.row, column).toString();
        if (shadeOfCode(code) != Shade::Window)
            cell.background = shadeColour(shadeOfCode(code), cell.selected);
    };

    // Handlers go through guardedSlot, so a failing handler does not escape into the event loop.
    connect(BoutonLegende2, &QPushButton::clicked, this, guardedSlot(this, &ConformityPage::BoutonLegende2Click));
    connect(GrilleConformite, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, &ConformityPage::GrilleConformiteDblClick));
    connect(GrilleConformiteEU, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, &ConformityPage::GrilleConformiteEUDblClick));
    for (TColorButton* b : {LabelBilanAnnee4, LabelBilanAnnee5})
        connect(b, &QPushButton::clicked, this, guardedSlot(this, &ConformityPage::LabelBilanAnneeClick));
    // Starts with the collection block blank and uncoloured.
    clearYear();
}

// Detaches the grids from their queries, which are children of the page, so no grid still points
// at a query while the children are destroyed.
ConformityPage::~ConformityPage()
{
    for (TEnhancedDBGrid* grid : {GrilleConformite, GrilleConformiteEU, GrilleConformiteInter})
        grid->setDataset(nullptr);
}

// A title click sorts through the grid's TDBToolsUni; afterOpen runs on every open, so titles and
// hidden columns are reapplied after each refresh.
void ConformityPage::setupGrid(TEnhancedDBGrid* grid, db::Query* query, TDBToolsUni* tools)
{
    grid->setDataset(query);
    tools->SetDBGrid(grid);
    connect(grid, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [tools](int column) { tools->Ordre(column); }));
    connect(query, &db::Dataset::opened, this, [this, query] { afterOpen(query); });
}

// The inter-annual query gets its own titles and hides its four code columns; the other two
// queries share one column set.
void ConformityPage::afterOpen(db::Query* query)
{
    if (query == RequeteConformiteInter) {
        const struct {
            const char* field;
            const char* title;
        } columns[] = {{"ANNEE", "Année"},
                       {"CLC", "Conformité locale (Calculée)"},
                       {"CNC", "Conformité nationale (Calculée)"},
                       {"CLS", "Conformité locale (Saisie)"},
                       {"CNS", "Conformité nationale (Saisie)"}};
        for (const auto& c : columns)
            setResultColumn(query, GrilleConformiteInter, QLatin1String(c.field), QString::fromUtf8(c.title),
                            Qt::AlignCenter);
        for (const char* hidden : {"CONFORM", "CONFORM_EU", "CONFORM_ADM", "CONFORM_ADM_EU"})
            query->setVisible(QLatin1String(hidden), false);
        return;
    }
    // Any query other than the inter-annual and the local one is taken as the national one.
    TEnhancedDBGrid* grid = query == RequeteConformite ? GrilleConformite : GrilleConformiteEU;
    setResultColumn(query, grid, QStringLiteral("CODE_PARAM"), QStringLiteral("Code SANDRE"), Qt::AlignCenter);
    setResultColumn(query, grid, QStringLiteral("LIB_LONG"), QStringLiteral("Paramètre"));
    setResultColumn(query, grid, QStringLiteral("LIB_LIBELLE"), QStringLiteral("Conformité"), Qt::AlignCenter);
    // Only the key columns a query actually returns are hidden: the local query's CONF and the
    // national query's CONF_EU are each checked with hasField first.
    for (const char* hidden : {"ANNEE", "CONF", "CONF_EU"})
        if (query->hasField(QLatin1String(hidden)))
            query->setVisible(QLatin1String(hidden), false);
}

// The lock and collection-system flags play no part here; editing needs administrator mode and an
// edition other than vantorel.
void ConformityPage::applyAccess(bool admin, bool, bool)
{
    m_editable = admin && !card().edition().vantorel;
    ConformiteGlobaleAdm->setEnabled(m_editable);
    ConformiteGlobaleEUAdm->setEnabled(m_editable);
    setMemoEditable(CommentaireConformite, m_editable);
}

void ConformityPage::refresh()
{
    // The refresh runs through guarded, as the handlers go through guardedSlot.
    guarded(this, [this] { DoRefreshOnglet3(); });
}

// Resets exactly the fields and labels that DoRefreshOnglet3 may colour; labels 2 and 3 are never
// coloured, so they are left alone.
void ConformityPage::clearYear()
{
    for (TEnhancedEdit* data : {LabelBilanAnnee2Data, LabelBilanAnnee3Data, LabelBilanAnnee4Data, LabelBilanAnnee5Data,
                                LabelBilanAnnee7Data, LabelBilanAnnee8Data, LabelBilanAnnee9Data,
                                LabelBilanAnnee10Data, LabelBilanAnnee11Data}) {
        data->clear();
        paintShade(data, Shade::Window);
    }
    for (TEnhancedEdit* label : {LabelBilanAnnee7, LabelBilanAnnee8, LabelBilanAnnee9, LabelBilanAnnee10,
                                 LabelBilanAnnee11})
        paintShade(label, Shade::Window);
    for (TColorButton* b : {LabelBilanAnnee4, LabelBilanAnnee5})
        b->SetColor(shadeColour(Shade::Window));
}

void ConformityPage::showDecision(const AdministrationDecision& decision)
{
    selectCode(ConformiteGlobaleAdm, decision.CONFORM_ADM);
    selectCode(ConformiteGlobaleEUAdm, decision.CONFORM_ADM_EU);
    CommentaireConformite->setPlainText(decision.COMMENTAIRE);
    paintList(ConformiteGlobaleAdm, shadeOfCode(decision.CONFORM_ADM));
    paintList(ConformiteGlobaleEUAdm, shadeOfCode(decision.CONFORM_ADM_EU));
}

// The codes come from the lists, falling back to the loaded codes when a list has no valid
// selection (see codeOf).
AdministrationDecision ConformityPage::shownDecision() const
{
    AdministrationDecision d;
    d.CONFORM_ADM = codeOf(ConformiteGlobaleAdm, m_loaded.CONFORM_ADM);
    d.CONFORM_ADM_EU = codeOf(ConformiteGlobaleEUAdm, m_loaded.CONFORM_ADM_EU);
    d.COMMENTAIRE = CommentaireConformite->toPlainText();
    return d;
}

void ConformityPage::DoRefreshOnglet3()
{
    WaitCursor wait;
    clearYear();
    // yearOfSelection yields -1 for "Toutes" or no selection, and that skips the whole per-year
    // block.
    const int year = yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
    // Nothing of a former year stays on show (nor is written back).
    m_loadedYear = -1;
    m_loaded = AdministrationDecision{};
    m_networkFound = false;
    for (db::Query* q : {RequeteConformite, RequeteConformiteEU})
        q->close();
    ConformiteGlobale->clear();
    ConformiteGlobaleEU->clear();
    paintShade(ConformiteGlobale, Shade::Window);
    paintShade(ConformiteGlobaleEU, Shade::Window);
    // Showing the empty decision clears both lists, their colours and the memo.
    showDecision(m_loaded);

    if (year >= 0) {
        db::Connection& c = dataConnection();
        const ConformityYear y = readConformityYear(c, card().step(), year);
        // Set only after readConformityYear returned, tying the year to the decision now on show.
        m_loadedYear = year;
        m_loaded = y.decision;
        showDecision(y.decision);
        ConformiteGlobale->setText(y.conformText);
        ConformiteGlobaleEU->setText(y.conformEuText);
        paintShade(ConformiteGlobale, shadeOfCode(y.CONFORM));
        paintShade(ConformiteGlobaleEU, shadeOfCode(y.CONFORM_EU));

        // Both per-parameter queries take the same step and year parameters.
        const db::Params key{{QStringLiteral("S_ID"), card().step()}, {QStringLiteral("ANNEE"), year}};
        const std::pair<db::Query*, TDBToolsUni*> grids[] = {{RequeteConformite, DBToolsConf},
                                                              {RequeteConformiteEU, DBToolsConfEU}};
        for (const auto& [query, tools] : grids) {
            query->setSql(query == RequeteConformite ? localConformitySql() : nationalConformitySql());
            query->clearParams();
            query->bind(key);
            // The previous sort is dropped and the new SQL becomes the sort tool's base query
            // before opening; the open fires afterOpen.
            tools->ClearFastSort();
            tools->SetDefaultQuery(query->sql());
            query->open();
        }

        const CodedList& types = card().lists().typeCalcul;
        const int type = types.indexOf(card().general().S_CALC_CONF);
        // When S_CALC_CONF is not in typeCalcul the title keeps the dash with nothing after it.
        GroupeConfRes->setTitle(QStringLiteral(" Conformité annuelle sur le système de collecte - ")
                                + (type >= 0 ? types.labels.at(type) : QString()) + QLatin1Char(' '));

        LabelBilanAnnee2Data->setText(y.surveillance);
        LabelBilanAnnee3Data->setText(y.rainWindow);
        const std::pair<TEnhancedEdit*, const ShadedText*> shaded[] = {
            {LabelBilanAnnee7Data, &y.dryWeather}, {LabelBilanAnnee8Data, &y.dryShare},
            {LabelBilanAnnee4Data, &y.volume},     {LabelBilanAnnee5Data, &y.flux},
            {LabelBilanAnnee9Data, &y.days20},     {LabelBilanAnnee10Data, &y.separate},
            {LabelBilanAnnee11Data, &y.global}};
        for (const auto& [field, value] : shaded)
            field->setText(value->text);
        // The labels carry the colours; the values take them but for the
        // two verdicts.
        const bool dry = !y.dryWeather.text.isEmpty();
        paintShade(LabelBilanAnnee7, dry ? y.dryWeather.shade : Shade::Window);
        paintShade(LabelBilanAnnee8, dry ? y.dryWeather.shade : Shade::Window);
        paintShade(LabelBilanAnnee7Data, dry ? y.dryWeather.shade : Shade::Window);
        paintShade(LabelBilanAnnee8Data, dry ? y.dryWeather.shade : Shade::Window);
        m_networkFound = y.networkFound;
        // Without a collection network the volume, flux and verdict items keep the Window colours
        // that clearYear set; the values of the two verdicts (10 and 11) are never coloured.
        if (y.networkFound) {
            LabelBilanAnnee4->SetColor(shadeColour(y.volume.shade));
            LabelBilanAnnee5->SetColor(shadeColour(y.flux.shade));
            paintShade(LabelBilanAnnee4Data, y.volume.shade);
            paintShade(LabelBilanAnnee5Data, y.flux.shade);
            paintShade(LabelBilanAnnee9, y.days20.shade);
            paintShade(LabelBilanAnnee9Data, y.days20.shade);
            paintShade(LabelBilanAnnee10, y.separate.shade);
            paintShade(LabelBilanAnnee11, y.global.shade);
        }
    }
    // Editing the decision needs both access and a loaded year.
    ConformiteGlobaleAdm->setEnabled(m_editable && year >= 0);
    ConformiteGlobaleEUAdm->setEnabled(m_editable && year >= 0);
    setMemoEditable(CommentaireConformite, m_editable && year >= 0);

    // Every year of the plant, newest first.
    RequeteConformiteInter->close();
    RequeteConformiteInter->setSql(interannualConformitySql());
    RequeteConformiteInter->clearParams();
    RequeteConformiteInter->bind(QStringLiteral("S_ID"), card().step());
    DBToolsInter->ClearFastSort();
    DBToolsInter->SetDefaultQuery(RequeteConformiteInter->sql());
    RequeteConformiteInter->open();
}

void ConformityPage::saveAdministrationDecision()
{
    // decisionToWrite gets the access flag, the loaded year, the decision as read and the decision
    // as shown; an empty result means nothing is written.
    const auto toWrite = decisionToWrite(m_editable, m_loadedYear, m_loaded, shownDecision());
    if (!toWrite)
        return;
    try {
        writeAdministrationDecision(dataConnection(), card().step(), m_loadedYear, *toWrite);
        // The written decision becomes the baseline that the next save compares against; after a
        // database error the baseline stays and the message is shown instead.
        m_loaded = *toWrite;
    } catch (const db::DbError& e) {
        ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
}

void ConformityPage::BoutonLegende2Click()
{
    // Modal legend window owned by the card.
    TFicheLegendeC legend(&card());
    legend.exec();
}

void ConformityPage::openExplanation(bool national)
{
    db::Query* query = national ? RequeteConformiteEU : RequeteConformite;
    // Needs a loaded year and a current row in an open grid; otherwise the double-click does
    // nothing.
    if (m_loadedYear < 0 || !query->isOpen() || query->currentRow() < 0)
        return;
    // The explanation is for the parameter of the current row, in the year the grids were loaded
    // for, not the year now selected.
    const QString param = (*query)[QStringLiteral("CODE_PARAM")].toString();
    if (national) {
        TFicheConformiteNat window(&card(), card().step(), param, m_loadedYear);
        window.exec();
    } else {
        TFicheConformiteLoc window(&card(), card().step(), param, m_loadedYear);
        window.exec();
    }
}

void ConformityPage::GrilleConformiteDblClick()
{
    openExplanation(false);
}

void ConformityPage::GrilleConformiteEUDblClick()
{
    openExplanation(true);
}

void ConformityPage::LabelBilanAnneeClick()
{
    const QString system = card().CodeSysteme->text();
    // The overflow detail needs a loaded year, a collection network found for it and a system code
    // on the card.
    if (m_loadedYear < 0 || !m_networkFound || system.isEmpty())
        return;
    std::unique_ptr<TFicheDetailCalculDo> detail;
    {
        // The wait cursor covers only the construction of the detail window, so it is back to
        // normal before the modal exec.
        WaitCursor wait;
        detail = std::make_unique<TFicheDetailCalculDo>(&card(), m_loadedYear, system, card().step());
    }
    detail->exec();
}

} // namespace quendal
