/*
 * Tests the filter rules that turn the rows of a filter dialog into a readable caption, a checked
 * SQL condition with named bound parameters, and a rewritten statement. The helpers row, entre and
 * counts build FilterCondition values the way the dialog fills them. FilterRulesDb recreates a
 * table of towns for each test, and its run helper executes a built statement and returns the
 * NUMERO column. The calls go in this order: checkFilter, then filterReadableText, then
 * buildFilterStatement, whose sql is run with its own params plus those of any earlier filter.
 * Tests without a database cover the offered operators, value clean-up, link rules, select-list
 * expressions and parameter naming.
 */
#include "toolkit/core/FilterRules.h"

#include "platform/db/Query.h"
#include "platform/db/VirtualQuery.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using db::FieldType;
using testsupport::DatabaseTest;

namespace {

// The base list statement; the tests expect the filter to go in between FROM and ORDER BY.
const QString kList =
    QStringLiteral("SELECT NUMERO, NOM, DEP, POP, SURFACE, MAJ, ACTIF FROM T_COMMUNES ORDER BY NUMERO");

// A condition row as the dialog fills it (counts of 1 by default, active).
FilterCondition row(const char* field, const char* label, FieldType type, FilterOperator op,
                    const QString& value, const QString& link = {})
{
    // The link is left empty unless given; as the cases show, a row's link joins it to the next
    // active row, so the last row needs none.
    FilterCondition c;
    c.active = true;
    c.field = QString::fromLatin1(field);
    c.label = QString::fromUtf8(label);
    c.type = type;
    c.op = op;
    c.value = value;
    c.link = link;
    return c;
}

FilterCondition entre(const char* field, const char* label, FieldType type, const QString& lower,
                      const QString& upper)
{
    // For Entre the single value stays empty and the two bounds carry the range.
    FilterCondition c = row(field, label, type, FilterOperator::Entre, QString());
    c.lower = lower;
    c.upper = upper;
    return c;
}

FilterCondition counts(FilterCondition c, const char* open, const char* close)
{
    // The counts stay text, as typed in the dialog's edits, so checkFilter has to convert them; an
    // empty count fails the check.
    c.open = QString::fromLatin1(open);
    c.close = QString::fromLatin1(close);
    return c;
}

} // namespace

// Gives each test a fresh t_communes table. Names are unquoted, lower-case in the DDL and
// upper-case in the statements, which PostgreSQL folds to the same identifiers.
class FilterRulesDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture sets up the connection before conn() is used here.
        DatabaseTest::SetUp();
        // Dropping first lets the table be rebuilt whatever an earlier test left behind.
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_communes"));
        conn().exec(QStringLiteral("CREATE TABLE t_communes (numero varchar(5) PRIMARY KEY, nom varchar(50), "
                                   "dep varchar(3), pop integer, surface double precision, maj timestamp, "
                                   "actif varchar(1))"));
        // The rows suit the cases below: accented names and names with an apostrophe, two SURFACE
        // values of 27.5, a MAJ with a time of day on 31 January, and dates on both sides of the
        // new year.
        conn().exec(QString::fromUtf8(
            "INSERT INTO t_communes VALUES "
            "('75056', 'Paris', '75', 2100000, 105.4, '2024-01-15', 'O'),"
            "('13055', 'Marseille', '13', 870000, 240.6, '2024-02-01', 'O'),"
            "('69123', 'Lyon', '69', 520000, 47.9, '2024-03-10', 'N'),"
            "('28085', 'Chartres', '28', 38000, 16.8, '2024-01-31 14:00', 'O'),"
            "('27229', 'Évreux', '27', 47000, 26.5, '2023-12-31', 'N'),"
            "('42218', 'Saint-Étienne', '42', 173000, 79.97, '2024-01-01', 'O'),"
            "('94038', 'L''Haÿ-les-Roses', '94', 31000, 3.9, '2024-01-20', 'O'),"
            "('59009', 'Villeneuve-d''Ascq', '59', 62000, 27.5, '2024-06-01', 'O'),"
            "('27467', 'Pont-Audemer', '27', 8600, 9.4, '2024-05-05', 'N'),"
            "('38311', 'Le Pont-de-Beauvoisin', '38', 3500, 7.3, '2024-01-02', 'O'),"
            "('45234', 'Orléans', '45', 116000, 27.5, '2024-01-25', 'O')"));
    }

    // Binds earlier's parameters before the filter's own, so a statement built on an already
    // filtered one still gets values for its older placeholders; rows come back in the statement's
    // NUMERO order.
    QStringList run(const FilterStatement& f, const db::Params& earlier = {})
    {
        db::Query q(conn(), f.sql);
        q.bind(earlier);
        q.bind(f.params);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q["NUMERO"].toString();
        return out;
    }
};

// One table: the rows of a filter, the readable text shown in the caption,
// the condition added to the statement with its bound values, and the rows
// the list keeps on a real database.
TEST_F(FilterRulesDb, RowsGiveTextStatementParametersAndRows)
{
    // One case per filter. caseSensitive is passed to buildFilterStatement, and numeros may be
    // listed in any order because they are sorted before the comparison.
    struct Case {
        const char* name;
        QList<FilterCondition> rows;
        bool caseSensitive;
        QString text;
        QString condition;
        db::Params params;
        QStringList numeros;
    };
    // Worked examples: Contient pont with case ignored binds %PONT% against UPPER(NOM), which
    // matches Pont-Audemer and Le Pont-de-Beauvoisin. Entre on MAJ swaps 31/01 and 01/01, so MAJ1
    // is 1 January; Chartres, updated on 31 January at 14:00, lies past the midnight upper bound
    // and is left out. Entre on POP orders 600000 and 100000 as numbers, and Entre on DEP orders
    // 28 and 13 as texts.
    const QList<Case> cases = {
        {"contains, case ignored",
         {row("NOM", "Commune", FieldType::Text, FilterOperator::Contient, "pont")},
         false,
         "(Commune Contient pont)",
         "(UPPER(NOM) LIKE :NOM1 ESCAPE '\\')",
         {{"NOM1", "%PONT%"}},
         {"27467", "38311"}},
        {"accented letters are upper-cased on both sides",
         {row("NOM", "Commune", FieldType::Text, FilterOperator::Contient, QString::fromUtf8("étienne"))},
         false,
         QString::fromUtf8("(Commune Contient étienne)"),
         "(UPPER(NOM) LIKE :NOM1 ESCAPE '\\')",
         {{"NOM1", QString::fromUtf8("%ÉTIENNE%")}},
         {"42218"}},
        {"begins with, case kept",
         {row("NOM", "Commune", FieldType::Text, FilterOperator::CommencePar, "Le ")},
         true,
         "(Commune Commence par Le)", // the readable text is trimmed after each part
         "(NOM LIKE :NOM1 ESCAPE '\\')",
         {{"NOM1", "Le %"}},
         {"38311"}},
        {"an apostrophe stays a value",
         {row("NOM", "Commune", FieldType::Text, FilterOperator::Egal, QString::fromUtf8("L'Haÿ-les-Roses"))},
         true,
         QString::fromUtf8("(Commune Egal L'Haÿ-les-Roses)"),
         "(NOM = :NOM1)",
         {{"NOM1", QString::fromUtf8("L'Haÿ-les-Roses")}},
         {"94038"}},
        {"a list of names with an apostrophe and an accent",
         {row("NOM", "Commune", FieldType::Text, FilterOperator::Parmi, QString::fromUtf8("villeneuve-d'ascq; orléans"))},
         false,
         QString::fromUtf8("(Commune Parmi (villeneuve-d'ascq; orléans))"),
         "(UPPER(NOM) IN (:NOM1, :NOM2))",
         {{"NOM1", "VILLENEUVE-D'ASCQ"}, {"NOM2", QString::fromUtf8("ORLÉANS")}},
         {"45234", "59009"}},
        {"a list of French decimals",
         {row("SURFACE", "Surface", FieldType::Double, FilterOperator::Parmi, "27,5;16,8")},
         false,
         "(Surface Parmi (27,5;16,8))",
         "(SURFACE IN (:SURFACE1, :SURFACE2))",
         {{"SURFACE1", 27.5}, {"SURFACE2", 16.8}},
         {"28085", "45234", "59009"}},
        {"between two dates given in reverse order",
         {entre("MAJ", "Mise à jour", FieldType::DateTime, "31/01/2024", "01/01/2024")},
         false,
         QString::fromUtf8("(Mise à jour Entre (31/01/2024 et 01/01/2024))"),
         "(MAJ BETWEEN :MAJ1 AND :MAJ2)",
         {{"MAJ1", db::naiveDateTime(QDate(2024, 1, 1))}, {"MAJ2", db::naiveDateTime(QDate(2024, 1, 31))}},
         {"38311", "42218", "45234", "75056", "94038"}},
        {"between on integers orders the bounds as numbers",
         {entre("POP", "Population", FieldType::Integer, "600000", "100000")},
         false,
         "(Population Entre (600000 et 100000))",
         "(POP BETWEEN :POP1 AND :POP2)",
         {{"POP1", qint64(100000)}, {"POP2", qint64(600000)}},
         {"42218", "45234", "69123"}},
        {"between on texts orders the bounds as texts",
         {entre("DEP", "Département", FieldType::Text, "28", "13")},
         true,
         QString::fromUtf8("(Département Entre (28 et 13))"),
         "(DEP BETWEEN :DEP1 AND :DEP2)",
         {{"DEP1", "13"}, {"DEP2", "28"}},
         {"13055", "27229", "27467", "28085"}},
        {"parentheses and Ou",
         {counts(row("DEP", "Département", FieldType::Text, FilterOperator::Egal, "75", "Ou"), "2", "1"),
          counts(row("DEP", "Département", FieldType::Text, FilterOperator::Egal, "13", "Et"), "1", "2"),
          row("POP", "Population", FieldType::Integer, FilterOperator::Superieur, QString::fromUtf8("1 000 000"))},
         true,
         QString::fromUtf8("((Département Egal 75)Ou(Département Egal 13))Et(Population Supérieur 1 000 000)"),
         "((DEP = :DEP1) OR (DEP = :DEP2)) AND (POP > :POP1)",
         {{"DEP1", "75"}, {"DEP2", "13"}, {"POP1", qint64(1000000)}},
         {"75056"}},
        {"an inactive row and a link not offered are skipped",
         {row("DEP", "Département", FieldType::Text, FilterOperator::Different, "27"),
          [] { auto c = row("NOM", "Commune", FieldType::Text, FilterOperator::Egal, "x", "Ou"); c.active = false; return c; }(),
          row("POP", "Population", FieldType::Integer, FilterOperator::InferieurOuEgal, "8600")},
         true,
         QString::fromUtf8("(Département Différent 27)Ou(Population Inférieur ou égal 8600)"),
         "(DEP <> :DEP1) OR (POP <= :POP1)",
         {{"DEP1", "27"}, {"POP1", qint64(8600)}},
         {"13055", "28085", "27467", "38311", "42218", "45234", "59009", "69123", "75056", "94038"}},
    };

    // Each case goes through the whole chain in the dialog's order: the check must pass before the
    // text and the statement are compared, and the statement is then run on the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(checkFilter(c.rows), FilterCheck::Ok);
        // The readable text uses labels and the operators' display names rather than field names
        // or SQL, and shows Parmi and Entre values in parentheses.
        EXPECT_EQ(filterReadableText(c.rows), c.text);
        const std::optional<FilterStatement> f =
            buildFilterStatement(c.rows, kList, {}, FilterTarget::Query, c.caseSensitive);
        ASSERT_TRUE(f.has_value());
        // The parentheses counts carry into the condition. In the parentheses case, two opened
        // before the first row and two closed after the second give ((DEP = :DEP1) OR (DEP =
        // :DEP2)) AND (POP > :POP1), so only Paris, with DEP 75 and more than a million people, is
        // kept; 1 000 000 with spaces converts to 1000000.
        EXPECT_EQ(f->condition, c.condition);
        // The condition goes into a new WHERE just before ORDER BY, so the list keeps its order.
        EXPECT_EQ(f->sql, QStringLiteral("SELECT NUMERO, NOM, DEP, POP, SURFACE, MAJ, ACTIF FROM T_COMMUNES WHERE ")
                              + c.condition + QStringLiteral(" ORDER BY NUMERO"));
        // Names are the field name plus a counter per field, starting at 1. LIKE values carry the
        // % wildcards and are upper-cased when case is ignored. Numbers and dates are bound as
        // converted values, with the lower Entre bound first.
        EXPECT_EQ(f->params, c.params);
        QStringList expected = c.numeros;
        expected.sort();
        EXPECT_EQ(run(*f), expected);
    }
}

TEST_F(FilterRulesDb, SuccessiveFiltersNarrowTheListWithFreshParameterNames)
{
    const QList<FilterCondition> first = {
        row("NOM", "Commune", FieldType::Text, FilterOperator::Contient, "o")};
    // Contient o with case ignored matches every name with an O in either case: five towns here.
    const std::optional<FilterStatement> a = buildFilterStatement(first, kList, {}, FilterTarget::Query, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(run(*a), (QStringList{"27467", "38311", "45234", "69123", "94038"}));

    // The second filter starts from the filtered statement and the query's
    // parameters: its own parameters take the next free names.
    QList<FilterCondition> second = {
        row("NOM", "Commune", FieldType::Text, FilterOperator::Different, "lyon", "Et"),
        row("DEP", QString::fromUtf8("Département").toUtf8().constData(), FieldType::Text, FilterOperator::Parmi,
            "69;94;45;13")};
    const std::optional<FilterStatement> b =
        buildFilterStatement(second, a->sql, a->params.keys(), FilterTarget::Query, false);
    ASSERT_TRUE(b);
    // The earlier condition and the new rows are each wrapped in their own parentheses and joined
    // by AND; inside, the Et link becomes AND and Parmi becomes IN with one parameter per item.
    EXPECT_EQ(b->sql, QStringLiteral("SELECT NUMERO, NOM, DEP, POP, SURFACE, MAJ, ACTIF FROM T_COMMUNES "
                                     "WHERE ((UPPER(NOM) LIKE :NOM1 ESCAPE '\\')) AND ((UPPER(NOM) <> :NOM2) AND "
                                     "(UPPER(DEP) IN (:DEP1, :DEP2, :DEP3, :DEP4))) ORDER BY NUMERO"));
    // With case ignored, lyon is bound upper-cased, under the next free name, NOM2.
    EXPECT_EQ(b->params.value("NOM2"), QVariant("LYON"));
    // NOM1 stays in a's parameters only, since b->params holds just the new names; that is why run
    // is given a->params as well.
    EXPECT_FALSE(b->params.contains("NOM1"));
    EXPECT_EQ(run(*b, a->params), (QStringList{"45234", "94038"})); // Orléans, L'Haÿ-les-Roses
}

TEST_F(FilterRulesDb, AnOrInTheFormerConditionsDoesNotSwallowTheNewOne)
{
    const QString sql = QStringLiteral("SELECT NUMERO, NOM FROM T_COMMUNES WHERE DEP = '27' OR DEP = '75' "
                                       "ORDER BY NUMERO");
    // Unwrapped, DEP = '27' OR DEP = '75' AND NOM LIKE 'P%' would also keep Évreux from
    // département 27. The expected rows, Pont-Audemer and Paris, show the former condition is
    // wrapped as a whole.
    const std::optional<FilterStatement> f = buildFilterStatement(
        {row("NOM", "Commune", FieldType::Text, FilterOperator::CommencePar, "P")}, sql, {}, FilterTarget::Query,
        true);
    ASSERT_TRUE(f);
    EXPECT_EQ(run(*f), (QStringList{"27467", "75056"}));
}

TEST_F(FilterRulesDb, ListsHeldInMemoryGetPlainComparisonsOfTheirFields)
{
    db::Query source(conn(), kList);
    source.open();
    db::VirtualQuery list;
    // The open query is offered to the in-memory list under COMMUNES, the table name its statement
    // selects from.
    list.addSource(QStringLiteral("COMMUNES"), &source);
    const QString sql = QStringLiteral("SELECT NUMERO, NOM, POP FROM COMMUNES ORDER BY NUMERO");
    const QList<FilterCondition> rows = {entre("POP", "Population", FieldType::Integer, "100000", "600000"),
                                         row("NOM", "Commune", FieldType::Text, FilterOperator::Different, "lyon")};
    // The first row's link is set on a copy so that the two rows are joined with AND.
    QList<FilterCondition> linked = rows;
    linked[0].link = QStringLiteral("Et");
    const std::optional<FilterStatement> f = buildFilterStatement(linked, sql, {}, FilterTarget::Other, false);
    ASSERT_TRUE(f);
    // Entre with 100000 and 600000 becomes two comparisons rather than BETWEEN, and NOM gets no
    // UPPER even though caseSensitive is false.
    EXPECT_EQ(f->condition, QStringLiteral("((POP >= :POP1) AND (POP <= :POP2)) AND (NOM <> :NOM1)"));
    list.setSql(f->sql);
    // The in-memory list takes its parameters one by one, by name.
    for (auto it = f->params.begin(); it != f->params.end(); ++it)
        list.bind(it.key(), it.value());
    list.open();
    QStringList numeros;
    for (list.first(); !list.eof(); list.next())
        numeros << list["NUMERO"].toString();
    // The comparison keeps the case: "lyon" is not "Lyon".
    EXPECT_EQ(numeros, (QStringList{"42218", "45234", "69123"}));
}

// "%", "_" and "\" typed by the user are characters to find, not wildcards:
// on the database's lists and on the lists held in memory (SQLite) alike.
TEST_F(FilterRulesDb, WildcardsTypedInContainsAndBeginsWithAreMatchedLiterally)
{
    conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_libelles"));
    conn().exec(QStringLiteral("CREATE TABLE t_libelles (code varchar(2) PRIMARY KEY, lib varchar(20))"));
    // Each wildcard row has a near miss: Taux 100% against Taux 1000, a_b against axb, and the two
    // backslash texts against cd. The lower-case backslash text is bound as a parameter.
    conn().exec(QStringLiteral("INSERT INTO t_libelles VALUES ('1', 'Taux 100%'), ('2', 'Taux 1000'), "
                               "('3', 'a_b'), ('4', 'axb'), ('5', :BS), ('6', 'cd'), ('7', 'C\\D')"),
                {{"BS", QStringLiteral("c\\d")}});
    const QString sql = QStringLiteral("SELECT CODE, LIB FROM T_LIBELLES ORDER BY CODE");
    db::Query source(conn(), sql);
    source.open();
    // Record 4, the fifth in CODE order, must hold exactly one backslash, so the cases below test
    // the escaping in LIKE and not how the row was inserted.
    ASSERT_EQ(source.record(4)["LIB"].toString(), QStringLiteral("c\\d"));

    // SQLite's LIKE ignores the case of ASCII letters: the cases on case are
    // run on the server only.
    struct Case {
        FilterOperator op;
        const char* value;
        bool caseSensitive;
        QStringList codes;
        bool inMemoryToo;
    };
    // 0% matches only Taux 100%, because the % is taken literally and Taux 1000 fails. CommencePar
    // _ finds nothing, as no label begins with an underscore. A lone backslash finds both
    // backslash labels, and the case-sensitive c\d search leaves out C\D.
    const QList<Case> cases = {
        {FilterOperator::Contient, "%", true, {"1"}, true},
        {FilterOperator::Contient, "0%", true, {"1"}, true},
        {FilterOperator::CommencePar, "a_", true, {"3"}, true},
        {FilterOperator::CommencePar, "_", true, {}, true},
        {FilterOperator::Contient, "\\", true, {"5", "7"}, true},
        {FilterOperator::Contient, "c\\d", true, {"5"}, false},
        {FilterOperator::Contient, "c\\d", false, {"5", "7"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.op == FilterOperator::Contient ? " contains" : " begins"));
        const QList<FilterCondition> rows = {row("LIB", "Libellé", FieldType::Text, c.op, QString::fromLatin1(c.value))};

        const std::optional<FilterStatement> onServer =
            buildFilterStatement(rows, sql, {}, FilterTarget::Query, c.caseSensitive);
        ASSERT_TRUE(onServer);
        db::Query q(conn(), onServer->sql);
        q.bind(onServer->params);
        q.open();
        QStringList codes;
        for (q.first(); !q.eof(); q.next())
            codes << q["CODE"].toString();
        // The message carries the built SQL, so a failing case shows its statement.
        EXPECT_EQ(codes, c.codes) << "PostgreSQL: " << onServer->sql.toStdString();

        if (!c.inMemoryToo)
            continue;
        // A fresh list for each case, over the same open source registered under the table's own
        // name, so the server statement can be reused for FilterTarget::Other.
        db::VirtualQuery list;
        list.addSource(QStringLiteral("T_LIBELLES"), &source);
        const std::optional<FilterStatement> inMemory =
            buildFilterStatement(rows, sql, {}, FilterTarget::Other, c.caseSensitive);
        ASSERT_TRUE(inMemory);
        list.setSql(inMemory->sql);
        for (auto it = inMemory->params.begin(); it != inMemory->params.end(); ++it)
            list.bind(it.key(), it.value());
        list.open();
        codes.clear();
        for (list.first(); !list.eof(); list.next())
            codes << list["CODE"].toString();
        EXPECT_EQ(codes, c.codes) << "SQLite: " << inMemory->sql.toStdString();
    }
}

TEST(FilterRules, OperatorsOfferedByFieldTypeAndList)
{
    auto texts = [](const QList<FilterOperator>& ops) {
        QStringList out;
        for (FilterOperator op : ops)
            out << filterOperatorText(op);
        return out.join(QLatin1Char('|'));
    };
    // The offered operators depend on both type and target. Contient, Commence par and Parmi are
    // offered for texts only on a Query; integers get Parmi but no text matching; dates get
    // neither; booleans get only Egal and Différent. The order is fixed, with Contient first for
    // texts.
    EXPECT_EQ(texts(filterOperatorsFor(FieldType::Text, FilterTarget::Query)),
              QString::fromUtf8("Contient|Egal|Commence par|Différent|Entre|Inférieur|Inférieur ou égal|Parmi|"
                                "Supérieur|Supérieur ou égal"));
    EXPECT_EQ(texts(filterOperatorsFor(FieldType::Text, FilterTarget::Other)),
              QString::fromUtf8("Egal|Différent|Entre|Inférieur|Inférieur ou égal|Supérieur|Supérieur ou égal"));
    EXPECT_EQ(texts(filterOperatorsFor(FieldType::Integer, FilterTarget::Query)),
              QString::fromUtf8("Egal|Différent|Entre|Inférieur|Inférieur ou égal|Parmi|Supérieur|"
                                "Supérieur ou égal"));
    EXPECT_EQ(texts(filterOperatorsFor(FieldType::DateTime, FilterTarget::Query)),
              QString::fromUtf8("Egal|Différent|Entre|Inférieur|Inférieur ou égal|Supérieur|Supérieur ou égal"));
    EXPECT_EQ(texts(filterOperatorsFor(FieldType::Boolean, FilterTarget::Query)), QString::fromUtf8("Egal|Différent"));
}

// cleanParmiList drops empty items between semicolons but keeps decimal commas; parmiItems also
// trims spaces. clampParenthesisCount raises 0 to 1, caps at 20 and turns an empty text into 0.
// booleanTexts splits a format on semicolons and falls back to Vrai and Faux.
TEST(FilterRules, ParmiListsAndParenthesisCountsAreCleanedOnExit)
{
    EXPECT_EQ(cleanParmiList(";;A;;B;"), "A;B");
    EXPECT_EQ(cleanParmiList(";"), "");
    EXPECT_EQ(cleanParmiList("12,5;13"), "12,5;13");
    EXPECT_EQ(parmiItems(" a ; ;b"), (QStringList{"a", "b"}));
    EXPECT_EQ(clampParenthesisCount("0"), "1");
    EXPECT_EQ(clampParenthesisCount("25"), "20");
    EXPECT_EQ(clampParenthesisCount(""), "0");
    EXPECT_EQ(clampParenthesisCount("3"), "3");
    EXPECT_EQ(booleanTexts("Oui;Non"), (QStringList{"Oui", "Non"}));
    EXPECT_EQ(booleanTexts(""), (QStringList{"Vrai", "Faux"}));
}

TEST(FilterRules, LinksAreOfferedOnlyBetweenTwoActiveConditions)
{
    // Index i stands for the link after row i; here it is offered when row i+1 is active and an
    // active row comes at or before row i.
    const QList<bool> active = {true, false, true, false};
    EXPECT_FALSE(linkOffered(active, 0)); // row 2 is inactive
    EXPECT_TRUE(linkOffered(active, 1));  // between rows 1 and 3
    EXPECT_FALSE(linkOffered(active, 2));
    EXPECT_FALSE(linkOffered({false, true}, 0)); // nothing active before
}

TEST(FilterRules, ChecksOfOk)
{
    struct Case {
        const char* name;
        QList<FilterCondition> rows;
        FilterCheck expected;
    };
    FilterCondition inactive = row("NOM", "Commune", FieldType::Text, FilterOperator::Egal, "x");
    inactive.active = false;
    // Parentheses must balance over all rows, not per row: 2 and 1 on one row and 0 and 1 on the
    // next total 2 and 2. Values must convert by type. An empty integer fails even beside a good
    // row, integers must fit in 32 bits, decimals accept a comma, 31 February fails, and both
    // Entre bounds must be filled. Text may be empty, and a Bytes field is refused.
    const QList<Case> cases = {
        {"no active row", {inactive}, FilterCheck::NoActiveRow},
        {"counts 2-1 and 0-1 balance",
         {counts(row("POP", "P", FieldType::Integer, FilterOperator::Egal, "1"), "2", "1"),
          counts(row("POP", "P", FieldType::Integer, FilterOperator::Egal, "2"), "0", "1")},
         FilterCheck::Ok},
        {"unbalanced", {counts(row("NOM", "C", FieldType::Text, FilterOperator::Egal, "x"), "2", "1")},
         FilterCheck::Parentheses},
        {"a count that does not convert", {counts(row("NOM", "C", FieldType::Text, FilterOperator::Egal, "x"), "", "")},
         FilterCheck::Parentheses},
        {"empty number on one of two rows",
         {row("POP", "P", FieldType::Integer, FilterOperator::Egal, ""),
          row("POP", "P", FieldType::Integer, FilterOperator::Egal, "3")},
         FilterCheck::Values},
        {"number beyond 32 bits", {row("POP", "P", FieldType::Integer, FilterOperator::Egal, "3000000000")},
         FilterCheck::Values},
        {"decimal with a comma", {row("S", "S", FieldType::Double, FilterOperator::Egal, "12,5")}, FilterCheck::Ok},
        {"list of decimals with one bad item",
         {row("S", "S", FieldType::Double, FilterOperator::Parmi, "12,5;abc")}, FilterCheck::Values},
        {"bad date", {row("D", "D", FieldType::Date, FilterOperator::Egal, "31/02/2024")}, FilterCheck::Values},
        {"between with one empty bound", {entre("D", "D", FieldType::Date, "01/01/2024", "")}, FilterCheck::Values},
        {"empty text passes", {row("NOM", "C", FieldType::Text, FilterOperator::Egal, "")}, FilterCheck::Ok},
        {"a field of another type", {row("B", "B", FieldType::Bytes, FilterOperator::Egal, "x")}, FilterCheck::Values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int(checkFilter(c.rows)), int(c.expected));
    }
    // The warning texts the dialog shows for the two failing checks.
    EXPECT_EQ(filterCheckMessage(FilterCheck::Parentheses), QString::fromUtf8("L'expression est mal parenthésée."));
    EXPECT_EQ(filterCheckMessage(FilterCheck::Values), QStringLiteral("Saisie incorrecte."));
}

TEST(FilterRules, ExpressionOfAFieldInTheSelectList)
{
    struct Case {
        const char* sql;
        const char* field;
        const char* expected;
    };
    // The field is matched as a whole name, either as an alias (with or without AS) or as a column
    // after a table prefix, without regard to case. Commas inside quotes do not split the list,
    // and with SELECT * the field name itself comes back.
    const Case cases[] = {
        {"SELECT S_ID, UPPER(LIBELLE) AS NOM FROM T", "NOM", "UPPER(LIBELLE)"},
        {"SELECT S_ID, UPPER(S_NOM) AS NOM FROM T", "NOM", "UPPER(S_NOM)"}, // NOM inside S_NOM is not it
        {"SELECT T.S_ID, T.S_NOM FROM T_STEP T", "S_NOM", "T.S_NOM"},
        {"select distinct a.nom, b.d_nom from l_communes a, l_deptm b", "D_NOM", "b.d_nom"},
        {"SELECT COALESCE(NOM, 'a,b') LIBELLE, NOM FROM T", "LIBELLE", "COALESCE(NOM, 'a,b')"},
        {"SELECT COALESCE(NOM, 'a,b') LIBELLE, NOM FROM T", "NOM", "NOM"},
        {"SELECT * FROM T WHERE DEP = :DEP", "DEP", "DEP"},
        {"SELECT A || ' ' || B AS C, X FROM T", "C", "A || ' ' || B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectExpressionFor(QString::fromLatin1(c.sql), QString::fromLatin1(c.field)),
                  QString::fromLatin1(c.expected))
            << c.sql;
}

TEST(FilterRules, BooleanConditionsBindTheChosenEntry)
{
    FilterCondition c = row("ACTIF", "Actif", FieldType::Boolean, FilterOperator::Egal, QString());
    // With booleanFirst false the second entry is chosen, so the readable text shows booleanText
    // and the bound value is false.
    c.booleanFirst = false;
    c.booleanText = QStringLiteral("Non");
    const QList<FilterCondition> rows = {c};
    EXPECT_EQ(filterReadableText(rows), QStringLiteral("(Actif Egal Non)"));
    const auto f = buildFilterStatement(rows, QStringLiteral("SELECT ACTIF FROM T"), {}, FilterTarget::Other, false);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->condition, QStringLiteral("(ACTIF = :ACTIF1)"));
    // The value is bound as a bool, not as the text Non.
    EXPECT_EQ(f->params.value("ACTIF1"), QVariant(false));
}

TEST(FilterRules, ParameterNamesSkipThoseTheQueryUses)
{
    // The names passed in are compared without regard to case: nom1 blocks NOM1 and NOM2 blocks
    // NOM2, so the new parameter becomes NOM3, and the former WHERE is wrapped in parentheses.
    const auto f = buildFilterStatement({row("NOM", "C", FieldType::Text, FilterOperator::Egal, "x")},
                                        QStringLiteral("SELECT NOM FROM T WHERE NOM <> :NOM1"), {"nom1", "NOM2"},
                                        FilterTarget::Query, true);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sql, QStringLiteral("SELECT NOM FROM T WHERE (NOM <> :NOM1) AND ((NOM = :NOM3))"));
}
