/*
 * Builds the card's measurement-entry tab: a group of eight plant buttons and a group of six
 * collection-system buttons, each opening an entry window looked up in the card's window registry.
 * The three measurement buttons pop up a menu of years, and the system's event button pops up a
 * menu of two windows; every handler is wrapped by guardedSlot. Windows are shown through open,
 * which afterwards marks the card's tabs 3 to 6 for refreshing. Enabling combines two flags, set
 * by applyAccess or collectionSystemChanged, with whether the registry provides each window, so
 * updateEnabled has to run after each change of either.
 */
#include "plant/ui/PageMesure.h"

#include "plant/core/EntryTab.h"
#include "plant/ui/Station.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QCursor>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// Every entry button starts disabled and only updateEnabled turns it on; autoDefault is off so
// that taking focus does not make it the button that Enter presses.
QPushButton* entryButton(QWidget* parent, const char* caption, const char* hint)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoDefault(false);
    b->setMinimumSize(150, 62);
    b->setEnabled(false);
    return b;
}

} // namespace

// The order matters: connectHandlers connects to the buttons and menu actions that the two build
// steps create. updateEnabled then runs with both access flags still false, so the whole board
// stays disabled until applyAccess.
TPageMesure::TPageMesure(TFicheStation& card)
    : CardPage(card)
{
    buildButtons();
    buildMenus();
    connectHandlers();
    updateEnabled();
}

void TPageMesure::buildButtons()
{
    GroupeStation = new QGroupBox(QStringLiteral(" Station "), this);
    BoutonMesure =
        entryButton(GroupeStation, "Saisie des Mesures\n(AS)", "Saisie des mesures effectuées sur la station");
    BoutonMesureMicro =
        entryButton(GroupeStation, "Saisie des Mesures\n(RSDE)", "Saisie des mesures effectuées sur la station");
    BoutonBoue = entryButton(GroupeStation, "Saisie des\névacuations de boues\nau jour le jour",
                             "Saisie des destinations des boues");
    BoutonBoue365 = entryButton(GroupeStation, "Saisie annuelle des\ndestinations finales\ndes boues",
                                "Saisie des destinations des boues");
    BoutonSousProduit =
        entryButton(GroupeStation, "Saisie des\nsous-produits", "Saisie des destinations des sous-produits");
    BoutonEvenement =
        entryButton(GroupeStation, "Saisie des\névénements", "Saisie des événements intervenus sur la station");
    BoutonCommentaire = entryButton(GroupeStation, "Saisie des\ncommentaires",
                                    "Saisie des commentaires sur le fonctionnement de la station");
    BoutonREUT = entryButton(GroupeStation, "Saisie des REUT", "Saisie des REUT");
    auto* station = new QGridLayout(GroupeStation);
    const QList<QPushButton*> stationButtons{BoutonMesure,      BoutonMesureMicro, BoutonBoue,        BoutonBoue365,
                                             BoutonSousProduit, BoutonEvenement,   BoutonCommentaire, BoutonREUT};
    // Four buttons per row: index i lands in row i / 4, column i % 4, so the eighth button (i = 7)
    // sits at row 1, column 3.
    for (int i = 0; i < stationButtons.size(); ++i)
        station->addWidget(stationButtons[i], i / 4, i % 4);

    GroupeSysteme = new QGroupBox(QStringLiteral(" Système de collecte"), this);
    BoutonMesureRes =
        entryButton(GroupeSysteme, "Saisie des Mesures", "Saisie des mesures effectuées sur le système de collecte");
    BoutonSousProduitRes =
        entryButton(GroupeSysteme, "Saisie des\nsous-produits", "Saisie des destinations des sous-produits");
    BoutonEvenementRes = entryButton(GroupeSysteme, "Saisie des\névénements",
                                     "Saisie des événements intervenus sur le système de collecte");
    BoutonCommentaireRes = entryButton(GroupeSysteme, "Saisie des\ncommentaires",
                                       "Saisie des commentaires sur le fonctionnement de le système de collecte");
    BoutonBoueRes = entryButton(GroupeSysteme, "Saisie des\névacuations de boues\nau jour le jour",
                                "Saisie des destinations des boues");
    BoutonBoue365Res = entryButton(GroupeSysteme, "Saisie annuelle des\ndestinations finales\ndes boues",
                                   "Saisie des destinations des boues");
    auto* system = new QGridLayout(GroupeSysteme);
    const QList<QPushButton*> systemButtons{BoutonMesureRes,      BoutonSousProduitRes, BoutonEvenementRes,
                                            BoutonCommentaireRes, BoutonBoueRes,        BoutonBoue365Res};
    // With six system buttons, i = 4 and 5 go to row 1, columns 0 and 1, leaving the second row
    // half filled.
    for (int i = 0; i < systemButtons.size(); ++i)
        system->addWidget(systemButtons[i], i / 4, i % 4);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeStation);
    layout->addWidget(GroupeSysteme);
    layout->addStretch();
}

void TPageMesure::buildMenus()
{
    // Each menu's three actions come back through the reference parameters, so the fields passed
    // in hold them for connectHandlers. Both year items start with a bare caption and get their
    // years again each time the menu is about to show.
    const auto yearMenu = [this](QAction*& previous, QAction*& current, QAction*& other) {
        auto* menu = new QMenu(this);
        previous = menu->addAction(QStringLiteral("Année"));
        current = menu->addAction(QStringLiteral("Année"));
        other = menu->addAction(QStringLiteral("Autre"));
        connect(menu, &QMenu::aboutToShow, this, [previous, current] { captionYears(previous, current); });
        return menu;
    };
    MenuAutosurveillance = yearMenu(MenuASAnneeN1, MenuASAnneeN, MenuASAnneeAutre);
    MenuAutosurveillanceMicro = yearMenu(MenuASAnneeN1Micro, MenuASAnneeNMicro, MenuASAnneeAutreMicro);
    MenuAutosurveillanceRes = yearMenu(MenuASResAnneeN1, MenuASResAnneeN, MenuASResAnneeAutre);
    MenuEvenementRes = new QMenu(this);
    MenuParSysteme = MenuEvenementRes->addAction(QStringLiteral("Par système de collecte"));
    MenuParPoint = MenuEvenementRes->addAction(QStringLiteral("Par point de mesure"));
}

// For a current year n the items read "Année n-1" and "Année n"; the year is taken at display
// time, matching the year the handlers compute at click time.
void TPageMesure::captionYears(QAction* previous, QAction* current)
{
    const int n = QDate::currentDate().year();
    previous->setText(QStringLiteral("Année %1").arg(n - 1));
    current->setText(QStringLiteral("Année %1").arg(n));
}

// The menu opens at the mouse position, not anchored to the button that was clicked.
void TPageMesure::popup(QMenu* menu)
{
    menu->popup(QCursor::pos());
}

void TPageMesure::connectHandlers()
{
    // Every button click and menu item goes through guardedSlot; the action is captured by value
    // into the wrapper lambda.
    const auto onClick = [this](QPushButton* b, std::function<void()> action) {
        connect(b, &QPushButton::clicked, this, guardedSlot(this, [action] { action(); }));
    };
    const auto onTrigger = [this](QAction* a, std::function<void()> action) {
        connect(a, &QAction::triggered, this, guardedSlot(this, [action] { action(); }));
    };
    // The year is computed when the item is triggered, so offset -1 gives the year before the one
    // that is current at that moment.
    const auto year = [](int offset) { return QDate::currentDate().year() + offset; };
    // window and yearWindow turn a pointer to a registry member into a handler that reads the
    // member at click time and does nothing when it is empty; yearWindow also passes the card's
    // current year from its state.
    const auto window = [this](const CardWindowRegistry::PlantWindow CardWindowRegistry::*member) {
        return [this, member] {
            const auto& show = cardWindows().*member;
            if (show)
                open([this, &show] { show(&card(), card().step()); });
        };
    };
    const auto yearWindow = [this](const CardWindowRegistry::PlantYearWindow CardWindowRegistry::*member) {
        return [this, member] {
            const auto& show = cardWindows().*member;
            if (show)
                open([this, &show] { show(&card(), card().step(), card().state().AnneeCourante); });
        };
    };

    onClick(BoutonMesure, [this] { popup(MenuAutosurveillance); });
    onClick(BoutonMesureMicro, [this] { popup(MenuAutosurveillanceMicro); });
    onClick(BoutonMesureRes, [this] { popup(MenuAutosurveillanceRes); });
    onClick(BoutonEvenementRes, [this] { popup(MenuEvenementRes); });
    onTrigger(MenuASAnneeN1, [this, year] { MenuAs(year(-1)); });
    onTrigger(MenuASAnneeN, [this, year] { MenuAs(year(0)); });
    // The "Autre" items pass 0, which leaves the year to be chosen in the grid.
    onTrigger(MenuASAnneeAutre, [this] { MenuAs(0); });
    onTrigger(MenuASAnneeN1Micro, [this, year] { MenuAsMicro(year(-1)); });
    onTrigger(MenuASAnneeNMicro, [this, year] { MenuAsMicro(year(0)); });
    onTrigger(MenuASAnneeAutreMicro, [this] { MenuAsMicro(0); });
    onTrigger(MenuASResAnneeN1, [this, year] { MenuAsRes(year(-1)); });
    onTrigger(MenuASResAnneeN, [this, year] { MenuAsRes(year(0)); });
    onTrigger(MenuASResAnneeAutre, [this] { MenuAsRes(0); });
    onTrigger(MenuParSysteme, window(&CardWindowRegistry::saisieEvenementRes));
    onTrigger(MenuParPoint, window(&CardWindowRegistry::listePointRes));
    onClick(BoutonBoue, yearWindow(&CardWindowRegistry::saisieBoue));
    onClick(BoutonBoue365, yearWindow(&CardWindowRegistry::saisieBoue365));
    onClick(BoutonSousProduit, window(&CardWindowRegistry::saisieSousProduit));
    onClick(BoutonEvenement, window(&CardWindowRegistry::saisieEvenement));
    onClick(BoutonCommentaire, window(&CardWindowRegistry::saisieCommentaire));
    onClick(BoutonREUT, window(&CardWindowRegistry::saisieReut));
    onClick(BoutonSousProduitRes, window(&CardWindowRegistry::saisieSousProduitRes));
    onClick(BoutonCommentaireRes, window(&CardWindowRegistry::saisieCommentaireRes));
    onClick(BoutonBoueRes, yearWindow(&CardWindowRegistry::saisieBoueRes));
    onClick(BoutonBoue365Res, yearWindow(&CardWindowRegistry::saisieBoue365Res));
}

void TPageMesure::applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem)
{
    // Station buttons need administrator mode or the card's lock; system buttons additionally need
    // the plant to have a collection system.
    m_stationEnabled = admin || holdsLock;
    m_systemEnabled = hasCollectionSystem && (admin || holdsLock);
    updateEnabled();
}

void TPageMesure::collectionSystemChanged(bool hasCode, bool holdsLock)
{
    // Here administrator mode does not count: only a collection-system code together with the lock
    // enables the system buttons.
    m_systemEnabled = hasCode && holdsLock;
    updateEnabled();
}

void TPageMesure::updateEnabled()
{
    // Both station measurement buttons depend on the single saisieVisiteAS window; the AS and RSDE
    // grids differ only in the finality that openGrid passes.
    const CardWindowRegistry& w = cardWindows();
    // A button whose window the program does not provide stays disabled.
    const auto set = [](QWidget* b, bool allowed, bool provided) { b->setEnabled(allowed && provided); };
    set(BoutonMesure, m_stationEnabled, bool(w.saisieVisiteAS));
    set(BoutonMesureMicro, m_stationEnabled, bool(w.saisieVisiteAS));
    set(BoutonBoue, m_stationEnabled, bool(w.saisieBoue));
    set(BoutonBoue365, m_stationEnabled, bool(w.saisieBoue365));
    set(BoutonSousProduit, m_stationEnabled, bool(w.saisieSousProduit));
    set(BoutonEvenement, m_stationEnabled, bool(w.saisieEvenement));
    set(BoutonCommentaire, m_stationEnabled, bool(w.saisieCommentaire));
    set(BoutonREUT, m_stationEnabled, bool(w.saisieReut));
    set(BoutonMesureRes, m_systemEnabled, bool(w.saisieVisiteASRes));
    set(BoutonSousProduitRes, m_systemEnabled, bool(w.saisieSousProduitRes));
    set(BoutonEvenementRes, m_systemEnabled, w.saisieEvenementRes || w.listePointRes);
    set(BoutonCommentaireRes, m_systemEnabled, bool(w.saisieCommentaireRes));
    set(BoutonBoueRes, m_systemEnabled, bool(w.saisieBoueRes));
    set(BoutonBoue365Res, m_systemEnabled, bool(w.saisieBoue365Res));
    // Inside the event menu each item follows its own window, while the button itself is enabled
    // when at least one of the two exists.
    MenuParSysteme->setEnabled(bool(w.saisieEvenementRes));
    MenuParPoint->setEnabled(bool(w.listePointRes));
}

void TPageMesure::open(const std::function<void()>& show)
{
    // The entry window opens over the card, which stays shown (hiding a
    // modal window would end it).
    show();
    // The marking happens after show returns and whatever the window did, since show reports no
    // result.
    plant::CardState& state = card().state();
    for (int refresher : {3, 4, 5, 6})
        state.RefreshOnglet[refresher] = true;
}

void TPageMesure::openGrid(int year, const QString& finalite)
{
    const auto& grid = cardWindows().saisieVisiteAS;
    // With no grid window registered the call returns silently; updateEnabled already keeps the
    // measurement buttons disabled in that case.
    if (!grid)
        return;
    // hasPoint is declared outside the block so that WaitCursor, scoped to the block, ends the
    // busy cursor before any message appears.
    bool hasPoint = false;
    {
        WaitCursor wait;
        hasPoint = plant::hasParametrisedPhysicalPoint(dataConnection(), card().step(), false);
    }
    if (!hasPoint) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Information,
                              QStringLiteral("Il n'y aucun point physique paramétré sur la station"));
        return;
    }
    open([&] { grid(&card(), card().step(), year, finalite); });
}

void TPageMesure::MenuAs(int year)
{
    openGrid(year, QStringLiteral("1"));
}

void TPageMesure::MenuAsMicro(int year)
{
    openGrid(year, QStringLiteral("11"));
}

void TPageMesure::MenuAsRes(int year)
{
    const auto& grid = cardWindows().saisieVisiteASRes;
    if (!grid)
        return;
    // The system's points are looked up by the collection-system code read from the card's field,
    // with true as the third argument where openGrid passes the step and false. Unlike openGrid,
    // no wait cursor is shown during the lookup, and the grid gets no finality.
    const QString system = card().CodeSysteme->text();
    if (!plant::hasParametrisedPhysicalPoint(dataConnection(), system, true)) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Information,
                              QStringLiteral("Il n'y aucun point physique paramétré sur le système de collecte"));
        return;
    }
    open([&] { grid(&card(), card().step(), year); });
}

} // namespace quendal
