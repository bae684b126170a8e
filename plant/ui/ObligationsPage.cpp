/*
 * A plant card tab that edits two year-filtered grids: the plant's yearly dimensions (a
 * HistStepDataset) and its local obligations (a query). It also holds the collection-system
 * conformity type, its lock button and the A2 absence box. refresh() sets both filters from the
 * card's step and selected year and reopens them, and each dataset's opened signal reapplies
 * display formats and enables modify, delete and copy only for admins with rows. Button slots open
 * an editor, a copy dialog or a confirmation, write at once, widen the card's recalculation span
 * over the touched years, then rebuild and reselect the card's year list. The lock's state lives
 * in its button Tag, which updateConformityType combines with m_admin and m_hasSystem.
 */
#include "plant/ui/ObligationsPage.h"

#include "engine/results/Ar2015Obligations.h"
#include "engine/results/NationalObligations.h"
#include "plant/core/ObligationsTab.h"
#include "plant/ui/GridKeys.h"
#include "plant/ui/ObligationLocale.h"
#include "plant/ui/PeriodDialogs.h"
#include "plant/ui/PollutionProduite.h"
#include "plant/ui/Station.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/Protection.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/UpDown.h"
#include "toolkit/ui/WindowGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

using namespace plant;

namespace {

// The Tag is what the shared add/modify/delete slots read to tell 1 add, 2 modify and 0 delete
// apart. autoDefault is off so the button never becomes a default button pressed by Enter.
QPushButton* button(QWidget* parent, const QString& caption, const QString& hint, int tag)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    SetTag(b, tag);
    return b;
}

// Columns are fitted to the grid's width, so long titles wrap; callers pass a title height tall
// enough for the wrapped lines.
TEnhancedDBGrid* grid(QWidget* parent, db::Dataset* data, int titleHeight)
{
    auto* g = new TEnhancedDBGrid(parent);
    g->setDataset(data);
    g->SetBoldTitles(true);
    g->SetTitleRowHeight(titleHeight);
    g->SetAdjustColumnsWidth(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTag(g, KeepEnterTag);
    return g;
}

// Lower bound of a yearly range given to CalculObligationEur, e.g. 2019 gives 2019-01-01.
QDateTime firstDay(int year)
{
    return db::naiveDateTime(QDate(year, 1, 1));
}

// Upper bound of the same range, e.g. 2019 gives 2019-12-31, so one year's range covers that whole
// year.
QDateTime lastDay(int year)
{
    return db::naiveDateTime(QDate(year, 12, 31));
}

// The group of a grid with its buttons to the right.
QGroupBox* gridGroup(QWidget* parent, const QString& caption, TEnhancedDBGrid* g, std::initializer_list<QPushButton*> buttons)
{
    auto* group = new QGroupBox(caption, parent);
    g->setParent(group);
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons) {
        b->setParent(group);
        column->addWidget(b);
    }
    // The stretch keeps the buttons packed at the top of their column.
    column->addStretch();
    auto* row = new QHBoxLayout(group);
    // Only the grid stretches, so the button column keeps its natural width.
    row->addWidget(g, 1);
    row->addLayout(column);
    return group;
}

} // namespace

TObligationsPage::TObligationsPage(TFicheStation& card) : CardPage(card)
{
    RequeteHistStep = new HistStepDataset(dataConnection(), this);
    // The computed columns cost a percentile and a weekly mean per year:
    // they are filled only while this tab is the one shown.
    RequeteHistStep->computing = [this] { return this->card().currentPage() == PageValeurObligation; };
    // Created with no SQL; setLocalObligationsQuery gives it its text and parameters at each
    // refresh.
    RequeteObligationLocale = new db::Query(dataConnection(), QString(), this);

    // Three lines of title: the columns fitted to the width wrap them so.
    GrilleHistStep = grid(this, RequeteHistStep, 48);
    BoutonAjouteHistStep = button(this, QStringLiteral("Ajouter"), QStringLiteral("Insérer une nouvelle valeur"), 1);
    BoutonModifieHistStep = button(this, QStringLiteral("Modifier"), QStringLiteral("Modifier la valeur sélectionner"), 2);
    BoutonSupprimeHistStep = button(this, QStringLiteral("Supprimer"), QStringLiteral("Enlever la valeur sélectionnée"), 0);
    // This Tag is not read: the copy buttons have their own slots instead of the tag-dispatching
    // one.
    BoutonCopieHistStep = button(this, QStringLiteral("Copier"), QStringLiteral("Copier les valeurs"), 1);
    GroupeHistStep = gridGroup(this, QStringLiteral(" Dimensions et réglementation "), GrilleHistStep,
                               {BoutonAjouteHistStep, BoutonModifieHistStep, BoutonSupprimeHistStep, BoutonCopieHistStep});

    GrilleObligationLocale = grid(this, RequeteObligationLocale, 48);
    BoutonAjouteObligationLocale =
        button(this, QStringLiteral("Ajouter"), QStringLiteral("Insérer une nouvelle obligation locale"), 1);
    BoutonModifieObligationLocale =
        button(this, QStringLiteral("Modifier"), QStringLiteral("Modifier l'obligation locale sélectionnée"), 2);
    BoutonSupprimeObligationLocale =
        button(this, QStringLiteral("Supprimer"), QStringLiteral("Enlever l'obligation locale sélectionnée"), 0);
    BoutonCopieObligationLocale = button(this, QStringLiteral("Copier"), QStringLiteral("Copier les valeurs"), 1);
    // Its Tag is not read either; it is connected to BoutonNormeObligationLocaleClick directly.
    BoutonNormeObligationLocale =
        button(this, QStringLiteral("Récupération norme Ar 2015"),
               QStringLiteral("Récupération des normes à partir de l'arrêté du 21/07/2015 "), 0);
    GroupeObligationLocale = gridGroup(this, QStringLiteral(" Obligations locales "), GrilleObligationLocale,
                                       {BoutonAjouteObligationLocale, BoutonModifieObligationLocale,
                                        BoutonSupprimeObligationLocale, BoutonCopieObligationLocale,
                                        BoutonNormeObligationLocale});

    TypeCalcul = new QComboBox(this);
    TypeCalcul->setMinimumWidth(160);
    BoutonCALC_VAL = new QPushButton(QStringLiteral("Verrouillé"), this);
    BoutonCALC_VAL->setAutoDefault(false);
    CheckA2 = new QCheckBox(QStringLiteral("Absence de A2 certifiée dans le manuel d'Autosurveillance"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Conf. Syst. Collecte"), this));
    bottom->addWidget(TypeCalcul);
    bottom->addWidget(BoutonCALC_VAL);
    bottom->addSpacing(24);
    bottom->addWidget(CheckA2);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    // Both groups take stretch 1, so they share the height equally above the bottom row.
    layout->addWidget(GroupeHistStep, 1);
    layout->addWidget(GroupeObligationLocale, 1);
    layout->addLayout(bottom);

    // The display of the grids, set again at every opening.
    RequeteHistStep->setVisible(QStringLiteral("s_id"), false);
    const std::pair<const char*, const char*> histTitles[] = {
        {"annee_validite", "Année de validité"},
        {"a_pol_p", "Taille de l'agglo (EH)"},
        {"CBPO", "CBPO (EH)"},
        {"s_rej_sec", "Rejet direct temps sec (EH)"},
        {"s_cap_kg", "Capacité nominale (Kg de DBO5)"},
        {"s_cap_eh", "Capacité nominale (EH)"},
        {"s_debit_n", "Débit nominal (m3/j)"},
        {"PC95", "PC 95 (m3/j)"},
        {"ar_libelle", "Arrêté national"},
    };
    for (const auto& [field, title] : histTitles)
        RequeteHistStep->setDisplayLabel(QLatin1String(field), QString::fromUtf8(title));
    const std::pair<const char*, const char*> localTitles[] = {
        {"code_param", "Code SANDRE"},
        {"lib_long", "Paramètre"},
        {"annee_validite", "Année de validité"},
        {"r_elim_min", "Rend. d'élimin. min. (%)"},
        {"c_max_s", "Concent. max. en sortie (mg/l)"},
        {"c_redhib_s", "Concent. rédh. en sortie (mg/l)"},
        {"nb_mes_an", "Nombre de mesures"},
    };
    for (const auto& [field, title] : localTitles)
        RequeteObligationLocale->setDisplayLabel(QLatin1String(field), QString::fromUtf8(title));
    RequeteObligationLocale->setVisible(QStringLiteral("code_step"), false);
    GrilleHistStep->SetColumnAlignment(QStringLiteral("annee_validite"), Qt::AlignCenter);
    GrilleObligationLocale->SetColumnAlignment(QStringLiteral("annee_validite"), Qt::AlignCenter);
    GrilleObligationLocale->SetColumnAlignment(QStringLiteral("code_param"), Qt::AlignCenter);
    // opened fires after every reopen, so the formats and button states follow the rows just read.
    connect(RequeteHistStep, &db::Dataset::opened, this, [this] { RequeteHistStepAfterOpen(); });
    connect(RequeteObligationLocale, &db::Dataset::opened, this, [this] { RequeteObligationLocaleAfterOpen(); });

    // The plant's values as loaded by the card.
    const PlantGeneral& g = this->card().general();
    TypeCalcul->addItems(this->card().lists().typeCalcul.labels);
    TypeCalcul->setCurrentIndex(this->card().lists().typeCalcul.indexOf(g.S_CALC_CONF));
    CheckA2->setChecked(g.S_A2);
    // Tag 1 with the text "Déverrouillé" when S_CALC_VAL is set, Tag 0 with "Verrouillé"
    // otherwise; setLock keeps the same pairing.
    SetTag(BoutonCALC_VAL, g.S_CALC_VAL ? 1 : 0);
    BoutonCALC_VAL->setText(g.S_CALC_VAL ? QStringLiteral("Déverrouillé") : QStringLiteral("Verrouillé"));
    // The retrieval of the 2015 norms is offered in the sibling edition.
    BoutonNormeObligationLocale->setVisible(!this->card().edition().vantorel && QDate::currentDate().year() >= 2008);

    // b is captured by value, so each click passes its own button's Tag to the shared slot.
    for (QPushButton* b : {BoutonAjouteHistStep, BoutonModifieHistStep, BoutonSupprimeHistStep})
        connect(b, &QPushButton::clicked, this,
                guardedSlot(&this->card(), [this, b] { BoutonsPollutionProduiteClick(TagOf(b)); }));
    connect(BoutonCopieHistStep, &QPushButton::clicked, this,
            guardedSlot(&this->card(), [this] { BoutonCopieHistStepClick(); }));
    for (QPushButton* b : {BoutonAjouteObligationLocale, BoutonModifieObligationLocale, BoutonSupprimeObligationLocale})
        connect(b, &QPushButton::clicked, this,
                guardedSlot(&this->card(), [this, b] { BoutonsObligationLocaleClick(TagOf(b)); }));
    connect(BoutonCopieObligationLocale, &QPushButton::clicked, this,
            guardedSlot(&this->card(), [this] { BoutonCopieObligationLocaleClick(); }));
    connect(BoutonNormeObligationLocale, &QPushButton::clicked, this,
            guardedSlot(&this->card(), [this] { BoutonNormeObligationLocaleClick(); }));
    connect(GrilleHistStep, &QAbstractItemView::doubleClicked, this,
            guardedSlot(&this->card(), [this] { GrilleHistStepDblClick(); }));
    connect(GrilleObligationLocale, &QAbstractItemView::doubleClicked, this,
            guardedSlot(&this->card(), [this] { GrilleObligationLocaleDblClick(); }));
    // The filter lets GridKeyDown handle the grids' keys before the grids do.
    GrilleHistStep->installEventFilter(this);
    GrilleObligationLocale->installEventFilter(this);
    connect(BoutonCALC_VAL, &QPushButton::clicked, this, guardedSlot(&this->card(), [this] { BoutonCALC_VALClick(); }));
    connect(TypeCalcul, &QComboBox::currentIndexChanged, this, guardedSlot(&this->card(), [this] { TypeCalculChange(); }));
    // Loading is over: the box's changes are the user's (or the tab's own
    // untick) from now on.
    connect(CheckA2, &QCheckBox::toggled, this, guardedSlot(&this->card(), [this] { CheckA2Click(); }));
}

TObligationsPage::~TObligationsPage() = default;

bool TObligationsPage::eventFilter(QObject* watched, QEvent* event)
{
    // For a key press on either grid, GridKeyDown gets the key, that grid's edit action (the
    // double-click path) and its add and delete buttons. When it reports the key as taken, the
    // event is swallowed; any other event goes to CardPage.
    if (event->type() == QEvent::KeyPress && (watched == GrilleHistStep || watched == GrilleObligationLocale)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool dims = watched == GrilleHistStep;
        bool taken = false;
        guarded(&card(), [&] {
            taken = GridKeyDown(
                key, [&] { dims ? GrilleHistStepDblClick() : GrilleObligationLocaleDblClick(); },
                dims ? BoutonAjouteHistStep : BoutonAjouteObligationLocale,
                dims ? BoutonSupprimeHistStep : BoutonSupprimeObligationLocale);
        });
        if (taken)
            return true;
    }
    return CardPage::eventFilter(watched, event);
}

// --- reading the tab -------------------------------------------------------

int TObligationsPage::selectedYear() const
{
    // Maps the card's year combo box to a year; the header gives -1 for "Toutes".
    return yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
}

// Order matters: filters are set before the reopen, and the reopen fires the after-open handlers
// that set the buttons.
void TObligationsPage::refresh()
{
    // A plant that measures its head bypass's inflow cannot certify it has
    // no such point.
    if (a2InflowCount(dataConnection(), card().step()) != 0) {
        // Unticking emits toggled, so CheckA2Click saves and recomputes at once. A non-admin only
        // gets the box disabled, keeping its value.
        if (m_admin)
            CheckA2->setChecked(false);
        CheckA2->setEnabled(false);
    }
    const int year = selectedYear();
    // Both grids show only rows of this plant and of the selected year.
    RequeteHistStep->setFilter(card().step(), year);
    setLocalObligationsQuery(*RequeteObligationLocale, card().step(), year);
    RefreshUniDataSet(*RequeteHistStep);
    RefreshUniDataSet(*RequeteObligationLocale);
}

// Counts in inhabitant equivalents and flows have no decimals; kg, direct reject, PC95 and CBPO
// have two.
void TObligationsPage::RequeteHistStepAfterOpen()
{
    RequeteHistStep->setDisplayFormat(QStringLiteral("a_pol_p"), QStringLiteral("#,###,##0"));
    RequeteHistStep->setDisplayFormat(QStringLiteral("s_cap_eh"), QStringLiteral("#,###,##0"));
    RequeteHistStep->setDisplayFormat(QStringLiteral("s_cap_kg"), QStringLiteral("#,###,##0.00"));
    RequeteHistStep->setDisplayFormat(QStringLiteral("s_debit_n"), QStringLiteral("#,###,##0"));
    RequeteHistStep->setDisplayFormat(QStringLiteral("s_rej_sec"), QStringLiteral("#,###,##0.00"));
    RequeteHistStep->setDisplayFormat(QStringLiteral("PC95"), QStringLiteral("#,###,##0.00"));
    RequeteHistStep->setDisplayFormat(QStringLiteral("CBPO"), QStringLiteral("#,###,##0.00"));
    // Copy, modify and delete need an admin and at least one row. m_admin is false until
    // applyAccess runs, so an opening before it leaves them disabled. The add button is not
    // touched here.
    BoutonCopieHistStep->setEnabled(m_admin && !RequeteHistStep->isEmpty());
    BoutonModifieHistStep->setEnabled(BoutonCopieHistStep->isEnabled());
    BoutonSupprimeHistStep->setEnabled(BoutonCopieHistStep->isEnabled());
}

void TObligationsPage::RequeteObligationLocaleAfterOpen()
{
    for (const char* field : {"r_elim_min", "c_max_s", "c_redhib_s"})
        RequeteObligationLocale->setDisplayFormat(QLatin1String(field), QStringLiteral("#,###,##0.00"));
    RequeteObligationLocale->setDisplayFormat(QStringLiteral("nb_mes_an"), QStringLiteral("#,###,##0"));
    // Same rule for the local obligations: the copy button's state is copied to modify and delete.
    BoutonCopieObligationLocale->setEnabled(m_admin && !RequeteObligationLocale->isEmpty());
    BoutonModifieObligationLocale->setEnabled(BoutonCopieObligationLocale->isEnabled());
    BoutonSupprimeObligationLocale->setEnabled(BoutonCopieObligationLocale->isEnabled());
}

// holdsLock plays no part. The flags are stored first because the after-open handlers and
// updateConformityType read them.
void TObligationsPage::applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem)
{
    (void)holdsLock;
    m_admin = admin;
    m_hasSystem = hasCollectionSystem;
    // The modify buttons are absent from this list; the after-open handlers already keep them
    // disabled for non-admins.
    if (!admin)
        for (QWidget* w : std::initializer_list<QWidget*>{BoutonAjouteHistStep, BoutonSupprimeHistStep,
                                                          BoutonCopieHistStep, BoutonAjouteObligationLocale,
                                                          BoutonSupprimeObligationLocale, BoutonCopieObligationLocale,
                                                          CheckA2, BoutonNormeObligationLocale})
            w->setEnabled(false);
    updateConformityType();
}

// The card's S_CALC_VAL is applied again, which also refreshes the enabled state for the new
// system.
void TObligationsPage::collectionSystemChanged(bool hasCode, bool holdsLock)
{
    (void)holdsLock;
    m_hasSystem = hasCode;
    // The card set the lock back to "Verrouillé" with the new system.
    setLock(card().general().S_CALC_VAL);
}

void TObligationsPage::updateConformityType()
{
    // Example: an admin with a system and Tag 1 gets the lock button enabled but the type combo
    // box disabled; without a system both are disabled.
    const bool offered = m_admin && m_hasSystem;
    BoutonCALC_VAL->setEnabled(offered);
    TypeCalcul->setEnabled(offered && TagOf(BoutonCALC_VAL) == 0);
}

// Writes only the card's in-memory general value; saving follows with the general tab.
void TObligationsPage::setLock(bool locked)
{
    SetTag(BoutonCALC_VAL, locked ? 1 : 0);
    BoutonCALC_VAL->setText(locked ? QStringLiteral("Déverrouillé") : QStringLiteral("Verrouillé"));
    card().general().S_CALC_VAL = locked;
    updateConformityType();
}

// The signal blocker keeps the index change from running the card's year change. When the text is
// no longer listed, findText gives -1 and max selects entry 0.
void TObligationsPage::reselect(const QString& text)
{
    card().UpdateListeAnneeStation();
    const QSignalBlocker block(card().AnneeStation);
    card().AnneeStation->setCurrentIndex(std::max(0, card().AnneeStation->findText(text)));
}

// When the remembered year is still listed, it is selected silently and only the edited grid is
// reread.
void TObligationsPage::reselectAfterDeletion(const QString& text, bool dimensions)
{
    card().UpdateListeAnneeStation();
    QComboBox* years = card().AnneeStation;
    const int found = years->findText(text);
    if (found >= 0) {
        const QSignalBlocker block(years);
        years->setCurrentIndex(found);
        if (dimensions)
            RefreshUniDataSet(*RequeteHistStep);
        else
            RefreshUniDataSet(*RequeteObligationLocale);
        return;
    }
    {
        const QSignalBlocker block(years);
        // Otherwise, with several entries the second is taken, with one the first. The year change
        // is then run explicitly, because the blocker swallowed it.
        years->setCurrentIndex(years->count() == 1 ? 0 : 1);
    }
    card().AnneeStationChange();
}

// --- the yearly dimensions -------------------------------------------------

void TObligationsPage::BoutonsPollutionProduiteClick(int tag)
{
    // Remembered before the editor runs, since the editor can add years and the list is rebuilt
    // afterwards.
    const QString remembered = card().AnneeStation->currentText();
    const bool hasRow = RequeteHistStep->currentRow() >= 0;
    // Without a current row the year is 0. Only add (tag 1) goes on in that case; modify and
    // delete return.
    const int year = hasRow ? (*RequeteHistStep)[QStringLiteral("annee_validite")].toInt() : 0;
    if (tag == 1 || tag == 2) {
        if (tag == 2 && !hasRow)
            return;
        // Add passes year 0, modify the row's year.
        TFichePollutionProduite editor(&card(), card().step(), tag == 1 ? 0 : year, true);
        if (editor.exec() != QDialog::Accepted)
            return;
        // Only an admin's accepted edit that asks for a calculation recomputes the national
        // obligations, over the editor's first to last year. The card's span is widened to match,
        // e.g. 2018..2020 gives 2018-01-01..2020-12-31.
        if (editor.DoCalcul() && m_admin) {
            const int first = editor.UpDownAnnee->Position();
            const int last = editor.UpDownAnneeFin->Position();
            // The national obligations of the years written.
            results::CalculObligationEur(dataConnection(), {card().step()}, firstDay(first), lastDay(last));
            card().state().widen(QDate(first, 1, 1), QDate(last, 12, 31));
        }
        // The year list is rebuilt silently, then only this grid is reread.
        reselect(remembered);
        RefreshUniDataSet(*RequeteHistStep);
        return;
    }
    if (tag != 0 || !hasRow)
        return;
    if (!ui::prompts().confirm(QStringLiteral("Voulez vous supprimer les valeurs pour l'année %1 ?").arg(year)))
        return;
    // Deleting a year's dimensions changes the national obligations of that year alone, so an
    // admin recomputes just that year's range.
    deleteYear(dataConnection(), card().step(), year);
    if (m_admin) {
        results::CalculObligationEur(dataConnection(), {card().step()}, firstDay(year), lastDay(year));
        card().state().widen(QDate(year, 1, 1), QDate(year, 12, 31));
    }
    reselectAfterDeletion(remembered, true);
}

void TObligationsPage::GrilleHistStepDblClick()
{
    // Requiring the modify button to be enabled and visible keeps non-admins and empty grids from
    // opening the editor by double-click or key.
    if (BoutonModifieHistStep->isEnabled() && BoutonModifieHistStep->isVisible())
        BoutonModifieHistStep->click();
}

void TObligationsPage::BoutonCopieHistStepClick()
{
    if (RequeteHistStep->currentRow() >= 0)
        copyYear(true, (*RequeteHistStep)[QStringLiteral("annee_validite")].toInt());
}

void TObligationsPage::copyYear(bool dimensions, int source)
{
    QComboBox* years = card().AnneeStation;
    // Proposed target: one past the second entry of the year list, e.g. 2022 when it reads 2021.
    // With a single entry it is the source plus one, e.g. 2020 for 2019.
    const int target = years->count() > 1 ? years->itemText(1).toInt() + 1 : source + 1;
    TFicheSaisieReconduction dialog(&card(), source, target);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The years are read back from the dialog, because the user may have changed both.
    const int from = dialog.UpDownDe->Position();
    const int to = dialog.UpDownA->Position();
    // A refused table keeps the ones copied before it; either way the years
    // the copy may have touched are read again and recomputed.
    plant::copyYear(dimensions ? dimensionTables() : localObligationTables(), card().step(), from, to);
    card().UpdateListeAnneeStation();
    card().state().widen(QDate(from, 1, 1), QDate(to, 12, 31));
    {
        const QSignalBlocker block(years);
        years->setCurrentIndex(0);
    }
    card().AnneeStationChange();
}

// --- the local obligations ---------------------------------------------------

void TObligationsPage::BoutonsObligationLocaleClick(int tag)
{
    const QString remembered = card().AnneeStation->currentText();
    const bool hasRow = RequeteObligationLocale->currentRow() >= 0;
    // Without a row, param is empty and year 0; only add goes on then.
    const QString param = hasRow ? (*RequeteObligationLocale)[QStringLiteral("code_param")].toString() : QString();
    const int year = hasRow ? (*RequeteObligationLocale)[QStringLiteral("annee_validite")].toInt() : 0;
    if (tag == 1 || tag == 2) {
        if (tag == 2 && !hasRow)
            return;
        // Add passes an empty parameter and year 0; modify passes the row's parameter and year.
        TFicheObligationLocale editor(&card(), card().step(), tag == 1 ? QString() : param, tag == 1 ? 0 : year, true);
        if (editor.exec() != QDialog::Accepted)
            return;
        // Unlike the dimensions, no national recomputation follows, and no admin check applies;
        // only the card's span over the editor's years is widened.
        if (editor.DoCalcul())
            card().state().widen(QDate(editor.UpDownAnnee->Position(), 1, 1),
                                 QDate(editor.UpDownAnneeFin->Position(), 12, 31));
        reselect(remembered);
        RefreshUniDataSet(*RequeteObligationLocale);
        return;
    }
    if (tag != 0 || !hasRow)
        return;
    const QString label = (*RequeteObligationLocale)[QStringLiteral("lib_long")].toString();
    // The question warns when measurements exist for this parameter and year, e.g. year 2021 with
    // parameter code and label filled into the longer message.
    const QString question =
        hasMeasurements(dataConnection(), card().step(), param, year)
            ? QStringLiteral("Il existe des mesures pour l'année %1 et le paramètre %2 - %3. Voulez vous néanmoins "
                             "supprimer cette obligation ?")
                  .arg(year)
                  .arg(param, label)
            : QStringLiteral("Voulez vous supprimer l'obligation sur le paramètre %1 - %2, pour l'année %3 ?")
                  .arg(param, label)
                  .arg(year);
    if (!ui::prompts().confirm(question))
        return;
    // Only that year is widened, since the obligation covers a single year.
    deleteLocalObligation(dataConnection(), card().step(), param, year);
    card().state().widen(QDate(year, 1, 1), QDate(year, 12, 31));
    reselectAfterDeletion(remembered, false);
}

void TObligationsPage::GrilleObligationLocaleDblClick()
{
    if (BoutonModifieObligationLocale->isEnabled() && BoutonModifieObligationLocale->isVisible())
        BoutonModifieObligationLocale->click();
}

void TObligationsPage::BoutonCopieObligationLocaleClick()
{
    if (RequeteObligationLocale->currentRow() >= 0)
        copyYear(false, (*RequeteObligationLocale)[QStringLiteral("annee_validite")].toInt());
}

void TObligationsPage::BoutonNormeObligationLocaleClick()
{
    const int year = selectedYear();
    // A negative year (no single year selected) beeps and asks for one.
    if (year < 0) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Veuillez sélectionner une année."));
        return;
    }
    // When the import returns false, nothing is widened or reread.
    if (!results::ImportNormeFromAR2007(dataConnection(), card().step(), year))
        return;
    card().state().widen(QDate(year, 1, 1), QDate(year, 12, 31));
    RefreshUniDataSet(*RequeteObligationLocale);
}

// --- the plant's own settings -----------------------------------------------

void TObligationsPage::CheckA2Click()
{
    // Written into the card's general values; FieldsChange and DoRecalcul then save and recompute,
    // and the dimensions grid is reread for its computed columns.
    card().general().S_A2 = CheckA2->isChecked();
    // Saved and recomputed at once: the percentile depends on it.
    card().FieldsChange();
    card().DoRecalcul();
    RefreshUniDataSet(*RequeteHistStep);
}

void TObligationsPage::BoutonCALC_VALClick()
{
    // Tag 0 switches to Tag 1 straight away; going back to Tag 0 needs the TFicheProtectionLocal
    // prompt to be accepted.
    if (TagOf(BoutonCALC_VAL) == 0) {
        setLock(true);
        return;
    }
    TFicheProtectionLocal prompt(&card());
    if (prompt.exec() == QDialog::Accepted)
        setLock(false);
}

void TObligationsPage::TypeCalculChange()
{
    const int index = TypeCalcul->currentIndex();
    // An index of -1 gives an empty code, and so does an index past the codes through value().
    card().general().S_CALC_CONF = index >= 0 ? card().lists().typeCalcul.codes.value(index) : QString();
    card().FieldsChange();
}

} // namespace quendal
