/*
 * Checks that a VirtualQuery runs SQL over named sources, here a database Query and an in-memory
 * MemoryDataset. The checks cover joining the two sources, binding a parameter, keeping field
 * types and nulls, computing aggregates, and failing on an unknown column.
 */
#include "platform/db/Query.h"
#include "platform/db/VirtualQuery.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

class VirtualQueryTest : public DatabaseTest {};

TEST_F(VirtualQueryTest, JoinsAQueryAndAMemoryDatasetWithTypesKept)
{
    // Three rows, one of them with a NULL value, so the join has to carry a null across.
    Query mesures(conn(), QStringLiteral(
        "SELECT * FROM (VALUES ('1313', TIMESTAMP '2024-01-03 00:00', 12.5::float8),"
        " ('1313', TIMESTAMP '2024-01-01 00:00', 10.0::float8), ('1314', TIMESTAMP '2024-01-02 00:00', NULL::float8))"
        " AS m(code_param, date_mesure, valeur)"));
    MemoryDataset params({makeField("CODE", FieldType::Text), makeField("LIBELLE", FieldType::Text)});
    params.appendRow({"1313", QStringLiteral("DBO5 (demande biochimique)")});
    params.appendRow({"1314", QStringLiteral("DCO")});

    VirtualQuery vq;
    vq.addSource(QStringLiteral("M"), &mesures); // opened on demand
    vq.addSource(QStringLiteral("P"), &params);
    vq.setSql(QStringLiteral(
        "SELECT P.LIBELLE, M.DATE_MESURE, M.VALEUR FROM M JOIN P ON P.CODE = M.CODE_PARAM"
        " WHERE M.DATE_MESURE >= :DEBUT ORDER BY M.DATE_MESURE"));
    // The name is bound as "debut" while the SQL says :DEBUT, so the match is made without regard
    // to case.
    vq.bind("debut", naiveDateTime(QDate(2024, 1, 2)));
    vq.open();
    // Only the rows of 2 and 3 January pass ">= 2 January", and ordering by date puts code 1314
    // (DCO, NULL value) first.
    ASSERT_EQ(vq.rowCount(), 2);
    EXPECT_EQ(vq["LIBELLE"].toString(), QStringLiteral("DCO"));
    EXPECT_EQ(vq.fieldInfo(vq.fieldIndex("DATE_MESURE")).type, FieldType::DateTime);
    EXPECT_EQ(vq["DATE_MESURE"].toDateTime(), naiveDateTime(QDate(2024, 1, 2)));
    EXPECT_TRUE(vq["VALEUR"].isNull());
    vq.next();
    EXPECT_EQ(vq["VALEUR"].toDouble(), 12.5);
}

TEST_F(VirtualQueryTest, AggregatesAndErrors)
{
    MemoryDataset ds({makeField("N", FieldType::Integer)});
    for (int i = 1; i <= 4; ++i)
        ds.appendRow({i});
    VirtualQuery vq;
    vq.addSource(QStringLiteral("T"), &ds);
    vq.setSql(QStringLiteral("SELECT SUM(N) AS TOTAL, AVG(N) AS MOYENNE FROM T"));
    vq.open();
    // 1+2+3+4 = 10, and AVG gives 10/4 = 2.5, a fraction, not an integer division.
    EXPECT_EQ(vq["TOTAL"].toInt(), 10);
    EXPECT_DOUBLE_EQ(vq["MOYENNE"].toDouble(), 2.5);

    vq.setSql(QStringLiteral("SELECT X FROM T"));
    // T has no column X, so open throws DbError and leaves the query closed.
    EXPECT_THROW(vq.open(), DbError);
    EXPECT_FALSE(vq.isOpen());
}
