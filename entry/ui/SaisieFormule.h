#pragma once

// "Mise à jour de la formule de calcul": the editor of one formula of a
// plant's regulatory point (flow "D", concentration "C" or quantity "Q").
// The formula is built from the operator and digit buttons and from the
// physical points that qualify (double-click), shown in its readable form,
// checked by the expression evaluator on "Valider" and returned in its
// stored form (GetFormule). It writes nothing to the database. Without
// administrator mode it only shows the formula and "Valider" cancels.

#include "entry/core/FormulaTokens.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class TFicheSaisieFormule : public QDialog {
    Q_OBJECT
public:
    // `aStep` the plant, `aFormule` the formula in stored form, `aType` its
    // letter, `PMO_LOC_GLOBALE` the regulatory point's localisation.
    TFicheSaisieFormule(QWidget* aOwner, const QString& aStep, const QString& aFormule, const QString& aType,
                        const QString& PMO_LOC_GLOBALE);
    // The same over rows already read (the collection system's editor and
    // the tests give their own).
    TFicheSaisieFormule(QWidget* aOwner, const entry::FormulaLabels& labels, const QString& aFormule);
    ~TFicheSaisieFormule() override;

    QGroupBox* GroupeOperateur;
    QPushButton* BoutonPlus;
    QPushButton* BoutonMoins;
    QPushButton* BoutonMulti;
    QPushButton* BoutonDiv;
    QPushButton* BoutonPuissance;
    QPushButton* BoutonParentheseO;
    QPushButton* BoutonParentheseF;
    std::array<QPushButton*, 10> BoutonChiffres; // Bouton0 .. Bouton9
    QPushButton* BoutonVirgule;
    QGroupBox* GroupeFormule;
    QPlainTextEdit* Formule;
    QPushButton* BoutonEffacement;
    QGroupBox* GroupePointPhysique;
    TEnhancedDBGrid* PointPhysique;
    db::MemoryDataset* RequetePointPhysique; // CODE_PTM, PMO_CODE, PMO_LIBELLE, TYPE_PARAM, LIBELLE
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // The formula in stored form, after OK.
    QString GetFormule() const { return _Formule; }
    const entry::FormulaTokens& tokens() const { return m_tokens; }

    void PointPhysiqueDblClick();
    // An operator, digit or separator button.
    void BoutonsClick(QPushButton* button);
    void BoutonEffacementClick();
    void BoutonOkClick();

private:
    void build();
    void showFormula();
    // The 18 buttons that append their caption.
    QList<QPushButton*> appendingButtons() const;

    entry::FormulaLabels m_labels;
    entry::FormulaTokens m_tokens;
    QString _Formule;
    bool m_admin;
};

} // namespace quendal
