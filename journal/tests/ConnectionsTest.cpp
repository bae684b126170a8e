// The connections of a work over PostgreSQL: one per five-tuple, compared
// exactly, the lowest of duplicates, kept while a row of any period uses
// them, the default receiving codes, the works of a plant.

#include "journal/tests/JournalDbTest.h"

#include "journal/core/Connections.h"
#include "journal/core/SludgeJournals.h"

#include "platform/db/Value.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::JournalDbTest;

namespace {

// Tests Connections, which hands out one code per work, kind, nature and receiving code, and the
// sludge journals that write under those codes. dryMatter and yearly build line arrays for
// DatedSludgeJournal and YearlySludgeJournal with a single kind filled. The fixture's connection
// helper inserts connections directly, so the tests can stage duplicates and chosen receiving
// codes. Connections are compared per work and type as kind|nature|code strings, read back with
// the fixture's connections reader.
class ConnectionsTest : public JournalDbTest {
protected:
    static QDateTime at(int y, int m, int d) { return db::naiveDateTime(QDate(y, m, d)); }
    // Only the slot whose code matches kind is filled, with the given mass, a siccite of 100 and
    // the code. Every other slot stays value-initialised.
    static DatedLines dryMatter(const char* kind, double tonnes, const QString& code = {})
    {
        DatedLines lines{};
        for (std::size_t i = 0; i < kDatedSludgeKinds.size(); ++i)
            if (QLatin1String(kDatedSludgeKinds[i].code) == QLatin1String(kind)) {
                lines[i].masse = tonnes;
                lines[i].siccite = 100;
                lines[i].code = code;
            }
        return lines;
    }
    // Same for the yearly lines, which take the tonnage as matiereSeche.
    static YearlyLines yearly(const char* kind, double tonnes, const QString& code = {})
    {
        YearlyLines lines{};
        for (std::size_t i = 0; i < kYearlySludgeKinds.size(); ++i)
            if (QLatin1String(kYearlySludgeKinds[i].code) == QLatin1String(kind)) {
                lines[i].matiereSeche = tonnes;
                lines[i].code = code;
            }
        return lines;
    }
};

} // namespace

TEST_F(ConnectionsTest, WorksOfAPlant)
{
    const Work plant = plantWork(c(), QStringLiteral("P1"));
    EXPECT_EQ(plant.code, QStringLiteral("P1"));
    EXPECT_EQ(plant.type, QStringLiteral("4"));
    EXPECT_EQ(plant.name, QStringLiteral("Louis Fargue"));
    EXPECT_FALSE(plant.isCollectionSystem());
    const Work network = collectionSystemWork(c(), QStringLiteral("P1"));
    EXPECT_EQ(network.step, QStringLiteral("P1"));
    EXPECT_EQ(network.code, QStringLiteral("S1"));
    EXPECT_EQ(network.type, QStringLiteral("3"));
    EXPECT_EQ(network.name, QStringLiteral("Réseau Fargue"));
    // P2 has no collection system, so the returned work has no code.
    EXPECT_TRUE(collectionSystemWork(c(), QStringLiteral("P2")).code.isEmpty());
}

// One connection per five-tuple; the receiving code compared with its case.
TEST_F(ConnectionsTest, OnePerFiveTuple)
{
    Connections plant(c(), plantWork(c(), QStringLiteral("P1")), Quantities::DatedSludge);
    Connections network(c(), collectionSystemWork(c(), QStringLiteral("P1")), Quantities::DatedSludge);
    // GetConnexion only looks up, giving -1 when nothing matches. connexion creates the connection
    // on first use and returns the same code afterwards.
    EXPECT_EQ(plant.GetConnexion(QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("abc")), -1);
    const int first = plant.connexion(QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("abc"));
    EXPECT_EQ(plant.connexion(QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("abc")), first);
    // The receiving code is compared with its case, so ABC gets a connection of its own.
    const int capitals = plant.connexion(QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("ABC"));
    EXPECT_NE(capitals, first);
    const int nature = plant.connexion(QStringLiteral("I"), QStringLiteral("3"), QStringLiteral("abc"));
    const int kind = plant.connexion(QStringLiteral("S"), QStringLiteral("2"), QStringLiteral("abc"));
    // The same kind, nature and code under the collection system is yet another connection,
    // because the work is part of the tuple.
    const int other = network.connexion(QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("abc"));
    EXPECT_EQ(QSet<int>({first, capitals, nature, kind, other}).size(), 5);
    EXPECT_EQ(connections(QStringLiteral("P1"), QStringLiteral("4")),
              (QStringList{QStringLiteral("I|2|abc"), QStringLiteral("I|2|ABC"), QStringLiteral("I|3|abc"),
                           QStringLiteral("S|2|abc")}));
    EXPECT_EQ(connections(QStringLiteral("S1"), QStringLiteral("3")), QStringList{QStringLiteral("I|2|abc")});
    // The plant's connection took the column's default kind.
    EXPECT_EQ(row(QStringLiteral("SELECT TYPE_OUVRAGE_AMONT FROM T_CONNEXION WHERE CODE_CONNEXION = :C"),
                  {{QStringLiteral("C"), first}})
                  .value(QStringLiteral("TYPE_OUVRAGE_AMONT")),
              QStringLiteral("4"));
}

// Duplicates made by others: the lowest code is used, and the validation
// writes under it.
TEST_F(ConnectionsTest, LowestOfDuplicates)
{
    // Two identical connections are inserted directly; the second gets the higher code.
    const int low = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"), QStringLiteral("2"));
    const int high = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"), QStringLiteral("2"));
    ASSERT_LT(low, high);
    Connections plant(c(), plantWork(c(), QStringLiteral("P1")), Quantities::DatedSludge);
    EXPECT_EQ(plant.GetConnexion(QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("000000000000")), low);

    DatedSludgeJournal journal(c(), plantWork(c(), QStringLiteral("P1")), recording());
    // The validation writes its row under the lower of the two codes.
    ASSERT_TRUE(journal.validate(at(2021, 3, 1), dryMatter("I", 2), std::nullopt).saved());
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_CONNEXION FROM T_DEST_BOUES")), QStringList{QString::number(low)});
    // The unused duplicate went with the validation's orphan removal.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_CONNEXION FROM T_CONNEXION")), QStringList{QString::number(low)});
}

// A connection lives while a row of any period uses it.
TEST_F(ConnectionsTest, AYearlyRowKeepsItsConnection)
{
    const Work plant = plantWork(c(), QStringLiteral("P1"));
    DatedSludgeJournal dated(c(), plant, recording());
    YearlySludgeJournal yearly(c(), plant, recording());
    // The dated row and the yearly row share one connection, because their kind, nature and code
    // match.
    ASSERT_TRUE(dated.validate(at(2021, 3, 1), dryMatter("I", 2, QStringLiteral("INC1")), std::nullopt).saved());
    ASSERT_TRUE(yearly.validate(2021, ConnectionsTest::yearly("I", 5, QStringLiteral("INC1")), std::nullopt).saved());
    EXPECT_EQ(connections(QStringLiteral("P1"), QStringLiteral("4")), QStringList{QStringLiteral("I|2|INC1")});

    // Removing the dated row leaves the connection in place, since the 2021 yearly row still
    // refers to it.
    dated.remove(at(2021, 3, 1));
    EXPECT_TRUE(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")).isEmpty());
    EXPECT_EQ(connections(QStringLiteral("P1"), QStringLiteral("4")), QStringList{QStringLiteral("I|2|INC1")});

    // yearDate gives the date key of the 2021 yearly row. Once that row goes, nothing uses the
    // connection and it is removed.
    yearly.remove(YearlySludgeJournal::yearDate(2021));
    EXPECT_TRUE(connections(QStringLiteral("P1"), QStringLiteral("4")).isEmpty());
}

// Each kind offers the code of its latest row of the window's period; the
// collection system's are its own.
TEST_F(ConnectionsTest, DefaultsFromTheLatestRowOfThePeriod)
{
    const int old = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"), QStringLiteral("2"),
                               QStringLiteral("OLD"));
    const int recent = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"),
                                  QStringLiteral("2"), QStringLiteral("RECENT"));
    const int none = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"), QStringLiteral("2"));
    const int yearlyOnly = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"),
                                      QStringLiteral("2"), QStringLiteral("ANNUEL"));
    const int network = connection(QStringLiteral("S1"), QStringLiteral("3"), QStringLiteral("S"),
                                   QStringLiteral("2"), QStringLiteral("RES"));
    // The yearlyOnly row is the latest of all, but its PERIODE is 365. The yearly journal picks
    // it, and the dated journal ignores it.
    exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MS, PERIODE) VALUES"
                        " (%1, '2020-05-01', 1, '1'), (%2, '2020-06-01', 1, '1'), (%1, '2019-01-01', 1, '1'),"
                        " (%3, '2020-07-01', 1, '1'), (%4, '2022-12-31', 1, '365'), (%5, '2020-01-01', 1, '1')")
             .arg(old)
             .arg(recent)
             .arg(none)
             .arg(yearlyOnly)
             .arg(network));
    // Finds a kind's slot by code; an unknown code gives the array size.
    const auto kind = [](const auto& kinds, const char* code) {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (QLatin1String(kinds[i].code) == QLatin1String(code))
                return i;
        return kinds.size();
    };
    const DatedSludgeJournal dated(c(), plantWork(c(), QStringLiteral("P1")), recording());
    // RECENT's 2020-06-01 beats OLD's 2020-05-01. The later 2020-07-01 row sits on a connection
    // created without a code, and it does not displace RECENT.
    EXPECT_EQ(dated.defaults()[kind(kDatedSludgeKinds, "I")], QStringLiteral("RECENT"));
    // No S connection of the plant has rows, so S offers nothing.
    EXPECT_TRUE(dated.defaults()[kind(kDatedSludgeKinds, "S")].isEmpty());
    const YearlySludgeJournal yearly(c(), plantWork(c(), QStringLiteral("P1")), recording());
    EXPECT_EQ(yearly.defaults()[kind(kYearlySludgeKinds, "I")], QStringLiteral("ANNUEL"));
    const DatedSludgeJournal res(c(), collectionSystemWork(c(), QStringLiteral("P1")), recording());
    // The collection-system journal offers S1's own code and none of the plant's.
    EXPECT_EQ(res.defaults()[kind(kDatedSludgeKinds, "S")], QStringLiteral("RES"));
    EXPECT_TRUE(res.defaults()[kind(kDatedSludgeKinds, "I")].isEmpty());
}

// A receiving code holding a quote is stored, found again and offered.
TEST_F(ConnectionsTest, AQuoteRoundTrips)
{
    // The code holds quotes, a parenthesis and a double dash, and it must reach the table and come
    // back unchanged.
    const QString code = QStringLiteral("D'ARC'); --");
    DatedSludgeJournal journal(c(), plantWork(c(), QStringLiteral("P1")), recording());
    ASSERT_TRUE(journal.validate(at(2021, 3, 1), dryMatter("C1", 2, code), std::nullopt).saved());
    ASSERT_TRUE(journal.validate(at(2021, 4, 1), dryMatter("C1", 3, code), std::nullopt).saved());
    // Both validations reuse one connection, found again by its exact code.
    EXPECT_EQ(connections(QStringLiteral("P1"), QStringLiteral("4")), QStringList{QStringLiteral("C1|2|") + code});
    const DatedLines shown = journal.readDate(at(2021, 4, 1));
    // Index 2 is C1's slot in kDatedSludgeKinds, the slot dryMatter filled.
    EXPECT_EQ(shown[2].code, code);
    const DatedSludgeJournal reopened(c(), plantWork(c(), QStringLiteral("P1")), recording());
    EXPECT_EQ(reopened.defaults()[2], code);
}
