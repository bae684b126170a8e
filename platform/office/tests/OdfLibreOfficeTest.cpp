// What LibreOffice makes of the documents we fill: every output opened by
// the suite in one run per format (values to CSV or text, and a re-save
// read back by our reader, which must keep our hidden column and sheet,
// print area and header).

#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/OdtText.h"
#include "platform/office/testsupport/LibreOfficeCheck.h"
#include "platform/office/testsupport/OdfFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal::office;
using quendal::office::fixtures::Parts;

namespace {

// A workbook template: "Bilan 2024" has a title row, ten repeated empty rows of five cells and a
// row 12 whose first cell spans two columns; "Cachée" holds one text; "Fin" holds one empty cell;
// the default page style has a centre header.
Parts workbook()
{
    Parts p;
    p.body = QStringLiteral(
        "<table:table table:name=\"Bilan 2024\"><table:table-column table:number-columns-repeated=\"5\"/>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Titre</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"10\"><table:table-cell table:number-columns-repeated=\"5\"/></table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-spanned=\"2\" office:value-type=\"string\"><text:p>fusion</text:p></table:table-cell><table:covered-table-cell/></table:table-row>"
        "</table:table>"
        "<table:table table:name=\"Cachée\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row></table:table>"
        "<table:table table:name=\"Fin\"><table:table-row><table:table-cell/></table:table-row></table:table>");
    p.masterStyles = QStringLiteral("<style:master-page style:name=\"Default\"><style:header><style:region-center><text:p>Milieu</text:p></style:region-center></style:header></style:master-page>");
    return p;
}

// A text template with an empty range bookmark "Nom", a point bookmark "C", and a two-column table
// "T" whose second row begins with the point bookmark "Tab"; the page header holds table "Entete"
// with one empty row.
Parts text()
{
    Parts p;
    p.body = QStringLiteral(
        "<text:p>Station : <text:bookmark-start text:name=\"Nom\"/><text:bookmark-end text:name=\"Nom\"/></text:p>"
        "<text:p>Concentration : <text:bookmark text:name=\"C\"/> mg/l</text:p>"
        "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/>"
        "<table:table-row><table:table-cell><text:p>Paramètre</text:p></table:table-cell><table:table-cell><text:p>Valeur</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell><text:p><text:bookmark text:name=\"Tab\"/></text:p></table:table-cell><table:table-cell><text:p/></table:table-cell></table:table-row>"
        "</table:table>");
    p.masterStyles = QStringLiteral(
        "<style:master-page style:name=\"Standard\"><style:header><table:table table:name=\"Entete\"><table:table-column table:number-columns-repeated=\"2\"/>"
        "<table:table-row><table:table-cell><text:p/></table:table-cell><table:table-cell><text:p/></table:table-cell></table:table-row></table:table></style:header></style:master-page>");
    return p;
}

} // namespace

TEST(LibreOfficeOpensOurDocuments, ValuesLayoutAndHeadersSurviveItsReading)
{
    QTemporaryDir dir;
    // This one profile folder is given to every conversion in the test.
    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    // A folder whose name holds a blank, "#", "%" and an accent.
    const QString folder = dir.filePath(QStringLiteral("États #1 %20"));
    QDir().mkpath(folder);

    // The output names hold a blank and an accent, and they reach the suite as paths and as CSV
    // file names.
    const QString sheetPath = QDir(folder).filePath(QStringLiteral("Bilan été.ods"));
    {
        fixtures::writeOds(dir.filePath(QStringLiteral("modele.ods")), workbook());
        OdsSpreadsheet doc(dir.filePath(QStringLiteral("modele.ods")));
        // The line feed makes two paragraphs of the cell, which the CSV shows as one field holding
        // a line feed.
        doc.writeText(1, 2, 1, QStringLiteral("Conc.\nmg/l"));
        // A tiny number checks for lost precision: the CSV shows it in the suite's notation, and
        // the re-save reads back exactly 1e-20.
        doc.writeNumber(1, 3, 2, 1e-20);
        doc.writeNumber(1, 4, 3, 12.5);
        // A text that looks like a decimal stays text, so it keeps its comma.
        doc.writeText(1, 5, 4, QStringLiteral("0,0123"));
        // Row 20 lies past the template's 12 rows, so the sheet grows, and the CSV then has 20
        // rows.
        doc.writeNumber(1, 20, 5, -2.5);
        // Row 12 is the merged row; its first cell is rewritten here, and the check later expects
        // its span to survive.
        doc.writeText(1, 12, 1, QStringLiteral("réécrit"));
        doc.hideColumn(1, 3);
        doc.hideSheet(2);
        // A1:E20 covers the cell written at row 20, column 5.
        doc.setPrintArea(1, 5, 20);
        doc.setHeader(QStringLiteral("Département : 06"), QStringLiteral("Page"));
        doc.save(sheetPath);
    }
    const QString textPath = QDir(folder).filePath(QStringLiteral("Fiche été.odt"));
    {
        fixtures::writeOdt(dir.filePath(QStringLiteral("modele.odt")), text());
        OdtText doc(dir.filePath(QStringLiteral("modele.odt")));
        doc.setBookmarkText(QStringLiteral("Nom"), QStringLiteral("Nice (Nice)"));
        doc.setBookmarkText(QStringLiteral("C"), QStringLiteral("0,0123"));
        ASSERT_TRUE(doc.goToBookmark(QStringLiteral("Tab")));
        // Four values fill two rows of two cells; the fourth nextCell() passes the last cell, so a
        // third, empty row is appended and the cursor stands in it.
        for (const char* v : {"DBO5", "25,00", "DCO", "1 250,50"}) {
            doc.typeText(QString::fromUtf8(v));
            doc.nextCell();
        }
        // That appended empty row is deleted, leaving the heading row and the two data rows that
        // the plain text shows.
        doc.deleteRow();
        // The header begins with table "Entete", so the cursor lands in its first cell.
        doc.goToHeader();
        doc.typeText(QStringLiteral("0601"));
        doc.nextCell();
        doc.typeText(QStringLiteral("STEP de Nice"));
        doc.save(textPath);
    }

    // Values, as LibreOffice reads them.
    const QString csv = dir.filePath(QStringLiteral("csv"));
    // Each sheet becomes its own CSV, named after the document followed by the sheet.
    OfficeOutcome ran = check::convertAll({sheetPath}, check::csvEverySheet(), csv, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    const QList<QStringList> bilan = check::readCsv(QDir(csv).filePath(QStringLiteral("Bilan été-Bilan 2024.csv")));
    // 20 rows are expected, up to the number written at row 20.
    ASSERT_EQ(bilan.size(), 20);
    EXPECT_EQ(bilan[0][0], QStringLiteral("Titre"));
    EXPECT_EQ(bilan[1][0], QStringLiteral("Conc.\nmg/l"));
    // The suite writes 1e-20 as "1E-020" in its CSV.
    EXPECT_EQ(bilan[2][1], QStringLiteral("1E-020"));
    // Numbers come out with a point as decimal separator, while the text at row 5 keeps its comma.
    EXPECT_EQ(bilan[3][2], QStringLiteral("12.5"));
    EXPECT_EQ(bilan[4][3], QStringLiteral("0,0123"));
    EXPECT_EQ(bilan[11][0], QStringLiteral("réécrit"));
    EXPECT_EQ(bilan[19][4], QStringLiteral("-2.5"));
    // The hidden sheet is still exported with its value.
    EXPECT_EQ(check::readCsv(QDir(csv).filePath(QStringLiteral("Bilan été-Cachée.csv"))),
              (QList<QStringList>{{QStringLiteral("x")}}));

    // LibreOffice's own save keeps what we set.
    const QString resaved = dir.filePath(QStringLiteral("resave"));
    // Converting .ods to .ods is a re-save by the suite, and the result is read back with our
    // reader.
    ran = check::convertAll({sheetPath}, QStringLiteral("ods"), resaved, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    {
        OdsSpreadsheet again(QDir(resaved).filePath(QStringLiteral("Bilan été.ods")));
        EXPECT_TRUE(again.isColumnHidden(1, 3));
        EXPECT_FALSE(again.isColumnHidden(1, 2));
        EXPECT_TRUE(again.isSheetHidden(2));
        EXPECT_FALSE(again.isSheetHidden(3));
        EXPECT_EQ(again.printArea(1), QStringLiteral("A1:E20"));
        ASSERT_FALSE(again.headers().isEmpty());
        EXPECT_EQ(again.headers().first(), std::make_pair(QStringLiteral("Département : 06"), QStringLiteral("Page")));
        // The merged cell at row 12 still reports a span of (2, 1) after its first cell was
        // rewritten.
        EXPECT_EQ(again.span(1, 12, 1), std::make_pair(2, 1));
        EXPECT_EQ(again.value(1, 3, 2).toDouble(), 1e-20);
    }

    const QString txt = dir.filePath(QStringLiteral("txt"));
    ran = check::convertAll({textPath}, check::plainText(), txt, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    // The plain text puts each table cell on a line of its own, after the body's paragraphs, and
    // has no line for the deleted row.
    EXPECT_EQ(check::readLines(QDir(txt).filePath(QStringLiteral("Fiche été.txt"))),
              (QStringList{QStringLiteral("Station : Nice (Nice)"), QStringLiteral("Concentration : 0,0123 mg/l"),
                           QStringLiteral("Paramètre"), QStringLiteral("Valeur"), QStringLiteral("DBO5"),
                           QStringLiteral("25,00"), QStringLiteral("DCO"), QStringLiteral("1 250,50")}));
    ran = check::convertAll({textPath}, QStringLiteral("odt"), resaved, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    // On the re-saved text, only the header table is checked: the texts typed into both of its
    // cells survive the suite's save.
    OdtText again(QDir(resaved).filePath(QStringLiteral("Fiche été.odt")));
    EXPECT_EQ(again.tableTexts(QStringLiteral("Entete")),
              (QList<QStringList>{{QStringLiteral("0601"), QStringLiteral("STEP de Nice")}}));
}

int main(int argc, char** argv)
{
    // Qt's application object is made before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
