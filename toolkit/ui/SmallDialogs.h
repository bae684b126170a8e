#pragma once

// The small shared dialogs: the progress window, the two-button question
// (by default: replace or complete the data of a period), the question with
// up to three buttons, and the year picker. Callers create them, adjust their
// texts, show them and delete them; they rely on the named controls, the
// default texts and the results below.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quendal {

class TEnhancedEdit;
class TUpDown;

// Results of the dialogs, as QDialog::exec() returns them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrYes = 6, mrNo = 7 };

// The progress window, shown without being modal: the caller sets its
// caption (" " by default), the bar's maximum and position and the text of
// Informations ("Initialisation..."), shows it, lets the application process
// pending events so that it repaints, and deletes it at the end.
class TFicheProgression : public QDialog {
    Q_OBJECT
public:
    explicit TFicheProgression(QWidget* parent = nullptr);

    QProgressBar* BarreProgression;
    QLabel* Informations;

protected:
    void closeEvent(QCloseEvent* event) override; // no closing by the user
    void reject() override {}                     // nor by Escape
};

// The two-button question "Confirmation": BoutonOui ("Remplacer", on the
// right) closes with mrYes, BoutonNon ("Compléter", on the left) with mrNo.
// Hiding BoutonNon leaves BoutonOui centred: a one-button notice. There is
// no other way out: Escape and the title bar do not close it.
class TFicheQuestion : public QDialog {
    Q_OBJECT
public:
    explicit TFicheQuestion(QWidget* parent = nullptr);

    QLabel* LabelTitre;
    QPushButton* BoutonNon;
    QPushButton* BoutonOui;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
};

// A message with up to three captioned buttons: Button1 (left) closes with
// mrOk, Button3 (middle) with mrAbort, Button2 (right) with mrCancel; a
// button whose caption is empty is hidden.
class TFicheTypeFichier : public QDialog {
    Q_OBJECT
public:
    TFicheTypeFichier(QWidget* parent, const QString& message, const QString& btn1, const QString& btn2,
                      const QString& btn3);

    QLabel* LabelMessage;
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* Button2;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
};

// The year picker "Sélection de l'année": the up-down's position (1990 to
// 2100, the current year at creation) is the chosen year after OK
// ("Valider"); "Annuler" and Escape cancel.
class TFicheSaisieAnnee : public QDialog {
    Q_OBJECT
public:
    explicit TFicheSaisieAnnee(QWidget* parent = nullptr);

    TEnhancedEdit* Annee;
    TUpDown* UpDownAnnee;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;
};

} // namespace quendal
