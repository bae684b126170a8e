/*
 * Builds and runs the administrator's tools window: radio groups for the office suite and the
 * SANDRE checks, and a column of command buttons. Each command goes through withButtonsDisabled,
 * which disables the commands with ButtonState while the command runs and enables them again even
 * if it throws. Clicks are wrapped by guardedSlot, and the hidden keys and the saving on close by
 * guarded. The hooks given at construction supply the current date and the operations the commands
 * call. Every way of closing passes through done, which saves the three radio choices before the
 * dialog ends.
 */
#include "shell/ui/Outils.h"

#include "platform/ui/Prompts.h"
#include "shell/core/Dump.h"
#include "shell/core/OfficeSuite.h"
#include "shell/core/PointDiagnosis.h"
#include "shell/core/Services.h"
#include "shell/core/YearRenewal.h"
#include "shell/ui/ConfigurationDialogs.h"
#include "shell/ui/Protection.h"
#include "shell/ui/Repertoire.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace quendal {

namespace {

// The minimum size gives every button in the column the same width. With auto-default off, a
// focused command does not become the default button that Enter presses.
QPushButton* commandButton(QWidget* parent, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setMinimumSize(190, 30);
    b->setAutoDefault(false);
    return b;
}

// A radio group of the window: a titled box and its items, ids from 0.
QButtonGroup* radioItems(QGroupBox* box, const QStringList& items, bool columns)
{
    // The group and the layout are children of the box, which owns them. Item ids equal their list
    // index, and ItemIndex and the saved choices rely on that.
    auto* group = new QButtonGroup(box);
    QBoxLayout* layout = columns ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], box);
        group->addButton(item, i);
        layout->addWidget(item);
    }
    // In a row, the stretch keeps the items packed at the left.
    if (columns)
        layout->addStretch();
    return group;
}

bool exactlyCtrlShiftAlt(const QKeyEvent* event)
{
    // The keypad flag is dropped before an exact comparison, so any extra modifier, such as Meta,
    // fails the test.
    const Qt::KeyboardModifiers m = event->modifiers() & ~Qt::KeypadModifier;
    return m == (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
}

} // namespace

TFicheOutils::TFicheOutils(QWidget* owner, ToolsHooks hooks, bool vantorelEdition)
    : QDialog(owner), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Outils"));
    // This replaces any default flags. The fixed-size hint asks Windows for a frame that cannot be
    // resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    BoutonRepExport = commandButton(this, QStringLiteral("Répertoires"));
    BoutonConfiguration = commandButton(this, QStringLiteral("Configuration"));
    BoutonLaboratoire = commandButton(this, QStringLiteral("Laboratoire"));
    BoutonCalcul = commandButton(this, QStringLiteral("Recalcul général"));
    BoutonMajN1 = commandButton(this, QStringLiteral("M.a.j "));
    BoutonMaj = commandButton(this, QStringLiteral("M.a.j "));
    BoutonExport = commandButton(this, QStringLiteral("Exportation (Dump)"));
    BoutonImport = commandButton(this, QStringLiteral("Importation (Dump)"));
    BoutonCorrection = commandButton(this, QStringLiteral("Correction val. rédhibitoire"));
    BoutonPoint = commandButton(this, QStringLiteral("Points en double"));

    Bureautique = new QGroupBox(QStringLiteral(" Bureautique "), this);
    Sandre3 = new QGroupBox(QStringLiteral(" Vérif. Sandre 3.0 && 4.0"), this);
    SandreExp = new QGroupBox(QStringLiteral(" Tester les fichiers SANDRE à l'exportation "), this);

    MenuPoint = new QMenu(this);
    MenuDiagnostic = MenuPoint->addAction(QStringLiteral("Diagnostic"));
    MenuFusion = MenuPoint->addAction(QStringLiteral("Fusion"));

    // The suites found on this workstation, and the year buttons.
    BureautiqueItems = radioItems(Bureautique, suiteChoices(), false);
    // The year captions come from the hooks' date, not the system clock: with 2024, the buttons
    // read "M.a.j 2024" and "M.a.j 2023".
    const int year = m_hooks.currentDate().year();
    BoutonMaj->setText(QStringLiteral("M.a.j %1").arg(year));
    BoutonMajN1->setText(QStringLiteral("M.a.j %1").arg(year - 1));
    const Globals& g = globals();
    // Id 1 is checked when DoOpenOffice is set, otherwise id 0, so suiteChoices must list at least
    // two items or button() returns null.
    BureautiqueItems->button(g.DoOpenOffice ? 1 : 0)->setChecked(true);

    // The check source only informs: it stays on the SANDRE site. Its local
    // item carries the date of the local rule file.
    QString local;
    {
        // The wait cursor covers only the lookup of the local rule file and is restored when the
        // block ends.
        WaitCursor wait;
        local = localCheckCaption(GetXSDPath());
    }
    Sandre3Items = radioItems(Sandre3, {QStringLiteral("Site du Sandre"), local}, false);
    // Kept so that showEvent can disable the site item each time the window is shown.
    m_sandreSite = qobject_cast<QRadioButton*>(Sandre3Items->button(0));
    m_sandreSite->setChecked(true);
    // The whole box is disabled, so the user cannot change the choice and the value saved for it
    // stays the site item.
    Sandre3->setEnabled(false);

    SandreExpItems = radioItems(SandreExp, {QStringLiteral("Oui"), QStringLiteral("Non")}, true);
    // "Oui" is id 0 and "Non" is id 1.
    SandreExpItems->button(g.DoTestExp ? 0 : 1)->setChecked(true);

    BoutonLaboratoire->setVisible(!vantorelEdition);

    auto* choices = new QVBoxLayout;
    choices->addWidget(Bureautique);
    choices->addWidget(Sandre3);
    choices->addWidget(SandreExp);
    choices->addStretch();
    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {BoutonRepExport, BoutonConfiguration, BoutonLaboratoire, BoutonMajN1, BoutonMaj, BoutonCalcul,
                           BoutonCorrection, BoutonPoint, BoutonExport, BoutonImport})
        commands->addWidget(b);
    commands->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(choices, 1);
    layout->addLayout(commands);

    connect(BoutonRepExport, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonRepExportClick));
    connect(BoutonConfiguration, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonConfigurationClick));
    connect(BoutonLaboratoire, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonLaboratoireClick));
    connect(BoutonCalcul, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonCalculClick));
    connect(BoutonMaj, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonMajClick));
    connect(BoutonMajN1, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonMajN1Click));
    connect(BoutonCorrection, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonCorrectionClick));
    connect(BoutonPoint, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonPointClick));
    connect(MenuDiagnostic, &QAction::triggered, this, guardedSlot(this, &TFicheOutils::MenuDiagnosticClick));
    connect(MenuFusion, &QAction::triggered, this, guardedSlot(this, &TFicheOutils::MenuFusionClick));
    connect(BoutonExport, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonExportClick));
    connect(BoutonImport, &QPushButton::clicked, this, guardedSlot(this, &TFicheOutils::BoutonImportClick));
}

TFicheOutils::~TFicheOutils() = default;

int TFicheOutils::ItemIndex(const QButtonGroup* group)
{
    // checkedId gives -1 when nothing is checked. With no choice, Bureautique is then saved as
    // true and the two SANDRE choices as false.
    return group->checkedId();
}

QString TFicheOutils::ItemCaption(const QButtonGroup* group, int index)
{
    const QAbstractButton* b = group->button(index);
    // An index with no item gives an empty caption.
    return b ? b->text() : QString();
}

void TFicheOutils::ButtonState(bool aState)
{
    // Sandre3 is left out: it stays disabled, as set in the constructor, whatever the state.
    for (QWidget* w : std::initializer_list<QWidget*>{BoutonConfiguration, BoutonRepExport, BoutonCalcul, BoutonMaj,
                                                       BoutonMajN1, Bureautique, SandreExp, BoutonLaboratoire,
                                                       BoutonPoint, BoutonExport, BoutonImport, BoutonCorrection})
        w->setEnabled(aState);
}

template <typename F>
void TFicheOutils::withButtonsDisabled(F&& command)
{
    ButtonState(false);
    // The guard enables the buttons again on a normal return and while an exception unwinds, so a
    // failed command never leaves the window locked.
    const auto enable = qScopeGuard([this] { ButtonState(true); });
    std::forward<F>(command)();
}

void TFicheOutils::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window opens centred on the screen (its owner is hidden meanwhile).
    if (!m_shown) {
        m_shown = true;
        // move sets the top-left corner: the screen centre minus the window's half-size. For
        // example, a 600×400 window on an area centred at (960, 540) goes to (661, 341).
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    // FormShow: the item "Site du Sandre" is disabled too.
    m_sandreSite->setEnabled(false);
}

void TFicheOutils::done(int result)
{
    // FormClose: the choices are kept for the run and written to the INI
    // file; a file that cannot be written is reported, and the window closes.
    guarded(this, [this] {
        // Escape and the close button also end in done through reject, so the choices are saved on
        // every close. guarded catches a write failure so QDialog::done still runs.
        saveToolsChoices(ItemIndex(BureautiqueItems) != 0, ItemIndex(Sandre3Items) == 0, ItemIndex(SandreExpItems) == 0);
    });
    QDialog::done(result);
}

void TFicheOutils::keyPressEvent(QKeyEvent* event)
{
    // These combinations are handled before the base class and are not passed on. Each runs
    // through guarded, so an exception does not escape the event handler.
    if (exactlyCtrlShiftAlt(event) && event->key() == Qt::Key_F11) {
        event->accept();
        guarded(this, [this] { purgeKey(); });
        return;
    }
    if (exactlyCtrlShiftAlt(event) && event->key() == Qt::Key_F12) {
        event->accept();
        guarded(this, [this] { sequenceKey(); });
        return;
    }
    // Escape closes the window (Cancel).
    QDialog::keyPressEvent(event);
}

void TFicheOutils::BoutonRepExportClick()
{
    withButtonsDisabled([this] {
        // The dialog is modal and lives on the stack; it is destroyed when the lambda returns,
        // before the buttons are enabled again.
        TFicheRepertoire dialog(this);
        dialog.exec();
    });
}

void TFicheOutils::BoutonConfigurationClick()
{
    withButtonsDisabled([this] {
        TFicheConfiguration dialog(this);
        dialog.exec();
    });
}

void TFicheOutils::BoutonLaboratoireClick()
{
    withButtonsDisabled([this] {
        TFicheLaboratoire dialog(this);
        dialog.exec();
    });
}

void TFicheOutils::BoutonCalculClick()
{
    withButtonsDisabled([this] { runGeneralRecalculation(m_hooks); });
}

void TFicheOutils::Maj(int Annee)
{
    // The wait cursor lasts for the whole renewal. Unqualified, the call would resolve to this
    // member, hence quendal::.
    WaitCursor wait;
    quendal::Maj(Annee, m_hooks);
}

void TFicheOutils::BoutonMajClick()
{
    withButtonsDisabled([this] { Maj(m_hooks.currentDate().year()); });
}

void TFicheOutils::BoutonMajN1Click()
{
    withButtonsDisabled([this] { Maj(m_hooks.currentDate().year() - 1); });
}

void TFicheOutils::BoutonCorrectionClick()
{
    withButtonsDisabled([this] { runRedhibitoryCorrection(m_hooks.currentDate().year()); });
}

void TFicheOutils::BoutonPointClick()
{
    // This only opens the menu at the mouse. The chosen action runs the check, so the buttons are
    // not disabled here.
    MenuPoint->popup(QCursor::pos());
}

void TFicheOutils::duplicatePoints(bool log)
{
    bool none = false;
    // The result is captured by reference inside the disabled section. The message is shown after
    // the buttons are enabled again, and only when the check returns true; if the check throws,
    // none stays false and no message appears.
    withButtonsDisabled([&] { none = CheckPointMesureUnique(log, m_hooks); });
    if (none) {
        raise();
        activateWindow();
        ui::information(QStringLiteral("Aucune correction n'est nécessaire."));
    }
}

void TFicheOutils::MenuDiagnosticClick()
{
    duplicatePoints(true);
}

void TFicheOutils::MenuFusionClick()
{
    duplicatePoints(false);
}

void TFicheOutils::BoutonExportClick()
{
    withButtonsDisabled([] { RunDumpBackup(); });
}

void TFicheOutils::BoutonImportClick()
{
    withButtonsDisabled([this] {
        DumpRestoreHooks restore;
        // Returns true only when the protection dialog, owned by this window, is accepted.
        restore.askAdministratorPassword = [this] {
            TFicheProtectionSuper prompt(this);
            return prompt.exec() == QDialog::Accepted;
        };
        // The tools hooks' reopenPlantList is handed to the restore unchanged.
        restore.reopenPlantList = m_hooks.reopenPlantList;
        RunDumpRestore(restore);
    });
}

void TFicheOutils::purgeKey()
{
    // Until the regulatory points of plants and collection systems can both
    // be computed, the purge is not offered.
    if (!m_hooks.canPurge())
        return;
    // When canPurge refuses, the key does nothing and shows no message.
    withButtonsDisabled([this] { runPurge(m_hooks); });
}

void TFicheOutils::sequenceKey()
{
    // Unlike the other commands, the sequence reset runs with the buttons left enabled.
    runSequenceReset();
}

} // namespace quendal
