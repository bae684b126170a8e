/*
 * Builds and drives the dated sludge entry window. The entry grid has one row per dated
 * destination kind, and the list of stored rows sits above it. All constructors of both classes
 * end in the protected one, where the collection-system flag only changes the work passed to
 * workOf. Values go from the edits into DatedLines through readLines, through computeDatedShares
 * in ValuesExit, and back to the edits through showLines or showNumber. Scroll reloads the entry
 * for the current list row. Ajouter and Modifier switch to the entry state and set m_former, which
 * BoutonValiderClick hands to validate so it can tell an addition from a change.
 */
#include "journal/ui/SaisieBoue.h"

#include "journal/ui/JournalFields.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace quendal {

using namespace journal;

// Delegates with collectionSystem false and a year of 0, so no starting year filter is set.
TFicheSaisieBoue::TFicheSaisieBoue(QWidget* aOwner, const QString& aStep, JournalComputations computations)
    : TFicheSaisieBoue(aOwner, aStep, false, 0, std::move(computations))
{
}

TFicheSaisieBoue::TFicheSaisieBoue(QWidget* aOwner, const QString& aStep, int aAnnee,
                                   JournalComputations computations)
    : TFicheSaisieBoue(aOwner, aStep, false, aAnnee, std::move(computations))
{
}

// Both classes' constructors end here. The flag selects the plant's or the collection system's
// work through workOf, and the base gets the journal computations by move.
TFicheSaisieBoue::TFicheSaisieBoue(QWidget* aOwner, const QString& aStep, bool collectionSystem, int aAnnee,
                                   JournalComputations computations)
    : TJournalWindow(aOwner, Options{}, dataConnection(), workOf(dataConnection(), aStep, collectionSystem),
                     std::move(computations))
{
    // The entry widgets are created before the list is opened.
    buildEntry();
    resize(936, 638);
    // A year of 0 or less, as the year-less constructors pass, gives no starting filter; aAnnee
    // 2015 starts the filter on 2015.
    openList(m_journal.list(), aAnnee > 0 ? std::optional<int>(aAnnee) : std::nullopt);
}

// Row 0 holds the group headings and row 1 the column headings, so kind i sits on row i + 2.
// Column 0 is the caption and column 1 the receiving code. Columns 2 to 4 are solid, 5 to 7
// liquid, and 8 to 9 dry matter, which matches the heading spans (column 2 over 3, 5 over 3, 8
// over 2).
void TFicheSaisieBoue::buildEntry()
{
    QWidget* g = GroupeSaisie;
    LabelDateDebut = new QLabel(QStringLiteral("Date"), g);
    DateDebut = entryDatePicker(g, QStringLiteral("DateDebut"));
    LabelDateDebut->setBuddy(DateDebut);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Group headings over the columns, then the columns' headings.
    grid->addWidget(heading(g, QStringLiteral("Solide")), 0, 2, 1, 3);
    grid->addWidget(heading(g, QStringLiteral("Liquide")), 0, 5, 1, 3);
    grid->addWidget(heading(g, QStringLiteral("Matière sèche")), 0, 8, 1, 2);
    // The nine titles fill columns 1 to 9 in turn, so their order must match the order in which
    // the edits are placed below.
    const char* titles[] = {"Code SANDRE", "Masse (t)", "Siccité (%)", "%", "Volume (m3)", "Conc. (g/l)", "%", "t", "%"};
    for (int c = 0; c < 9; ++c)
        grid->addWidget(heading(g, QString::fromUtf8(titles[c])), 1, c + 1);

    for (std::size_t i = 0; i < kDatedSludgeKinds.size(); ++i) {
        const DestinationKind& k = kDatedSludgeKinds[i];
        const QString suffix = QString::fromLatin1(k.suffix);
        Line& l = Lines[i];
        l.label = new QLabel(QString::fromUtf8(k.caption), g);
        // An empty codeField leaves l.code null, and every later use of code checks for that.
        if (*k.codeField)
            l.code = receivingCode(g, QString::fromLatin1(k.codeField));
        // Each object name joins a field prefix to the kind's suffix, so every kind's edits get
        // distinct names.
        l.Masse = enteredNumber(g, QStringLiteral("Masse") + suffix);
        l.Siccite = enteredNumber(g, QStringLiteral("Siccite") + suffix);
        // The shares and the dry matter are computed edits. Only the four entered edits below are
        // connected to ValuesExit.
        l.ProportionSolide = computedNumber(g, QStringLiteral("ProportionSolide") + suffix);
        l.Volume = enteredNumber(g, QStringLiteral("Volume") + suffix);
        l.Concentration = enteredNumber(g, QStringLiteral("Concentration") + suffix);
        l.ProportionLiquide = computedNumber(g, QStringLiteral("ProportionLiquide") + suffix);
        l.MatiereSeche = computedNumber(g, QStringLiteral("MatiereSeche") + suffix);
        l.ProportionMatiereSeche = computedNumber(g, QStringLiteral("ProportionMatiereSeche") + suffix);
        // Skips the two heading rows.
        const int row = int(i) + 2;
        grid->addWidget(l.label, row, 0);
        if (l.code)
            grid->addWidget(l.code, row, 1);
        int column = 2;
        // Fills columns 2 to 9 in this order, matching the titles after the code heading.
        for (TEnhancedEdit* e : {l.Masse, l.Siccite, l.ProportionSolide, l.Volume, l.Concentration,
                                 l.ProportionLiquide, l.MatiereSeche, l.ProportionMatiereSeche})
            grid->addWidget(e, row, column++);
        // Each entered field leaves through ValuesExit, before it formats
        // itself.
        for (TEnhancedEdit* e : {l.Masse, l.Siccite, l.Volume, l.Concentration})
            connect(e, &TEnhancedEdit::exited, this, guardedSlot(this, [this] { ValuesExit(); }));
    }
    // Only the caption column stretches, so any extra width goes to the labels.
    grid->setColumnStretch(0, 1);

    stackEntry(g, {LabelDateDebut, DateDebut}, grid);

    // The tab order: the date, then each line from its code to its last
    // entered field.
    QWidget* previous = DateDebut;
    // The chain leaves out computed edits. A line without a code edit skips that slot and links
    // straight from the previous entered field.
    for (const Line& l : Lines)
        for (QWidget* w : {static_cast<QWidget*>(l.code), static_cast<QWidget*>(l.Masse),
                           static_cast<QWidget*>(l.Siccite), static_cast<QWidget*>(l.Volume),
                           static_cast<QWidget*>(l.Concentration)}) {
            if (!w)
                continue;
            setTabOrder(previous, w);
            previous = w;
        }
}

// Sets up the list grid over LaRequete: date, the four entered amounts, dry matter, destination
// label and downstream code, each with its width, alignment and display format.
void TFicheSaisieBoue::listOpened()
{
    db::Query* q = LaRequete;
    const auto right = Qt::AlignRight;
    const QString amount = QStringLiteral("#,###,##0.00");
    listColumn(q, GrilleMesure, QStringLiteral("DATE_DEBUT"), QStringLiteral("Date"), 80, Qt::AlignHCenter,
               QStringLiteral("DD/MM/YYYY"));
    listColumn(q, GrilleMesure, QStringLiteral("MASSE"), QStringLiteral("Masse (t)"), 85, right, amount);
    listColumn(q, GrilleMesure, QStringLiteral("SICCITE"), QStringLiteral("Siccité (%)"), 85, right, amount);
    listColumn(q, GrilleMesure, QStringLiteral("VOLUME"), QStringLiteral("Volume (m3)"), 85, right, amount);
    listColumn(q, GrilleMesure, QStringLiteral("CONCENTRATION"), QStringLiteral("Concent. (g/l)"), 85, right, amount);
    listColumn(q, GrilleMesure, QStringLiteral("MS"), QStringLiteral("Matière sèche (t)"), 105, right, amount);
    listColumn(q, GrilleMesure, QStringLiteral("LIBELLE"), QStringLiteral("Destination"), 198, Qt::AlignLeft);
    listColumn(q, GrilleMesure, QStringLiteral("CODE_OUVRAGE_AVAL"), QStringLiteral("Code ouvrage destination"), 149,
               Qt::AlignLeft);
    // These query fields stay in the query but are not shown in the grid.
    hideColumns(q, {"CODE_CONNEXION", "SAISIE", "NATURE_FLUX", "TYPE_OUVRAGE_AVAL"});
}

// Empties every code and writes 0 to all eight numbers of each line, the computed ones included.
void TFicheSaisieBoue::ClearField()
{
    for (Line& l : Lines) {
        if (l.code)
            l.code->clear();
        for (TEnhancedEdit* e : {l.Masse, l.Siccite, l.ProportionSolide, l.Volume, l.Concentration,
                                 l.ProportionLiquide, l.MatiereSeche, l.ProportionMatiereSeche})
            showNumber(e, 0);
    }
}

// Copies each line's edits into the DatedLine at the same index, so index i names the same kind on
// both sides. The result is value-initialised, so a kind without a code edit keeps an empty code.
DatedLines TFicheSaisieBoue::readLines() const
{
    DatedLines lines{};
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const Line& f = Lines[i];
        DatedLine& l = lines[i];
        if (f.code)
            l.code = f.code->text();
        l.masse = f.Masse->FloatOf();
        l.siccite = f.Siccite->FloatOf();
        l.proportionSolide = f.ProportionSolide->FloatOf();
        l.volume = f.Volume->FloatOf();
        l.concentration = f.Concentration->FloatOf();
        l.proportionLiquide = f.ProportionLiquide->FloatOf();
        l.matiereSeche = f.MatiereSeche->FloatOf();
        l.proportionMatiereSeche = f.ProportionMatiereSeche->FloatOf();
    }
    return lines;
}

// Does the reverse of readLines, index by index. f is a const reference to a Line of pointers, so
// the edits it points to can still be written.
void TFicheSaisieBoue::showLines(const DatedLines& lines)
{
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const Line& f = Lines[i];
        const DatedLine& l = lines[i];
        if (f.code)
            f.code->setText(l.code);
        showNumber(f.Masse, l.masse);
        showNumber(f.Siccite, l.siccite);
        showNumber(f.ProportionSolide, l.proportionSolide);
        showNumber(f.Volume, l.volume);
        showNumber(f.Concentration, l.concentration);
        showNumber(f.ProportionLiquide, l.proportionLiquide);
        showNumber(f.MatiereSeche, l.matiereSeche);
        showNumber(f.ProportionMatiereSeche, l.proportionMatiereSeche);
    }
}

// In the list state the fields show a stored row and are left as they are. Otherwise every line is
// read, computeDatedShares fills in the computed members, and only the four computed edits are
// written back, so the entered edits are not rewritten here.
void TFicheSaisieBoue::ValuesExit()
{
    if (listState())
        return;
    DatedLines lines = readLines();
    computeDatedShares(lines);
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        showNumber(Lines[i].MatiereSeche, lines[i].matiereSeche);
        showNumber(Lines[i].ProportionSolide, lines[i].proportionSolide);
        showNumber(Lines[i].ProportionLiquide, lines[i].proportionLiquide);
        showNumber(Lines[i].ProportionMatiereSeche, lines[i].proportionMatiereSeche);
    }
}

// Joins the picked day to m_time. A modified row therefore keeps its stored time of day, and a new
// one gets midnight.
QDateTime TFicheSaisieBoue::entryDate() const
{
    return db::naiveDateTime(DateDebut->date(), m_time);
}

// Without a row the entry shows today at midnight with empty fields. With a row it shows the row's
// DATE_DEBUT and the lines the journal holds for that exact date and time.
void TFicheSaisieBoue::Scroll()
{
    ClearField();
    if (!hasRow()) {
        DateDebut->setDate(QDate::currentDate());
        m_time = QTime(0, 0);
        return;
    }
    const QDateTime date = LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime();
    DateDebut->setDate(date.date());
    m_time = date.time();
    showLines(m_journal.readDate(date));
}

// Resetting m_former marks an addition. The receiving codes are preset from the journal defaults
// by kind index.
void TFicheSaisieBoue::Ajouter()
{
    SetState(false);
    m_former.reset();
    DateDebut->setDate(QDate::currentDate());
    m_time = QTime(0, 0);
    ClearField();
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].code)
            Lines[i].code->setText(m_journal.defaults()[i]);
    DateDebut->setFocus();
}

// Rows that rowEditable refuses cannot be modified.
void TFicheSaisieBoue::Modifier()
{
    if (!rowEditable())
        return;
    SetState(false);
    // Keeps the row's full stored date and time. The user may then change the date, and
    // BoutonValiderClick hands both to validate.
    m_former = LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime();
    Lines[0].Masse->setFocus();
}

void TFicheSaisieBoue::BoutonValiderClick()
{
    // The field being left finishes first (the shares, its own format).
    BoutonValider->setFocus();
    // Recomputes the shares in the entry state, so the computed values sent to validate match the
    // entered ones whichever field had focus.
    ValuesExit();
    const QDateTime date = entryDate();
    const Validation v = m_journal.validate(date, readLines(), m_former);
    // On refusal the window stays in the entry state with everything typed. The three widgets
    // given are the focus candidates that refused chooses from.
    if (refused(v, Lines[0].Masse, Lines[1].code, DateDebut))
        return;
    SetState(true);
    // A modification also passes the saved row's DATE_DEBUT and the sludge NATURE_FLUX, while an
    // addition passes only the year.
    if (m_former)
        showSaved(date.date().year(), {QStringLiteral("DATE_DEBUT"), QStringLiteral("NATURE_FLUX")},
                  {date, QString::fromLatin1(flux::Sludge)});
    else
        showSaved(date.date().year());
}

void TFicheSaisieBoue::Supprimer()
{
    if (!rowEditable())
        return;
    // The whole entry is removed by the row's DATE_DEBUT once the date is confirmed.
    const QDateTime date = LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime();
    if (!confirmDateDeletion(date))
        return;
    m_journal.remove(date);
    showDeleted();
}

// Same as the plant's constructors, except that collectionSystem is true.
TFicheSaisieBoueRes::TFicheSaisieBoueRes(QWidget* aOwner, const QString& aStep, JournalComputations computations)
    : TFicheSaisieBoue(aOwner, aStep, true, 0, std::move(computations))
{
}

TFicheSaisieBoueRes::TFicheSaisieBoueRes(QWidget* aOwner, const QString& aStep, int aAnnee,
                                         JournalComputations computations)
    : TFicheSaisieBoue(aOwner, aStep, true, aAnnee, std::move(computations))
{
}

} // namespace quendal
