#pragma once

// The fixed windows of the consultation window: the help of the coherence
// check and the four colour legends, each a square of the colour its grid
// paints beside its meaning. They close with their title bar's button.

#include <QColor>
#include <QDialog>

#include <array>
#include <vector>

class QLabel;

namespace quendal {

// A colour legend: the squares `Case1`... and their texts `Label1`...
class TLegendWindow : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QColor colour;
        const char* text;
    };
    TLegendWindow(QWidget* owner, int width, int height, const std::vector<Entry>& entries);

    // The squares and texts, in order from the top.
    std::vector<QLabel*> Cases;
    std::vector<QLabel*> Labels;
};

// The daily results' compliance colours (tabs F5 and F10).
class TFicheLegende : public TLegendWindow {
    Q_OBJECT
public:
    explicit TFicheLegende(QWidget* owner);
};

// The finality colours of the measurement lists (tab F1).
class TFicheLegendeFin : public TLegendWindow {
    Q_OBJECT
public:
    explicit TFicheLegendeFin(QWidget* owner);
};

// The collection system's overflow days (tab F9).
class TFicheLegendeRes : public TLegendWindow {
    Q_OBJECT
public:
    explicit TFicheLegendeRes(QWidget* owner);
};

// The plant's overflows (tab F8).
class TFicheLegendeA2 : public TLegendWindow {
    Q_OBJECT
public:
    explicit TFicheLegendeA2(QWidget* owner);
};

// The five rules of the coherence check.
class TFicheAideCoherence : public QDialog {
    Q_OBJECT
public:
    explicit TFicheAideCoherence(QWidget* owner);

    std::array<QLabel*, 5> LabelTests;
};

} // namespace quendal
