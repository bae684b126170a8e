/*
 * Builds the yearly follow-up dialog: a year combo, and a grid over an in-memory dataset with one
 * name column, twelve month columns and three flag columns. The rows loaded for the year are kept
 * in m_rows, and the dataset mirrors them one row each, in the same order. A double-click changes
 * m_rows first and then rewrites the matching dataset rows. Changing the year, or closing the
 * dialog, saves m_rows before anything else happens, and a failed save keeps the current year on
 * screen.
 */
#include "consultation/ui/Synthese.h"

#include "consultation/core/FollowUpPrint.h"
#include "consultation/ui/Grids.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "reports/ui/DocumentGlyph.h"
#include "reports/ui/WidgetReportContext.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// These field names are shared by fields(), columns() and the double-click's column check, so all
// three must use the same spelling.
const QString kName = QStringLiteral("NOM");
const QString kRapport = QStringLiteral("RAPPORT");
const QString kComplete = QStringLiteral("COMPLETE");
const QString kCourrier = QStringLiteral("COURRIER");
// The titles of columns M1 to M12, indexed by month minus one.
const char* const kMonths[] = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};

// For example, month 3 gives "M3".
QString monthField(int month)
{
    return QStringLiteral("M%1").arg(month);
}

// showRow writes values by position, so followUpCells must return its cells in this order: months
// 1 to 12, then RAPPORT, COMPLETE and COURRIER.
QList<db::FieldInfo> fields()
{
    QList<db::FieldInfo> f{db::makeField(kName, db::FieldType::Text, 60)};
    for (int m = 1; m <= 12; ++m)
        f << db::makeField(monthField(m), db::FieldType::Text, 1);
    f << db::makeField(kRapport, db::FieldType::Text, 3) << db::makeField(kComplete, db::FieldType::Text, 3)
      << db::makeField(kCourrier, db::FieldType::Text, 10);
    return f;
}

std::vector<GridColumn> columns()
{
    std::vector<GridColumn> c{{kName, QStringLiteral(" "), 200, Qt::AlignLeft}};
    for (int m = 1; m <= 12; ++m)
        c.push_back({monthField(m), QString::fromLatin1(kMonths[m - 1]), 24, Qt::AlignCenter});
    // The flag columns wide enough for their titles and texts.
    c.push_back({kRapport, QStringLiteral("Rapport annuel"), 56, Qt::AlignCenter});
    c.push_back({kComplete, QStringLiteral("Transmission complète"), 84, Qt::AlignCenter});
    c.push_back({kCourrier, QStringLiteral("Dernier courrier"), 70, Qt::AlignCenter});
    return c;
}

const QString kQuitWithoutSaving =
    QStringLiteral("Les indicateurs de suivi n'ont pas pu être enregistrés. Quitter sans les enregistrer ?");

} // namespace

TFicheSyntheseBase::TFicheSyntheseBase(QWidget* aOwner, FollowUpKind kind, std::optional<QDate> today)
    : QDialog(aOwner), m_kind(kind), m_today(today)
{
    WaitCursor wait;
    setWindowTitle(followUpCaption(kind));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LabelAnnee = new QLabel(QStringLiteral("Année"), this);
    Annee = new QComboBox(this);
    BoutonImpression = new QPushButton(documentGlyph(reports::DocumentKind::Spreadsheet, globals().DoOpenOffice),
                                       QStringLiteral("Impression"), this);
    BoutonImpression->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(LabelAnnee);
    bar->addWidget(Annee);
    bar->addStretch();
    bar->addWidget(BoutonImpression);

    Donnees = new db::MemoryDataset(fields(), this);
    LaGrille = new TEnhancedDBGrid(this);
    LaGrille->SetTitleRowHeight(48);
    LaGrille->SetAdjustColumnsWidth(false);
    LaGrille->SetBoldTitles(false);
    LaGrille->setDataset(Donnees);
    LaGrille->setSelectionBehavior(QAbstractItemView::SelectItems);
    LaGrille->setSelectionMode(QAbstractItemView::SingleSelection);
    Donnees->open();
    setGridColumns(LaGrille, Donnees, columns());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(LaGrille, 1);
    // The whole grid in view: its columns, and rows up to the screen's room.
    const int width = LaGrille->verticalHeader()->width() + LaGrille->horizontalHeader()->length()
        + LaGrille->verticalScrollBar()->sizeHint().width() + 2 * LaGrille->frameWidth() + 24;
    // The height is fixed at 640 pixels whatever the number of rows; only the width follows the
    // columns.
    resize(width, 640);
    LaGrille->setFocus();

    // Without a fixed day the current date is used, and the first year listed becomes m_year
    // before the first load.
    const QStringList years = followUpYears(dataConnection(), kind, today.value_or(QDate::currentDate()));
    Annee->addItems(years);
    Annee->setCurrentIndex(0);
    m_year = Annee->currentText().toInt();
    LoadFromDatabase();

    // These signals are connected only after the first load, so filling the combo above does not
    // run AnneeChange and trigger a save.
    connect(Annee, &QComboBox::currentIndexChanged, this, guardedSlot(this, &TFicheSyntheseBase::AnneeChange));
    connect(LaGrille, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, &TFicheSyntheseBase::LaGrilleDblClick));
    connect(BoutonImpression, &QPushButton::clicked, this,
            guardedSlot(this, &TFicheSyntheseBase::BoutonImpressionClick));
}

void TFicheSyntheseBase::showRow(const FollowUpRow& row, int index)
{
    QVariantList values{row.name};
    for (const QString& cell : followUpCells(row))
        values << cell;
    // A negative index appends a new row. Otherwise dataset row `index` is overwritten field by
    // field, which assumes it shows m_rows[index].
    if (index < 0) {
        Donnees->appendRow(values);
        return;
    }
    for (int column = 0; column < values.size(); ++column)
        Donnees->setValue(index, column, values[column]);
}

void TFicheSyntheseBase::LoadFromDatabase()
{
    WaitCursor wait;
    m_rows = loadFollowUp(dataConnection(), m_kind, m_year);
    Donnees->close();
    Donnees->open();
    // Rows are appended in m_rows order, so dataset row i shows m_rows[i]; the double-click relies
    // on this mapping.
    for (const FollowUpRow& r : m_rows)
        showRow(r, -1);
    Donnees->first();
}

bool TFicheSyntheseBase::SaveToDatabase()
{
    WaitCursor wait;
    // A thrown error is handled by guarded, and the result is false; m_rows stays unchanged, so
    // the flags shown are kept.
    return guarded(this, [this] { saveFollowUp(dataConnection(), m_rows, m_year); });
}

void TFicheSyntheseBase::LaGrilleDblClick()
{
    const QModelIndex index = LaGrille->currentIndex();
    const int row = Donnees->currentRow();
    // The check rejects a click with no cell, or a row outside m_rows, such as an empty year.
    if (!index.isValid() || row < 0 || row >= int(m_rows.size()))
        return;
    const QString field = LaGrille->fieldOfColumn(index.column()).toUpper();
    if (field != kRapport && field != kComplete)
        return;
    // A collection system listed under several labels is one work: its rows
    // switch together.
    const QString code = m_rows[size_t(row)].code;
    // The new value is the opposite of the clicked row's flag and is set on every row with the
    // same code, so the rows are aligned rather than each flipped. For example, if the clicked
    // row's rapport is false, all rows with that code become true.
    const bool value = field == kRapport ? !m_rows[size_t(row)].rapport : !m_rows[size_t(row)].complete;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].code != code)
            continue;
        (field == kRapport ? m_rows[i].rapport : m_rows[i].complete) = value;
        showRow(m_rows[i], int(i));
    }
}

void TFicheSyntheseBase::AnneeChange()
{
    const int year = Annee->currentText().toInt();
    if (year == m_year)
        return;
    // The year shown is saved before the new year is loaded. If the save fails, the combo is put
    // back and m_year is unchanged.
    if (!SaveToDatabase()) {
        // The flags of the year shown stay on screen.
        const QSignalBlocker block(Annee);
        // The signal blocker stops this reset from running AnneeChange again; even without it, the
        // early return above would stop it, because the year would equal m_year.
        Annee->setCurrentText(QString::number(m_year));
        return;
    }
    m_year = year;
    LoadFromDatabase();
}

void TFicheSyntheseBase::BoutonImpressionClick()
{
    reports::ReportContext ctx = widgetReportContext(this, BoutonImpression);
    // A fixed day given to the constructor replaces the report context's date.
    if (m_today)
        ctx.today = *m_today;
    printFollowUp(ctx, m_kind, Annee->currentText(), m_rows);
}

void TFicheSyntheseBase::done(int result)
{
    // m_closing makes the save run once. After a successful save, or after the user agrees to quit
    // without saving, a later done goes straight to QDialog.
    if (!m_closing) {
        // If the save fails and the user declines, the return leaves the dialog open.
        if (!SaveToDatabase() && !ui::prompts().confirm(kQuitWithoutSaving))
            return;
        m_closing = true;
    }
    QDialog::done(result);
}

} // namespace quendal
