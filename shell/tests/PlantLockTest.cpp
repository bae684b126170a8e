#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantLock.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <latch>
#include <thread>

using namespace quendal;

namespace {

class PlantLockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<schematest::SchemaDatabase>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
        c().exec(QStringLiteral("DELETE FROM T_STEP"));
        c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('060000001001', 'Bourg'), ('060000001002', 'Écluse')"));
        module.connect(c().params());
        globals() = Globals{};
    }
    static db::Connection& c() { return s_db->conn(); }
    static int rows(const QString& where = QStringLiteral("TRUE"))
    {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_GEST_STEP WHERE ") + where).toInt();
    }

    // The copies of the program holding a workstation on the test's
    // database, once `expected` of them do (a session closed ends on the
    // server shortly after).
    static int holders(int expected)
    {
        int n = -1;
        for (int tries = 0; tries < 250 && n != expected; ++tries) {
            if (n >= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            n = c().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2"
                                          " AND mode = 'ShareLock' AND granted AND database ="
                                          " (SELECT oid FROM pg_database WHERE datname = current_database())"))
                    .toInt();
        }
        return n;
    }

    // Whether a connection holds a workstation.
    static bool holds(const db::Connection& conn)
    {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2"
                                         " AND mode = 'ShareLock' AND granted AND pid = :PID"),
                          {{"PID", conn.backendPid()}})
                   .toInt()
            == 1;
    }

    static std::unique_ptr<schematest::SchemaDatabase> s_db;
    testsupport::ConnectedModule module;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
};

std::unique_ptr<schematest::SchemaDatabase> PlantLockTest::s_db;

const QString kPlant = QStringLiteral("060000001001");

} // namespace

TEST_F(PlantLockTest, SecondWorkstationOpensReadOnlyAndImportsRefuse)
{
    auto other = s_db->connect();
    const PlantLockResult a = acquirePlantLock(c(), kPlant, QStringLiteral("POSTE-A"));
    EXPECT_EQ(a.opening, PlantOpening::ReadWrite);
    EXPECT_TRUE(a.holdsLock);
    const PlantLockResult b = acquirePlantLock(*other, kPlant, QStringLiteral("POSTE-B"));
    EXPECT_EQ(b.opening, PlantOpening::ReadOnly);
    EXPECT_EQ(b.holder, QStringLiteral("POSTE-A"));
    EXPECT_FALSE(b.holdsLock);
    EXPECT_EQ(acquirePlantLock(c(), kPlant, QStringLiteral("POSTE-A")).opening, PlantOpening::RefusedOwnLock);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(isPlantLocked(c(), kPlant));

    // An import on the other plant.
    EXPECT_EQ(lockPlantsForImport(*other, {QStringLiteral("060000001002")}, QStringLiteral("POSTE-B")), std::nullopt);
    EXPECT_EQ(acquirePlantLock(c(), QStringLiteral("060000001002"), QStringLiteral("POSTE-A")).opening,
              PlantOpening::RefusedImport);
    // An import touching a held plant is refused, and locks nothing.
    const auto refusal = lockPlantsForImport(*other, {QStringLiteral("060000001002"), kPlant}, QStringLiteral("POSTE-C"));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP Écluse. "
                                       "Elle est actuellement utilisée par le poste POSTE-B. L'importation n'est donc pas possible."));
    EXPECT_EQ(rows(QStringLiteral("NOM_POSTE = 'POSTE-C'")), 0);
    // A code that names no plant yet, which an import holds while it
    // creates it: named by itself, and by its holder.
    EXPECT_EQ(lockPlantsForImport(*other, {QStringLiteral("060000009999")}, QStringLiteral("POSTE-B")), std::nullopt);
    const auto newPlant = lockPlantsForImport(c(), {QStringLiteral("060000009999")}, QStringLiteral("POSTE-D"));
    ASSERT_TRUE(newPlant);
    EXPECT_EQ(*newPlant, QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP "
                                        "060000009999. Elle est actuellement utilisée par le poste POSTE-B. "
                                        "L'importation n'est donc pas possible."));

    unlockImport(*other, {QStringLiteral("060000001002"), QStringLiteral("060000009999")}, QStringLiteral("POSTE-B"));
    releasePlantLock(c(), kPlant, QStringLiteral("POSTE-A"));
    EXPECT_EQ(rows(), 0);
}

// What an import's end and a card's close remove: the rows they took, not
// the other rows of the workstation (another copy of the program on it) nor
// another workstation's.
TEST_F(PlantLockTest, AnImportsEndAndACardsCloseRemoveTheirOwnRowsOnly)
{
    const QString me = QStringLiteral("POSTE-A");
    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE, ETAT) VALUES"
                            " ('A', :ME, 'C'),"   // a card of another copy
                            " ('B', :ME, 'I'),"   // this import's plants
                            " ('B2', :ME, 'I'),"
                            " ('C', :ME, 'I'),"   // another copy's import
                            " ('D', 'AUTRE', 'C')," // another workstation's card
                            " ('E', :ME, 'C'),"   // this card...
                            " ('E', 'AUTRE', 'C')"), // ...and a card of E opened elsewhere after an unlocking
             {{"ME", me}});
    const auto left = [] {
        return c().scalar(QStringLiteral("SELECT string_agg(R, ' ' ORDER BY R) FROM"
                                         " (SELECT S_ID || '/' || NOM_POSTE || '/' || ETAT AS R FROM T_GEST_STEP) T"))
            .toString();
    };
    unlockImport(c(), {QStringLiteral("B"), QStringLiteral("B2")}, me);
    EXPECT_EQ(left(), QStringLiteral("A/POSTE-A/C C/POSTE-A/I D/AUTRE/C E/AUTRE/C E/POSTE-A/C"));
    releasePlantLock(c(), QStringLiteral("E"), me);
    EXPECT_EQ(left(), QStringLiteral("A/POSTE-A/C C/POSTE-A/I D/AUTRE/C E/AUTRE/C"));
}

TEST_F(PlantLockTest, RacingWorkstationsGetExactlyOneWriter)
{
    constexpr int Plants = 20;
    for (int i = 0; i < Plants; ++i)
        c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES (:ID, 'course')"),
                 {{"ID", QStringLiteral("R%1").arg(i)}});
    std::atomic<int> writers[Plants] = {};
    std::latch start(2);
    auto race = [&](const QString& workstation) {
        auto conn = s_db->connect();
        start.arrive_and_wait();
        for (int i = 0; i < Plants; ++i)
            if (acquirePlantLock(*conn, QStringLiteral("R%1").arg(i), workstation).opening == PlantOpening::ReadWrite)
                ++writers[i];
    };
    std::thread t1(race, QStringLiteral("POSTE-1"));
    std::thread t2(race, QStringLiteral("POSTE-2"));
    t1.join();
    t2.join();
    for (int i = 0; i < Plants; ++i)
        EXPECT_EQ(writers[i].load(), 1) << i;
    EXPECT_EQ(rows(QStringLiteral("S_ID LIKE 'R%'")), Plants);
}

TEST_F(PlantLockTest, ShowStationDecidesTellsAndReleases)
{
    QStringList opened;
    QStringList reopened;
    const auto open = [&](const QString& code, int page) {
        opened.append(QStringLiteral("%1:%2").arg(code).arg(page));
        // While the card is open this workstation holds the plant.
        EXPECT_EQ(rows(QStringLiteral("NOM_POSTE = '") + _GetComputerName() + QLatin1Char('\'')), 1);
    };
    const auto reopen = [&](const QString& code) { reopened.append(code); };

    globals().AdministratorMode = true;
    globals()._Admin = true;
    ShowStation(kPlant, 7, open, reopen);
    EXPECT_EQ(opened, QStringList{kPlant + QStringLiteral(":7")});
    EXPECT_EQ(reopened, QStringList{kPlant});
    EXPECT_TRUE(globals()._Admin2);
    EXPECT_EQ(rows(), 0); // released after the card
    EXPECT_TRUE(prompts.messages().isEmpty());

    // Held by another workstation: read-only, the user is told who holds it,
    // and administrator mode comes back afterwards.
    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES (:S, 'AUTRE-POSTE')"), {{"S", kPlant}});
    bool adminDuringCard = true;
    ShowStation(kPlant, 0, [&](const QString&, int) { adminDuringCard = globals()._Admin; }, reopen);
    EXPECT_FALSE(adminDuringCard);
    EXPECT_FALSE(globals()._Admin2);
    EXPECT_TRUE(globals()._Admin);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Cette station d'épuration est déjà ouverte sur un autre poste de travail AUTRE-POSTE, elle sera "
                          "ouverte en lecture seule."});
    EXPECT_EQ(rows(), 1); // the other workstation's row stays

    // Being imported: refused, no card.
    c().exec(QStringLiteral("UPDATE T_GEST_STEP SET ETAT = 'I'"));
    prompts.clear();
    opened.clear();
    ShowStation(kPlant, 0, open, reopen);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().contains(QStringLiteral("en train d'être importée")));

    // A plant deleted meanwhile: no card, no message, the list is reopened.
    prompts.clear();
    reopened.clear();
    ShowStation(QStringLiteral("absente"), 0, open, reopen);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(reopened, QStringList{QString()});
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(PlantLockTest, UnlockingEveryPlant)
{
    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE, ETAT) VALUES ('a', 'P1', 'C'), ('b', 'P2', 'I')"));
    unlockAllPlants([] { return false; }); // access code refused
    EXPECT_EQ(rows(), 2);
    prompts.replyConfirm(false);
    unlockAllPlants([] { return true; });
    EXPECT_EQ(rows(), 2);
    prompts.replyConfirm(true);
    unlockAllPlants([] { return true; });
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information), QStringList{"Déblocage terminé."});
    // A start with no other copy running removes this workstation's rows only.
    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('a', :ME), ('b', 'AUTRE')"),
             {{"ME", _GetComputerName()}});
    EXPECT_TRUE(startOnWorkstation(*s_db->connect(), _GetComputerName()));
    EXPECT_EQ(rows(), 1);
}

TEST_F(PlantLockTest, TheCardLockGoesHoweverTheCardEnds)
{
    // A card that fails while open: the lock goes, administrator mode comes
    // back, and the failure reaches the caller.
    globals().AdministratorMode = true;
    globals()._Admin = true;
    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('060000001002', 'AUTRE-POSTE')"));
    for (const QString& plant : {kPlant, QStringLiteral("060000001002")}) {
        EXPECT_THROW(ShowStation(plant, 0, [](const QString&, int) { throw std::runtime_error("carte"); }, {}),
                     std::runtime_error);
        EXPECT_EQ(rows(QStringLiteral("S_ID = '") + kPlant + QLatin1Char('\'')), 0) << plant.toStdString();
        EXPECT_TRUE(globals()._Admin) << plant.toStdString();
    }
    // The read-only opening took no lock and removes none.
    EXPECT_EQ(rows(QStringLiteral("NOM_POSTE = 'AUTRE-POSTE'")), 1);

    // The guard alone, left by an early return.
    const auto openAndLeave = [&](const QString& plant, const QString& workstation) {
        PlantCardLock lock(c(), plant, workstation);
        if (lock.result().holdsLock) {
            EXPECT_EQ(rows(QStringLiteral("NOM_POSTE = '") + workstation + QLatin1Char('\'')), 1);
        }
        return lock.result().opening;
    };
    EXPECT_EQ(openAndLeave(kPlant, QStringLiteral("POSTE-A")), PlantOpening::ReadWrite);
    EXPECT_EQ(openAndLeave(QStringLiteral("060000001002"), QStringLiteral("POSTE-A")), PlantOpening::ReadOnly);
    EXPECT_EQ(rows(), 1); // only the other workstation's row
}


TEST_F(PlantLockTest, ACardsCloseLeavesARowTakenAfterAnUnlocking)
{
    auto other = s_db->connect();
    ShowStation(
        kPlant, 0,
        [&](const QString&, int) {
            // While the card is open, every plant is unlocked, and another
            // workstation opens the plant with write access.
            c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
            EXPECT_EQ(acquirePlantLock(*other, kPlant, QStringLiteral("AUTRE-POSTE")).opening, PlantOpening::ReadWrite);
        },
        {});
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rows(QStringLiteral("NOM_POSTE = 'AUTRE-POSTE'")), 1);
}

// Copies of the program on one workstation: a start removes the
// workstation's rows only while no other copy runs, the copy that ended
// (its connection closed) holds nothing, and a copy whose connection opens
// again holds its workstation again.
TEST_F(PlantLockTest, AStartKeepsTheRowsWhileAnotherCopyRuns)
{
    const QString me = _GetComputerName();
    globals().aServer = c().params().server;
    globals().aPort = QString::number(c().params().port);
    globals().aUserName = c().params().user;
    globals().aDatabase = c().params().database;
    module.HeldWorkstation = me;
    ASSERT_TRUE(ConnectDatabase());
    EXPECT_TRUE(holds(module.Connection));

    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('A', :ME)"), {{"ME", me}});
    EXPECT_FALSE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(rows(), 1);
    // Another workstation's copy does not count.
    EXPECT_TRUE(startOnWorkstation(*s_db->connect(), QStringLiteral("AUTRE-POSTE")));
    EXPECT_EQ(rows(), 1);

    // The connection opened again: held again.
    const int formerSession = module.Connection.backendPid();
    ASSERT_TRUE(ConnectDatabase());
    ASSERT_NE(module.Connection.backendPid(), formerSession);
    EXPECT_TRUE(holds(module.Connection));
    EXPECT_EQ(holders(1), 1);
    EXPECT_FALSE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(rows(), 1);

    // The copy has ended.
    module.Connection.close();
    EXPECT_EQ(holders(0), 0);
    EXPECT_TRUE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(rows(), 0);
}

TEST_F(PlantLockTest, CopiesStartingAtOnceRemoveTheRowsOnce)
{
    const QString me = _GetComputerName();
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(holders(0), 0) << round;
        c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('A', :ME), ('B', :ME)"), {{"ME", me}});
        auto first = s_db->connect();
        auto second = s_db->connect();
        std::latch start(2);
        std::atomic<int> removed = 0;
        const auto copy = [&](db::Connection* conn) {
            start.arrive_and_wait();
            if (startOnWorkstation(*conn, me))
                ++removed;
        };
        std::thread t1(copy, first.get());
        std::thread t2(copy, second.get());
        t1.join();
        t2.join();
        EXPECT_EQ(removed.load(), 1) << round;
        EXPECT_EQ(rows(), 0) << round;
        // Both started and hold the workstation.
        EXPECT_EQ(holders(2), 2) << round;
    }
}
