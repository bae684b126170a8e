#include "platform/db/Transaction.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

class TransactionTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_tx"));
        conn().exec(QStringLiteral("CREATE TABLE t_tx (id integer PRIMARY KEY)"));
    }
    qint64 count() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_tx")).toLongLong(); }
    void insert(int id) { conn().exec(QStringLiteral("INSERT INTO t_tx VALUES (:ID)"), {{"ID", id}}); }
};

TEST_F(TransactionTest, RolledBackTransactionLeavesNothing)
{
    {
        Transaction tx(conn());
        insert(1);
        insert(2);
        tx.rollback();
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(TransactionTest, AnExceptionThroughTheGuardRollsBack)
{
    try {
        Transaction tx(conn());
        insert(1);
        insert(1); // duplicate key
        tx.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(TransactionTest, CommittedWorkStays)
{
    Transaction tx(conn());
    insert(1);
    tx.commit();
    EXPECT_EQ(count(), 1);
}

TEST_F(TransactionTest, NestedGuardsAreSavepoints)
{
    Transaction outer(conn());
    insert(1);
    {
        Transaction inner(conn());
        insert(2);
        // dies uncommitted: only its own work is undone
    }
    {
        Savepoint sp(conn());
        EXPECT_THROW(insert(1), DbError);
        sp.rollback(); // the transaction is usable again
    }
    insert(3);
    outer.commit();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM t_tx")).toString(),
              QStringLiteral("1,3"));
}
