/*
 * Builds the collection-system tab, which lists the measuring points' daily overflow records and
 * sums them up for the period. The records can be filtered by plant size class, point, DO type,
 * weather status and overflow state. filter() turns the widgets' state into a CollectionFilter.
 * DoRefreshOnglet8 hands that filter both to the grid's statement and to collectionSummary, so the
 * list and its ten summary boxes share one filter. The rain, declassification and recompute
 * buttons act on the current row's key from currentDay. Each written change passes through
 * changed, which asks the window to recompute and reloads on the same day.
 */
#include "consultation/ui/PageDeversementA1.h"

#include "consultation/core/Actions.h"
#include "consultation/ui/DetailPluvio.h"
#include "consultation/ui/Grids.h"
#include "consultation/ui/Legendes.h"
#include "engine/results/CalcLog.h"
#include "engine/results/ResultSteps.h"
#include "plant/ui/FormHelpers.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// The numeric columns VALEUR, CONC, FLUX and TPS display with this format.
const QString kFormat = QStringLiteral("#,###,##0.00");

const std::vector<GridColumn> kColumns{
    {QStringLiteral("DATE_MESURE"), QStringLiteral("Date"), 82, Qt::AlignCenter},
    {QStringLiteral("PMO_LIBELLE"), QStringLiteral("Point de mesure"), 219, Qt::AlignLeft},
    {QStringLiteral("VALEUR"), QStringLiteral("Volume moyen journalier (m3/j)"), 90, Qt::AlignRight},
    {QStringLiteral("TPS"), QStringLiteral("Temps de deversement (min)"), 80, Qt::AlignRight},
    {QStringLiteral("CONC"), QStringLiteral("Concentration (mg/l)"), 90, Qt::AlignRight},
    {QStringLiteral("FLUX"), QStringLiteral("Flux moyen journalier (kg/j)"), 80, Qt::AlignRight},
    {QStringLiteral("LIB_FINA"), QStringLiteral("Finalité"), 140, Qt::AlignLeft},
    // Wide enough for the labels of the codes an administrator sets.
    {QStringLiteral("LIB_PLUIE"), QStringLiteral("Temps de pluie"), 95, Qt::AlignCenter},
    {QStringLiteral("LIB_DEVERS"), QStringLiteral("Jour de déversement"), 95, Qt::AlignCenter},
};

// The ten captions follow the order of the ten texts from summaryTexts, index for index.
const char* const kCaptions[] = {"Année",
                                 "Nombre d'année de mesure",
                                 "Volume déversé",
                                 "% Volume déversé",
                                 "Flux déversé",
                                 "% Flux déversé",
                                 "DO avec devers >= 20 j/an",
                                 "DO avec devers < 20 j/an",
                                 "Nbr. Jours dev. Temps sec",
                                 "Nbr. Dev. Temps pluie"};

// The colour of a cell: a declassified day's state in yellow, every other
// cell by the day's weather.
QColor dayColour(const QString& field, const QString& pluie, const QString& devers)
{
    // The field comparison ignores case. A DEVERS starting with 'D' or 'R' turns only the
    // LIB_DEVERS cell yellow, overriding the weather colour there.
    if (field.compare(QLatin1String("LIB_DEVERS"), Qt::CaseInsensitive) == 0
        && (devers.startsWith(QLatin1Char('D')) || devers.startsWith(QLatin1Char('R'))))
        return QColor(255, 255, 0);
    // Only the first character of PLUIE counts. An empty PLUIE becomes a null QChar and falls to
    // default, whose invalid colour leaves the grid's own background.
    switch ((pluie.isEmpty() ? QChar() : pluie.at(0)).unicode()) {
    // 'N' takes the palette's base colour instead of leaving the cell untouched.
    case 'N': return QApplication::palette().color(QPalette::Base);
    case 'O': return QColor(204, 255, 204);
    case 'P': return QColor(255, 171, 171);
    case 'Q': return QColor(255, 204, 153);
    default: return {};
    }
}

QString dayText(const CollectionDayKey& day)
{
    // Only the date part is shown; the time of DATE_MESURE is dropped, for example "05/03/2021".
    return day.date.date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TPageDeversementA1::TPageDeversementA1(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    // The filters.
    auto* classes = new QGroupBox(QStringLiteral(" Taille "), this);
    CheckInf120 = new QCheckBox(QStringLiteral("< 120 kg DBO5/j"), classes);
    CheckInf600 = new QCheckBox(QStringLiteral("Entre 120 et 600 kg DBO5/j"), classes);
    CheckSup600 = new QCheckBox(QStringLiteral("> 600 kg DBO5/j"), classes);
    // At start the two upper size classes are checked and "< 120" is not, so the first load leaves
    // out classA.
    CheckInf600->setChecked(true);
    CheckSup600->setChecked(true);
    auto* c = new QVBoxLayout(classes);
    c->setContentsMargins(6, 2, 6, 2);
    c->setSpacing(0);
    c->addWidget(CheckInf120);
    c->addWidget(CheckInf600);
    c->addWidget(CheckSup600);

    SelectionPointMesureA1 =
        selectorCombo(this, 8, QStringLiteral("Choix du paramètre affiché"), w.header().pointsA1);
    BoutonTousA1 = new QPushButton(QStringLiteral("Tous"), this);
    QGroupBox* points = selectorGroup(this, QStringLiteral(" Point de mesure "), SelectionPointMesureA1, BoutonTousA1);

    // The current index of each of the three lists goes straight into the filter, so the order of
    // their items is part of the filter's meaning: 0 stands for "Tous".
    TypeDO = new QComboBox(this);
    TypeDO->addItems({QStringLiteral("Tous"), QStringLiteral("Unitaire/mixte"), QStringLiteral("Séparatif")});
    // This index also becomes f.weather, which summaryTexts receives as well, so the status list
    // shapes the summary texts.
    CheckSec = new QComboBox(this);
    CheckSec->addItems({QStringLiteral("Tous"), QStringLiteral("Temps sec"), QStringLiteral("Temps de pluie"),
                        QStringLiteral("Temps Sec (Calculé)"), QStringLiteral("Temps de pluie (Calculé)"),
                        QStringLiteral("Temps Sec (Utilisateur)"), QStringLiteral("Temps de pluie (Utilisateur)")});
    CheckDevers = new QComboBox(this);
    CheckDevers->addItems({QStringLiteral("Tous"), QStringLiteral("Oui"), QStringLiteral("Non"),
                           QStringLiteral("Déclassé (Oui)"), QStringLiteral("Déclassé (Non)")});
    auto* lists = new QGridLayout;
    lists->setVerticalSpacing(2);
    lists->addWidget(new QLabel(QStringLiteral("Type de DO"), this), 0, 0);
    lists->addWidget(TypeDO, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("Statut"), this), 1, 0);
    lists->addWidget(CheckSec, 1, 1);
    lists->addWidget(new QLabel(QStringLiteral("Jour de déversement"), this), 2, 0);
    lists->addWidget(CheckDevers, 2, 1);

    BoutonPluie = new QPushButton(QStringLiteral("Changement d'état jour de pluie"), this);
    BoutonDevers = new QPushButton(QStringLiteral("Déclassement déversement"), this);
    BoutonExportation2 = new QPushButton(QStringLiteral("Exportation"), this);
    BoutonLegende3 = new QPushButton(QStringLiteral("Légende"), this);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(2);
    actions->addWidget(BoutonLegende3);
    actions->addWidget(BoutonExportation2);
    actions->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(classes);
    top->addWidget(points, 1);
    top->addLayout(lists);
    top->addLayout(actions);

    // The list.
    GroupeDeversementA1 = new QGroupBox(QStringLiteral(" Gestion du système de collecte "), this);
    RequeteDeversementA1 = new db::Query(dataConnection(), QString(), this);
    DBToolsDeversA1 = new TDBToolsUni(this);
    GrilleDeversementA1 = consultationGrid(GroupeDeversementA1, RequeteDeversementA1, DBToolsDeversA1, 48, false);
    setGridColumns(GrilleDeversementA1, RequeteDeversementA1, kColumns);
    // DATE_MESURE is shown as "DD/MM/YYYY"; the numeric fields use kFormat.
    RequeteDeversementA1->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    for (const char* field : {"VALEUR", "CONC", "FLUX", "TPS"})
        RequeteDeversementA1->setDisplayFormat(QString::fromLatin1(field), kFormat);
    // A selected row keeps the highlight colour. Other cells take dayColour from the row's PLUIE
    // and DEVERS, and an invalid colour leaves the background as it is.
    GrilleDeversementA1->OnDrawColumnCell = [this](TEnhancedDBGrid::CellDrawContext& cell) {
        if (cell.selected)
            return; // the highlight colour
        const QColor colour =
            dayColour(cell.field, RequeteDeversementA1->value(cell.row, QStringLiteral("PLUIE")).toString(),
                      RequeteDeversementA1->value(cell.row, QStringLiteral("DEVERS")).toString());
        if (colour.isValid())
            cell.background = colour;
    };
    BoutonForcerRecalcul3 = new QPushButton(
        QStringLiteral("Recalcul pour le système de collecte et la période en cours"), GroupeDeversementA1);

    // The summary: the ten boxes two by two, each caption whole.
    auto* bilan = new QGridLayout;
    bilan->setHorizontalSpacing(4);
    bilan->setVerticalSpacing(2);
    auto* heading = new TEnhancedEdit(GroupeDeversementA1);
    makeDisplayOnly(heading);
    heading->setText(QStringLiteral("Bilan sur la période"));
    heading->SetEditAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    bilan->addWidget(heading, 0, 0, 1, 4);
    // Box i goes to row 1 + i/2 and to column pair (i%2)*2. For example, index 5, "% Flux
    // déversé", lands in row 3, columns 2 and 3, while row 0 holds the heading across all four
    // columns.
    for (int i = 0; i < 10; ++i) {
        auto* caption = new TEnhancedEdit(GroupeDeversementA1);
        makeDisplayOnly(caption);
        caption->setText(QString::fromUtf8(kCaptions[i]));
        // Each caption is as wide as its text plus 16, so it shows whole, and the cursor at 0
        // keeps its start in view.
        caption->setMinimumWidth(caption->fontMetrics().horizontalAdvance(caption->text()) + 16);
        caption->setCursorPosition(0);
        auto* value = new TEnhancedEdit(GroupeDeversementA1);
        makeDisplayOnly(value);
        value->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Value boxes are sized to a sample wide figure with its unit, "000 000 000,00 Kg de
        // DBO5".
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000 000 000,00 Kg de DBO5")));
        LabelBilanAnnee[size_t(i)] = caption;
        LabelBilanAnneeData[size_t(i)] = value;
        bilan->addWidget(caption, 1 + i / 2, (i % 2) * 2);
        bilan->addWidget(value, 1 + i / 2, (i % 2) * 2 + 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BoutonForcerRecalcul3);
    buttons->addWidget(BoutonPluie);
    buttons->addWidget(BoutonDevers);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(bilan);
    bottom->addStretch();

    auto* inner = new QVBoxLayout(GroupeDeversementA1);
    inner->setContentsMargins(4, 2, 4, 4);
    inner->addWidget(GrilleDeversementA1, 1);
    inner->addLayout(buttons);
    inner->addLayout(bottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addWidget(GroupeDeversementA1, 1);
    // Turning off autoDefault keeps Enter in the tab from pressing any of its buttons.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // A non-administrator may recompute only when GetAdmin2 holds, and can never change the rain
    // state.
    if (!GetAdmin()) {
        BoutonForcerRecalcul3->setEnabled(GetAdmin2());
        BoutonPluie->setEnabled(false);
    }
    // The declassification button starts disabled; RequeteDeversA1AfterScroll enables it once a
    // row is current.
    BoutonDevers->setEnabled(false);

    for (QCheckBox* box : {CheckInf120, CheckInf600, CheckSup600})
        connect(box, &QCheckBox::clicked, this, guardedSlot(&w, [this] { CheckDeversChange(); }));
    for (QComboBox* list : {TypeDO, CheckSec, CheckDevers})
        connect(list, &QComboBox::activated, this, guardedSlot(&w, [this] { CheckDeversChange(); }));
    connect(SelectionPointMesureA1, &QComboBox::activated, this, guardedSlot(&w, [this] {
                // TypeDO is enabled only when no point is selected, index -1. Its index still
                // enters the filter either way.
                TypeDO->setEnabled(SelectionPointMesureA1->currentIndex() < 0);
                DoRefreshOnglet8();
            }));
    connect(BoutonTousA1, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                SelectionPointMesureA1->setCurrentIndex(-1);
                TypeDO->setEnabled(true);
                DoRefreshOnglet8();
            }));
    // The declassification button is re-evaluated both on open and on each change of the current
    // row.
    connect(RequeteDeversementA1, &db::Dataset::opened, this, [this] { RequeteDeversA1AfterScroll(); });
    connect(RequeteDeversementA1, &db::Dataset::currentRowChanged, this, [this] { RequeteDeversA1AfterScroll(); });
    connect(GrilleDeversementA1, &QAbstractItemView::doubleClicked, this,
            guardedSlot(&w, [this] { GrilleDeversementA1DblClick(); }));
    connect(BoutonPluie, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonPluieClick(); }));
    connect(BoutonDevers, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonDeversClick(); }));
    connect(BoutonForcerRecalcul3, &QPushButton::clicked, this,
            guardedSlot(&w, [this] { BoutonForcerRecalcul3Click(); }));
    connect(BoutonExportation2, &QPushButton::clicked, this, guardedSlot(&w, [this] { BoutonExportation2Click(); }));
    connect(BoutonLegende3, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                TFicheLegendeRes legend(&window());
                legend.exec();
            }));
}

// A size class is in the filter when its box is checked. An empty point code leaves f.point unset,
// meaning all points; the three lists give their current indices.
CollectionFilter TPageDeversementA1::filter() const
{
    CollectionFilter f;
    f.classA = CheckInf120->isChecked();
    f.classB = CheckInf600->isChecked();
    f.classC = CheckSup600->isChecked();
    const QString point = selectedCode(SelectionPointMesureA1, window().header().pointsA1);
    if (!point.isEmpty())
        f.point = point.toInt();
    f.weather = CheckSec->currentIndex();
    f.typeDo = TypeDO->currentIndex();
    f.devers = CheckDevers->currentIndex();
    return f;
}

void TPageDeversementA1::DoRefreshOnglet8()
{
    TFicheConsultationAnalyse& w = window();
    const CollectionFilter f = filter();
    const Period period = w.period();
    // The boxes are cleared before the reload and refilled from the ten texts of summaryTexts.
    for (TEnhancedEdit* value : LabelBilanAnneeData)
        value->clear();
    setDefaultStatement(DBToolsDeversA1, RequeteDeversementA1, collectionDaysDefault(w.sySandre()));
    openStatement(RequeteDeversementA1, collectionDays(w.sySandre(), f, period));
    // The summary also takes the plant's step, besides the collection system's sySandre used for
    // the list.
    const CollectionSummary summary = collectionSummary(dataConnection(), w.step(), w.sySandre(), f, period);
    const std::array<QString, 10> texts = summaryTexts(summary, f.weather);
    for (size_t i = 0; i < texts.size(); ++i)
        LabelBilanAnneeData[i]->setText(texts[i]);
    // Clears this tab's own flag once the list and summary are loaded.
    w.flags().clear(RefreshOnglet8);
}

void TPageDeversementA1::CheckDeversChange()
{
    DoRefreshOnglet8();
}

void TPageDeversementA1::RequeteDeversA1AfterScroll()
{
    // The button needs all three: an administrator, an open query and a current row.
    BoutonDevers->setEnabled(GetAdmin() && RequeteDeversementA1->isOpen() && RequeteDeversementA1->currentRow() >= 0);
}

std::optional<CollectionDayKey> TPageDeversementA1::currentDay() const
{
    // With no open query or no current row there is no day to act on.
    if (!RequeteDeversementA1->isOpen() || RequeteDeversementA1->currentRow() < 0)
        return std::nullopt;
    // A day is identified by its point, its date and its finality.
    CollectionDayKey day;
    day.codePtm = currentValue(RequeteDeversementA1, QStringLiteral("CODE_PTM")).toInt();
    day.date = currentValue(RequeteDeversementA1, QStringLiteral("DATE_MESURE")).toDateTime();
    day.finalite = currentValue(RequeteDeversementA1, QStringLiteral("FINALITE")).toString();
    return day;
}

void TPageDeversementA1::reloadOn(const CollectionDayKey& day)
{
    DoRefreshOnglet8();
    // A reload drops the current position, so the row is found again by its three-field key.
    RequeteDeversementA1->locate({QStringLiteral("CODE_PTM"), QStringLiteral("DATE_MESURE"), QStringLiteral("FINALITE")},
                                 {day.codePtm, day.date, day.finalite});
}

void TPageDeversementA1::changed(const DayChangeOutcome& outcome, const CollectionDayKey& day)
{
    // Only a written change asks the window to recompute and reloads the list on the same day.
    if (outcome.written) {
        window().setDoCalc();
        guarded(&window(), [&] { reloadOn(day); });
    }
    // An error is shown whether or not something was written.
    if (!outcome.error.isEmpty())
        showActionError(outcome.error);
}

void TPageDeversementA1::BoutonPluieClick()
{
    const auto day = currentDay();
    // Admin rights are checked again here, whatever the button's state.
    if (!GetAdmin() || !day)
        return;
    const QString point = currentValue(RequeteDeversementA1, QStringLiteral("PMO_LIBELLE")).toString();
    const QString finalite = currentValue(RequeteDeversementA1, QStringLiteral("LIB_FINA")).toString();
    if (!ui::prompts().confirm(QStringLiteral("Changer l'état de la journée du %1\npour le point : %2\net la finalité %3 ?")
                                   .arg(dayText(*day), point, finalite)))
        return;
    WaitCursor wait;
    changed(changeRain(dataConnection(), *day, window().step(), window().period(), consultationComputations()), *day);
}

void TPageDeversementA1::BoutonDeversClick()
{
    const auto day = currentDay();
    if (!GetAdmin() || !day)
        return;
    const QString devers = currentValue(RequeteDeversementA1, QStringLiteral("DEVERS")).toString();
    const QString point = currentValue(RequeteDeversementA1, QStringLiteral("PMO_LIBELLE")).toString();
    const QString finalite = currentValue(RequeteDeversementA1, QStringLiteral("LIB_FINA")).toString();
    // A day that is not declassified gets a dialog whose comment goes to declassifyDay. A
    // declassified day is confirmed instead and passed to cancelDeclassification, which also
    // receives the step, the period and the computations.
    if (!isDeclassified(devers)) {
        TFicheDeclassement dialog(&window(), QStringLiteral("Déclassement de la valeur du point de mesure %1").arg(point),
                                  QStringLiteral("pour la journée du %1").arg(dayText(*day)),
                                  QStringLiteral("pour la finalite %1 ?").arg(finalite));
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString comment = dialog.comment();
        WaitCursor wait;
        changed(declassifyDay(dataConnection(), *day, devers, comment), *day);
        return;
    }
    if (!ui::prompts().confirm(
            QStringLiteral("Annulation du déclassement de la journée du %1\npour le point : %2\net la finalité %3 ?")
                .arg(dayText(*day), point, finalite)))
        return;
    WaitCursor wait;
    changed(cancelDeclassification(dataConnection(), *day, devers, window().step(), window().period(),
                                   consultationComputations()),
            *day);
}

void TPageDeversementA1::BoutonForcerRecalcul3Click()
{
    const Period p = window().period();
    {
        // ButtonBack is held over this scope, around the prompt, the computation and opening the
        // log, and is released before the reload.
        ButtonBack back(BoutonForcerRecalcul3);
        // The window is asked to recompute before the prompt, so it is asked whatever the answer.
        window().setDoCalc();
        // Asked before anything is written: No recomputes every day and
        // loses the users' changes.
        const bool keep = ui::prompts().confirm(QStringLiteral("Sauvegarder les modifications ?"));
        WaitCursor wait;
        // The answer to the prompt becomes the keep argument. The calculation log is opened right
        // after the computation.
        consultationComputations().networkDays(window().step(), p.debut, p.fin, keep, true);
        results::logOpener()(results::calcLogPath());
    }
    // The reload runs after the scope, once the wait cursor is gone.
    DoRefreshOnglet8();
}

void TPageDeversementA1::BoutonExportation2Click()
{
    // The export title carries the collection system's sySandre, and the office-suite choice comes
    // from the globals.
    DBToolsDeversA1->SetTitreExcel(QStringLiteral("Gestion du système de collecte  (%1)").arg(window().sySandre()));
    DBToolsDeversA1->OpenOffice = globals().DoOpenOffice;
    DBToolsDeversA1->Imprimer(true, false);
}

void TPageDeversementA1::GrilleDeversementA1DblClick()
{
    const auto day = currentDay();
    if (!day)
        return;
    // The detail dialog gets the current row's point, date and COMMENTAIRE, together with the
    // plant's step.
    TFicheDetailPluvio detail(&window(), day->codePtm, day->date,
                              currentValue(RequeteDeversementA1, QStringLiteral("COMMENTAIRE")).toString(),
                              window().step());
    detail.exec();
}

} // namespace quendal
