#pragma once

// The folders dialog "Mise à jour des répertoires par défaut": the five
// working folders of the installation, shared by every workstation through
// C_CHEMIN. A folder changes only through its browse button; "Valider"
// writes the five, "Quitter" (or Escape) writes nothing.

#include <QDialog>

class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TFicheRepertoire : public QDialog {
    Q_OBJECT
public:
    explicit TFicheRepertoire(QWidget* owner);

    TEnhancedEdit* Exportation;
    TEnhancedEdit* Modele;
    TEnhancedEdit* XSD;
    TEnhancedEdit* Edilabo;
    TEnhancedEdit* Etat;
    QPushButton* BoutonExportation;
    QPushButton* BoutonModele;
    QPushButton* BoutonXSD;
    QPushButton* BoutonEdilabo;
    QPushButton* BoutonEtat;
    QPushButton* BoutonValider;
    QPushButton* BoutonQuitter;

    void BoutonExportationClick();
    void BoutonModeleClick();
    void BoutonXSDClick();
    void BoutonEdilaboClick();
    void BoutonEtatClick();
    // Writes the five folders and closes with OK; a path too long is refused
    // and the dialog stays open.
    void BoutonValiderClick();

private:
    void browse(TEnhancedEdit* edit, const QString& caption);
};

} // namespace quendal
