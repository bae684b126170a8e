#include "entry/ui/PointFields.h"

#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Dataset.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QCollator>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace quendal {

namespace {

// The divider of the localisation list's entries: a twentieth of the width,
// or wider when a code would not fit in it.
int localisationDelta(const QWidget* w, int width)
{
    const int code = w->fontMetrics().horizontalAdvance(QStringLiteral("MMMM"));
    return std::clamp(width / (code + 6), 1, 20);
}

// The entries of the localisation list: "code|label" drawn as two columns.
class LocalisationDelegate : public QStyledItemDelegate {
public:
    explicit LocalisationDelegate(QWidget* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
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

void LocalisationCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        TwoColumnDelegate::ComboBoxDrawItem(&painter, field, currentText(), palette().brush(QPalette::Base),
                                            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                            QPalette::Text),
                                            localisationDelta(this, field.width()));
}

void keepInCapitals(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (text == text.toUpper())
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
}

QPushButton* moveButton(QWidget* parent, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

TEnhancedDBGrid* parameterGrid(QWidget* parent, db::MemoryDataset* data)
{
    auto* grid = new TEnhancedDBGrid(parent);
    grid->setDataset(data);
    grid->SetBoldTitles(true);
    grid->SetMultiSelect(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetTag(grid, KeepEnterTag);
    return grid;
}

void fillParameters(db::MemoryDataset* data, QList<plant::ParameterRow> list, int column, bool descending)
{
    if (column >= 0) {
        QCollator collator(frenchLocale());
        collator.setNumericMode(true);
        std::stable_sort(list.begin(), list.end(), [&](const plant::ParameterRow& a, const plant::ParameterRow& b) {
            const int order = column == 0 ? collator.compare(a.code, b.code) : collator.compare(a.name, b.name);
            return descending ? order > 0 : order < 0;
        });
    }
    data->close();
    data->open();
    for (const plant::ParameterRow& p : list)
        data->appendRow({p.code, p.name});
    data->first();
}

QStringList selectedParameterCodes(TEnhancedDBGrid* grid, db::MemoryDataset* data)
{
    QStringList codes;
    for (int row : grid->SelectedRows())
        codes.append(db::toText(data->value(row, 0)));
    return codes;
}

} // namespace quendal
