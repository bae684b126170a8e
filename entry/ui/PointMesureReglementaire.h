#pragma once

// "Point de mesure logique ou réglementaire": creates or changes a logical
// or regulatory point of a plant (TFichePointMesureReglementaire) or of its
// collection system (TFichePointMesureReglementaireRes): its localisation,
// code, label and comment, and its four formulas over the work's physical
// points (flow, concentration, quantity, other), each composed in its own
// editor once the work is known to have a physical point the formula may
// cite. A new point gets an automatic code by its localisation's category.
// A collection system's point also carries the characterisation of overflow
// points (size, network type, rainfall from the plant, active flag, the
// overflows below 120 kg/d of BOD5), shown for the overflows A1 and R1.
// Without administrator mode the card only shows the point; its formula
// editors open read-only.

#include "entry/core/RegulatoryPoint.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

class TFichePointMesureReglementaire : public QDialog {
    Q_OBJECT
public:
    // `aCodePTM` 0 for a new point of plant `aStep`.
    TFichePointMesureReglementaire(QWidget* aOwner, const QString& aStep, int aCodePTM);
    ~TFichePointMesureReglementaire() override;

    QComboBox* Localisation;
    QPushButton* BoutonPTM;
    TEnhancedEdit* Identifiant;
    TEnhancedEdit* Libelle;
    QPlainTextEdit* Commentaire;
    QGroupBox* GroupeFormule;
    TEnhancedEdit* DebitA;
    TEnhancedEdit* ConcentrationA;
    TEnhancedEdit* QuantiteA;
    TEnhancedEdit* AutreA;
    QPushButton* BoutonDebit;
    QPushButton* BoutonConcentration;
    QPushButton* BoutonQuantite;
    QPushButton* BoutonAutre;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;
    // The collection system's characterisation (null on a plant's card).
    QGroupBox* GroupeCaract = nullptr;
    QComboBox* TypeDO = nullptr;  // sizes
    QComboBox* TypeDO2 = nullptr; // "Unitaire/Mixe", "Séparatif"
    QCheckBox* PluvioA3 = nullptr;
    QCheckBox* Actif = nullptr;
    QCheckBox* DO120 = nullptr;

    // An OK changed a formula or the localisation (for a collection system
    // also the size, the network type or the active flag): the card
    // recomputes.
    bool DoCalcul() const { return m_doCalc; }
    entry::RegulatoryPoint& point() { return m_point; }
    // The localisation code selected, empty when none is.
    QString selectedLocalisation() const;
    // The formula of a kind in stored form, as the card holds it.
    QString formula(entry::FormulaKind kind) const { return m_point.formulas[size_t(kind)]; }

    // The user picked another localisation in the list: the formulas go.
    void LocalisationChange();
    void BoutonPTMClick();
    void BoutonDebitClick() { formulaButton(entry::FormulaKind::Debit); }
    void BoutonConcentrationClick() { formulaButton(entry::FormulaKind::Concentration); }
    void BoutonQuantiteClick() { formulaButton(entry::FormulaKind::Quantite); }
    void BoutonAutreClick() { formulaButton(entry::FormulaKind::Autre); }
    void TypeDOChange();
    void BoutonOkClick();

protected:
    // `network`: a point of the plant's collection system; `vantorel`: the
    // main edition.
    TFichePointMesureReglementaire(QWidget* aOwner, const QString& aStep, int aCodePTM, bool network, bool vantorel);

private:
    void build();
    void load(const QString& step, int codePtm);
    // The localisation the rules and the editors read: the one selected, or
    // the stored one of a point whose localisation the list does not offer.
    QString effectiveLocalisation() const;
    void ChangeLocGlobale(bool aInit);
    void ConvertFormule(TEnhancedEdit* aField, const QString& aValue);
    TEnhancedEdit* fieldOf(entry::FormulaKind kind) const;
    void formulaButton(entry::FormulaKind kind);
    entry::Characterisation readCharacterisation() const;
    void showCharacterisation();
    entry::RegulatorySnapshot snapshot() const;

    entry::RegulatoryPoint m_point;
    entry::Characterisation m_char;
    entry::RegulatorySnapshot m_old;
    bool m_network;
    bool m_vantorel;
    bool m_admin;
    bool m_doCalc = false;
    int m_lastIndex = -1;
};

class TFichePointMesureReglementaireRes : public TFichePointMesureReglementaire {
    Q_OBJECT
public:
    // `aCodePTM` 0 for a new point of the collection system of plant
    // `aStep`; `vantorel` the edition (the running program's by default).
    TFichePointMesureReglementaireRes(QWidget* aOwner, const QString& aStep, int aCodePTM);
    TFichePointMesureReglementaireRes(QWidget* aOwner, const QString& aStep, int aCodePTM, bool vantorel);
};

} // namespace quendal
