/*
 * Builds the "Aide" dialog as a column of fixed labels, one per step. The last step names the
 * paste button given by the caller. The dialog is then sized to its labels, with a floor set by
 * the minimum size.
 */
#include "entry/ui/AideExcel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendal {

TFicheAideExcel::TFicheAideExcel(QWidget* aOwner, const QString& pasteButton)
    : QDialog(aOwner)
{
    setWindowTitle(QStringLiteral("Aide"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    for (const QString& line : {
             QStringLiteral("Pour coller des données depuis excel :"),
             QStringLiteral("1- Ouvrir la feuille excel contenant les données à copier"),
             QStringLiteral("2- Sélectionner la zone à copier"),
             QStringLiteral("3- Faire Edition --> Copier dans excel (ou taper Ctrl+C)"),
             QStringLiteral("4- Positionner le curseur dans la cellule en haut à gauche de la zone destination"),
             QStringLiteral("5- Cliquer sur le bouton \"%1\"").arg(pasteButton),
         })
        layout->addWidget(new QLabel(line, this));
    // The minimum size comes first so that adjustSize() cannot shrink the dialog below 400 by 118.
    setMinimumSize(400, 118);
    adjustSize();
}

} // namespace quendal
