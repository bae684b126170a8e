// The event journals over PostgreSQL: the plant's, its collection system's
// and a point's, each through add, modify and delete, the table's key
// refusing a second event of a type on a day (with the database's message),
// the checks before writing, the copy over a period and the recomputation
// the journal asks for on closing.

#include "journal/tests/EventDbTest.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::EventDbTest;

namespace {

using Status = EventSave::Status;

// Tests EventJournal for a plant, its collection system and a measurement point, together with the
// free function copyEvent. EventWorksTest runs each shared test once per EventWork. In that suite,
// make() opens the journal under test, stored() reads back the table it writes, work() gives its
// rows' leading columns, and insert() stages rows directly. Saves pass the EventKey of the event
// being modified, or nullopt for a new one, and return an EventSave whose status and message are
// checked. Recomputation is observed through the recordingEvents lines appended to recomputed when
// a journal closes.
QDateTime at(int y, int m, int d)
{
    return db::naiveDateTime(QDate(y, m, d));
}

class EventJournalTest : public EventDbTest {
protected:
    // The rows a list statement gives: "YYYY-MM-DD|type|name".
    static QStringList listed(const JournalList& list, const QString& type = {})
    {
        // The type condition is added to the statement, and TYPE_FILTRE bound, only when a type is
        // asked for. Otherwise the whole selected year is listed.
        db::Query q(c(), list.sql(type.isEmpty() ? QString() : EventJournal::typeCondition()));
        q.bind(list.params());
        if (!type.isEmpty())
            q.bind(QStringLiteral("TYPE_FILTRE"), type);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(QStringLiteral("%1|%2|%3")
                           .arg(q[QStringLiteral("DATE_EV")].toDateTime().date().toString(Qt::ISODate),
                                q[QStringLiteral("TYPE_EV")].toString(), q[QStringLiteral("NOM_EV")].toString()));
        return out;
    }
};

// The same behaviour in the three journals.
class EventWorksTest : public EventJournalTest, public ::testing::WithParamInterface<EventWork> {
protected:
    std::unique_ptr<EventJournal> make()
    {
        // A point journal is opened by the CODE_PTM of DO1; the other two are opened by their
        // EventWork and plant P1.
        if (GetParam() == EventWork::Point)
            return std::make_unique<EventJournal>(c(), point(QStringLiteral("DO1")), recordingEvents());
        return std::make_unique<EventJournal>(c(), GetParam(), QStringLiteral("P1"), recordingEvents());
    }
    // The journal's rows: "<work>|YYYY-MM-DD|type|comment|finality|declass".
    QStringList stored() const
    {
        // Point journals write T_EVT_PTM; the other two write T_EVENEMENT.
        const QStringList all = GetParam() == EventWork::Point ? pointEvents() : events();
        return all;
    }
    // The leading columns of a row of this journal.
    QString work() const
    {
        // Point rows begin with the PMO_CODE alone, while plant and network rows begin with work,
        // kind and loc.
        switch (GetParam()) {
        case EventWork::Plant:
            return QStringLiteral("P1|STEP|3|");
        case EventWork::Network:
            return QStringLiteral("S1|COLL|2|");
        case EventWork::Point:
            break;
        }
        return QStringLiteral("DO1|");
    }
    // Inserts an event of this journal's work directly.
    void insert(const QDate& day, const QString& type, const QString& declass, const QString& finalite = "1")
    {
        // COM_EV is always 'importé' for staged rows. Declass and finality are chosen by the
        // caller.
        db::Params p{{QStringLiteral("D"), db::naiveDateTime(day)},
                     {QStringLiteral("T"), type},
                     {QStringLiteral("X"), declass},
                     {QStringLiteral("F"), finalite},
                     {QStringLiteral("P"), point(QStringLiteral("DO1"))}};
        switch (GetParam()) {
        case EventWork::Plant:
            c().exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV,"
                                    " TYPE_EV, COM_EV, FINALITE, DECLASS_EVT) VALUES ('P1', 'STEP', '3', :D, :T,"
                                    " 'importé', :F, :X)"),
                     p);
            break;
        case EventWork::Network:
            c().exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV,"
                                    " TYPE_EV, COM_EV, FINALITE, DECLASS_EVT) VALUES ('S1', 'COLL', '2', :D, :T,"
                                    " 'importé', :F, :X)"),
                     p);
            break;
        case EventWork::Point:
            c().exec(QStringLiteral("INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV, COM_EV, FINALITE, DECLASS_EVT)"
                                    " VALUES (:P, :D, :T, 'importé', :F, :X)"),
                     p);
            break;
        }
    }
};

// Names each instantiated test after its work, such as Plant.
std::string workName(const ::testing::TestParamInfo<EventWork>& info)
{
    switch (info.param) {
    case EventWork::Plant:
        return "Plant";
    case EventWork::Network:
        return "Network";
    case EventWork::Point:
        break;
    }
    return "Point";
}

} // namespace

// Each TEST_P below runs three times, once per work.
INSTANTIATE_TEST_SUITE_P(Journals, EventWorksTest,
                         ::testing::Values(EventWork::Plant, EventWork::Network, EventWork::Point), workName);

TEST_P(EventWorksTest, AddModifyAndDelete)
{
    auto j = make();
    // An empty journal offers today as its last date.
    EXPECT_EQ(j->lastDate(), QDate::currentDate());
    const QString comment = QStringLiteral("  Orage\nfort ");
    ASSERT_EQ(j->save({QDate(2021, 3, 5), QStringLiteral("E1"), comment}, std::nullopt).status, Status::Saved);
    // The comment is stored as typed, spaces and line break included. The save writes finality 1
    // and declass N.
    EXPECT_EQ(stored(), QStringList{work() + QStringLiteral("2021-03-05|E1|") + comment + QStringLiteral("|1|N")});
    EXPECT_EQ(j->lastDate(), QDate(2021, 3, 5));
    // read takes the date and type of an event and comes back empty when no event has that key, as
    // the check after the move shows.
    const auto read = j->read({at(2021, 3, 5), QStringLiteral("E1")});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->comment, comment);

    // Modifying to another date and type replaces the row, so the old key can no longer be read.
    ASSERT_TRUE(j->save({QDate(2021, 3, 2), QStringLiteral("I1"), QStringLiteral("Travaux")},
                        EventKey{at(2021, 3, 5), QStringLiteral("E1")})
                    .saved());
    EXPECT_EQ(stored(), QStringList{work() + QStringLiteral("2021-03-02|I1|Travaux|1|N")});
    EXPECT_FALSE(j->read({at(2021, 3, 5), QStringLiteral("E1")}));

    j->remove({at(2021, 3, 2), QStringLiteral("I1")});
    EXPECT_TRUE(stored().isEmpty());
    // modified() is true after the removal.
    EXPECT_TRUE(j->modified());
}

TEST_P(EventWorksTest, SameTypeOnTheSameDayRefusedWithTheDatabaseMessage)
{
    auto j = make();
    ASSERT_TRUE(j->save({QDate(2021, 3, 5), QStringLiteral("E1"), QStringLiteral("premier")}, std::nullopt).saved());
    const QStringList before = stored();
    // The span is taken after the first save, so the refused save can be shown not to widen it.
    const ChangeSpan span = j->span();

    // The table's key rejects a second E1 on 2021-03-05. The message starts with the journal's
    // text and then carries the database's, which names pk_t_evt_ptm or pk_t_evenement.
    const EventSave twice = j->save({QDate(2021, 3, 5), QStringLiteral("E1"), QStringLiteral("second")}, std::nullopt);
    EXPECT_EQ(twice.status, Status::Taken);
    EXPECT_TRUE(twice.message.startsWith(QStringLiteral("Un événement de même type existe déjà pour cette date ! (")))
        << twice.message.toStdString();
    EXPECT_TRUE(twice.message.contains(GetParam() == EventWork::Point ? QStringLiteral("pk_t_evt_ptm")
                                                                      : QStringLiteral("pk_t_evenement")))
        << twice.message.toStdString();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(j->span().first(), span.first());
    EXPECT_EQ(j->span().last(), span.last());

    // Another type that day, the same type another day.
    EXPECT_TRUE(j->save({QDate(2021, 3, 5), QStringLiteral("E2"), QString()}, std::nullopt).saved());
    EXPECT_TRUE(j->save({QDate(2021, 3, 6), QStringLiteral("E1"), QString()}, std::nullopt).saved());
    EXPECT_EQ(stored().size(), 3);

    // A modification onto the key of another event is refused; the comment
    // alone changes in place.
    const QStringList three = stored();
    // Both modifications move an event onto a key another event holds: E2 onto E1 on the same day,
    // and 03-06 back onto 03-05. Each is Taken, and the table is unchanged.
    EXPECT_EQ(j->save({QDate(2021, 3, 5), QStringLiteral("E1"), QString()}, EventKey{at(2021, 3, 5), "E2"}).status,
              Status::Taken);
    EXPECT_EQ(j->save({QDate(2021, 3, 5), QStringLiteral("E1"), QString()}, EventKey{at(2021, 3, 6), "E1"}).status,
              Status::Taken);
    EXPECT_EQ(stored(), three);
    // Saving under its own key changes only the comment.
    EXPECT_TRUE(j->save({QDate(2021, 3, 5), QStringLiteral("E2"), QStringLiteral("revu")}, EventKey{at(2021, 3, 5), "E2"})
                    .saved());
    EXPECT_TRUE(stored().contains(work() + QStringLiteral("2021-03-05|E2|revu|1|N")));
}

TEST_P(EventWorksTest, DiscountedEventSavedCountedAgain)
{
    // The staged event has declass O. Saving it again writes N.
    insert(QDate(2020, 7, 1), QStringLiteral("E1"), QStringLiteral("O"));
    auto j = make();
    // lastDate is the staged event's date, the only one in the table.
    EXPECT_EQ(j->lastDate(), QDate(2020, 7, 1));
    ASSERT_TRUE(j->save({QDate(2020, 7, 1), QStringLiteral("E1"), QStringLiteral("revu")}, EventKey{at(2020, 7, 1), "E1"})
                    .saved());
    EXPECT_EQ(stored(), QStringList{work() + QStringLiteral("2020-07-01|E1|revu|1|N")});
}

TEST_P(EventWorksTest, DateAndTypeCheckedBeforeWriting)
{
    auto j = make();
    // 1949-12-31 counts as no date, while 1950-01-01 is accepted, as the last save shows.
    const EventSave early = j->save({QDate(1949, 12, 31), QStringLiteral("E1"), QString()}, std::nullopt);
    EXPECT_EQ(early.status, Status::DateRequired);
    EXPECT_EQ(early.message, QStringLiteral("La date de l'événement doit être renseignée !"));
    const EventSave untyped = j->save({QDate(2020, 1, 1), QString(), QStringLiteral("sans type")}, std::nullopt);
    EXPECT_EQ(untyped.status, Status::TypeRequired);
    EXPECT_EQ(untyped.message, QStringLiteral("Veuillez choisir un type d'événement"));
    EXPECT_TRUE(stored().isEmpty());
    // Refused saves leave the journal unmodified.
    EXPECT_FALSE(j->modified());
    EXPECT_TRUE(j->save({QDate(1950, 1, 1), QStringLiteral("E1"), QString()}, std::nullopt).saved());
}

TEST_P(EventWorksTest, ListsFinalityOneOfKnownTypesByYearAndType)
{
    insert(QDate(2019, 12, 31), QStringLiteral("E1"), QStringLiteral("N"));
    insert(QDate(2020, 1, 1), QStringLiteral("I1"), QStringLiteral("N"));
    insert(QDate(2020, 12, 31), QStringLiteral("E1"), QStringLiteral("N"));
    // This row has finality 2, so it is not listed below.
    insert(QDate(2020, 6, 1), QStringLiteral("E1"), QStringLiteral("N"), QStringLiteral("2"));
    // A type missing from the list: not listed, its year offered.
    insert(QDate(2022, 5, 1), QStringLiteral("ZZ"), QStringLiteral("N"));
    auto j = make();
    // Years come newest first; 2022 comes from the unknown type ZZ alone.
    EXPECT_EQ(j->readYears(), (QList<int>{2022, 2020, 2019}));
    EXPECT_EQ(j->lastDate(), QDate(2022, 5, 1));
    JournalList list = j->list();
    list.setYears(j->readYears());
    // Only finality 1 rows of known types appear, in date order, each with its type's name.
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("2019-12-31|E1|Orage"), QStringLiteral("2020-01-01|I1|Travaux"),
                                         QStringLiteral("2020-12-31|E1|Orage")}));
    list.selectYear(2020);
    EXPECT_EQ(listed(list), (QStringList{QStringLiteral("2020-01-01|I1|Travaux"), QStringLiteral("2020-12-31|E1|Orage")}));
    EXPECT_EQ(listed(list, QStringLiteral("E1")), QStringList{QStringLiteral("2020-12-31|E1|Orage")});
    list.selectYear(2022);
    // 2022 holds only the ZZ event, so its list is empty although the year is offered.
    EXPECT_TRUE(listed(list).isEmpty());
    // readTypes gives the three fixture types, each item reading code|name.
    EXPECT_EQ(j->readTypes().size(), 3);
    EXPECT_EQ(j->readTypes().first().itemText(), QStringLiteral("E1|Orage"));
}

TEST_F(EventJournalTest, Captions)
{
    const EventJournal plant(c(), EventWork::Plant, QStringLiteral("P1"), recordingEvents());
    const EventJournal network(c(), EventWork::Network, QStringLiteral("P1"), recordingEvents());
    const EventJournal pt(c(), point(QStringLiteral("DO1")), recordingEvents());
    // The caption uses Evénement in the singular for 0 and 1 and in the plural from 2. A point
    // journal's caption names the point's label.
    EXPECT_EQ(plant.caption(0), QStringLiteral("Saisie des événements pour la station P1 - Louis Fargue (0 Evénement)"));
    EXPECT_EQ(plant.caption(1), QStringLiteral("Saisie des événements pour la station P1 - Louis Fargue (1 Evénement)"));
    EXPECT_EQ(network.caption(2),
              QStringLiteral("Saisie des événements pour le système de collecte S1 - Réseau Fargue (2 Evénements)"));
    EXPECT_EQ(pt.caption(2), QStringLiteral("Saisie des événements pour le point de mesure Déversoir unitaire (2 Evénements)"));
    // code() of a point journal is the point's collection system, S1.
    EXPECT_EQ(pt.code(), QStringLiteral("S1"));
}

TEST_F(EventJournalTest, SameTypeOnTwoPointsAccepted)
{
    EventJournal first(c(), point(QStringLiteral("DO1")), recordingEvents());
    EventJournal second(c(), point(QStringLiteral("DO2")), recordingEvents());
    // The key is per point, so E1 on the same day is accepted at both DO1 and DO2.
    ASSERT_TRUE(first.save({QDate(2021, 4, 1), QStringLiteral("E1"), QString()}, std::nullopt).saved());
    ASSERT_TRUE(second.save({QDate(2021, 4, 1), QStringLiteral("E1"), QString()}, std::nullopt).saved());
    EXPECT_EQ(pointEvents(), (QStringList{QStringLiteral("DO1|2021-04-01|E1||1|N"),
                                          QStringLiteral("DO2|2021-04-01|E1||1|N")}));
    EXPECT_TRUE(events().isEmpty());
}

// The copy over a period.
namespace {

// A copy source gives the event's work, kind and date, with type E1, comment crue and finality 1
// fixed.
EventCopySource source(const QString& work, const QString& kind, const QDate& day)
{
    return {work, kind, db::naiveDateTime(day), QStringLiteral("E1"), QStringLiteral("crue"), QStringLiteral("1")};
}

} // namespace

TEST_F(EventJournalTest, CopyOntoTheFollowingDays)
{
    exec(QStringLiteral(
        "INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV, FINALITE,"
        " DECLASS_EVT) VALUES ('P1', 'STEP', '3', '2021-03-05', 'E1', 'crue', '1', 'O'),"
        " ('P1', 'STEP', '3', '2021-03-10', 'E1', 'déjà là', '1', 'O'),"
        " ('S1', 'COLL', '2', '2021-03-05', 'E1', 'crue', '1', 'N')"));
    // The proposed end, the next day: one copy, counted.
    ASSERT_TRUE(copyEvent(c(), source("P1", "STEP", QDate(2021, 3, 5)), QDate(2021, 3, 6)).saved());
    EXPECT_EQ(events(), (QStringList{QStringLiteral("P1|STEP|3|2021-03-05|E1|crue|1|O"),
                                     QStringLiteral("P1|STEP|3|2021-03-06|E1|crue|1|N"),
                                     QStringLiteral("P1|STEP|3|2021-03-10|E1|déjà là|1|O"),
                                     QStringLiteral("S1|COLL|2|2021-03-05|E1|crue|1|N")}));

    // Three days on: days +1 to +3; a day holding the type keeps its event.
    ASSERT_TRUE(copyEvent(c(), source("P1", "STEP", QDate(2021, 3, 8)), QDate(2021, 3, 11)).saved());
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_CHAR(DATE_EV, 'MM-DD'), COM_EV, DECLASS_EVT FROM T_EVENEMENT"
                                  " WHERE CODE_OUVR = 'P1' AND DATE_EV > '2021-03-08' ORDER BY 1")),
              (QStringList{QStringLiteral("03-09|crue|N"), QStringLiteral("03-10|déjà là|O"),
                           QStringLiteral("03-11|crue|N")}));

    // A collection-system event is copied under "2".
    ASSERT_TRUE(copyEvent(c(), source("S1", "COLL", QDate(2021, 3, 5)), QDate(2021, 3, 7)).saved());
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_OUVRAGE_LOC, TO_CHAR(DATE_EV, 'MM-DD') FROM T_EVENEMENT"
                                  " WHERE CODE_OUVR = 'S1' ORDER BY 2")),
              (QStringList{QStringLiteral("2|03-05"), QStringLiteral("2|03-06"), QStringLiteral("2|03-07")}));
}

TEST_F(EventJournalTest, CopyRefusedOrFailedWritesNothing)
{
    // The end must be strictly after the start. An equal or earlier end is PeriodInvalid.
    const EventSave same = copyEvent(c(), source("P1", "STEP", QDate(2021, 3, 5)), QDate(2021, 3, 5));
    EXPECT_EQ(same.status, Status::PeriodInvalid);
    EXPECT_EQ(same.message, QStringLiteral("La date de fin doit être strictement supérieure à la date de début"));
    EXPECT_EQ(copyEvent(c(), source("P1", "STEP", QDate(2021, 3, 5)), QDate(2021, 3, 1)).status, Status::PeriodInvalid);

    exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.date_ev = '2021-03-08' THEN RAISE EXCEPTION 'refus de test'; END IF; RETURN NEW;"
                        " END $$;"
                        "CREATE TRIGGER refuse_events BEFORE INSERT ON t_evenement FOR EACH ROW"
                        " EXECUTE FUNCTION refuse_event()"));
    // The trigger refuses 03-08, in the middle of the copied days, so the copy as a whole fails
    // and reports the database's message.
    const EventSave failed = copyEvent(c(), source("P1", "STEP", QDate(2021, 3, 5)), QDate(2021, 3, 10));
    EXPECT_EQ(failed.status, Status::Failed);
    EXPECT_EQ(failed.message, QStringLiteral("Erreur d'enregistrement (refus de test)"));
    // The days before the refused one are not kept either.
    EXPECT_TRUE(events().isEmpty());
}

// The recomputation on closing.
TEST_F(EventJournalTest, PlantRecomputedOverEveryChangedDay)
{
    // Events at opening fall on 02-01 and 06-10; 06-10 is the latest day.
    exec(QStringLiteral(
        "INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV, FINALITE,"
        " DECLASS_EVT) VALUES ('P1', 'STEP', '3', '2021-02-01', 'E1', '', '1', 'N'),"
        " ('P1', 'STEP', '3', '2021-06-10', 'I1', '', '1', 'N')"));
    {
        EventJournal j(c(), EventWork::Plant, QStringLiteral("P1"), recordingEvents());
        j.close();
        EXPECT_TRUE(recomputed.isEmpty()) << "nothing changed";
    }
    {
        // A moved event: its former day too.
        EventJournal j(c(), EventWork::Plant, QStringLiteral("P1"), recordingEvents());
        // E1 moves from 02-01 to 03-15. The recomputation runs from 02-01, the earliest day
        // changed, to 06-10, the latest event day at opening, which lies beyond 03-15.
        ASSERT_TRUE(j.save({QDate(2021, 3, 15), QStringLiteral("E1"), QString()}, EventKey{at(2021, 2, 1), "E1"}).saved());
        j.close();
        EXPECT_EQ(recomputed, QStringList{QStringLiteral("P1 2021-02-01 2021-06-10")});
    }
    recomputed.clear();
    {
        // A copy of an older event: from its first copied day.
        EventJournal j(c(), EventWork::Plant, QStringLiteral("P1"), recordingEvents());
        // copied takes the source day and the end, and copies begin the day after. The range
        // therefore starts on 2020-01-11 and ends on the latest day at opening, 2021-06-10.
        j.copied(QDate(2020, 1, 10), QDate(2020, 1, 12));
        j.close();
        EXPECT_EQ(recomputed, QStringList{QStringLiteral("P1 2020-01-11 2021-06-10")});
    }
    recomputed.clear();
    {
        // An event added then deleted still counts as a change.
        EventJournal j(c(), EventWork::Plant, QStringLiteral("P1"), recordingEvents());
        ASSERT_TRUE(j.save({QDate(2021, 8, 1), QStringLiteral("E1"), QString()}, std::nullopt).saved());
        // The range still covers 08-01 although the event is gone. It starts at 06-10, the latest
        // day at opening.
        j.remove({at(2021, 8, 1), QStringLiteral("E1")});
        j.close();
        EXPECT_EQ(recomputed, QStringList{QStringLiteral("P1 2021-06-10 2021-08-01")});
    }
}

TEST_F(EventJournalTest, NetworkRecomputesThePlantsOfItsCode)
{
    // The latest days at opening.
    exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV,"
                        " FINALITE) VALUES ('S1', 'COLL', '2', '2021-05-02', 'I1', '1')"));
    c().exec(QStringLiteral("INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV, FINALITE) VALUES (:P, '2021-05-03',"
                            " 'I1', '1')"),
             {{QStringLiteral("P"), point(QStringLiteral("DO2"))}});
    {
        // A network save on 05-02 records one line for S1's plants, P1 and P3, with the network
        // flag. The range stops at 05-02, so the point's 05-03 event does not count as the network
        // journal's latest day.
        EventJournal j(c(), EventWork::Network, QStringLiteral("P1"), recordingEvents());
        ASSERT_TRUE(j.save({QDate(2021, 5, 2), QStringLiteral("E1"), QString()}, std::nullopt).saved());
        j.close();
    }
    {
        // The DO2 point journal recomputes the same plants, with the flag, over its own day.
        EventJournal j(c(), point(QStringLiteral("DO2")), recordingEvents());
        ASSERT_TRUE(j.save({QDate(2021, 5, 3), QStringLiteral("E1"), QString()}, std::nullopt).saved());
        j.close();
    }
    EXPECT_EQ(recomputed, (QStringList{QStringLiteral("P1,P3 2021-05-02 2021-05-02 network"),
                                       QStringLiteral("P1,P3 2021-05-03 2021-05-03 network")}));
    recomputed.clear();
    {
        // A point of a collection system no plant carries.
        EventJournal j(c(), point(QStringLiteral("AUTRE")), recordingEvents());
        ASSERT_TRUE(j.save({QDate(2021, 5, 3), QStringLiteral("E1"), QString()}, std::nullopt).saved());
        // AUTRE belongs to S9, which no plant carries, so there is no plant to recompute and
        // closing records nothing.
        EXPECT_TRUE(j.plantsToRecompute().isEmpty());
        j.close();
    }
    {
        // A plant without collection system.
        EventJournal j(c(), EventWork::Network, QStringLiteral("P2"), recordingEvents());
        // P2 has no collection system, so even a copy leaves nothing to recompute.
        j.copied(QDate(2021, 1, 1), QDate(2021, 1, 2));
        j.close();
    }
    EXPECT_TRUE(recomputed.isEmpty());
}

// A new database holds no event type: a save without one says why the type
// list is empty and where types come from.
TEST_P(EventWorksTest, ASaveWithoutTypeOnANewDatabaseSaysNoTypeIsDefinedYet)
{
    // Empties the event types that the fixture inserted.
    exec(QStringLiteral("TRUNCATE l_type_evt"));
    auto j = make();
    EXPECT_TRUE(j->readTypes().isEmpty());
    EXPECT_FALSE(j->anyEventType());
    // The status stays TypeRequired; only the message differs from the one given when types exist.
    const EventSave untyped = j->save({QDate(2020, 1, 1), QString(), QStringLiteral("sans type")}, std::nullopt);
    EXPECT_EQ(untyped.status, Status::TypeRequired);
    EXPECT_EQ(untyped.message,
              QString::fromUtf8("Aucun type d'événement n'est encore défini dans cette base de données : les types "
                                "d'événement arrivent avec la restauration d'une sauvegarde (DUMP) ou la reprise "
                                "d'une base existante."));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(j->modified());
}
