#pragma once

// The display windows of the consultation window: one comment, one event's
// comment with its declassification box, and the findings of the coherence
// check with a copy button. Each shows its text in a read-only memo; none
// touches the database.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

// "Commentaires": Escape closes it.
class TFicheAffichageCommentaire : public QDialog {
    Q_OBJECT
public:
    TFicheAffichageCommentaire(QWidget* aOwner, const QString& aComment);

    QPlainTextEdit* Commentaire;
};

// "Evénements": the box "Non prise en compte de l'événement" starts checked
// when `aDeclass` is exactly "O"; the caller hides it or reads it after the
// window closed. Escape closes it.
class TFicheAffichageEvenement : public QDialog {
    Q_OBJECT
public:
    TFicheAffichageEvenement(QWidget* aOwner, const QString& aComment, const QString& aDeclass);

    QPlainTextEdit* Commentaire;
    QCheckBox* Declassement;
};

// "Contrôle de cohérence des données": only "Fermer" closes it (no Escape,
// no title-bar button); "Copier" copies the whole text.
class TFicheAffichageDiag : public QDialog {
    Q_OBJECT
public:
    TFicheAffichageDiag(QWidget* aOwner, const QString& aComment);

    void BoutonCopierClick();

    QPlainTextEdit* Commentaire;
    QPushButton* BoutonFermer;
    QPushButton* BoutonCopier;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_closing = false;
};

} // namespace quendal
