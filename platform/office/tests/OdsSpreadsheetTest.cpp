// The spreadsheet documents: small files written by the test, filled, saved
// and read back by our reader.

#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/testsupport/OdfFixtures.h"
#include "platform/zip/Zip.h"
#include "platform/zip/testsupport/CraftedZip.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quendal::office;
using quendal::office::fixtures::Parts;

namespace {

// Two sheets: "Ma feuille" with a title row, three rows stored once, a
// merged cell, then "Autre"; a name of the workbook and one of the sheet.
Parts twoSheets()
{
    Parts p;
    // Every style name the body and master pages refer to is declared here; "ta1" links the first
    // sheet to the master page "Default".
    p.automaticStyles = QStringLiteral(
        "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
        "<style:table-properties table:display=\"true\"/></style:style>"
        "<style:style style:name=\"ro1\" style:family=\"table-row\"/><style:style style:name=\"ro2\" style:family=\"table-row\"/>"
        "<style:style style:name=\"ceT\" style:family=\"table-cell\"/><style:style style:name=\"ceN\" style:family=\"table-cell\"/>");
    // Sheet 1 has four columns in one repeated column element. Row 1 holds the title and three
    // empty cells. A single row element repeated three times stands for rows 2 to 4. Row 5 holds
    // A5 spanning two columns, its covered cell, and C5 with the formula's value 7. "Local"
    // belongs to sheet 1 only. The workbook names are "Station" (one cell), "Bloc" (a block A1:B2)
    // and "Ailleurs" (a cell of "Autre").
    p.body = QStringLiteral(
        "<table:table table:name=\"Ma feuille\" table:style-name=\"ta1\">"
        "<table:table-column table:number-columns-repeated=\"4\"/>"
        "<table:table-row table:style-name=\"ro1\"><table:table-cell table:style-name=\"ceT\" office:value-type=\"string\"><text:p>Titre</text:p></table:table-cell>"
        "<table:table-cell table:style-name=\"ceN\" table:number-columns-repeated=\"3\"/></table:table-row>"
        "<table:table-row table:style-name=\"ro2\" table:number-rows-repeated=\"3\"><table:table-cell table:style-name=\"ceN\" table:number-columns-repeated=\"4\"/></table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-spanned=\"2\" office:value-type=\"string\"><text:p>fusion</text:p></table:table-cell>"
        "<table:covered-table-cell/><table:table-cell office:value-type=\"float\" office:value=\"7\" table:formula=\"of:=3+4\"/></table:table-row>"
        "<table:named-expressions><table:named-range table:name=\"Local\" table:base-cell-address=\"$'Ma feuille'.$D$2\" table:cell-range-address=\"$'Ma feuille'.$D$2\"/></table:named-expressions>"
        "</table:table>"
        "<table:table table:name=\"Autre\"><table:table-row><table:table-cell/></table:table-row></table:table>"
        "<table:named-expressions>"
        "<table:named-range table:name=\"Station\" table:base-cell-address=\"$'Ma feuille'.$B$1\" table:cell-range-address=\"$'Ma feuille'.$B$1\"/>"
        "<table:named-range table:name=\"Bloc\" table:base-cell-address=\"$'Ma feuille'.$A$1\" table:cell-range-address=\"$'Ma feuille'.$A$1:.$B$2\"/>"
        "<table:named-range table:name=\"Ailleurs\" table:base-cell-address=\"$Autre.$A$1\" table:cell-range-address=\"$Autre.$A$1\"/>"
        "</table:named-expressions>");
    // The three header shapes are a centre region, loose paragraphs and no header at all;
    // setHeader must cope with each.
    p.masterStyles = QStringLiteral("<style:master-page style:name=\"Default\"><style:header><style:region-center><text:p>Centre</text:p></style:region-center></style:header></style:master-page>"
                                    "<style:master-page style:name=\"Report\"><style:header><text:p>Libre</text:p></style:header></style:master-page>"
                                    "<style:master-page style:name=\"Nu\"/>");
    // The subject is only read back, to show metadata survives a save.
    p.subject = QStringLiteral("3.0.2");
    return p;
}

// Each test gets a fresh temporary folder, removed with the fixture, so files never leak between
// tests.
class OdsTest : public ::testing::Test {
protected:
    // Writes the parts as an .ods archive in the test's folder and returns its path. Calling it
    // twice with the same name overwrites the earlier file.
    QString file(const Parts& parts, const QString& name = QStringLiteral("modele.ods"))
    {
        const QString path = dir.filePath(name);
        fixtures::writeOds(path, parts);
        return path;
    }
    // The number of row elements of the content.
    static int storedRows(const QString& path)
    {
        // Reads the raw XML from inside the archive, not through OdsSpreadsheet, so the count
        // reflects what was really stored.
        const QString content = QString::fromUtf8(fixtures::entry(path, QStringLiteral("content.xml")));
        // The character class after the name keeps longer element names that start with
        // "table-row" out of the count. Each element counts once, however many rows its repeat
        // attribute stands for. For twoSheets this gives 4: three row elements on sheet 1 plus one
        // on "Autre".
        return int(content.count(QRegularExpression(QStringLiteral("<table:table-row[ >/]"))));
    }
    // Lives as long as the fixture; every path the tests build sits inside it.
    QTemporaryDir dir;
};

} // namespace

TEST(CellAddress, Parsing)
{
    // An empty expected value means the text must be refused.
    struct Case {
        const char* text;
        // CellAddress is built as {sheet, row, column}, all 1-based. "$'Ma feuille'.$B$4" gives
        // row 4, column 2. "AB40" gives column 26 + 2 = 28.
        std::optional<CellAddress> expected;
    };
    // The cases expect the following. "$" signs are ignored. A doubled quote inside quotes is one
    // quote. A leading dot or no dot means no sheet. A colon or dot inside quotes belongs to the
    // name. An unquoted name ends at the last dot. A range is accepted only when both ends are the
    // same cell. Row 0, "XFE", an empty text, an unclosed quote and bare digits are refused.
    const Case cases[] = {
        {"$'Ma feuille'.$B$4", CellAddress{QStringLiteral("Ma feuille"), 4, 2}},
        {"Feuil1.C2", CellAddress{QStringLiteral("Feuil1"), 2, 3}},
        {"'L''usine'.A1", CellAddress{QStringLiteral("L'usine"), 1, 1}},
        {".B3", CellAddress{QString(), 3, 2}},
        {"AB40", CellAddress{QString(), 40, 28}},
        {"$S.$B$4:.$B$4", CellAddress{QStringLiteral("S"), 4, 2}},
        {"$S.$B$4:$S.$C$5", std::nullopt},
        {"'a:b'.A1", CellAddress{QStringLiteral("a:b"), 1, 1}},
        {"Feuil.1.A1", CellAddress{QStringLiteral("Feuil.1"), 1, 1}},
        {"A0", std::nullopt},
        {"XFE1", std::nullopt},
        {"", std::nullopt},
        {"'ouvert.A1", std::nullopt},
        {"12", std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels any failure with the text being parsed, since the loop runs every case through
        // the same two lines.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseCellAddress(QString::fromUtf8(c.text)), c.expected);
    }
    // A plain name stays bare.
    EXPECT_EQ(quotedSheetName(QStringLiteral("Feuil1")), QStringLiteral("Feuil1"));
    // A name like "L'usine 2" is wrapped in quotes, with its own quote doubled.
    EXPECT_EQ(quotedSheetName(QStringLiteral("L'usine 2")), QStringLiteral("'L''usine 2'"));
}

TEST_F(OdsTest, SheetsNamedCellsAndTheirFailures)
{
    // Opens the file straight from the fixture; nothing is written in this test.
    OdsSpreadsheet doc(file(twoSheets()));
    EXPECT_EQ(doc.subject(), QStringLiteral("3.0.2"));
    EXPECT_EQ(doc.sheetCount(), 2);
    // Sheet numbers start at 1: "Autre" is the second table element, hence 2.
    EXPECT_EQ(doc.sheetIndex(QStringLiteral("Autre")), 2);
    EXPECT_EQ(doc.sheetName(1), QStringLiteral("Ma feuille"));
    // -1 for both row and column is what namedRow and namedColumn return when the name does not
    // resolve to one cell of that sheet.
    struct Case {
        int sheet;
        const char* name;
        int row, column;
    };
    // "Station" is B1, so row 1, column 2. The other cases expect the following. Workbook names
    // match in any case. A sheet-local name is found only from its own sheet. A multi-cell name is
    // refused. A name pointing into another sheet resolves only when asked from that sheet.
    const Case cases[] = {
        {1, "Station", 1, 2},  // a name of the workbook
        {1, "station", 1, 2},  // whatever its case
        {1, "Local", 2, 4},    // a name of the sheet
        {2, "Local", -1, -1},  // ... which the other sheet does not have
        {1, "Bloc", -1, -1},   // a name of several cells
        {1, "Ailleurs", -1, -1}, // a cell of another sheet
        {2, "Ailleurs", 1, 1},
        {1, "Absent", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doc.namedRow(c.sheet, QString::fromUtf8(c.name)), c.row);
        EXPECT_EQ(doc.namedColumn(c.sheet, QString::fromUtf8(c.name)), c.column);
    }
    // Returns the DocumentError message, or an empty string when the call does not throw. A
    // non-empty result therefore proves the call was refused.
    const auto message = [](auto&& f) {
        try {
            f();
        } catch (const DocumentError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { doc.sheetIndex(QStringLiteral("Bilan")); }), QStringLiteral("la feuille « Bilan » n'existe pas"));
    EXPECT_EQ(message([&] { doc.sheetName(3); }), QStringLiteral("la feuille n° 3 n'existe pas"));
    // Sheet 0 is refused with the sheet message before the name is looked up.
    EXPECT_EQ(message([&] { doc.namedRow(0, QStringLiteral("Station")); }), QStringLiteral("la feuille n° 0 n'existe pas"));
    EXPECT_EQ(message([&] { doc.writeText(1, 0, 1, QStringLiteral("x")); }),
              QStringLiteral("la cellule ligne 0, colonne 1 est hors de la feuille « Ma feuille »"));
    // The message names the cell in A1 form: row 2, column 2 becomes B2.
    EXPECT_EQ(message([&] { doc.writeNumber(1, 2, 2, std::nan("")); }),
              QStringLiteral("valeur non numérique refusée dans la cellule B2 de la feuille « Ma feuille »"));
    // Infinity is refused too; only the fact of a message is checked, not its wording.
    EXPECT_FALSE(message([&] { doc.writeNumber(1, 2, 2, std::numeric_limits<double>::infinity()); }).isEmpty());
}

TEST_F(OdsTest, ValuesKeepTheirCellsStylesAndRepeatedRowsSplitOnlyWhereWritten)
{
    const QString path = file(twoSheets());
    // Four row elements before any write (see storedRows).
    EXPECT_EQ(storedRows(path), 4);
    {
        // The braces end doc's lifetime before the saved file is reopened.
        OdsSpreadsheet doc(path);
        // Row 3 falls inside the single element standing for rows 2 to 4, so that element must be
        // split. The tiny value is compared exactly at read-back, so it must be stored at full
        // precision.
        doc.writeNumber(1, 3, 2, 1e-20);                        // the middle of the three rows stored once
        doc.writeText(1, 3, 3, QStringLiteral("Conc.\nmg/l"));  // a line feed: two paragraphs
        doc.writeText(1, 1, 1, QStringLiteral("  deux  blancs"));
        // C5 is the cell carrying the formula of:=3+4 with value 7; both must be replaced by the
        // plain number.
        doc.writeNumber(1, 5, 3, 0.0123);                       // over a formula
        doc.writeText(1, 5, 1, QStringLiteral("autre"));        // the merged cell keeps its span
        // Row 9, column 6 lies beyond both the five rows and the four columns stored, so rows and
        // cells must be created.
        doc.writeText(1, 9, 6, QStringLiteral("loin"));         // past the rows and cells stored
        // The number is written first so that the empty text below is seen to remove a real value,
        // not merely leave a cell blank.
        doc.writeNumber(2, 1, 1, -2.5);
        doc.writeText(2, 1, 1, QString());                      // an empty text empties the cell
        doc.save(dir.filePath(QStringLiteral("rempli.ods")));
    }
    const QString saved = dir.filePath(QStringLiteral("rempli.ods"));
    // Rows 2 to 4 now: 2, 3 and 4 (split around 3), then row 5, then 6 to
    // 8 added as one and 9.
    EXPECT_EQ(storedRows(saved), 8);
    OdsSpreadsheet back(saved);
    EXPECT_EQ(back.subject(), QStringLiteral("3.0.2"));
    // Exact equality: any rounding when writing 1e-20 would fail here.
    EXPECT_EQ(back.value(1, 3, 2).toDouble(), 1e-20);
    EXPECT_EQ(back.value(1, 3, 3).toString(), QStringLiteral("Conc.\nmg/l"));
    EXPECT_EQ(back.value(1, 1, 1).toString(), QStringLiteral("  deux  blancs"));
    EXPECT_EQ(back.value(1, 5, 3).toDouble(), 0.0123);
    EXPECT_EQ(back.value(1, 5, 1).toString(), QStringLiteral("autre"));
    // The pair is (columns spanned, rows spanned): A5 still spans two columns and one row after
    // its text was replaced.
    EXPECT_EQ(back.span(1, 5, 1), std::make_pair(2, 1));
    EXPECT_EQ(back.value(1, 9, 6).toString(), QStringLiteral("loin"));
    EXPECT_FALSE(back.value(2, 1, 1).isValid());
    // Styles: the written cells and the rows around them keep theirs.
    EXPECT_EQ(back.cellStyle(1, 3, 2), QStringLiteral("ceN"));
    EXPECT_EQ(back.cellStyle(1, 1, 1), QStringLiteral("ceT"));
    for (int row : {2, 3, 4})
        EXPECT_EQ(back.rowStyle(1, row), QStringLiteral("ro2")) << row;
    // Rows 2 and 4 were split off around row 3 yet keep their cell style and stay without values.
    EXPECT_EQ(back.cellStyle(1, 2, 2), QStringLiteral("ceN"));
    EXPECT_FALSE(back.value(1, 2, 2).isValid());
    EXPECT_FALSE(back.value(1, 4, 2).isValid());
    // The formula written over is gone with its value.
    EXPECT_FALSE(fixtures::entry(saved, QStringLiteral("content.xml")).contains("of:=3+4"));
    // The file opens on the first sheet's top-left cell.
    EXPECT_EQ(back.activeSheet(), QStringLiteral("Ma feuille"));
}

TEST_F(OdsTest, LayoutHiddenColumnsAndSheetsPrintAreaHeaderAndRowCopy)
{
    const QString path = file(twoSheets());
    {
        OdsSpreadsheet doc(path);
        // Column 2 lies inside the single column element repeated four times, so that element must
        // split into 1, 2 and 3-4.
        doc.hideColumn(1, 2);  // inside the four columns stored once
        // Column 7 lies past the stored columns; columns 5 and 6 must be added without being
        // hidden.
        doc.hideColumn(1, 7);  // past them
        // After this only "Autre" is visible, which is why hiding it below must throw.
        doc.hideSheet(1);
        EXPECT_TRUE(doc.isSheetHidden(1));
        try {
            doc.hideSheet(2);
            ADD_FAILURE() << "the last visible sheet hidden";
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("la feuille « Autre » est la dernière visible : elle ne peut pas être masquée"));
        }
        // The arguments are sheet, column count and row count, with the area starting at A1. 28
        // columns and 40 rows give A1:AB40; 3 and 5 on sheet 2 give A1:C5.
        doc.setPrintArea(1, 28, 40);
        doc.setPrintArea(2, 3, 5);
        // One header pair applies to every master page, three here.
        doc.setHeader(QStringLiteral("STEP 0601 – Nice"), QStringLiteral("2024"));
        // Row 3 gets a value first, so the format copy below can be seen to keep it.
        doc.writeText(1, 3, 1, QStringLiteral("valeur"));
        doc.copyRow(1, 1, 3, RowCopy::Formats);
        // RowCopy::All brings the value, the two-column span and the number of row 5 into row 12,
        // past every stored row.
        doc.copyRow(1, 5, 12, RowCopy::All);
        doc.save(dir.filePath(QStringLiteral("rempli.ods")));
    }
    OdsSpreadsheet back(dir.filePath(QStringLiteral("rempli.ods")));
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(back.isColumnHidden(1, c), c == 2 || c == 7) << c;
    EXPECT_TRUE(back.isSheetHidden(1));
    EXPECT_FALSE(back.isSheetHidden(2));
    EXPECT_EQ(back.printArea(1), QStringLiteral("A1:AB40"));
    EXPECT_EQ(back.printArea(2), QStringLiteral("A1:C5"));
    // Every page style, whatever its header held (a centre part, loose
    // paragraphs, nothing).
    const QList<std::pair<QString, QString>> headers = back.headers();
    // One entry for each master page in twoSheets, including "Nu", which had no header.
    ASSERT_EQ(headers.size(), 3);
    for (const auto& h : headers)
        EXPECT_EQ(h, std::make_pair(QStringLiteral("STEP 0601 – Nice"), QStringLiteral("2024")));
    // The earlier header texts stay in styles.xml. The loose paragraph "Libre" now sits in a
    // centre region like "Centre".
    const QByteArray styles = fixtures::entry(dir.filePath(QStringLiteral("rempli.ods")), QStringLiteral("styles.xml"));
    EXPECT_TRUE(styles.contains("<style:region-center><text:p>Centre</text:p></style:region-center>"));
    EXPECT_TRUE(styles.contains("<style:region-center><text:p>Libre</text:p></style:region-center>"));
    // Formats of row 1 onto row 3: its style and its cells' styles, the
    // value kept; everything of row 5 onto row 12.
    EXPECT_EQ(back.rowStyle(1, 3), QStringLiteral("ro1"));
    EXPECT_EQ(back.cellStyle(1, 3, 1), QStringLiteral("ceT"));
    EXPECT_EQ(back.cellStyle(1, 3, 2), QStringLiteral("ceN"));
    EXPECT_EQ(back.value(1, 3, 1).toString(), QStringLiteral("valeur"));
    // Row 2 keeps its own style: only row 3 was split out of the repeated element and restyled.
    EXPECT_EQ(back.rowStyle(1, 2), QStringLiteral("ro2"));
    EXPECT_EQ(back.value(1, 12, 1).toString(), QStringLiteral("fusion"));
    EXPECT_EQ(back.span(1, 12, 1), std::make_pair(2, 1));
    EXPECT_EQ(back.value(1, 12, 3).toDouble(), 7.0);
    // The first visible sheet is the one shown.
    EXPECT_EQ(back.activeSheet(), QStringLiteral("Autre"));
}

TEST_F(OdsTest, ViewSettingsOfTheTemplateAreResetToTheFirstCell)
{
    Parts p = twoSheets();
    // The settings carry a cursor at column 5, row 30, and scroll positions. They also make
    // "Autre" the active table, so both the read and the reset can be seen.
    p.settings = QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings %1 office:version=\"1.3\"><office:settings>"
                     "<config:config-item-set config:name=\"ooo:view-settings\"><config:config-item-map-indexed config:name=\"Views\">"
                     "<config:config-item-map-entry><config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
                     "<config:config-item-map-named config:name=\"Tables\"><config:config-item-map-entry config:name=\"Ma feuille\">"
                     "<config:config-item config:name=\"CursorPositionX\" config:type=\"int\">5</config:config-item>"
                     "<config:config-item config:name=\"CursorPositionY\" config:type=\"int\">30</config:config-item>"
                     "<config:config-item config:name=\"HorizontalSplitMode\" config:type=\"short\">2</config:config-item>"
                     "<config:config-item config:name=\"PositionLeft\" config:type=\"int\">3</config:config-item>"
                     "<config:config-item config:name=\"PositionRight\" config:type=\"int\">2</config:config-item>"
                     "<config:config-item config:name=\"PositionBottom\" config:type=\"int\">25</config:config-item>"
                     "</config:config-item-map-entry></config:config-item-map-named>"
                     "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">Autre</config:config-item>"
                     "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings></office:document-settings>")
                     .arg(fixtures::namespaces());
    const QString path = file(p);
    OdsSpreadsheet doc(path);
    // Before saving, the reader reports the active table given by the settings.
    EXPECT_EQ(doc.activeSheet(), QStringLiteral("Autre"));
    doc.save(dir.filePath(QStringLiteral("vue.ods")));
    OdsSpreadsheet back(dir.filePath(QStringLiteral("vue.ods")));
    EXPECT_EQ(back.activeSheet(), QStringLiteral("Ma feuille"));
    const QString settings = QString::fromUtf8(fixtures::entry(dir.filePath(QStringLiteral("vue.ods")), QStringLiteral("settings.xml")));
    // The cursor and scroll items must each read 0 after saving, so the file opens at A1.
    for (const char* item : {"CursorPositionX", "CursorPositionY", "PositionLeft", "PositionBottom"})
        EXPECT_TRUE(settings.contains(QStringLiteral("config:name=\"%1\" config:type=\"int\">0<").arg(QLatin1String(item)))) << item;
    // The frozen columns stay frozen.
    EXPECT_TRUE(settings.contains(QStringLiteral("config:name=\"PositionRight\" config:type=\"int\">2<")));
    // The archive starts with "mimetype", stored.
    quendal::zip::ZipReader archive(dir.filePath(QStringLiteral("vue.ods")));
    // The ODF package format requires "mimetype" to be the archive's first entry and to be stored
    // uncompressed.
    ASSERT_FALSE(archive.entries().isEmpty());
    EXPECT_EQ(archive.entries().first().name, QStringLiteral("mimetype"));
    EXPECT_TRUE(archive.entries().first().stored);
}

// Files are hostile until checked: each of these is refused with its
// reason, nothing read from outside.
TEST_F(OdsTest, HostileFilesAreRefused)
{
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("MOT-DE-PASSE");
    secret.close();

    // make builds the file at the given path; reason is a fragment the error message must contain.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"an external entity",
         [&](const QString& path) {
             // The content part declares an entity read from a file.
             Parts p = twoSheets();
             // A normal file is written first only to take its content.xml, which is then altered
             // and repacked.
             fixtures::writeOds(path, p);
             QByteArray content = fixtures::entry(path, QStringLiteral("content.xml"));
             // Inserts a DOCTYPE declaring an external entity that points at the marker file,
             // right after the XML declaration.
             content.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE office:document-content [<!ENTITY xxe SYSTEM \"file://"
                                 + secret.fileName().toUtf8() + "\">]>\n");
             // The entity is used in the title cell, so resolving it would put the marker text
             // into the sheet.
             content.replace("<text:p>Titre</text:p>", "<text:p>&xxe;</text:p>");
             // Rebuilds the archive at the same path with only mimetype and the altered
             // content.xml.
             quendal::zip::ZipWriter w(path);
             w.addData(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet", quendal::zip::Compression::Store);
             w.addData(QStringLiteral("content.xml"), content);
             w.commit();
         },
         "contient une déclaration de type de document, refusée"},
        {"a \"../\" entry",
         [&](const QString& path) {
             Parts p = twoSheets();
             p.extra.append({QStringLiteral("../../evil.txt"), QByteArray("x")});
             fixtures::writeOds(path, p);
         },
         "entrée « ../../evil.txt » refusée"},
        {"a truncated archive",
         [&](const QString& path) {
             fixtures::writeOds(path, twoSheets());
             // Halving the file cuts off the end of the archive, where a ZIP keeps its central
             // directory.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         },
         "est endommagé"},
        {"a text in place of a spreadsheet",
         [&](const QString& path) { fixtures::writeOdt(path, Parts{}); },
         "n'est pas un document OpenDocument classeur (.ods)"},
        {"malformed XML",
         [&](const QString& path) {
             Parts p = twoSheets();
             // An unclosed table element leaves content.xml malformed while the archive stays
             // intact.
             p.body += QStringLiteral("<table:table>");
             fixtures::writeOds(path, p);
         },
         "content.xml illisible"},
        {"not an archive at all",
         [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Plain bytes with no archive structure at all.
             f.write("<table/>");
         },
         "est endommagé"},
        {"entries over the same bytes",
         [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // A crafted archive whose entries point at the same stored bytes; it must be refused
             // by the overlap check.
             f.write(quendal::ziptest::overlappingArchive("mimetype", 3, QByteArray(64 * 1024, 'a')));
         },
         "se chevauchent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one path; removing it first means a case never sees the previous
        // case's file.
        const QString path = dir.filePath(QStringLiteral("hostile.ods"));
        QFile::remove(path);
        c.make(path);
        try {
            // Opening must throw; reaching the next line means the file was accepted.
            OdsSpreadsheet doc(path);
            ADD_FAILURE() << "opened";
        } catch (const DocumentError& e) {
            // The reason is matched as a substring, since the messages may also name the file.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("MOT-DE-PASSE")));
        }
    }
    // No file may exist one level above the test folder, where the "../" entry would have landed.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../evil.txt"))));
}
