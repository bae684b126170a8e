#pragma once

// The window shown while the office suite works for the user, such as
// "Impression en cours…": a busy bar and "Annuler". It is modal, so that no
// second run starts under it, but the program's windows keep repainting and
// their timers keep running: the suite is a process of its own whose end
// closes the window. "Annuler" (or Escape, or the title bar's close) ends
// the suite and everything it started.
//
//     const office::OfficeOutcome printed = printDocument(window, path);

#include "platform/office/OfficeRun.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quendal {

class OfficeRunWindow : public QDialog {
    Q_OBJECT
public:
    OfficeRunWindow(QWidget* parent, office::OfficeRun& run, const QString& text);

    QLabel* Texte;
    QProgressBar* Barre;
    QPushButton* BoutonAnnuler;

    // Starts the run and shows the window until it is over; its outcome.
    static office::OfficeOutcome run(QWidget* parent, office::OfficeRun& run, const QString& text);

protected:
    void reject() override; // Escape and the title bar cancel the run

private:
    office::OfficeRun& m_run;
};

// Prints a document through the process-wide launcher, the window
// "Impression en cours…" up meanwhile.
office::OfficeOutcome printDocument(QWidget* parent, const QString& path);

} // namespace quendal
