/*
 * Creates a uniquely named database on the test cluster for each TestDatabase and drops it on
 * destruction, each time through a separate admin connection from clusterParams(). DatabaseTest
 * keeps one such database per suite in a static and opens a fresh connection to it before each
 * test.
 */
#include "platform/testsupport/TestDatabase.h"

#include "platform/db/SqlText.h"

#include <QRegularExpression>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace quendal::testsupport {

TestDatabase::TestDatabase(const QString& prefix)
{
    if (!clusterConfigured())
        throw db::DbError(QStringLiteral("QUENDAL_TEST_PGPORT n'est pas défini : lancez les tests par ./test.sh"));
    // For example, the prefix "qt_Mon Suite" in process 4242 gives "qt_mon_suite", then
    // "qt_mon_suite_4242_1"; the static counter keeps several databases of one process apart.
    static std::atomic<int> counter{0};
    QString base = prefix.toLower();
    base.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    base = base.left(40);
    m_name = QStringLiteral("%1_%2_%3").arg(base).arg(::getpid()).arg(++counter);
    db::Connection admin(clusterParams());
    admin.open();
    // Dropping first removes a database left behind by an earlier process that had the same id.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db::quoteIdentifier(m_name)));
    admin.createDatabase(m_name);
}

TestDatabase::~TestDatabase()
{
    try {
        db::Connection admin(clusterParams());
        admin.open();
        // WITH (FORCE) ends sessions still open on the database so that they cannot block the
        // drop; a DbError is caught and does not leave the destructor.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
    } catch (const db::DbError&) {
        // The cluster is thrown away at the end of the run anyway.
    }
}

std::unique_ptr<db::Connection> TestDatabase::connect(const QString& applicationName) const
{
    auto p = params();
    if (!applicationName.isEmpty())
        p.applicationName = applicationName;
    auto c = std::make_unique<db::Connection>(p);
    c->open();
    return c;
}

std::unique_ptr<TestDatabase> DatabaseTest::s_database;

void DatabaseTest::SetUpTestSuite()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_suite();
    const QString suite = info ? QString::fromUtf8(info->name()) : QStringLiteral("suite");
    s_database = std::make_unique<TestDatabase>(QStringLiteral("qt_") + suite);
}

void DatabaseTest::TearDownTestSuite()
{
    s_database.reset();
}

TestDatabase& DatabaseTest::database()
{
    return *s_database;
}

void DatabaseTest::SetUp()
{
    // When SetUpTestSuite threw, s_database is null, and each test fails here instead of
    // dereferencing it.
    ASSERT_TRUE(s_database) << "no test database (is the cluster started by ./test.sh?)";
    m_conn = s_database->connect();
}

void DatabaseTest::TearDown()
{
    m_conn.reset();
}

} // namespace quendal::testsupport
