#include "platform/db/Transaction.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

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
    QString ids() { return conn().scalar(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM t_tx")).toString(); }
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

TEST_F(TransactionTest, ACommitAfterACaughtErrorRaisesAndKeepsNothingOfTheGuard)
{
    // A failure caught inside a guard without a savepoint of its own leaves
    // the transaction in error: PostgreSQL would answer the COMMIT with a
    // ROLLBACK. The guard raises instead, its work undone; an enclosing
    // transaction stays usable.
    enum class Guard { Transaction, NestedTransaction, Savepoint };
    for (const Guard kind : {Guard::Transaction, Guard::NestedTransaction, Guard::Savepoint}) {
        const int k = int(kind);
        conn().exec(QStringLiteral("DELETE FROM t_tx"));
        insert(1);
        std::optional<Transaction> outer;
        if (kind != Guard::Transaction) {
            outer.emplace(conn());
            insert(2);
        }
        const auto work = [&] {
            insert(3);
            EXPECT_THROW(insert(1), DbError);
            EXPECT_THROW(insert(5), DbError); // refused: the transaction is in error
        };
        QString message;
        try {
            if (kind == Guard::Savepoint) {
                Savepoint sp(conn());
                work();
                sp.release();
            } else {
                Transaction tx(conn());
                work();
                tx.commit();
            }
            ADD_FAILURE() << k << ": the commit reported success";
        } catch (const DbError& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("Les modifications ont été annulées"))) << k << message.toStdString();
        // The message names the statement that spoilt the transaction.
        EXPECT_TRUE(message.contains(QStringLiteral("t_tx_pkey"))) << k << message.toStdString();
        if (outer) {
            insert(4);
            outer->commit();
        }
        EXPECT_EQ(ids(), kind == Guard::Transaction ? QStringLiteral("1") : QStringLiteral("1,2,4")) << k;
        EXPECT_FALSE(conn().inTransaction()) << k;
    }
}

TEST_F(TransactionTest, TrySavepointKeepsTheTransactionUsable)
{
    {
        Transaction tx(conn());
        insert(1);
        QString error;
        EXPECT_FALSE(trySavepoint(conn(), [&] {
            insert(2);
            insert(1); // duplicate: 2 goes with it
        }, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("t_tx_pkey"))) << error.toStdString();
        // A failure swallowed inside fn is caught all the same.
        EXPECT_FALSE(trySavepoint(conn(), [&] {
            insert(4);
            try {
                insert(1);
            } catch (const DbError&) {
            }
        }));
        EXPECT_TRUE(trySavepoint(conn(), [&] { insert(3); }));
        tx.commit();
    }
    EXPECT_EQ(ids(), QStringLiteral("1,3"));

    // Outside a transaction fn's work is one unit too.
    EXPECT_FALSE(trySavepoint(conn(), [&] {
        insert(5);
        insert(1);
    }));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count(), 2);
    // Other exceptions pass through, the work undone.
    EXPECT_THROW(trySavepoint(conn(), [&] {
        insert(6);
        throw std::runtime_error("autre");
    }), std::runtime_error);
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(conn().inTransaction());
}
