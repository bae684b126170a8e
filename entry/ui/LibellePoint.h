#pragma once

// "Libellé du nouveau point de mesure": the label of a point about to be
// made as a copy of another, proposed as the copied point's label. The label
// holds at most 25 characters typed (a longer proposal is shown and kept
// whole unless edited); "Valider" refuses a label of blanks.

#include <QDialog>

class QLabel;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TFicheLibellePoint : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxLength = 25;

    TFicheLibellePoint(QWidget* aOwner, const QString& aLibelle);

    QLabel* LabelLibelle;
    TEnhancedEdit* Libelle;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    void BoutonOkClick();

private:
    QString m_last;
};

} // namespace quendal
