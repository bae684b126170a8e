/*
 * Tests BatchWriter against a table that is recreated for each test. Rows go in value by value
 * with operator<< and endRow(), or whole with addRow(), and finish() returns the number of rows
 * written. The cases check batch counts, and that text with COPY-special characters and NULLs
 * comes back unchanged. They check that a bad row reaches the reject handler with its 1-based
 * number while the other rows are written. They also check how the writer behaves with
 * transactions, savepoints, other statements on its connection, and destruction before finish().
 */
#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

class BatchWriterTest : public DatabaseTest {
protected:
    // Recreating the table means each test starts empty; the primary key and varchar(10) give the
    // tests their duplicate-key and too-long rejections.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_batch"));
        conn().exec(QStringLiteral(
            "CREATE TABLE t_batch (id integer PRIMARY KEY, code varchar(10), valeur double precision,"
            " jour timestamp, note varchar(200))"));
    }
    qint64 count() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_batch")).toLongLong(); }
    // Upper-case names for lower-case columns, which the tests expect the writer to match, as they
    // do for "T_BATCH".
    static QStringList columns() { return {"ID", "CODE", "VALEUR", "JOUR", "NOTE"}; }
};

TEST_F(BatchWriterTest, WritesInBatchesOfTenThousand)
{
    struct Case {
        int rows;
        int batches;
    };
    // With no batch-size argument, the expected counts match batches of 10,000: 25,000 rows make
    // 10,000 + 10,000 + 5,000, which is three batches, and zero rows make none.
    for (const Case c : {Case{25000, 3}, Case{10000, 1}, Case{0, 0}, Case{1, 1}}) {
        // Each case needs an empty table so that count() equals its rows.
        conn().exec(QStringLiteral("TRUNCATE t_batch"));
        BatchWriter w(conn(), QStringLiteral("T_BATCH"), columns());
        const QDateTime day = naiveDateTime(QDate(2020, 1, 1));
        for (int i = 0; i < c.rows; ++i) {
            // The five values follow the order of columns(); nullptr gives the note a NULL.
            w << i << QStringLiteral("P%1").arg(i % 7) << i * 0.5 << day.addDays(i % 366) << nullptr;
            w.endRow();
        }
        EXPECT_EQ(w.finish(), c.rows) << c.rows;
        EXPECT_EQ(w.batches(), c.batches) << c.rows;
        EXPECT_EQ(w.rejected(), 0);
        EXPECT_EQ(count(), c.rows);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT valeur FROM t_batch WHERE id = 0")).toDouble(), 0.0);
}

TEST_F(BatchWriterTest, ValuesSurviveTheCopyEscapes)
{
    // Tab, line end, backslash, a literal "\N" (the NULL marker of COPY text), non-ASCII letters
    // and a trailing carriage return, each of which must come back unchanged.
    const QString awkward = QStringLiteral("tab\there\nnewline\\backslash \\N l'été\r");
    // The half second checks that fractional seconds survive.
    const QDateTime late = naiveDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 500));
    BatchWriter w(conn(), QStringLiteral("t_batch"), columns());
    w.addRow({1, QStringLiteral("\\N"), 1.0 / 3.0, late, awkward});
    // An empty QString and a null QVariant are told apart: the first must come back as empty text,
    // the others as NULL.
    w.addRow({2, QString(), QVariant(), QVariant(), QVariant()});
    EXPECT_EQ(w.finish(), 2);
    EXPECT_EQ(w.rejected(), 0);

    Query q(conn(), QStringLiteral("SELECT * FROM t_batch ORDER BY id"));
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q["NOTE"].toString(), awkward);
    EXPECT_EQ(q["CODE"].toString(), QStringLiteral("\\N"));
    EXPECT_EQ(q["VALEUR"].toDouble(), 1.0 / 3.0);
    EXPECT_EQ(q["JOUR"].toDateTime(), late);
    q.next();
    EXPECT_FALSE(q["CODE"].isNull()); // an empty text stays an empty text
    EXPECT_TRUE(q["VALEUR"].isNull());
    EXPECT_TRUE(q["NOTE"].isNull());
}

TEST_F(BatchWriterTest, OneBadRowIsRejectedAndTheOthersAreWritten)
{
    QList<RejectedRow> rejected;
    // The fourth argument is the batch size, so 250 rows make batches of 100, 100 and 50, and the
    // two bad rows fall in different batches.
    BatchWriter w(conn(), QStringLiteral("t_batch"), columns(), 100);
    w.setRejectHandler([&](const RejectedRow& r) { rejected.append(r); });
    for (int i = 0; i < 250; ++i) {
        // Row 120 repeats key 119; row 200 is too long for its column.
        const int id = i == 120 ? 119 : i;
        w << id << (i == 200 ? QStringLiteral("beaucoup trop long") : QStringLiteral("ok")) << 1.5
          << naiveDateTime(QDate(2021, 6, 1)) << QStringLiteral("é");
        w.endRow();
    }
    EXPECT_EQ(w.finish(), 248);
    EXPECT_EQ(w.rejected(), 2);
    EXPECT_EQ(count(), 248);
    ASSERT_EQ(rejected.size(), 2);
    // rowNumber counts from 1 among the rows added, so loop index 120 is row 121.
    EXPECT_EQ(rejected[0].rowNumber, 121);
    EXPECT_EQ(rejected[0].values.value(0).toString(), QStringLiteral("119"));
    EXPECT_FALSE(rejected[0].message.isEmpty());
    EXPECT_EQ(rejected[1].rowNumber, 201);
    EXPECT_EQ(rejected[1].values.value(1).toString(), QStringLiteral("beaucoup trop long"));
    // Rows of the clean batch keep their values, NULLs included.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT note FROM t_batch WHERE id = 42")).toString(), QStringLiteral("é"));
}

// Infinities and NaN are never written (PostgreSQL would take "Infinity"):
// their row is refused with a clear message, the other rows are written.
TEST_F(BatchWriterTest, ANonFiniteNumberIsRefusedWithItsRow)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QList<RejectedRow> rejected;
    // Batch size 3. Odd indexes go in as a double and even ones as a QVariant, so the non-finite
    // values at indexes 1 to 3 arrive by both paths.
    BatchWriter w(conn(), QStringLiteral("t_batch"), columns(), 3);
    w.setRejectHandler([&](const RejectedRow& r) { rejected.append(r); });
    const QList<QVariant> values{1.5, inf, -inf, nan, 2.5};
    for (int i = 0; i < values.size(); ++i) {
        w << i << QStringLiteral("ok");
        if (i % 2) // through both ways in
            w << values[i].toDouble();
        else
            w << values[i];
        w << QVariant() << QVariant();
        w.endRow();
    }
    // A double's NULL stays NULL.
    w.addRow({5, QStringLiteral("vide"), QVariant(QMetaType::fromType<double>()), QVariant(), QVariant()});
    // A row the server refuses keeps its own number among the rows added.
    w.addRow({0, QStringLiteral("double"), 3.0, QVariant(), QVariant()});
    // Written are ids 0, 4 and 5 (1.5, 2.5 and the null double). Rejected are the three non-finite
    // rows and the duplicate id 0, which is the seventh row added.
    EXPECT_EQ(w.finish(), 3);
    EXPECT_EQ(w.rejected(), 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT string_agg(COALESCE(valeur::text, 'NULL'), ' ' ORDER BY id)"
                                           " FROM t_batch")).toString(),
              QStringLiteral("1.5 2.5 NULL"));
    ASSERT_EQ(rejected.size(), 4);
    // Row 2 is loop index 1, so its first value is the id 1.
    EXPECT_EQ(rejected[0].rowNumber, 2);
    EXPECT_EQ(rejected[0].values.value(0).toString(), QStringLiteral("1"));
    EXPECT_EQ(rejected[0].message, QStringLiteral("Valeur non finie (Infinity) refusée pour la colonne valeur"));
    EXPECT_EQ(rejected[1].message, QStringLiteral("Valeur non finie (-Infinity) refusée pour la colonne valeur"));
    EXPECT_EQ(rejected[2].rowNumber, 4);
    EXPECT_EQ(rejected[2].message, QStringLiteral("Valeur non finie (NaN) refusée pour la colonne valeur"));
    EXPECT_EQ(rejected[3].rowNumber, 7);
    EXPECT_EQ(rejected[3].values.value(1).toString(), QStringLiteral("double"));
}

TEST_F(BatchWriterTest, InsideATransactionRollsBackWithIt)
{
    {
        Transaction tx(conn());
        // Batch size 10: the 25 rows make batches of 10, 10 and 5, and the duplicate id 3 is
        // rejected while the other rows stay inside the open transaction.
        BatchWriter w(conn(), QStringLiteral("t_batch"), columns(), 10);
        for (int i = 0; i < 25; ++i)
            w.addRow({i, QStringLiteral("x"), 0.0, QVariant(), QVariant()});
        w.addRow({3, QStringLiteral("dup"), 0.0, QVariant(), QVariant()}); // rejected, the rest stays
        EXPECT_EQ(w.finish(), 25);
        EXPECT_EQ(count(), 25);
        // tx dies uncommitted
    }
    // Without a commit, none of the rows remain, including those of batches already completed.
    EXPECT_EQ(count(), 0);
}

TEST_F(BatchWriterTest, IncompleteRowIsRefused)
{
    BatchWriter w(conn(), QStringLiteral("t_batch"), columns());
    // Only two of the five values: endRow() must throw, and the next full row with the same id
    // must then be accepted with no trace of the partial one.
    w << 1 << QStringLiteral("a");
    EXPECT_THROW(w.endRow(), DbError);
    w.addRow({1, QStringLiteral("a"), 1.0, QVariant(), QVariant()});
    EXPECT_EQ(w.finish(), 1);
}

TEST_F(BatchWriterTest, AnotherStatementMidBatchWritesTheRowsSoFar)
{
    const QString longNote = QString(150, QLatin1Char('n'));
    BatchWriter w(conn(), QStringLiteral("t_batch"), columns());
    for (int i = 0; i < 4000; ++i) { // enough to start streaming
        w << i << QStringLiteral("a") << 1.0 << QDateTime() << longNote;
        w.endRow();
    }
    // The pending row keeps its two values across the other statement and is completed after it
    // with the remaining three.
    w << 4000 << QStringLiteral("partiel"); // a row half built
    // The connection is usable: the rows so far become a batch.
    EXPECT_EQ(count(), 4000);
    EXPECT_EQ(w.batches(), 1);
    w << 2.0 << QDateTime() << QStringLiteral("fin");
    w.endRow();
    for (int i = 4001; i < 4010; ++i)
        w.addRow({i, QStringLiteral("b"), 0.0, QVariant(), QVariant()});
    // The 4000 earlier rows, the completed row 4000 and ids 4001 to 4009 make 4010.
    EXPECT_EQ(w.finish(), 4010);
    EXPECT_EQ(count(), 4010);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT note FROM t_batch WHERE id = 4000")).toString(),
              QStringLiteral("fin"));
}

TEST_F(BatchWriterTest, RowsNotFinishedAreDroppedCleanly)
{
    {
        // Batch size 2000: after 3500 rows only the first batch is written, and the test expects
        // destruction to discard the other 1500 and leave no transaction open.
        BatchWriter w(conn(), QStringLiteral("t_batch"), columns(), 2000);
        for (int i = 0; i < 3500; ++i)
            w.addRow({i, QStringLiteral("x"), 0.0, QVariant(), QString(200, QLatin1Char('z'))});
        EXPECT_EQ(w.written(), 2000);
        // dies with 1,500 rows pending, most of them already streamed
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count(), 2000);
}

TEST_F(BatchWriterTest, AGuardOpenedMidBatchWorksAndTheRowsAreWritten)
{
    // The writer streams in a transaction of its own; a guard opened
    // meanwhile lets it write its rows first, then begins its own work.
    struct Case {
        const char* name;
        std::function<void(Connection&, int id)> guard;
    };
    const auto insert = [](Connection& c, int id) {
        c.exec(QStringLiteral("INSERT INTO t_batch (id, code) VALUES (:ID, 'garde')"), {{"ID", id}});
    };
    // Three ways callers protect their work: a committed Transaction, trySavepoint(), and a
    // Savepoint taken only inside a transaction. Each must run without throwing while the writer
    // has rows pending.
    const Case cases[] = {
        {"transaction", [&](Connection& c, int id) {
             Transaction tx(c);
             insert(c, id);
             tx.commit();
         }},
        {"trySavepoint", [&](Connection& c, int id) { EXPECT_TRUE(trySavepoint(c, [&] { insert(c, id); })); }},
        {"savepoint when in a transaction", [&](Connection& c, int id) {
             // As callers that may run inside someone's transaction do.
             std::optional<Savepoint> sp;
             // The Savepoint is taken only when the connection reports a transaction, so this case
             // passes whichever state the writer leaves the connection in.
             if (c.inTransaction())
                 sp.emplace(c);
             insert(c, id);
             if (sp)
                 sp->release();
         }},
    };
    const QString longNote = QString(150, QLatin1Char('n'));
    for (const Case& c : cases) {
        // Each case starts empty, and the guard's id 100000 lies outside the writer's ids.
        conn().exec(QStringLiteral("DELETE FROM t_batch"));
        BatchWriter w(conn(), QStringLiteral("t_batch"), columns());
        for (int i = 0; i < 4000; ++i) { // enough to start streaming
            w << i << QStringLiteral("a") << 1.0 << QDateTime() << longNote;
            w.endRow();
        }
        ASSERT_NO_THROW(c.guard(conn(), 100000)) << c.name;
        for (int i = 4000; i < 4010; ++i)
            w.addRow({i, QStringLiteral("b"), 0.0, QVariant(), QVariant()});
        EXPECT_EQ(w.finish(), 4010) << c.name;
        // The 4000 rows before the guard, its own row and the 10 after make 4011, while finish()
        // counts only the writer's 4010.
        EXPECT_EQ(count(), 4011) << c.name;
        EXPECT_FALSE(conn().inTransaction()) << c.name;
    }
}
