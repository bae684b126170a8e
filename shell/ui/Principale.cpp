/*
 * Builds the main window: a grid listing plants over kListQuery, with search, sort and filter
 * tools, a header with versions, and a panel of buttons and menus. These open other windows
 * through the windows() registry. Commands run through guardedSlot, and each optional window's
 * entry is enabled or run only when its registry entry is set. After actions that may change
 * plants, reopenList reloads the list and can put the cursor back on a given code. The constructor
 * opens the list, sizes columns, restores the saved layout, runs the yearly renewal and sorts by
 * name; closing saves the layout.
 */
#include "shell/ui/Principale.h"

#include "platform/db/Query.h"
#include "platform/system/SaveFile.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantLock.h"
#include "shell/core/PlantMaintenance.h"
#include "shell/core/Services.h"
#include "shell/ui/FicheIni.h"
#include "shell/ui/PlantDialogs.h"
#include "shell/ui/Protection.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quendal {

// Set by the constructor; the destructor clears it only if it still points at that instance.
TFichePrincipale* FichePrincipale = nullptr;

namespace {

// Every plant is listed: one whose commune is not chosen yet (a new plant has
// the pseudo-commune "00000") or whose commune has no basin shows those
// columns empty, instead of vanishing from the only list that opens it.
const QString kListQuery = QStringLiteral(
    "SELECT A.S_ID, A.S_NOM, B.NOMMIN, B.DEP, A.S_CAP_EH,C.AG_CODE,D.NOM AS MO FROM ((T_STEP A LEFT JOIN L_COMMUNES B"
    " ON (B.NUMERO = A.S_C_INSEE)) LEFT JOIN L_AGENCES C ON (B.BASSIN = C.AG_ID)) LEFT JOIN L_INTERVENANT D"
    " ON (A.S_CODE_INTERVENANT_MO = D.CODE_INTERVENANT) ORDER BY A.S_NOM");

// One column of the grid's design: its dataset field, header title, width and cell alignment.
struct ColumnLayout {
    const char* field;
    const char* title;
    int width; // 0: as wide as its values (a SANDRE code has 12 characters)
    Qt::Alignment alignment;
};
// afterOpen applies titles and alignments on every open of the query, while the constructor
// applies widths once. Both skip fields the query lacks.
const ColumnLayout kColumns[] = {
    {"S_ID", "Code SANDRE", 0, Qt::AlignCenter},
    {"S_NOM", "Nom station", 176, Qt::AlignLeft | Qt::AlignVCenter},
    {"NOMMIN", "Commune d'implantation", 180, Qt::AlignLeft | Qt::AlignVCenter},
    {"DEP", "Dépt.", 40, Qt::AlignCenter},
    {"S_CAP_EH", "Cap. nominale courante (EH)", 90, Qt::AlignRight | Qt::AlignVCenter},
    {"AG_CODE", "Bassin", 54, Qt::AlignCenter},
    {"MO", "Maître d'ouvrage", 266, Qt::AlignLeft | Qt::AlignVCenter},
};

QPushButton* panelButton(QWidget* parent, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    // A caption with a line break gets a taller button, 52 pixels instead of 34, whether it has
    // two lines or three.
    b->setMinimumHeight(caption.count(QLatin1Char('\n')) > 0 ? 52 : 34);
    return b;
}

// The small tricolour logo that carries the unlocking command.
QIcon tricolour()
{
    // Three vertical stripes, each 10 pixels wide, cover the 30 by 20 pixmap exactly.
    QPixmap pm(30, 20);
    QPainter p(&pm);
    p.fillRect(0, 0, 10, 20, QColor(0, 35, 149));
    p.fillRect(10, 0, 10, 20, Qt::white);
    p.fillRect(20, 0, 10, 20, QColor(237, 41, 57));
    return QIcon(pm);
}

// Shows a working folder with the desktop's opener; says which one when the
// opener cannot.
void openFolder(const QString& folder)
{
    QString reason;
    // On failure the launcher fills reason, which goes into the warning together with the folder.
    if (documentLauncher().open(folder, &reason))
        return;
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, folderNotOpenedMessage(folder, reason));
}

} // namespace

TFichePrincipale::TFichePrincipale(QWidget* parent) : QWidget(parent)
{
    FichePrincipale = this;
    Globals& g = globals();
    // Each new main window starts with _Admin off; BoutonAdminClick sets it after the supervisor
    // prompt.
    g._Admin = false;
    setWindowTitle(QStringLiteral("Autosurveillance des stations d'épuration"));
    setMinimumSize(1000, 700);

    // Header: logos and versions.
    LogoMariane = new QToolButton(this);
    LogoMariane->setIcon(tricolour());
    LogoMariane->setIconSize(QSize(30, 20));
    LogoMariane->setAutoRaise(true);
    LogoMariane->setToolTip(QStringLiteral("Débloquer toutes les stations"));
    Logo = new QLabel(schema::editionCaption(IsVantorelEdition()), this);
    QFont logoFont = Logo->font();
    logoFont.setPointSize(logoFont.pointSize() * 2);
    logoFont.setBold(true);
    Logo->setFont(logoFont);
    Logo->setAlignment(Qt::AlignCenter);
    GroupeVersion = new QGroupBox(QStringLiteral(" Versions "), this);
    LabelVersion = new QLabel(QStringLiteral("Programme : ") + GetVersionExe(), GroupeVersion);
    // The version is filled in on the first show, when showEvent queries BASE_STATUT.
    LabelBase = new QLabel(QStringLiteral("Base PostgreSQL : "), GroupeVersion);
    LabelInstance = new QLabel(QStringLiteral("(") + g.aDatabase + QLatin1Char(')'), GroupeVersion);
    LabelServeur = new QLabel(QStringLiteral("(") + g.aServer + QLatin1Char(')'), GroupeVersion);
    auto* versions = new QVBoxLayout(GroupeVersion);
    versions->addWidget(LabelVersion);
    versions->addWidget(LabelBase);
    versions->addWidget(LabelInstance);
    versions->addWidget(LabelServeur);
    BoutonConfiguration = new QPushButton(QStringLiteral("Fichier de configuration"), this);

    // The list.
    TitreGrille = new QLabel(this);
    QFont titleFont = TitreGrille->font();
    titleFont.setBold(true);
    TitreGrille->setFont(titleFont);
    // DBTools gets the same kListQuery as its default below, so SetDefaut brings the grid back to
    // this query and order.
    LaRequete = new db::Query(dataConnection(), kListQuery, this);
    LaGrille = new TEnhancedDBGrid(this);
    LaGrille->setDataset(LaRequete);
    LaGrille->SetTitleRowHeight(32);
    LaGrille->SetAdjustColumnsWidth(false); // turned on at the first activation
    QFont gridTitles = LaGrille->horizontalHeader()->font();
    gridTitles.setBold(true);
    LaGrille->horizontalHeader()->setFont(gridTitles);
    LaGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    LaGrille->setContextMenuPolicy(Qt::CustomContextMenu);
    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(LaGrille);
    DBTools->SetLocalTableName(QStringLiteral("T_STEP"));
    DBTools->SetLocalIndex(QStringLiteral("S_ID"));
    DBTools->SetDefaultQuery(kListQuery);
    DBTools->SetMapField({QStringLiteral("D.NOM=MO")});
    DBTools->SetRechercherDefaut(QStringLiteral("S_NOM"));
    DBTools->SetFilterLines(5);
    DBTools->Zoom = 80;
    DBTools->OpenOffice = false;
    DBTools->Orientation = xlLandscape;

    // The button panel.
    BoutonAjoutStation = panelButton(this, QStringLiteral("Nouvelle station"));
    BoutonModifieStation = panelButton(this, QStringLiteral("Visualiser / Modifier\nla station"));
    BoutonSaisie = panelButton(this, QStringLiteral("Saisie"));
    BoutonAdmin = panelButton(this, QStringLiteral("Mode administrateur"));
    BoutonImportation = panelButton(this, QStringLiteral("Importation du\nfichier de\nconfiguration"));
    BoutonExporterSandre = panelButton(this, QStringLiteral("SANDRE/EDILABO"));
    BoutonVoirExport = panelButton(this, QStringLiteral("Voir exportations"));
    BoutonVoirJournaux = panelButton(this, QStringLiteral("Voir journaux"));
    BoutonJournal = panelButton(this, QStringLiteral("Journal des\nimportations"));
    BoutonOutils = panelButton(this, QStringLiteral("Outils"));
    BoutonSynthese = panelButton(this, QStringLiteral("Suivi mesures"));
    BoutonVoirEtat = panelButton(this, QStringLiteral("Voir états"));
    BoutonQuitter = panelButton(this, QStringLiteral("Quitter"));
    auto* panel = new QVBoxLayout;
    // Every panel button gets the same minimum width so the column lines up; the configuration
    // button sits alone below the stretch.
    for (QPushButton* b : {BoutonAjoutStation, BoutonModifieStation, BoutonSaisie, BoutonAdmin, BoutonImportation,
                           BoutonExporterSandre, BoutonVoirExport, BoutonVoirJournaux, BoutonJournal, BoutonOutils, BoutonSynthese,
                           BoutonVoirEtat, BoutonQuitter}) {
        b->setMinimumWidth(150);
        panel->addWidget(b);
    }
    panel->addStretch();
    panel->addWidget(BoutonConfiguration);

    auto* header = new QHBoxLayout;
    header->addWidget(LogoMariane, 0, Qt::AlignTop);
    header->addWidget(Logo, 1);
    header->addWidget(GroupeVersion);
    auto* left = new QVBoxLayout;
    left->addLayout(header);
    left->addWidget(TitreGrille);
    left->addWidget(LaGrille, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(left, 1);
    layout->addLayout(panel);

    // Menus.
    MenuImportation = new QMenu(this);
    QAction* importFile = MenuImportation->addAction(QStringLiteral("Un fichier"));
    QAction* importFolder = MenuImportation->addAction(QStringLiteral("Un dossier"));
    MenuExportation = new QMenu(this);
    QAction* exportSandre = MenuExportation->addAction(QStringLiteral("Exportation SANDRE"));
    QAction* edilaboOrder = MenuExportation->addAction(QStringLiteral("Commande EDILABO"));
    QAction* edilaboImport = MenuExportation->addAction(QStringLiteral("Importation EDILABO"));
    // The registry is read once here, so an entry registered after construction does not enable
    // these actions.
    exportSandre->setEnabled(bool(windows().sandreExport));
    edilaboOrder->setEnabled(bool(windows().edilaboOrder));
    edilaboImport->setEnabled(bool(windows().edilaboImport));
    MenuSynthese = new QMenu(this);
    QAction* followPlants = MenuSynthese->addAction(QStringLiteral("Station"));
    QAction* followNetworks = MenuSynthese->addAction(QStringLiteral("Système de collecte"));
    followPlants->setEnabled(bool(windows().followUpPlants));
    followNetworks->setEnabled(bool(windows().followUpNetworks));

    MenuContextuel = new QMenu(this);
    MenuModifier = MenuContextuel->addAction(QStringLiteral("&Modifier / voir la station"));
    MenuModifier->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MenuContextuel->setDefaultAction(MenuModifier);
    MenuModifier->setEnabled(bool(windows().plantCard)); // Ctrl+M works before the first popup
    MenuSupprimer = MenuContextuel->addAction(QStringLiteral("&Supprimer"));
    MenuSupprimer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuSupprimerDonnees = MenuContextuel->addAction(QStringLiteral("Su&ppression des données sur une période"));
    MenuSupprimerDonnees->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Hidden until Ctrl+Alt+Shift+F12 toggles it.
    MenuSupprimerDonnees->setVisible(false);
    MenuChangerSANDRE = MenuContextuel->addAction(QStringLiteral("&Changer le code STEP"));
    MenuChangerSANDRE->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    MenuContextuel->addSeparator();
    MenuRechercher = MenuContextuel->addAction(QStringLiteral("&Rechercher"));
    MenuRechercher->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    MenuTrier = MenuContextuel->addAction(QStringLiteral("&Trier"));
    MenuTrier->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    MenuFiltrer = MenuContextuel->addAction(QStringLiteral("&Filtrer"));
    MenuFiltrer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    MenuDefaut = MenuContextuel->addAction(QStringLiteral("S&upprimer filtres && tris"));
    MenuDefaut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // The window context, together with addActions on the window itself, makes the menu shortcuts
    // work whenever the window is active, not only while the popup is open.
    for (QAction* a : MenuContextuel->actions())
        a->setShortcutContext(Qt::WindowShortcut);
    addActions(MenuContextuel->actions());

    // Wiring: every command runs under the window guard, so that a failure
    // (a lost connection, a file that cannot be written) is shown and the
    // window stays usable.
    const auto openCurrentPlant = [this](int page) {
        // Inert while no plant card is registered, whatever way it is asked for.
        if (windows().plantCard)
            ShowStation(currentPlant(), page);
    };
    connect(BoutonAjoutStation, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePrincipale::BoutonAjoutStationClick));
    // Page 0 opens the plant card on its first page; the Saisie button below opens the same card
    // on page 7.
    connect(BoutonModifieStation, &QPushButton::clicked, this, guardedSlot(this, [=] { openCurrentPlant(0); }));
    connect(BoutonSaisie, &QPushButton::clicked, this, guardedSlot(this, [=] { openCurrentPlant(7); }));
    connect(BoutonAdmin, &QPushButton::clicked, this, guardedSlot(this, &TFichePrincipale::BoutonAdminClick));
    connect(BoutonImportation, &QPushButton::clicked, this,
            guardedSlot(this, [this] { MenuImportation->popup(QCursor::pos()); }));
    connect(BoutonExporterSandre, &QPushButton::clicked, this,
            guardedSlot(this, [this] { MenuExportation->popup(QCursor::pos()); }));
    connect(BoutonSynthese, &QPushButton::clicked, this,
            guardedSlot(this, [this] { MenuSynthese->popup(QCursor::pos()); }));
    connect(BoutonVoirExport, &QPushButton::clicked, this, guardedSlot(this, [] { openFolder(GetExportPath()); }));
    connect(BoutonVoirJournaux, &QPushButton::clicked, this,
            guardedSlot(this, [] { openFolder(GetJournauxPath()); }));
    connect(BoutonJournal, &QPushButton::clicked, this, guardedSlot(this, &TFichePrincipale::BoutonJournalClick));
    BoutonJournal->setEnabled(bool(windows().importJournal));
    connect(BoutonVoirEtat, &QPushButton::clicked, this, guardedSlot(this, [] { openFolder(GetEtatPath()); }));
    connect(BoutonOutils, &QPushButton::clicked, this, guardedSlot(this, [this] {
                if (windows().tools)
                    hiddenWhile([this] { windows().tools(this); });
            }));
    // Close is not guarded; it goes straight to closeEvent, which saves the layout.
    connect(BoutonQuitter, &QPushButton::clicked, this, &QWidget::close);
    // Escape triggers Quitter, so Escape closes the main window.
    BoutonQuitter->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(BoutonConfiguration, &QPushButton::clicked, this, guardedSlot(this, [this] {
                TFicheIni view(this);
                view.exec();
            }));
    connect(LogoMariane, &QToolButton::clicked, this, guardedSlot(this, &TFichePrincipale::LogoMarianeClick));
    // false reads a single file, true a whole folder.
    connect(importFile, &QAction::triggered, this, guardedSlot(this, [this] { importParametrisation(false); }));
    connect(importFolder, &QAction::triggered, this, guardedSlot(this, [this] { importParametrisation(true); }));
    connect(exportSandre, &QAction::triggered, this, guardedSlot(this, [this] { Exporter(QString()); }));
    connect(edilaboOrder, &QAction::triggered, this, guardedSlot(this, [this] {
                if (!windows().edilaboOrder)
                    return;
                windows().edilaboOrder(this);
                // Brings the main window back to the front once the EDILABO order window returns.
                raise();
                activateWindow();
            }));
    connect(edilaboImport, &QAction::triggered, this, guardedSlot(this, [this] {
                if (windows().edilaboImport)
                    windows().edilaboImport(this);
            }));
    connect(followPlants, &QAction::triggered, this, guardedSlot(this, [this] { followUp(true); }));
    connect(followNetworks, &QAction::triggered, this, guardedSlot(this, [this] { followUp(false); }));

    // Double-click, Enter and Ctrl+M all open the current plant's first page through the same
    // lambda.
    connect(LaGrille, &QAbstractItemView::doubleClicked, this, guardedSlot(this, [=] { openCurrentPlant(0); }));
    connect(LaGrille, &TEnhancedDBGrid::enterPressed, this, guardedSlot(this, [=] { openCurrentPlant(0); }));
    connect(LaGrille, &TEnhancedDBGrid::keyPressed, this, guardedSlot(this, [this](QChar key) { DBTools->FindFirst(key); }));
    connect(LaGrille, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [this](int column) { DBTools->Ordre(column); }));
    // The enabled states are recomputed at each popup, because locks, rights and the current row
    // may have changed since the last one.
    connect(LaGrille, &QWidget::customContextMenuRequested, this, guardedSlot(this, [this](const QPoint& pos) {
                updateContextMenu();
                MenuContextuel->popup(LaGrille->viewport()->mapToGlobal(pos));
            }));
    connect(MenuModifier, &QAction::triggered, this, guardedSlot(this, [=] { openCurrentPlant(0); }));
    connect(MenuSupprimer, &QAction::triggered, this, guardedSlot(this, &TFichePrincipale::MenuSupprimerClick));
    connect(MenuSupprimerDonnees, &QAction::triggered, this,
            guardedSlot(this, &TFichePrincipale::MenuSupprimerDonneesClick));
    connect(MenuChangerSANDRE, &QAction::triggered, this, guardedSlot(this, &TFichePrincipale::MenuChangerSANDREClick));
    connect(MenuRechercher, &QAction::triggered, this, guardedSlot(this, [this] { DBTools->Rechercher(); }));
    connect(MenuTrier, &QAction::triggered, this, guardedSlot(this, [this] { DBTools->Trier(); }));
    connect(MenuFiltrer, &QAction::triggered, this, guardedSlot(this, [this] { DBTools->Filtrer(); }));
    connect(MenuDefaut, &QAction::triggered, this, guardedSlot(this, [this] { DBTools->SetDefaut(); }));
    // afterOpen runs on every open of the query, including each reload made through reopenList.
    connect(LaRequete, &db::Dataset::opened, this, guardedSlot(this, &TFichePrincipale::afterOpen));

    // Ctrl+Alt+Shift+F11: the SANDRE import; Ctrl+Alt+Shift+F12: shows or
    // hides the deletion of data over a period.
    auto* importKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F11), this);
    connect(importKey, &QShortcut::activated, this, guardedSlot(this, [this] {
                if (!windows().sandreImport)
                    return;
                // The current code is noted before the import so that the cursor can return to it
                // once the list is reloaded.
                const QString noted = currentPlant();
                windows().sandreImport(this);
                // The plants the import created join the list.
                reopenList(noted);
            }));
    auto* periodKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12), this);
    connect(periodKey, &QShortcut::activated, this,
            guardedSlot(this, [this] { MenuSupprimerDonnees->setVisible(!MenuSupprimerDonnees->isVisible()); }));

    // The admin-only buttons start disabled unless AdministratorMode is already set.
    updateAdminButtons();
    // The plant card's commands wait for its window to be registered.
    BoutonSaisie->setEnabled(bool(windows().plantCard));
    BoutonModifieStation->setEnabled(bool(windows().plantCard));

    // The list, its saved layout, the start-of-year renewal, the sort by name.
    // A failure is shown and the window opens all the same.
    guarded(this, [this] { LaRequete->open(); });
    // The design widths, then the layout the user left.
    for (const ColumnLayout& c : kColumns) {
        // Columns with a design width keep it; a width of 0 means the column is measured from its
        // values.
        if (!LaRequete->hasField(QString::fromLatin1(c.field)))
            continue;
        const QString field = QString::fromLatin1(c.field);
        // The floor is the width of twelve zeros, so an empty list or short values still leave
        // room for a full code.
        int widest = LaGrille->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0')));
        // Only columns with width 0 are measured, over every loaded row; nothing is measured when
        // the query failed to open.
        for (int row = 0; c.width == 0 && LaRequete->isOpen() && row < LaRequete->rowCount(); ++row)
            widest = std::max(widest, LaGrille->fontMetrics().horizontalAdvance(LaRequete->value(row, field).toString()));
        // A measured width gets 12 pixels of padding: a widest value of 84 pixels gives a column
        // of 96.
        LaGrille->setColumnWidth(LaRequete->fieldIndex(field), c.width > 0 ? c.width : widest + 12);
    }
    // The saved layout is loaded after the design widths, so the user's widths win.
    loadLayout();
    guarded(this, [this] {
        // The callback runs calculGlobal with an empty plant code and the same day as both bounds;
        // the list is reopened only when renewYearIfNeeded returns true.
        if (renewYearIfNeeded(QDate::currentDate().year(), [](const QDate& day) {
                if (windows().calculGlobal)
                    windows().calculGlobal(QString(), db::naiveDateTime(day), db::naiveDateTime(day));
            }))
            reopenList();
    });
    // -1 when the query is closed or has no S_NOM; then the last column falls back to fieldCount
    // and no sort is applied.
    const int nameColumn = LaRequete->isOpen() ? LaRequete->fieldIndex(QStringLiteral("S_NOM")) : -1;
    DBTools->UpdateLastColumn(nameColumn >= 0 ? nameColumn : LaRequete->fieldCount());
    if (nameColumn >= 0)
        DBTools->Ordre(nameColumn);
    // Puts the cursor on the first row, so that currentPlant has a plant to return.
    LaRequete->first();
}

TFichePrincipale::~TFichePrincipale()
{
    // Clears the global only when it still points here, so a newer main window keeps its pointer.
    if (FichePrincipale == this)
        FichePrincipale = nullptr;
}

QString TFichePrincipale::layoutFile()
{
    // An empty ExeFolder falls back to the application directory; AddFinalSlash makes sure a
    // separator comes before the file name.
    QString folder = globals().ExeFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return AddFinalSlash(folder) + QStringLiteral("AS_List.dat");
}

void TFichePrincipale::saveLayout() const
{
    // Replaced whole, or left as it was: a layout that cannot be saved
    // keeps the former one.
    const QByteArray layout = LaGrille->columnsLayout().toUtf8();
    system::SaveFile f(layoutFile());
    // A short write counts as a failure, so commit is skipped.
    if (f.open() && f.write(layout) == layout.size())
        f.commit();
}

void TFichePrincipale::loadLayout()
{
    QFile f(layoutFile());
    // A missing or unreadable file leaves the design widths in place.
    if (f.open(QIODevice::ReadOnly))
        LaGrille->restoreColumnsLayout(QString::fromUtf8(f.readAll())); // a bad file leaves the design columns
}

void TFichePrincipale::afterOpen()
{
    for (const ColumnLayout& c : kColumns) {
        const QString field = QString::fromLatin1(c.field);
        if (!LaRequete->hasField(field))
            continue;
        LaRequete->setDisplayLabel(field, QString::fromUtf8(c.title));
        LaGrille->SetColumnAlignment(field, c.alignment);
        LaGrille->SetTitleAlignment(field, Qt::AlignCenter);
    }
    // Groups the capacity's thousands with a separator, for example 12500 shown as 12 500 or
    // 12,500 depending on the locale.
    LaRequete->setDisplayFormat(QStringLiteral("S_CAP_EH"), QStringLiteral("#,###,##0"));
    const bool rows = !LaRequete->isEmpty();
    // Opening a plant needs rows and a registered card; export only needs rows.
    BoutonModifieStation->setEnabled(rows && bool(windows().plantCard));
    BoutonExporterSandre->setEnabled(rows);
    // The count is rowCount at this open, so it follows every reload.
    TitreGrille->setText(QStringLiteral("LISTE DES STATIONS D'ÉPURATION (%1)").arg(LaRequete->rowCount()));
}

void TFichePrincipale::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs once: the first show turns on automatic column widths and reads the database version.
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    LaGrille->SetAdjustColumnsWidth(true);
    try {
        // The version comes from the BASE_STATUT row with the highest ID; a database error leaves
        // the label without a version.
        const QString version = dataConnection()
                                    .scalar(QStringLiteral("SELECT BASE_VERSION FROM BASE_STATUT ORDER BY ID DESC LIMIT 1"))
                                    .toString();
        LabelBase->setText(QStringLiteral("Base PostgreSQL : ") + version);
    } catch (const db::DbError&) {
    }
}

void TFichePrincipale::closeEvent(QCloseEvent* event)
{
    // Every close, including Escape through Quitter, writes the column layout before the widget
    // closes.
    saveLayout();
    QWidget::closeEvent(event);
}

void TFichePrincipale::updateAdminButtons()
{
    // In admin mode the Admin button is disabled; updateContextMenu reads that disabled state back
    // as the admin flag.
    const bool admin = globals().AdministratorMode;
    BoutonAjoutStation->setEnabled(admin);
    BoutonOutils->setEnabled(admin && bool(windows().tools));
    BoutonImportation->setEnabled(admin && bool(windows().readParametrage));
    BoutonAdmin->setEnabled(!admin);
}

QString TFichePrincipale::currentPlant() const
{
    // Returns an empty code when the query is closed or has no current row; callers treat that as
    // no plant.
    if (!LaRequete->isOpen() || LaRequete->currentRow() < 0)
        return QString();
    return (*LaRequete)[QStringLiteral("S_ID")].toString();
}

void TFichePrincipale::reopenList(const QString& plant)
{
    WaitCursor wait;
    // RefreshUniDataSet reloads the query; when a code is given, locate then moves the cursor to
    // that S_ID.
    RefreshUniDataSet(*LaRequete);
    if (!plant.isEmpty())
        LaRequete->locate({QStringLiteral("S_ID")}, {plant});
}

void TFichePrincipale::ShowStation(const QString& aStation, int Page)
{
    // The free ShowStation gets two callbacks: one opens the card with this window hidden, the
    // other reopens the list on a given code.
    quendal::ShowStation(
        aStation, Page,
        [this](const QString& code, int page) {
            if (windows().plantCard)
                hiddenWhile([this, &code, page] { windows().plantCard(this, code, page); });
        },
        [this](const QString& code) { reopenList(code); });
}

void TFichePrincipale::Exporter(const QString& aStep)
{
    if (!windows().sandreExport)
        return;
    windows().sandreExport(this, aStep);
    // Brings the main window back to the front once the export window returns.
    raise();
    activateWindow();
}

void TFichePrincipale::BoutonJournalClick()
{
    if (windows().importJournal)
        windows().importJournal(this);
}

void TFichePrincipale::BoutonAdminClick()
{
    // The supervisor prompt: only Accepted sets both admin flags and refreshes the buttons.
    TFicheProtectionSuper prompt(this);
    if (prompt.exec() != QDialog::Accepted)
        return;
    globals()._Admin = true;
    globals().AdministratorMode = true;
    updateAdminButtons();
}

void TFichePrincipale::BoutonAjoutStationClick()
{
    TFicheCreationStep dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString code = dialog.CodeSandre->text();
    // Lets the creation dialog finish closing before the card opens on the new code at page 0.
    QCoreApplication::processEvents();
    ShowStation(code, 0);
}

void TFichePrincipale::updateContextMenu()
{
    // free means the plant can be deleted or renamed: it is not locked, or it is no longer in
    // T_STEP.
    bool free = false;
    const QString plant = currentPlant();
    if (!plant.isEmpty()) {
        try {
            const bool exists = !dataConnection()
                                     .scalar(QStringLiteral("SELECT S_ID FROM T_STEP WHERE (S_ID = :S_ID)"),
                                             {{QStringLiteral("S_ID"), plant}})
                                     .isNull();
            // A plant no longer in T_STEP was removed elsewhere; the list is reloaded so the grid
            // drops it.
            if (exists) {
                free = !isPlantLocked(dataConnection(), plant);
            } else {
                free = true;
                reopenList();
            }
        } catch (const db::DbError&) {
            // On a database error the delete and rename entries stay disabled.
            free = false;
        }
    }
    const bool rows = LaRequete->isOpen() && !LaRequete->isEmpty();
    // The admin flag is taken from the Admin button, which updateAdminButtons disables exactly
    // when AdministratorMode was on.
    const bool admin = !BoutonAdmin->isEnabled();
    MenuModifier->setEnabled(rows && bool(windows().plantCard));
    MenuSupprimer->setEnabled(rows && free && admin);
    MenuChangerSANDRE->setEnabled(rows && free && admin);
    MenuRechercher->setEnabled(rows);
    MenuTrier->setEnabled(rows);
    MenuFiltrer->setEnabled(rows);
    // The registry decides whether this entry is enabled; Ctrl+Alt+Shift+F12 separately decides
    // whether it is visible.
    MenuSupprimerDonnees->setEnabled(bool(windows().choosePeriod));
    MenuDefaut->setEnabled(true);
}

void TFichePrincipale::MenuSupprimerClick()
{
    // A local password prompt guards the deletion; cancelling leaves everything as it was.
    TFicheProtectionLocal prompt(this);
    if (prompt.exec() != QDialog::Accepted)
        return;
    {
        WaitCursor wait;
        // The inner scope ends this wait cursor before reopenList sets its own.
        SupprimeStation(currentPlant(), true);
    }
    reopenList();
}

void TFichePrincipale::MenuSupprimerDonneesClick()
{
    if (!windows().choosePeriod)
        return;
    TFicheProtectionLocal prompt(this);
    if (prompt.exec() != QDialog::Accepted)
        return;
    const auto period = windows().choosePeriod(this);
    // A cancelled choice (no value) or an invalid start date stops here, before anything is
    // deleted.
    if (!period || !period->first.isValid())
        return;
    const QString plant = currentPlant();
    const QDateTime from = db::naiveDateTime(period->first);
    const QDateTime to = db::naiveDateTime(period->second);
    // The plant's data in the period are deleted, then calculGlobal is run over the same plant and
    // bounds when it is registered.
    DeleteDatas(plant, from, to, true);
    if (windows().calculGlobal)
        windows().calculGlobal(plant, from, to);
}

void TFichePrincipale::MenuChangerSANDREClick()
{
    // ChangeCodeStation returns the plant's code afterwards, new or old, so the list reopens on
    // that plant. When the confirmation is refused the code is empty and the list reloads without
    // moving the cursor.
    const QString code = ChangeCodeStation(this, currentPlant());
    reopenList(code);
}

void TFichePrincipale::LogoMarianeClick()
{
    // unlockAllPlants calls this lambda to ask for the local password; the lambda returns whether
    // the prompt was accepted.
    unlockAllPlants([this] {
        TFicheProtectionLocal prompt(this);
        return prompt.exec() == QDialog::Accepted;
    });
}

void TFichePrincipale::followUp(bool plants)
{
    // Each probe looks for any one year of measures of the chosen kind: TYPE_OUVRAGE 'STEP' with
    // TYPE_OUVRAGE_LOC '3' for plants, another TYPE_OUVRAGE with '2' for collection systems.
    const QString probe = plants
        ? QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM A.DATE_MESURE) AS ANNEE FROM T_MESURES_STEP A,T_PT_MESURE B"
                         " WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') LIMIT 1")
        : QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM A.DATE_MESURE) AS ANNEE FROM T_MESURES_STEP A,T_PT_MESURE B"
                         " WHERE (A.CODE_PTM = B.CODE_PTM) AND (B.TYPE_OUVRAGE <> 'STEP') AND (B.TYPE_OUVRAGE_LOC = '2') LIMIT 1");
    // A null result means no such measure exists, so a warning is shown instead of the window.
    if (dataConnection().scalar(probe).isNull()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Il n'y a aucune données !"));
        return;
    }
    // A reference into the registry; the lambda captures it by reference and uses it before
    // hiddenWhile returns.
    const auto& open = plants ? windows().followUpPlants : windows().followUpNetworks;
    if (open)
        hiddenWhile([this, &open] { open(this); });
}

void TFichePrincipale::hiddenWhile(const std::function<void()>& open)
{
    // Hiding the main window could otherwise end the application when it is the last visible
    // window. The setting is turned off for the call and its former value put back afterwards.
    const bool quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    // The scope guard shows the window and restores the setting even when open throws, so the
    // guard's error appears over a visible window.
    const auto restore = qScopeGuard([this, quitOnLastWindowClosed] {
        show();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    });
    open();
}

void TFichePrincipale::importParametrisation(bool folder)
{
    // Nothing happens when the reader for the chosen mode is not registered.
    if (!(folder ? bool(windows().readParametrageFolder) : bool(windows().readParametrage)))
        return;
    // What the import tells is shown once the exclusive use of the database
    // has ended: a file's boxes, then the end of a folder run.
    QStringList boxes;
    QString log; // the log in which a folder run told anything
    // exchange empties boxes as they are shown, so a later call does not show them again.
    const auto showBoxes = [&boxes] {
        for (const QString& box : std::exchange(boxes, {})) {
            ui::prompts().beep();
            ui::prompts().message(ui::MessageKind::Warning, box);
        }
    };
    bool ran = false;
    try {
        // RunExclusive is given the message for a database already in use; its result, ran, tells
        // below whether the import ran.
        ran = RunExclusive(QStringLiteral("La base de données est déjà utilisée par un autre logiciel !"), [&] {
            reopenList();
            if (!folder) {
                const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Sélection du fichier à importer"),
                                                                  QDir::homePath(),
                                                                  QStringLiteral("Fichiers d'import/export (*.xml)"));
                // The file reader appends its messages to boxes; the list is reloaded only when
                // the reader returns true.
                if (!file.isEmpty() && windows().readParametrage(this, file, boxes))
                    reopenList();
                return;
            }
            const QString dir = QFileDialog::getExistingDirectory(
                this, QStringLiteral("Sélection du répertoire qui contient les fichiers à importer"), QDir::homePath());
            if (!dir.isEmpty()) {
                // The folder reader returns the path of the log it wrote to, empty when it told
                // nothing.
                log = windows().readParametrageFolder(this, dir);
                reopenList();
            }
        });
    } catch (...) {
        // Boxes gathered before a failure are still shown, then the exception goes on to the
        // window guard.
        showBoxes();
        throw;
    }
    showBoxes();
    reopenList();
    // The closing message is given only for a folder import that ran; it names the log in native
    // separators when there is one.
    if (ran && folder) {
        if (!log.isEmpty())
            ui::prompts().message(ui::MessageKind::Information,
                                  QStringLiteral("Importation terminée. Des messages ont été écrits dans le fichier "
                                                 "« %1 ».")
                                      .arg(QDir::toNativeSeparators(log)));
        else
            ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Importation terminée."));
    }
}

} // namespace quendal
