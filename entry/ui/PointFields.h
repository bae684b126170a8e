#pragma once

// Controls shared by the point cards: the localisation list, whose entries
// "code|label" are drawn as two columns (closed as well as open), the
// point's code, typed and kept in capitals, the fields of a point, the
// physical points' card over its core, and the list of the physical points
// a formula may cite. The two parameter lists of the physical points are
// plant/ui/ParameterLists.h's.

#include "entry/core/FormulaPoints.h"
#include "entry/core/PhysicalPointBase.h"
#include "plant/ui/ParameterLists.h"

#include <QComboBox>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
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

// The narrow "..." button beside a field, with its hint.
QPushButton* dotsButton(QWidget* parent, const QString& hint);

// "Valider" and "Annuler" at the right of a row.
QHBoxLayout* validateRow(QPushButton* ok, QPushButton* cancel);

// The fields of a point, in two columns: "Localisation" (the list and its
// detail button), "Code", "Libellé".
QGridLayout* pointFieldsLayout(QWidget* parent, QComboBox* localisation, QPushButton* detail, QWidget* code,
                               QWidget* label);

// The group " Commentaires " around the point's comment, `comment` made in
// it (its scroll bar always shown, 80 pixels high at most).
QGroupBox* commentGroup(QWidget* parent, QPlainTextEdit*& comment);

// Shows a physical point as read: its code, label and comment, its
// localisations ("code|label") in `localisation` and their codes in
// `codes`, the stored one selected (the first for a new point).
void showPhysicalPoint(const entry::PhysicalPointBase& point, QLineEdit* code, QLineEdit* label,
                       QPlainTextEdit* comment, QComboBox* localisation, QStringList& codes);
// Shows why "Valider" refuses a physical point, with the focus on the field
// at fault (`parameters` for an empty list); false when it does not.
bool showRefusal(entry::PhysicalPointBase::Refusal refusal, QWidget* code, QWidget* label, QWidget* parameters);

// The physical points a formula may cite (CODE_PTM and TYPE_PARAM hidden,
// PMO_CODE titled `codeTitle`, PMO_LIBELLE, LIBELLE "Type"), open on its
// first row; and its grid, one whole row selected at a time.
db::MemoryDataset* formulaPointData(QObject* parent, const QList<entry::FormulaPointRow>& rows,
                                    const QString& codeTitle);
TEnhancedDBGrid* formulaPointGrid(QWidget* parent, db::MemoryDataset* data);

} // namespace quendal
