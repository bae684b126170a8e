#pragma once

// Databases for tests, on the throwaway cluster that ./test.sh starts. The
// cluster is found through the environment: QUENDAL_TEST_PGHOST,
// QUENDAL_TEST_PGPORT and QUENDAL_TEST_PGUSER. Without them the tests fail
// (they are never skipped silently).

#include "platform/db/Connection.h"
#include "platform/testsupport/ClusterParams.h"

#include <gtest/gtest.h>

#include <memory>

namespace quendal::testsupport {

// A database created for the life of the object and dropped afterwards.
class TestDatabase {
public:
    // The name is the prefix plus the process id and a counter, in lower case.
    explicit TestDatabase(const QString& prefix);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    db::ConnectionParams params() const { return clusterParams(m_name); }
    // A new, open connection to the database.
    std::unique_ptr<db::Connection> connect(const QString& applicationName = {}) const;

private:
    QString m_name;
};

// Fixture giving each test suite its own fresh database and each test an open
// connection `conn` to it.
class DatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static TestDatabase& database();
    db::Connection& conn() { return *m_conn; }

private:
    static std::unique_ptr<TestDatabase> s_database;
    std::unique_ptr<db::Connection> m_conn;
};

} // namespace quendal::testsupport
