#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QGroupBox;
class QVBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace quendal {

class TEnhancedEdit;

// How the configuration dialogs reach the organisations of L_INTERVENANT:
// the organisation picker (returns the chosen code) and the organisation
// card (true when saved). The program installs the plant card's windows
// (app/Registration.cpp); a button whose window is not installed is
// disabled.
struct OrganisationWindows {
    std::function<std::optional<int>(QWidget* owner, int currentCode)> chooseOrganisation;
    std::function<bool(QWidget* owner, int code)> editOrganisation;
};
OrganisationWindows& organisationWindows();

// The shared layout of the two configuration dialogs.
class TFicheOrganisationBase : public QDialog {
    Q_OBJECT
public:
    TEnhancedEdit* Nom;
    TEnhancedEdit* BP;
    TEnhancedEdit* Immeuble;
    TEnhancedEdit* Rue;
    TEnhancedEdit* LieuDit;
    TEnhancedEdit* CodePostal;
    TEnhancedEdit* Ville;
    QPushButton* BoutonOrg;      // its "Tag": the chosen organisation's code, -1 when none
    QPushButton* BoutonInfoOrg;
    QPushButton* BoutonOk;
    QPushButton* BoutonAnnuler;

    int Tag() const { return m_tag; }
    // Shows that organisation in the read-only fields.
    void ReadInterveant(int code);
    void BoutonOrgClick();
    void BoutonInfoOrgClick();
    virtual void BoutonOkClick() = 0;

protected:
    TFicheOrganisationBase(QWidget* owner, bool laboratory);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The first checks of "Valider"; false when one failed (already reported).
    bool checkOrganisation();
    QVBoxLayout* m_layout;

private:
    int m_tag = -1;
};

// "Configuration du poste de travail": the installation's own organisation
// and its signature.
class TFicheConfiguration : public TFicheOrganisationBase {
    Q_OBJECT
public:
    explicit TFicheConfiguration(QWidget* owner);
    QGroupBox* GroupeSignature;
    QPlainTextEdit* Signature;
    void BoutonOkClick() override;
};

// "Laboratoire du poste de travail": the default laboratory.
class TFicheLaboratoire : public TFicheOrganisationBase {
    Q_OBJECT
public:
    explicit TFicheLaboratoire(QWidget* owner);
    void BoutonOkClick() override;
};

} // namespace quendal
