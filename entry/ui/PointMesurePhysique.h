#pragma once

// "Point de mesure physique": creates or changes a physical measurement
// point of a plant (its code, label, localisation and comment) and the
// parameters measured there, chosen between two lists with presets for
// water, sludge and the micropollutant campaigns (at most 150). Nothing is
// written until "Valider", which writes everything in one transaction; when
// parameters taken off have measurements, which "Valider" deletes, the user
// confirms and gives the local access code first. Without administrator mode
// the window only shows the point.

#include "entry/core/PhysicalPoint.h"
#include "plant/ui/ParameterLists.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;
class TEnhancedEdit;

class TFichePointMesurePhysique : public QDialog {
    Q_OBJECT
public:
    // `aCodePTM` 0 for a new point of plant `aStep`.
    TFichePointMesurePhysique(QWidget* aOwner, const QString& aStep, int aCodePTM);
    ~TFichePointMesurePhysique() override;

    QComboBox* Localisation;
    QPushButton* BoutonPTM;
    TEnhancedEdit* Identifiant;
    TEnhancedEdit* Libelle;
    QPlainTextEdit* Commentaire;
    QRadioButton* RadioEau;
    QRadioButton* RadioBoue;
    TEnhancedDBGrid* GrilleParametreDispo;
    TEnhancedDBGrid* GrilleParametre;
    db::MemoryDataset* RequeteParametreDispo; // CODE, LIB_LONG
    db::MemoryDataset* RequeteParametre;      // CODE_PARAM, LIB_LONG
    QPushButton* BoutonTous;
    QPushButton* BoutonEau;
    QPushButton* BoutonBoue;
    QPushButton* BoutonRSDEE;
    QPushButton* BoutonRSDES;
    QPushButton* BoutonRSDEF;
    QPushButton* BoutonUnA;
    QPushButton* BoutonUnM;
    QPushButton* BoutonAucun;
    QMenu* MenuFamille;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // The last "Valider" changed the localisation, deleted measurements of
    // parameters taken off, or followed a removal: the card recomputes.
    bool DoCalcul() const { return m_doCalc; }
    entry::PhysicalPoint& point() { return m_point; }
    // The localisation code selected, empty when none is.
    QString selectedLocalisation() const;

    void BoutonOkClick();
    void BoutonUnAClick();
    void BoutonUnMClick();
    void BoutonTousClick();
    void BoutonAucunClick();
    void BoutonEauClick();
    void BoutonBoueClick();
    void BoutonRSDEEClick();
    void BoutonRSDESClick();
    void MenuRSDEFClick(const QString& family);
    void RadioEauClick();
    void RadioBoueClick();
    void BoutonPTMClick();
    void BoutonsEauBoueState();

private:
    // Shows both lists again (each on its first row) and sets the buttons.
    void refreshLists();
    void selectLocalisation(const QString& code);

    entry::PhysicalPoint m_point;
    QStringList Code_Loc;
    bool m_admin;
    bool m_doCalc = false;
    ListSort m_sortDispo{-1}; // the water or sludge order
    ListSort m_sortChosen{1}; // by name
};

} // namespace quendal
