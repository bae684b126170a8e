#pragma once

// "Métadonnées de la mesure": the analysis metadata of one value of the
// monthly grid, shown and edited over its form (entry/core/MetadataForm.h).
// The grid reads the form's result after OK.

#include "entry/core/MetadataForm.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quendal {

class TEnhancedEdit;

class TFicheDetailsSaisieAS : public QDialog {
    Q_OBJECT
public:
    TFicheDetailsSaisieAS(QWidget* aOwner, const entry::MetadataInput& input);
    ~TFicheDetailsSaisieAS() override;

    entry::MetadataForm& form() { return *m_form; }

    QDateEdit* DATE_MESURE;
    QWidget* PanneauRSDE1;
    QCheckBox* USEHMESURE;
    QComboBox* HMESURE;
    QComboBox* DUREEPRVLT1;
    QComboBox* DUREEPRVLT2;
    QComboBox* DUREEPRVLT3;
    QComboBox* PRELEVEUR;
    QComboBox* CONFORMPRLVT;
    QComboBox* ACCREPRLVT;
    QComboBox* SUPPORT;
    QWidget* PanneauRSDE2;
    QCheckBox* USEDHRECHANT;
    QDateEdit* DHRECHANT1;
    QComboBox* DHRECHANT2;
    QWidget* Panneau;
    QCheckBox* USEDHANALYSE;
    QDateEdit* DHANALYSE1;
    QComboBox* DHANALYSE2;
    QComboBox* CODE_REM;
    QComboBox* INSITUANALYSE;
    QComboBox* F_ANALYSEE;
    QComboBox* METHODE;
    QComboBox* CODE_U;
    QComboBox* LABORATOIRE;
    QComboBox* PRODUCTEUR;
    QComboBox* FINALITE;
    QLabel* LabelLQANA;
    TEnhancedEdit* LQANA;
    QLabel* LabelLQ_ATT;
    QComboBox* ACCREANA;
    TEnhancedEdit* RSANALYSE;
    QComboBox* RSANALYSE4;
    QWidget* PanneauRSDE3;
    QComboBox* AGREANA;
    TEnhancedEdit* INCERTANA;
    QGroupBox* GroupeCommentaire;
    QPlainTextEdit* COMANA;
    // Carried through, never shown.
    QComboBox* STATUT;
    QComboBox* QUALIF;
    QComboBox* CODE_PARAM;
    TEnhancedEdit* LDANA;
    TEnhancedEdit* LSANA;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    void BoutonOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void connectHandlers();
    // Shows what the form holds.
    void sync();
    // A number field left: what the user left in it, when it is not what
    // the form holds.
    void takeNumber(TEnhancedEdit* edit, entry::NumberField& field);

    std::unique_ptr<entry::MetadataForm> m_form;
};

} // namespace quendal
