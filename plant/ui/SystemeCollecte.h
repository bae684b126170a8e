#pragma once

// "Système de collecte": sets or changes the code of the plant's collection
// system. A new code renames the system everywhere; the code another plant
// holds attaches that system to this plant once the user agrees (and, when
// the previous system's measurements would go, once the access code is
// given). Each change is one transaction; the dialog closes with OK only
// once it is written.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TFicheSystemeCollecte : public QDialog {
    Q_OBJECT
public:
    TFicheSystemeCollecte(QWidget* owner, const QString& aStep, const QString& SY_SANDRE);

    // What the field asks for.
    QLabel* LabelCodeSysteme;
    TEnhancedEdit* CodeSysteme;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;

    // The label of a system taken over from another plant; empty otherwise.
    QString GetNomSysteme() const { return L_SY_LIBELLE; }

    void BoutonValiderClick();

private:
    // Writes the change; false (the user told why) when it failed.
    bool write(const std::function<void()>& change);

    QString _Step;
    QString OldSY_SANDRE;
    QString L_SY_LIBELLE;
};

} // namespace quendal
