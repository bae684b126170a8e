#include "journal/ui/JournalFields.h"

#include "platform/db/Dataset.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPalette>
#include <QSignalBlocker>

namespace quendal {

namespace {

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

TEnhancedEdit* computedNumber(QWidget* parent, const QString& name)
{
    TEnhancedEdit* e = number(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->SetEditUseColorEnter(false);
    e->SetColor(e->palette().color(QPalette::Button));
    return e;
}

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
    const QSignalBlocker block(field);
    field->setText(formatNumber(value, 2));
}

QDateEdit* entryDatePicker(QWidget* parent, const QString& name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setLocale(frenchLocale());
    d->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    d->setMinimumWidth(200);
    d->setDate(QDate::currentDate());
    return d;
}

QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void listColumn(db::Dataset* dataset, TEnhancedDBGrid* grid, const QString& field, const QString& title, int width,
                Qt::Alignment alignment, const QString& format)
{
    dataset->setDisplayLabel(field, title);
    // The dataset's widths are in characters.
    dataset->setDisplayWidth(field, std::max(1, width / 7));
    if (!format.isEmpty())
        dataset->setDisplayFormat(field, format);
    grid->SetColumnAlignment(field, alignment | Qt::AlignVCenter);
    grid->SetTitleAlignment(field, Qt::AlignCenter);
}

} // namespace quendal
