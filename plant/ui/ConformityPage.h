#pragma once

// The plant card's tab "Conformité (F4)": the yearly conformity of each
// parameter with the local and national obligations, the plant's global
// conformity as computed and as decided by the administration (editable in
// the sibling edition in administrator mode), the inter-annual summary, and
// the collection system's conformity whose volume and flux buttons open the
// overflow detail. A double-click on a parameter explains its verdict.
//
// The decision is written back only when the user changed it, for the year
// it was loaded for, when the card leaves that year or saves.

#include "plant/core/ConformityView.h"
#include "plant/ui/CardRegistry.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TColorButton;
class TDBToolsUni;
class TEnhancedDBGrid;
class TEnhancedEdit;

class ConformityPage : public CardPage {
    Q_OBJECT
public:
    explicit ConformityPage(TFicheStation& card);
    ~ConformityPage() override;

    // CardPage
    void refresh() override; // DoRefreshOnglet3
    void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem) override;
    void saveAdministrationDecision() override; // DoSaveConformiteGlobaleAdm

    // Handlers.
    void BoutonLegende2Click();
    void GrilleConformiteDblClick();
    void GrilleConformiteEUDblClick();
    void LabelBilanAnneeClick();

    // The year the tab shows (-1 for "Toutes" or none).
    int loadedYear() const { return m_loadedYear; }
    // The decision as the fields show it.
    plant::AdministrationDecision shownDecision() const;

    QPushButton* BoutonLegende2;
    TEnhancedDBGrid* GrilleConformite;
    TEnhancedDBGrid* GrilleConformiteEU;
    TEnhancedDBGrid* GrilleConformiteInter;
    db::Query* RequeteConformite;
    db::Query* RequeteConformiteEU;
    db::Query* RequeteConformiteInter;
    TDBToolsUni* DBToolsConf;
    TDBToolsUni* DBToolsConfEU;
    TDBToolsUni* DBToolsInter;
    TEnhancedEdit* ConformiteGlobale;
    TEnhancedEdit* ConformiteGlobaleEU;
    QComboBox* ConformiteGlobaleAdm;
    QComboBox* ConformiteGlobaleEUAdm;
    QPlainTextEdit* CommentaireConformite;
    QGroupBox* GroupeConfRes;
    // The collection system's block: labels (4 and 5 are the buttons) and
    // values.
    TEnhancedEdit* LabelBilanAnnee2;
    TEnhancedEdit* LabelBilanAnnee3;
    TColorButton* LabelBilanAnnee4;
    TColorButton* LabelBilanAnnee5;
    TEnhancedEdit* LabelBilanAnnee7;
    TEnhancedEdit* LabelBilanAnnee8;
    TEnhancedEdit* LabelBilanAnnee9;
    TEnhancedEdit* LabelBilanAnnee10;
    TEnhancedEdit* LabelBilanAnnee11;
    TEnhancedEdit* LabelBilanAnnee2Data;
    TEnhancedEdit* LabelBilanAnnee3Data;
    TEnhancedEdit* LabelBilanAnnee4Data;
    TEnhancedEdit* LabelBilanAnnee5Data;
    TEnhancedEdit* LabelBilanAnnee7Data;
    TEnhancedEdit* LabelBilanAnnee8Data;
    TEnhancedEdit* LabelBilanAnnee9Data;
    TEnhancedEdit* LabelBilanAnnee10Data;
    TEnhancedEdit* LabelBilanAnnee11Data;

private:
    void DoRefreshOnglet3();
    void clearYear();
    void showDecision(const plant::AdministrationDecision& decision);
    void openExplanation(bool national);
    void setupGrid(TEnhancedDBGrid* grid, db::Query* query, TDBToolsUni* tools);
    void afterOpen(db::Query* query);

    int m_loadedYear = -1;
    plant::AdministrationDecision m_loaded;
    bool m_editable = false;
    bool m_networkFound = false;
};

} // namespace quendal
