/*
 * Builds the widgets and layouts shared by the journal entry windows, so that every field of one
 * kind gets the same type, precision, width and colours. Numeric fields are written only through
 * showNumber, with signals blocked. The share fields are filled from the typed values by
 * showShares, which relies on journal::sharesOf. Year fields are read-only and are stepped through
 * a TUpDown tied to them. The remaining helpers lay out the entry group and the comment form, ask
 * before a date is deleted, and set the display of a dataset's columns in a grid.
 */
#include "journal/ui/JournalFields.h"

#include "journal/core/Destinations.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/UpDown.h"

#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

namespace {

// A non-negative float with two decimals, empty not allowed, at most 10,000,000 and 8 characters;
// it starts by showing 0 through showNumber.
TEnhancedEdit* number(QWidget* parent, const QString& name)
{
    auto* e = new TEnhancedEdit(parent);
    e->setObjectName(name);
    e->SetEditType(EtFloat);
    e->SetEditPrecision(2);
    e->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->SetEditAllowNegative(false);
    e->SetEditAllowNull(false);
    e->SetEditMaxValue(10000000);
    e->setMaxLength(8);
    e->setMinimumWidth(64);
    SetTag(e, 0);
    showNumber(e, 0);
    return e;
}

} // namespace

TEnhancedEdit* enteredNumber(QWidget* parent, const QString& name)
{
    return number(parent, name);
}

// A number the user cannot type into or tab to, painted in the palette's button colour to set it
// apart from entered fields.
TEnhancedEdit* computedNumber(QWidget* parent, const QString& name)
{
    TEnhancedEdit* e = number(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->SetEditUseColorEnter(false);
    e->SetColor(e->palette().color(QPalette::Button));
    return e;
}

// Up to 12 characters of free text; unlike the number fields it starts empty.
TEnhancedEdit* receivingCode(QWidget* parent, const QString& name)
{
    auto* e = new TEnhancedEdit(parent);
    e->setObjectName(name);
    e->SetEditType(EtString);
    e->setMaxLength(12);
    e->setMinimumWidth(100);
    SetTag(e, 1);
    return e;
}

void showNumber(TEnhancedEdit* field, double value)
{
    // Blocking the field's signals stops a value written by code from firing the handlers meant
    // for typing, so showShares can fill share fields without starting itself again.
    const QSignalBlocker block(field);
    field->setText(formatNumber(value, 2));
}

void showShares(const std::vector<TEnhancedEdit*>& values, const std::vector<TEnhancedEdit*>& shares)
{
    // Each value field is read as a float; shares[i] then receives the share of values[i].
    std::vector<double> numbers;
    for (const TEnhancedEdit* e : values)
        numbers.push_back(e->FloatOf());
    // When sharesOf gives no result the share fields keep what they already show.
    if (const auto computed = journal::sharesOf(numbers))
        for (std::size_t i = 0; i < shares.size(); ++i)
            showNumber(shares[i], (*computed)[i]);
}

// Read-only and ClickFocus, so the year changes only through the TUpDown that yearUpDown ties to
// it.
TEnhancedEdit* entryYear(QWidget* parent, const QString& name)
{
    auto* e = new TEnhancedEdit(parent);
    e->setObjectName(name);
    e->SetEditType(EtInteger);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    e->SetEditUseColorEnter(false);
    e->SetColor(e->palette().color(QPalette::Button));
    e->SetEditAlignment(Qt::AlignCenter);
    e->setMaxLength(4);
    e->setFixedWidth(60);
    SetTag(e, 1);
    return e;
}

TUpDown* yearUpDown(QWidget* parent, TEnhancedEdit* year)
{
    auto* u = new TUpDown(parent);
    // No thousands separator, so the year reads 2021 and not "2 021"; the range is 1990 to 2100.
    u->SetThousands(false);
    u->SetRange(1990, 2100);
    u->SetAssociate(year);
    return u;
}

QDateEdit* entryDatePicker(QWidget* parent, const QString& name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setLocale(frenchLocale());
    d->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    // The longest date the format gives, beside the popup's button.
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("mercredi 30 septembre 0000")) + 48);
    // A new picker shows today until the caller sets a date.
    d->setDate(QDate::currentDate());
    return d;
}

QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QPlainTextEdit* commentEdit(QWidget* parent)
{
    auto* c = new QPlainTextEdit(parent);
    c->setObjectName(QStringLiteral("Commentaire"));
    c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c->setTabChangesFocus(true);
    return c;
}

// The top widgets sit on one row pushed to the left by the stretch, with the lines layout below;
// the new QVBoxLayout is installed on group.
void stackEntry(QWidget* group, std::initializer_list<QWidget*> top, QLayout* lines)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : top)
        row->addWidget(w);
    row->addStretch();
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(row);
    layout->addLayout(lines);
}

void commentForm(QWidget* group, QLabel* firstLabel, QWidget* first, QLabel* secondLabel, QWidget* second,
                 QLabel* commentLabel, QPlainTextEdit* comment)
{
    // Each label is the buddy of its field, so a label's mnemonic moves focus to the field.
    firstLabel->setBuddy(first);
    secondLabel->setBuddy(second);
    commentLabel->setBuddy(comment);
    auto* layout = new QGridLayout(group);
    layout->addWidget(firstLabel, 0, 0);
    layout->addWidget(first, 0, 1, Qt::AlignLeft);
    layout->addWidget(secondLabel, 1, 0);
    layout->addWidget(second, 1, 1, Qt::AlignLeft);
    layout->addWidget(commentLabel, 2, 0, Qt::AlignTop);
    layout->addWidget(comment, 2, 1);
    layout->setColumnStretch(1, 1);
    // Tab goes from first to second to the comment, and setTabChangesFocus in commentEdit lets Tab
    // leave the comment.
    QWidget::setTabOrder(first, second);
    QWidget::setTabOrder(second, comment);
}

bool confirmDateDeletion(const QDateTime& date)
{
    // The day is shown as dd/MM/yyyy, for example 01/03/2021; the function returns whether the
    // user confirmed.
    return ui::prompts().confirm(
        QStringLiteral("Suppression à la date du %1 ?").arg(date.date().toString(QStringLiteral("dd/MM/yyyy"))));
}

void listColumn(db::Dataset* dataset, TEnhancedDBGrid* grid, const QString& field, const QString& title, int width,
                Qt::Alignment alignment, const QString& format)
{
    dataset->setDisplayLabel(field, title);
    // The dataset's widths are in characters.
    dataset->setDisplayWidth(field, std::max(1, width / 7));
    if (!format.isEmpty())
        dataset->setDisplayFormat(field, format);
    // The cell keeps the alignment passed in, always centred vertically, while the column title is
    // centred.
    grid->SetColumnAlignment(field, alignment | Qt::AlignVCenter);
    grid->SetTitleAlignment(field, Qt::AlignCenter);
}

void hideColumns(db::Dataset* dataset, std::initializer_list<const char*> fields)
{
    // Each named field is hidden from the grid but stays in the dataset.
    for (const char* field : fields)
        dataset->setVisible(QLatin1String(field), false);
}

} // namespace quendal
