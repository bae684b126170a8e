#pragma once

// "Dimensions et réglementation": the yearly dimensions of a plant, for one
// existing year or for a range of new years, with the values computed from
// its data and the national obligations its order brings. The rules live in
// plant/core/YearlyDimensions.h; the opener reads DoCalcul() and the two
// years after OK and recomputes the national obligations of those years.

#include "plant/core/YearlyDimensions.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quendal {

class TEnhancedEdit;
class TUpDown;

class TFichePollutionProduite : public QDialog {
    Q_OBJECT
public:
    // `AnneeValidite` 0: a new range of years from this year on; otherwise
    // that year. `CanModify` allows writing together with administrator mode.
    TFichePollutionProduite(QWidget* aOwner, const QString& aStep, int AnneeValidite, bool CanModify);

    // True when OK wrote, or a value the obligations depend on changed.
    bool DoCalcul() const { return m_form.DoCalc; }
    plant::DimensionsForm& form() { return m_form; }

    TEnhancedEdit* Annee;
    TUpDown* UpDownAnnee;
    TEnhancedEdit* AnneeFin;
    TUpDown* UpDownAnneeFin;
    TEnhancedEdit* QuantiteDBO5;
    TEnhancedEdit* CapDBO5Kg;
    TEnhancedEdit* CapDBO5EH;
    TEnhancedEdit* DebitNominal;
    QComboBox* ArreteNational;
    QCheckBox* Azote;
    QCheckBox* Phosphore;
    QCheckBox* Microbio;
    QCheckBox* TraitementMicroExistant;
    QCheckBox* ZeroA4;
    QComboBox* ModeSurv;
    TEnhancedEdit* Pourcentage;
    TEnhancedEdit* Objectif;
    QCheckBox* CheckJ2;
    TEnhancedEdit* SecDO;
    QLabel* LabelSecDOInfos;
    TEnhancedEdit* FLUX_REF_E;
    QCheckBox* DoMes;
    TEnhancedEdit* PC95;
    QLabel* LabelCausePC95;
    QLabel* LabelCausePC952;
    TEnhancedEdit* PC952;
    QLabel* LabelCausePCN;
    QLabel* LabelCausePCN2;
    TEnhancedEdit* CBPO;
    QPushButton* Auto;
    // The obligations by plant::NationalRowIndex (no redhibitory box for
    // nitrogen and phosphorus).
    std::array<TEnhancedEdit*, plant::NationalRowCount> Poucent{};
    std::array<TEnhancedEdit*, plant::NationalRowCount> Concentration{};
    std::array<TEnhancedEdit*, plant::NationalRowCount> Redihbitoire{};
    std::array<TEnhancedEdit*, plant::NationalRowCount> Nb{};
    QCheckBox* TraitementRequis;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    void UpDownAnneeClick();
    void CapDBO5KgExit();
    void ValuesExit();
    void MicrobioClick();
    void ArreteNationalChange();
    void ModeSurvChange();
    void ObjectifExit();
    void DoMesClick();
    void AutoClick();
    void BoutonOkClick();

private:
    void build();
    // The fields into the form's values, and back with what it computed.
    void gather();
    void showValues();
    void showObligations();
    void lockSurveillance();
    void applyReadOnly();

    plant::DimensionsForm m_form;
};

} // namespace quendal
