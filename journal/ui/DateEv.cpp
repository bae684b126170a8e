/*
 * Backs the event copy dialog. The constructor lays out the source day, shown but locked, and the
 * target day, which is focused and defaults to the next day. Valider hands the source and the
 * chosen day to copyEvent on the data connection. The dialog closes only when that copy reports it
 * was saved.
 */
#include "journal/ui/DateEv.h"

#include "journal/ui/JournalFields.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quendal {

using namespace journal;

// A title bar with only the system menu and a close button; m_source is kept for BoutonOkClick.
TFicheDateEv::TFicheDateEv(QWidget* aOwner, EventCopySource source)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_source(std::move(source))
{
    setWindowTitle(QStringLiteral("Copie d'un événement"));
    LabelDu = new QLabel(QStringLiteral("Du"), this);
    Du = entryDatePicker(this, QStringLiteral("Du"));
    // Du only shows where the copy starts; it is disabled so the source day cannot be edited.
    Du->setDate(m_source.day.date());
    Du->setEnabled(false);
    LabelJusque = new QLabel(QStringLiteral("Jusqu'au"), this);
    Jusque = entryDatePicker(this, QStringLiteral("Jusque"));
    // Copying onto the following day is the default, for example 2021-03-01 gives 2021-03-02.
    Jusque->setDate(m_source.day.date().addDays(1));
    LabelJusque->setBuddy(Jusque);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonOk->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonAnnuler->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(LabelDu, 0, 0);
    layout->addWidget(Du, 0, 1);
    layout->addWidget(BoutonOk, 0, 2);
    layout->addWidget(LabelJusque, 1, 0);
    layout->addWidget(Jusque, 1, 1);
    layout->addWidget(BoutonAnnuler, 1, 2);
    // The dialog never shrinks below 448×78 and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(448, 78)));

    // Valider runs through guardedSlot with the dialog as its guard; Annuler and Escape reject
    // without writing.
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, [this] { BoutonOkClick(); }));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    Jusque->setFocus();
}

void TFicheDateEv::BoutonOkClick()
{
    const EventSave s = copyEvent(dataConnection(), m_source, Jusque->date());
    // A rejected period puts focus back on Jusque so the user can fix it.
    if (s.status == EventSave::Status::PeriodInvalid)
        return ShowErrorAndFocus(s.message, Jusque);
    // Any other failure shows its message and leaves the dialog open.
    if (!s.saved())
        return ShowErrorAndFocus(s.message);
    accept();
}

} // namespace quendal
