/*
 * Lists a plant's unannounced-inspection measurements in a grid, for the selected year or without
 * a year filter, and lets administrators add, edit and delete them through an entry panel.
 * SetState switches between list mode, where the grid is enabled, and entry mode, where the panel
 * is enabled; inEntryMode reads the panel's enabled state. reopenList reopens RequeteListeMesure
 * with the card's year, and in list mode each current-row change copies the row into the panel
 * through Synchonisation. Validation writes through insertInspection or updateInspection and
 * widens the card's state over the days concerned. It then either reopens the list on the written
 * row or makes the card change year.
 */
#include "plant/ui/InspectionsPage.h"

#include "plant/ui/ResultWidgets.h"
#include "plant/ui/Station.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

using namespace plant;

namespace {

QLabel* centred(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void fillList(QComboBox* list, const InspectionList& entries)
{
    // Signals are blocked and nothing is selected, so UpdateUnite doesn't run and the list starts
    // empty; texts and codes share indices.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(entries.texts);
    list->setCurrentIndex(-1);
}

void selectCode(QComboBox* list, const InspectionList& entries, const QString& code)
{
    const QSignalBlocker block(list);
    // A code missing from the codes gives indexOf -1, which leaves no selection. Signals are
    // blocked, so the caller updates the unit once.
    list->setCurrentIndex(entries.codes.indexOf(code));
}

QString codeOf(const QComboBox* list, const InspectionList& entries)
{
    const int i = list->currentIndex();
    // The result is empty when nothing is selected or when the index has no code, so callers test
    // emptiness, or 0 after toInt.
    return i >= 0 && i < entries.codes.size() ? entries.codes.at(i) : QString();
}

} // namespace

InspectionsPage::InspectionsPage(TFicheStation& card) : CardPage(card)
{
    GroupeListeMesure = new QGroupBox(QStringLiteral(" Contrôles inopinés (Aucune mesure) "), this);
    QWidget* g = GroupeListeMesure;
    RequeteListeMesure = new db::Query(dataConnection(), QString(), this);
    GrilleMesure = resultGrid(g, 16);
    GrilleMesure->setDataset(RequeteListeMesure);
    // The filter turns Return, Enter, Delete and Insert on the grid into edit, delete and add for
    // administrators.
    GrilleMesure->installEventFilter(this);
    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(GrilleMesure);
    // These are the four key fields that currentKey reads from the current row.
    DBTools->SetLocalIndex(QStringLiteral("CODE_PTM;DATE_MESURE;CODE_PARAM;F_ANALYSEE"));

    PanneauCI = new QWidget(g);
    DateMesure = new QDateEdit(PanneauCI);
    DateMesure->setCalendarPopup(true);
    DateMesure->setLocale(frenchLocale());
    DateMesure->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    PointMesureS = new TwoColumnCombo(4, PanneauCI);
    ParametreS = new TwoColumnCombo(5, PanneauCI);
    Remarque = new QComboBox(PanneauCI);
    Valeur = new TEnhancedEdit(PanneauCI);
    // The value has two decimals, at most 13 characters and a ceiling of 1e9, and can't be
    // negative or empty. A zero value is refused at validation.
    Valeur->SetEditType(EtFloat);
    Valeur->SetEditPrecision(2);
    Valeur->setMaxLength(13);
    Valeur->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Valeur->SetEditAllowNegative(false);
    Valeur->SetEditAllowNull(false);
    Valeur->SetEditMaxValue(1000000000);
    auto* panel = new QGridLayout(PanneauCI);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setVerticalSpacing(1);
    const std::pair<const char*, QWidget*> entries[] = {{"Date", DateMesure},
                                                         {"Point de mesure", PointMesureS},
                                                         {"Paramètre", ParametreS},
                                                         {"Remarque", Remarque},
                                                         {"Valeur", Valeur}};
    int column = 0;
    for (const auto& [title, widget] : entries) {
        panel->addWidget(centred(PanneauCI, QString::fromUtf8(title)), 0, column);
        panel->addWidget(widget, 1, column);
        ++column;
    }
    for (int c : {0, 1, 2})
        panel->setColumnStretch(c, 3);
    panel->setColumnStretch(3, 2);
    panel->setColumnStretch(4, 2);
    DateMesure->setMinimumWidth(190);
    LabelUnite = new QLabel(g);
    LabelUnite->setMinimumWidth(80);

    BoutonModifier = new QPushButton(QStringLiteral("Modifier"), g);
    BoutonAjouter = new QPushButton(QStringLiteral("Ajouter"), g);
    BoutonValider = new QPushButton(QStringLiteral("Valider"), g);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), g);
    for (QPushButton* b : {BoutonModifier, BoutonAjouter, BoutonValider, BoutonAnnuler})
        b->setAutoDefault(false);
    // Stays disabled until Synchonisation finds a current row.
    BoutonModifier->setEnabled(false);

    auto* below = new QHBoxLayout;
    below->addWidget(PanneauCI, 1);
    below->addWidget(LabelUnite, 0, Qt::AlignBottom);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BoutonModifier, BoutonAjouter, BoutonValider, BoutonAnnuler})
        buttons->addWidget(b);
    auto* inner = new QVBoxLayout(g);
    inner->addWidget(GrilleMesure, 1);
    inner->addLayout(below);
    inner->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(GroupeListeMesure);

    MenuListeMesure = new QMenu(this);
    MenuModifier = MenuListeMesure->addAction(QStringLiteral("&Modifier"));
    MenuModifier->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    MenuAjouter = MenuListeMesure->addAction(QStringLiteral("&Ajouter"));
    MenuAjouter->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    MenuSupprimer = MenuListeMesure->addAction(QStringLiteral("&Supprimer"));
    MenuSupprimer->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    MenuListeMesure->setDefaultAction(MenuModifier);

    // Each time the query opens, the columns and the title with its count are set again.
    connect(RequeteListeMesure, &db::Dataset::opened, this, [this] { afterOpen(); });
    // In entry mode a row change leaves the panel alone, so typed values are never overwritten by
    // the list.
    connect(RequeteListeMesure, &db::Dataset::currentRowChanged, this, guardedSlot(this, [this] {
                if (!inEntryMode())
                    Synchonisation();
            }));
    connect(GrilleMesure, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [this](int column) { DBTools->Ordre(column); }));
    connect(GrilleMesure, &QAbstractItemView::doubleClicked, this, guardedSlot(this, [this] {
                if (m_admin)
                    Modifier();
            }));
    // The items' enabled state is recomputed at each opening: adding follows the add button, while
    // editing and deleting need a current row.
    connect(GrilleMesure, &QWidget::customContextMenuRequested, this, guardedSlot(this, [this](const QPoint& at) {
                MenuAjouter->setEnabled(BoutonAjouter->isEnabled());
                MenuModifier->setEnabled(hasRow());
                MenuSupprimer->setEnabled(hasRow());
                MenuListeMesure->exec(GrilleMesure->viewport()->mapToGlobal(at));
            }));
    connect(BoutonAjouter, &QPushButton::clicked, this, guardedSlot(this, &InspectionsPage::Ajouter));
    connect(BoutonModifier, &QPushButton::clicked, this, guardedSlot(this, &InspectionsPage::Modifier));
    connect(BoutonValider, &QPushButton::clicked, this, guardedSlot(this, &InspectionsPage::BoutonValiderClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, guardedSlot(this, &InspectionsPage::Annuler));
    // The item's enabled state is set only when the menu opens, so the add button is checked again
    // when the item fires.
    connect(MenuAjouter, &QAction::triggered, this, guardedSlot(this, [this] {
                if (BoutonAjouter->isEnabled())
                    Ajouter();
            }));
    connect(MenuModifier, &QAction::triggered, this, guardedSlot(this, &InspectionsPage::Modifier));
    connect(MenuSupprimer, &QAction::triggered, this, guardedSlot(this, &InspectionsPage::Supprimer));
    // A change in either list recomputes the unit shown beside the value.
    for (QComboBox* list : {PointMesureS, ParametreS})
        connect(list, &QComboBox::currentIndexChanged, this, guardedSlot(this, &InspectionsPage::UpdateUnite));
    SetState(true);
}

InspectionsPage::~InspectionsPage()
{
    // The grid is detached from the query before the page's children, the query among them, are
    // deleted.
    GrilleMesure->setDataset(nullptr);
}

void InspectionsPage::applyAccess(bool admin, bool, bool)
{
    // The parameter and remark lists are loaded for administrators only. Without them, codeOf
    // returns empty for both, but only administrators can open the panel.
    m_admin = admin;
    if (admin) {
        // The parameters and remarks are offered in administrator mode only.
        guarded(this, [this] {
            Code_ParametreS = inspectionParameters(dataConnection());
            Code_Remarque = inspectionRemarks(dataConnection());
        });
        fillList(ParametreS, Code_ParametreS);
        fillList(Remarque, Code_Remarque);
        GrilleMesure->setContextMenuPolicy(Qt::CustomContextMenu);
    } else {
        GrilleMesure->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // LastDate is reset, so the next add starts again from the selected year, and the buttons are
    // shown again for the new access.
    LastDate = QDate();
    SetState(true);
}

bool InspectionsPage::hasRow() const
{
    // An open query with no rows gives a current row of -1, which counts as no row.
    return RequeteListeMesure->isOpen() && RequeteListeMesure->currentRow() >= 0;
}

bool InspectionsPage::inEntryMode() const
{
    return PanneauCI->isEnabled();
}

InspectionKey InspectionsPage::currentKey() const
{
    const db::Query& q = *RequeteListeMesure;
    return {q[QStringLiteral("CODE_PTM")].toInt(), q[QStringLiteral("DATE_MESURE")].toDateTime(),
            q[QStringLiteral("CODE_PARAM")].toString(), q[QStringLiteral("F_ANALYSEE")].toString()};
}

void InspectionsPage::refresh()
{
    guarded(this, [this] { DoRefreshOnglet7(); });
}

void InspectionsPage::DoRefreshOnglet7()
{
    WaitCursor wait;
    db::Connection& c = dataConnection();
    // The measurement points are reloaded for the card's plant. Adding is possible only when the
    // plant has at least one point.
    Code_PointMesure = inspectionPoints(c, card().step());
    fillList(PointMesureS, Code_PointMesure);
    BoutonAjouter->setEnabled(!Code_PointMesure.codes.isEmpty());
    reopenList(nullptr);
}

void InspectionsPage::reopenList(const InspectionKey* key)
{
    // A year filters the list to its period: 2021, for example, binds DEBUT to 1 January 2021 and
    // FIN to 1 January 2022. With no year, the SQL has no date bounds and only S_ID is bound.
    const int year = yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
    RequeteListeMesure->close();
    RequeteListeMesure->setSql(inspectionListSql(year >= 0));
    RequeteListeMesure->clearParams();
    RequeteListeMesure->bind(QStringLiteral("S_ID"), card().step());
    if (year >= 0) {
        RequeteListeMesure->bind(QStringLiteral("DEBUT"), db::naiveDateTime(QDate(year, 1, 1)));
        RequeteListeMesure->bind(QStringLiteral("FIN"), db::naiveDateTime(QDate(year + 1, 1, 1)));
    }
    // The fast sort is cleared and the new SQL becomes the default query before opening, so column
    // sorting starts from this year's query.
    DBTools->ClearFastSort();
    DBTools->SetDefaultQuery(RequeteListeMesure->sql());
    RequeteListeMesure->open();
    // The row is located on three of the four key fields, so F_ANALYSEE plays no part; the panel
    // then follows whatever row is current.
    if (key)
        RequeteListeMesure->locate({QStringLiteral("CODE_PTM"), QStringLiteral("DATE_MESURE"),
                                    QStringLiteral("CODE_PARAM")},
                                   {key->codePtm, key->date, key->codeParam});
    Synchonisation();
}

void InspectionsPage::afterOpen()
{
    db::Query* q = RequeteListeMesure;
    const struct {
        const char* field;
        const char* title;
        Qt::Alignment alignment;
    } columns[] = {
        {"PMO_LIBELLE", "Point de mesure", Qt::AlignLeft | Qt::AlignVCenter},
        {"PMO_LOC_GLOBALE", "Localisation", Qt::AlignCenter},
        {"LIB_LONG", "Paramètre", Qt::AlignLeft | Qt::AlignVCenter},
        {"DATE_MESURE", "Date", Qt::AlignCenter},
        {"SIGNE", " ", Qt::AlignCenter},
        {"VALEUR", "Valeur", Qt::AlignRight | Qt::AlignVCenter},
        {"LIBELLE", "Unités", Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const auto& c : columns)
        setResultColumn(q, GrilleMesure, QLatin1String(c.field), QString::fromUtf8(c.title), c.alignment);
    // Values show two decimals with digit grouping, and dates show as day/month/year; the key
    // columns are hidden.
    q->setDisplayFormat(QStringLiteral("VALEUR"), QStringLiteral("#,###,##0.00"));
    q->setDisplayFormat(QStringLiteral("DATE_MESURE"), QStringLiteral("DD/MM/YYYY"));
    for (const char* hidden : {"CODE_PTM", "CODE_PARAM", "CODE_REM", "F_ANALYSEE"})
        q->setVisible(QLatin1String(hidden), false);
    const int n = q->rowCount();
    // The title shows the row count: 0 gives "Aucune mesure", 1 gives "1 mesure", and 1234 gives
    // the number formatted by formatNumber with no decimals.
    GroupeListeMesure->setTitle(n == 0   ? QStringLiteral(" Contrôles inopinés (Aucune mesure) ")
                                : n == 1 ? QStringLiteral(" Contrôles inopinés (1 mesure) ")
                                         : QStringLiteral(" Contrôles inopinés (%1 mesures) ").arg(formatNumber(n, 0)));
}

void InspectionsPage::Synchonisation()
{
    // With no row, the panel shows today's date, no selections and no value or unit, and editing
    // is disabled.
    if (!hasRow()) {
        DateMesure->setDate(QDate::currentDate());
        for (QComboBox* list : {PointMesureS, ParametreS, Remarque}) {
            const QSignalBlocker block(list);
            list->setCurrentIndex(-1);
        }
        Valeur->clear();
        LabelUnite->clear();
        BoutonModifier->setEnabled(false);
        return;
    }
    const db::Query& q = *RequeteListeMesure;
    BoutonModifier->setEnabled(true);
    // The lists are set with signals blocked, so UpdateUnite runs once, after all three.
    DateMesure->setDate(q[QStringLiteral("DATE_MESURE")].toDateTime().date());
    selectCode(PointMesureS, Code_PointMesure, q[QStringLiteral("CODE_PTM")].toString());
    selectCode(ParametreS, Code_ParametreS, q[QStringLiteral("CODE_PARAM")].toString());
    selectCode(Remarque, Code_Remarque, q[QStringLiteral("CODE_REM")].toString());
    Valeur->setText(formatNumber(q[QStringLiteral("VALEUR")].toDouble(), 2));
    UpdateUnite();
}

void InspectionsPage::UpdateUnite()
{
    const QString point = codeOf(PointMesureS, Code_PointMesure);
    const QString param = codeOf(ParametreS, Code_ParametreS);
    // The unit needs both a point and a parameter; otherwise the label is cleared.
    if (point.isEmpty() || param.isEmpty()) {
        LabelUnite->clear();
        return;
    }
    LabelUnite->setText(inspectionUnit(dataConnection(), point.toInt(), param, QStringLiteral("L")));
}

void InspectionsPage::SetState(bool list)
{
    // This is the only mode switch. In list mode add and modify are visible, in entry mode
    // validate and cancel are, and a user who isn't an administrator sees none of the four
    // buttons.
    GrilleMesure->setEnabled(list);
    PanneauCI->setEnabled(!list);
    BoutonAjouter->setVisible(list && m_admin);
    BoutonModifier->setVisible(list && m_admin);
    BoutonValider->setVisible(!list && m_admin);
    BoutonAnnuler->setVisible(!list && m_admin);
    PanneauCI->update();
}

void InspectionsPage::Ajouter()
{
    if (!m_admin)
        return;
    SetState(false);
    // The date is the last one added, or on the first add the 1 January of the selected year, or
    // today when no year is selected. Each list preselects its first entry, or none when it is
    // empty. m_adding makes validation insert.
    if (!LastDate.isValid()) {
        const int year = yearOfSelection(card().AnneeStation->currentIndex(), card().AnneeStation->currentText());
        LastDate = year < 0 ? QDate::currentDate() : QDate(year, 1, 1);
    }
    DateMesure->setDate(LastDate);
    for (QComboBox* list : {PointMesureS, ParametreS, Remarque}) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    Valeur->clear();
    UpdateUnite();
    m_adding = true;
    DateMesure->setFocus();
}

void InspectionsPage::Modifier()
{
    if (!m_admin || !hasRow())
        return;
    const db::Query& q = *RequeteListeMesure;
    // Rows whose codes the panel's lists can't show are refused. The row is copied into the panel
    // while still in list mode, and m_old keeps its original key for the update.
    if (!panelCanShow(Code_PointMesure, Code_ParametreS, Code_Remarque, q[QStringLiteral("CODE_PTM")].toInt(),
                      q[QStringLiteral("CODE_PARAM")].toString(), q[QStringLiteral("CODE_REM")].toString())) {
        ShowErrorAndFocus(QStringLiteral("Cette mesure ne peut pas être modifiée ici."));
        return;
    }
    Synchonisation();
    SetState(false);
    m_adding = false;
    m_old = currentKey();
    DateMesure->setFocus();
}

void InspectionsPage::Annuler()
{
    // The typed values are discarded, and the panel is reloaded from the current row.
    SetState(true);
    Synchonisation();
}

void InspectionsPage::cancelEdit()
{
    // Acts only while cancel is visible and enabled, that is, in entry mode for an administrator.
    if (BoutonAnnuler->isVisible() && BoutonAnnuler->isEnabled())
        Annuler();
}

void InspectionsPage::BoutonValiderClick()
{
    if (!inEntryMode())
        return;
    // The value field finishes its own input.
    BoutonValider->setFocus();
    if (Valeur->FloatOf() == 0) {
        ShowErrorAndFocus(QStringLiteral("La valeur de la mesure doit être différente de zéro !"), Valeur);
        return;
    }
    InspectionEntry entry;
    entry.date = DateMesure->date();
    entry.codePtm = codeOf(PointMesureS, Code_PointMesure).toInt();
    entry.codeParam = codeOf(ParametreS, Code_ParametreS);
    entry.codeRem = codeOf(Remarque, Code_Remarque);
    entry.value = Valeur->FloatOf();
    entry.laboratory = TagOf(card().StakeholderButtons[RoleLabo]);
    // codeOf returns empty for a missing point, so toInt gives 0. Focus goes to the first missing
    // list, in the order point, parameter, remark.
    if (entry.codePtm == 0 || entry.codeParam.isEmpty() || entry.codeRem.isEmpty()) {
        ShowErrorAndFocus(QStringLiteral("Veuillez choisir un point de mesure, un paramètre et une remarque."),
                          entry.codePtm == 0 ? static_cast<QWidget*>(PointMesureS)
                                             : (entry.codeParam.isEmpty() ? ParametreS : Remarque));
        return;
    }
    const InspectionWrite w = m_adding ? insertInspection(dataConnection(), entry)
                                       : updateInspection(dataConnection(), m_old, entry);
    if (!w.ok) {
        ShowErrorAndFocus(inspectionWriteMessage(w));
        return;
    }
    // The key used to locate the written row; F_ANALYSEE stays empty because locating ignores it.
    const InspectionKey written{entry.codePtm, db::naiveDateTime(entry.date), entry.codeParam, QString()};
    if (m_adding) {
        LastDate = entry.date;
        // A new row recomputes only its own day.
        UpdateDateSCalc(entry.date, entry.date, entry.date, written);
    } else {
        // A moved row: both its days are recomputed.
        const QDate old = m_old.date.date();
        // For example, a measure moved from 3 March to 10 May widens the state from 3 March to 10
        // May.
        UpdateDateSCalc(std::min(old, entry.date), std::max(old, entry.date), entry.date, written);
    }
}

void InspectionsPage::UpdateDateSCalc(const QDate& first, const QDate& last, const QDate& date,
                                      const InspectionKey& key)
{
    // The state is widened first, then list mode comes back and the year of the written date is
    // shown.
    card().state().widen(first, last);
    SetState(true);
    showYearOf(QString::number(date.year()), &key);
}

void InspectionsPage::showYearOf(const QString& yearText, const InspectionKey* key)
{
    QComboBox* years = card().AnneeStation;
    // The shown text is read before the year list is rebuilt, because the rebuild can change the
    // selection.
    const QString shown = years->currentText();
    card().UpdateListeAnneeStation();
    const int found = years->findText(yearText);
    // The first entry never counts as a match here. When the written year is still listed and was
    // already shown, it is reselected without signals and the list reopens on the written row.
    if (found > 0 && yearText == shown) {
        const QSignalBlocker block(years);
        years->setCurrentIndex(found);
        reopenList(key);
        return;
    }
    // Another year, or a year no longer listed: the card changes year (and
    // recomputes first).
    {
        const QSignalBlocker block(years);
        // A year that is no longer listed falls back to entry 1 when there are at least two
        // entries, otherwise to entry 0. For example, showing another year and adding in 2021
        // switches the card to 2021.
        years->setCurrentIndex(found > 0 ? found : (years->count() > 1 ? 1 : 0));
    }
    card().AnneeStationChange();
}

void InspectionsPage::Supprimer()
{
    if (!m_admin || !hasRow())
        return;
    const db::Query& q = *RequeteListeMesure;
    const InspectionKey key = currentKey();
    // The confirmation names the row's date, point and parameter, read from the current row before
    // the delete.
    if (!ui::prompts().confirm(QStringLiteral("Supprimer la mesure du [%1] sur le point [%2] pour le paramètre [%3] ?")
                                   .arg(key.date.date().toString(QStringLiteral("dd/MM/yyyy")),
                                        q[QStringLiteral("PMO_LIBELLE")].toString(),
                                        q[QStringLiteral("LIB_LONG")].toString())))
        return;
    const QString shown = card().AnneeStation->currentText();
    const InspectionWrite w = deleteInspection(dataConnection(), key);
    if (!w.ok) {
        // Nothing deleted, nothing to recompute.
        ShowErrorAndFocus(QStringLiteral("Erreur lors de la suppression (%1)").arg(w.message));
        return;
    }
    card().state().widen(key.date.date(), key.date.date());
    QComboBox* years = card().AnneeStation;
    card().UpdateListeAnneeStation();
    // Unlike showYearOf, any index counts here, entry 0 included. When the shown year is still
    // listed, the list reopens with no row to locate; otherwise entry 0 is selected and the card
    // changes year.
    const int found = years->findText(shown);
    if (found >= 0) {
        const QSignalBlocker block(years);
        years->setCurrentIndex(found);
        reopenList(nullptr);
        return;
    }
    {
        const QSignalBlocker block(years);
        years->setCurrentIndex(0);
    }
    card().AnneeStationChange();
}

bool InspectionsPage::eventFilter(QObject* watched, QEvent* event)
{
    // For administrators only: Return and Enter edit, Delete deletes, and Insert adds only when
    // the grid has no row. All three keys are consumed even when nothing happens, and other keys
    // pass on.
    if (watched == GrilleMesure && event->type() == QEvent::KeyPress && m_admin) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded(this, [this] { Modifier(); });
            return true;
        }
        if (key == Qt::Key_Delete) {
            guarded(this, [this] { Supprimer(); });
            return true;
        }
        if (key == Qt::Key_Insert) {
            if (!hasRow() && BoutonAjouter->isEnabled())
                guarded(this, [this] { Ajouter(); });
            return true;
        }
    }
    return CardPage::eventFilter(watched, event);
}

} // namespace quendal
