/*
 * Builds the SANDRE export dialog. It shows a multi-select grid of the plants read from T_STEP,
 * and a period chosen either as a month of a year or as two dates. It also has check boxes for the
 * kinds of data and a radio choice of scenario version. The handlers keep these widgets
 * consistent: the period mode enables one set of controls, a month or year change copies its
 * period into the date fields, and Stations gates the two finality boxes, which exclude each
 * other. request() gathers the list, the grid's selection and the choices into one ExportRequest.
 * ExportButtonClick hands that request to sandre::runExport and accepts the dialog when the run is
 * done.
 */
#include "exchange/sandre/ui/Exportation.h"

#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/UpDown.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace quendal {

namespace {

// Used both to open the grid's dataset and as DBTools' default query, so both start from the same
// plants ordered by name.
const QString kPlantList = QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP ORDER BY S_NOM");

// The lines that join "Stations" to its two finality boxes, drawn in the
// margin on their left.
class BranchLines : public QWidget {
public:
    BranchLines(QWidget* parent, QWidget* root, QList<QWidget*> branches)
        : QWidget(parent), m_root(root), m_branches(std::move(branches))
    {
        // An 18-pixel margin; paintEvent draws its vertical line at x = 9.
        setFixedWidth(18);
    }

protected:
    // Draws one vertical line down the middle of the margin, from the top to the last branch's
    // centre, and one horizontal tick from it to the right edge at each branch's centre; with no
    // branches nothing is drawn.
    void paintEvent(QPaintEvent*) override
    {
        if (m_branches.isEmpty())
            return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        const int x = width() / 2;
        int last = 0;
        for (QWidget* branch : m_branches) {
            // The branch's centre is in its parent's coordinates; subtracting this widget's top
            // maps it here, which holds because both share TypeExport as parent. Example: this
            // widget's top at 40, branch centre at 52, tick drawn at y = 12.
            const int y = branch->geometry().center().y() - geometry().top();
            p.drawLine(x, y, width(), y);
            last = y;
        }
        p.drawLine(x, 0, x, last);
    }

private:
    QWidget* m_root;
    QList<QWidget*> m_branches;
};

} // namespace

// Builds the widgets, lays them out and connects the handlers, then sets the opening state. The
// dataset is opened only last, inside guarded(...), so a database failure is met there and not in
// the widget building.
TFicheExportation::TFicheExportation(QWidget* aOwner, const QString& aStation, const QDate& today)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_today(today)
{
    setWindowTitle(QStringLiteral("Exportation au format SANDRE"));
    new TkEnterAsTab(this);
    const QLocale french(QLocale::French, QLocale::France);

    Auteur = new TEnhancedEdit(this);
    Auteur->SetEditType(EtString);
    Auteur->setMaxLength(35);
    auto* auteurLabel = new QLabel(QStringLiteral("Auteur du fichier"), this);
    auteurLabel->setBuddy(Auteur);

    BoutonTous = new QPushButton(QStringLiteral("Tous"), this);
    BoutonAucun = new QPushButton(QStringLiteral("Aucun"), this);
    for (QPushButton* b : {BoutonTous, BoutonAucun}) {
        b->setAutoDefault(false);
        // Both buttons get the width of "Aucun" plus 28 pixels, so they have the same size
        // whatever their text.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Aucun")) + 28);
    }

    GroupeStep = new QGroupBox(QStringLiteral(" Liste des stations d'épuration "), this);
    // Created on the data module's connection but not opened here; it is opened in the guarded
    // block at the end of the constructor.
    LaRequete = new db::Query(dataConnection(), kPlantList, this);
    GrilleStep = new TEnhancedDBGrid(GroupeStep);
    GrilleStep->setDataset(LaRequete);
    // Several plants can be selected; request() reads the grid's selected rows as the plants to
    // export.
    GrilleStep->SetMultiSelect(true);
    GrilleStep->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleStep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetTag(GrilleStep, KeepEnterTag);
    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(GrilleStep);
    DBTools->SetLocalIndex(QStringLiteral("S_ID"));

    GroupePeriode = new QGroupBox(QStringLiteral(" Période "), this);
    PeriodeMoisAnnee = new QRadioButton(GroupePeriode);
    Mois = new QComboBox(GroupePeriode);
    // Index 0 "Tous" is followed by the twelve months at indexes 1 to 12. The index goes unchanged
    // to periodOfYearMonth.
    Mois->addItems({QStringLiteral("Tous"), QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars"),
                    QStringLiteral("Avril"), QStringLiteral("Mai"), QStringLiteral("Juin"), QStringLiteral("Juillet"),
                    QStringLiteral("Août"), QStringLiteral("Septembre"), QStringLiteral("Octobre"),
                    QStringLiteral("Novembre"), QStringLiteral("Décembre")});
    Mois->setEditable(false);
    CurrentYear = new TEnhancedEdit(GroupePeriode);
    CurrentYear->SetEditType(EtInteger);
    // The year is not typed. It follows UpDownYear, which is associated with it and kept within
    // 1990 to 2100.
    CurrentYear->setReadOnly(true);
    CurrentYear->setFocusPolicy(Qt::ClickFocus);
    CurrentYear->SetEditUseColorEnter(false);
    CurrentYear->SetEditAlignment(Qt::AlignCenter);
    CurrentYear->setMaxLength(4);
    // Room for five digits plus 12 pixels, for a four-digit year.
    CurrentYear->setFixedWidth(CurrentYear->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    UpDownYear = new TUpDown(GroupePeriode);
    UpDownYear->SetThousands(false);
    UpDownYear->SetRange(1990, 2100);
    UpDownYear->SetAssociate(CurrentYear);
    PeriodeDate = new QRadioButton(GroupePeriode);
    // The two date fields are built alike: French long dates with a calendar popup. They are wide
    // enough for a long French date text plus 40 pixels.
    const auto dateEdit = [&] {
        auto* d = new QDateEdit(GroupePeriode);
        d->setLocale(french);
        d->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("mercredi 30 septembre 2000")) + 40);
        return d;
    };
    DateDebut = dateEdit();
    DateFin = dateEdit();

    TypeExport = new QGroupBox(QStringLiteral(" Type d'export "), this);
    ExpStep = new QCheckBox(QStringLiteral("Stations"), TypeExport);
    F1a10 = new QCheckBox(QStringLiteral("Autosurveillance"), TypeExport);
    F11 = new QCheckBox(QStringLiteral("RSDE"), TypeExport);
    ExpRes = new QCheckBox(QStringLiteral("Systèmes de collecte"), TypeExport);
    // The defaults are Stations with Autosurveillance, RSDE unchecked, which already fits the
    // rules that ExpStepClick, F1a10Click and F11Click keep.
    ExpStep->setChecked(true);
    F1a10->setChecked(true);

    Scenario = new QGroupBox(QStringLiteral(" Scénario "), this);
    Version3 = new QRadioButton(QStringLiteral("Version 3.0"), Scenario);
    Version4 = new QRadioButton(QStringLiteral("Version 4.0"), Scenario);
    // request() maps Version4 to 4 and anything else to 3, so this default gives version 3.
    Version3->setChecked(true);

    ExportButton = new QPushButton(QStringLiteral("Lancer"), this);
    QuitButton = new QPushButton(QStringLiteral("Quitter"), this);
    ExportButton->setAutoDefault(false);
    QuitButton->setAutoDefault(false);

    BarreEtat = new QStatusBar(this);
    BarreEtat->setSizeGripEnabled(false);
    Panel0 = new QLabel(BarreEtat);
    Panel1 = new QLabel(BarreEtat);
    // Panel0 receives the text written and Panel1 the counter from the export's progress hook.
    Panel0->setFixedWidth(192);
    Panel1->setFixedWidth(192);
    Panel1->setAlignment(Qt::AlignCenter);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel0->setFont(bold);
    Panel1->setFont(bold);
    BarreEtat->addWidget(Panel0);
    BarreEtat->addWidget(Panel1);

    // Layout, from top to bottom.
    auto* author = new QHBoxLayout;
    author->addWidget(auteurLabel);
    author->addWidget(Auteur, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch();
    listButtons->addWidget(BoutonTous);
    listButtons->addWidget(BoutonAucun);
    auto* list = new QVBoxLayout(GroupeStep);
    list->addWidget(GrilleStep);

    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("De "), GroupePeriode), 0, 0);
    dates->addWidget(DateDebut, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("A"), GroupePeriode), 1, 0);
    dates->addWidget(DateFin, 1, 1);
    auto* period = new QHBoxLayout(GroupePeriode);
    period->addWidget(PeriodeMoisAnnee);
    period->addWidget(Mois);
    period->addWidget(CurrentYear);
    period->addWidget(UpDownYear);
    period->addSpacing(24);
    period->addWidget(PeriodeDate);
    period->addLayout(dates);
    period->addStretch();

    auto* finalities = new QVBoxLayout;
    finalities->addWidget(F1a10);
    finalities->addWidget(F11);
    auto* branches = new QHBoxLayout;
    branches->setSpacing(0);
    branches->addSpacing(6);
    // Created in TypeExport, the parent of F1a10 and F11, so their geometry and this widget's
    // share coordinates.
    branches->addWidget(new BranchLines(TypeExport, ExpStep, {F1a10, F11}));
    branches->addLayout(finalities);
    auto* type = new QVBoxLayout(TypeExport);
    type->addWidget(ExpStep);
    type->addLayout(branches);
    type->addWidget(ExpRes);
    auto* versions = new QHBoxLayout(Scenario);
    versions->addWidget(Version3);
    versions->addWidget(Version4);
    auto* choices = new QHBoxLayout;
    choices->addWidget(TypeExport, 1);
    choices->addWidget(Scenario, 1, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ExportButton);
    buttons->addWidget(QuitButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(author);
    layout->addLayout(listButtons);
    layout->addWidget(GroupeStep, 1);
    layout->addWidget(GroupePeriode);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(BarreEtat);
    resize(620, 640);

    // Every handler is wrapped by guardedSlot; only Quitter goes straight to reject.
    connect(BoutonTous, &QPushButton::clicked, this, guardedSlot(this, &TFicheExportation::BoutonTousClick));
    connect(BoutonAucun, &QPushButton::clicked, this, guardedSlot(this, &TFicheExportation::BoutonAucunClick));
    connect(GrilleStep, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [this](int column) { DBTools->Ordre(column); }));
    connect(PeriodeMoisAnnee, &QRadioButton::clicked, this, guardedSlot(this, &TFicheExportation::PeriodeMoisAnneeClick));
    connect(PeriodeDate, &QRadioButton::clicked, this, guardedSlot(this, &TFicheExportation::PeriodeDateClick));
    // A change of month or of year both copy the resulting period into DateDebut and DateFin, so
    // switching to date mode starts from the period last chosen.
    connect(Mois, &QComboBox::currentIndexChanged, this, guardedSlot(this, &TFicheExportation::ChangeMoisAnnee));
    connect(UpDownYear, &TUpDown::positionChanged, this, guardedSlot(this, &TFicheExportation::ChangeMoisAnnee));
    connect(ExpStep, &QCheckBox::clicked, this, guardedSlot(this, &TFicheExportation::ExpStepClick));
    connect(F1a10, &QCheckBox::clicked, this, guardedSlot(this, &TFicheExportation::F1a10Click));
    connect(F11, &QCheckBox::clicked, this, guardedSlot(this, &TFicheExportation::F11Click));
    connect(ExportButton, &QPushButton::clicked, this, guardedSlot(this, &TFicheExportation::ExportButtonClick));
    connect(QuitButton, &QPushButton::clicked, this, &QDialog::reject);

    // The state at opening.
    Mois->setCurrentIndex(0);
    // setChecked does not emit clicked, so the handler is called directly to enable the month and
    // year and disable the dates.
    PeriodeMoisAnnee->setChecked(true);
    PeriodeMoisAnneeClick();
    const int year = sandre::defaultExportYear(m_today);
    UpDownYear->SetPosition(year);
    // The dates are set to the whole year explicitly, matching month "Tous", whether or not
    // SetPosition triggered ChangeMoisAnnee.
    DateDebut->setDate(QDate(year, 1, 1));
    DateFin->setDate(QDate(year, 12, 31));

    guarded(this, [&] {
        LaRequete->open();
        DBTools->SetDefaultQuery(kPlantList);
        // Ordered by name as a click on its title would.
        const int nameColumn = GrilleStep->columnOfField(QStringLiteral("S_NOM"));
        // Without an S_NOM column no ordering is applied, and the rows keep the query's ORDER BY
        // S_NOM.
        if (nameColumn >= 0) {
            DBTools->UpdateLastColumn(nameColumn);
            DBTools->Ordre(nameColumn);
        }
        LaRequete->setDisplayLabel(QStringLiteral("S_ID"), QStringLiteral("Code Sandre"));
        LaRequete->setDisplayLabel(QStringLiteral("S_NOM"), QStringLiteral("Nom Station"));
        GrilleStep->SetColumnAlignment(QStringLiteral("S_ID"), Qt::AlignCenter);
        // The code column as wide as a code, the name taking the rest.
        GrilleStep->SetAdjustColumnsWidth(false);
        GrilleStep->horizontalHeader()->setStretchLastSection(true);
        const int codeColumn = GrilleStep->columnOfField(QStringLiteral("S_ID"));
        if (codeColumn >= 0)
            GrilleStep->setColumnWidth(codeColumn, GrilleStep->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 24);
        // Nothing is selected at opening except the row whose S_ID equals aStation; an empty or
        // unknown code leaves the selection empty.
        GrilleStep->ClearSelectedRows();
        if (!aStation.isEmpty()) {
            const int row = LaRequete->find({QStringLiteral("S_ID")}, {aStation}, {});
            if (row >= 0) {
                LaRequete->moveTo(row);
                GrilleStep->SelectCurrentRow();
            }
        }
    });
}

// Both bounds come from the same helper as GetEndDate, chosen by the radio's state and not by
// which controls are enabled.
QDate TFicheExportation::GetStartDate() const
{
    if (PeriodeMoisAnnee->isChecked())
        return sandre::periodOfYearMonth(UpDownYear->Position(), Mois->currentIndex()).start;
    return sandre::periodOfDates(DateDebut->date(), DateFin->date()).start;
}

QDate TFicheExportation::GetEndDate() const
{
    if (PeriodeMoisAnnee->isChecked())
        return sandre::periodOfYearMonth(UpDownYear->Position(), Mois->currentIndex()).end;
    return sandre::periodOfDates(DateDebut->date(), DateFin->date()).end;
}

// Builds the run's request. When the dataset is not open, the plant list and selection stay empty
// and only the choices are filled.
sandre::ExportRequest TFicheExportation::request() const
{
    sandre::ExportRequest r;
    if (LaRequete->isOpen()) {
        const int code = LaRequete->fieldIndex(QStringLiteral("S_ID"));
        const int name = LaRequete->fieldIndex(QStringLiteral("S_NOM"));
        // Every row of the list is copied, not only the selected ones. The list and the selection
        // come from the same dataset, in its current order.
        for (int row = 0; row < LaRequete->rowCount(); ++row)
            r.plants.append({LaRequete->value(row, code).toString(), LaRequete->value(row, name).toString()});
        r.selected = GrilleStep->SelectedRows();
    }
    r.choice.period = {GetStartDate(), GetEndDate()};
    r.choice.stations = ExpStep->isChecked();
    r.choice.autosurveillance = F1a10->isChecked();
    r.choice.rsde = F11->isChecked();
    r.choice.networks = ExpRes->isChecked();
    // Version 4 only when its radio is checked, otherwise 3.
    r.choice.version = Version4->isChecked() ? 4 : 3;
    r.choice.author = Auteur->text();
    r.choice.today = m_today;
    return r;
}

// Runs the export synchronously under a wait cursor. The started hook disables the dialog and
// finished hides it. The progress hook updates the status bar and processes pending events except
// user input, so the panels repaint without clicks reaching the window.
void TFicheExportation::ExportButtonClick()
{
    WaitCursor wait;
    sandre::ExportHooks hooks;
    hooks.started = [this] { setEnabled(false); };
    hooks.finished = [this] { hide(); };
    hooks.progress = [this](const QString& written, const QString& counter) {
        Panel0->setText(written.trimmed());
        Panel1->setText(counter);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const sandre::ExportResult result = sandre::runExport(request(), hooks);
    // Re-enabled whatever the outcome; a run that is done closes the dialog with accept(),
    // otherwise it stays open and is brought back to the front.
    setEnabled(true);
    if (result.done) {
        accept();
        return;
    }
    raise();
    activateWindow();
}

// Only the controls of the chosen period mode can be edited.
void TFicheExportation::PeriodeMoisAnneeClick()
{
    Mois->setEnabled(true);
    UpDownYear->setEnabled(true);
    DateDebut->setEnabled(false);
    DateFin->setEnabled(false);
}

void TFicheExportation::PeriodeDateClick()
{
    Mois->setEnabled(false);
    UpDownYear->setEnabled(false);
    DateDebut->setEnabled(true);
    DateFin->setEnabled(true);
}

void TFicheExportation::ChangeMoisAnnee()
{
    const sandre::ExportPeriod p = sandre::periodOfYearMonth(UpDownYear->Position(), Mois->currentIndex());
    DateDebut->setDate(p.start);
    DateFin->setDate(p.end);
}

// Unchecking Stations also unchecks and disables both finality boxes, so through the window a
// finality is never requested without Stations.
void TFicheExportation::ExpStepClick()
{
    const bool on = ExpStep->isChecked();
    F1a10->setEnabled(on);
    F11->setEnabled(on);
    if (!on) {
        F1a10->setChecked(false);
        F11->setChecked(false);
    }
}

// Autosurveillance and RSDE exclude each other: checking one clears the other, and both may be
// left unchecked.
void TFicheExportation::F1a10Click()
{
    if (F1a10->isChecked())
        F11->setChecked(false);
}

void TFicheExportation::F11Click()
{
    if (F11->isChecked())
        F1a10->setChecked(false);
}

// Selects all rows with repainting off, so the grid repaints once. The dataset then moves back to
// its first row.
void TFicheExportation::BoutonTousClick()
{
    GrilleStep->ClearSelectedRows();
    GrilleStep->setUpdatesEnabled(false);
    GrilleStep->selectAll();
    GrilleStep->setUpdatesEnabled(true);
    LaRequete->first();
}

void TFicheExportation::BoutonAucunClick()
{
    GrilleStep->ClearSelectedRows();
    LaRequete->first();
}

} // namespace quendal
