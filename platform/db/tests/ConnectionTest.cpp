#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/testsupport/TestDatabase.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::db;
using quendal::testsupport::DatabaseTest;

class ConnectionTest : public DatabaseTest {};

TEST_F(ConnectionTest, BindsEveryTypeAndReadsItBack)
{
    conn().exec(QStringLiteral(
        "CREATE TABLE t_types (id integer, big bigint, x double precision, n numeric(12,3), s varchar(50),"
        " c char(1), d timestamp, day date, b boolean, raw bytea)"));
    const QString text = QStringLiteral("Station d'épuration « Aïn » \\ ; -- '");
    const QDateTime when = naiveDateTime(QDate(2024, 3, 31), QTime(2, 30, 15, 250)); // a DST gap in Paris
    Query ins(conn(), QStringLiteral(
        "INSERT INTO T_TYPES (ID, BIG, X, N, S, C, D, DAY, B, RAW)"
        " VALUES (:ID, :BIG, :X, :N, :S, :C, :D, :DAY, :B, :RAW)"));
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
    EXPECT_EQ(q["X"].toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(q["N"].toDouble(), 12.345);
    EXPECT_EQ(q["S"].toString(), text);
    EXPECT_EQ(q["C"].toString(), QStringLiteral("O"));
    EXPECT_EQ(q["D"].toDateTime(), when);
    EXPECT_EQ(q["D"].toDateTime().time(), QTime(2, 30, 15, 250));
    EXPECT_EQ(q["DAY"].toDate(), QDate(1999, 12, 31));
    EXPECT_TRUE(q["B"].toBool());
    EXPECT_EQ(q["RAW"].value().toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(q.fieldInfo(q.fieldIndex("S")).size, 50);
    EXPECT_EQ(q.fieldInfo(q.fieldIndex("X")).type, FieldType::Double);
}

TEST_F(ConnectionTest, NullsAreBoundAndReadAsNull)
{
    conn().exec(QStringLiteral("CREATE TABLE t_nulls (a integer, b varchar(5), d timestamp)"));
    conn().exec(QStringLiteral("INSERT INTO t_nulls VALUES (:A, :B, :D)"),
                {{"A", nullOf(FieldType::Integer)}, {"B", QVariant()}, {"D", fromOptional(std::optional<QDateTime>())}});
    Query q(conn(), QStringLiteral("SELECT a, b, d FROM t_nulls"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    for (const char* f : {"A", "B", "D"})
        EXPECT_TRUE(q[f].isNull()) << f;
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
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_step WHERE s_id = :ID"), {{"ID", hostile}}).toInt(), 0);
    conn().exec(QStringLiteral("INSERT INTO t_step VALUES (:ID)"), {{"ID", hostile}});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT s_id FROM t_step WHERE s_id = :ID"), {{"ID", hostile}}).toString(), hostile);
}

TEST_F(ConnectionTest, ListsBindAsArrays)
{
    conn().exec(QStringLiteral("CREATE TABLE t_codes (code varchar(10), n integer)"));
    conn().exec(QStringLiteral("INSERT INTO t_codes VALUES ('1313', 1), ('1314', 2), ('l''x', 3), ('1552', 4)"));
    const QStringList codes{QStringLiteral("1313"), QStringLiteral("l'x"), QStringLiteral("a\"b,{c}")};
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(n) FROM t_codes WHERE code = ANY(:CODES)"), {{"CODES", codes}}).toInt(), 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_codes WHERE n = ANY(:NS)"),
                            {{"NS", QVariant::fromValue(QList<qint64>{2, 4})}}).toInt(), 2);
}

TEST_F(ConnectionTest, MissingParameterAndServerErrorsRaise)
{
    try {
        conn().exec(QStringLiteral("SELECT :A + :B"), {{"A", 1}});
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("B"))) << e.what();
    }
    try {
        conn().exec(QStringLiteral("SELECT * FROM table_inexistante"));
        FAIL() << "no error";
    } catch (const DbError& e) {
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
    conn().execOne(update, {{"K", 1}});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT v FROM t_one WHERE k = 1")).toString(), QStringLiteral("x"));

    // Another workstation deleted the row: nothing saved, and said so.
    try {
        conn().execOne(update, {{"K", 3}});
        FAIL() << "no error";
    } catch (const RowGoneError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste."));
        EXPECT_EQ(e.statement(), update);
    }
    // Two rows under the key: a failure too, undone with its transaction.
    {
        Transaction t(conn());
        EXPECT_THROW(conn().execOne(update, {{"K", 2}}), DbError);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM t_one WHERE v = 'x'")).toInt(), 1);
}

TEST_F(ConnectionTest, ApplicationNameSwitchIsSeenFromAnotherConnection)
{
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
    conn().open();
    EXPECT_EQ(other->scalar(sql, {{"PID", conn().backendPid()}}).toString(), QStringLiteral("QUENDALEXCLUSIVE"));
}

TEST_F(ConnectionTest, CreatesAndListsDatabasesWithQuotedNames)
{
    const QString name = QStringLiteral("base \"épuration\" %1").arg(conn().backendPid());
    conn().createDatabase(name);
    EXPECT_TRUE(conn().listDatabases().contains(name));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = :N"),
                            {{"N", name}}).toString(), QStringLiteral("UTF8"));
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
    EXPECT_EQ(info["PROVIDER"].toString(), QStringLiteral("i"));
    EXPECT_EQ(info["DATICULOCALE"].toString(), QStringLiteral("fr-FR"));
    {
        ConnectionParams p = database().params();
        p.database = name;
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
    EXPECT_THROW(c.open(), DbError);
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.exec(QStringLiteral("SELECT 1")), DbError);
}
