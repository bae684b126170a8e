#pragma once

// "Substances déclassantes pour le milieu de rejet": the substances that
// downgrade the water body receiving the plant's discharge. The user moves
// substances between the available and the chosen list, or fills the chosen
// list from a preset (inlet, outlet, family); "Valider" replaces the plant's
// rows by the chosen set in one transaction.

#include "plant/core/DowngradingSubstances.h"
#include "plant/ui/ParameterLists.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class TFicheDelcassRejet : public QDialog {
    Q_OBJECT
public:
    TFicheDelcassRejet(QWidget* owner, const QString& aStep);
    ~TFicheDelcassRejet() override;

    TEnhancedDBGrid* GrilleParametreDispo;
    TEnhancedDBGrid* GrilleParametre;
    db::MemoryDataset* RequeteParametreDispo; // CODE, LIB_LONG
    db::MemoryDataset* RequeteParametre;      // CODE_PARAM, LIB_LONG
    QPushButton* BoutonTous;
    QPushButton* BoutonRSDEE;
    QPushButton* BoutonRSDES;
    QPushButton* BoutonRSDEF;
    QPushButton* BoutonUnA;
    QPushButton* BoutonUnM;
    QPushButton* BoutonAucun;
    QMenu* MenuFamille;
    QCheckBox* CheckBoxPBDE;
    QCheckBox* CheckHepta;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // True when saving changed the plant's substances (the family boxes
    // count): the card then recomputes.
    bool IsModified() const { return m_substances.isModified(); }
    plant::DowngradingSubstances& substances() { return m_substances; }

    void BoutonUnAClick();
    void BoutonUnMClick();
    void BoutonTousClick();
    void BoutonAucunClick();
    void BoutonRSDEEClick();
    void BoutonRSDESClick();
    void MenuRSDEFClick(const QString& family);
    void BoutonOkClick();

private:
    // Shows both lists again, each on its first row.
    void refreshLists();

    plant::DowngradingSubstances m_substances;
    bool m_admin;
    ListSort m_sortDispo{1}; // by name at first
    ListSort m_sortChosen{1};
};

} // namespace quendal
