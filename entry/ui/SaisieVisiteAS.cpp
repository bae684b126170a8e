/*
 * Builds the monthly entry window of one plant and year: a year list, a point list, twelve month
 * tabs and a day-by-column grid, all over one EntrySession that holds the data and decides every
 * change. Each user action is forwarded to the session, which may refuse it; a refused month, year
 * or point puts back the previous choice with signals blocked. The session calls back through
 * cellChanged and reloaded to refresh the model, and the destructor clears both. Any open edit is
 * finished and the current cell left before a switch, a paste, a double-click or closing, so the
 * session sees the last value first.
 */
#include "entry/ui/SaisieVisiteAS.h"

#include "entry/core/MetadataForm.h"
#include "entry/ui/AideExcel.h"
#include "entry/ui/DetailsSaisieAS.h"
#include "entry/ui/MonthGrid.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

namespace {

// Tab index i shows month i + 1; build and ClasseurChange convert by one.
const QStringList kMonths{QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
                          QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
                          QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
                          QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};

// The point list: code and label in two columns, closed or open.
class PointCombo : public QComboBox {
public:
    explicit PointCombo(QWidget* parent)
        : QComboBox(parent)
    {
        // The open list draws each item as code and label in two columns; paintEvent passes the
        // same 5, so the closed box lines up with the open list.
        setItemDelegate(new TwoColumnDelegate(5, this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The standard painter draws frame and arrow with no text, then the current item is drawn
        // in the two columns; without clearing currentText the text would appear twice.
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        TwoColumnDelegate::ComboBoxDrawItem(&painter, field, currentText(), palette().base(),
                                            palette().color(QPalette::Text), 5);
    }
};

} // namespace

TFicheSaisieVisiteAS::TFicheSaisieVisiteAS(QWidget* aOwner, const QString& aStep, int _Annee,
                                           const QString& DFinalite, entry::EntryComputations computations)
    : QDialog(aOwner)
{
    WaitCursor wait;
    // The session reads the plant's year under the wait cursor, with the stored recalculation
    // setting and the computations moved in.
    m_session = std::make_unique<entry::EntrySession>(dataConnection(), aStep, _Annee, DFinalite,
                                                      entry::EntrySession::recalcSetting(), std::move(computations));
    setUp();
}

// Takes a session built by the caller; setUp then works exactly as for the first constructor.
TFicheSaisieVisiteAS::TFicheSaisieVisiteAS(QWidget* aOwner, std::unique_ptr<entry::EntrySession> session)
    : QDialog(aOwner)
    , m_session(std::move(session))
{
    WaitCursor wait;
    setUp();
}

void TFicheSaisieVisiteAS::setUp()
{
    setWindowTitle(m_session->caption());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    build();
    // The designed size, taller when the 31 days of a long month, the
    // titles and the scroll bar need more with the fonts of the workstation.
    const int days = Grille->horizontalHeader()->height() + 31 * Grille->verticalHeader()->defaultSectionSize() +
                     Grille->horizontalScrollBar()->sizeHint().height() + 2 * Grille->frameWidth();
    Grille->setMinimumHeight(days);
    // The width is fixed at 1008; the height is 659 unless the layout's minimum, which includes
    // the grid's, needs more.
    setFixedSize(1008, std::max(659, layout()->minimumSize().height()));
    // Handlers connect only after build has set the year, point and tab, so those first selections
    // fire none of them; reloaded then fills the model.
    connectHandlers();
    reloaded();
}

TFicheSaisieVisiteAS::~TFicheSaisieVisiteAS()
{
    // The session outlives nothing that points into it: nor its callbacks,
    // nor the grid, which a window still shown asks for its titles while
    // it hides.
    if (m_session) {
        m_session->cellChanged = nullptr;
        m_session->reloaded = nullptr;
    }
    if (Grille)
        Grille->setModel(nullptr);
}

void TFicheSaisieVisiteAS::build()
{
    entry::EntrySession& s = *m_session;
    LabelAnnee = new QLabel(QStringLiteral("Année"), this);
    Annee = new QComboBox(this);
    for (int year : s.years())
        Annee->addItem(QString::number(year), year);
    // The list shows the session's year; an index of -1 from indexOf leaves it with no selection.
    Annee->setCurrentIndex(int(s.years().indexOf(s.year())));
    // A locked year keeps the list disabled, so the user cannot trigger AnneeChange.
    Annee->setEnabled(!s.yearLocked());
    LabelPointMesure = new QLabel(QStringLiteral("Points de mesure"), this);
    ListePointMesure = new PointCombo(this);
    ListePointMesure->setMinimumWidth(420);
    for (const entry::PointEntry& p : s.points())
        ListePointMesure->addItem(p.text(), p.codePtm);
    ListePointMesure->setCurrentIndex(s.pointIndex());
    BoutonParametre = new QPushButton(QStringLiteral("Affichage codes"), this);
    // Tag 0 means labels shown, 1 codes; BoutonParametreClick and ListePointMesureChange keep Tag,
    // caption and model in step.
    BoutonParametre->setProperty("Tag", 0);
    BoutonExcel = new QPushButton(globals().DoOpenOffice ? QStringLiteral("Collage calc")
                                                         : QStringLiteral("Collage Excel"),
                                  this);
    BoutonAideExcel = new QPushButton(QStringLiteral("?"), this);
    BoutonAideExcel->setFixedWidth(28);
    for (QPushButton* b : {BoutonParametre, BoutonExcel, BoutonAideExcel})
        b->setAutoDefault(false);

    MenuCollageExcel = new QMenu(this);
    MenuExcelMensuel = MenuCollageExcel->addAction(QStringLiteral("Mensuel"));
    MenuExcelDebit = MenuCollageExcel->addAction(QStringLiteral("Débit annuel"));
    MenuExcelPluvio = MenuCollageExcel->addAction(QStringLiteral("Pluvio annuel"));

    Classeur = new QTabBar(this);
    Classeur->setDocumentMode(true);
    Classeur->setExpanding(false);
    for (const QString& month : kMonths)
        Classeur->addTab(month);
    // The session's month runs 1 to 12, the tabs 0 to 11.
    Classeur->setCurrentIndex(s.month() - 1);

    // The model reads from the session; the grid only shows it, and the destructor detaches it
    // again.
    m_model = new MonthTableModel(s, this);
    Grille = new MonthGridView(this);
    Grille->setModel(m_model);

    auto* top = new QHBoxLayout;
    top->addWidget(LabelAnnee);
    top->addWidget(Annee);
    top->addSpacing(12);
    top->addWidget(LabelPointMesure);
    top->addWidget(ListePointMesure, 1);
    top->addSpacing(12);
    top->addWidget(BoutonParametre);
    top->addWidget(BoutonExcel);
    top->addWidget(BoutonAideExcel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(Classeur);
    layout->addWidget(Grille, 1);
}

void TFicheSaisieVisiteAS::connectHandlers()
{
    // Both callbacks capture this, which is why the destructor clears them before the window goes.
    m_session->cellChanged = [this](int day, int col) { m_model->cellChanged(day, col); };
    m_session->reloaded = [this] { reloaded(); };
    connect(Classeur, &QTabBar::currentChanged, this, guardedSlot(this, &TFicheSaisieVisiteAS::ClasseurChange));
    connect(Annee, &QComboBox::currentIndexChanged, this, guardedSlot(this, &TFicheSaisieVisiteAS::AnneeChange));
    connect(ListePointMesure, &QComboBox::currentIndexChanged, this,
            guardedSlot(this, &TFicheSaisieVisiteAS::ListePointMesureChange));
    connect(BoutonParametre, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheSaisieVisiteAS::BoutonParametreClick));
    connect(BoutonExcel, &QPushButton::clicked, this, guardedSlot(this, &TFicheSaisieVisiteAS::BoutonExcelClick));
    connect(BoutonAideExcel, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheSaisieVisiteAS::BoutonAideExcelClick));
    connect(MenuCollageExcel, &QMenu::aboutToShow, this,
            guardedSlot(this, &TFicheSaisieVisiteAS::MenuCollageExcelPopup));
    connect(MenuExcelMensuel, &QAction::triggered, this, guardedSlot(this, &TFicheSaisieVisiteAS::PasteFromExcel));
    // Débit annuel pastes a whole series into the session's flow parameter; Pluvio annuel uses the
    // fixed code 1553 as given.
    connect(MenuExcelDebit, &QAction::triggered, this, guardedSlot(this, [this] {
                PasteParam(m_session->flowParameter());
            }));
    connect(MenuExcelPluvio, &QAction::triggered, this,
            guardedSlot(this, [this] { PasteParam(QStringLiteral("1553")); }));
    connect(Grille, &MonthGridView::cellLeft, this, guardedSlot(this, &TFicheSaisieVisiteAS::cellLeft));
    connect(Grille, &MonthGridView::cellDoubleClicked, this,
            guardedSlot(this, &TFicheSaisieVisiteAS::ValeurASOnDblClick));
    // A paste from the grid itself goes the same way as the menu's Mensuel.
    connect(Grille, &MonthGridView::pasteRequested, this, guardedSlot(this, &TFicheSaisieVisiteAS::PasteFromExcel));
}

void TFicheSaisieVisiteAS::reloaded()
{
    if (!m_model)
        return;
    m_model->reload();
    // The first cell of the month is the one the user starts from.
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid()) {
        Grille->setCurrentQuietly(first);
        Grille->setFocus();
    }
}

void TFicheSaisieVisiteAS::leaveCurrentCell()
{
    // Any open edit ends first, so the session's leaveCell sees the value just typed.
    Grille->finishEdit();
    const QModelIndex current = Grille->currentIndex();
    if (current.isValid())
        m_session->leaveCell(MonthTableModel::dayOf(current), current.column());
}

void TFicheSaisieVisiteAS::cellLeft(const QModelIndex& previous)
{
    // A true from leaveCell keeps the user on the cell just left, so the cursor is put back on it.
    if (m_session->leaveCell(MonthTableModel::dayOf(previous), previous.column()))
        Grille->setCurrentQuietly(previous);
}

void TFicheSaisieVisiteAS::ClasseurChange(int index)
{
    // The month shown is read before leaving the cell, so a refused switch can return to it.
    const int shown = m_session->month();
    leaveCurrentCell();
    WaitCursor wait;
    // Tab index becomes month by adding one; tab 2 asks for March.
    if (!m_session->selectMonth(index + 1)) {
        // Blocking the tab bar's signals while restoring keeps ClasseurChange from running again
        // for the old month.
        const QSignalBlocker block(Classeur);
        Classeur->setCurrentIndex(shown - 1);
    }
}

void TFicheSaisieVisiteAS::AnneeChange()
{
    const int shown = m_session->year();
    leaveCurrentCell();
    WaitCursor wait;
    // The year comes from the item's data; on refusal findData finds the item of the year shown
    // before.
    if (!m_session->selectYear(Annee->currentData().toInt())) {
        const QSignalBlocker block(Annee);
        Annee->setCurrentIndex(Annee->findData(shown));
    }
}

void TFicheSaisieVisiteAS::ListePointMesureChange()
{
    const int shown = m_session->pointIndex();
    leaveCurrentCell();
    WaitCursor wait;
    if (!m_session->selectPoint(ListePointMesure->currentIndex())) {
        const QSignalBlocker block(ListePointMesure);
        ListePointMesure->setCurrentIndex(shown);
        return;
    }
    // The new point's columns show their labels.
    BoutonParametre->setText(QStringLiteral("Affichage codes"));
    BoutonParametre->setProperty("Tag", 0);
    m_model->setShowCodes(false);
}

void TFicheSaisieVisiteAS::BoutonParametreClick()
{
    // The toggle flips the model and sets Tag and caption to match; the caption names what the
    // next click will show.
    const bool codes = !m_model->showCodes();
    m_model->setShowCodes(codes);
    BoutonParametre->setProperty("Tag", codes ? 1 : 0);
    BoutonParametre->setText(codes ? QStringLiteral("Affichage paramètres") : QStringLiteral("Affichage codes"));
}

void TFicheSaisieVisiteAS::BoutonExcelClick()
{
    MenuCollageExcel->popup(QCursor::pos());
}

// Runs on aboutToShow, so the enabled state reflects the session when the menu opens; Mensuel is
// always offered.
void TFicheSaisieVisiteAS::MenuCollageExcelPopup()
{
    MenuExcelMensuel->setEnabled(true);
    MenuExcelDebit->setEnabled(m_session->flowSeriesOffered());
    MenuExcelPluvio->setEnabled(m_session->rainfallSeriesOffered());
}

void TFicheSaisieVisiteAS::BoutonAideExcelClick()
{
    // The help gets the paste button's caption, which names the spreadsheet program in use.
    TFicheAideExcel help(this, BoutonExcel->text());
    help.exec();
}

QString TFicheSaisieVisiteAS::clipboardText() const
{
    // Every paste reads the system clipboard's plain text through this one method.
    return QGuiApplication::clipboard()->text();
}

void TFicheSaisieVisiteAS::PasteFromExcel()
{
    Grille->finishEdit();
    const QModelIndex current = Grille->currentIndex();
    // The block's top-left is the current cell, or day 1, column 0 when there is none.
    const int day = current.isValid() ? MonthTableModel::dayOf(current) : 1;
    const int col = current.isValid() ? current.column() : 0;
    m_session->pasteBlock(day, col, clipboardText());
}

void TFicheSaisieVisiteAS::PasteParam(const QString& param)
{
    Grille->finishEdit();
    WaitCursor wait;
    // A series goes to one parameter whatever cell is current, so only the open edit is ended
    // first.
    m_session->pasteSeries(param, clipboardText());
}

void TFicheSaisieVisiteAS::ValeurASOnDblClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    Grille->finishEdit();
    const int day = MonthTableModel::dayOf(index);
    const int col = index.column();
    const entry::MonthModel& m = m_session->model();
    // The dialog is built inside this scope so the wait cursor ends before it shows.
    std::unique_ptr<TFicheDetailsSaisieAS> dialog;
    {
        WaitCursor wait;
        // The input holds the cell's date, its column code, the point's CODE_PTM, the cell's
        // record and value, then the entry kind and the plant.
        entry::MetadataInput input = entry::MetadataInput::ofCell(
            m.dateOf(day), m.column(col).code, m_session->point().codePtm, m.record(day, col), m.value(day, col));
        input.kind = m_session->kind();
        input.plant = m_session->step();
        dialog = metadataDialog(input);
    }
    if (dialog->exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog changes the cell, through the session with the form's result.
    m_session->applyMetadata(day, col, dialog->form().result());
}

std::unique_ptr<TFicheDetailsSaisieAS> TFicheSaisieVisiteAS::metadataDialog(const entry::MetadataInput& input)
{
    return std::make_unique<TFicheDetailsSaisieAS>(this, input);
}

void TFicheSaisieVisiteAS::done(int result)
{
    // A done reached again while QDialog::done runs is ignored, so the close check runs once per
    // close.
    if (m_closing)
        return;
    bool mayClose = false;
    // mayClose starts false, so unless the guarded block sets it the window stays open.
    guarded(this, [&] {
        leaveCurrentCell();
        WaitCursor wait;
        mayClose = m_session->close();
    });
    // A refusal from the session's close keeps the window open, whatever result was asked for.
    if (!mayClose)
        return;
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

} // namespace quendal
