#pragma once

// "Point de mesure physique" of a plant's collection system: creates or
// changes a physical point of the system (its code, label, localisation and
// comment) and the parameters measured there, which are the columns of the
// system's entry grid, chosen between two lists or with the
// collection-system preset (at most 150). Nothing is written until
// "Valider", which writes everything in one transaction and deletes the
// measurements of the parameters taken off. Without administrator mode the
// window only shows the point.

#include "entry/core/NetworkPhysicalPoint.h"
#include "plant/ui/ParameterLists.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;
class TEnhancedEdit;

class TFichePointMesurePhysiqueRes : public QDialog {
    Q_OBJECT
public:
    // `aCodePTM` 0 for a new point of the collection system of plant `aStep`.
    TFichePointMesurePhysiqueRes(QWidget* aOwner, const QString& aStep, int aCodePTM);
    ~TFichePointMesurePhysiqueRes() override;

    QGroupBox* GroupeGeneral;
    TEnhancedEdit* Identifiant;
    TEnhancedEdit* Libelle;
    QComboBox* Localisation;
    QPushButton* BoutonPTM;
    QGroupBox* GroupeCommentaire;
    QPlainTextEdit* Commentaire;
    QGroupBox* GroupeParametreDispo;
    TEnhancedDBGrid* GrilleParametreDispo;
    QGroupBox* GroupeParametre;
    TEnhancedDBGrid* GrilleParametre;
    db::MemoryDataset* RequeteParametreDispo; // CODE, LIB_LONG
    db::MemoryDataset* RequeteParametre;      // CODE_PARAM, LIB_LONG
    QPushButton* BoutonTous;
    QPushButton* BoutonUnA;
    QPushButton* BoutonUnM;
    QPushButton* BoutonAucun;
    QPushButton* BoutonSysteme;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // The last "Valider" of a stored point deleted measurements or followed
    // a removal: the card recomputes.
    bool DoCalcul() const { return m_doCalc; }
    entry::NetworkPhysicalPoint& point() { return m_point; }
    // The localisation code selected, empty when none is.
    QString selectedLocalisation() const;

    void BoutonOkClick();
    void BoutonTousClick();
    void BoutonUnAClick();
    void BoutonUnMClick();
    void BoutonAucunClick();
    void BoutonSystemeClick();
    void BoutonPTMClick();

private:
    // Shows both lists again (each on its first row) and sets the buttons.
    void refreshLists();

    entry::NetworkPhysicalPoint m_point;
    QStringList Code_Loc;
    bool m_admin;
    bool m_doCalc = false;
    ListSort m_sortDispo{-1}; // by FREQUENTR then name
    ListSort m_sortChosen{1}; // by name
};

} // namespace quendal
