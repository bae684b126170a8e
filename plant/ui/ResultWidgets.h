#pragma once

// What the plant card's result tabs share: the colours of the verdict shades
// (plant/core/Shades.h), the read-only fields that show values and
// headings, and their grids.

#include "plant/core/Shades.h"

#include <QColor>
#include <QString>

class QWidget;

namespace quendal {

namespace db {
class Dataset;
}
class TEnhancedDBGrid;
class TEnhancedEdit;

// The colour of a shade, in a grid's selected row or elsewhere; the window
// colour (or the highlight colour of a selected row) for Shade::Window.
QColor shadeColour(plant::Shade shade, bool selected = false);

// Paints the background of a field with a shade.
void paintShade(TEnhancedEdit* field, plant::Shade shade);

// A field that shows a value or a heading: read-only, out of the tab order,
// the window colour.
TEnhancedEdit* resultField(QWidget* parent, Qt::Alignment alignment = Qt::AlignCenter,
                           const QString& text = QString());

// A grid of a result tab: whole-row selection always shown, bold titles of
// `titleHeight` pixels, columns fitted to the width, the vertical scroll bar
// always shown, Enter kept by the grid.
TEnhancedDBGrid* resultGrid(QWidget* parent, int titleHeight = 48);

// A column's title and alignment (the title centred).
void setResultColumn(db::Dataset* dataset, TEnhancedDBGrid* grid, const QString& field, const QString& title,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace quendal
