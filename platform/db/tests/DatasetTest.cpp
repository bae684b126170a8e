/*
 * Tests the row set that Query and MemoryDataset share: cursor movement with first, next, eof and
 * moveTo, field lookup by whole name in any case, locate, display attributes and edits kept in
 * memory. The DatasetTest fixture rebuilds a three-row table t_ds before each test, one row with a
 * NULL year, so each test starts from the same rows. The MemoryDataset tests need no server and
 * build their fields with makeField.
 */
#include "platform/db/Query.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

class DatasetTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // DROP IF EXISTS lets the CREATE below succeed whether or not t_ds is already there.
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_ds"));
        conn().exec(QStringLiteral("CREATE TABLE t_ds (s_id varchar(10), s_nom varchar(50), annee integer)"));
        // C3 has a NULL year, which the NULL locate and the NOT NULL update rely on.
        conn().exec(QStringLiteral(
            "INSERT INTO t_ds VALUES ('A1', 'Écluse', 2020), ('B2', 'bourg', 2021), ('C3', 'Bourgneuf', NULL)"));
    }
};

TEST_F(DatasetTest, WalksRowsAndReadsFieldsWithoutRegardToCase)
{
    Query q(conn(), QStringLiteral("SELECT S_ID, S_NOM, ANNEE FROM T_DS ORDER BY S_ID"));
    q.open();
    QStringList ids;
    for (q.first(); !q.eof(); q.next())
        ids << q["s_id"].toString();
    EXPECT_EQ(ids, (QStringList{"A1", "B2", "C3"}));
    // After the loop eof is true, yet the fields still read the last row, C3.
    EXPECT_EQ(q["S_Id"].toString(), QStringLiteral("C3"));
    // Row indexes start at 0, so the third row is 2.
    EXPECT_EQ(q.currentRow(), 2);
    EXPECT_EQ(q.record(0)["ANNEE"].toInt(), 2020);
    EXPECT_THROW(q["NOM"], DbError); // whole names only
    // With no label set, the label is the field name in upper case.
    EXPECT_EQ(q.fieldInfo(1).displayLabel, QStringLiteral("S_NOM"));
}

TEST_F(DatasetTest, LocateExactCaseInsensitiveAndPrefix)
{
    Query q(conn(), QStringLiteral("SELECT * FROM t_ds ORDER BY s_id"));
    q.open();
    EXPECT_TRUE(q.locate({"S_ID"}, {"B2"}));
    EXPECT_EQ(q.currentRow(), 1);
    // Matching is exact by default: BOURG differs from bourg in case, so nothing is found and the
    // cursor does not move.
    EXPECT_FALSE(q.locate({"S_NOM"}, {"BOURG"}));
    EXPECT_EQ(q.currentRow(), 1); // stays in place
    // With both flags true, case and a longer value are allowed, so BOURGN finds Bourgneuf at row
    // 2.
    EXPECT_TRUE(q.locate({"S_NOM"}, {"BOURGN"}, {true, true}));
    EXPECT_EQ(q.currentRow(), 2);
    // With several fields, every one must match in the same row: A1 and 2020 are both in row 0.
    EXPECT_TRUE(q.locate({"S_ID", "ANNEE"}, {"A1", 2020}));
    EXPECT_EQ(q.currentRow(), 0);
    // An invalid QVariant matches a NULL field: C3's year.
    EXPECT_TRUE(q.locate({"ANNEE"}, {QVariant()}));
    EXPECT_EQ(q.currentRow(), 2);
}

TEST_F(DatasetTest, DisplayAttributesSurviveReopening)
{
    Query q(conn(), QStringLiteral("SELECT s_id, s_nom FROM t_ds"));
    q.open();
    q.setDisplayLabel("S_NOM", QStringLiteral("Nom de la station"));
    q.setVisible("s_id", false);
    // refresh runs the query again; the label and visibility set on the fields are kept across it.
    q.refresh();
    EXPECT_EQ(q.fieldInfo(q.fieldIndex("S_NOM")).displayLabel, QStringLiteral("Nom de la station"));
    EXPECT_FALSE(q.fieldInfo(q.fieldIndex("S_ID")).visible);
    EXPECT_TRUE(q.fieldInfo(q.fieldIndex("S_NOM")).visible);
}

TEST_F(DatasetTest, DisplayChangesAreSignalledWithTheFieldName)
{
    Query q(conn(), QStringLiteral("SELECT s_id, s_nom FROM t_ds"));
    q.open();
    QStringList changed;
    QObject::connect(&q, &Dataset::displayChanged, [&](const QString& f) { changed << f; });
    q.setDisplayLabel("S_NOM", QStringLiteral("Nom"));
    q.setDisplayFormat("s_id", QStringLiteral("0"));
    q.setDisplayWidth("S_ID", 5);
    q.setVisible("S_NOM", false);
    // Each setter signals once, with the name as the caller spelt it and not a normalised
    // spelling.
    EXPECT_EQ(changed, (QStringList{"S_NOM", "s_id", "S_ID", "S_NOM"}));
}

TEST_F(DatasetTest, ExecOfASelectOpensTheRows)
{
    Query q(conn(), QStringLiteral("SELECT s_id FROM t_ds WHERE annee >= :A ORDER BY s_id"));
    q.bind("A", 2021);
    // For a SELECT, exec opens the rows and returns their count: only B2 has a year of at least
    // 2021, C3's NULL year failing the test.
    EXPECT_EQ(q.exec(), 1);
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(q["S_ID"].toString(), QStringLiteral("B2"));
    Query u(conn(), QStringLiteral("UPDATE t_ds SET annee = annee + 1 WHERE annee IS NOT NULL"));
    // For an UPDATE, exec returns the affected rows, A1 and B2, and opens nothing.
    EXPECT_EQ(u.exec(), 2);
    EXPECT_FALSE(u.isOpen());
}

TEST_F(DatasetTest, EditsInMemoryKeepTheOtherRows)
{
    Query q(conn(), QStringLiteral("SELECT * FROM t_ds ORDER BY s_id"));
    q.open();
    // setValue changes the row held in memory only.
    q.setValue(1, q.fieldIndex("S_NOM"), QStringLiteral("modifié"));
    EXPECT_EQ(q.record(1)["S_NOM"].toString(), QStringLiteral("modifié"));
    EXPECT_EQ(q.record(0)["S_NOM"].toString(), QStringLiteral("Écluse"));
    q.moveTo(2);
    q.removeRow(0);
    EXPECT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q["S_ID"].toString(), QStringLiteral("C3")); // the cursor stays on its row
    // Fewer values than fields: the missing year is NULL, and the row lands at index 2 after the
    // removal left two rows.
    const int r = q.appendRow({"D4", "Dernière"});
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(q["ANNEE"].isNull());
}

TEST(MemoryDataset, HoldsRowsBuiltByCode)
{
    MemoryDataset ds({makeField("CODE", FieldType::Text, 5), makeField("VALEUR", FieldType::Double)});
    // A MemoryDataset is open from construction and, with no rows, at eof.
    EXPECT_TRUE(ds.isOpen());
    EXPECT_TRUE(ds.eof());
    ds.appendRow({"1313", 12.5});
    ds.appendRow({"1314", QVariant()});
    ds.first();
    EXPECT_EQ(ds["valeur"].toDouble(), 12.5);
    ds.next();
    EXPECT_TRUE(ds["VALEUR"].isNull());
    ds.next();
    EXPECT_TRUE(ds.eof());
}

// Names are looked for once per spelling: a dataset whose fields change
// finds them anew, whichever way the name is written.
TEST(MemoryDataset, FindsFieldsAgainAfterTheyChange)
{
    MemoryDataset ds({makeField("CODE", FieldType::Text, 5), makeField("VALEUR", FieldType::Double)});
    ds.appendRow({"1313", 12.5});
    ds.first();
    EXPECT_EQ(ds["code"].toString(), QStringLiteral("1313"));
    EXPECT_EQ(ds[QStringLiteral("VALEUR")].toDouble(), 12.5);

    // setFields replaces the field list, so lookups must resolve against it anew: CODE is gone and
    // VALEUR moves to index 0.
    ds.setFields({makeField("VALEUR", FieldType::Double), makeField("ÉTÉ", FieldType::Text, 5)});
    ds.appendRow({7.5, "oui"});
    ds.first();
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("valeur")), 0);
    EXPECT_EQ(ds["VALEUR"].toDouble(), 7.5);
    // "été" finds "ÉTÉ", so the case-insensitive lookup folds accented letters too.
    EXPECT_EQ(ds["été"].toString(), QStringLiteral("oui"));
    EXPECT_EQ(ds.record(0)["ÉTÉ"].toString(), QStringLiteral("oui"));
    EXPECT_EQ(ds.fieldIndex(QStringLiteral("CODE")), -1);
    // Names no longer present give -1 from fieldIndex and throw from both kinds of [] lookup.
    EXPECT_THROW(ds["code"], DbError);
    EXPECT_THROW(ds.record(0)["CODE"], DbError);
}

// Short codes read from the server are shared strings: each value is its own
// all the same.
TEST_F(DatasetTest, CodesReadAreTheirOwnValues)
{
    Query q(conn(), QStringLiteral("SELECT '23'::text AS a, '23'::text AS b, '1313'::text AS c, ''::text AS d,"
                                   " NULL::text AS e, 'zZ'::text AS f, '12345'::text AS g, '0'::text AS h,"
                                   " '-1'::text AS i, '12a'::text AS j, 'é'::text AS k, '007'::text AS l"));
    q.open();
    // Empty text and NULL both read as an empty string; isNull tells them apart below.
    const QStringList expected{"23", "23", "1313", "", "", "zZ", "12345", "0", "-1", "12a", "é", "007"};
    for (int i = 0; i < q.fieldCount(); ++i)
        EXPECT_EQ(q.field(i).toString(), expected[i]) << i;
    EXPECT_FALSE(q["D"].isNull());
    EXPECT_TRUE(q["E"].isNull());
    QString a = q["A"].value().toString();
    // Changing the copy read from A must leave B, which holds the same text, and a later read of
    // that text from another query unchanged.
    a.append(QLatin1Char('x'));
    EXPECT_EQ(a, QStringLiteral("23x"));
    EXPECT_EQ(q["B"].toString(), QStringLiteral("23"));
    Query again(conn(), QStringLiteral("SELECT '23'::text AS a"));
    again.open();
    EXPECT_EQ(again["a"].toString(), QStringLiteral("23"));
}
