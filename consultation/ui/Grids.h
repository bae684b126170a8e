#pragma once

// What the consultation window's grids share: their columns as designed
// (field, title, width, alignment), the statements they open, and the
// colours of their rows (the legends show the same ones).

#include "consultation/core/Header.h"
#include "consultation/core/Queries.h"
#include "consultation/core/Shades.h"

#include <QColor>
#include <QComboBox>
#include <QString>
#include <QVariant>

#include <vector>

class QGroupBox;
class QPushButton;

namespace quendal {

namespace db {
class Dataset;
class Query;
} // namespace db
class TDBToolsUni;
class TEnhancedDBGrid;
class TwoColumnCombo;

// Sets a flag for its lifetime (a list's row moves that must not redraw).
class QuietScope {
public:
    explicit QuietScope(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~QuietScope() { m_flag = m_before; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

// Disables a button while an action it started runs, failed or not.
class ButtonBack {
public:
    explicit ButtonBack(QWidget* button);
    ~ButtonBack();
    ButtonBack(const ButtonBack&) = delete;
    ButtonBack& operator=(const ButtonBack&) = delete;

private:
    QWidget* m_button;
};

struct GridColumn {
    QString field;
    QString title;
    int width; // pixels
    Qt::Alignment alignment;
};

// A grid of the window: whole-row selection always shown, bold titles of
// `titleHeight` pixels, the vertical scroll bar always shown, Enter kept,
// columns stretched to the width or not. Its companion sorts it on a title
// click.
TEnhancedDBGrid* consultationGrid(QWidget* parent, db::Dataset* dataset, TDBToolsUni* companion, int titleHeight,
                                  bool stretched);

// Shows these columns of the dataset, in this order and width (the design
// layout, which a saved layout replaces; the widths grow with a font larger
// than the design's), every other field hidden; titles centred except the
// listed ones' `leftTitles`.
void setGridColumns(TEnhancedDBGrid* grid, db::Dataset* dataset, const std::vector<GridColumn>& columns,
                    const QStringList& leftTitles = {});

// A selector of the window ("code|label" drawn in two columns, the code in
// the first 1/`delta` of the width) with its hint and its items, nothing
// selected (all).
TwoColumnCombo* selectorCombo(QWidget* parent, int delta, const QString& hint,
                              const consultation::Selector& selector);
// A group box with a selector and its button "Tous" beside it.
QGroupBox* selectorGroup(QWidget* parent, const QString& caption, QComboBox* selector, QPushButton* all);
// The code of the selected item, empty when none is.
QString selectedCode(const QComboBox* combo, const consultation::Selector& selector);

// Gives the query the statement's text and values and opens it.
void openStatement(db::Query* query, const consultation::Statement& statement);

// The companion's default statement: its text, and its values bound on the
// query so that a reopen of the default finds them; the title-click sort
// is forgotten (the list is about to be read in its own order).
void setDefaultStatement(TDBToolsUni* companion, db::Query* query, const consultation::Statement& statement);

// The value of a field of the dataset's current row (invalid without one).
QVariant currentValue(const db::Dataset* dataset, const QString& field);

// Colours of a compliance code's row: unselected / selected; the window and
// highlight colours for "S"; invalid (the grid's own) for any other code.
QColor complianceColour(consultation::Compliance compliance, bool selected);
// Colours of a finality's row; invalid for another finality.
QColor finalityColour(consultation::FinalityShade shade);
// A measurement list's rows: unselected in the colour of their FINALITE,
// in italics when `qualifField` reads `excluded` (an incorrect value).
void colourByFinality(TEnhancedDBGrid* grid, const db::Dataset* dataset, const QString& qualifField,
                      const QString& excluded);
// Light orange: an event that stands out.
QColor eventColour();

} // namespace quendal
