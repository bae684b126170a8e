#pragma once

// The small dialogs that ask for a period or for years: the period of a
// purge or a report ("Sélection de la période"), the source and target
// years of a copy ("Années"), and the year and month of the monthly report
// ("Sélection de l'année et du mois"). Callers show them modally and read
// the published controls after OK.

#include <QDialog>

#include <optional>
#include <utility>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace quendal {

class TEnhancedEdit;
class TUpDown;

class TFicheSaisiePeriode : public QDialog {
    Q_OBJECT
public:
    explicit TFicheSaisiePeriode(QWidget* owner);

    QDateEdit* De;
    QDateEdit* A;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // "Valider": a reversed period is turned round, then OK.
    void BoutonOkClick();
};

// The period chosen in the dialog, or nothing when cancelled.
std::optional<std::pair<QDate, QDate>> choosePeriod(QWidget* owner);

class TFicheSaisieReconduction : public QDialog {
    Q_OBJECT
public:
    TFicheSaisieReconduction(QWidget* owner, int StartYear, int EndYear);

    TEnhancedEdit* De;
    TUpDown* UpDownDe;
    TEnhancedEdit* A;
    TUpDown* UpDownA;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // "Valider": refuses equal years and a target before the source.
    void BoutonOkClick();
};

class TFicheSaisieAnneeMois : public QDialog {
    Q_OBJECT
public:
    explicit TFicheSaisieAnneeMois(QWidget* owner);

    TEnhancedEdit* Annee;
    TUpDown* UpDownAnnee;
    QComboBox* Mois;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;
};

} // namespace quendal
