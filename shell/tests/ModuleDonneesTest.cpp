/*
 * Tests the data module's global database helpers against a live PostgreSQL test database. They
 * cover connecting under the program's application name, counting only the program's own sessions
 * to decide whether it runs alone, and running an operation under an exclusive name or refusing
 * it. They also cover the workstation name and the base schema script. Before each test the
 * fixture copies the test database's parameters into fresh globals and connects the module through
 * ConnectDatabase.
 */
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/schema/BaseSchema.h"
#include "shell/testsupport/ConnectedModule.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"

#include <QSysInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

class ExclusiveTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Resetting the globals first stops a setting changed by an earlier test, such as the
        // cleared database name, from reaching this connection.
        globals() = Globals{};
        const db::ConnectionParams p = database().params();
        Globals& g = globals();
        g.aServer = p.server;
        // The port is kept as text, so a test can store a non-numeric value like 54x and expect
        // the connection to fail.
        g.aPort = QString::number(p.port);
        g.aUserName = p.user;
        g.aDatabase = p.database;
        module.install();
        ASSERT_TRUE(ConnectDatabase()) << lastConnectionError().toStdString();
    }
    void TearDown() override
    {
        DatabaseTest::TearDown();
    }
    QString nameSeenByServer()
    {
        // This runs on the test's own session and looks up the module's backend pid. It returns
        // the application name the server records for the module's session, including a rename
        // made while an operation runs.
        return conn().scalar(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = :P"),
                             {{"P", module.Connection.backendPid()}}).toString();
    }
    testsupport::ConnectedModule module;
    // Declared before scope, so the scripted prompts outlive the scope that sends every question
    // and message to them.
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
};

} // namespace

TEST_F(ExclusiveTest, ConnectsUnderTheProgramsName)
{
    EXPECT_EQ(nameSeenByServer(), QStringLiteral("QUENDAL"));
    globals().aDatabase.clear();
    // An empty database name, a missing database and an unparseable port each make ConnectDatabase
    // return false rather than throw.
    EXPECT_FALSE(ConnectDatabase());
    globals().aDatabase = QStringLiteral("base_absente");
    EXPECT_FALSE(ConnectDatabase());
    EXPECT_FALSE(lastConnectionError().isEmpty());
    globals().aPort = QStringLiteral("54x");
    EXPECT_FALSE(ConnectDatabase());
}

TEST_F(ExclusiveTest, CountsOnlyTheProgramsConnections)
{
    // Only sessions named QUENDAL count. The module alone gives Alone, a pgAdmin session changes
    // nothing, and a second QUENDAL session gives Shared, for which IsExclusive answers true.
    EXPECT_EQ(exclusiveState(), ExclusiveState::Alone);
    EXPECT_FALSE(IsExclusive());
    {
        auto foreign = database().connect(QStringLiteral("pgAdmin"));
        EXPECT_EQ(exclusiveState(), ExclusiveState::Alone);
        auto second = database().connect(QStringLiteral("QUENDAL"));
        EXPECT_EQ(exclusiveState(), ExclusiveState::Shared);
        EXPECT_TRUE(IsExclusive());
    }
    // Closed connections leave pg_stat_activity a moment later.
    for (int i = 0; i < 50 && exclusiveState() != ExclusiveState::Alone; ++i)
        QThread::msleep(20);
    // The loop above polls at most 50 times, 20 ms apart, so it waits about one second.
    EXPECT_EQ(exclusiveState(), ExclusiveState::Alone);
}

TEST_F(ExclusiveTest, RunsAnExclusiveOperationUnderTheExclusiveMark)
{
    QString during;
    EXPECT_TRUE(RunExclusive(kExclusiveRefusal, [&] { during = nameSeenByServer(); }));
    // While the operation runs the session is named QUENDALEXCLUSIVE, and afterwards it is back to
    // QUENDAL.
    EXPECT_EQ(during, QStringLiteral("QUENDALEXCLUSIVE"));
    EXPECT_EQ(nameSeenByServer(), QStringLiteral("QUENDAL"));

    // The mark is taken back even when the operation fails.
    EXPECT_THROW(RunExclusive(kExclusiveRefusal, [] { throw db::DbError(QStringLiteral("échec")); }), db::DbError);
    EXPECT_EQ(nameSeenByServer(), QStringLiteral("QUENDAL"));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(ExclusiveTest, RefusesWhenNotAloneOrWhenTheCheckFails)
{
    bool ran = false;
    {
        auto other = database().connect(QStringLiteral("QUENDAL"));
        EXPECT_FALSE(RunExclusive(kExclusiveRefusal, [&] { ran = true; }));
    }
    EXPECT_FALSE(ran);
    // With a second QUENDAL session, RunExclusive returns false, never runs the lambda, and warns
    // with exactly the refusal text passed in.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{kExclusiveRefusal});

    prompts.clear();
    module.Connection.close(); // the check cannot run
    EXPECT_EQ(exclusiveState(), ExclusiveState::Unknown);
    // A closed connection gives Unknown, which IsExclusive also treats as not alone. RunExclusive
    // then refuses with its own message instead of the passed refusal.
    EXPECT_TRUE(IsExclusive());
    EXPECT_FALSE(RunExclusive(kExclusiveRefusal, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().startsWith(QStringLiteral("Impossible de vérifier l'accès exclusif")));
}

TEST_F(ExclusiveTest, AnotherWorkstationsExclusiveUseIsReported)
{
    EXPECT_FALSE(IsOnlyExclusive());
    auto other = database().connect(QStringLiteral("QUENDALEXCLUSIVE"));
    prompts.reply(ui::Answer::Yes);
    // A foreign QUENDALEXCLUSIVE session makes IsOnlyExclusive ask one question naming the
    // database, answered Yes here.
    EXPECT_TRUE(IsOnlyExclusive());
    EXPECT_EQ(prompts.questions(),
              QStringList{QStringLiteral("La base de données [%1] est verrouillée pour un usage exclusif par un autre utilisateur !")
                              .arg(globals().aDatabase)});
}

TEST(ComputerName, HostNameInCapitalsAtMostFifteenCharacters)
{
    const QString name = _GetComputerName();
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name, name.toUpper());
    EXPECT_EQ(name, QSysInfo::machineHostName().toUpper().left(15));
}

TEST_F(ExclusiveTest, TheDataModuleRunsTheBaseSchemaScript)
{
    globals().BaseScriptError = true;
    EXPECT_TRUE(module.RunScript());
    // RunScript clears the error flag set beforehand and leaves the program's tables probeable.
    EXPECT_FALSE(globals().BaseScriptError);
    EXPECT_TRUE(schema::ProbeQuendalTables(module.Connection));
    EXPECT_TRUE(TFicheModuleDonnees::Script().contains(QStringLiteral("base_statut"), Qt::CaseInsensitive));
}
