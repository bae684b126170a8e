#pragma once

// "Aide": how to paste measurements from a spreadsheet into the grid. The
// last step names the paste button as the grid labels it ("Collage Excel",
// or "Collage calc" with LibreOffice).

#include <QDialog>

namespace quendal {

class TFicheAideExcel : public QDialog {
    Q_OBJECT
public:
    explicit TFicheAideExcel(QWidget* aOwner = nullptr, const QString& pasteButton = QStringLiteral("Collage Excel"));
};

} // namespace quendal
