// The by-product journal over PostgreSQL, for a plant and for its collection
// system: adding, modifying (moving the date or the nature), an occupied key
// refused before anything is deleted, deleting; rows of another parameter
// neither shown nor replaced; a refusal rolling the validation back; the
// work on closing.

#include "journal/tests/JournalDbTest.h"

#include "journal/core/ByProductJournal.h"

#include "platform/db/Value.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::JournalDbTest;

namespace {

// Exercises ByProductJournal against the test database for plant P1 and for its collection system
// S1. Each entry is built with entry() and passed to validate together with the key it replaces,
// or nullopt for a new entry. The tests then read back the rows and connections it left through
// the fixture's byProducts and connections readers. kPlant and kNetwork are the work types those
// readers filter on; they match the types plantWork and collectionSystemWork report. Closing is
// judged through the fixture's computed list.
const QString P1 = QStringLiteral("P1");
const QString S1 = QStringLiteral("S1");
const QString kPlant = QStringLiteral("4");
const QString kNetwork = QStringLiteral("3");

using Status = Validation::Status;
using Key = std::pair<QDateTime, QString>;

QDateTime at(int y, int m, int d)
{
    return db::naiveDateTime(QDate(y, m, d));
}

// Finds the slot of a kind code by a linear search of kByProductKinds, comparing codes exactly. An
// unknown code marks the test failed but yields slot 0, so the test keeps running instead of
// aborting.
std::size_t kind(const char* code)
{
    for (std::size_t i = 0; i < kByProductKinds.size(); ++i)
        if (QLatin1String(kByProductKinds[i].code) == QLatin1String(code))
            return i;
    ADD_FAILURE() << code;
    return 0;
}

// Sets masses only for the listed kinds, each placed in the slot kind() finds; the other slots
// keep ByProductEntry's own defaults. The receiving code is left default unless one is given.
ByProductEntry entry(const QDateTime& date, const char* nature, std::initializer_list<std::pair<const char*, double>> masses,
                     const QString& code = {})
{
    ByProductEntry e;
    e.date = date;
    e.nature = QLatin1String(nature);
    for (const auto& [k, m] : masses)
        e.masses[kind(k)] = m;
    e.code = code;
    return e;
}

class ByProductJournalTest : public JournalDbTest {};

} // namespace

TEST_F(ByProductJournalTest, AddModifyAndDelete)
{
    // The fourth argument is the date offered before anything is saved. After a save the journal
    // offers the saved entry's date instead, as the checks below show.
    ByProductJournal journal(c(), plantWork(c(), P1), recording(), QDate(2024, 2, 3));
    EXPECT_EQ(journal.title(), QStringLiteral("Saisie des sous-produits pour la station P1 - Louis Fargue"));
    EXPECT_EQ(journal.natures(), (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_EQ(journal.defaultDate(), QDate(2024, 2, 3));
    EXPECT_TRUE(journal.defaultCode().isEmpty());

    // Masses 2 and 1: 66,67 and 33,33 %.
    ASSERT_TRUE(journal.validate(entry(at(2021, 3, 1), "3", {{"4", 2}, {"I", 1}}, QStringLiteral(" STEP01 ")),
                                 std::nullopt)
                    .saved());
    EXPECT_EQ(byProducts(P1, kPlant), (QStringList{QStringLiteral("2021-03-01|3|4|STEP01|1099|2|66.67"),
                                                   QStringLiteral("2021-03-01|3|I|000000000000|1099|1|33.33")}));
    EXPECT_EQ(journal.defaultCode(), QStringLiteral("STEP01"));
    EXPECT_EQ(journal.defaultDate(), QDate(2021, 3, 1));
    EXPECT_EQ(journal.readYears(), QList<int>{2021});

    // Another nature the same day is another entry.
    ASSERT_TRUE(journal.validate(entry(at(2021, 3, 1), "4", {{"S", 5}}), std::nullopt).saved());
    // Moving the first entry onto it is refused before anything is deleted.
    const QStringList before = byProducts(P1, kPlant);
    // The key argument names the entry being modified, 2021-03-01 nature 3. The target, 2021-03-01
    // nature 4, already holds the S entry, so KeyTaken comes back. The comparison with before then
    // shows that no row was deleted.
    const Validation taken =
        journal.validate(entry(at(2021, 3, 1), "4", {{"I", 1}}), Key{at(2021, 3, 1), QStringLiteral("3")});
    EXPECT_EQ(taken.status, Status::KeyTaken);
    EXPECT_EQ(taken.message, QStringLiteral("Il existe déjà des enregistrements pour cette date et cette nature de flux"));
    EXPECT_EQ(byProducts(P1, kPlant), before);

    // Moved to another nature and day: the former nature's connections go.
    ASSERT_TRUE(journal.validate(entry(at(2020, 12, 1), "5", {{"T", 4}}), Key{at(2021, 3, 1), QStringLiteral("3")})
                    .saved());
    EXPECT_EQ(byProducts(P1, kPlant), (QStringList{QStringLiteral("2020-12-01|5|T|000000000000|1099|4|100"),
                                                   QStringLiteral("2021-03-01|4|S|000000000000|1099|5|100")}));
    EXPECT_EQ(connections(P1, kPlant),
              (QStringList{QStringLiteral("S|4|000000000000"), QStringLiteral("T|5|000000000000")}));

    // Deleting the nature 4 entry takes its S|4 connection with it.
    journal.remove(at(2021, 3, 1), QStringLiteral("4"));
    EXPECT_EQ(connections(P1, kPlant), QStringList{QStringLiteral("T|5|000000000000")});
    journal.close();
    // The recorded line spans 2020 to 2021: from the moved-to date 2020-12-01 to the 2021-03-01
    // rows this session also changed.
    EXPECT_EQ(computed, QStringList{QStringLiteral("SP P1 2020 2021")});
}

TEST_F(ByProductJournalTest, Checks)
{
    ByProductJournal journal(c(), plantWork(c(), P1), recording());
    // An entry with no mass at all is refused with NoValue. A kind 4 mass whose code is only
    // blanks is refused with CodeRequired, so blanks count as no code.
    EXPECT_EQ(journal.validate(entry(at(2021, 1, 1), "3", {}), std::nullopt).status, Status::NoValue);
    const Validation code = journal.validate(entry(at(2021, 1, 1), "3", {{"4", 1}}, QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(code.status, Status::CodeRequired);
    // A code typed for a plant without mass is neither stored nor offered.
    ASSERT_TRUE(journal.validate(entry(at(2021, 1, 1), "3", {{"2", 1}}, QStringLiteral("STEP09")), std::nullopt)
                    .saved());
    EXPECT_TRUE(journal.defaultCode().isEmpty());
    EXPECT_EQ(connections(P1, kPlant), QStringList{QStringLiteral("2|3|000000000000")});
}

// Rows of another parameter at the entry's date and nature are neither
// shown nor replaced by a modification, but they make the key taken and a
// deletion removes them.
TEST_F(ByProductJournalTest, OtherParametersStay)
{
    const int sand = connection(P1, kPlant, QStringLiteral("I"), QStringLiteral("4"));
    exec(QStringLiteral("INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, DATE_DEBUT, CODE_PARAM, VAL_CARACT, SAISIE)"
                        " VALUES (%1, '2021-06-01', '1301', 8, 'N'), (%1, '2021-06-01', '1099', 2, 'O')")
             .arg(sand));
    ByProductJournal journal(c(), plantWork(c(), P1), recording());
    const ByProductEntry shown = journal.readEntry(at(2021, 6, 1), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(shown.masses[kind("I")], 2);
    ASSERT_TRUE(journal.validate(entry(at(2021, 6, 1), "4", {{"S", 3}}), Key{at(2021, 6, 1), QStringLiteral("4")})
                    .saved());
    EXPECT_EQ(byProducts(P1, kPlant), (QStringList{QStringLiteral("2021-06-01|4|I|000000000000|1301|8|0"),
                                                   QStringLiteral("2021-06-01|4|S|000000000000|1099|3|100")}));
    // Only a row of another parameter at a key still takes it.
    ASSERT_TRUE(journal.validate(entry(at(2021, 7, 1), "4", {{"S", 3}}), Key{at(2021, 6, 1), QStringLiteral("4")})
                    .saved());
    // After the move to July, only the 1301 row is left at 2021-06-01, and a new entry there is
    // still refused.
    EXPECT_EQ(journal.validate(entry(at(2021, 6, 1), "4", {{"S", 1}}), std::nullopt).status, Status::KeyTaken);
    // Removing the key also deletes that leftover 1301 row, and the I|4 connection goes with it.
    journal.remove(at(2021, 6, 1), QStringLiteral("4"));
    EXPECT_EQ(byProducts(P1, kPlant), QStringList{QStringLiteral("2021-07-01|4|S|000000000000|1099|3|100")});
    EXPECT_EQ(connections(P1, kPlant), QStringList{QStringLiteral("S|4|000000000000")});
}

TEST_F(ByProductJournalTest, ARefusedRowRollsTheValidationBack)
{
    ByProductJournal journal(c(), plantWork(c(), P1), recording());
    ASSERT_TRUE(journal.validate(entry(at(2021, 2, 1), "3", {{"I", 1}}), std::nullopt).saved());
    journal.close();
    computed.clear();
    ByProductJournal again(c(), plantWork(c(), P1), recording());
    const QStringList before = byProducts(P1, kPlant);
    // With the refusal armed, the validation that moves the entry fails. The old row and the I|3
    // connection must still be intact afterwards, so the deletion of the former key and the new
    // inserts are undone together.
    refuseRowsOf(13);
    const Validation refused = again.validate(entry(at(2021, 2, 2), "5", {{"I", 2}, {"S", 13}}),
                                              Key{at(2021, 2, 1), QStringLiteral("3")});
    EXPECT_EQ(refused.status, Status::Failed);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("refus de test"))) << refused.message.toStdString();
    EXPECT_EQ(byProducts(P1, kPlant), before);
    EXPECT_EQ(connections(P1, kPlant), QStringList{QStringLiteral("I|3|000000000000")});
    again.close();
    // A validation that was rolled back leaves nothing for closing to compute.
    EXPECT_TRUE(computed.isEmpty());
}

TEST_F(ByProductJournalTest, Twin)
{
    // collectionSystemWork of P1 gives S1. Its journal offers nature 6 as well, and it writes
    // under S1 and type 3, not under the plant.
    ByProductJournal journal(c(), collectionSystemWork(c(), P1), recording());
    EXPECT_EQ(journal.title(), QStringLiteral("Saisie des sous-produits pour le système de collecte S1 - Réseau Fargue"));
    EXPECT_EQ(journal.natures().last(), QStringLiteral("6"));
    ASSERT_TRUE(journal.validate(entry(at(2021, 3, 1), "6", {{"4", 1}, {"C1", 1}, {"T", 1}}, QStringLiteral("STEP01")),
                                 std::nullopt)
                    .saved());
    // Three masses of 1 give a third each, stored rounded as 33.33 on each of the three rows.
    EXPECT_EQ(byProducts(S1, kNetwork), (QStringList{QStringLiteral("2021-03-01|6|4|STEP01|1099|1|33.33"),
                                                     QStringLiteral("2021-03-01|6|C1|000000000000|1099|1|33.33"),
                                                     QStringLiteral("2021-03-01|6|T|000000000000|1099|1|33.33")}));
    EXPECT_TRUE(byProducts(P1, kPlant).isEmpty());
    EXPECT_EQ(journal.readYears(), QList<int>{2021});
    // A fresh collection-system journal offers the saved code. The plant journal of the same P1
    // sees neither that code nor the year.
    const ByProductJournal reopened(c(), collectionSystemWork(c(), P1), recording());
    EXPECT_EQ(reopened.defaultCode(), QStringLiteral("STEP01"));
    const ByProductJournal plant(c(), plantWork(c(), P1), recording());
    EXPECT_TRUE(plant.defaultCode().isEmpty());
    EXPECT_TRUE(plant.readYears().isEmpty());
    journal.remove(at(2021, 3, 1), QStringLiteral("6"));
    EXPECT_TRUE(connections(S1, kNetwork).isEmpty());
    journal.close();
    // Even after a save and a removal, closing the collection-system journal records no
    // computation.
    EXPECT_TRUE(computed.isEmpty());
}
