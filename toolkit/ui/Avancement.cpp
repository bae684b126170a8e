/*
 * A progress dialog with one bar, whose key handler sets a stop flag that the export polls between
 * rows. The user cannot close it: close events are ignored and reject does nothing.
 */
#include "toolkit/ui/Avancement.h"

#include "platform/ui/Prompts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quendal {

TFicheAvancement::TFicheAvancement(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Veuillez patientez..."));
    BarreProgression = new QProgressBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BarreProgression);
    resize(400, 40);
}

void TFicheAvancement::keyPressEvent(QKeyEvent* event)
{
    m_stop = event->key() == Qt::Key_Escape
             && ui::prompts().confirm(QStringLiteral("Arrêter l'opération ?"), QStringLiteral("Confirmation"));
    // Marked as handled so the key does not travel on to the parent widget.
    event->accept();
}

void TFicheAvancement::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the user clicks its close button.
    event->ignore();
}

} // namespace quendal
