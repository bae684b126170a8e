#include "toolkit/ui/OfficeRunWindow.h"

#include "toolkit/core/DocumentLauncher.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

OfficeRunWindow::OfficeRunWindow(QWidget* parent, office::OfficeRun& run, const QString& text)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_run(run)
{
    setWindowTitle(QStringLiteral("LibreOffice"));
    setModal(true);
    Texte = new QLabel(text, this);
    Barre = new QProgressBar(this);
    Barre->setRange(0, 0); // busy: the suite says nothing of its advance
    Barre->setTextVisible(false);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonAnnuler->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Texte);
    layout->addWidget(Barre);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // Usable while the window that prints is disabled for the work.
    setEnabled(true);
    connect(BoutonAnnuler, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_run, &office::OfficeRun::finished, this, [this] { done(QDialog::Accepted); });
}

void OfficeRunWindow::reject()
{
    // The window closes when the run reports its end.
    BoutonAnnuler->setEnabled(false);
    m_run.cancel();
}

office::OfficeOutcome OfficeRunWindow::run(QWidget* parent, office::OfficeRun& run, const QString& text)
{
    OfficeRunWindow window(parent, run, text);
    // The end of the run is told from the event loop, which exec() runs.
    // The pointer is an arrow over the window, whatever the caller's
    // hourglass, so that "Annuler" looks clickable.
    run.start();
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    window.exec();
    QGuiApplication::restoreOverrideCursor();
    return run.outcome();
}

office::OfficeOutcome printDocument(QWidget* parent, const QString& path)
{
    office::OfficeRun run(documentLauncher().printJob(path));
    return OfficeRunWindow::run(parent, run, QStringLiteral("Impression en cours…"));
}

} // namespace quendal
