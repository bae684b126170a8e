#pragma once

// "Obligation locale": the local obligation of a plant for one parameter,
// for one year or a range of new years: the general case, two special cases
// in force during month periods, the yearly samples and how conformity is
// judged. The rules live in plant/core/LocalObligations.h; the opener reads
// DoCalcul() and the two years after OK.

#include "plant/core/LocalObligations.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quendal {

class TEnhancedEdit;
class TUpDown;

class TFicheObligationLocale : public QDialog {
    Q_OBJECT
public:
    // `aParam` empty: a new obligation over a range of years from this year
    // on; otherwise that obligation of year `AnneeValidite`. `CanModify`
    // allows writing together with administrator mode.
    TFicheObligationLocale(QWidget* aOwner, const QString& aStep, const QString& aParam, int AnneeValidite,
                           bool CanModify);

    bool DoCalcul() const { return m_form.DoCalc; }
    plant::LocalObligationForm& form() { return m_form; }

    TEnhancedEdit* Annee;
    TUpDown* UpDownAnnee;
    TEnhancedEdit* AnneeFin;
    TUpDown* UpDownAnneeFin;
    TEnhancedEdit* CodeParametre;
    TEnhancedEdit* Parametre;
    QPushButton* BoutonParametre;
    QPushButton* BoutonInformation;

    // The cases by plant::LocalCaseIndex: general, special 1, special 2.
    std::array<QGroupBox*, plant::CaseCount> GroupeCas{};
    std::array<TEnhancedEdit*, plant::CaseCount> RendementMin{};
    std::array<QComboBox*, plant::CaseCount> EtOuCas{};
    std::array<TEnhancedEdit*, plant::CaseCount> ConcentrationMax{};
    std::array<QLabel*, plant::CaseCount> UniteConcentrationMax{};
    std::array<QLabel*, plant::CaseCount> LabelEtOuFluxCas{};
    std::array<QComboBox*, plant::CaseCount> EtOuFluxCas{};
    std::array<QLabel*, plant::CaseCount> LabelFMaxSCas{};
    std::array<TEnhancedEdit*, plant::CaseCount> FMaxSCas{};
    std::array<QLabel*, plant::CaseCount> UniteFluxMaxSCas{};
    std::array<TEnhancedEdit*, plant::CaseCount> ConcentrationRhedib{};
    std::array<QLabel*, plant::CaseCount> UniteConcentrationRhedib{};
    // The months of special cases 1 and 2 (read-only names).
    TEnhancedEdit* Debut1;
    TEnhancedEdit* Fin1;
    TEnhancedEdit* Debut2;
    TEnhancedEdit* Fin2;

    // The general case by its names.
    QGroupBox* GroupeCasGeneral;
    TEnhancedEdit* RendementMinG;
    QComboBox* EtOu;
    TEnhancedEdit* ConcentrationMaxG;
    QComboBox* EtOuFlux;
    TEnhancedEdit* FMaxS;
    TEnhancedEdit* ConcentrationRhedibG;

    QGroupBox* GroupeConformite;
    QButtonGroup* GroupeConformiteItems; // ids 0 "Moyenne annuelle", 1 "Echantillonnage de toutes les mesures"
    TEnhancedEdit* Mesure;
    QPushButton* BoutonCasParticulier;
    QCheckBox* CasParticulier1;
    QGroupBox* GroupeCasParticulier1;
    QCheckBox* CasParticulier2;
    QGroupBox* GroupeCasParticulier2;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    void CasParticulier1Click();
    void CasParticulier2Click();
    void GroupeConformiteOnClick();
    void EtOuChange();
    void EtOuFluxChange();
    void BoutonParametreClick();
    void BoutonInformationClick();
    void BoutonCasParticulierClick();
    void BoutonOkClick();

private:
    void build();
    QGroupBox* buildCase(int which, const QString& caption);
    void gather();
    void showValues();
    void showParameter();
    void showMonths();
    void tick(int which, QCheckBox* box);
    void valuesChange();

    plant::LocalObligationForm m_form;
};

} // namespace quendal
