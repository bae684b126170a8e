/*
 * Tests the spreadsheet export, from the rules that turn column numbers and field formats into
 * XLSX text, to the whole path: a dataset and its column settings go through buildSheet into a
 * Sheet, writeXlsx writes the file, and readXlsx reads it back so each test checks the cells,
 * styles, widths and page setup that the file actually holds. Row 1 holds the title, row 2 stays
 * empty, row 3 holds the headers and data starts on row 4. Failure cases check that writing raises
 * SheetError and never damages a file already in place.
 */
#include "toolkit/core/SheetExport.h"

#include "XlsxReader.h"

#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal;
using db::FieldType;
using quendal::testing::XlsxBook;
using quendal::testing::readXlsx;

namespace {

// Builds one left-aligned column per field of the dataset, in field order, headed by the field's
// display label, all with the same pixel width.
QList<SheetColumn> columnsOf(const db::Dataset& ds, int width = 100)
{
    QList<SheetColumn> out;
    for (const db::FieldInfo& f : ds.fields())
        out << SheetColumn{f.name, f.displayLabel, width, SheetAlignment::Left};
    return out;
}

class SheetExport : public ::testing::Test {
protected:
    // Goes through a real file in the temporary folder so the assertions see what was written, not
    // the in-memory Sheet; each call overwrites the same export.xlsx.
    XlsxBook write(const Sheet& sheet)
    {
        const QString path = dir.filePath(QStringLiteral("export.xlsx"));
        writeXlsx(sheet, path);
        return readXlsx(path);
    }
    // Removed with its contents when the fixture ends, so no test sees another's file.
    QTemporaryDir dir;
};

} // namespace

// Letters count in bijective base 26 with no zero digit: 27 = 1×26 + 1 gives AA, 53 = 2×26 + 1
// gives BA, and 702 = 26×26 + 26 gives ZZ.
TEST(SheetRules, ColumnLetters)
{
    const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"}, {30, "AD"},
                                                 {52, "AZ"}, {53, "BA"},  {78, "BZ"}, {702, "ZZ"}};
    for (const auto& [n, letters] : cases)
        EXPECT_EQ(columnLetters(n), QString::fromLatin1(letters)) << n;
}

// Each field type gives a French display format, and the French format is then turned back into
// the form stored in the file.
TEST(SheetRules, NumberFormatsByFieldTypeInFrenchAndInTheFile)
{
    struct Case {
        FieldType type;
        const char* display;
        QString french;
        const char* stored;
    };
    // The French thousands separator is a no-break space, not an ordinary one.
    const QString nbsp(QChar(0x00A0));
    // A Double with no display format has no French format and is stored as General; a DateTime
    // keeps only its date part; Text and Boolean, even with a Oui;Non format, become the text
    // format @.
    const Case cases[] = {
        {FieldType::Double, "#,##0.00", "#" + nbsp + "##0,00", "#,##0.00"},
        {FieldType::Integer, "000000", "000000", "000000"},
        {FieldType::Double, "", "", "General"},
        {FieldType::Date, "", "jj/mm/aaaa", "dd/mm/yyyy"},
        {FieldType::DateTime, "dd/mm/yyyy hh:nn", "jj/mm/aaaa", "dd/mm/yyyy"},
        {FieldType::Text, "", "@", "@"},
        {FieldType::Boolean, "Oui;Non", "@", "@"},
    };
    for (const Case& c : cases) {
        db::FieldInfo f = db::makeField("F", c.type);
        f.displayFormat = QString::fromLatin1(c.display);
        EXPECT_EQ(frenchNumberFormat(f), c.french) << c.display;
        EXPECT_EQ(xlsxNumberFormat(c.french), QString::fromLatin1(c.stored)) << c.display;
    }
    // Only separators outside quotes are swapped: the decimal comma becomes a dot, while the comma
    // inside the quoted unit text stays as it is.
    EXPECT_EQ(xlsxNumberFormat(QStringLiteral("0,0 \"jours, ans\"")), QStringLiteral("0.0 \"jours, ans\""));
    // Formats with no separator to swap pass through unchanged.
    EXPECT_EQ(xlsxNumberFormat(QStringLiteral("hh:mm:ss")), QStringLiteral("hh:mm:ss"));
}

TEST_F(SheetExport, ThreeByThreeIsATitledBorderedPrintableTable)
{
    // Three data rows of different types, with one row of NULLs, so every kind of cell and every
    // border position is covered.
    db::MemoryDataset ds({db::makeField("NOM", FieldType::Text), db::makeField("VOLUME", FieldType::Double),
                          db::makeField("DATE_MESURE", FieldType::DateTime)});
    ds.setDisplayLabel("NOM", QStringLiteral("Station"));
    ds.setDisplayLabel("VOLUME", QStringLiteral("Volume (m3)"));
    ds.setDisplayLabel("DATE_MESURE", QStringLiteral("Date"));
    ds.setDisplayFormat("VOLUME", QStringLiteral("#,##0.00"));
    ds.appendRow({QString::fromUtf8("Écluse"), 1234.5, db::naiveDateTime(QDate(2024, 3, 15), QTime(8, 30))});
    ds.appendRow({QStringLiteral("L'Isle"), QVariant(), QVariant()});
    ds.appendRow({QStringLiteral("Bourg"), 0.25, db::naiveDateTime(QDate(1999, 12, 31))});

    QList<SheetColumn> columns = columnsOf(ds);
    columns[0].widthPixels = 240;
    columns[1].alignment = SheetAlignment::Right;
    columns[1].widthPixels = 81;
    columns[2].alignment = SheetAlignment::Center;
    int steps = 0;
    // The callback is asked once after each row and always says go on, so three rows give three
    // steps and the sheet is not marked stopped.
    Sheet sheet = buildSheet(ds, columns, QStringLiteral("LISTE DES STATIONS"), [&] { return ++steps > 0; });
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(sheet.stopped);
    // Orientation and zoom are set on the built Sheet and must still reach the file's page setup.
    sheet.landscape = true;
    sheet.zoom = 80;
    const XlsxBook book = write(sheet);

    // The single worksheet gets the French default name, which the print area and print titles
    // below also use.
    EXPECT_EQ(book.sheetName, QStringLiteral("Feuil1"));
    // The title, bold, centred across the three columns.
    EXPECT_EQ(book.cell("A1").value, QStringLiteral("LISTE DES STATIONS"));
    for (const char* ref : {"A1", "B1", "C1"}) {
        EXPECT_TRUE(book.cell(ref).style.bold) << ref;
        EXPECT_EQ(book.cell(ref).style.horizontal, QStringLiteral("centerContinuous")) << ref;
    }
    // The title row reaches no further than the last column, and row 2 stays empty.
    EXPECT_FALSE(book.has("D1"));
    EXPECT_FALSE(book.has("A2"));
    // Headers: bold, centred, medium outer border on top.
    EXPECT_EQ(book.cell("A3").value, QStringLiteral("Station"));
    EXPECT_EQ(book.cell("B3").value, QStringLiteral("Volume (m3)"));
    EXPECT_EQ(book.cell("C3").value, QStringLiteral("Date"));
    for (const char* ref : {"A3", "B3", "C3"}) {
        EXPECT_TRUE(book.cell(ref).style.bold);
        EXPECT_EQ(book.cell(ref).style.horizontal, QStringLiteral("center"));
        EXPECT_EQ(book.cell(ref).style.top, QStringLiteral("medium"));
        EXPECT_EQ(book.cell(ref).style.bottom, QStringLiteral("thin"));
    }
    // Values by type, with the column's alignment and number format.
    EXPECT_TRUE(book.cell("A4").isText());
    EXPECT_EQ(book.cell("A4").value, QString::fromUtf8("Écluse"));
    EXPECT_EQ(book.cell("A5").value, QStringLiteral("L'Isle"));
    // An empty type means a numeric cell, as the XLSX format stores numbers without a type
    // attribute.
    EXPECT_EQ(book.cell("B4").type, QString());
    EXPECT_DOUBLE_EQ(book.cell("B4").value.toDouble(), 1234.5);
    EXPECT_EQ(book.cell("B4").style.numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(book.cell("B4").style.horizontal, QStringLiteral("right"));
    // A NULL gives no value, yet the cell keeps its border and style.
    EXPECT_TRUE(book.cell("B5").value.isEmpty()); // NULL: an empty cell, still bordered
    EXPECT_EQ(book.cell("B5").style.left, QStringLiteral("thin"));
    // 15/03/2024 08:30 is the serial 45366 and a fraction, shown as a date.
    EXPECT_NEAR(book.cell("C4").value.toDouble(), 45366 + 8.5 / 24, 1e-9);
    EXPECT_EQ(book.cell("C4").style.numberFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(book.cell("C4").style.horizontal, QStringLiteral("center"));
    // 31/12/1999 with no time is the whole serial 36525.
    EXPECT_EQ(book.cell("C6").value.toDouble(), 36525);
    EXPECT_EQ(book.cell("A4").style.numberFormat, QStringLiteral("@"));
    for (const char* ref : {"A4", "B5", "C6"}) {
        EXPECT_EQ(book.cell(ref).style.vertical, QStringLiteral("center")) << ref;
        EXPECT_TRUE(book.cell(ref).style.wrap) << ref;
    }
    // Borders: medium outside, thin inside.
    EXPECT_EQ(book.cell("A4").style.left, QStringLiteral("medium"));
    EXPECT_EQ(book.cell("A4").style.right, QStringLiteral("thin"));
    EXPECT_EQ(book.cell("C5").style.right, QStringLiteral("medium"));
    EXPECT_EQ(book.cell("B5").style.bottom, QStringLiteral("thin"));
    EXPECT_EQ(book.cell("B6").style.bottom, QStringLiteral("medium"));
    EXPECT_EQ(book.cell("A6").style.left, QStringLiteral("medium"));
    // Widths: the grid's pixels divided by 5 (stored with Excel's padding).
    EXPECT_EQ(std::floor(book.columns.value(1).width), 48);
    EXPECT_EQ(std::floor(book.columns.value(2).width), 16);
    // The column itself carries the format and alignment too, not only its filled cells.
    EXPECT_EQ(book.columns.value(2).style.numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(book.columns.value(2).style.horizontal, QStringLiteral("right"));
    // Page setup.
    EXPECT_EQ(book.printArea, QStringLiteral("Feuil1!$A$1:$C$6"));
    EXPECT_EQ(book.printTitles, QStringLiteral("Feuil1!$1:$3"));
    EXPECT_EQ(book.footer, QStringLiteral("&CPage &P"));
    EXPECT_EQ(book.orientation, QStringLiteral("landscape"));
    EXPECT_EQ(book.scale, 80);
}

// Column 30 is where two-letter names begin to matter: it must be AD, one past AC.
TEST_F(SheetExport, ThirtyColumnsReachColumnAD)
{
    QList<db::FieldInfo> fields;
    for (int i = 1; i <= 30; ++i)
        fields << db::makeField(QStringLiteral("C%1").arg(i), FieldType::Integer);
    db::MemoryDataset ds(fields);
    QVariantList values;
    for (int i = 1; i <= 30; ++i)
        values << qint64(i);
    ds.appendRow(values);
    const XlsxBook book = write(buildSheet(ds, columnsOf(ds), QStringLiteral("T")));
    EXPECT_EQ(book.cell("AD3").value, QStringLiteral("C30"));
    // An Integer with no display format is stored as a plain number, shown here as its text.
    EXPECT_EQ(book.cell("AD4").value, QStringLiteral("30"));
    EXPECT_EQ(book.cell("AD4").style.right, QStringLiteral("medium"));
    EXPECT_EQ(book.cell("AC4").style.right, QStringLiteral("thin"));
    EXPECT_TRUE(book.has("AD1")); // the title spans every column
    EXPECT_FALSE(book.has("AE3"));
    EXPECT_EQ(book.printArea, QStringLiteral("Feuil1!$A$1:$AD$4"));
    // Without the landscape setting the page stays portrait.
    EXPECT_EQ(book.orientation, QStringLiteral("portrait"));
    EXPECT_EQ(book.cell("A4").style.numberFormat, QStringLiteral("General"));
}

// With no data rows, the header row is the last row, so it takes the medium outer border at its
// bottom.
TEST_F(SheetExport, AnEmptyListGivesTheTitleAndTheHeaderOnly)
{
    db::MemoryDataset ds({db::makeField("A", FieldType::Text), db::makeField("B", FieldType::Text),
                          db::makeField("C", FieldType::Text)});
    const XlsxBook book = write(buildSheet(ds, columnsOf(ds), QStringLiteral("VIDE")));
    EXPECT_EQ(book.cell("A1").value, QStringLiteral("VIDE"));
    EXPECT_EQ(book.cell("C3").value, QStringLiteral("C"));
    EXPECT_FALSE(book.has("A4"));
    EXPECT_EQ(book.cell("B3").style.bottom, QStringLiteral("medium"));
    EXPECT_EQ(book.printArea, QStringLiteral("Feuil1!$A$1:$C$3"));
}

// A Boolean with a Oui;Non format becomes text, one without a format stays a true boolean cell
// with the "b" type, and text that looks like a number stays text.
TEST_F(SheetExport, BooleansAndTextThatLooksLikeANumber)
{
    db::MemoryDataset ds({db::makeField("CONFORME", FieldType::Boolean), db::makeField("ACTIF", FieldType::Boolean),
                          db::makeField("CODE", FieldType::Text), db::makeField("VALEUR", FieldType::Double)});
    ds.setDisplayFormat("CONFORME", QStringLiteral("Oui;Non"));
    ds.appendRow({true, true, QStringLiteral("12,5"), 12.5});
    ds.appendRow({false, false, QStringLiteral("0012"), QVariant()});
    const XlsxBook book = write(buildSheet(ds, columnsOf(ds), QStringLiteral("T")));
    EXPECT_TRUE(book.cell("A4").isText());
    EXPECT_EQ(book.cell("A4").value, QStringLiteral("Oui"));
    EXPECT_EQ(book.cell("A5").value, QStringLiteral("Non"));
    EXPECT_EQ(book.cell("B4").type, QStringLiteral("b"));
    EXPECT_EQ(book.cell("B4").value, QStringLiteral("1"));
    EXPECT_EQ(book.cell("B5").value, QStringLiteral("0"));
    EXPECT_TRUE(book.cell("C4").isText());
    EXPECT_EQ(book.cell("C4").value, QStringLiteral("12,5"));
    // Leading zeros survive because the value is stored as text with the @ format.
    EXPECT_EQ(book.cell("C5").value, QStringLiteral("0012"));
    EXPECT_EQ(book.cell("C4").style.numberFormat, QStringLiteral("@"));
    EXPECT_EQ(book.cell("D4").type, QString());
    // The Double is stored as a number, with a dot as its decimal separator.
    EXPECT_EQ(book.cell("D4").value, QStringLiteral("12.5"));
}

// The callback says stop on its fourth call, that is after the fourth row; that row stays, so the
// data ends on row 7 (values 0 to 3) and its border closes the table.
TEST_F(SheetExport, AStopKeepsTheRowsBuiltSoFar)
{
    db::MemoryDataset ds({db::makeField("N", FieldType::Integer)});
    for (int i = 0; i < 10; ++i)
        ds.appendRow({qint64(i)});
    int steps = 0;
    const Sheet sheet = buildSheet(ds, columnsOf(ds), QStringLiteral("T"), [&] { return ++steps < 4; });
    EXPECT_TRUE(sheet.stopped);
    EXPECT_EQ(sheet.rowCount(), 4);
    const XlsxBook book = write(sheet);
    EXPECT_EQ(book.cell("A7").value, QStringLiteral("3"));
    EXPECT_FALSE(book.has("A8"));
    EXPECT_EQ(book.cell("A7").style.bottom, QStringLiteral("medium"));
}

// The folder does not exist and is not created, so writing fails with SheetError.
TEST_F(SheetExport, AFileThatCannotBeWrittenRaises)
{
    db::MemoryDataset ds({db::makeField("N", FieldType::Integer)});
    EXPECT_THROW(writeXlsx(buildSheet(ds, columnsOf(ds), "T"), dir.filePath("missing/folder/x.xlsx")), SheetError);
}

// A first export sets the file and its permissions; a second one made to fail must leave those
// bytes and no other file in the folder.
TEST_F(SheetExport, AFailedExportLeavesTheFormerFileWhole)
{
    db::MemoryDataset ds({db::makeField("N", FieldType::Integer), db::makeField("T", FieldType::Text)});
    for (int i = 0; i < 200; ++i)
        ds.appendRow({i, QStringLiteral("ligne %1 de la liste exportée").arg(i)});
    const Sheet sheet = buildSheet(ds, columnsOf(ds), "Liste");
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    writeXlsx(sheet, path);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray former = f.readAll();
    f.close();

    ds.appendRow({999, QStringLiteral("une ligne de plus")});
    {
        // The limit only lasts until this block's end, so the later write can succeed.
        testsupport::FileSizeLimit diskFull(512); // the new file cannot grow beyond 512 bytes
        EXPECT_THROW(writeXlsx(buildSheet(ds, columnsOf(ds), "Liste"), path), SheetError);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == former);
    f.close();
    // Hidden files are listed too, so no leftover file of the failed write goes unseen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.xlsx")});

    // A written export replaces it with the permissions it had.
    writeXlsx(buildSheet(ds, columnsOf(ds), "Liste"), path);
    // 200 rows fill rows 4 to 203, so the row added afterwards lands on row 204.
    EXPECT_EQ(readXlsx(path).cell("A204").value, QStringLiteral("999"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
