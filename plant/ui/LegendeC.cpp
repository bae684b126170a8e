/*
 * Shows a small tool window with one row for each conformity shade: a filled square in the colour
 * shadeColour gives it, beside its caption.
 */
#include "plant/ui/LegendeC.h"

#include "plant/ui/ResultWidgets.h"

#include <QGridLayout>
#include <QLabel>

namespace quendal {

TFicheLegendeC::TFicheLegendeC(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Légende"));
    auto* layout = new QGridLayout(this);
    // The two rows listed here give the whole legend; adding an entry adds a square and a caption.
    const struct {
        plant::Shade shade;
        const char* text;
    } rows[] = {{plant::Shade::Conform, "Paramètre conforme"}, {plant::Shade::NotConform, "Paramètre non-conforme"}};
    int row = 0;
    for (const auto& r : rows) {
        auto* square = new QLabel(this);
        square->setFixedSize(30, 30);
        square->setAutoFillBackground(true);
        QPalette p = square->palette();
        p.setColor(QPalette::Window, shadeColour(r.shade));
        square->setPalette(p);
        square->setFrameShape(QFrame::Box);
        auto* text = new QLabel(QString::fromUtf8(r.text), this);
        QFont f = text->font();
        f.setPixelSize(13);
        text->setFont(f);
        layout->addWidget(square, row, 0);
        layout->addWidget(text, row, 1);
        ++row;
    }
    // The size is fixed at 208 by 86, or larger if the contents need it.
    setFixedSize(sizeHint().expandedTo(QSize(208, 86)));
}

} // namespace quendal
