/*
 * Builds three small modal dialogs: a date period, a source and target year pair, and a year with
 * a month. All three share the same window flags and a centred Valider/Annuler row. The year
 * dialogs pair a read-only edit with TUpDown arrows kept within 1990 to 2100, so the arrows are
 * the only way to change a year. After the dialog is accepted, callers read the public controls.
 * choosePeriod wraps the period dialog and returns its dates or nothing.
 */
#include "plant/ui/PeriodDialogs.h"

#include "plant/core/Periods.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// CustomizeWindowHint keeps only the hints listed, so the window has a title, a system menu and a
// close button and nothing else.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// A read-only year field driven by its arrows, 1990 to 2100.
TEnhancedEdit* yearField(QWidget* parent, TUpDown*& upDown, int year)
{
    auto* edit = new TEnhancedEdit(parent);
    edit->SetEditType(EtInteger);
    edit->setReadOnly(true);
    // Without focus and read-only, the edit can only change through the associated arrows.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->SetEditUseColorEnter(false);
    // The button colour makes the field look non-editable.
    edit->SetColor(parent->palette().color(QPalette::Button));
    edit->SetEditAlignment(Qt::AlignCenter);
    edit->setMaxLength(4);
    edit->setFixedWidth(56);
    upDown = new TUpDown(parent);
    upDown->SetThousands(false);
    // The range is set before the position, so the starting year is applied within 1990 to 2100.
    upDown->SetRange(1990, 2100);
    upDown->SetAssociate(edit);
    upDown->SetPosition(year);
    return edit;
}

// The stretches on both sides centre the two buttons.
QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

QHBoxLayout* yearRow(TEnhancedEdit* edit, TUpDown* upDown)
{
    auto* row = new QHBoxLayout;
    // Zero spacing keeps the arrows against the edit, and the trailing stretch holds the pair to
    // the left.
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(upDown);
    row->addStretch();
    return row;
}

} // namespace

TFicheSaisiePeriode::TFicheSaisiePeriode(QWidget* owner) : QDialog(owner, kDialogFlags)
{
    setWindowTitle(QStringLiteral("Sélection de la période"));
    // Both dates start at plant::defaultPeriod for today and are shown in the French long date
    // format.
    const auto period = plant::defaultPeriod(QDate::currentDate());
    const QString longDate = frenchLocale().dateFormat(QLocale::LongFormat);
    De = new QDateEdit(period.first, this);
    A = new QDateEdit(period.second, this);
    for (QDateEdit* d : {De, A}) {
        d->setLocale(frenchLocale());
        d->setDisplayFormat(longDate);
        d->setCalendarPopup(true);
        d->setMinimumWidth(220);
    }
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    // As the default button, Valider is what Enter presses.
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("De"), De);
    form->addRow(QStringLiteral("A"), A);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(BoutonOk, BoutonAnnuler));
    connect(BoutonOk, &QPushButton::clicked, this, &TFicheSaisiePeriode::BoutonOkClick);
    // Annuler rejects straight away, while Valider goes through BoutonOkClick.
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFicheSaisiePeriode::BoutonOkClick()
{
    // orderedPeriod puts the dates in order; for example, De 31/12 with A 01/01 comes back with
    // the two swapped. Writing them back means a caller reading De and A after accept gets them in
    // order.
    const auto period = plant::orderedPeriod(De->date(), A->date());
    De->setDate(period.first);
    A->setDate(period.second);
    accept();
}

// The dialog lives on the stack, so its dates are read before it is destroyed on return.
std::optional<std::pair<QDate, QDate>> choosePeriod(QWidget* owner)
{
    TFicheSaisiePeriode dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialog.De->date(), dialog.A->date());
}

TFicheSaisieReconduction::TFicheSaisieReconduction(QWidget* owner, int StartYear, int EndYear)
    : QDialog(owner, kDialogFlags)
{
    setWindowTitle(QStringLiteral("Années"));
    // The arrows start at the caller's source and target years.
    De = yearField(this, UpDownDe, StartYear);
    A = yearField(this, UpDownA, EndYear);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* years = new QHBoxLayout;
    years->addWidget(new QLabel(QStringLiteral("De"), this));
    years->addLayout(yearRow(De, UpDownDe));
    years->addSpacing(16);
    years->addWidget(new QLabel(QStringLiteral("vers"), this));
    years->addLayout(yearRow(A, UpDownA));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(years);
    layout->addLayout(buttonRow(BoutonOk, BoutonAnnuler));
    connect(BoutonOk, &QPushButton::clicked, this, &TFicheSaisieReconduction::BoutonOkClick);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFicheSaisieReconduction::BoutonOkClick()
{
    // A refusal from checkYearPair, such as 2020 to 2020, shows its message and leaves the dialog
    // open. Only a pair it accepts closes the dialog.
    if (const auto refusal = plant::checkYearPair(UpDownDe->Position(), UpDownA->Position()))
        return ShowErrorAndFocus(*refusal);
    accept();
}

TFicheSaisieAnneeMois::TFicheSaisieAnneeMois(QWidget* owner) : QDialog(owner, kDialogFlags)
{
    setWindowTitle(QStringLiteral("Sélection de l'année et du mois"));
    const QDate today = QDate::currentDate();
    // The year and month both start at today's date.
    Annee = yearField(this, UpDownAnnee, today.year());
    Mois = new QComboBox(this);
    Mois->addItems(plant::monthNames());
    // QDate months run 1 to 12, so January becomes combo index 0.
    Mois->setCurrentIndex(today.month() - 1);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Année"), yearRow(Annee, UpDownAnnee));
    form->addRow(QStringLiteral("Mois"), Mois);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(BoutonOk, BoutonAnnuler));
    // Valider accepts without a check, and the caller reads UpDownAnnee and Mois itself.
    connect(BoutonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace quendal
