/*
 * Order form for one plant and one laboratory. It loads the plant's selectable points and
 * parameters, and builds one tab per point, each row a tick box with a raw or filtered water
 * choice. Edits in the widgets are copied into the selection through signals. The tick-all,
 * tick-none and same-as-last buttons change the selection for the current tab, and showTab copies
 * it back with signals blocked. "Valider" asks for a folder, locks the buttons, runs the XML
 * export with the ticked tabs and a progress callback, stores the folder and accepts the dialog.
 */
#include "exchange/edilabo/ui/CommandeEdilabo.h"

#include "shell/core/FileChooser.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/ui/WindowGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quendal {

// Uses the data module's connection; the other constructor takes an explicit connection.
TFicheCommandeEdilabo::TFicheCommandeEdilabo(QWidget* aOwner, const QString& aStep, const QDate& aDate,
                                             const QDate& aDatePrel, int aCode, int aType)
    : TFicheCommandeEdilabo(aOwner, dataConnection(), aStep, aDate, aDatePrel, aCode, aType)
{
}

// m_selection is loaded from the connection for aStep when the dialog is built, and the title and
// tabs come from it. FINALITEP is derived from aType here; in the tests, the RSDE type gives "R".
TFicheCommandeEdilabo::TFicheCommandeEdilabo(QWidget* aOwner, db::Connection& connection, const QString& aStep,
                                             const QDate& aDate, const QDate& aDatePrel, int aCode, int aType)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , _Step(aStep)
    , _Date(aDate)
    , _DateP(aDatePrel)
    , _Code(aCode)
    , FINALITEP(edilabo::finalityOfType(aType))
    , m_connection(connection)
    , m_selection(edilabo::OrderSelection::load(connection, aStep))
{
    setWindowTitle(QStringLiteral("Commande EDILABO : ") + _Step + QStringLiteral(" - ") + m_selection.plantName);

    Classeur = new QTabWidget(this);
    BarreEtat = new QStatusBar(this);
    BarreEtat->setSizeGripEnabled(false);
    QFont bold = BarreEtat->font();
    bold.setBold(true);
    BarreEtat->setFont(bold);
    PanelTrame = new QLabel(BarreEtat);
    PanelTrame->setMinimumWidth(280);
    PanelCompte = new QLabel(BarreEtat);
    PanelCompte->setMinimumWidth(192);
    PanelCompte->setAlignment(Qt::AlignCenter);
    BarreEtat->addWidget(PanelTrame, 1);
    BarreEtat->addWidget(PanelCompte);

    BoutonTout = new QPushButton(QStringLiteral("Cocher tout"), this);
    BoutonRien = new QPushButton(QStringLiteral("Décocher tout"), this);
    BoutonIdem = new QPushButton(QStringLiteral("Idem dernière commande"), this);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // With autoDefault off, none of the buttons becomes the dialog's default button, so pressing
    // Return does not click one.
    for (QPushButton* b : {BoutonTout, BoutonRien, BoutonIdem, BoutonOk, BoutonAnnuler})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BoutonTout);
    bottom->addWidget(BoutonRien);
    bottom->addWidget(BoutonIdem);
    bottom->addStretch(1);
    bottom->addWidget(BoutonOk);
    bottom->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Classeur, 1);
    layout->addLayout(bottom);
    layout->addWidget(BarreEtat);

    // Tabs are built in point order, so a tab index is also an index into m_selection.points,
    // Parametre, FractionB and FractionE.
    for (int page = 0; page < m_selection.points.size(); ++page)
        buildTab(page);
    // At least 696 px wide and 426 px high.
    resize(std::max(696, sizeHint().width()), 366 + 60);

    connect(BoutonTout, &QPushButton::clicked, this, guardedSlot(this, &TFicheCommandeEdilabo::BoutonToutClick));
    connect(BoutonRien, &QPushButton::clicked, this, guardedSlot(this, &TFicheCommandeEdilabo::BoutonRienClick));
    connect(BoutonIdem, &QPushButton::clicked, this, guardedSlot(this, &TFicheCommandeEdilabo::BoutonIdemClick));
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheCommandeEdilabo::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Must be called once per page in increasing order. It appends to Parametre, FractionB and
// FractionE, which keeps the lists aligned with the tab indices.
void TFicheCommandeEdilabo::buildTab(int page)
{
    const edilabo::OrderPoint& point = m_selection.points[page];
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    QList<QCheckBox*> boxes;
    QList<QRadioButton*> raws, filtered;
    for (int row = 0; row < point.parameters.size(); ++row) {
        const edilabo::OrderParameter& p = point.parameters[row];
        auto* box = new QCheckBox(p.caption, rows);
        box->setMinimumWidth(280);
        box->setChecked(p.ticked);
        auto* panel = new QWidget(rows);
        auto* radios = new QHBoxLayout(panel);
        radios->setContentsMargins(0, 0, 0, 0);
        auto* raw = new QRadioButton(QStringLiteral("Eau brute"), panel);
        auto* filter = new QRadioButton(QStringLiteral("Eau filtrée"), panel);
        radios->addWidget(raw);
        radios->addWidget(filter);
        raw->setChecked(!p.filtered);
        filter->setChecked(p.filtered);
        // Where the parameter has no fraction choice, both radios are disabled but still show the
        // stored fraction.
        const bool choice = edilabo::fractionChoice(p.code);
        raw->setEnabled(choice);
        filter->setEnabled(choice);
        grid->addWidget(box, row, 0);
        grid->addWidget(panel, row, 1);
        // page and row are captured by value, so each box updates its own entry of the selection.
        connect(box, &QCheckBox::toggled, this, guardedSlot(this, [this, page, row](bool checked) {
                    m_selection.setTicked(page, row, checked);
                }));
        // Only the filtered radio is connected. The two radios share a panel and exclude each
        // other, so either click toggles it and sets filtered to true or false.
        connect(filter, &QRadioButton::toggled, this, guardedSlot(this, [this, page, row](bool checked) {
                    m_selection.setFiltered(page, row, checked);
                }));
        boxes << box;
        raws << raw;
        filtered << filter;
    }
    // The spare column and the row after the last parameter take the extra space, which keeps the
    // rows packed at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(int(point.parameters.size()), 1);
    scroll->setWidget(rows);
    Classeur->addTab(scroll, point.PMO_LIBELLE);
    Parametre << boxes;
    FractionB << raws;
    FractionE << filtered;
}

// Copies the selection back into one tab's widgets. The blockers stop these setChecked calls from
// firing toggled and writing the same values back into m_selection.
void TFicheCommandeEdilabo::showTab(int page)
{
    const edilabo::OrderPoint& point = m_selection.points[page];
    for (int row = 0; row < point.parameters.size(); ++row) {
        const QSignalBlocker a(Parametre[page][row]), b(FractionB[page][row]), c(FractionE[page][row]);
        Parametre[page][row]->setChecked(point.parameters[row].ticked);
        FractionB[page][row]->setChecked(!point.parameters[row].filtered);
        FractionE[page][row]->setChecked(point.parameters[row].filtered);
    }
}

void TFicheCommandeEdilabo::BoutonToutClick()
{
    // currentIndex() is -1 when the plant has no points, so the button does nothing.
    if (const int page = Classeur->currentIndex(); page >= 0) {
        m_selection.tickAll(page);
        showTab(page);
    }
}

void TFicheCommandeEdilabo::BoutonRienClick()
{
    if (const int page = Classeur->currentIndex(); page >= 0) {
        m_selection.tickNone(page);
        showTab(page);
    }
}

void TFicheCommandeEdilabo::BoutonIdemClick()
{
    if (const int page = Classeur->currentIndex(); page >= 0) {
        m_selection.sameAsLast(page);
        showTab(page);
    }
}

void TFicheCommandeEdilabo::BoutonOkClick()
{
    // Guards against a second run while an export is in progress; the progress callback processes
    // events.
    if (m_running)
        return;
    IniFile ini(globals()._Ini);
    FileDialogSettings settings = folderDialog(QStringLiteral("Sélection du répertoire pour l'exportation."));
    settings.initialFolder = ini.readString(QStringLiteral("REP"), QStringLiteral("IMPORT"));
    const std::optional<QString> chosen = fileChooser().choose(settings);
    // A cancelled dialog leaves everything as it was: the buttons stay enabled and no folder is
    // stored.
    if (!chosen)
        return;
    QString dir = *chosen;
    // The folder gets a final slash before export, and it is stored with that slash.
    AddFinalSlash(dir);

    m_running = true;
    for (QPushButton* b : {BoutonTout, BoutonRien, BoutonIdem, BoutonOk, BoutonAnnuler})
        b->setEnabled(false);
    // Runs on every way out, including an exception from ExportXML: the buttons are enabled again
    // and the progress panels cleared.
    const auto done = qScopeGuard([this] {
        m_running = false;
        for (QPushButton* b : {BoutonTout, BoutonRien, BoutonIdem, BoutonOk, BoutonAnnuler})
            b->setEnabled(true);
        PanelTrame->clear();
        PanelCompte->clear();
    });
    edilabo::OrderRequest request;
    request.step = _Step;
    request.stepName = m_selection.plantName;
    request.date = _Date;
    request.datePrel = _DateP;
    request.laboratory = _Code;
    request.FINALITEP = FINALITEP;
    request.tabs = m_selection.tabs();
    // The callback shows the file being written and a counter, and processes events without user
    // input so the panels repaint during the export. If ExportXML throws, the folder is not stored
    // and the dialog is not accepted.
    m_lastOrder = edilabo::ExportXML(m_connection, request, dir, clock, [this](const QString& written, const QString& counter) {
        PanelTrame->setText(written);
        PanelCompte->setText(counter);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The folder is stored only after a successful export.
    ini.writeString(QStringLiteral("REP"), QStringLiteral("IMPORT"), dir);
    accept();
}

} // namespace quendal
