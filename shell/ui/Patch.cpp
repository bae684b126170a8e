/*
 * Shows a progress window for the schema version chain. The constructor builds a label, a progress
 * bar, a read-only log and two disabled buttons, then starts a timer. The timer's first tick runs
 * the chain once, with the window itself as its PatchLog. During the run the chain reports through
 * information, detail, progress and processEvents, which update the widgets and let the event loop
 * repaint. m_finished controls closing: reject and closeEvent refuse until the run has ended. The
 * run's result is kept in _State for GetState.
 */
#include "shell/ui/Patch.h"

#include "shell/schema/Edition.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace quendal {

TFichePatch::TFichePatch(schema::VersionChain& chain, bool vantorelEdition, QWidget* parent)
    : QDialog(parent), m_chain(chain), m_vantorel(vantorelEdition)
{
    // A dialog whose title bar has no icons: it cannot be closed from there.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(schema::editionCaption(m_vantorel));
    resize(496, 366);

    LabelInformation = new QLabel(this);
    QFont bold = LabelInformation->font();
    bold.setBold(true);
    LabelInformation->setFont(bold);

    BarreProgression = new QProgressBar(this);
    // A range of 0 to 1 with value 0 shows an empty bar until the chain's first progress call sets
    // a real maximum.
    BarreProgression->setRange(0, 1);
    BarreProgression->setValue(0);

    GroupeDetail = new QGroupBox(QStringLiteral(" Détails "), this);
    Details = new QPlainTextEdit(GroupeDetail);
    Details->setReadOnly(true);
    Details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* groupLayout = new QVBoxLayout(GroupeDetail);
    groupLayout->addWidget(Details);

    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), this);
    BoutonFermer->setEnabled(false);
    BoutonCopier = new QPushButton(QStringLiteral("Copier"), this);
    BoutonCopier->setEnabled(false);
    connect(BoutonFermer, &QPushButton::clicked, this, &TFichePatch::reject); // modal result Cancel
    connect(BoutonCopier, &QPushButton::clicked, this, &TFichePatch::BoutonCopierClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BoutonCopier);
    buttons->addStretch();
    buttons->addWidget(BoutonFermer);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInformation);
    layout->addWidget(BarreProgression);
    layout->addWidget(GroupeDetail, 1);
    layout->addLayout(buttons);

    // The first tick, once the window runs its events, starts the chain.
    TimerPatch = new QTimer(this);
    // The one-second wait lets the window be shown and painted before the blocking run starts; the
    // first tick stops the timer.
    TimerPatch->setInterval(1000);
    TimerPatch->setSingleShot(false);
    connect(TimerPatch, &QTimer::timeout, this, &TFichePatch::TimerPatchTimer);
    TimerPatch->start(); // FormCreate
}

void TFichePatch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres only on the first show, so a later show keeps the position the user chose.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TFichePatch::TimerPatchTimer()
{
    TimerPatch->stop(); // the run happens once
    setWindowTitle(schema::editionCaption(m_vantorel));
    m_running = true;
    // The chain runs synchronously inside this call; the wait cursor covers the whole run.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _State = m_chain.run(*this);
    QApplication::restoreOverrideCursor();
    m_running = false;
    m_finished = true;
    // Fermer and Copier become usable only now, in step with m_finished, which reject and
    // closeEvent check.
    BoutonFermer->setEnabled(true);
    BoutonCopier->setEnabled(true);
}

void TFichePatch::BoutonCopierClick()
{
    // Selecting everything first makes copy put the whole log on the clipboard, not only the
    // user's selection.
    Details->selectAll();
    Details->copy();
}

void TFichePatch::reject()
{
    // Escape and Fermer both land here; returning without QDialog::reject keeps the dialog open
    // while the chain runs.
    if (!m_finished)
        return;
    QDialog::reject();
}

void TFichePatch::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps a window-manager close from taking effect until the run has
    // finished.
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFichePatch::information(const QString& text)
{
    LabelInformation->setText(text);
}

void TFichePatch::detail(const QString& line)
{
    Details->appendPlainText(line);
}

void TFichePatch::progress(int position, int maximum)
{
    // The maximum is set before the value, so a position above the former maximum is not clamped.
    BarreProgression->setMaximum(maximum);
    BarreProgression->setValue(position);
}

void TFichePatch::processEvents()
{
    // The chain calls this during its synchronous run so that the log and bar repaint and the
    // window stays responsive.
    QCoreApplication::processEvents();
}

} // namespace quendal
