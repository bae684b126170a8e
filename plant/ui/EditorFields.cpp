/*
 * Builds and reads the typed fields of the yearly editors. A year field is a read-only edit that
 * only changes through its TUpDown, which is bounded to 1990–2100. yearsBox pairs two year fields
 * under " Années ", and showYears positions both arrows with their signals blocked, so stored
 * years can be shown without running the editor's change handlers. Number fields are read back as
 * optional values. setFieldActive switches a field between its editable look and its locked look.
 */
#include "plant/ui/EditorFields.h"

#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace quendal {

TEnhancedEdit* yearField(QWidget* parent, TUpDown*& upDown)
{
    auto* edit = new TEnhancedEdit(parent);
    edit->SetEditType(EtInteger);
    // Read-only, so the year can only move through the arrows and stays within their range.
    edit->setReadOnly(true);
    edit->SetEditUseColorEnter(false);
    edit->SetEditAlignment(Qt::AlignCenter);
    edit->setMaxLength(4);
    edit->setFixedWidth(56);
    upDown = new TUpDown(parent);
    upDown->SetThousands(false);
    // Both year fields of a box share this range, so neither can go outside 1990 to 2100.
    upDown->SetRange(1990, 2100);
    upDown->SetAssociate(edit);
    return edit;
}

QHBoxLayout* yearRow(TEnhancedEdit* edit, TUpDown* upDown)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(upDown);
    return row;
}

QGroupBox* yearsBox(QWidget* parent, TEnhancedEdit*& first, TUpDown*& firstUpDown, TEnhancedEdit*& last,
                    TUpDown*& lastUpDown)
{
    first = yearField(parent, firstUpDown);
    last = yearField(parent, lastUpDown);
    auto* years = new QGroupBox(QStringLiteral(" Années "), parent);
    auto* y = new QHBoxLayout(years);
    y->addWidget(new QLabel(QStringLiteral("De"), years));
    y->addLayout(yearRow(first, firstUpDown));
    y->addWidget(new QLabel(QStringLiteral(" à "), years));
    y->addLayout(yearRow(last, lastUpDown));
    y->addStretch();
    return years;
}

void showYears(TUpDown* firstUpDown, TUpDown* lastUpDown, int firstYear, int lastYear)
{
    // The blockers last until the function returns, so both positions are set silently and the
    // signals resume afterwards.
    const QSignalBlocker a(firstUpDown);
    const QSignalBlocker b(lastUpDown);
    firstUpDown->SetPosition(firstYear);
    lastUpDown->SetPosition(lastYear);
}

QHBoxLayout* validateCancelRow(QWidget* parent, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("Valider"), parent);
    cancel = new QPushButton(QStringLiteral("Annuler"), parent);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

TEnhancedEdit* numberField(QWidget* parent, int decimals, qint64 maximum, int maxLength, bool allowNull)
{
    auto* e = new TEnhancedEdit(parent);
    // Any positive decimal count makes a float field, and zero or less makes an integer field; for
    // example, decimals 2 gives EtFloat with precision 2.
    e->SetEditType(decimals > 0 ? EtFloat : EtInteger);
    e->SetEditPrecision(decimals);
    e->SetEditMaxValue(maximum);
    e->SetEditAllowNull(allowNull);
    e->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setMinimumWidth(90);
    return e;
}

std::optional<double> decimalOf(const TEnhancedEdit* e)
{
    return e->IsNullT() ? std::nullopt : std::optional<double>(e->FloatOf());
}

std::optional<qint64> integerOf(const TEnhancedEdit* e)
{
    if (e->IsNullT())
        return std::nullopt;
    // A whole number shown with decimals still reads as its value.
    return readInteger(e->text()) ? std::optional<qint64>(e->IntegerOf()) : std::optional<qint64>(qRound64(e->FloatOf()));
}

void showNumber(TEnhancedEdit* e, const std::optional<double>& v, int decimals)
{
    // An empty optional clears the text; otherwise formatNumber writes the value with the given
    // decimals.
    e->setText(v ? formatNumber(*v, decimals) : QString());
}

void setFieldActive(TEnhancedEdit* e, bool active)
{
    e->setReadOnly(!active);
    e->SetEditUseColorEnter(active);
    // An active field takes an invalid QColor; a locked field takes the button colour, read before
    // the palette is changed below.
    e->SetColor(active ? QColor() : e->palette().color(QPalette::Button));
    // A field of a disabled group still looks disabled.
    QPalette p = e->palette();
    // Only the Disabled group's Base colour is overwritten; every other role of the field's
    // palette is kept.
    p.setColor(QPalette::Disabled, QPalette::Base, QApplication::palette(e).color(QPalette::Disabled, QPalette::Base));
    e->setPalette(p);
    // NoFocus also takes a locked field out of the tab order, and StrongFocus puts it back.
    e->setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

} // namespace quendal
