// Time of the spreadsheet export of a grid of 50,000 rows and 20 columns
// (integers, decimals with a display format, texts, timestamps, booleans),
// run by hand (scripts/run-bench.sh bench_grid_export [rows]):
//   - the sheet built from the dataset and written as .xlsx;
//   - the whole export of the grid companion (progress window, events
//     processed at every row), offscreen, the document "shown" by a
//     launcher that opens nothing.

#include "platform/db/Dataset.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/core/SheetExport.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"
#include "toolkit/ui/DBToolsUni.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace quendal;

namespace {

// Builds the in-memory rows to export: 4 integer, 6 decimal, 6 text, 2 timestamp and 2 boolean
// fields, 20 columns in all.
std::unique_ptr<db::MemoryDataset> makeRows(int rows)
{
    QList<db::FieldInfo> fields;
    for (int i = 1; i <= 4; ++i)
        fields << db::makeField(QStringLiteral("I%1").arg(i), db::FieldType::Integer);
    for (int i = 1; i <= 6; ++i)
        fields << db::makeField(QStringLiteral("D%1").arg(i), db::FieldType::Double);
    for (int i = 1; i <= 6; ++i)
        fields << db::makeField(QStringLiteral("S%1").arg(i), db::FieldType::Text);
    fields << db::makeField("T1", db::FieldType::DateTime) << db::makeField("T2", db::FieldType::DateTime);
    fields << db::makeField("B1", db::FieldType::Boolean) << db::makeField("B2", db::FieldType::Boolean);
    auto ds = std::make_unique<db::MemoryDataset>(fields);
    for (int i = 1; i <= 6; ++i)
        ds->setDisplayFormat(QStringLiteral("D%1").arg(i), QStringLiteral("#,##0.00"));
    ds->setDisplayFormat("B1", QStringLiteral("Oui;Non"));
    const QDateTime t0 = db::naiveDateTime(QDate(2020, 1, 1));
    for (int r = 0; r < rows; ++r) {
        QVariantList v;
        for (int i = 0; i < 4; ++i)
            v << qint64(r * 4 + i);
        for (int i = 0; i < 6; ++i)
            v << (r % 17 == 0 ? QVariant() : QVariant(r * 1.25 + i));
        // S1 is zero-padded to six digits, for example STEP000042, and S3 cycles through 500
        // values.
        v << QStringLiteral("STEP%1").arg(r, 6, 10, QLatin1Char('0')) << QString::fromUtf8("Station d'épuration")
          << QStringLiteral("Commune %1").arg(r % 500) << QStringLiteral("12,5") << QStringLiteral("A")
          << QStringLiteral("Un commentaire un peu plus long pour la ligne %1").arg(r);
        // T1 cycles over 3650 days from t0, and T2 advances one hour per row.
        v << t0.addDays(r % 3650) << t0.addSecs(qint64(r) * 3600);
        // B1 is true on even rows and B2 on multiples of 3.
        v << (r % 2 == 0) << (r % 3 == 0);
        ds->appendRow(v);
    }
    return ds;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the offscreen platform is the one chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number gives 0 rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    // On Unix QDir::tempPath follows TMPDIR, so files written to the temporary folder during the
    // run go into the scratch folder that is deleted with `dir`.
    qputenv("TMPDIR", dir.path().toLocal8Bit());

    auto ds = makeRows(rows);
    QList<SheetColumn> columns;
    for (const db::FieldInfo& f : ds->fields())
        columns << SheetColumn{f.name, f.displayLabel, 100, SheetAlignment::Left};

    QElapsedTimer timer;
    timer.start();
    const Sheet sheet = buildSheet(*ds, columns, QStringLiteral("BANC D'ESSAI"));
    const qint64 built = timer.elapsed();
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    writeXlsx(sheet, path);
    // The timer keeps running, so the write time is written minus built.
    const qint64 written = timer.elapsed();
    std::printf("sheet of %d rows x %d columns: built %.2f s, written %.2f s, total %.2f s, file %.1f MB\n", rows,
                int(columns.size()), built / 1000.0, (written - built) / 1000.0, written / 1000.0,
                QFileInfo(path).size() / 1e6);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Banc d'essai"));
    TEnhancedDBGrid grid(&window);
    // The grid shows the same rows that were exported directly above.
    grid.setDataset(ds.get());
    window.show();
    TDBToolsUni tools;
    tools.SetDBGrid(&grid);
    RecordingDocumentLauncher launcher;
    // While the scope lives, every document the export would show is recorded by `launcher` and
    // not opened.
    DocumentLauncherScope scope(launcher);
    timer.restart();
    tools.Imprimer(true, false);
    const qint64 exported = timer.elapsed();
    std::printf("Imprimer through the grid companion (progress window, events at every row): %.2f s, %s\n",
                exported / 1000.0, launcher.opened.size() == 1 ? "shown" : "FAILED");
    // The grid lets go of the rows before the objects are destroyed.
    grid.setDataset(nullptr);
    return launcher.opened.size() == 1 ? 0 : 1;
}
