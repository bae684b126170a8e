// The dated comments over PostgreSQL: the years a comment begins or ends,
// the years whose list shows it (its period meets the year), the four checks
// in their order, identical comments kept apart, a refusal of the database
// told with its message.

#include "journal/tests/EventDbTest.h"

#include "journal/core/CommentJournal.h"
#include "platform/db/Query.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::EventDbTest;

namespace {

using Status = CommentSave::Status;

// Tests CommentJournal against the database. A save with code 0 adds a comment, and a non-zero
// code rewrites that comment. Each save returns a CommentSave carrying a status, a message and the
// row's code. listed() runs the journal's list statement directly, and comments() flattens
// T_COMMENTAIRE in code order. The boolean constructor argument chooses the work: false writes
// under plant P1, true under its collection system S1.
class CommentJournalTest : public EventDbTest {
protected:
    // The codes a list statement gives for a year (nothing: every year).
    static QList<int> listed(const CommentJournal& journal, std::optional<int> year)
    {
        // The year choices must be set before a year is selected. The codes come back in the
        // statement's own order, which the cases below rely on.
        JournalList list = journal.list();
        list.setYears({2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024});
        list.selectYear(year);
        db::Query q(c(), list.sql());
        q.bind(list.params());
        q.open();
        QList<int> codes;
        for (q.first(); !q.eof(); q.next())
            codes.append(q[QStringLiteral("CODE_COMMENTAIRE")].toInt());
        return codes;
    }
    static QStringList comments()
    {
        // Each row reads work|kind|loc|start|end|finality|text, with dates as YYYY-MM-DD.
        return rows(QStringLiteral("SELECT CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TO_CHAR(DATE_DEBUT, 'YYYY-MM-DD'),"
                                   " TO_CHAR(DATE_FIN, 'YYYY-MM-DD'), FINALITE, COMMENTAIRE FROM T_COMMENTAIRE"
                                   " ORDER BY CODE_COMMENTAIRE"));
    }
};

} // namespace

TEST_F(CommentJournalTest, PeriodListedInEveryYearItMeets)
{
    CommentJournal j(c(), false, QStringLiteral("P1"));
    const CommentSave long_ = j.save({QDate(2019, 6, 15), QDate(2022, 3, 31), QStringLiteral("Travaux")}, 0);
    ASSERT_TRUE(long_.saved());
    // Edges: a first day on 31 December, a last day on 1 January.
    const int endOfYear = j.save({QDate(2017, 12, 31), QDate(2018, 2, 1), QStringLiteral("a")}, 0).code;
    const int startOfYear = j.save({QDate(2023, 11, 1), QDate(2024, 1, 1), QStringLiteral("b")}, 0).code;
    // Years come newest first, and only where a period starts or ends. 2020 and 2021 lie inside
    // the long period yet are absent.
    EXPECT_EQ(j.readYears(), (QList<int>{2024, 2023, 2022, 2019, 2018, 2017}));

    struct Case {
        std::optional<int> year;
        QList<int> codes;
    };
    // A year lists every comment whose period meets it. The comment running from 2017-12-31 to
    // 2018-02-01 appears in both 2017 and 2018, and the long one appears in 2019 through 2022.
    const Case cases[] = {
        {std::nullopt, {endOfYear, long_.code, startOfYear}},
        {2017, {endOfYear}},
        {2018, {endOfYear}},
        {2019, {long_.code}},
        {2020, {long_.code}},
        {2021, {long_.code}},
        {2022, {long_.code}},
        {2023, {startOfYear}},
        {2024, {startOfYear}},
    };
    // With no year selected, the order follows the start dates rather than the codes. long_ was
    // saved first, yet it sits between the two comments saved after it.
    for (const Case& k : cases)
        EXPECT_EQ(listed(j, k.year), k.codes) << (k.year ? *k.year : 0);
    // lastDate is the latest start, 2023-11-01, not the latest end, 2024-01-01.
    EXPECT_EQ(j.lastDate(), QDate(2023, 11, 1));
}

TEST_F(CommentJournalTest, OnlyTheYearsWhereACommentBeginsOrEnds)
{
    CommentJournal j(c(), false, QStringLiteral("P1"));
    // With no comments, lastDate falls back to today.
    EXPECT_EQ(j.lastDate(), QDate::currentDate());
    ASSERT_TRUE(j.save({QDate(2019, 6, 15), QDate(2022, 3, 31), QStringLiteral("Travaux")}, 0).saved());
    EXPECT_EQ(j.readYears(), (QList<int>{2022, 2019}));
}

TEST_F(CommentJournalTest, ChecksInTheirOrder)
{
    CommentJournal j(c(), false, QStringLiteral("P1"));
    struct Case {
        Comment comment;
        Status status;
        const char* message;
    };
    // Each case fails only the check it names, which proves the order. 1949-12-31 counts as no
    // first date. A first of 1950-01-01 with a last of 1949-12-31 is caught as a missing last
    // date, before the first-after-last check. A text of only blanks and line breaks counts as
    // empty.
    const Case cases[] = {
        {{QDate(1949, 12, 31), QDate(1949, 12, 1), QString()}, Status::FirstRequired,
         "La date de début doit être renseignée !"},
        {{QDate(1950, 1, 1), QDate(1949, 12, 31), QString()}, Status::LastRequired,
         "La date de fin doit être renseignée !"},
        {{QDate(2020, 1, 2), QDate(2020, 1, 1), QString()}, Status::FirstAfterLast,
         "La date de début doit être inférieure ou égale à la date de fin !"},
        {{QDate(2020, 1, 1), QDate(2020, 1, 1), QStringLiteral("  \n\t \r\n ")}, Status::TextRequired,
         "Veuillez saisir un commentaire !"},
    };
    for (const Case& k : cases) {
        const CommentSave s = j.save(k.comment, 0);
        EXPECT_EQ(s.status, k.status) << k.message;
        EXPECT_EQ(s.message, QString::fromUtf8(k.message));
    }
    EXPECT_TRUE(comments().isEmpty());

    // The first accepted day, a period of one day, the text as typed.
    ASSERT_TRUE(j.save({QDate(1950, 1, 1), QDate(1950, 1, 1), QStringLiteral("\n  Début\n")}, 0).saved());
    // The comment is stored under plant P1 with kind STEP, loc 3 and finality 1. The text keeps
    // its leading line break and spaces.
    EXPECT_EQ(comments(), QStringList{QStringLiteral("P1|STEP|3|1950-01-01|1950-01-01|1|\n  Début\n")});
}

TEST_F(CommentJournalTest, IdenticalCommentsKeptModifiedAndDeleted)
{
    CommentJournal j(c(), true, QStringLiteral("P1"));
    // caption takes a count: 0 gives the singular Commentaire, and 2 gives the plural further
    // down.
    EXPECT_EQ(j.caption(0),
              QStringLiteral("Saisie des commentaires pour le système de collecte S1 - Réseau Fargue (0 Commentaire)"));
    const Comment same{QDate(2021, 1, 1), QDate(2021, 1, 31), QStringLiteral("Curage")};
    // Identical content is not merged: each save with code 0 inserts a new row with a higher code.
    const int first = j.save(same, 0).code;
    const int second = j.save(same, 0).code;
    EXPECT_GT(second, first);
    EXPECT_EQ(comments(), (QStringList{QStringLiteral("S1|COLL|2|2021-01-01|2021-01-31|1|Curage"),
                                       QStringLiteral("S1|COLL|2|2021-01-01|2021-01-31|1|Curage")}));

    // Saving with first's code rewrites that row in place and returns the same code.
    const CommentSave changed = j.save({QDate(2021, 2, 1), QDate(2021, 2, 3), QStringLiteral("Revu")}, first);
    ASSERT_TRUE(changed.saved());
    EXPECT_EQ(changed.code, first);
    ASSERT_TRUE(j.read(first));
    EXPECT_EQ(j.read(first)->text, QStringLiteral("Revu"));
    j.remove(second);
    EXPECT_EQ(comments(), QStringList{QStringLiteral("S1|COLL|2|2021-02-01|2021-02-03|1|Revu")});

    // The plant's journal sees none of S1's comments.
    const CommentJournal plant(c(), false, QStringLiteral("P1"));
    EXPECT_EQ(plant.caption(2), QStringLiteral("Saisie des commentaires pour la station P1 - Louis Fargue (2 Commentaires)"));
    EXPECT_TRUE(plant.readYears().isEmpty());
}

TEST_F(CommentJournalTest, RefusalToldWithTheDatabaseMessage)
{
    CommentJournal j(c(), false, QStringLiteral("P1"));
    // The trigger raises only on that text. The save then reports Failed, with the database's
    // message wrapped in Erreur d'enregistrement, and writes nothing.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_comment() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.commentaire = 'refusé' THEN RAISE EXCEPTION 'refus de test'; END IF; RETURN NEW;"
                        " END $$;"
                        "CREATE TRIGGER refuse_comments BEFORE INSERT OR UPDATE ON t_commentaire FOR EACH ROW"
                        " EXECUTE FUNCTION refuse_comment()"));
    const CommentSave failed = j.save({QDate(2021, 1, 1), QDate(2021, 1, 2), QStringLiteral("refusé")}, 0);
    EXPECT_EQ(failed.status, Status::Failed);
    EXPECT_EQ(failed.message, QStringLiteral("Erreur d'enregistrement (refus de test)"));
    EXPECT_TRUE(comments().isEmpty());

    // Only a unique rule is told as a period already taken.
    exec(QStringLiteral("CREATE UNIQUE INDEX test_one_comment_per_period ON t_commentaire (code_ouvrage, date_debut)"));
    ASSERT_TRUE(j.save({QDate(2021, 1, 1), QDate(2021, 1, 2), QStringLiteral("premier")}, 0).saved());
    const CommentSave taken = j.save({QDate(2021, 1, 1), QDate(2021, 1, 5), QStringLiteral("second")}, 0);
    EXPECT_EQ(taken.status, Status::Taken);
    EXPECT_TRUE(taken.message.startsWith(QStringLiteral("Un commentaire existe déjà pour cette période ! (")))
        << taken.message.toStdString();
    EXPECT_EQ(comments().size(), 1);
}
