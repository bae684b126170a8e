/*
 * Exercises the connection layer against a live PostgreSQL server supplied by the DatabaseTest
 * fixture, where conn() is a shared open connection and database() makes more connections or gives
 * their parameters. Each test creates its own tables, writes through Query binds or the parameter
 * lists of exec, scalar and execOne, and reads the values back to check types, NULLs, arrays and
 * the errors raised. Other tests watch the first connection from a second one through
 * pg_stat_activity, create databases and check their encoding and collation. The last test ends
 * server processes with pg_terminate_backend to check how each entry point reports a lost
 * connection.
 */
#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Copy.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace quendal;
using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

// Empty on purpose: the open conn() and database() come from DatabaseTest.
class ConnectionTest : public DatabaseTest {};

TEST_F(ConnectionTest, BindsEveryTypeAndReadsItBack)
{
    conn().exec(QStringLiteral(
        "CREATE TABLE t_types (id integer, big bigint, x double precision, n numeric(12,3), s varchar(50),"
        " c char(1), d timestamp, day date, b boolean, raw bytea)"));
    // Accented letters, guillemets, a backslash, a semicolon, a comment marker and a quote: the
    // exact round trip below shows the text travelled as a value and was neither spliced into the
    // statement nor re-encoded.
    const QString text = QStringLiteral("Station d'épuration « Aïn » \\ ; -- '");
    const QDateTime when = naiveDateTime(QDate(2024, 3, 31), QTime(2, 30, 15, 250)); // a DST gap in Paris
    // The upper-case table and column names reach the lower-case ones created above because the
    // server folds unquoted identifiers to lower case.
    Query ins(conn(), QStringLiteral(
        "INSERT INTO T_TYPES (ID, BIG, X, N, S, C, D, DAY, B, RAW)"
        " VALUES (:ID, :BIG, :X, :N, :S, :C, :D, :DAY, :B, :RAW)"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes back only if the
    // bigint travels as a 64-bit integer. "O" is a plain C string and binds as text.
    ins.bind("ID", 7).bind("BIG", qint64(9007199254740993LL)).bind("X", 0.1).bind("N", 12.345)
        .bind("S", text).bind("C", "O").bind("D", when).bind("DAY", QDate(1999, 12, 31)).bind("B", true)
        .bind("RAW", QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(ins.exec(), 1);

    Query q(conn(), QStringLiteral("SELECT * FROM T_TYPES WHERE S = :S"));
    q.bind("s", text); // parameter names are not case-sensitive
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q["ID"].toInt(), 7);
    EXPECT_EQ(q["big"].toLongLong(), 9007199254740993LL);
    // Exact equality on purpose: any conversion through text that dropped digits of 0.1 would fail
    // here.
    EXPECT_EQ(q["X"].toDouble(), 0.1);
    // numeric(12,3) stores 12.345 exactly, but the value is read back as a double, so the
    // comparison allows for rounding.
    EXPECT_DOUBLE_EQ(q["N"].toDouble(), 12.345);
    EXPECT_EQ(q["S"].toString(), text);
    EXPECT_EQ(q["C"].toString(), QStringLiteral("O"));
    EXPECT_EQ(q["D"].toDateTime(), when);
    // The timestamp has no time zone, so a wall-clock time inside the gap comes back as stored and
    // is not moved by an hour.
    EXPECT_EQ(q["D"].toDateTime().time(), QTime(2, 30, 15, 250));
    EXPECT_EQ(q["DAY"].toDate(), QDate(1999, 12, 31));
    EXPECT_TRUE(q["B"].toBool());
    EXPECT_EQ(q["RAW"].value().toByteArray(), QByteArray("\x00\x01\xff", 3));
    // size is the declared varchar length and type the FieldType mapped from double precision,
    // both taken from the result's description.
    EXPECT_EQ(q.fieldInfo(q.fieldIndex("S")).size, 50);
    EXPECT_EQ(q.fieldInfo(q.fieldIndex("X")).type, FieldType::Double);
}

TEST_F(ConnectionTest, NullsAreBoundAndReadAsNull)
{
    conn().exec(QStringLiteral("CREATE TABLE t_nulls (a integer, b varchar(5), d timestamp)"));
    // Three ways of binding NULL: a null typed as Integer, an invalid QVariant, and an empty
    // optional passed through fromOptional.
    conn().exec(QStringLiteral("INSERT INTO t_nulls VALUES (:A, :B, :D)"),
                {{"A", nullOf(FieldType::Integer)}, {"B", QVariant()}, {"D", fromOptional(std::optional<QDateTime>())}});
    Query q(conn(), QStringLiteral("SELECT a, b, d FROM t_nulls"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    for (const char* f : {"A", "B", "D"})
        EXPECT_TRUE(q[f].isNull()) << f;
    // A NULL integer reads as 0 through toInt, so only isNull tells it apart from a stored zero.
    EXPECT_EQ(q["A"].toInt(), 0);
    EXPECT_FALSE(q["D"].toOptionalDateTime().has_value());
    // A typed NULL lets the server type a parameter with no context.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT :X IS NULL"), {{"X", nullOf(FieldType::Date)}}).toBool());
}

TEST_F(ConnectionTest, HostileTextNeverChangesTheStatement)
{
    conn().exec(QStringLiteral("CREATE TABLE t_step (s_id varchar(20))"));
    conn().exec(QStringLiteral("INSERT INTO t_step VALUES ('A'), ('B')"));
    const QString hostile = QStringLiteral("x' OR 'a'='a");
    // The whole text is compared as one value, so the OR inside it never widens the WHERE clause
    // and no row matches.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_step WHERE s_id = :ID"), {{"ID", hostile}}).toInt(), 0);
    conn().exec(QStringLiteral("INSERT INTO t_step VALUES (:ID)"), {{"ID", hostile}});
    // Stored and read back with its quotes intact, which an escaping slip would have altered.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT s_id FROM t_step WHERE s_id = :ID"), {{"ID", hostile}}).toString(), hostile);
}

TEST_F(ConnectionTest, ListsBindAsArrays)
{
    conn().exec(QStringLiteral("CREATE TABLE t_codes (code varchar(10), n integer)"));
    // The doubled quote of the SQL literal stores the code l'x.
    conn().exec(QStringLiteral("INSERT INTO t_codes VALUES ('1313', 1), ('1314', 2), ('l''x', 3), ('1552', 4)"));
    const QStringList codes{QStringLiteral("1313"), QStringLiteral("l'x"), QStringLiteral("a\"b,{c}")};
    // The list binds as one array parameter, so quotes, double quotes, commas and braces in an
    // item must stay inside its element: 1313 (n = 1) and l'x (n = 3) match for a sum of 4, and
    // the third code matches nothing.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(n) FROM t_codes WHERE code = ANY(:CODES)"), {{"CODES", codes}}).toInt(), 4);
    // A QList<qint64> binds as an integer array: n = 2 and n = 4 give a count of 2.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_codes WHERE n = ANY(:NS)"),
                            {{"NS", QVariant::fromValue(QList<qint64>{2, 4})}}).toInt(), 2);
}

TEST_F(ConnectionTest, MissingParameterAndServerErrorsRaise)
{
    try {
        // B has no value in the list, so the call throws a DbError whose message names it.
        conn().exec(QStringLiteral("SELECT :A + :B"), {{"A", 1}});
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("B"))) << e.what();
    }
    try {
        conn().exec(QStringLiteral("SELECT * FROM table_inexistante"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        // A server error carries the server's SQLSTATE code and the exact statement that failed.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_EQ(e.statement(), QStringLiteral("SELECT * FROM table_inexistante"));
    }
    // The connection stays usable after an error.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

TEST_F(ConnectionTest, ASaveOfOneRowThatTouchesNoneOrSeveralFails)
{
    conn().exec(QStringLiteral("CREATE TABLE t_one (k integer, v text)"));
    conn().exec(QStringLiteral("INSERT INTO t_one VALUES (1, 'a'), (2, 'b'), (2, 'c')"));
    const QString update = QStringLiteral("UPDATE t_one SET v = 'x' WHERE k = :K");
    // execOne requires exactly one affected row; k = 1 has one, so the update goes through.
    conn().execOne(update, {{"K", 1}});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT v FROM t_one WHERE k = 1")).toString(), QStringLiteral("x"));

    // Another workstation deleted the row: nothing saved, and said so.
    try {
        // k = 3 matches no row, so nothing is changed and execOne raises RowGoneError.
        conn().execOne(update, {{"K", 3}});
        FAIL() << "no error";
    } catch (const RowGoneError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste."));
        EXPECT_EQ(e.statement(), update);
    }
    // Two rows under the key: a failure too, undone with its transaction.
    {
        // k = 2 matches two rows; the throw leaves the scope without a commit, and the
        // Transaction's end undoes the update, so only the k = 1 row reads 'x' afterwards.
        Transaction t(conn());
        EXPECT_THROW(conn().execOne(update, {{"K", 2}}), DbError);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_one WHERE v = 'x'")).toInt(), 1);
}

TEST_F(ConnectionTest, ApplicationNameSwitchIsSeenFromAnotherConnection)
{
    // A second connection reads the first one's row in pg_stat_activity, so each change of name
    // must reach the server at once and not wait for a later statement.
    auto other = database().connect(QStringLiteral("observateur"));
    const QString sql = QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = :PID");
    const Params pid{{"PID", conn().backendPid()}};

    conn().setApplicationName(QStringLiteral("QUENDAL"));
    EXPECT_EQ(other->scalar(sql, pid).toString(), QStringLiteral("QUENDAL"));
    conn().setApplicationName(QStringLiteral("QUENDALEXCLUSIVE"));
    EXPECT_EQ(other->scalar(sql, pid).toString(), QStringLiteral("QUENDALEXCLUSIVE"));
    EXPECT_EQ(conn().applicationName(), QStringLiteral("QUENDALEXCLUSIVE"));

    // The name is kept for the next opening too.
    conn().close();
    // Reopening starts a new server process, so the pid is read again; the name set earlier is
    // sent with the new session.
    conn().open();
    EXPECT_EQ(other->scalar(sql, {{"PID", conn().backendPid()}}).toString(), QStringLiteral("QUENDALEXCLUSIVE"));
}

TEST_F(ConnectionTest, CreatesAndListsDatabasesWithQuotedNames)
{
    // A space, double quotes and an accent force the name through identifier quoting; the backend
    // pid makes it differ from one run to the next.
    const QString name = QStringLiteral("base \"épuration\" %1").arg(conn().backendPid());
    conn().createDatabase(name);
    EXPECT_TRUE(conn().listDatabases().contains(name));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = :N"),
                            {{"N", name}}).toString(), QStringLiteral("UTF8"));
    // DROP DATABASE takes no parameters, so the name goes in through quoteIdentifier.
    conn().exec(QStringLiteral("DROP DATABASE ") + quoteIdentifier(name));
}

// The databases the program creates sort French text as French users
// expect, whatever the locale of the server's cluster.
TEST_F(ConnectionTest, ACreatedDatabaseSortsFrenchTextTheFrenchWay)
{
    const QString name = QStringLiteral("qt_collation_%1").arg(conn().backendPid());
    conn().createDatabase(name);
    Query info(conn(), QStringLiteral("SELECT datlocprovider::text AS provider, daticulocale FROM pg_database"
                                      " WHERE datname = :N"));
    info.bind("N", name);
    info.open();
    // A provider of "i" is PostgreSQL's mark for an ICU collation, and the ICU locale is French.
    EXPECT_EQ(info["PROVIDER"].toString(), QStringLiteral("i"));
    EXPECT_EQ(info["DATICULOCALE"].toString(), QStringLiteral("fr-FR"));
    {
        ConnectionParams p = database().params();
        p.database = name;
        // A connection to the new database, made from the fixture's parameters with only the
        // database name changed; its scope ends before the DROP, which the server refuses while a
        // session is connected.
        Connection created(p);
        created.open();
        created.exec(QStringLiteral("CREATE TABLE stations (nom varchar(60))"));
        created.exec(QString::fromUtf8("INSERT INTO stations VALUES ('Zèbre'), ('Abbeville'), ('écluse'), "
                                       "('Écluse'), ('abbaye'), ('Eau'), ('zèbre'), ('Étang')"));
        Query q(created, QStringLiteral("SELECT nom FROM stations ORDER BY nom"));
        q.open();
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q["NOM"].toString();
        // Accents and case count only after the letters: "Écluse" among the
        // E, before "Zèbre"; "abbaye" before "Abbeville"; small letters first
        // where nothing else differs.
        EXPECT_EQ(names, QString::fromUtf8("abbaye Abbeville Eau écluse Écluse Étang zèbre Zèbre").split(' '));
    }
    conn().exec(QStringLiteral("DROP DATABASE ") + quoteIdentifier(name));

    // The suites' own databases are made the same way.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT daticulocale FROM pg_database WHERE datname = current_database()"))
                  .toString(),
              QStringLiteral("fr-FR"));
}

TEST_F(ConnectionTest, RefusedConnectionRaisesAndStaysClosed)
{
    ConnectionParams p = database().params();
    p.database = QStringLiteral("base_qui_n_existe_pas");
    Connection c(p);
    // open throws on the missing database; the connection then reports closed and exec throws as
    // well.
    EXPECT_THROW(c.open(), DbError);
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.exec(QStringLiteral("SELECT 1")), DbError);
}

// The connection's server process ended (the server restarted, or an
// administrator ended it): each way of the data layer to the server then
// says first, in French, that the connection is lost and that the program
// must be started again, then libpq's or the server's own message; and so
// does each statement after it.
TEST_F(ConnectionTest, ALostConnectionIsToldInFrenchBeforeLibpqsMessage)
{
    conn().exec(QStringLiteral("CREATE TABLE t_lost (n integer, s text)"));
    conn().exec(QStringLiteral("INSERT INTO t_lost VALUES (1, 'a'), (2, 'b')"));
    using Lose = std::function<void()>;
    // Each case drives one entry point of the data layer and ends the server process at the step
    // shown: before the call, between calls, or while rows stream.
    const struct {
        const char* name;
        std::function<void(Connection&, const Lose&)> run; // calls lose() once on the way
    } cases[] = {
        {"a statement", [](Connection& c, const Lose& lose) {
             lose();
             c.exec(QStringLiteral("UPDATE t_lost SET n = n + 1"));
         }},
        {"a value read", [](Connection& c, const Lose& lose) {
             lose();
             c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_lost"));
         }},
        {"a query opened", [](Connection& c, const Lose& lose) {
             Query q(c, QStringLiteral("SELECT n FROM t_lost"));
             lose();
             q.open();
         }},
        {"the databases listed", [](Connection& c, const Lose& lose) {
             lose();
             c.listDatabases();
         }},
        {"the application name switched", [](Connection& c, const Lose& lose) {
             lose();
             c.setApplicationName(QStringLiteral("QUENDALEXCLUSIVE"));
         }},
        {"a copy in started", [](Connection& c, const Lose& lose) {
             lose();
             // The CopyIn is built after the loss, so start is the first call to meet it.
             CopyIn in(c);
             in.start(QStringLiteral("COPY t_lost FROM STDIN"));
         }},
        {"a copy in while its rows stream", [](Connection& c, const Lose& lose) {
             CopyIn in(c);
             in.start(QStringLiteral("COPY t_lost FROM STDIN"));
             in.putRow("3\tc");
             lose();
             in.finish();
         }},
        {"a copy out started", [](Connection& c, const Lose& lose) {
             lose();
             CopyOut out(c, QStringLiteral("COPY t_lost TO STDOUT"));
         }},
        {"a copy out while its rows are read", [](Connection& c, const Lose& lose) {
             // More rows than the sockets hold: the server is still sending.
             CopyOut out(c, QStringLiteral("COPY (SELECT g, repeat('x', 100) FROM generate_series(1, 1000000) g) TO STDOUT"));
             QByteArrayView row;
             // One row is read first, so the loss comes in the middle of the stream.
             ASSERT_TRUE(out.next(row));
             lose();
             while (out.next(row)) {
             }
         }},
        {"a transaction begun", [](Connection& c, const Lose& lose) {
             lose();
             Transaction t(c);
         }},
        {"a transaction committed", [](Connection& c, const Lose& lose) {
             Transaction t(c);
             c.exec(QStringLiteral("INSERT INTO t_lost VALUES (3, 'c')"));
             lose();
             t.commit();
         }},
        {"a savepoint taken", [](Connection& c, const Lose& lose) {
             Transaction t(c);
             lose();
             Savepoint sp(c);
         }},
        {"a savepoint released", [](Connection& c, const Lose& lose) {
             Transaction t(c);
             Savepoint sp(c);
             lose();
             sp.release();
         }},
        {"a batch while its rows stream", [](Connection& c, const Lose& lose) {
             BatchWriter w(c, QStringLiteral("t_lost"), {QStringLiteral("n"), QStringLiteral("s")});
             const QString text(60, QLatin1Char('x'));
             // 2000 rows of 60 characters go in before the loss; the row added after it and finish
             // then meet the ended process.
             for (int i = 0; i < 2000; ++i)
                 w.addRow({i, text});
             lose();
             w.addRow({2000, text});
             w.finish();
         }},
    };
    // Every lost-connection message opens with the French text, a newline and an opening
    // parenthesis; the library's text follows and a closing parenthesis ends it.
    const QString lost = QString::fromUtf8(kConnectionLostMessage) + QStringLiteral("\n(");
    // The texts accepted after the prefix: the client finding the socket closed, the server's
    // termination notice, or a failed send or receive. DotMatchesEverythingOption lets .* cover
    // the lines after the first.
    const QRegularExpression libpqSays(QStringLiteral(
        "^(server closed the connection unexpectedly\n.*|terminating connection due to administrator command"
        "|could not (send data to|receive data from) server: .*)\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh connection for each case, since each case leaves its own lost; the termination
        // itself runs on conn(), which stays sound.
        auto c = database().connect();
        const int pid = c->backendPid();
        const auto lose = [&] {
            // pg_terminate_backend waits up to 10000 milliseconds for the process to end and
            // returns true only if it did, so the loss is complete before the case goes on; the
            // CAST gives the parameter the integer type the function takes.
            ASSERT_TRUE(conn().scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(:PID AS integer), 10000)"),
                                      {{"PID", pid}})
                            .toBool());
        };
        try {
            k.run(*c, lose);
            // ADD_FAILURE and not FAIL, since FAIL would return from the whole test body and skip
            // the later checks and the remaining cases.
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(e.message().startsWith(lost)) << e.what();
            // libpq's own message, or the server's that it passes on.
            EXPECT_TRUE(libpqSays.match(e.message().mid(lost.size())).hasMatch()) << e.what();
        }
        // Every later statement too, libpq finding no connection; a switch
        // of the application name as well, rather than passing over it.
        const std::function<void()> later[] = {
            [&] { c->exec(QStringLiteral("SELECT 1")); },
            [&] { c->setApplicationName(QStringLiteral("QUENDAL")); },
        };
        for (const auto& statement : later) {
            try {
                statement();
                ADD_FAILURE() << "no error";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.connectionLost());
                // Once the connection is known lost, the message is the fixed French text followed
                // by libpq's no-connection text.
                EXPECT_EQ(e.message(), lost + QStringLiteral("no connection to the server)"));
            }
        }
    }
    // An error on a sound connection is the server's message alone.
    try {
        // Run on conn(), which was never ended: no French prefix and connectionLost stays false.
        conn().exec(QStringLiteral("SELECT * FROM table_inexistante"));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.connectionLost());
        EXPECT_EQ(e.message(), QStringLiteral("relation \"table_inexistante\" does not exist"));
    }
}
