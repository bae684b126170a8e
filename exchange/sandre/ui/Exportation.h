#pragma once

// The export window "Exportation au format SANDRE": the author, the plants
// to export, the period (a year or a month, or two dates), the kind of data
// and the scenario version; "Lancer" runs the export (core/ExportRun.h).

#include "exchange/sandre/core/ExportRun.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace quendal {

class TDBToolsUni;
class TEnhancedDBGrid;
class TEnhancedEdit;
class TUpDown;

namespace db {
class Query;
}

class TFicheExportation : public QDialog {
    Q_OBJECT
public:
    // `aStation`: the plant to preselect (empty: none). `today` sets the
    // default year and the date of the files.
    TFicheExportation(QWidget* aOwner, const QString& aStation, const QDate& today = QDate::currentDate());

    TEnhancedEdit* Auteur;
    QPushButton* BoutonTous;
    QPushButton* BoutonAucun;
    QGroupBox* GroupeStep;
    TEnhancedDBGrid* GrilleStep;
    QGroupBox* GroupePeriode;
    QRadioButton* PeriodeMoisAnnee;
    QComboBox* Mois;
    TEnhancedEdit* CurrentYear;
    TUpDown* UpDownYear;
    QRadioButton* PeriodeDate;
    QDateEdit* DateDebut;
    QDateEdit* DateFin;
    QGroupBox* TypeExport;
    QCheckBox* ExpStep;
    QCheckBox* F1a10;
    QCheckBox* F11;
    QCheckBox* ExpRes;
    QGroupBox* Scenario;
    QRadioButton* Version3;
    QRadioButton* Version4;
    QPushButton* ExportButton;
    QPushButton* QuitButton;
    QStatusBar* BarreEtat;
    QLabel* Panel0;
    QLabel* Panel1;
    db::Query* LaRequete;
    TDBToolsUni* DBTools;

    // The first and last day of the period chosen.
    QDate GetStartDate() const;
    QDate GetEndDate() const;
    // What the run is asked: the list, the selection and the choices.
    sandre::ExportRequest request() const;

    // Handlers.
    void ExportButtonClick();
    void PeriodeMoisAnneeClick();
    void PeriodeDateClick();
    void ChangeMoisAnnee();
    void ExpStepClick();
    void F1a10Click();
    void F11Click();
    void BoutonTousClick();
    void BoutonAucunClick();

private:
    QDate m_today;
};

} // namespace quendal
