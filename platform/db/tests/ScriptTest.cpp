/*
 * Tests ScriptRunner against the test database, using one six-statement script in which the fourth
 * statement breaks the primary key and the fifth alters a table that does not exist. The tests
 * check three behaviours: with an error handler that returns Continue, the runner reports both
 * failures and still runs the last insert. With one that returns Stop, it halts at the first
 * failure. Inside an open Transaction, the failed statements do not spoil the enclosing
 * transaction.
 */
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

class ScriptTest : public DatabaseTest {};

namespace {
// The semicolon inside 'un; deux' must not split a statement, so the runner sees six statements.
// Zero-based indexes 3 and 4 fail, which leaves two rows: ids 1 and 2.
const QString kScript = QStringLiteral(
    "DROP TABLE IF EXISTS t_script;\n"
    "CREATE TABLE t_script (id integer PRIMARY KEY, libelle varchar(50));\n"
    "INSERT INTO t_script VALUES (1, 'un; deux');\n"
    "INSERT INTO t_script VALUES (1, 'doublon');\n"
    "ALTER TABLE t_inconnue ADD COLUMN x integer;\n"
    "INSERT INTO t_script VALUES (2, 'après les erreurs');\n");
}

TEST_F(ScriptTest, GoesOnAfterAFailedStatementAndReportsIt)
{
    QList<ScriptError> seen;
    QStringList run;
    ScriptRunner runner(conn());
    // The statement handler is called for failing statements too, which is why six are seen but
    // only four are counted as executed.
    runner.setStatementHandler([&](int, const QString& s) { run.append(s); });
    runner.setErrorHandler([&](const ScriptError& e) {
        seen.append(e);
        return ScriptAction::Continue;
    });
    const ScriptResult r = runner.run(kScript);
    EXPECT_EQ(run.size(), 6);
    EXPECT_EQ(r.executed, 4);
    EXPECT_EQ(r.failed, 2);
    EXPECT_FALSE(r.stopped);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].index, 3);
    // 23505 is the PostgreSQL SQLSTATE for a unique violation, raised by the second id 1.
    EXPECT_EQ(seen[0].sqlState, QStringLiteral("23505"));
    EXPECT_EQ(seen[1].index, 4);
    // The reported statement has its trailing semicolon stripped.
    EXPECT_EQ(seen[1].statement, QStringLiteral("ALTER TABLE t_inconnue ADD COLUMN x integer"));
    EXPECT_FALSE(seen[1].message.isEmpty());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_script")).toInt(), 2);
}

TEST_F(ScriptTest, StopsWhenTheHandlerSaysSo)
{
    ScriptRunner runner(conn());
    runner.setErrorHandler([](const ScriptError&) { return ScriptAction::Stop; });
    const ScriptResult r = runner.run(kScript);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.failed, 1);
    // Stopping at index 3 means the final insert of id 2 never runs, so only the first row
    // remains.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_script")).toInt(), 1);
}

TEST_F(ScriptTest, InsideATransactionEachStatementIsASavepoint)
{
    // The table is dropped outside the transaction, so its absence after the rollback shows that
    // the script's CREATE ran inside the transaction.
    conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_script"));
    Transaction tx(conn());
    const ScriptResult r = ScriptRunner(conn()).run(kScript);
    EXPECT_EQ(r.failed, 2);
    // Both failures are undone on their own, so the later insert still lands within the same
    // transaction.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_script")).toInt(), 2);
    tx.rollback();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename = 't_script'")).toInt(), 0);
}
