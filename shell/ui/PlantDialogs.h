#pragma once

#include <QDialog>

class QPushButton;

namespace quendal {

class TEnhancedEdit;

// "Ajout d'une nouvelle station d'épuration": the new plant's code and name.
class TFicheCreationStep : public QDialog {
    Q_OBJECT
public:
    explicit TFicheCreationStep(QWidget* owner);

    TEnhancedEdit* CodeSandre;
    TEnhancedEdit* NomStep;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;

    void BoutonValiderClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "Modification du code STEP": the new code of a plant.
class TFicheChangeCode : public QDialog {
    Q_OBJECT
public:
    TFicheChangeCode(QWidget* owner, const QString& oldCode);

    TEnhancedEdit* Code;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    void BoutonOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString OldCode;
};

// Asks for confirmation and the new code, then changes it everywhere. Returns
// the new code, the old one when nothing changed, or `current` when the user
// answered No to the confirmation. A change that fails is told to the user
// (with the server's message when there is one) and gives the old code.
QString ChangeCodeStation(QWidget* owner, const QString& aStep, const QString& current = {});

} // namespace quendal
