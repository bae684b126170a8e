#pragma once

// "Copie d'un événement" (TFicheDateEv): copies an event of a work onto
// every day after its own up to the day chosen in `Jusque` (the next day by
// default), in one statement; a day that already holds an event of that type
// keeps it. A refusal keeps the dialog open with its message; Valider closes
// it accepted once the copy is written, Annuler and Escape write nothing.

#include "journal/core/EventJournal.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace quendal {

class TFicheDateEv : public QDialog {
    Q_OBJECT
public:
    TFicheDateEv(QWidget* aOwner, journal::EventCopySource source);

    QLabel* LabelDu;
    QDateEdit* Du;
    QLabel* LabelJusque;
    QDateEdit* Jusque;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

private:
    void BoutonOkClick();

    journal::EventCopySource m_source;
};

} // namespace quendal
