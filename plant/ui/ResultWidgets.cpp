/*
 * Builds the widgets shared by the plant card's result tabs and paints verdict shades on them.
 * shadeColour gives each shade a pale colour, or a stronger one for a selected grid row, and uses
 * the application palette for Shade::Window. paintShade uses the field's own window colour for
 * that shade instead. resultField and resultGrid make display-only fields and single-row grids,
 * and setResultColumn sets a dataset column's title and its alignment in the grid.
 */
#include "plant/ui/ResultWidgets.h"

#include "platform/db/Dataset.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QApplication>
#include <QPalette>

namespace quendal {

using plant::Shade;

QColor shadeColour(Shade shade, bool selected)
{
    switch (shade) {
    case Shade::Conform: return selected ? QColor(0, 191, 0) : QColor(204, 255, 204);
    case Shade::NotConform: return selected ? QColor(230, 115, 0) : QColor(255, 204, 153);
    case Shade::AboveLimit: return selected ? QColor(230, 0, 0) : QColor(255, 171, 171);
    case Shade::Window: break;
    }
    // Shade::Window ends here: the palette's Base colour normally, its Highlight colour in a
    // selected row.
    return QApplication::palette().color(selected ? QPalette::Highlight : QPalette::Base);
}

void paintShade(TEnhancedEdit* field, Shade shade)
{
    field->SetColor(shade == Shade::Window ? field->windowColour() : shadeColour(shade));
}

TEnhancedEdit* resultField(QWidget* parent, Qt::Alignment alignment, const QString& text)
{
    auto* e = new TEnhancedEdit(parent);
    e->SetEditAlignment(alignment | Qt::AlignVCenter);
    e->setReadOnly(true);
    e->SetEditUseColorEnter(false);
    e->setFocusPolicy(Qt::NoFocus);
    e->setText(text);
    // Shows the start of a text that is longer than the field.
    e->setCursorPosition(0);
    return e;
}

TEnhancedDBGrid* resultGrid(QWidget* parent, int titleHeight)
{
    auto* g = new TEnhancedDBGrid(parent);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->SetBoldTitles(true);
    g->SetTitleRowHeight(titleHeight);
    g->SetAdjustColumnsWidth(true);
    g->SetAllwaysShowVScroll(true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tag tells the card's Enter handling to leave the Enter key to the grid.
    SetTag(g, KeepEnterTag);
    return g;
}

void setResultColumn(db::Dataset* dataset, TEnhancedDBGrid* grid, const QString& field, const QString& title,
                     Qt::Alignment alignment)
{
    dataset->setDisplayLabel(field, title);
    grid->SetColumnAlignment(field, alignment);
    grid->SetTitleAlignment(field, Qt::AlignCenter);
}

} // namespace quendal
