// The document layer's rules without a database: the texts of numbers and
// dates, the version rule, the extensions, and the filling operations on
// the recording documents and on small real files.

#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/OdtText.h"
#include "platform/office/testsupport/OdfFixtures.h"
#include "platform/office/testsupport/RecordingDocuments.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "reports/core/LibEdition.h"
#include "reports/core/ReportRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quendal;
using namespace quendal::reports;
using quendal::office::RecordingSpreadsheet;
using quendal::office::RecordingText;

namespace {

// U+00A0, the thousands separator in the expected texts.
const QChar nbsp(0x00A0);

} // namespace

TEST(LibEdition, NumberAndDateTexts)
{
    // A negative ns asks for that many significant digits, and zero or more asks for fixed
    // decimals. For example, 0.012345 with -3 keeps three significant digits, "0,0123". 1234.5
    // with -3 has four whole digits, so it rounds to "1 235". -2.5 with 0 gives "-3".
    struct Case {
        double value;
        int ns;
        QString text;
    };
    const Case cases[] = {
        {0.012345, -3, QStringLiteral("0,0123")}, // three significant digits
        {1234.5, -3, QStringLiteral("1") + nbsp + QStringLiteral("235")}, // a whole part longer than the digits asked
        {12.0, -3, QStringLiteral("12")},          // a whole value: no decimals
        {1234567.5, 2, QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,50")},
        {-2.5, 0, QStringLiteral("-3")},
        {0.0, 2, QStringLiteral("0,00")},
        {2024, 0, QStringLiteral("2") + nbsp + QStringLiteral("024")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(numberText(c.value, c.ns), c.text);
    }
    // A value that is not a finite number throws rather than producing text.
    EXPECT_THROW(numberText(std::nan(""), 2), office::DocumentError);
    EXPECT_THROW(numberText(std::numeric_limits<double>::infinity(), 2), office::DocumentError);

    const QString f = QStringLiteral("DD/MM/YYYY");
    EXPECT_EQ(dateText(QDate(2024, 3, 9), f), QStringLiteral("09/03/2024"));
    // 1941-01-01 is the earliest date written. Any earlier date, and no date at all, give an empty
    // text.
    EXPECT_EQ(dateText(QDate(1941, 1, 1), f), QStringLiteral("01/01/1941"));
    EXPECT_EQ(dateText(QDate(1940, 12, 31), f), QString());
    EXPECT_EQ(dateText(QDate(1899, 12, 30), f), QString()); // the empty date of the older databases
    EXPECT_EQ(dateText(std::nullopt, f), QString());
}

TEST(LibEdition, VersionRuleAndExtensions)
{
    struct Case {
        const char* expected;
        const char* subject;
        bool accepted;
    };
    // A subject is accepted when it equals the expected version or continues it after a ".". So
    // "2.0.7" passes, while "2.01", "20" and "2.1" fail. An empty expected version accepts
    // anything.
    const Case cases[] = {
        {"2.0", "2.0", true},    {"2.0", "2.0.7", true}, {"2.0", "2.01", false}, {"2.0", "20", false},
        {"2.0", "2.1", false},   {"2.0", "", false},     {"", "", true},         {"", "9.9", true},
        {"1.0", "1.0.2.3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " / " + c.subject);
        EXPECT_EQ(versionAccepted(QString::fromLatin1(c.expected), QString::fromLatin1(c.subject)), c.accepted);
    }
    // "L" gives the ODF extensions and "M" the OOXML ones.
    EXPECT_EQ(GetFileExt(QStringLiteral("L"), DocumentKind::Spreadsheet), QStringLiteral(".ods"));
    EXPECT_EQ(GetFileExt(QStringLiteral("L"), DocumentKind::Text), QStringLiteral(".odt"));
    EXPECT_EQ(GetFileExt(QStringLiteral("M"), DocumentKind::Spreadsheet), QStringLiteral(".xlsx"));
    EXPECT_EQ(GetFileExt(QStringLiteral("M"), DocumentKind::Text), QStringLiteral(".docx"));
    EXPECT_EQ(documentFailure(QStringLiteral("L"), QStringLiteral("x")), QStringLiteral("Impossible de lancer Libre Office (x) !"));
    EXPECT_EQ(documentFailure(QStringLiteral("M"), QStringLiteral("x")), QStringLiteral("Impossible de lancer Microsoft Office (x) !"));
    // Column letters in bijective base 26: 27 is "AA", 52 is "AZ", and 702 (26 × 26 + 26) is "ZZ".
    for (const auto& [column, letters] : {std::pair{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}})
        EXPECT_EQ(ToChar(column), QString::fromLatin1(letters));
}

TEST(LibEdition, SpreadsheetWritersAndLookups)
{
    // Sheets are 1-based: "Bilan" is 1 and "Station" is 2. The name B1_1313 points at row 12,
    // column 4 of sheet 2.
    RecordingSpreadsheet doc({QStringLiteral("Bilan"), QStringLiteral("Station")});
    doc.name(2, QStringLiteral("B1_1313"), 12, 4);
    ExcelWriteLineDouble(doc, 1, 3, 2, 0, false);   // 0 not shown: the cell left as it is
    ExcelWriteLineDouble(doc, 1, 4, 2, 0, true);
    ExcelWriteLineInteger(doc, QStringLiteral("Station"), 5, 2, 0, false);
    ExcelWriteLineInteger(doc, QStringLiteral("Station"), 6, 2, 7, false);
    ExcelWriteLineDouble(doc, 1, 7, 2, 1e-20, false);
    ExcelWriteLineString(doc, QStringLiteral("Bilan"), 8, 1, QString());
    // Only four of the six writes are recorded: the zeros not shown are skipped, a tiny non-zero
    // value is still written, and an empty string is written as text. Column 2 reads as "B", so
    // row 4 is "B4".
    EXPECT_EQ(doc.calls, (QStringList{QStringLiteral("nombre 1 B4 0"), QStringLiteral("nombre 2 B6 7"),
                                      QStringLiteral("nombre 1 B7 1e-20"), QStringLiteral("texte 1 A8 «  »")}));
    EXPECT_EQ(GetRowByName(doc, QStringLiteral("Station"), QStringLiteral("B1_1313")), 12);
    EXPECT_EQ(GetColByName(doc, 2, QStringLiteral("B1_1313")), 4);
    // A missing name, a wrong sheet or an out-of-range sheet position gives -1, while an unknown
    // sheet name throws.
    EXPECT_EQ(GetColByName(doc, 1, QStringLiteral("B1_1313")), -1);  // another sheet's name
    EXPECT_EQ(GetColByName(doc, 2, QStringLiteral("B1_9999")), -1);  // a missing name
    EXPECT_EQ(GetColByName(doc, 9, QStringLiteral("B1_1313")), -1);  // a sheet position that does not exist
    EXPECT_THROW(GetColByName(doc, QStringLiteral("Inconnue"), QStringLiteral("B1_1313")), office::DocumentError);
    EXPECT_THROW(ExcelWriteLineString(doc, QStringLiteral("Inconnue"), 1, 1, QStringLiteral("x")), office::DocumentError);

    doc.calls.clear();
    CopyFormat(doc, 1, 5, 6, QStringLiteral("T"));
    CopyFormat(doc, 1, 5, 7, QStringLiteral("A"));
    // "T" and "A" are accepted format kinds, and "F" throws.
    EXPECT_THROW(CopyFormat(doc, 1, 5, 8, QStringLiteral("F")), office::DocumentError);
    HideColumn(doc, QStringLiteral("Station"), 28);
    ExcelHideSheet(doc, QStringLiteral("Bilan"));
    // Column 28 becomes "AB", so the print area covers A1:AB40.
    DefinePrintAeras(doc, 2, 28, 40);
    ExcelSetHeader(doc, QStringLiteral("Nice"), QStringLiteral("2024"));
    EXPECT_EQ(doc.calls, (QStringList{QStringLiteral("copie 1 5→6 T"), QStringLiteral("copie 1 5→7 A"),
                                      QStringLiteral("colonne masquée 2 AB"), QStringLiteral("feuille masquée 1"),
                                      QStringLiteral("zone d'impression 2 A1:AB40"), QStringLiteral("en-tête « Nice » « 2024 »")}));
}

TEST(LibEdition, NamedFieldsNeverStopTheFilling)
{
    // The scope routes this test's messages into `prompts` for the checks at the end.
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    QTemporaryDir dir;
    office::fixtures::Parts p;
    // Four point bookmarks, "Large" spanning two paragraphs, and "Zero" enclosing "modèle" within
    // one paragraph.
    p.body = QStringLiteral(
        "<text:p><text:bookmark text:name=\"Nom\"/></text:p><text:p><text:bookmark text:name=\"Debit\"/></text:p>"
        "<text:p><text:bookmark text:name=\"Date\"/></text:p><text:p><text:bookmark text:name=\"Vide\"/></text:p>"
        "<text:p><text:bookmark-start text:name=\"Large\"/>un</text:p><text:p>deux<text:bookmark-end text:name=\"Large\"/></text:p>"
        "<text:p><text:bookmark-start text:name=\"Zero\"/>modèle<text:bookmark-end text:name=\"Zero\"/></text:p>");
    office::fixtures::writeOdt(dir.filePath(QStringLiteral("m.odt")), p);
    office::OdtText doc(dir.filePath(QStringLiteral("m.odt")));
    WriteWordFieldString(doc, QStringLiteral("Nom"), QStringLiteral("Nice Est"));
    WriteWordFieldString(doc, QStringLiteral("Absent"), QStringLiteral("rien"));          // skipped, silent
    WriteWordFieldString(doc, QStringLiteral("Large"), QStringLiteral("x"));              // told, the filling goes on
    WriteWordFieldDouble(doc, QStringLiteral("Debit"), 0.012345, true, -3);
    // The 0 is not shown, so the text the template held inside "Zero" is erased.
    WriteWordFieldDouble(doc, QStringLiteral("Zero"), 0, false, 2);                       // cleared
    WriteWordFieldDouble(doc, QStringLiteral("Vide"), std::nan(""), true, 2);             // refused, told
    WriteWordFieldDate(doc, QStringLiteral("Date"), QDate(1899, 12, 30), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("Nom")), QStringLiteral("Nice Est"));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("Debit")), QStringLiteral("0,0123"));
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("Zero")), QString());
    EXPECT_EQ(doc.bookmarkText(QStringLiteral("Date")), QString());
    // Exactly two warnings: the missing "Absent" and the empty 1899 date produce none.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{QStringLiteral("Erreur de remplissage : Large (le signet « Large » s'étend sur plusieurs paragraphes) !"),
                           QStringLiteral("Erreur de remplissage : Vide (valeur non numérique refusée) !")}));
}

TEST(LibEdition, TableWritersShadeTypeAndMove)
{
    RecordingText doc;
    doc.table(QStringLiteral("Tab"), 3);
    // Positioning on an existing table succeeds, and a missing one returns false. The second call
    // starts the writes at the table again.
    ASSERT_TRUE(WordGoToSignet(doc, QStringLiteral("Tab")));
    EXPECT_FALSE(WordGoToSignet(doc, QStringLiteral("Absent")));
    ASSERT_TRUE(WordGoToSignet(doc, QStringLiteral("Tab")));
    WordWriteString(doc, QStringLiteral("DBO5"), 3, true);              // odd: grey
    WordWriteDouble(doc, 0, false, 2, 0, true);                        // 0 not shown, even: no shading
    // After the third cell of row 2, the next write moves to row 3, where the date lands in its
    // first cell.
    WordWriteInteger(doc, 12, true, -1, true);                         // shading left alone; past the last cell
    WordWriteDate(doc, QDate(2024, 3, 9), QStringLiteral("DD/MM/YYYY"), -1, false);
    WordWriteDate(doc, QDate(1899, 12, 30), QStringLiteral("DD/MM/YYYY"), -1, true);
    // With 0, the table keeps its three rows; the call with 1 below brings it down to two.
    WordDeleteLine(doc, 0);
    const RecordingText::Table& t = doc.tables[QStringLiteral("Tab")];
    EXPECT_EQ(t.rows, (QList<QStringList>{QStringList(3, QStringLiteral("titre")),
                                          {QStringLiteral("DBO5"), QString(), QStringLiteral("12")},
                                          {QStringLiteral("09/03/2024"), QString(), QString()}}));
    // The second row's shading: "G" for the odd flag, "N" for the even one, and nothing for -1.
    EXPECT_EQ(t.shading[1], (QStringList{QStringLiteral("G"), QStringLiteral("N"), QString()}));
    WordDeleteLine(doc, 1);
    EXPECT_EQ(doc.tables[QStringLiteral("Tab")].rows.size(), 2);
}
