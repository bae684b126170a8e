#pragma once

// The card's measurement-entry tab (main edition): a board of buttons that
// open the entry windows of the plant and of its collection system, the
// monthly grids through a menu of years. Each window runs its own
// recomputation when it closes; the card then reads its result tabs again
// when they are next shown, and marks no recalculation of its own.

#include "plant/ui/CardRegistry.h"

#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;

namespace quendal {

class TPageMesure : public CardPage {
    Q_OBJECT
public:
    explicit TPageMesure(TFicheStation& card);

    QGroupBox* GroupeStation;
    QPushButton* BoutonMesure;
    QPushButton* BoutonMesureMicro;
    QPushButton* BoutonBoue;
    QPushButton* BoutonBoue365;
    QPushButton* BoutonSousProduit;
    QPushButton* BoutonEvenement;
    QPushButton* BoutonCommentaire;
    QPushButton* BoutonREUT;
    QGroupBox* GroupeSysteme;
    QPushButton* BoutonMesureRes;
    QPushButton* BoutonSousProduitRes;
    QPushButton* BoutonEvenementRes;
    QPushButton* BoutonCommentaireRes;
    QPushButton* BoutonBoueRes;
    QPushButton* BoutonBoue365Res;

    QMenu* MenuAutosurveillance;
    QAction* MenuASAnneeN1;
    QAction* MenuASAnneeN;
    QAction* MenuASAnneeAutre;
    QMenu* MenuAutosurveillanceMicro;
    QAction* MenuASAnneeN1Micro;
    QAction* MenuASAnneeNMicro;
    QAction* MenuASAnneeAutreMicro;
    QMenu* MenuAutosurveillanceRes;
    QAction* MenuASResAnneeN1;
    QAction* MenuASResAnneeN;
    QAction* MenuASResAnneeAutre;
    QMenu* MenuEvenementRes;
    QAction* MenuParSysteme;
    QAction* MenuParPoint;

    // The plant's monthly grid for finality "1" ("11" for MenuAsMicro) on a
    // year (0: chosen in the grid); the collection system's for MenuAsRes.
    void MenuAs(int year);
    void MenuAsMicro(int year);
    void MenuAsRes(int year);

    void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem) override;
    void collectionSystemChanged(bool hasCode, bool holdsLock) override;

private:
    void buildButtons();
    void buildMenus();
    void connectHandlers();
    void updateEnabled();
    // The year items of a menu, "Année N-1" and "Année N", for today's year.
    static void captionYears(QAction* previous, QAction* current);
    void popup(QMenu* menu);
    // Shows an entry window over the card, then marks the card's result
    // tabs for reading again.
    void open(const std::function<void()>& show);
    void openGrid(int year, const QString& finalite);

    bool m_stationEnabled = false;
    bool m_systemEnabled = false;
};

} // namespace quendal
