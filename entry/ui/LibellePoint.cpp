/*
 * Builds a one-row dialog for the label of a new point, proposed from the copied point. Typing is
 * held to MaxLength characters by undoing any edit that lengthens a text already past the limit.
 * "Valider" or Return accepts only a label holding a non-blank character.
 */
#include "entry/ui/LibellePoint.h"

#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quendal {

TFicheLibellePoint::TFicheLibellePoint(QWidget* aOwner, const QString& aLibelle)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Libellé du nouveau point de mesure"));
    setFixedSize(648, 78);
    LabelLibelle = new QLabel(QStringLiteral("Libellé"), this);
    Libelle = new TEnhancedEdit(this);
    Libelle->SetEditAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The proposal is shown whole; typing cannot go beyond the limit.
    Libelle->setText(aLibelle);
    // The textEdited handler compares against m_last, so it must start at the proposal; otherwise
    // the first edit of a long proposal would be compared with an empty text.
    m_last = aLibelle;
    connect(Libelle, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only an edit that both goes past the limit and lengthens the text is undone, so deleting
        // characters from a 30-character proposal is kept even while it stays above 25.
        if (text.size() > MaxLength && text.size() > m_last.size()) {
            // setText moves the cursor to the end, so the cursor is put back where the insertion
            // began: with a 25-character text and 3 characters pasted ending at position 13, the
            // text has 28 characters and the cursor goes back to 13 - 3 = 10, never below 0.
            const int cursor = std::max(0, Libelle->cursorPosition() - int(text.size() - m_last.size()));
            Libelle->setText(m_last);
            Libelle->setCursorPosition(cursor);
            return;
        }
        m_last = text;
    });
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // Neither button acts as a default button, so Return in the label is handled only by the
    // returnPressed connection below.
    BoutonOk->setAutoDefault(false);
    BoutonAnnuler->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(LabelLibelle);
    layout->addWidget(Libelle, 1);
    layout->addWidget(BoutonOk);
    layout->addWidget(BoutonAnnuler);
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheLibellePoint::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(Libelle, &QLineEdit::returnPressed, this, guardedSlot(this, &TFicheLibellePoint::BoutonOkClick));
}

void TFicheLibellePoint::BoutonOkClick()
{
    // The check runs on the trimmed text, so a label made only of spaces is refused and focus goes
    // back to the field.
    if (Libelle->text().trimmed().isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Veuillez saisir un libellé non vide !"), Libelle);
    accept();
}

} // namespace quendal
