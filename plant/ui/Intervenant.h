#pragma once

// The organisation card "Intervenant" and the organisation picker "Liste des
// intervenants" over L_INTERVENANT. The plant card opens the picker from each
// stakeholder's button and the card from each information button; the
// configuration dialogs of the workstation use both too.

#include "toolkit/ui/DefaultListDBUni.h"

#include <QDateTime>
#include <QDialog>

#include <optional>
#include <utility>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quendal {

class TEnhancedEdit;

class TFicheIntervenant : public QDialog {
    Q_OBJECT
public:
    // `aValue`: the organisation's code as text, empty for a new one;
    // `Labo`: a laboratory or a sampler (mnemonic and accreditation needed).
    TFicheIntervenant(QWidget* owner, const QString& aValue, bool Labo);

    TEnhancedEdit* Sandre;
    TEnhancedEdit* Siret;
    TEnhancedEdit* DateCreation;
    TEnhancedEdit* DateMaj;
    TEnhancedEdit* Nom;
    TEnhancedEdit* Mnemonique;
    TEnhancedEdit* Contact;
    TEnhancedEdit* Domaine;
    TEnhancedEdit* BP;
    TEnhancedEdit* Immeuble;
    TEnhancedEdit* Rue;
    TEnhancedEdit* LieuDit;
    TEnhancedEdit* CodePostal;
    TEnhancedEdit* Ville;
    TEnhancedEdit* Departement;
    TEnhancedEdit* Fonction;
    TEnhancedEdit* Telephone;
    TEnhancedEdit* Fax;
    TEnhancedEdit* Email;
    QPlainTextEdit* Commentaire;
    QGroupBox* Accreditation;
    QButtonGroup* AccreditationItems; // ids 0 "Inconnu", 1 "Oui", 2 "Non"
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    // The organisation's code after a successful OK, 0 before.
    int GetCodeIntervenant() const { return _CodeIntervenant; }
    // The accreditation item chosen, -1 for none.
    int accreditationItem() const;
    void setAccreditationItem(int item);

    void BoutonOkClick();

private:
    TEnhancedEdit* editOf(const QString& column) const;

    bool _Labo;
    QString _Value;
    int _CodeIntervenant = 0;
    QList<std::pair<QString, TEnhancedEdit*>> m_edits; // by column
    std::optional<QDateTime> m_storedCreation;
    std::optional<QDateTime> m_storedMaj;
};

class TFicheListeIntervenant : public TFormDefaultListDBUni {
    Q_OBJECT
public:
    static const QString ListQuery;

    // `aIntervenant`: the code to stand on (may be empty); `Labo`: only an
    // organisation of known accreditation may be chosen.
    TFicheListeIntervenant(QWidget* owner, const QString& aIntervenant, bool Labo);

    QPushButton* BoutonTrier;
    QPushButton* BoutonFiltrer;
    QPushButton* BoutonAnnulation;
    QPushButton* BoutonAnnuler;
    QPushButton* BoutonValider;

    void InsertEdit(const QString& Values, TDataSetState State) override;
    void LaRequeteAfterOpen();
    void MenuSupprimerIntervenantClick();
    void BoutonValiderClick();

    // The current row's code and name, -1 and empty when there is none.
    int currentCode() const;
    QString currentName() const;

private:
    bool _Labo;
};

} // namespace quendal
