/*
 * Checks the grid helpers that work on plain strings, with no database or widget involved. They
 * match field names inside expressions, map sort expressions to field names and back, and rewrite
 * the ORDER BY of a query. They also split sort and index lists, fit column widths into an
 * available width, look up title hints and write a record count into a caption. Each test is a
 * table of inputs and expected results.
 */
#include "toolkit/core/GridRules.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;

// A match ignores case, returns its start index and must be bounded by non-identifier characters
// or the ends of the text. A dot counts as a boundary, so S_NOM is found at 2 in A.S_NOM. NOM
// inside S_NOM or NOMMIN is not a match, and an empty name never matches.
TEST(GridRules, FieldNamesAreMatchedAsWholeIdentifiers)
{
    struct Case {
        const char* text;
        const char* name;
        qsizetype expected;
    };
    const Case cases[] = {
        {"S_NOM=Libelle", "NOM", -1},
        {"A.S_NOM", "S_NOM", 2},
        {"D.NOM=MO", "nom", 2},
        {"S_NOM, NOM", "NOM", 7},
        {"NOMMIN", "NOM", -1},
        {"x", "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexOfIdentifier(QString::fromLatin1(c.text), QString::fromLatin1(c.name)), c.expected)
            << c.text << " / " << c.name;
}

// Each map line reads 'expression = field'. Lookups in either direction trim spaces, ignore case
// and match names whole, falling back to the input itself when no line names it. A '$' in an
// expression comes back as '=', so (CAP $ 100) gives (CAP = 100).
TEST(GridRules, MapFieldGivesTheSortExpressionOfAFieldAndBack)
{
    const QStringList map{"COMMENTAIRE = C_TEXTE", "D.NOM=MO", "C.LIBELLE=DESTINATION", "(CAP $ 100)=CAP_OK"};
    EXPECT_EQ(sortExpressionFor(map, "C_TEXTE"), QStringLiteral("COMMENTAIRE"));
    EXPECT_EQ(sortExpressionFor(map, "mo"), QStringLiteral("D.NOM"));
    EXPECT_EQ(sortExpressionFor(map, "CAP_OK"), QStringLiteral("(CAP = 100)"));
    EXPECT_EQ(sortExpressionFor(map, "NOM"), QStringLiteral("NOM")); // not the line of MO
    EXPECT_EQ(sortExpressionFor(map, "S_NOM"), QStringLiteral("S_NOM"));
    EXPECT_EQ(fieldForSortExpression(map, "C.LIBELLE"), QStringLiteral("DESTINATION"));
    EXPECT_EQ(fieldForSortExpression(map, "commentaire"), QStringLiteral("C_TEXTE"));
    EXPECT_EQ(fieldForSortExpression(map, "NOM"), QStringLiteral("NOM"));
    EXPECT_EQ(fieldForSortExpression(map, "A.S_NOM"), QStringLiteral("A.S_NOM"));
}

// fastSortKeys joins a first field, its direction and a second key, dropping the second key when
// it repeats the first: A then B gives A,B, while B descending then B gives B DESC. replaceOrderBy
// swaps only the clause after ORDER BY and appends one when absent. With empty keys it removes the
// clause and its trailing semicolon.
TEST(GridRules, OrderByRewriteKeepsSelectFromAndWhere)
{
    struct Case {
        const char* sql;
        QString keys;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT A, B FROM T WHERE (A > 1) ORDER BY B", fastSortKeys("A", true, ""),
         "SELECT A, B FROM T WHERE (A > 1) ORDER BY A"},
        {"SELECT A, B FROM T WHERE (A > 1) ORDER BY B", fastSortKeys("A", true, "B"),
         "SELECT A, B FROM T WHERE (A > 1) ORDER BY A,B"},
        {"SELECT A, B FROM T WHERE (A > 1) ORDER BY A", fastSortKeys("B", false, "B"),
         "SELECT A, B FROM T WHERE (A > 1) ORDER BY B DESC"},
        {"select a from t", fastSortKeys("A", false, ""), "select a from t ORDER BY A DESC"},
        {"SELECT A FROM T ORDER BY A;", QString(), "SELECT A FROM T"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceOrderBy(QString::fromLatin1(c.sql), c.keys), QString::fromLatin1(c.expected)) << c.sql;
    // Sorting again and again does not grow the text.
    QString sql = QStringLiteral("SELECT A, B FROM T WHERE A = :A ORDER BY B");
    // The last pass has i == 4, hence ascending, and the text must still hold a single ORDER BY,
    // so each call replaces the clause rather than appending to it.
    for (int i = 0; i < 5; ++i)
        sql = replaceOrderBy(sql, fastSortKeys("A", i % 2 == 0, ""));
    EXPECT_EQ(sql, QStringLiteral("SELECT A, B FROM T WHERE A = :A ORDER BY A"));
}

TEST(GridRules, OrderByItemsAndKeyNames)
{
    // orderByItems drops the keyword and splits on commas and spaces, keeping a quoted name whole
    // and a direction word as its own item. splitLocalIndex splits on semicolons and runs of
    // spaces and drops empty pieces.
    EXPECT_EQ(orderByItems(QStringLiteral(" ORDER BY DEP, CAP DESC ")), (QStringList{"DEP", "CAP", "DESC"}));
    EXPECT_EQ(orderByItems(QStringLiteral(" ORDER BY \"Nom long\" desc,A.S_NOM ")),
              (QStringList{"\"Nom long\"", "desc", "A.S_NOM"}));
    EXPECT_EQ(orderByItems(QString()), QStringList());
    EXPECT_EQ(splitLocalIndex(QStringLiteral(" CODE_PTM; DATE_MESURE  FINALITE;")),
              (QStringList{"CODE_PTM", "DATE_MESURE", "FINALITE"}));
}

// The difference between the available width and the sum of widths is shared equally by integer
// division. A gap's remainder stays free, while an excess is rounded up per column so the total
// never exceeds the space: 180 against 170 is 10 over, so each column loses 4.
TEST(GridRules, ColumnWidthsFitTheAvailableWidth)
{
    struct Case {
        QList<int> widths;
        int available;
        QList<int> expected;
    };
    const Case cases[] = {
        {{50, 60, 70}, 190, {53, 63, 73}}, // a gap of 10: each +3, 1 pixel stays free
        {{50, 60, 70}, 170, {46, 56, 66}}, // an excess of 10: each -4
        {{50, 60, 70}, 171, {47, 57, 67}}, // an excess of 9: each -3 exactly
        {{50, 60, 70}, 180, {50, 60, 70}},
        {{}, 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adjustedColumnWidths(c.widths, c.available), c.expected) << c.available;
}

// Floors are minimum widths. A column below its floor is first raised to it: 30 becomes 40, the
// sum 170 leaves a gap of 20, shared as +6 each. A column that reaches its floor passes the rest
// of its share on: of 60 over, the first gives 2, the second 5 and the third the remaining 53.
// When all columns sit at their floors, the widths overflow.
TEST(GridRules, ColumnWidthsFitNoNarrowerThanTheirFloors)
{
    struct Case {
        const char* what;
        QList<int> widths;
        QList<int> floors;
        int available;
        QList<int> expected;
    };
    const Case cases[] = {
        {"floors out of reach: as without them", {50, 60, 70}, {10, 10, 10}, 170, {46, 56, 66}},
        {"a column below its floor starts there, the gap shared", {30, 60, 70}, {40, 0, 0}, 190, {46, 66, 76}},
        {"the excess taken from the others", {50, 60, 70}, {50, 0, 0}, 160, {50, 50, 60}},
        {"a column with little room gives what it has", {50, 60, 100}, {48, 55, 0}, 150, {48, 55, 47}},
        {"every column at its floor: the widths overflow", {50, 60, 70}, {45, 58, 69}, 100, {45, 58, 69}},
        {"floors missing count as 0", {50, 60, 70}, {}, 170, {46, 56, 66}},
        {"no column", {}, {}, 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedColumnWidths(c.widths, c.floors, c.available), c.expected) << c.what;
}

// Hints are 'field=title' lines, with the field matched whole and without case. The title is
// everything after the first '=', and an unknown or empty field gives an empty string.
TEST(GridRules, TitleHintsByFieldName)
{
    const QStringList hints{"S_NOM=Nom de la station",
                            "sup_max_c_dbo5=Conformité (O / N) sur la concentration maximale",
                            "NOM=Nom court", "A=b=c"};
    struct Case {
        const char* field;
        QString expected;
    };
    const Case cases[] = {
        {"SUP_MAX_C_DBO5", QStringLiteral("Conformité (O / N) sur la concentration maximale")},
        {"NOM", QStringLiteral("Nom court")}, // not the line of S_NOM
        {"S_NOM", QStringLiteral("Nom de la station")},
        {"A", QStringLiteral("b=c")},
        {"DEP", QString()},
        {"", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleHintFor(hints, QString::fromLatin1(c.field)), c.expected) << c.field;
}

// The count follows ' - ' and replaces any earlier count. It is singular for 1, plural above 1,
// and 'Aucun enregistrement' for 0. A hyphen inside a word of the caption is left alone.
TEST(GridRules, RecordCountInCaptions)
{
    struct Case {
        const char* caption;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"Liste des communes", 0, "Liste des communes - Aucun enregistrement"},
        {"Liste des communes - 3 enregistrements", 1, "Liste des communes - 1 enregistrement"},
        {"Liste des communes - 1 enregistrement", 36000, "Liste des communes - 36000 enregistrements"},
        {"Liste des sous-produits", 2, "Liste des sous-produits - 2 enregistrements"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordCountCaption(QString::fromUtf8(c.caption), c.count), QString::fromUtf8(c.expected));
}
