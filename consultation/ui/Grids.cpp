/*
 * Helpers shared by the consultation window's grids. consultationGrid builds a result grid tied to
 * a TDBToolsUni companion that sorts the grid when a title is clicked. setGridColumns then applies
 * the designed columns and keeps every other field hidden after each reopening. The selector
 * helpers turn a combo's index into a code, where an empty code means no filter. openStatement and
 * setDefaultStatement pass SQL text and parameters to a query. The colour functions map compliance
 * and finality values to row colours, and colourByFinality installs a per-cell drawing callback
 * that reads the dataset row by row.
 */
#include "consultation/ui/Grids.h"

#include "plant/ui/ResultWidgets.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QPalette>

#include <algorithm>

namespace quendal {

// Unlike QuietScope, this does not remember the button's earlier state: the destructor always
// re-enables the button, even if it was disabled before the scope began.
ButtonBack::ButtonBack(QWidget* button) : m_button(button)
{
    m_button->setEnabled(false);
}

ButtonBack::~ButtonBack()
{
    m_button->setEnabled(true);
}

TEnhancedDBGrid* consultationGrid(QWidget* parent, db::Dataset* dataset, TDBToolsUni* companion, int titleHeight,
                                  bool stretched)
{
    TEnhancedDBGrid* grid = resultGrid(parent, titleHeight);
    grid->SetAdjustColumnsWidth(stretched);
    // Unstretched grids keep their column widths, so the total can exceed the view; the scroll bar
    // is then kept on permanently rather than appearing and disappearing.
    grid->setHorizontalScrollBarPolicy(stretched ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
    grid->setDataset(dataset);
    companion->SetDBGrid(grid);
    companion->SetFilterLines(5);
    // The lambda captures the companion as a raw pointer and runs its sort inside guarded(), using
    // the grid's window. The connection is dropped with the grid, so the companion must live at
    // least as long as the grid.
    QObject::connect(grid, &TEnhancedDBGrid::titleClicked, grid,
                     [grid, companion](int column) { guarded(grid->window(), [&] { companion->Ordre(column); }); });
    return grid;
}

void setGridColumns(TEnhancedDBGrid* grid, db::Dataset* dataset, const std::vector<GridColumn>& columns,
                    const QStringList& leftTitles)
{
    // The designed widths are for a font in which a date fills a column of
    // 70 pixels: a larger font widens the columns alike.
    const double scale =
        std::max(1.0, (grid->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 8) / 70.0);
    QStringList layout;
    QStringList shown;
    for (const GridColumn& c : columns) {
        const QString& field = c.field;
        // The title is set on the dataset itself, so every grid showing this dataset gets the same
        // label.
        dataset->setDisplayLabel(field, c.title);
        grid->SetColumnAlignment(field, c.alignment | Qt::AlignVCenter);
        // Only fields named in leftTitles get left-aligned titles; the match ignores case.
        grid->SetTitleAlignment(field, leftTitles.contains(field, Qt::CaseInsensitive) ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                       : Qt::AlignCenter);
        // Each layout line reads "FIELD;width;0", where the last part is the hidden flag that
        // hideOthers sets to "1". Width is rounded to nearest: with a date advance of 76 px, scale
        // is (76+8)/70 = 1.2, so a 90 px column becomes int(108 + 0.5) = 108.
        layout << QStringLiteral("%1;%2;0").arg(field.toUpper()).arg(int(c.width * scale + 0.5));
        shown << field.toUpper();
    }
    // Every other field of each opening is hidden, in this grid only (two
    // grids may show the same dataset).
    const auto hideOthers = [grid, shown] {
        QStringList lines = grid->columnsLayout().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        bool changed = false;
        for (QString& line : lines) {
            QStringList parts = line.split(QLatin1Char(';'));
            // The comparison is exact, so it relies on the layout naming fields in the same upper
            // case as the lines written above. Lines not made of three parts are left untouched.
            if (parts.size() == 3 && !shown.contains(parts[0]) && parts[2] != QLatin1String("1")) {
                parts[2] = QStringLiteral("1");
                line = parts.join(QLatin1Char(';'));
                changed = true;
            }
        }
        // The layout is restored only when a flag actually changed, which avoids a relayout on
        // every reset.
        if (changed)
            grid->restoreColumnsLayout(lines.join(QLatin1Char('\n')));
    };
    QObject::connect(grid->datasetModel(), &DatasetModel::datasetReset, grid, hideOthers);
    // The design layout goes in first. The hiding runs now only if rows are already there;
    // otherwise it waits for the first datasetReset.
    grid->restoreColumnsLayout(layout.join(QLatin1Char('\n')));
    if (dataset->isOpen())
        hideOthers();
}

TwoColumnCombo* selectorCombo(QWidget* parent, int delta, const QString& hint, const consultation::Selector& selector)
{
    auto* combo = new TwoColumnCombo(delta, parent);
    combo->setToolTip(hint);
    combo->addItems(selector.items);
    // Index -1 means no item is selected, which selectedCode reports as an empty code, meaning
    // all.
    combo->setCurrentIndex(-1);
    return combo;
}

QGroupBox* selectorGroup(QWidget* parent, const QString& caption, QComboBox* selector, QPushButton* all)
{
    auto* group = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(selector, 1);
    row->addWidget(all);
    // Without this, in a dialog the focused "all" button could become the default button and fire
    // on Enter.
    all->setAutoDefault(false);
    return group;
}

QString selectedCode(const QComboBox* combo, const consultation::Selector& selector)
{
    const int i = combo->currentIndex();
    // Both -1 and an index past the end of codes (when codes is shorter than items) yield an empty
    // string.
    return i >= 0 && i < selector.codes.size() ? selector.codes[i] : QString();
}

void openStatement(db::Query* query, const consultation::Statement& statement)
{
    query->setSql(statement.sql);
    // Clearing before binding keeps a previous statement's parameters from staying on the query
    // under the new text.
    query->clearParams();
    query->bind(statement.params);
    query->open();
}

// Nothing is opened and no parameters are cleared here. The companion keeps only the text, while
// the values stay bound on the query for when the companion reopens its default.
void setDefaultStatement(TDBToolsUni* companion, db::Query* query, const consultation::Statement& statement)
{
    companion->SetDefaultQuery(statement.sql);
    companion->ClearFastSort(); // the list is read again in its own order
    query->bind(statement.params);
}

QVariant currentValue(const db::Dataset* dataset, const QString& field)
{
    // Returns an invalid QVariant for a null dataset, a closed one, no current row, or a field the
    // dataset lacks.
    if (!dataset || !dataset->isOpen() || dataset->currentRow() < 0 || !dataset->hasField(field))
        return {};
    return dataset->value(dataset->currentRow(), field);
}

QColor complianceColour(consultation::Compliance compliance, bool selected)
{
    using consultation::Compliance;
    switch (compliance) {
    // The unselected colours are the squares of TFicheLegende, and most selected ones are those of
    // TFicheLegendeA2, so a change here should be made there too. None and any value not listed
    // fall through to an invalid colour.
    case Compliance::Conforme: return selected ? QColor(0, 191, 0) : QColor(204, 255, 204);
    case Compliance::NonConforme: return selected ? QColor(230, 115, 0) : QColor(255, 204, 153);
    case Compliance::Redhibitoire: return selected ? QColor(230, 0, 0) : QColor(255, 171, 171);
    case Compliance::Exclu: return selected ? QColor(193, 193, 0) : QColor(255, 255, 153);
    case Compliance::Annuelle:
        return QApplication::palette().color(selected ? QPalette::Highlight : QPalette::Base);
    case Compliance::None: break;
    }
    return {};
}

QColor finalityColour(consultation::FinalityShade shade)
{
    using consultation::FinalityShade;
    switch (shade) {
    // Autocontrol takes the palette's base colour at call time, matching TFicheLegendeFin's first
    // square.
    case FinalityShade::Autocontrol: return QApplication::palette().color(QPalette::Base);
    case FinalityShade::Bilan24: return QColor(191, 255, 191);
    case FinalityShade::Inopine: return QColor(255, 217, 255);
    case FinalityShade::Rsde: return QColor(255, 171, 171);
    case FinalityShade::None: break;
    }
    return {};
}

void colourByFinality(TEnhancedDBGrid* grid, const db::Dataset* dataset, const QString& qualifField,
                      const QString& excluded)
{
    // This replaces any earlier OnDrawColumnCell. The callback keeps the raw dataset pointer, so
    // the dataset must outlive the grid's drawing. Selected rows keep the grid's selection
    // background, but the italics apply whether or not the row is selected.
    grid->OnDrawColumnCell = [dataset, qualifField, excluded](TEnhancedDBGrid::CellDrawContext& cell) {
        if (!cell.selected) {
            const QColor colour = finalityColour(
                consultation::finalityShadeOf(dataset->value(cell.row, QStringLiteral("FINALITE")).toString()));
            if (colour.isValid())
                cell.background = colour;
        }
        cell.font.setItalic(dataset->value(cell.row, qualifField).toString() == excluded);
    };
}

// This is the same colour as an unselected NonConforme row.
QColor eventColour()
{
    return QColor(255, 204, 153);
}

} // namespace quendal
