/*
 * Builds and drives the treated-water reuse window: one entered volume per reuse use, keyed by
 * year rather than date. Scroll reads the current row's ANNEE, moves the up-down to it and shows
 * that year's volumes. BoutonValiderClick gathers all volumes by index and validates them for the
 * up-down year together with m_former. m_former is the year being modified, or nothing for an
 * addition. Unlike the sludge windows, this one has no receiving codes and no computed fields.
 */
#include "journal/ui/SaisieBoueReut.h"

#include "journal/ui/JournalFields.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace quendal {

using namespace journal;

namespace {

// Every stored row of a year may be changed: the reuse window has no
// imported rows to protect.
TJournalFrame::Options reuseOptions()
{
    TJournalFrame::Options o;
    o.onlyEnteredRows = false;
    return o;
}

} // namespace

// The base gets aStep directly, without workOf and without journal computations.
TFicheSaisieReut::TFicheSaisieReut(QWidget* aOwner, const QString& aStep)
    : TJournalWindow(aOwner, reuseOptions(), dataConnection(), aStep)
{
    buildEntry();
    resize(760, 560);
    openList(m_journal.list());
}

void TFicheSaisieReut::buildEntry()
{
    QWidget* g = GroupeSaisie;
    LabelAnnee2 = new QLabel(QStringLiteral("Année"), g);
    SaisieAnnee = entryYear(g, QStringLiteral("SaisieAnnee"));
    UpDownAnnee = yearUpDown(g, SaisieAnnee);
    LabelVolume = heading(g, QStringLiteral("Volume (m3)"));

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(LabelVolume, 0, 1);
    QWidget* previous = nullptr;
    // Each volume edit is named by its use code and its label by "Label" plus that code. The tab
    // chain starts at the first volume because previous begins as null.
    for (std::size_t i = 0; i < kReuseUses.size(); ++i) {
        const QString code = QString::fromLatin1(kReuseUses[i].code);
        auto* label = new QLabel(QString::fromUtf8(kReuseUses[i].label), g);
        label->setObjectName(QStringLiteral("Label") + code);
        Volumes[i] = enteredNumber(g, code);
        label->setBuddy(Volumes[i]);
        grid->addWidget(label, int(i) + 1, 0);
        grid->addWidget(Volumes[i], int(i) + 1, 1);
        if (previous)
            setTabOrder(previous, Volumes[i]);
        previous = Volumes[i];
    }
    grid->setColumnStretch(0, 1);

    stackEntry(g, {LabelAnnee2, SaisieAnnee, UpDownAnnee}, grid);
}

void TFicheSaisieReut::listOpened()
{
    db::Query* q = LaRequete;
    listColumn(q, GrilleMesure, QStringLiteral("ANNEE"), QStringLiteral("Année"), 60, Qt::AlignHCenter);
    listColumn(q, GrilleMesure, QStringLiteral("LIBELLE"), QStringLiteral("Destination"), 450, Qt::AlignLeft);
    listColumn(q, GrilleMesure, QStringLiteral("VALEUR_REUT"), QStringLiteral("Volume (m3)"), 110, Qt::AlignRight,
               QStringLiteral("#,###,##0.00"));
}

void TFicheSaisieReut::ClearField()
{
    for (TEnhancedEdit* v : Volumes)
        showNumber(v, 0);
}

void TFicheSaisieReut::Scroll()
{
    ClearField();
    // Reuse rows carry their year in ANNEE. With no row the current year is shown.
    const int year = hasRow() ? LaRequete->field(QStringLiteral("ANNEE")).toInt() : QDate::currentDate().year();
    UpDownAnnee->SetPosition(year);
    const ReuseVolumes volumes = m_journal.readYear(year);
    for (std::size_t i = 0; i < Volumes.size(); ++i)
        showNumber(Volumes[i], volumes[i]);
}

void TFicheSaisieReut::Ajouter()
{
    SetState(false);
    m_former.reset();
    UpDownAnnee->SetPosition(QDate::currentDate().year());
    ClearField();
    SaisieAnnee->setFocus();
}

void TFicheSaisieReut::Modifier()
{
    if (!rowEditable())
        return;
    SetState(false);
    // Takes the year that Scroll set from the row, before the user can change it.
    m_former = UpDownAnnee->Position();
    Volumes[0]->setFocus();
}

void TFicheSaisieReut::BoutonValiderClick()
{
    // The volume being left finishes first.
    BoutonValider->setFocus();
    // Index i of volumes matches Volumes[i], and both follow kReuseUses.
    ReuseVolumes volumes{};
    for (std::size_t i = 0; i < Volumes.size(); ++i)
        volumes[i] = Volumes[i]->FloatOf();
    const int year = UpDownAnnee->Position();
    const Validation v = m_journal.validate(year, volumes, m_former);
    // Both field arguments are the first volume, since this window has no code field to point at.
    if (refused(v, Volumes[0], Volumes[0], SaisieAnnee))
        return;
    SetState(true);
    if (m_former)
        showSaved(year, {QStringLiteral("ANNEE")}, {year});
    else
        showSaved(year);
}

void TFicheSaisieReut::Supprimer()
{
    if (!rowEditable())
        return;
    const int year = LaRequete->field(QStringLiteral("ANNEE")).toInt();
    // Once confirmed, the whole year is removed.
    if (!ui::prompts().confirm(QStringLiteral("Suppression pour l'année %1 ?").arg(year)))
        return;
    m_journal.remove(year);
    showDeleted();
}

} // namespace quendal
