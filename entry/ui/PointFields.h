#pragma once

// Controls shared by the point cards: the localisation list, whose entries
// "code|label" are drawn as two columns (closed as well as open), the
// point's code, typed and kept in capitals, and the two parameter lists of
// the physical points (available and chosen, code and name).

#include "plant/core/ParameterSelection.h"

#include <QComboBox>

class QLineEdit;
class QPushButton;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class LocalisationCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LocalisationCombo(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What is typed into `edit` is turned into capitals as it is typed.
void keepInCapitals(QLineEdit* edit);

// A button that is never the dialog's default.
QPushButton* moveButton(QWidget* parent, const QString& caption);

// A grid of parameters (code, name): bold titles, several whole rows
// selected at once, Enter kept.
TEnhancedDBGrid* parameterGrid(QWidget* parent, db::MemoryDataset* data);
// Shows `list` in `data` (its first column the code, its second the name),
// sorted on column 0 (code) or 1 (name) in the French order, or as given
// for -1; the first row current.
void fillParameters(db::MemoryDataset* data, QList<plant::ParameterRow> list, int column, bool descending);
// The codes of the rows selected in the grid.
QStringList selectedParameterCodes(TEnhancedDBGrid* grid, db::MemoryDataset* data);

} // namespace quendal
