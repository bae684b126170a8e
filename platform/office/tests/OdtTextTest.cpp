// The text documents: small files written by the test, filled, saved and
// read back by our reader.

#include "platform/office/OdtText.h"
#include "platform/office/testsupport/OdfFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal::office;
using quendal::office::fixtures::Parts;

namespace {

// Named fields (a range, a point, a range over two paragraphs), a table of
// three columns with a title row and a data row whose first cell holds the
// bookmark "Tableau", and a page header beginning with a table.
Parts synthesis()
{
    Parts p;
    p.automaticStyles = QStringLiteral(
        "<style:style style:name=\"Tab.A2\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.5pt solid #000000\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Standard\"/>");
    p.body = QStringLiteral(
        "<text:p>Station : <text:bookmark-start text:name=\"Nom_station\"/>XXX<text:bookmark-end text:name=\"Nom_station\"/> (fin)</text:p>"
        "<text:p>Code : <text:bookmark text:name=\"S_ID\"/>.</text:p>"
        "<text:p><text:bookmark-start text:name=\"Large\"/>un</text:p><text:p>deux<text:bookmark-end text:name=\"Large\"/></text:p>"
        "<table:table table:name=\"Obligations\"><table:table-column table:number-columns-repeated=\"3\"/>"
        "<table:table-header-rows><table:table-row><table:table-cell><text:p>Paramètre</text:p></table:table-cell>"
        "<table:table-cell><text:p>Max</text:p></table:table-cell><table:table-cell><text:p>Et/Ou</text:p></table:table-cell></table:table-row></table:table-header-rows>"
        "<table:table-row><table:table-cell table:style-name=\"Tab.A2\"><text:p text:style-name=\"P1\"><text:bookmark text:name=\"Tableau\"/></text:p></table:table-cell>"
        "<table:table-cell table:style-name=\"Tab.A2\"><text:p text:style-name=\"P1\"/></table:table-cell>"
        "<table:table-cell table:style-name=\"Tab.A2\"><text:p text:style-name=\"P1\"/></table:table-cell></table:table-row>"
        "</table:table><text:p>Après</text:p>");
    p.masterStyles = QStringLiteral(
        "<style:master-page style:name=\"Standard\"><style:header><table:table table:name=\"Entete\">"
        "<table:table-column table:number-columns-repeated=\"2\"/><table:table-row><table:table-cell><text:p/></table:table-cell>"
        "<table:table-cell><text:p/></table:table-cell></table:table-row></table:table><text:p/></style:header></style:master-page>");
    return p;
}

class OdtTest : public ::testing::Test {
protected:
    QString file(const Parts& parts)
    {
        const QString path = dir.filePath(QStringLiteral("modele.odt"));
        fixtures::writeOdt(path, parts);
        return path;
    }
    QString saved() const { return dir.filePath(QStringLiteral("rempli.odt")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(OdtTest, BookmarksSetOrCleared)
{
    {
        OdtText doc(file(synthesis()));
        EXPECT_EQ(doc.subject(), QStringLiteral("1.0"));
        EXPECT_TRUE(doc.hasBookmark(QStringLiteral("Nom_station")));
        EXPECT_TRUE(doc.hasBookmark(QStringLiteral("S_ID")));
        EXPECT_FALSE(doc.hasBookmark(QStringLiteral("Absent")));
        doc.setBookmarkText(QStringLiteral("Nom_station"), QStringLiteral("Nice  Est (Nice)"));
        doc.setBookmarkText(QStringLiteral("S_ID"), QStringLiteral("060000000001"));
        // The point became a range: written again, it is replaced.
        doc.setBookmarkText(QStringLiteral("S_ID"), QStringLiteral("060000000002\nsuite"));
        try {
            doc.setBookmarkText(QStringLiteral("Absent"), QStringLiteral("x"));
            ADD_FAILURE();
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("le signet « Absent » n'existe pas"));
        }
        try {
            doc.setBookmarkText(QStringLiteral("Large"), QStringLiteral("x"));
            ADD_FAILURE();
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("le signet « Large » s'étend sur plusieurs paragraphes"));
        }
        doc.save(saved());
    }
    OdtText back(saved());
    EXPECT_EQ(back.bookmarkText(QStringLiteral("Nom_station")), QStringLiteral("Nice  Est (Nice)"));
    EXPECT_EQ(back.bookmarkText(QStringLiteral("S_ID")), QStringLiteral("060000000002\nsuite"));
    const QStringList paragraphs = back.paragraphs();
    ASSERT_GE(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0], QStringLiteral("Station : Nice  Est (Nice) (fin)"));
    EXPECT_EQ(paragraphs[1], QStringLiteral("Code : 060000000002\nsuite."));
    {
        OdtText doc(saved());
        doc.setBookmarkText(QStringLiteral("Nom_station"), QString());
        doc.save(saved());
    }
    EXPECT_EQ(OdtText(saved()).paragraphs().first(), QStringLiteral("Station :  (fin)"));
}

TEST_F(OdtTest, TablesTypedFromABookmarkRowsAppendedAndDeleted)
{
    {
        OdtText doc(file(synthesis()));
        EXPECT_FALSE(doc.goToBookmark(QStringLiteral("Absent")));
        ASSERT_TRUE(doc.goToBookmark(QStringLiteral("Tableau")));
        // Two rows of three cells, each followed by a move: the move after
        // the last cell appends a row like the last, deleted at the end.
        const QStringList values = {QStringLiteral("DBO5"), QStringLiteral("25,00"), QStringLiteral("Ou"),
                                    QStringLiteral("DCO"), QString(), QStringLiteral("Et")};
        for (int i = 0; i < values.size(); ++i) {
            if (i == 1)
                doc.shadeCell(true);
            if (i == 4)
                doc.shadeCell(false);
            doc.typeText(values[i]);
            doc.nextCell();
        }
        doc.deleteRow();
        doc.save(saved());
    }
    OdtText back(saved());
    const QList<QStringList> rows = back.tableTexts(QStringLiteral("Obligations"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Paramètre"), QStringLiteral("Max"), QStringLiteral("Et/Ou")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("DBO5"), QStringLiteral("25,00"), QStringLiteral("Ou")}));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("DCO"), QString(), QStringLiteral("Et")}));
    // Rows appended keep the last row's formats; a cell shaded grey, one
    // shading taken away.
    EXPECT_EQ(back.cellBackground(QStringLiteral("Obligations"), 2, 2), QStringLiteral("#e6e6e6"));
    EXPECT_EQ(back.cellBackground(QStringLiteral("Obligations"), 3, 2), QStringLiteral("transparent"));
    EXPECT_EQ(back.cellBackground(QStringLiteral("Obligations"), 3, 3), QString());
    const QByteArray content = fixtures::entry(saved(), QStringLiteral("content.xml"));
    EXPECT_EQ(content.count("table:style-name=\"Tab.A2\""), 4); // the untouched cells of both rows
    EXPECT_EQ(content.count("text:name=\"Tableau\""), 1);      // never copied into a new row
    EXPECT_EQ(back.paragraphs().last(), QStringLiteral("Après"));
}

TEST_F(OdtTest, DeletingTheRowsOfATableAndTheHeaderTable)
{
    {
        OdtText doc(file(synthesis()));
        ASSERT_TRUE(doc.goToBookmark(QStringLiteral("Tableau")));
        doc.deleteRow(); // the data row: the title row is left
        doc.deleteRow(); // the last row: the table goes with it
        EXPECT_THROW(doc.nextCell(), DocumentError);
        doc.typeText(QStringLiteral("Début "));  // at the start of the paragraph after the table
        doc.goToHeader();
        doc.typeText(QStringLiteral("Code 0601"));
        doc.nextCell();
        doc.typeText(QStringLiteral("STEP de Nice"));
        doc.goToBody();
        doc.save(saved());
    }
    OdtText back(saved());
    EXPECT_EQ(back.tableNames(), QStringList{QStringLiteral("Entete")});
    EXPECT_EQ(back.tableTexts(QStringLiteral("Entete")),
              (QList<QStringList>{{QStringLiteral("Code 0601"), QStringLiteral("STEP de Nice")}}));
    EXPECT_EQ(back.paragraphs().last(), QStringLiteral("Début Après"));
}
