#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantLock.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "shell/testsupport/OtherCopy.h"

#include "platform/db/Transaction.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <latch>
#include <set>
#include <vector>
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

    // The copies of the program holding their key on the test's database,
    // the test's own connection aside, once `expected` of them do (a session
    // closed ends on the server shortly after).
    static int holders(int expected)
    {
        int n = -1;
        for (int tries = 0; tries < 250 && n != expected; ++tries) {
            if (n >= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            n = c().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2"
                                          " AND mode = 'ExclusiveLock' AND granted AND pid <> pg_backend_pid() AND database ="
                                          " (SELECT oid FROM pg_database WHERE datname = current_database())"))
                    .toInt();
        }
        return n;
    }

    // The key a connection holds as a copy of the program, 0 when none.
    static int keyOf(const db::Connection& conn)
    {
        return c().scalar(QStringLiteral("SELECT COALESCE(MIN(objid::bigint), 0) FROM pg_locks WHERE locktype = 'advisory'"
                                         " AND objsubid = 2 AND mode = 'ExclusiveLock' AND granted AND pid = :PID"),
                          {{"PID", conn.backendPid()}})
            .toInt();
    }

    // The lock rows, as plant/workstation/state, in order.
    static QString left()
    {
        return c().scalar(QStringLiteral("SELECT string_agg(R, ' ' ORDER BY R) FROM"
                                         " (SELECT S_ID || '/' || NOM_POSTE || '/' || ETAT AS R FROM T_GEST_STEP) T"))
            .toString();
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
    // An import touching a held plant is refused, and locks nothing; the
    // plant first found is held by an import, said as such.
    const auto refusal = lockPlantsForImport(*other, {QStringLiteral("060000001002"), kPlant}, QStringLiteral("POSTE-C"));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP Écluse. "
                                       "Elle est actuellement en cours d'importation sur le poste POSTE-B. L'importation "
                                       "n'est donc pas possible."));
    // Held by a card.
    const auto byCard = lockPlantsForImport(*other, {kPlant}, QStringLiteral("POSTE-C"));
    ASSERT_TRUE(byCard);
    EXPECT_EQ(*byCard, QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP Bourg. "
                                      "Elle est actuellement utilisée par le poste POSTE-A. L'importation n'est donc pas "
                                      "possible."));
    // Held by a card of another copy of the program on the importing
    // workstation.
    const auto byCardHere = lockPlantsForImport(*other, {kPlant}, QStringLiteral("POSTE-A"));
    ASSERT_TRUE(byCardHere);
    EXPECT_EQ(*byCardHere, QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP "
                                          "Bourg. Elle est actuellement utilisée sur ce poste. L'importation n'est donc "
                                          "pas possible."));
    EXPECT_EQ(rows(QStringLiteral("NOM_POSTE = 'POSTE-C'")), 0);
    // A code that names no plant yet, which an import holds while it
    // creates it: named by itself, and by its holder.
    EXPECT_EQ(lockPlantsForImport(*other, {QStringLiteral("060000009999")}, QStringLiteral("POSTE-B")), std::nullopt);
    const auto newPlant = lockPlantsForImport(c(), {QStringLiteral("060000009999")}, QStringLiteral("POSTE-D"));
    ASSERT_TRUE(newPlant);
    EXPECT_EQ(*newPlant, QStringLiteral("L'importation nécessite d'avoir l'exclusivité des modifications sur la STEP "
                                        "060000009999. Elle est actuellement en cours d'importation sur le poste POSTE-B. "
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
    testsupport::OtherCopy copy2(c().params());
    testsupport::OtherCopy elsewhere(c().params());
    copy2.lock(QStringLiteral("A"), me);                        // a card of another copy
    ASSERT_EQ(lockPlantsForImport(c(), {QStringLiteral("B"), QStringLiteral("B2")}, me), std::nullopt); // this import's plants
    copy2.lock(QStringLiteral("C"), me, QStringLiteral("I"));   // another copy's import
    elsewhere.lock(QStringLiteral("D"), QStringLiteral("AUTRE")); // another workstation's card
    ASSERT_EQ(acquirePlantLock(c(), QStringLiteral("E"), me).opening, PlantOpening::ReadWrite); // this card...
    elsewhere.lock(QStringLiteral("E"), QStringLiteral("AUTRE")); // ...and a card of E opened elsewhere after an unlocking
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
    // Both copies run until both are done: the rows of a copy that ended
    // would lock nothing.
    auto first = s_db->connect();
    auto second = s_db->connect();
    auto race = [&](db::Connection* conn, const QString& workstation) {
        start.arrive_and_wait();
        for (int i = 0; i < Plants; ++i)
            if (acquirePlantLock(*conn, QStringLiteral("R%1").arg(i), workstation).opening == PlantOpening::ReadWrite)
                ++writers[i];
    };
    std::thread t1(race, first.get(), QStringLiteral("POSTE-1"));
    std::thread t2(race, second.get(), QStringLiteral("POSTE-2"));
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
    testsupport::OtherCopy elsewhere(c().params());
    elsewhere.lock(kPlant, QStringLiteral("AUTRE-POSTE"));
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

// The unlocking of every plant: the rows of copies no longer running go
// unasked; a running copy's rows are named in the question, and go only on
// "Oui".
TEST_F(PlantLockTest, UnlockingEveryPlant)
{
    const QString me = _GetComputerName();
    const QString other = QStringLiteral("OTHER-HOST");
    const QString plainQuestion = QStringLiteral("Débloquer toutes les stations ?");
    struct Case {
        const char* name;
        bool live; // OTHER-HOST has B open, this workstation's other copy imports X
        bool yes;
        QString left;
    };
    const Case cases[] = {
        {"only dead rows, Non", false, false, QString()},
        {"only dead rows, Oui", false, true, QString()},
        {"live rows, Non", true, false, QStringLiteral("060000001002/OTHER-HOST/C X/%1/I").arg(me)},
        {"live rows, Oui", true, true, QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
        prompts.clear();
        // A on this workstation by a copy that was killed, A2 by an older
        // version (no copy named).
        testsupport::OtherCopy dead(c().params());
        dead.lock(kPlant, me);
        dead.end();
        c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('A2', 'POSTE-ANCIEN')"));
        testsupport::OtherCopy elsewhere(c().params());
        testsupport::OtherCopy copy2(c().params());
        if (k.live) {
            elsewhere.lock(QStringLiteral("060000001002"), other);
            copy2.lock(QStringLiteral("X"), me, QStringLiteral("I"));
        }

        // The access code refused: nothing happens.
        unlockAllPlants([] { return false; });
        EXPECT_EQ(rows(), k.live ? 4 : 2);
        EXPECT_TRUE(prompts.events().isEmpty());

        prompts.replyConfirm(k.yes);
        unlockAllPlants([] { return true; });
        const QStringList asked = prompts.questions();
        ASSERT_EQ(asked.size(), 1);
        if (k.live) {
            EXPECT_TRUE(asked.first().startsWith(plainQuestion + QStringLiteral("\n\n"))) << asked.first().toStdString();
            EXPECT_TRUE(asked.first().contains(QStringLiteral("\n- 060000001002 Écluse : fiche ouverte sur le poste OTHER-HOST\n")))
                << asked.first().toStdString();
            EXPECT_TRUE(asked.first().contains(QStringLiteral("\n- X : importation en cours sur le poste %1\n").arg(me)))
                << asked.first().toStdString();
            EXPECT_TRUE(asked.first().contains(QStringLiteral("modifiées deux fois"))) << asked.first().toStdString();
            // The dead copies' rows are not named.
            EXPECT_FALSE(asked.first().contains(kPlant + QLatin1Char(' '))) << asked.first().toStdString();
            EXPECT_FALSE(asked.first().contains(QStringLiteral("A2"))) << asked.first().toStdString();
        } else {
            EXPECT_EQ(asked.first(), plainQuestion);
        }
        EXPECT_EQ(left(), k.left);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
                  k.yes ? QStringList{QStringLiteral("Déblocage terminé.")} : QStringList());
    }
}

// A row written while the question of the unlocking is up was not named: it
// stays, even when the copy named closes its card and opens it again, which
// writes a row of the very same values. The rows named and the dead ones go.
TEST_F(PlantLockTest, TheUnlockingFreesOnlyTheRowsItNamed)
{
    const QString other = QStringLiteral("OTHER-HOST");
    testsupport::OtherCopy elsewhere(c().params());
    ASSERT_EQ(acquirePlantLock(elsewhere.connection(), kPlant, other).opening, PlantOpening::ReadWrite);
    ASSERT_EQ(lockPlantsForImport(elsewhere.connection(), {QStringLiteral("X")}, other), std::nullopt);
    testsupport::OtherCopy dead(c().params());
    dead.lock(QStringLiteral("Y"), QStringLiteral("POSTE-ARRETE"));
    dead.end();
    testsupport::OtherCopy late(c().params());
    QString named;
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
        if (e.kind != ui::ScriptedPrompts::Event::Kind::Confirm)
            return;
        named = e.text;
        releasePlantLock(elsewhere.connection(), kPlant, other);
        ASSERT_EQ(acquirePlantLock(elsewhere.connection(), kPlant, other).opening, PlantOpening::ReadWrite);
        late.lock(QStringLiteral("060000001002"), QStringLiteral("POSTE-TARDIF"));
    };
    prompts.replyConfirm(true);
    unlockAllPlants([] { return true; });
    EXPECT_TRUE(named.contains(QStringLiteral("\n- 060000001001 Bourg : fiche ouverte sur le poste OTHER-HOST\n")))
        << named.toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("\n- X : importation en cours sur le poste OTHER-HOST\n")))
        << named.toStdString();
    EXPECT_EQ(left(), QStringLiteral("060000001001/OTHER-HOST/C 060000001002/POSTE-TARDIF/C"));
    // The card opened again still holds its plant, and the end says so.
    EXPECT_EQ(acquirePlantLock(c(), kPlant, QStringLiteral("AUTRE-POSTE")).opening, PlantOpening::ReadOnly);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral(
                                      "Déblocage terminé, sauf pour ces stations, toujours verrouillées :\n"
                                      "- 060000001001 Bourg : fiche ouverte sur le poste OTHER-HOST (verrouillée de "
                                      "nouveau pendant la question)")});
}

// The table rewritten while the question is up (VACUUM FULL, as a
// maintenance tool runs it): every row moves, and the rows named are still
// found and freed; a row its copy wrote again meanwhile stays, and is named
// at the end.
TEST_F(PlantLockTest, TheUnlockingFindsItsRowsInATableRewritten)
{
    const QString other = QStringLiteral("OTHER-HOST");
    // Rows removed before those named: the rewrite moves these.
    testsupport::OtherCopy gone(c().params());
    for (int i = 0; i < 40; ++i)
        gone.lock(QStringLiteral("Z%1").arg(i), QStringLiteral("POSTE-PARTI"));
    testsupport::OtherCopy elsewhere(c().params());
    ASSERT_EQ(acquirePlantLock(elsewhere.connection(), kPlant, other).opening, PlantOpening::ReadWrite);
    ASSERT_EQ(lockPlantsForImport(elsewhere.connection(), {QStringLiteral("X")}, other), std::nullopt);
    testsupport::OtherCopy importer(c().params());
    ASSERT_EQ(lockPlantsForImport(importer.connection(), {QStringLiteral("Y")}, QStringLiteral("POSTE-Y")), std::nullopt);
    c().exec(QStringLiteral("DELETE FROM T_GEST_STEP WHERE NOM_POSTE = 'POSTE-PARTI'"));
    const auto places = [] {
        return c().scalar(QStringLiteral("SELECT string_agg(S_ID || ' ' || ctid::text, ', ' ORDER BY S_ID) FROM T_GEST_STEP"))
            .toString();
    };
    const QString before = places();
    QString rewritten;
    auto maintenance = s_db->connect();
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
        if (e.kind != ui::ScriptedPrompts::Event::Kind::Confirm)
            return;
        // The rows move once no snapshot still sees the rows deleted
        // before them (another session's statement, autovacuum's analysis
        // of a table, may hold one a moment): the maintenance is run again
        // until they have.
        for (int i = 0; i < 100; ++i) {
            maintenance->exec(QStringLiteral("VACUUM FULL T_GEST_STEP"));
            const QStringList now = places().split(QStringLiteral(", "));
            if (std::none_of(now.cbegin(), now.cend(), [&](const QString& p) { return before.contains(p); }))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Y's import ends and another begins on it: another row.
        unlockImport(importer.connection(), {QStringLiteral("Y")}, QStringLiteral("POSTE-Y"));
        ASSERT_EQ(lockPlantsForImport(importer.connection(), {QStringLiteral("Y")}, QStringLiteral("POSTE-Y")),
                  std::nullopt);
        rewritten = places();
    };
    prompts.replyConfirm(true);
    unlockAllPlants([] { return true; });
    // Every row had moved.
    ASSERT_FALSE(rewritten.isEmpty());
    for (const QString& place : before.split(QStringLiteral(", ")))
        EXPECT_FALSE(rewritten.contains(place)) << before.toStdString() << " / " << rewritten.toStdString();
    EXPECT_EQ(left(), QStringLiteral("Y/POSTE-Y/I"));
    EXPECT_EQ(prompts.messages(),
              QStringList{QStringLiteral("Déblocage terminé, sauf pour ces stations, toujours verrouillées :\n"
                                         "- Y : importation en cours sur le poste POSTE-Y (verrouillée de nouveau "
                                         "pendant la question)")});
}

// The copies named by the unlocking's question end, or free their plants
// themselves, while it is up. A row of a copy that ended is freed by the
// unlocking, which says the programs stopped; only rows their copies freed
// themselves are said freed meanwhile.
TEST_F(PlantLockTest, TheUnlockingSaysWhetherTheCopiesNamedEndedOrFreedTheirPlants)
{
    enum class During { None, Stays, Closes, IsKilled, FreesIt };
    const QString ended =
        QStringLiteral("Déblocage terminé : les programmes qui tenaient ces stations se sont arrêtés pendant la question.");
    const struct {
        const char* name;
        During card;   // the copy with the card of 060000001001 open on OTHER-HOST
        During import; // the copy importing X on POSTE-IMPORT (None: no such copy)
        QString message;
    } cases[] = {
        {"the card's copy closes", During::Closes, During::Stays, QStringLiteral("Déblocage terminé.")},
        {"the only copy closes", During::Closes, {}, ended},
        {"the only copy is killed", During::IsKilled, {}, ended},
        {"both copies end", During::IsKilled, During::Closes, ended},
        {"the only copy closes its card",
         During::FreesIt,
         {},
         QStringLiteral("Aucune station n'a été débloquée : celles qui étaient verrouillées ont été libérées entre-temps "
                        "par le programme qui les tenait.")},
        {"one copy ends, the other ends its import",
         During::Closes,
         During::FreesIt,
         QStringLiteral("Déblocage terminé : les programmes qui tenaient ces stations se sont arrêtés pendant la "
                        "question, ou les ont libérées entre-temps.")},
    };
    const QString other = QStringLiteral("OTHER-HOST");
    const QString importing = QStringLiteral("POSTE-IMPORT");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
        prompts.clear();
        const bool withImport = k.import != During::None;
        testsupport::OtherCopy card(c().params());
        testsupport::OtherCopy importer(c().params());
        ASSERT_EQ(acquirePlantLock(card.connection(), kPlant, other).opening, PlantOpening::ReadWrite);
        if (withImport) {
            ASSERT_EQ(lockPlantsForImport(importer.connection(), {QStringLiteral("X")}, importing), std::nullopt);
        }
        const auto act = [&](During what, testsupport::OtherCopy& copy, const std::function<void()>& freeIt) {
            switch (what) {
            case During::None:
            case During::Stays: break;
            case During::Closes: copy.end(); break;
            case During::IsKilled:
                ASSERT_TRUE(c().scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(:PID AS integer), 10000)"),
                                       {{QStringLiteral("PID"), copy.connection().backendPid()}})
                                .toBool());
                break;
            case During::FreesIt: freeIt(); break;
            }
        };
        QString named;
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
            if (e.kind != ui::ScriptedPrompts::Event::Kind::Confirm)
                return;
            named = e.text;
            act(k.card, card, [&] { releasePlantLock(card.connection(), kPlant, other); });
            if (withImport)
                act(k.import, importer, [&] { unlockImport(importer.connection(), {QStringLiteral("X")}, importing); });
        };
        prompts.replyConfirm(true);
        unlockAllPlants([] { return true; });
        EXPECT_TRUE(named.contains(QStringLiteral("\n- 060000001001 Bourg : fiche ouverte sur le poste OTHER-HOST\n")))
            << named.toStdString();
        EXPECT_EQ(named.contains(QStringLiteral("\n- X : importation en cours sur le poste POSTE-IMPORT\n")), withImport)
            << named.toStdString();
        EXPECT_EQ(left(), QString());
        EXPECT_EQ(prompts.messages(), QStringList{k.message});
    }
}

// The unlocking's connection lost while its question is up (a server
// restarted, a network cut): nothing is freed, and the end says it failed,
// with the server's message, never that it is done.
TEST_F(PlantLockTest, AnUnlockingThatFailsSaysSo)
{
    testsupport::OtherCopy elsewhere(c().params());
    ASSERT_EQ(acquirePlantLock(elsewhere.connection(), kPlant, QStringLiteral("OTHER-HOST")).opening,
              PlantOpening::ReadWrite);
    const int pid = dataConnection().backendPid();
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
        if (e.kind == ui::ScriptedPrompts::Event::Kind::Confirm)
            c().exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:PID AS integer))"), {{QStringLiteral("PID"), pid}});
    };
    prompts.replyConfirm(true);
    unlockAllPlants([] { return true; });
    EXPECT_EQ(left(), QStringLiteral("060000001001/OTHER-HOST/C"));
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Information).isEmpty()) << prompts.messages().join('\n').toStdString();
    const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(
        QStringLiteral("Le déblocage a échoué : aucune station n'a été débloquée.\n\n")))
        << warnings.first().toStdString();
    // Then that the connection is lost, and the server's message.
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("Le déblocage a échoué : aucune station n'a été débloquée.\n\n")
                                            + QString::fromUtf8(db::kConnectionLostMessage) + QStringLiteral("\n(")))
        << warnings.first().toStdString();
    EXPECT_GT(warnings.first().size(), QStringLiteral("Le déblocage a échoué : aucune station n'a été débloquée.\n\n").size());
}

// The warning of the unlocking's question speaks of what it lists: cards
// that stay open, imports that go on, or both.
TEST_F(PlantLockTest, TheUnlockingsWarningSpeaksOfWhatItLists)
{
    const QString cards = QStringLiteral("Si vous les débloquez, ces fiches restent ouvertes : ");
    const QString imports = QStringLiteral("Si vous les débloquez, ces importations se poursuivent : ");
    const QString both =
        QStringLiteral("Si vous les débloquez, ces fiches restent ouvertes et ces importations se poursuivent : ");
    const struct {
        const char* name;
        QStringList states; // the rows of a running copy, one plant each
        QString warning;
    } cases[] = {
        {"cards only", {QStringLiteral("C"), QStringLiteral("C")}, cards},
        {"imports only", {QStringLiteral("I")}, imports},
        {"both", {QStringLiteral("I"), QStringLiteral("C")}, both},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
        prompts.clear();
        testsupport::OtherCopy running(c().params());
        for (int i = 0; i < k.states.size(); ++i)
            running.lock(QStringLiteral("P%1").arg(i), QStringLiteral("OTHER-HOST"), k.states[i]);
        prompts.replyConfirm(false);
        unlockAllPlants([] { return true; });
        ASSERT_EQ(prompts.questions().size(), 1);
        const QString asked = prompts.questions().first();
        for (const QString& warning : {cards, imports, both})
            EXPECT_EQ(asked.contains(warning), warning == k.warning) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("modifiées deux fois"))) << asked.toStdString();
        EXPECT_EQ(rows(), k.states.size());
    }
}

// Rows that name no running copy (one that was killed, one an older version
// or a restored dump left) lock nothing: the opening, the import and the
// checks before a deletion or a code change see a free plant, and the
// opening and the import remove them.
TEST_F(PlantLockTest, ARowOfACopyNoLongerRunningLocksNothing)
{
    const QString me = _GetComputerName();
    struct Case {
        const char* name;
        std::function<void(const QString& plant, const QString& workstation, const QString& state)> write;
    };
    const Case cases[] = {
        {"a copy that ended",
         [](const QString& plant, const QString& workstation, const QString& state) {
             testsupport::OtherCopy dead(c().params());
             dead.lock(plant, workstation, state);
             dead.end();
         }},
        {"no copy named",
         [](const QString& plant, const QString& workstation, const QString& state) {
             c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE, ETAT) VALUES (:S, :P, :E)"),
                      {{"S", plant}, {"P", workstation}, {"E", state}});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const QString& state : {QStringLiteral("C"), QStringLiteral("I")}) {
            SCOPED_TRACE(state.toStdString());
            c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
            // Of this workstation and of another one.
            k.write(kPlant, me, state);
            k.write(kPlant, QStringLiteral("AUTRE-POSTE"), state);
            k.write(QStringLiteral("060000001002"), QStringLiteral("AUTRE-POSTE"), state);
            EXPECT_FALSE(isPlantLocked(c(), kPlant));
            {
                db::Transaction tx(c());
                EXPECT_EQ(plantLockHolder(c(), kPlant), std::nullopt);
            }
            EXPECT_EQ(rows(), 3); // the checks remove nothing

            // The opening: editable, no message, the dead rows gone.
            prompts.clear();
            globals().AdministratorMode = true;
            globals()._Admin = true;
            bool editable = false;
            ShowStation(kPlant, 0, [&](const QString&, int) { editable = globals()._Admin2; }, {});
            EXPECT_TRUE(editable);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
            EXPECT_EQ(rows(QStringLiteral("S_ID = '060000001001'")), 0);

            // The import: locks, the dead rows gone.
            auto importer = s_db->connect();
            EXPECT_EQ(lockPlantsForImport(*importer, {QStringLiteral("060000001002")}, QStringLiteral("POSTE-B")),
                      std::nullopt);
            EXPECT_EQ(left(), QStringLiteral("060000001002/POSTE-B/I"));
            unlockImport(*importer, {QStringLiteral("060000001002")}, QStringLiteral("POSTE-B"));
            EXPECT_EQ(rows(), 0);
        }
    }
}

// A plant that another copy of this workstation is importing: the opening
// says that it is being imported, not that it is open on this workstation.
TEST_F(PlantLockTest, APlantAnotherCopyOfTheWorkstationImportsSaysItIsImported)
{
    const QString me = _GetComputerName();
    testsupport::OtherCopy copy2(c().params());
    ASSERT_EQ(lockPlantsForImport(copy2.connection(), {kPlant}, me), std::nullopt);
    globals().AdministratorMode = true;
    globals()._Admin = true;
    bool opened = false;
    ShowStation(kPlant, 0, [&](const QString&, int) { opened = true; }, {});
    EXPECT_FALSE(opened);
    EXPECT_FALSE(globals()._Admin2);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Cette station d'épuration est verrouillée pour l'instant car elle est en train "
                                         "d'être importée. Veuillez réessayer plus tard.")});
    EXPECT_EQ(left(), kPlant + QLatin1Char('/') + me + QStringLiteral("/I"));
}

// After an unlocking, two copies of one workstation may hold rows of the
// same plant, state and name: a card's close and an import's end remove
// their own copy's row only.
TEST_F(PlantLockTest, AfterAnUnlockingACloseAndAnImportsEndLeaveTheOtherCopysRows)
{
    const QString me = _GetComputerName();
    const QString plantB = QStringLiteral("060000001002");
    // This copy opens A and imports B.
    ASSERT_EQ(acquirePlantLock(c(), kPlant, me).opening, PlantOpening::ReadWrite);
    ASSERT_EQ(lockPlantsForImport(c(), {plantB}, me), std::nullopt);
    prompts.replyConfirm(true);
    unlockAllPlants([] { return true; });
    ASSERT_EQ(rows(), 0);
    // Another copy of the workstation then does the same.
    testsupport::OtherCopy copy2(c().params());
    ASSERT_EQ(acquirePlantLock(copy2.connection(), kPlant, me).opening, PlantOpening::ReadWrite);
    ASSERT_EQ(lockPlantsForImport(copy2.connection(), {plantB}, me), std::nullopt);

    releasePlantLock(c(), kPlant, me);
    unlockImport(c(), {plantB}, me);
    EXPECT_EQ(left(), QStringLiteral("%1/%3/C %2/%3/I").arg(kPlant, plantB, me));
    // The other copy still edits A: another workstation opens it read-only.
    const PlantLockResult elsewhere = acquirePlantLock(*s_db->connect(), kPlant, QStringLiteral("AUTRE-POSTE"));
    EXPECT_EQ(elsewhere.opening, PlantOpening::ReadOnly);
    EXPECT_EQ(elsewhere.holder, me);

    releasePlantLock(copy2.connection(), kPlant, me);
    unlockImport(copy2.connection(), {plantB}, me);
    EXPECT_EQ(rows(), 0);
}

TEST_F(PlantLockTest, TheCardLockGoesHoweverTheCardEnds)
{
    // A card that fails while open: the lock goes, administrator mode comes
    // back, and the failure reaches the caller.
    globals().AdministratorMode = true;
    globals()._Admin = true;
    testsupport::OtherCopy elsewhere(c().params());
    elsewhere.lock(QStringLiteral("060000001002"), QStringLiteral("AUTRE-POSTE"));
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
// workstation's rows of copies no longer running and keeps the running
// copies' rows; a copy whose connection opens again holds its key again, so
// its rows stay its own; the copy that ended holds nothing.
TEST_F(PlantLockTest, AStartKeepsTheRowsOfTheCopiesStillRunning)
{
    const QString me = _GetComputerName();
    globals().aServer = c().params().server;
    globals().aPort = QString::number(c().params().port);
    globals().aUserName = c().params().user;
    globals().aDatabase = c().params().database;
    ASSERT_TRUE(ConnectDatabase());
    module.HeldCopy = holdCopy(module.Connection);
    EXPECT_EQ(keyOf(module.Connection), module.HeldCopy);

    // This copy's card, a dead copy's row of the workstation, another
    // workstation's dead row.
    ASSERT_EQ(acquirePlantLock(module.Connection, QStringLiteral("A"), me).opening, PlantOpening::ReadWrite);
    c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('B', :ME), ('C', 'AUTRE-POSTE')"),
             {{"ME", me}});
    EXPECT_TRUE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(left(), QStringLiteral("A/%1/C C/AUTRE-POSTE/C").arg(me));
    EXPECT_FALSE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(rows(), 2);

    // The connection opened again: the same key, the row still its own.
    const int key = module.HeldCopy;
    const int formerSession = module.Connection.backendPid();
    ASSERT_TRUE(ConnectDatabase());
    ASSERT_NE(module.Connection.backendPid(), formerSession);
    EXPECT_EQ(module.HeldCopy, key);
    EXPECT_EQ(keyOf(module.Connection), key);
    EXPECT_FALSE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(acquirePlantLock(*s_db->connect(), QStringLiteral("A"), QStringLiteral("AUTRE-POSTE")).opening,
              PlantOpening::ReadOnly);

    // The copy has ended: its row goes at the next start.
    module.Connection.close();
    EXPECT_EQ(holders(0), 0);
    EXPECT_TRUE(startOnWorkstation(*s_db->connect(), me));
    EXPECT_EQ(left(), QStringLiteral("C/AUTRE-POSTE/C"));
}

TEST_F(PlantLockTest, CopiesStartingAtOnceRemoveTheRowsOnce)
{
    constexpr int kCopies = 8;
    const QString me = _GetComputerName();
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(holders(0), 0) << round;
        c().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('A', :ME), ('B', :ME)"), {{"ME", me}});
        std::vector<std::unique_ptr<db::Connection>> connections;
        for (int i = 0; i < kCopies; ++i)
            connections.push_back(s_db->connect());
        std::latch start(kCopies);
        std::atomic<int> removed = 0;
        const auto copy = [&](db::Connection* conn) {
            start.arrive_and_wait();
            if (startOnWorkstation(*conn, me))
                ++removed;
        };
        std::vector<std::thread> threads;
        for (auto& conn : connections)
            threads.emplace_back(copy, conn.get());
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(removed.load(), 1) << round;
        EXPECT_EQ(rows(), 0) << round;
        // All started, each with a key of its own.
        EXPECT_EQ(holders(kCopies), kCopies) << round;
        std::set<int> keys;
        for (auto& conn : connections)
            keys.insert(keyOf(*conn));
        EXPECT_EQ(keys.size(), std::size_t(kCopies)) << round;
        EXPECT_FALSE(keys.count(0)) << round;
    }
}
