#pragma once

// The plant card's tab "Saisie ctrles inopinés (F8)" (sibling edition): the
// plant's surprise-inspection results (finality "9") listed for the year
// chosen, with an entry panel below the list where an administrator adds,
// modifies or deletes one value at a time (plant/core/Inspections.h). Each
// write marks the card's recalculation over the dates it touched.

#include "plant/core/Inspections.h"
#include "plant/ui/CardRegistry.h"

#include <QDate>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;
class TEnhancedEdit;

class InspectionsPage : public CardPage {
    Q_OBJECT
public:
    explicit InspectionsPage(TFicheStation& card);
    ~InspectionsPage() override;

    // CardPage
    void refresh() override; // DoRefreshOnglet7
    void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem) override;
    void cancelEdit() override;

    // The panel shows the current row.
    void Synchonisation();
    void UpdateUnite();
    // True: list mode; false: entry mode.
    void SetState(bool list);
    void Ajouter();
    void Modifier();
    void Supprimer();
    void Annuler();
    void BoutonValiderClick();
    bool inEntryMode() const;

    QGroupBox* GroupeListeMesure;
    TEnhancedDBGrid* GrilleMesure;
    db::Query* RequeteListeMesure;
    TDBToolsUni* DBTools;
    QLabel* LabelUnite;
    QWidget* PanneauCI;
    QDateEdit* DateMesure;
    QComboBox* PointMesureS;
    QComboBox* ParametreS;
    QComboBox* Remarque;
    TEnhancedEdit* Valeur;
    QPushButton* BoutonModifier;
    QPushButton* BoutonAjouter;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;
    QMenu* MenuListeMesure;
    QAction* MenuModifier;
    QAction* MenuAjouter;
    QAction* MenuSupprimer;

    // The codes of the panel's lists.
    plant::InspectionList Code_PointMesure;
    plant::InspectionList Code_ParametreS;
    plant::InspectionList Code_Remarque;
    QDate LastDate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DoRefreshOnglet7();
    void afterOpen();
    bool hasRow() const;
    plant::InspectionKey currentKey() const;
    // After a write: the card's recalculation widened, the year list rebuilt
    // and the year of `date` shown.
    void UpdateDateSCalc(const QDate& first, const QDate& last, const QDate& date, const plant::InspectionKey& key);
    void showYearOf(const QString& yearText, const plant::InspectionKey* key);
    void reopenList(const plant::InspectionKey* key);

    bool m_admin = false;
    bool m_adding = false;
    plant::InspectionKey m_old;
};

} // namespace quendal
