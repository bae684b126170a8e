/*
 * Creates the shared controls of an import window without laying them out; each window places them
 * using nameRow and buttonRow. runImport sets m_running and disables the buttons while the import
 * work runs. While m_running is set, closeEvent and reject refuse to close the window. A scope
 * guard puts the window back at rest even when the work throws. showBar and repaintNow let the
 * progress paint during the work by processing events without user input.
 */
#include "toolkit/ui/ImportFileWindow.h"

#include "platform/ui/Prompts.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

namespace quendal {

TImportFileWindow::TImportFileWindow(QWidget* owner, const QString& title, const QString& nameLabel)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(title);

    LabelNom = new QLabel(nameLabel, this);
    LabelNom->setAlignment(Qt::AlignHCenter);
    Nom = new TEnhancedEdit(this);
    // The name is set only by code: it is read-only, takes no focus, and shows no focus colour.
    Nom->setReadOnly(true);
    Nom->setFocusPolicy(Qt::NoFocus);
    Nom->SetEditUseColorEnter(false);
    Nom->SetColor(palette().color(QPalette::Button));
    QPalette blue = Nom->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    Nom->setPalette(blue);
    Nom->setMinimumWidth(540);
    LabelNom->setBuddy(Nom);
    BoutonRecherche = new QPushButton(QStringLiteral("..."), this);
    BoutonRecherche->setToolTip(QStringLiteral("Recherche du fichier texte"));
    BoutonRecherche->setFixedWidth(32);
    BoutonCommencer =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Commencer"), this);
    BoutonQuitter = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Quitter"), this);
    for (QPushButton* b : {BoutonCommencer, BoutonQuitter}) {
        // Without auto-default, Enter in the window presses neither button.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    BarreProgression = new QProgressBar(this);
    BarreProgression->setTextVisible(false);
    BarreProgression->setVisible(false);
    LabelProgression = new QLabel(this);
    LabelProgression->setVisible(false);

    connect(BoutonQuitter, &QPushButton::clicked, this, &QDialog::reject);
}

QHBoxLayout* TImportFileWindow::nameRow()
{
    auto* row = new QHBoxLayout;
    row->addWidget(Nom, 1);
    row->addWidget(BoutonRecherche);
    return row;
}

QHBoxLayout* TImportFileWindow::buttonRow()
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BoutonCommencer);
    row->addSpacing(24);
    row->addWidget(BoutonQuitter);
    row->addStretch(1);
    return row;
}

bool TImportFileWindow::nameChosen()
{
    if (!Nom->IsNullT())
        return true;
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Veuillez définir le nom du fichier à importer !"));
    BoutonRecherche->setFocus();
    return false;
}

void TImportFileWindow::runImport(const std::function<void()>& work)
{
    m_running = true;
    setButtonsEnabled(false);
    // The guard runs when work() returns or throws, calling the window's setWorking(false) and
    // re-enabling the buttons.
    const auto done = qScopeGuard([this] {
        m_running = false;
        setWorking(false);
        setButtonsEnabled(true);
    });
    work();
}

void TImportFileWindow::showBar(int position, int maximum)
{
    // A maximum below 1 becomes 1, and the position is capped at it: showBar(5, 0) draws a full
    // bar of 1 out of 1.
    BarreProgression->setMaximum(std::max(maximum, 1));
    BarreProgression->setValue(std::min(position, std::max(maximum, 1)));
    repaintNow();
}

void TImportFileWindow::setButtonsEnabled(bool enabled)
{
    for (QPushButton* b : {BoutonRecherche, BoutonCommencer, BoutonQuitter})
        b->setEnabled(enabled);
}

void TImportFileWindow::repaintNow(bool force)
{
    // The timer is invalid before the first call, so the first repaint always goes through; after
    // that, calls within 100 ms of the last repaint are dropped.
    if (!force && m_repaint.isValid() && m_repaint.elapsed() < 100)
        return;
    m_repaint.start();
    // User input stays queued, so clicks and keys are not handled in the middle of an import.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TImportFileWindow::closeEvent(QCloseEvent* event)
{
    // A file being imported keeps the window open.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TImportFileWindow::reject()
{
    // Escape and "Quitter" close nothing while an import runs.
    if (!m_running)
        QDialog::reject();
}

} // namespace quendal
