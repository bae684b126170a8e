// The reuse volumes over PostgreSQL: a year replaced, moved and deleted, an
// occupied year refused before anything is deleted, a row of another use
// left by a modification.

#include "journal/tests/JournalDbTest.h"

#include "journal/core/ReuseJournal.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::JournalDbTest;

namespace {

using Status = Validation::Status;

class ReuseJournalTest : public JournalDbTest {
protected:
    static QStringList reuse()
    {
        return rows(QStringLiteral("SELECT S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, ANNEE, TYPE_REUT, VALEUR_REUT"
                                   " FROM T_REUT ORDER BY S_ID, ANNEE, TYPE_REUT"));
    }
};

} // namespace

TEST_F(ReuseJournalTest, ReplaceMoveAndDelete)
{
    ReuseJournal journal(c(), QStringLiteral("P1"));
    EXPECT_EQ(journal.title(), QStringLiteral("Saisie des reut pour la station P1 - Louis Fargue"));
    EXPECT_EQ(journal.validate(2021, {}, std::nullopt).status, Status::NoValue);
    ASSERT_TRUE(journal.validate(2021, {100, 0, 2.5, 0, 0, 7}, std::nullopt).saved());
    EXPECT_EQ(reuse(), (QStringList{QStringLiteral("P1|STEP|3|2021|AGRI|100"), QStringLiteral("P1|STEP|3|2021|AUTR|7"),
                                    QStringLiteral("P1|STEP|3|2021|GOLF|2.5")}));
    const ReuseVolumes shown = journal.readYear(2021);
    EXPECT_EQ(shown, (ReuseVolumes{100, 0, 2.5, 0, 0, 7}));

    // The year again: a use set to 0 loses its row.
    ASSERT_TRUE(journal.validate(2021, {0, 50, 2.5, 0, 0, 0}, 2021).saved());
    EXPECT_EQ(reuse(), (QStringList{QStringLiteral("P1|STEP|3|2021|ARRO|50"), QStringLiteral("P1|STEP|3|2021|GOLF|2.5")}));

    // Another plant's year and an occupied year.
    exec(QStringLiteral("INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT)"
                        " VALUES ('P2', 'STEP', '3', 'AGRI', 2022, 1), ('P1', 'STEP', '3', 'AGRI', 2019, 3)"));
    EXPECT_EQ(journal.readYears(), (QList<int>{2021, 2019}));
    const QStringList before = reuse();
    const Validation taken = journal.validate(2019, {1, 0, 0, 0, 0, 0}, 2021);
    EXPECT_EQ(taken.status, Status::KeyTaken);
    EXPECT_EQ(taken.message, QStringLiteral("Il existe déjà des enregistrements pour cette date"));
    EXPECT_EQ(journal.validate(2021, {1, 0, 0, 0, 0, 0}, std::nullopt).status, Status::KeyTaken);
    EXPECT_EQ(reuse(), before);

    // Moved to a free year: nothing stays under the former one.
    ASSERT_TRUE(journal.validate(2022, {0, 50, 0, 0, 0, 0}, 2021).saved());
    EXPECT_EQ(reuse(), (QStringList{QStringLiteral("P1|STEP|3|2019|AGRI|3"), QStringLiteral("P1|STEP|3|2022|ARRO|50"),
                                    QStringLiteral("P2|STEP|3|2022|AGRI|1")}));

    journal.remove(2022);
    EXPECT_EQ(reuse(), (QStringList{QStringLiteral("P1|STEP|3|2019|AGRI|3"), QStringLiteral("P2|STEP|3|2022|AGRI|1")}));
    EXPECT_EQ(journal.readYears(), QList<int>{2019});
}

// A row of a use the window does not show stays through a modification;
// deleting the year removes it.
TEST_F(ReuseJournalTest, AnotherUseStays)
{
    exec(QStringLiteral("INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT)"
                        " VALUES ('P1', 'STEP', '3', 'XXXX', 2020, 9), ('P1', 'STEP', '3', 'INDU', 2020, 4)"));
    ReuseJournal journal(c(), QStringLiteral("P1"));
    EXPECT_EQ(journal.readYear(2020), (ReuseVolumes{0, 0, 0, 4, 0, 0}));
    ASSERT_TRUE(journal.validate(2020, {0, 0, 0, 0, 8, 0}, 2020).saved());
    EXPECT_EQ(reuse(), (QStringList{QStringLiteral("P1|STEP|3|2020|NATU|8"), QStringLiteral("P1|STEP|3|2020|XXXX|9")}));
    journal.remove(2020);
    EXPECT_TRUE(reuse().isEmpty());
}
