#pragma once

// The legend of the conformity tab's colours: "Paramètre conforme" and
// "Paramètre non-conforme" beside their squares.

#include <QDialog>

namespace quendal {

class TFicheLegendeC : public QDialog {
    Q_OBJECT
public:
    explicit TFicheLegendeC(QWidget* owner);
};

} // namespace quendal
