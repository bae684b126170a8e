/*
 * Builds the legend dialogs and the coherence help. TLegendWindow sizes itself from its entries
 * and places, for each entry, a 30-pixel coloured square and a label 40 pixels below the previous
 * one. The subclasses only pass a minimum size and their colour/text pairs, and those colours
 * mirror the ones Grids.cpp paints. TFicheAideCoherence is a separate small dialog showing five
 * fixed rule texts.
 */
#include "consultation/ui/Legendes.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace quendal {

namespace {

// The palette is read when the legend is built, so the square follows the base colour in effect at
// that moment.
QColor windowColour()
{
    return QApplication::palette().color(QPalette::Base);
}

} // namespace

TLegendWindow::TLegendWindow(QWidget* owner, int width, int height, const std::vector<Entry>& entries)
    : QDialog(owner, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Légende"));
    QFont font = this->font();
    font.setPointSize(10);
    // The texts whole, whatever the font: the window widens when needed.
    const QFontMetrics metrics(font);
    int textWidth = 0;
    for (const Entry& e : entries)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(QString::fromUtf8(e.text)));
    // Text starts at x = 56 and each label is width - 64 wide, leaving 8 px on the right. For
    // example, a widest text of 200 px gives a window at least 272 px wide and labels 208 px wide.
    width = std::max(width, 56 + textWidth + 16);
    // And every square whole, with the margin of the first below the last.
    const int squares = int(entries.size());
    // Top margin 16, then 40 px per square minus the 10 px gap after the last one, then a bottom
    // margin of 16. Five entries need 222, so TFicheLegende's 211 grows; four entries need 182, so
    // the 166 and 163 requested below also grow.
    height = std::max(height, 16 + 40 * squares - 10 + 16);
    setFixedSize(width, height);
    int top = 16;
    for (const Entry& e : entries) {
        auto* square = new QLabel(this);
        square->setGeometry(16, top, 30, 30);
        square->setAutoFillBackground(true);
        // The colour comes from the style sheet through the colour's #rrggbb name, with a
        // one-pixel black border around each square.
        square->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }")
                                  .arg(e.colour.name()));
        auto* text = new QLabel(QString::fromUtf8(e.text), this);
        text->setFont(font);
        text->setGeometry(56, top, width - 64, 30);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Cases and Labels grow together, so index k in both belongs to entry k.
        Cases.push_back(square);
        Labels.push_back(text);
        top += 40;
    }
}

TFicheLegende::TFicheLegende(QWidget* owner)
    : TLegendWindow(owner, 306, 211,
                    {{QColor(204, 255, 204), "Paramètre conforme"},
                     {QColor(255, 255, 153), "Paramètre exclu"},
                     {QColor(255, 171, 171), "Paramètre rédhibitoire"},
                     {QColor(255, 204, 153), "Paramètre non-conforme"},
                     {Qt::white, "Conformité à établir en moyenne annuelle"}})
{
}

TFicheLegendeFin::TFicheLegendeFin(QWidget* owner)
    : TLegendWindow(owner, 248, 166,
                    {{windowColour(), "Autosurveillance réglementaire"},
                     {QColor(191, 255, 191), "Bilan 24 heures"},
                     {QColor(255, 217, 255), "Contrôle inopiné"},
                     {QColor(255, 171, 171), "RSDE"}})
{
}

TFicheLegendeRes::TFicheLegendeRes(QWidget* owner)
    : TLegendWindow(owner, 224, 203,
                    {{windowColour(), "Temps Sec (Calculé)"},
                     {QColor(204, 255, 204), "Temps de pluie (Calculé)"},
                     {QColor(255, 204, 153), "Temps sec (Utilisateur)"},
                     {QColor(255, 171, 171), "Temps de pluie (Utilisateur)"},
                     {QColor(255, 255, 0), "Déclassement"}})
{
}

TFicheLegendeA2::TFicheLegendeA2(QWidget* owner)
    : TLegendWindow(owner, 254, 163,
                    {{QColor(230, 0, 0), "> Concentration rédhibitoire (R)"},
                     {QColor(230, 115, 0), "> Conc. Max. et < Rendement (N)"},
                     {QColor(0, 191, 0), "Conforme (O)"},
                     {QColor(255, 255, 153), "HCNF (E)"}})
{
}

TFicheAideCoherence::TFicheAideCoherence(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The fixed size fits five 20-px labels spaced 32 px apart from y = 8, so the last one ends at
    // y = 156.
    setFixedSize(115, 158);
    const char* const tests[] = {"2 < pH < 12", "DCO > DBO5", "NTK >= N-NH4", "NGL >= NTK", "Pt >= P-PO4"};
    // The loop bound, the tests array and LabelTests all hold five entries, so they must change
    // together.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::fromLatin1(tests[i]), this);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(9, 8 + 32 * i, 96, 20);
        LabelTests[size_t(i)] = label;
    }
}

} // namespace quendal
