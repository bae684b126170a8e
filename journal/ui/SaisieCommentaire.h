#pragma once

// The dated comments of a plant (TFicheSaisieCommentaire) and of its
// collection system (TFicheSaisieCommentaireRes), over the journal frame: a
// year lists the comments whose period meets it, an entry of first day, last
// day and text. The list's Insert key adds only while the list is empty, its
// Delete key deletes; the character "|" never reaches a control; Escape
// closes the window, an entry in progress dropped. Nothing is recomputed.

#include "journal/core/CommentJournal.h"
#include "journal/ui/JournalFrame.h"

class QDateEdit;
class QPlainTextEdit;

namespace quendal {

class TFicheSaisieCommentaire : public TJournalWindow<journal::CommentJournal> {
    Q_OBJECT
public:
    // `network`: the comments of the plant's collection system.
    TFicheSaisieCommentaire(QWidget* aOwner, const QString& aStep, bool network = false);

    QLabel* LabelDebut;
    QDateEdit* DateDebut;
    QLabel* LabelFin;
    QDateEdit* DateFin;
    QLabel* LabelCommentaire;
    QPlainTextEdit* Commentaire;

protected:
    void listOpened() override;
    void Scroll() override;
    void Ajouter() override;
    void Modifier() override;
    void Supprimer() override;
    void BoutonValiderClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEntry();

    QDate m_lastDate;
    // The comment being modified; 0 while adding.
    int m_code = 0;
};

class TFicheSaisieCommentaireRes : public TFicheSaisieCommentaire {
    Q_OBJECT
public:
    TFicheSaisieCommentaireRes(QWidget* aOwner, const QString& aStep) : TFicheSaisieCommentaire(aOwner, aStep, true) {}
};

} // namespace quendal
