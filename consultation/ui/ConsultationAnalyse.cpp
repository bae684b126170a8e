/*
 * Runs the consultation window for one plant step: it reads the plant header, builds the period
 * bar and a tab widget, and refreshes its tabs lazily through m_flags. The tabs are six built-in
 * pages plus pages made by factories registered in consultationTabs(); a slot with no page keeps a
 * hidden blank tab, so tab indexes stay aligned with m_tabs. A period choice or leaving a date
 * picker refreshes only the visible tab and passes its flag to m_flags.afterWindowRefresh;
 * switching to a tab refreshes it only when its flag is set. The first done() runs FormClose,
 * which hides the chart hint, lets each tab close and saves each grid's layout.
 */
#include "consultation/ui/ConsultationAnalyse.h"

#include "consultation/core/GridLayouts.h"
#include "consultation/ui/MultiRowTabs.h"
#include "consultation/ui/PageBoues.h"
#include "consultation/ui/PageCommentaires.h"
#include "consultation/ui/PageGraphiques.h"
#include "consultation/ui/PageMesures.h"
#include "consultation/ui/PageResultats.h"
#include "plant/ui/FormHelpers.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

// Created without a parent; addTab reparents the page into Classeur, which then owns it.
ConsultationTab::ConsultationTab(TFicheConsultationAnalyse& window) : QWidget(nullptr), m_window(window) {}

ConsultationTabRegistry& consultationTabs()
{
    // A function-local static: made on first call and shared by every window, which is why the
    // tests reset it around each case.
    static ConsultationTabRegistry registry;
    return registry;
}

void GridLayoutFiles::add(TEnhancedDBGrid* grid, const QString& fileName)
{
    m_grids.emplace_back(grid, fileName);
}

void GridLayoutFiles::restore() const
{
    for (const auto& [grid, file] : m_grids)
        if (grid)
            if (const auto layout = readLayout(file))
                grid->restoreColumnsLayout(*layout); // a layout not of ours leaves the design columns
}

void GridLayoutFiles::save() const
{
    // Each file on its own: one that cannot be written keeps its former
    // layout, and the next is written all the same.
    for (const auto& [grid, file] : m_grids)
        if (grid)
            writeLayout(file, grid->columnsLayout());
}

// A given today pins every period calculation to it; without one, PeriodeChange recomputes periods
// from the real current date each time.
TFicheConsultationAnalyse::TFicheConsultationAnalyse(QWidget* aOwner, const QString& aStep, const QString& Annee,
                                                     std::optional<QDate> today, std::optional<bool> mainEdition)
    : QDialog(aOwner)
    , m_today(today.value_or(QDate::currentDate()))
    , m_fixedToday(today.has_value())
    , m_mainEdition(mainEdition.value_or(isMainEditionFileName(QCoreApplication::applicationFilePath())))
{
    WaitCursor wait;
    setFixedSize(1000, 718);
    m_header = readPlantHeader(dataConnection(), aStep, m_today);
    setWindowTitle(windowCaption(m_header.step, m_header.name));

    // The period bar.
    auto* Panneau = new QWidget(this);
    Panneau->setFixedHeight(28);
    Periode = new QComboBox(Panneau);
    Periode->addItems(periodLabels(m_today, m_header.min, m_header.max));
    // Every period label is shown at once, with no scrolling in the drop-down list.
    Periode->setMaxVisibleItems(Periode->count());
    Periode->setMinimumWidth(230);
    Debut = new QDateEdit(Panneau);
    Fin = new QDateEdit(Panneau);
    for (QDateEdit* picker : {Debut, Fin}) {
        picker->setLocale(frenchLocale());
        picker->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
        picker->setCalendarPopup(true);
        picker->setMinimumWidth(200);
    }
    BoutonRetour = new QPushButton(QStringLiteral("Retour à l'écran précédent"), Panneau);
    BoutonRetour->setAutoDefault(false);
    auto* bar = new QHBoxLayout(Panneau);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(new QLabel(QStringLiteral("Période"), Panneau));
    bar->addWidget(Periode);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Du"), Panneau));
    bar->addWidget(Debut);
    bar->addWidget(new QLabel(QStringLiteral("Au"), Panneau));
    bar->addWidget(Fin);
    bar->addStretch();
    bar->addWidget(BoutonRetour);

    // The tabs: the window's own, then those their parts registered.
    // Ten tabs do not hold on one row of the window: they take two.
    Classeur = new MultiRowTabWidget(this);
    PageMesureFileEau = new TPageMesures(*this);
    PageFileBoue = new TPageBoues(*this);
    PageCommentaire = new TPageCommentaires(*this, false);
    PageCommentaireRes = new TPageCommentaires(*this, true);
    PageResultat = new TPageResultats(*this);
    PageGraphique = new TPageGraphiques(*this);
    // The six built-in pages take the first slots; a registered factory from TabEditions on fills
    // its own slot.
    m_tabs = {PageMesureFileEau, PageFileBoue, PageCommentaire, PageCommentaireRes, PageResultat, PageGraphique};
    for (int i = TabEditions; i < TabCount; ++i)
        if (const auto& factory = consultationTabs().tabs[size_t(i)])
            m_tabs[size_t(i)] = factory(*this);
    for (int i = 0; i < TabCount; ++i) {
        // Each index gets a page so tab index i always means m_tabs[i]; an empty slot gets a blank
        // widget whose tab is hidden.
        QWidget* page = m_tabs[size_t(i)] ? static_cast<QWidget*>(m_tabs[size_t(i)]) : new QWidget;
        Classeur->addTab(page, tabCaption(i));
        Classeur->setTabVisible(i, m_tabs[size_t(i)] != nullptr);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Panneau);
    layout->addWidget(Classeur, 1);

    // The hint of the charts.
    m_hint.window = new QLabel(this, Qt::ToolTip);
    m_hint.window->setFrameShape(QFrame::Box);
    m_hint.window->setMargin(2);
    m_hint.window->setMaximumWidth(200);
    m_hint.window->hide();

    // The period the card's year asks for; the pickers set here are no edit.
    const Preselection pre = preselection(Annee, m_today);
    Periode->setCurrentIndex(pre.index);
    setPickers(pre.debut, pre.fin);

    // Each grid's layout as the user left it.
    m_layouts.restore();

    connect(BoutonRetour, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user choice, so the setCurrentIndex calls here and in
    // DebutFinChange never run PeriodeChange.
    connect(Periode, &QComboBox::activated, this, guardedSlot(this, &TFicheConsultationAnalyse::PeriodeChange));
    for (QDateEdit* picker : {Debut, Fin}) {
        // dateChanged only moves the combo to the custom period; the tabs are refreshed when
        // editing finishes.
        connect(picker, &QDateEdit::dateChanged, this, [this] { DebutFinChange(); });
        connect(picker, &QDateEdit::editingFinished, this, guardedSlot(this, &TFicheConsultationAnalyse::DebutFinExit));
    }
    // The keys select the tabs, whatever control has the focus; "|" is the
    // selectors' separator and cannot be typed.
    for (int key = Qt::Key_F1; key <= Qt::Key_F10; ++key) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, guardedSlot(this, [this, key] { keyTab(key); }));
    }
    new BarDiscarder(this);
    // Set before currentChanged is connected, so this choice runs no ClasseurChange; the refresh
    // below does the first load.
    Classeur->setCurrentIndex(TabMesures);
    connect(Classeur, &QTabWidget::currentChanged, this, guardedSlot(this, &TFicheConsultationAnalyse::ClasseurChange));

    // Every flag set marks every tab as stale; DoRefreshOnglets then refreshes the visible tab
    // only.
    m_flags.setAll();
    DoCalc = false;
    DoRefreshOnglets();
}

TFicheConsultationAnalyse::~TFicheConsultationAnalyse() = default;

Period TFicheConsultationAnalyse::period() const
{
    return orderedPeriod(Debut->date(), Fin->date());
}

bool TFicheConsultationAnalyse::byRights()
{
    // Either of the two rights is enough.
    return GetAdmin() || GetAdmin2();
}

void TFicheConsultationAnalyse::setPickers(const QDate& debut, const QDate& fin)
{
    // Makes DebutFinChange ignore the dateChanged signals of these two calls, so the combo keeps
    // the period that set them.
    m_settingPickers = true;
    Debut->setDate(debut);
    Fin->setDate(fin);
    m_settingPickers = false;
}

void TFicheConsultationAnalyse::DoRefreshOnglets()
{
    WaitCursor wait;
    const int index = Classeur->currentIndex();
    // currentIndex is -1 when the widget has no tab.
    ConsultationTab* visible = index >= 0 ? m_tabs[size_t(index)] : nullptr;
    // Stays empty when no tab is visible or the visible tab has no flag.
    std::optional<Flag> rebuilt;
    if (visible) {
        rebuilt = visible->refreshFlag();
        visible->refresh();
    }
    m_flags.afterWindowRefresh(rebuilt);
}

void TFicheConsultationAnalyse::ClasseurChange()
{
    const int index = Classeur->currentIndex();
    ConsultationTab* visible = index >= 0 ? m_tabs[size_t(index)] : nullptr;
    if (!visible)
        return;
    const std::optional<Flag> flag = visible->refreshFlag();
    // A tab with no flag, or whose flag is clear, is shown as it was.
    if (flag && m_flags.isSet(*flag)) {
        WaitCursor wait;
        visible->refresh();
    }
}

void TFicheConsultationAnalyse::keyTab(int key)
{
    const int index = tabForKey(key);
    if (index < 0 || !m_tabs[size_t(index)])
        return;
    // Setting the index that is already current emits no currentChanged, so the shown tab's key
    // calls ClasseurChange directly.
    if (Classeur->currentIndex() == index)
        ClasseurChange();
    else
        Classeur->setCurrentIndex(index); // runs ClasseurChange
}

void TFicheConsultationAnalyse::PeriodeChange()
{
    const int index = Periode->currentIndex();
    // Choosing the custom period changes no dates and refreshes nothing; the refresh comes when
    // the user leaves a picker.
    if (index == kPeriodPersonnalisee) {
        Debut->setFocus();
        return;
    }
    // When periodDates gives nothing, the pickers keep their dates, yet the tabs are still
    // refreshed.
    if (const auto dates = periodDates(index, m_fixedToday ? m_today : QDate::currentDate(), m_header.min,
                                       m_header.max))
        setPickers(dates->first, dates->second);
    DoRefreshOnglets();
}

void TFicheConsultationAnalyse::DebutFinChange()
{
    if (m_settingPickers)
        return;
    // The combo's signals are blocked while it moves to the custom period.
    const QSignalBlocker block(Periode);
    Periode->setCurrentIndex(kPeriodPersonnalisee);
}

void TFicheConsultationAnalyse::DebutFinExit()
{
    DoRefreshOnglets();
}

void TFicheConsultationAnalyse::FormClose()
{
    m_hint.window->hide();
    // Each tab's closing() runs through guarded, and the grid layouts are saved only after every
    // tab has closed.
    for (ConsultationTab* t : m_tabs)
        if (t)
            guarded(this, [t] { t->closing(); });
    m_layouts.save();
}

void TFicheConsultationAnalyse::done(int result)
{
    // done() can be reached more than once; m_closed makes FormClose run only on the first call.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

bool showConsultation(QWidget* owner, const QString& step, const QString& annee)
{
    // Modal and on the stack: exec() returns once the window is done, and Recalcul() is read
    // before the window is destroyed.
    TFicheConsultationAnalyse window(owner, step, annee);
    window.exec();
    return window.Recalcul();
}

} // namespace quendal
