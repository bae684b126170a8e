/*
 * By-product entry window: a date, one of three natures (four when the collection system adds
 * MatiereCurage), a receiving plant code, and for each destination kind a mass with its computed
 * share. Lines is sized from kByProductKinds, so index i of Lines, entry.masses and
 * entry.proportions always refers to the same kind. Scroll reloads the form from the journal for
 * the current row's date and nature, Ajouter and Modifier enter the entry state with m_former
 * marking a change of an existing entry, and BoutonValiderClick recomputes the shares, validates
 * through the journal and returns to the list when accepted. m_time carries the row's time of day
 * so that a saved date keeps it.
 */
#include "journal/ui/SaisieSousProduit.h"

#include "journal/ui/JournalFields.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

using namespace journal;

TFicheSaisieSousProduit::TFicheSaisieSousProduit(QWidget* aOwner, const QString& aStep,
                                                 JournalComputations computations)
    : TFicheSaisieSousProduit(aOwner, aStep, false, std::move(computations))
{
}

TFicheSaisieSousProduit::TFicheSaisieSousProduit(QWidget* aOwner, const QString& aStep, bool collectionSystem,
                                                 JournalComputations computations)
    : TJournalWindow(aOwner, Options{}, dataConnection(), workOf(dataConnection(), aStep, collectionSystem),
                     std::move(computations))
{
    buildEntry(collectionSystem);
    DBTools->SetMapField({QStringLiteral("C.LIBELLE=DESTINATION"), QStringLiteral("D.LIBELLE=NATURE")});
    resize(936, 558);
    openList(m_journal.list());
}

void TFicheSaisieSousProduit::buildEntry(bool collectionSystem)
{
    QWidget* g = GroupeSaisie;
    LabelDateDebut = new QLabel(QStringLiteral("Date"), g);
    DateDebut = entryDatePicker(g, QStringLiteral("DateDebut"));
    LabelDateDebut->setBuddy(DateDebut);
    HuilleGraisse = new QRadioButton(QStringLiteral("Huile et graisse"), g);
    Sable = new QRadioButton(QStringLiteral("Sables"), g);
    RefusDegrillage = new QRadioButton(QStringLiteral("Refus de dégrillage"), g);
    // MatiereCurage is null for a plant, and each later use of it checks for that.
    MatiereCurage = collectionSystem ? new QRadioButton(QStringLiteral("Matières de curage"), g) : nullptr;
    HuilleGraisse->setChecked(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->addWidget(heading(g, QStringLiteral("Masse (t)")), 0, 2);
    grid->addWidget(heading(g, QStringLiteral("%")), 0, 3);
    CodeStationAssainissement = receivingCode(g, QStringLiteral("CodeStationAssainissement"));
    SetTag(CodeStationAssainissement, 6);
    // The tab chain through the masses starts after the last nature button.
    QWidget* previous = MatiereCurage ? MatiereCurage : RefusDegrillage;
    setTabOrder(DateDebut, HuilleGraisse);
    setTabOrder(HuilleGraisse, Sable);
    setTabOrder(Sable, RefusDegrillage);
    if (MatiereCurage)
        setTabOrder(RefusDegrillage, MatiereCurage);
    // The code field goes in column 1 of the row of the kind that indexOfKind finds for "4".
    const int plantKind = indexOfKind(kByProductKinds, QStringLiteral("4"));
    for (std::size_t i = 0; i < kByProductKinds.size(); ++i) {
        const DestinationKind& k = kByProductKinds[i];
        const QString suffix = QString::fromLatin1(k.suffix);
        Line& l = Lines[i];
        l.label = new QLabel(QString::fromUtf8(k.caption), g);
        l.Masse = enteredNumber(g, QStringLiteral("Masse") + suffix);
        l.ProportionSolide = computedNumber(g, QStringLiteral("ProportionSolide") + suffix);
        // Row 0 holds the headings, so kind i sits on row i + 1.
        const int row = int(i) + 1;
        grid->addWidget(l.label, row, 0);
        if (int(i) == plantKind)
            grid->addWidget(CodeStationAssainissement, row, 1);
        grid->addWidget(l.Masse, row, 2);
        grid->addWidget(l.ProportionSolide, row, 3);
        // Leaving a mass recomputes every share.
        connect(l.Masse, &TEnhancedEdit::exited, this, guardedSlot(this, [this] { ValuesExit(); }));
        setTabOrder(previous, l.Masse);
        previous = l.Masse;
    }
    // The receiving plant code comes last in the tab order, after every mass.
    setTabOrder(previous, CodeStationAssainissement);
    grid->setColumnStretch(0, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(LabelDateDebut);
    top->addWidget(DateDebut);
    top->addSpacing(12);
    // The null MatiereCurage of a plant is skipped.
    for (QRadioButton* r : {HuilleGraisse, Sable, RefusDegrillage, MatiereCurage})
        if (r)
            top->addWidget(r);
    top->addStretch();
    auto* layout = new QVBoxLayout(g);
    layout->addLayout(top);
    layout->addLayout(grid);
}

QString TFicheSaisieSousProduit::GetNatureFlux() const
{
    if (HuilleGraisse->isChecked())
        return QString::fromLatin1(flux::OilAndGrease);
    if (Sable->isChecked())
        return QString::fromLatin1(flux::Sand);
    // With no MatiereCurage, screenings is also the fallback when no button is checked; with it,
    // that case gives cleaning.
    if (RefusDegrillage->isChecked() || !MatiereCurage)
        return QString::fromLatin1(flux::Screenings);
    return QString::fromLatin1(flux::Cleaning);
}

void TFicheSaisieSousProduit::checkNature(const QString& nature)
{
    // An unknown nature checks MatiereCurage when it exists, otherwise RefusDegrillage.
    if (nature == QLatin1String(flux::OilAndGrease))
        HuilleGraisse->setChecked(true);
    else if (nature == QLatin1String(flux::Sand))
        Sable->setChecked(true);
    else if (nature == QLatin1String(flux::Screenings) || !MatiereCurage)
        RefusDegrillage->setChecked(true);
    else
        MatiereCurage->setChecked(true);
}

void TFicheSaisieSousProduit::listOpened()
{
    db::Query* q = LaRequete;
    // Masses and proportions share this three-decimal format.
    const QString amount = QStringLiteral("#,###,##0.000");
    listColumn(q, GrilleMesure, QStringLiteral("DATE_DEBUT"), QStringLiteral("Date"), 110, Qt::AlignHCenter,
               QStringLiteral("DD/MM/YYYY"));
    listColumn(q, GrilleMesure, QStringLiteral("VAL_CARACT"), QStringLiteral("Valeur (t)"), 110, Qt::AlignRight,
               amount);
    listColumn(q, GrilleMesure, QStringLiteral("PROPORTION"), QStringLiteral("Proportion (%)"), 110, Qt::AlignRight,
               amount);
    listColumn(q, GrilleMesure, QStringLiteral("NATURE"), QStringLiteral("Nature du flux"), 146, Qt::AlignLeft);
    listColumn(q, GrilleMesure, QStringLiteral("DESTINATION"), QStringLiteral("Destination"), 250, Qt::AlignLeft);
    listColumn(q, GrilleMesure, QStringLiteral("CODE_OUVRAGE_AVAL"), QStringLiteral("Code ouvrage destination"), 149,
               Qt::AlignLeft);
    // NATURE_FLUX stays in the query, hidden, because Scroll, Modifier and Supprimer read it as
    // part of the row's key.
    hideColumns(q, {"CODE_CONNEXION", "SAISIE", "NATURE_FLUX", "TYPE_OUVRAGE_AVAL"});
}

void TFicheSaisieSousProduit::ClearField()
{
    // Empties the code and sets every mass and share to 0.
    CodeStationAssainissement->clear();
    for (Line& l : Lines) {
        showNumber(l.Masse, 0);
        showNumber(l.ProportionSolide, 0);
    }
}

void TFicheSaisieSousProduit::ValuesExit()
{
    // Shares are recomputed only in the entry state, from each line's Masse into its
    // ProportionSolide.
    if (!listState())
        showShares(Lines, &Line::Masse, &Line::ProportionSolide);
}

void TFicheSaisieSousProduit::Scroll()
{
    // Clearing first ensures no value from the previous row survives.
    ClearField();
    // With no row, the form shows today at midnight with the first nature.
    if (!hasRow()) {
        DateDebut->setDate(QDate::currentDate());
        m_time = QTime(0, 0);
        HuilleGraisse->setChecked(true);
        return;
    }
    const QDateTime date = LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime();
    const QString nature = LaRequete->field(QStringLiteral("NATURE_FLUX")).toString();
    DateDebut->setDate(date.date());
    // The time of day is kept so that saving writes back the row's exact date-time.
    m_time = date.time();
    checkNature(nature);
    // The journal reads the entry by date and nature into arrays aligned with Lines.
    const ByProductEntry entry = m_journal.readEntry(date, nature);
    CodeStationAssainissement->setText(entry.code);
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        showNumber(Lines[i].Masse, entry.masses[i]);
        showNumber(Lines[i].ProportionSolide, entry.proportions[i]);
    }
}

void TFicheSaisieSousProduit::Ajouter()
{
    SetState(false);
    // A new entry gets the journal's default date and code, at midnight, with every value at 0.
    m_former.reset();
    DateDebut->setDate(m_journal.defaultDate());
    m_time = QTime(0, 0);
    HuilleGraisse->setChecked(true);
    ClearField();
    CodeStationAssainissement->setText(m_journal.defaultCode());
    DateDebut->setFocus();
}

void TFicheSaisieSousProduit::Modifier()
{
    // Rows rowEditable rejects cannot be modified or deleted.
    if (!rowEditable())
        return;
    SetState(false);
    // The former date and nature are what the save replaces.
    m_former = std::pair{LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime(),
                         LaRequete->field(QStringLiteral("NATURE_FLUX")).toString()};
    Lines[0].Masse->setFocus();
}

void TFicheSaisieSousProduit::BoutonValiderClick()
{
    BoutonValider->setFocus();
    // Recomputing here keeps the shares in step with the masses even if no mass was left before
    // validating.
    ValuesExit();
    ByProductEntry entry;
    entry.date = db::naiveDateTime(DateDebut->date(), m_time);
    entry.nature = GetNatureFlux();
    entry.code = CodeStationAssainissement->text();
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        entry.masses[i] = Lines[i].Masse->FloatOf();
        entry.proportions[i] = Lines[i].ProportionSolide->FloatOf();
    }
    const Validation v = m_journal.validate(entry, m_former);
    // refused gets the three controls it may focus and returns true when the journal's validation
    // failed, leaving the window in the entry state.
    if (refused(v, Lines[0].Masse, CodeStationAssainissement, DateDebut))
        return;
    SetState(true);
    // A modified entry is found again by its date-time and nature.
    if (m_former)
        showSaved(entry.date.date().year(), {QStringLiteral("DATE_DEBUT"), QStringLiteral("NATURE_FLUX")},
                  {entry.date, entry.nature});
    else
        showSaved(entry.date.date().year());
}

void TFicheSaisieSousProduit::Supprimer()
{
    if (!rowEditable())
        return;
    const QDateTime date = LaRequete->field(QStringLiteral("DATE_DEBUT")).toDateTime();
    const QString nature = LaRequete->field(QStringLiteral("NATURE_FLUX")).toString();
    // The confirmation names the nature by its NATURE label and gives the date as dd/MM/yyyy.
    if (!ui::prompts().confirm(QStringLiteral("Suppression de la nature de flux : %1 du %2 ?")
                                   .arg(LaRequete->field(QStringLiteral("NATURE")).toString(),
                                        date.date().toString(QStringLiteral("dd/MM/yyyy")))))
        return;
    m_journal.remove(date, nature);
    showDeleted();
}

TFicheSaisieSousProduitRes::TFicheSaisieSousProduitRes(QWidget* aOwner, const QString& aStep,
                                                       JournalComputations computations)
    : TFicheSaisieSousProduit(aOwner, aStep, true, std::move(computations))
{
}

} // namespace quendal
