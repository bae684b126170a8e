/*
 * Provides the controls shared by the point cards. LocalisationCombo draws each "code|label" entry
 * as two columns through TwoColumnDelegate::ComboBoxDrawItem, in its open list by an item delegate
 * and on its closed face by its own paint. The free functions build the buttons, layouts and
 * comment group of a card. showPhysicalPoint fills those fields and keeps the combo's entries
 * paired by index with a list of codes. showRefusal turns a check result into a message and a
 * focus, and the last two functions build the in-memory list of formula points and its grid.
 */
#include "entry/ui/PointFields.h"

#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Dataset.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

namespace {

// The divider of the localisation list's entries: a twentieth of the width,
// or wider when a code would not fit in it.
int localisationDelta(const QWidget* w, int width)
{
    // The result is how many slots of four wide letters plus 6 pixels fit in the width, kept
    // between 1 and 20. With "MMMM" 34 pixels wide, a width of 400 gives 400 / 40 = 10, a width of
    // 30 gives 0 and so 1, and a width of 1000 gives 25 and so 20.
    const int code = w->fontMetrics().horizontalAdvance(QStringLiteral("MMMM"));
    return std::clamp(width / (code + 6), 1, 20);
}

// The entries of the localisation list: "code|label" drawn as two columns.
class LocalisationDelegate : public QStyledItemDelegate {
public:
    // Parented to the combo, which owns it; the combo is kept for its font metrics.
    explicit LocalisationDelegate(QWidget* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The selection state picks both the background brush and the text colour.
        const bool selected = option.state & QStyle::State_Selected;
        TwoColumnDelegate::ComboBoxDrawItem(painter, option.rect, index.data(Qt::DisplayRole).toString(),
                                            selected ? option.palette.highlight() : option.palette.base(),
                                            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                                            localisationDelta(m_combo, option.rect.width()));
    }

private:
    QWidget* m_combo;
};

} // namespace

LocalisationCombo::LocalisationCombo(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new LocalisationDelegate(this));
}

// The style draws the frame and arrow with no text, and the text is then drawn in two columns in
// the edit field's rectangle.
void LocalisationCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Without this the style would also print the raw "code|label" text under the two columns.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // With no current entry only the empty frame is drawn.
    if (currentIndex() >= 0)
        TwoColumnDelegate::ComboBoxDrawItem(&painter, field, currentText(), palette().brush(QPalette::Base),
                                            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                            QPalette::Text),
                                            localisationDelta(this, field.width()));
}

void keepInCapitals(QLineEdit* edit)
{
    // textEdited fires only on the user's typing and not on setText, so the setText inside the
    // handler does not call it again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        // Text already in capitals is left alone, so the cursor and undo state are not touched.
        if (text == text.toUpper())
            return;
        // setText puts the cursor at the end; the saved position is put back so typing in the
        // middle stays in place.
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
}

QPushButton* moveButton(QWidget* parent, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    // Without this, the button could take Enter while it has the focus in a dialog.
    b->setAutoDefault(false);
    return b;
}

QPushButton* dotsButton(QWidget* parent, const QString& hint)
{
    QPushButton* b = moveButton(parent, QStringLiteral("..."));
    b->setFixedWidth(28);
    b->setToolTip(hint);
    return b;
}

QHBoxLayout* validateRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    // The stretch before the buttons pushes them to the right of the row.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QGridLayout* pointFieldsLayout(QWidget* parent, QComboBox* localisation, QPushButton* detail, QWidget* code,
                               QWidget* label)
{
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Localisation"), parent), 0, 0);
    auto* loc = new QHBoxLayout;
    loc->addWidget(localisation, 1);
    loc->addWidget(detail);
    fields->addLayout(loc, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Code"), parent), 1, 0);
    fields->addWidget(code, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Libellé"), parent), 2, 0);
    fields->addWidget(label, 2, 1);
    // Only the field column grows; the labels keep their width.
    fields->setColumnStretch(1, 1);
    return fields;
}

QGroupBox* commentGroup(QWidget* parent, QPlainTextEdit*& comment)
{
    auto* group = new QGroupBox(QStringLiteral(" Commentaires "), parent);
    // Made inside the group and handed back to the caller through the reference.
    comment = new QPlainTextEdit(group);
    comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    comment->setMaximumHeight(80);
    (new QVBoxLayout(group))->addWidget(comment);
    return group;
}

void showPhysicalPoint(const entry::PhysicalPointBase& point, QLineEdit* code, QLineEdit* label,
                       QPlainTextEdit* comment, QComboBox* localisation, QStringList& codes)
{
    code->setText(point.code);
    label->setText(point.label);
    comment->setPlainText(point.comment);
    // Entries and codes are appended together, so entry i of the combo names codes[i].
    for (const entry::Localisation& l : point.localisations()) {
        localisation->addItem(l.code + QLatin1Char('|') + l.label);
        codes.append(l.code);
    }
    // A new point gets the first entry, or no selection (-1) when there are no localisations.
    if (point.isNew())
        localisation->setCurrentIndex(localisation->count() > 0 ? 0 : -1);
    else
        localisation->setCurrentIndex(int(codes.indexOf(point.oldLocalisation())));
}

bool showRefusal(entry::PhysicalPointBase::Refusal refusal, QWidget* code, QWidget* label, QWidget* parameters)
{
    using Refusal = entry::PhysicalPointBase::Refusal;
    const QString message = entry::PhysicalPointBase::refusalMessage(refusal);
    // Refusal::None returns false and shows nothing; every other refusal shows its message and
    // returns true.
    switch (refusal) {
    case Refusal::None: return false;
    case Refusal::NoCode:
    // A missing code and a code already taken both put the focus on the code field.
    case Refusal::CodeExists: ShowErrorAndFocus(message, code); break;
    case Refusal::NoLabel: ShowErrorAndFocus(message, label); break;
    case Refusal::NoParameter: ShowErrorAndFocus(message, parameters); break;
    // Too many parameters has no single field to blame, so the message is shown without moving the
    // focus.
    case Refusal::TooMany: ShowErrorAndFocus(message); break;
    }
    return true;
}

db::MemoryDataset* formulaPointData(QObject* parent, const QList<entry::FormulaPointRow>& rows,
                                    const QString& codeTitle)
{
    // Each appended row gives its values in this field order: integer CODE_PTM, then text of at
    // most 10, 25, 1 and 20 characters.
    auto* data = new db::MemoryDataset({db::makeField(QStringLiteral("CODE_PTM"), db::FieldType::Integer),
                                        db::makeField(QStringLiteral("PMO_CODE"), db::FieldType::Text, 10),
                                        db::makeField(QStringLiteral("PMO_LIBELLE"), db::FieldType::Text, 25),
                                        db::makeField(QStringLiteral("TYPE_PARAM"), db::FieldType::Text, 1),
                                        db::makeField(QStringLiteral("LIBELLE"), db::FieldType::Text, 20)},
                                       parent);
    data->setVisible(QStringLiteral("CODE_PTM"), false);
    data->setVisible(QStringLiteral("TYPE_PARAM"), false);
    data->setDisplayLabel(QStringLiteral("PMO_CODE"), codeTitle);
    data->setDisplayLabel(QStringLiteral("PMO_LIBELLE"), QStringLiteral("Libellé"));
    data->setDisplayLabel(QStringLiteral("LIBELLE"), QStringLiteral("Type"));
    data->open();
    for (const entry::FormulaPointRow& row : rows)
        data->appendRow({row.codePtm, row.pmoCode, row.libelle, row.typeParam, row.typeLabel});
    // The dataset is left on its first row, or at its end when `rows` is empty.
    data->first();
    return data;
}

TEnhancedDBGrid* formulaPointGrid(QWidget* parent, db::MemoryDataset* data)
{
    auto* grid = new TEnhancedDBGrid(parent);
    grid->setDataset(data);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->SetBoldTitles(true);
    grid->SetColumnAlignment(QStringLiteral("PMO_CODE"), Qt::AlignCenter);
    grid->SetColumnAlignment(QStringLiteral("LIBELLE"), Qt::AlignCenter);
    // Each line gives a column's name and width: 80, 290 and 80 pixels.
    grid->restoreColumnsLayout(QStringLiteral("PMO_CODE;80;0\nPMO_LIBELLE;290;0\nLIBELLE;80;0"));
    SetTag(grid, KeepEnterTag);
    return grid;
}

} // namespace quendal
