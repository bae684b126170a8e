#pragma once

// "Aide": how to paste measurements from a spreadsheet into the grid.

#include <QDialog>

namespace quendal {

class TFicheAideExcel : public QDialog {
    Q_OBJECT
public:
    explicit TFicheAideExcel(QWidget* aOwner = nullptr);
};

} // namespace quendal
