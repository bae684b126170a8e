/*
 * Builds and drives the yearly sludge entry window. It has one row per yearly destination kind,
 * each with an optional receiving code, an entered dry matter and a computed share, over the list
 * of stored rows. Entry is keyed by year: Scroll takes the year of the current row's DATE_DEBUT,
 * moves the up-down to it and shows the lines the journal holds for that year. m_former holds the
 * year being modified, or nothing while adding. BoutonValiderClick passes m_former to validate
 * with the up-down year and the lines read from the edits.
 */
#include "journal/ui/SaisieBoue365.h"

#include "journal/ui/JournalFields.h"
#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace quendal {

using namespace journal;

TFicheSaisieBoue365::TFicheSaisieBoue365(QWidget* aOwner, const QString& aStep, JournalComputations computations)
    : TFicheSaisieBoue365(aOwner, aStep, false, 0, std::move(computations))
{
}

TFicheSaisieBoue365::TFicheSaisieBoue365(QWidget* aOwner, const QString& aStep, int aAnnee,
                                         JournalComputations computations)
    : TFicheSaisieBoue365(aOwner, aStep, false, aAnnee, std::move(computations))
{
}

// The flag only chooses the work through workOf. The widgets are built before the list opens.
TFicheSaisieBoue365::TFicheSaisieBoue365(QWidget* aOwner, const QString& aStep, bool collectionSystem, int aAnnee,
                                         JournalComputations computations)
    : TJournalWindow(aOwner, Options{}, dataConnection(), workOf(dataConnection(), aStep, collectionSystem),
                     std::move(computations))
{
    buildEntry();
    resize(760, 600);
    openList(m_journal.list(), aAnnee > 0 ? std::optional<int>(aAnnee) : std::nullopt);
}

void TFicheSaisieBoue365::buildEntry()
{
    QWidget* g = GroupeSaisie;
    LabelAnnee2 = new QLabel(QStringLiteral("Année"), g);
    SaisieAnnee = entryYear(g, QStringLiteral("SaisieAnnee"));
    UpDownAnnee = yearUpDown(g, SaisieAnnee);
    // The up-down starts on 1990 until Scroll or Ajouter moves it.
    UpDownAnnee->SetPosition(1990);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // Row 0 carries the spanning dry-matter heading and row 1 the column headings, so kind i sits
    // on row i + 2.
    grid->addWidget(heading(g, QStringLiteral("Code SANDRE")), 1, 1);
    grid->addWidget(heading(g, QStringLiteral("Matière sèche")), 0, 2, 1, 2);
    grid->addWidget(heading(g, QStringLiteral("t")), 1, 2);
    grid->addWidget(heading(g, QStringLiteral("%")), 1, 3);
    QWidget* previous = SaisieAnnee;
    for (std::size_t i = 0; i < kYearlySludgeKinds.size(); ++i) {
        const DestinationKind& k = kYearlySludgeKinds[i];
        const QString suffix = QString::fromLatin1(k.suffix);
        Line& l = Lines[i];
        l.label = new QLabel(QString::fromUtf8(k.caption), g);
        if (*k.codeField)
            l.code = receivingCode(g, QString::fromLatin1(k.codeField));
        l.MatiereSeche = enteredNumber(g, QStringLiteral("MatiereSeche") + suffix);
        l.ProportionMatiereSeche = computedNumber(g, QStringLiteral("ProportionMatiereSeche") + suffix);
        const int row = int(i) + 2;
        grid->addWidget(l.label, row, 0);
        if (l.code)
            grid->addWidget(l.code, row, 1);
        grid->addWidget(l.MatiereSeche, row, 2);
        grid->addWidget(l.ProportionMatiereSeche, row, 3);
        // Only the dry matter is entered, so it is the only edit that triggers a recompute.
        connect(l.MatiereSeche, &TEnhancedEdit::exited, this, guardedSlot(this, [this] { ValuesExit(); }));
        // The tab chain starts after the year field and runs through each line's code, then its
        // dry matter. Lines without a code skip that slot.
        for (QWidget* w : {static_cast<QWidget*>(l.code), static_cast<QWidget*>(l.MatiereSeche)}) {
            if (!w)
                continue;
            setTabOrder(previous, w);
            previous = w;
        }
    }
    grid->setColumnStretch(0, 1);

    stackEntry(g, {LabelAnnee2, SaisieAnnee, UpDownAnnee}, grid);
}

void TFicheSaisieBoue365::listOpened()
{
    db::Query* q = LaRequete;
    listColumn(q, GrilleMesure, QStringLiteral("DATE_DEBUT"), QStringLiteral("Date"), 80, Qt::AlignHCenter,
               QStringLiteral("DD/MM/YYYY"));
    listColumn(q, GrilleMesure, QStringLiteral("MS"), QStringLiteral("Matière sèche (t)"), 105, Qt::AlignRight,
               QStringLiteral("#,###,##0.00"));
    listColumn(q, GrilleMesure, QStringLiteral("LIBELLE"), QStringLiteral("Destination"), 198, Qt::AlignLeft);
    listColumn(q, GrilleMesure, QStringLiteral("CODE_OUVRAGE_AVAL"), QStringLiteral("Code ouvrage destination"), 149,
               Qt::AlignLeft);
    // The dated-only amounts and the technical fields stay in the query but are not shown.
    hideColumns(q, {"CODE_CONNEXION", "MASSE", "SICCITE", "VOLUME", "CONCENTRATION", "SAISIE", "NATURE_FLUX",
                    "TYPE_OUVRAGE_AVAL"});
}

void TFicheSaisieBoue365::ClearField()
{
    // The code fields keep what they show.
    for (Line& l : Lines) {
        showNumber(l.MatiereSeche, 0);
        showNumber(l.ProportionMatiereSeche, 0);
    }
}

// Fills a value-initialised YearlyLines by index. The proportion comes from the computed edit, as
// the last recompute left it.
YearlyLines TFicheSaisieBoue365::readLines() const
{
    YearlyLines lines{};
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Lines[i].code)
            lines[i].code = Lines[i].code->text();
        lines[i].matiereSeche = Lines[i].MatiereSeche->FloatOf();
        lines[i].proportion = Lines[i].ProportionMatiereSeche->FloatOf();
    }
    return lines;
}

// Recomputes the shares through showShares only in the entry state. The member pointers say which
// edit holds the dry matter and which the share.
void TFicheSaisieBoue365::ValuesExit()
{
    if (!listState())
        showShares(Lines, &Line::MatiereSeche, &Line::ProportionMatiereSeche);
}

void TFicheSaisieBoue365::Scroll()
{
    ClearField();
    // A row dated 31/12/2018 gives 2018. With no row the current year is used.
    const int year =
        hasRow() ? LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime().date().year() : QDate::currentDate().year();
    UpDownAnnee->SetPosition(year);
    const YearlyRows rows = m_journal.readYear(year);
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        // A kind with no stored row for the year keeps 0 in its numbers. Its code edit keeps
        // whatever text it already had, because ClearField leaves codes alone.
        if (!rows.present[i])
            continue;
        if (Lines[i].code)
            Lines[i].code->setText(rows.lines[i].code);
        showNumber(Lines[i].MatiereSeche, rows.lines[i].matiereSeche);
        showNumber(Lines[i].ProportionMatiereSeche, rows.lines[i].proportion);
    }
}

void TFicheSaisieBoue365::Ajouter()
{
    SetState(false);
    m_former.reset();
    // A new entry defaults to the current year. The codes come from the journal defaults by index.
    UpDownAnnee->SetPosition(QDate::currentDate().year());
    ClearField();
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].code)
            Lines[i].code->setText(m_journal.defaults()[i]);
    SaisieAnnee->setFocus();
}

void TFicheSaisieBoue365::Modifier()
{
    if (!rowEditable())
        return;
    SetState(false);
    // Takes the year that Scroll set from the row. The user may change the up-down afterwards, and
    // validate gets both years.
    m_former = UpDownAnnee->Position();
    Lines[0].MatiereSeche->setFocus();
}

void TFicheSaisieBoue365::BoutonValiderClick()
{
    BoutonValider->setFocus();
    ValuesExit();
    const int year = UpDownAnnee->Position();
    // Passes a year, not a date.
    const Validation v = m_journal.validate(year, readLines(), m_former);
    if (refused(v, Lines[0].MatiereSeche, Lines[0].code, SaisieAnnee))
        return;
    SetState(true);
    if (m_former)
        showSaved(year, {QStringLiteral("DATE_DEBUT"), QStringLiteral("NATURE_FLUX")},
                  {YearlySludgeJournal::yearDate(year), QString::fromLatin1(flux::Sludge)});
    else
        showSaved(year);
}

void TFicheSaisieBoue365::Supprimer()
{
    if (!rowEditable())
        return;
    // The row's DATE_DEBUT is confirmed and removed as it is stored.
    const QDateTime date = LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime();
    if (!confirmDateDeletion(date))
        return;
    m_journal.remove(date);
    showDeleted();
}

// Same as the plant's constructors, except that collectionSystem is true.
TFicheSaisieBoue365Res::TFicheSaisieBoue365Res(QWidget* aOwner, const QString& aStep,
                                               JournalComputations computations)
    : TFicheSaisieBoue365(aOwner, aStep, true, 0, std::move(computations))
{
}

TFicheSaisieBoue365Res::TFicheSaisieBoue365Res(QWidget* aOwner, const QString& aStep, int aAnnee,
                                               JournalComputations computations)
    : TFicheSaisieBoue365(aOwner, aStep, true, aAnnee, std::move(computations))
{
}

} // namespace quendal
