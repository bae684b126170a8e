#pragma once

// The tools window "Outils": the administrator's maintenance console. It is
// opened modally by the main window in administrator mode. The commands run
// in shell/core (Tools.h, YearRenewal.h, PointDiagnosis.h, Dump.h); the
// window shows the choices, disables its buttons while a command runs and
// writes the choices to the INI file whenever it closes.

#include "shell/core/Globals.h"
#include "shell/core/Tools.h"

#include <QDialog>

class QAction;
class QButtonGroup;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;

namespace quendal {

class TFicheOutils : public QDialog {
    Q_OBJECT
public:
    // `vantorelEdition`: the main edition hides "Laboratoire".
    TFicheOutils(QWidget* owner, ToolsHooks hooks, bool vantorelEdition = IsVantorelEdition());
    ~TFicheOutils() override;

    QPushButton* BoutonRepExport;
    QPushButton* BoutonConfiguration;
    QPushButton* BoutonCalcul;
    QPushButton* BoutonExport;
    QPushButton* BoutonCorrection;
    QPushButton* BoutonMajN1;
    QPushButton* BoutonMaj;
    QPushButton* BoutonPoint;
    QPushButton* BoutonImport;
    QPushButton* BoutonLaboratoire;
    // Radio groups: the group box and its items (ids 0, 1).
    QGroupBox* Bureautique;
    QButtonGroup* BureautiqueItems;
    QGroupBox* Sandre3;
    QButtonGroup* Sandre3Items;
    QGroupBox* SandreExp;
    QButtonGroup* SandreExpItems;
    QMenu* MenuPoint;
    QAction* MenuDiagnostic;
    QAction* MenuFusion;

    // The item selected in a radio group, -1 when none.
    static int ItemIndex(const QButtonGroup* group);
    // The caption of an item of a radio group.
    static QString ItemCaption(const QButtonGroup* group, int index);

    // Enables or disables every command (not Sandre3).
    void ButtonState(bool aState);

    void BoutonRepExportClick();
    void BoutonConfigurationClick();
    void BoutonLaboratoireClick();
    void BoutonCalculClick();
    void BoutonMajClick();
    void BoutonMajN1Click();
    void BoutonCorrectionClick();
    void BoutonPointClick();
    void MenuDiagnosticClick();
    void MenuFusionClick();
    void BoutonExportClick();
    void BoutonImportClick();
    // Ctrl+Shift+Alt+F11 and Ctrl+Shift+Alt+F12.
    void purgeKey();
    void sequenceKey();
    // The yearly renewal of every plant for the year.
    void Maj(int Annee);

    // The hooks the commands run with.
    const ToolsHooks& hooks() const { return m_hooks; }

    // Closing, however it happens, keeps the choices (FormClose).
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs a command with the buttons disabled, enabled again however it ends.
    template <typename F>
    void withButtonsDisabled(F&& command);
    void duplicatePoints(bool log);

    ToolsHooks m_hooks;
    QRadioButton* m_sandreSite = nullptr;
    bool m_shown = false;
};

} // namespace quendal
