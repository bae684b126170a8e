#pragma once

// "Type de point": the kind of the point the plant card is about to create,
// physical or logical/regulatory, of the plant or of its collection system.
// Without a collection-system code the two kinds of the collection system
// cannot be chosen; a kind the program has no editor for cannot either.

#include <QDialog>

#include <array>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quendal {

class TFicheSelectionType : public QDialog {
    Q_OBJECT
public:
    // `Res`: the plant's collection-system code (empty: none).
    TFicheSelectionType(QWidget* aOwner, const QString& Res);

    QGroupBox* GroupeType;
    // The items, by ItemIndex: 0 "Point de mesure physique (Station)", 1
    // "Point de mesure logique ou réglementaire (Station)", 2 and 3 the same
    // of the collection system.
    std::array<QRadioButton*, 4> Items;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // The item chosen (0 at start).
    int ItemIndex() const;
    void SetItemIndex(int index);
    // An item whose kind cannot be created stays in the group, disabled.
    void SetItemOffered(int index, bool offered);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormActivate();

    QString _Res;
    QButtonGroup* m_group;
    std::array<bool, 4> m_offered{true, true, true, true};
};

} // namespace quendal
