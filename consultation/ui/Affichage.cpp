/*
 * Builds the three read-only display dialogs of the consultation window, each around a memo made
 * by memo(). The comment and event dialogs get their title, flags and fixed size from frame() and
 * keep QDialog's own Escape handling; the event dialog adds a bold checkbox set from its third
 * argument. The coherence dialog can be closed only by its "Fermer" button: that button sets
 * m_closing before reject(), keyPressEvent swallows Escape, and closeEvent ignores every close
 * request while m_closing is still false.
 */
#include "consultation/ui/Affichage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

QPlainTextEdit* memo(QWidget* parent, const QString& text)
{
    auto* m = new QPlainTextEdit(parent);
    m->setReadOnly(true);
    // The scroll bar stays shown even for short text, so the width left for the text does not
    // change with its length.
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setPlainText(text);
    return m;
}

// A dialog of fixed size whose title bar has only its close button.
void frame(QDialog* d, const QString& caption, int width, int height)
{
    d->setWindowTitle(caption);
    // CustomizeWindowHint drops the default title-bar buttons, so only the hints listed here
    // apply: a title and a close button, with no minimize or maximize.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d->setFixedSize(width, height);
}

} // namespace

TFicheAffichageCommentaire::TFicheAffichageCommentaire(QWidget* aOwner, const QString& aComment) : QDialog(aOwner)
{
    frame(this, QStringLiteral("Commentaires"), 552, 446);
    Commentaire = memo(this, aComment);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->addWidget(Commentaire);
}

TFicheAffichageEvenement::TFicheAffichageEvenement(QWidget* aOwner, const QString& aComment, const QString& aDeclass)
    : QDialog(aOwner)
{
    frame(this, QStringLiteral("Evénements"), 552, 483);
    Commentaire = memo(this, aComment);
    Declassement = new QCheckBox(QStringLiteral("Non prise en compte de l'événement"), this);
    QFont bold = Declassement->font();
    bold.setBold(true);
    Declassement->setFont(bold);
    // Only the exact string "O" checks the box; "o", "N" or an empty string leave it unchecked.
    Declassement->setChecked(aDeclass == QLatin1String("O"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    // Stretch 1 gives the memo all the height the checkbox does not need.
    layout->addWidget(Commentaire, 1);
    layout->addWidget(Declassement, 0, Qt::AlignHCenter);
}

TFicheAffichageDiag::TFicheAffichageDiag(QWidget* aOwner, const QString& aComment) : QDialog(aOwner)
{
    setWindowTitle(QStringLiteral("Contrôle de cohérence des données"));
    // Unlike frame(), no WindowCloseButtonHint is given, so the title bar has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(784, 486);
    Commentaire = memo(this, aComment);
    BoutonFermer = new QPushButton(QStringLiteral("Fermer"), this);
    BoutonCopier = new QPushButton(QStringLiteral("Copier"), this);
    // No button is auto-default, so Enter does not press either of them.
    for (QPushButton* b : {BoutonFermer, BoutonCopier})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonCopier);
    buttons->addWidget(BoutonFermer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Commentaire, 1);
    layout->addLayout(buttons);
    connect(BoutonFermer, &QPushButton::clicked, this, [this] {
        // Marks the close as coming from the button; closeEvent refuses any close while this is
        // false.
        m_closing = true;
        reject();
    });
    connect(BoutonCopier, &QPushButton::clicked, this, &TFicheAffichageDiag::BoutonCopierClick);
}

void TFicheAffichageDiag::BoutonCopierClick()
{
    // Selecting everything shows the user what was copied; the clipboard gets the whole text
    // whatever the selection was.
    Commentaire->selectAll();
    QApplication::clipboard()->setText(Commentaire->toPlainText());
}

void TFicheAffichageDiag::keyPressEvent(QKeyEvent* event)
{
    // Without this, Escape would reach QDialog::keyPressEvent, which rejects the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // only "Fermer" closes the window
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFicheAffichageDiag::closeEvent(QCloseEvent* event)
{
    // Any close request that does not come after "Fermer", such as the system's close shortcut, is
    // ignored and the dialog stays open.
    if (!m_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace quendal
