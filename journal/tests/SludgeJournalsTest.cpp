// The dated and yearly sludge journals over PostgreSQL, for a plant and for
// its collection system: adding, modifying (moving the date or the year),
// an occupied key refused before anything is deleted, deleting; what a
// modification leaves of other kinds; a refusal by the database rolling the
// whole validation back; the work on closing.

#include "journal/tests/JournalDbTest.h"

#include "journal/core/SludgeJournals.h"

#include "platform/db/Value.h"

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::JournalDbTest;

namespace {

// What the user typed on a line: mass (t), dryness (%), volume (m3),
// concentration (g/l), receiving code.
struct Typed {
    // Numbers left out default to 0 and the receiving code defaults to empty, so {"U", 1, 100} is
    // 1 t at 100 % with no code.
    Typed(const char* k, double m = 0, double s = 0, double v = 0, double c = 0, QString receiving = {})
        : kind(k), masse(m), siccite(s), volume(v), concentration(c), code(std::move(receiving))
    {
    }
    // Kind code as listed in kDatedSludgeKinds, used by dated() to find the line's slot.
    const char* kind;
    double masse, siccite, volume, concentration;
    QString code;
};

// Linear search over the kinds by code. An unknown code records a non-fatal failure and returns 0,
// so the caller still indexes a valid slot and the test carries on.
template <std::size_t N>
std::size_t indexOf(const std::array<DestinationKind, N>& kinds, const char* code)
{
    for (std::size_t i = 0; i < N; ++i)
        if (QLatin1String(kinds[i].code) == QLatin1String(code))
            return i;
    ADD_FAILURE() << "no kind " << code;
    return 0;
}

// Starts from value-initialised lines, so every kind not named stays at zero. Each Typed fills the
// slot of its kind, and a kind named twice keeps its last entry.
DatedLines dated(std::initializer_list<Typed> typed)
{
    DatedLines lines{};
    for (const Typed& t : typed) {
        DatedLine& l = lines[indexOf(kDatedSludgeKinds, t.kind)];
        l.masse = t.masse;
        l.siccite = t.siccite;
        l.volume = t.volume;
        l.concentration = t.concentration;
        l.code = t.code;
    }
    return lines;
}

// Each tuple is (kind, dry matter, code); only those two fields of the kind's slot are set, and
// the rest stay zero.
YearlyLines yearly(std::initializer_list<std::tuple<const char*, double, QString>> typed)
{
    YearlyLines lines{};
    for (const auto& [kind, ms, code] : typed) {
        YearlyLine& l = lines[indexOf(kYearlySludgeKinds, kind)];
        l.matiereSeche = ms;
        l.code = code;
    }
    return lines;
}

// Builds dates the way the journals take them, through db::naiveDateTime, so the assertions
// compare against the same values the journals read and write.
QDateTime at(int y, int m, int d)
{
    return db::naiveDateTime(QDate(y, m, d));
}

const QString P1 = QStringLiteral("P1");
const QString S1 = QStringLiteral("S1");
// Work types given to the row helpers: rows of the plant P1 go with kPlant, and rows of its
// collection system S1 go with kNetwork.
const QString kPlant = QStringLiteral("4");
const QString kNetwork = QStringLiteral("3");
// Period selectors for the row helper; kYearly matches the PERIODE '365' that the imported yearly
// rows below carry.
const QString kDated = QStringLiteral("1");
const QString kYearly = QStringLiteral("365");

using Status = Validation::Status;

class SludgeJournalsTest : public JournalDbTest {};

} // namespace

TEST_F(SludgeJournalsTest, DatedAddModifyAndDelete)
{
    // The recording() passed in is what the later `computed` checks read.
    DatedSludgeJournal journal(c(), plantWork(c(), P1), recording());
    EXPECT_EQ(journal.title(), QStringLiteral("Saisie des boues pour la station P1 - Louis Fargue"));
    // 10 m3 at 20 g/l and 2 t at 25 % to a plant: 0,70 t; 1 t at 50 % spread.
    const Validation added = journal.validate(
        at(2021, 3, 1), dated({{"4", 2, 25, 10, 20, QStringLiteral(" STEP01 ")}, {"U", 1, 50, 0, 0, QStringLiteral("X")}}),
        std::nullopt);
    ASSERT_TRUE(added.saved()) << added.message.toStdString();
    // The shares come from the two dry-matter figures 0.7 and 0.5: 0.7 / 1.2 = 58.33 % and 0.5 /
    // 1.2 = 41.67 %. " STEP01 " is stored trimmed, and the "X" typed for U is not kept.
    EXPECT_EQ(sludge(P1, kPlant, kDated), (QStringList{QStringLiteral("2021-03-01|4|STEP01|0.7|58.33|O"),
                                                      QStringLiteral("2021-03-01|U|000000000000|0.5|41.67|O")}));
    // The typed mass, dryness, volume and concentration are kept beside the computed dry matter;
    // DATE_FIN stays empty.
    EXPECT_EQ(row(QStringLiteral("SELECT MASSE, SICCITE, VOLUME, CONCENTRATION, PROPORTION_S, PROPORTION_L, ETAT,"
                                 " DATE_FIN FROM T_DEST_BOUES WHERE MS = 0.7")),
              (QMap<QString, QString>{{QStringLiteral("MASSE"), QStringLiteral("2")},
                                      {QStringLiteral("SICCITE"), QStringLiteral("25")},
                                      {QStringLiteral("VOLUME"), QStringLiteral("10")},
                                      {QStringLiteral("CONCENTRATION"), QStringLiteral("20")},
                                      {QStringLiteral("PROPORTION_S"), QStringLiteral("11.11")},
                                      {QStringLiteral("PROPORTION_L"), QStringLiteral("83.33")},
                                      {QStringLiteral("ETAT"), QStringLiteral("1")},
                                      {QStringLiteral("DATE_FIN"), QStringLiteral("∅")}}));
    EXPECT_EQ(journal.readYears(), QList<int>{2021});
    const DatedLines shown = journal.readDate(at(2021, 3, 1));
    // Slot 1 is the "4" kind, the only line that carried STEP01.
    EXPECT_EQ(shown[1].code, QStringLiteral("STEP01"));
    EXPECT_DOUBLE_EQ(shown[1].proportionLiquide, 83.33);
    EXPECT_TRUE(shown[7].code.isEmpty()); // "U" names no works
    // The defaults now offer the last code typed for the "4" kind.
    EXPECT_EQ(journal.defaults()[1], QStringLiteral("STEP01"));

    // Moved to another day with one destination: nothing stays at the former
    // date, and the plant's connection, now unused, goes.
    ASSERT_TRUE(journal.validate(at(2021, 4, 2), dated({{"U", 2, 100}}), at(2021, 3, 1)).saved());
    // The move writes at the new day and removes everything at 2021-03-01.
    EXPECT_EQ(sludge(P1, kPlant, kDated), QStringList{QStringLiteral("2021-04-02|U|000000000000|2|100|O")});
    // With the "4" line gone, only U's connection remains.
    EXPECT_EQ(connections(P1, kPlant), QStringList{QStringLiteral("U|2|000000000000")});

    // Another entry; moving the first onto its day is refused before
    // anything is deleted; keeping its own day is always allowed.
    ASSERT_TRUE(journal.validate(at(2021, 5, 1), dated({{"I", 1, 100}}), std::nullopt).saved());
    // Kept so the check after the refusal can show nothing was deleted.
    const QStringList before = sludge(P1, kPlant, kDated);
    const Validation taken = journal.validate(at(2021, 5, 1), dated({{"U", 3, 100}}), at(2021, 4, 2));
    EXPECT_EQ(taken.status, Status::KeyTaken);
    EXPECT_EQ(taken.message, QStringLiteral("Il existe déjà des enregistrements pour cette date"));
    EXPECT_EQ(sludge(P1, kPlant, kDated), before);
    // A new entry, with no former date, on a day that is already occupied is refused too.
    EXPECT_EQ(journal.validate(at(2021, 4, 2), dated({{"U", 3, 100}}), std::nullopt).status, Status::KeyTaken);
    // Rewriting the same day over its own rows is saved.
    EXPECT_TRUE(journal.validate(at(2021, 4, 2), dated({{"U", 3, 100}}), at(2021, 4, 2)).saved());

    journal.remove(at(2021, 5, 1));
    // Only the 2021-05-01 entry is deleted; the 2021-04-02 rows, rewritten with 3 t, stay.
    EXPECT_EQ(sludge(P1, kPlant, kDated), QStringList{QStringLiteral("2021-04-02|U|000000000000|3|100|O")});
    EXPECT_EQ(connections(P1, kPlant), QStringList{QStringLiteral("U|2|000000000000")});

    journal.close();
    // The recorded span runs from the earliest to the latest year touched, here 2021 to 2021.
    EXPECT_EQ(computed, QStringList{QStringLiteral("MS P1 2021 2021")});
}

TEST_F(SludgeJournalsTest, DatedChecks)
{
    DatedSludgeJournal journal(c(), plantWork(c(), P1), recording());
    // No line filled at all is refused as NoValue with its own message.
    const Validation empty = journal.validate(at(2021, 1, 1), dated({}), std::nullopt);
    EXPECT_EQ(empty.status, Status::NoValue);
    EXPECT_EQ(empty.message, QStringLiteral("Vous devez saisir au moins une valeur"));
    // A mass with a dryness of 0 has no dry matter.
    EXPECT_EQ(journal.validate(at(2021, 1, 1), dated({{"S", 5, 0}}), std::nullopt).status, Status::NoValue);
    // A code made only of spaces counts as missing for the "4" kind.
    const Validation code = journal.validate(at(2021, 1, 1), dated({{"4", 5, 10, 0, 0, QStringLiteral("   ")}}),
                                             std::nullopt);
    EXPECT_EQ(code.status, Status::CodeRequired);
    EXPECT_EQ(code.message, QStringLiteral("Le code de la station est obligatoire"));
    // None of the refused validations wrote a row or a connection.
    EXPECT_TRUE(sludge(P1, kPlant, kDated).isEmpty());
    EXPECT_TRUE(connections(P1, kPlant).isEmpty());
    journal.close();
    // With nothing saved, closing records no recomputation.
    EXPECT_TRUE(computed.isEmpty());
}

// A new entry has no former date: nothing is deleted at 30 December 1899.
TEST_F(SludgeJournalsTest, ANewEntryDeletesNothing)
{
    // An imported connection for I, with its row dated 1899-12-30 and marked 'N'.
    const int imported = connection(P1, kPlant, QStringLiteral("I"), QStringLiteral("2"));
    exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MS, SAISIE) VALUES"
                        " (%1, '1899-12-30', 4, 'N')")
             .arg(imported));
    DatedSludgeJournal journal(c(), plantWork(c(), P1), recording());
    ASSERT_TRUE(journal.validate(at(2021, 1, 5), dated({{"I", 1, 100}}), std::nullopt).saved());
    // The imported row is still there beside the new one; its share of 0 is left as it was.
    EXPECT_EQ(sludge(P1, kPlant, kDated), (QStringList{QStringLiteral("1899-12-30|I|000000000000|4|0|N"),
                                                      QStringLiteral("2021-01-05|I|000000000000|1|100|O")}));
}

// A modification replaces what the entry group showed, the window's kinds;
// a row of another kind at that date stays. Deleting the date removes
// everything, imported rows included.
TEST_F(SludgeJournalsTest, DatedModificationKeepsOtherKinds)
{
    const int compost = connection(P1, kPlant, QStringLiteral("C"), QStringLiteral("2"));
    const int incineration = connection(P1, kPlant, QStringLiteral("I"), QStringLiteral("2"), QStringLiteral("INC"));
    exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MS, SAISIE) VALUES"
                        " (%1, '2020-06-01', 7, 'N'), (%2, '2020-06-01', 2, 'N')")
             .arg(compost)
             .arg(incineration));
    DatedSludgeJournal journal(c(), plantWork(c(), P1), recording());
    const DatedLines shown = journal.readDate(at(2020, 6, 1));
    EXPECT_DOUBLE_EQ(shown[indexOf(kDatedSludgeKinds, "I")].matiereSeche, 2);
    EXPECT_EQ(shown[indexOf(kDatedSludgeKinds, "I")].code, QStringLiteral("INC"));

    // Saving S at the same date replaces I, which the window shows, and keeps C.
    ASSERT_TRUE(journal.validate(at(2020, 6, 1), dated({{"S", 3, 100}}), at(2020, 6, 1)).saved());
    // The kept C row remains imported with a share of 0; the S row is the only one saved.
    EXPECT_EQ(sludge(P1, kPlant, kDated), (QStringList{QStringLiteral("2020-06-01|C|000000000000|7|0|N"),
                                                      QStringLiteral("2020-06-01|S|000000000000|3|100|O")}));
    // The incineration's connection lost its row.
    EXPECT_EQ(connections(P1, kPlant),
              (QStringList{QStringLiteral("C|2|000000000000"), QStringLiteral("S|2|000000000000")}));

    // Removing by date ignores kind and origin, so C goes as well.
    journal.remove(at(2020, 6, 1));
    EXPECT_TRUE(sludge(P1, kPlant, kDated).isEmpty());
    EXPECT_TRUE(connections(P1, kPlant).isEmpty());
}

// A row refused by the database rolls the whole validation back: the former
// rows, the connections and the defaults stay, nothing is recomputed.
TEST_F(SludgeJournalsTest, ARefusedRowRollsTheValidationBack)
{
    DatedSludgeJournal journal(c(), plantWork(c(), P1), recording());
    // The first save sets INC as I's default; the journal is then closed and `computed` cleared,
    // so the later checks see only the second journal's work.
    ASSERT_TRUE(journal.validate(at(2021, 2, 1), dated({{"I", 1, 100, 0, 0, QStringLiteral("INC")}}), std::nullopt)
                    .saved());
    journal.close();
    computed.clear();
    DatedSludgeJournal again(c(), plantWork(c(), P1), recording());
    const QStringList rowsBefore = sludge(P1, kPlant, kDated);
    const QStringList connectionsBefore = connections(P1, kPlant);
    refuseRowsOf(13);
    const Validation refused = again.validate(
        at(2022, 2, 1),
        dated({{"I", 2, 100, 0, 0, QStringLiteral("NEW")}, {"S", 13, 100, 0, 0, QStringLiteral("DECH")}}),
        at(2021, 2, 1));
    EXPECT_EQ(refused.status, Status::Failed);
    // The message starts with the fixed prefix and carries the database's own text.
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Erreur d'enregistrement ("))) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("refus de test"))) << refused.message.toStdString();
    EXPECT_EQ(sludge(P1, kPlant, kDated), rowsBefore);
    EXPECT_EQ(connections(P1, kPlant), connectionsBefore);
    EXPECT_EQ(again.defaults()[indexOf(kDatedSludgeKinds, "I")], QStringLiteral("INC"));
    EXPECT_TRUE(c().scalar(QStringLiteral("SELECT 1")).isValid()); // the connection is usable
    again.close();
    // A failed validation leaves nothing to recompute on close.
    EXPECT_TRUE(computed.isEmpty());
}

// The collection system's window writes its own connections ("3", SY_SANDRE)
// and never the plant's, and recomputes nothing.
TEST_F(SludgeJournalsTest, DatedTwin)
{
    // The same dated journal, but over P1's collection system S1.
    DatedSludgeJournal journal(c(), collectionSystemWork(c(), P1), recording());
    EXPECT_EQ(journal.title(), QStringLiteral("Saisie des boues pour le système de collecte S1 - Réseau Fargue"));
    ASSERT_TRUE(journal.validate(at(2021, 3, 1), dated({{"4", 1, 100, 0, 0, QStringLiteral("STEP01")},
                                                        {"T", 1, 100, 0, 0, QStringLiteral(" TR ")}}),
                                 std::nullopt)
                    .saved());
    // Both codes are kept trimmed, and the two 1 t lines split 50 / 50.
    EXPECT_EQ(sludge(S1, kNetwork, kDated), (QStringList{QStringLiteral("2021-03-01|4|STEP01|1|50|O"),
                                                        QStringLiteral("2021-03-01|T|TR|1|50|O")}));
    // Every connection written has S1 and type 3 as its upstream work.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT FROM T_CONNEXION")),
              QStringList{QStringLiteral("S1|3")});
    ASSERT_TRUE(journal.validate(at(2020, 3, 1), dated({{"U", 1, 100}}), at(2021, 3, 1)).saved());
    journal.remove(at(2020, 3, 1));
    // Moving then removing the entry leaves S1 with no connection.
    EXPECT_TRUE(connections(S1, kNetwork).isEmpty());
    journal.close();
    // The collection system's journal records no recomputation on close.
    EXPECT_TRUE(computed.isEmpty());
}

// The span recomputed on closing takes the former date of a moved entry.
TEST_F(SludgeJournalsTest, DatedSpanTakesTheFormerDate)
{
    // The first journal is never closed, so only the second one's span is recorded.
    DatedSludgeJournal first(c(), plantWork(c(), P1), recording());
    ASSERT_TRUE(first.validate(at(2018, 7, 1), dated({{"U", 1, 100}}), std::nullopt).saved());
    DatedSludgeJournal journal(c(), plantWork(c(), P1), recording());
    ASSERT_TRUE(journal.validate(at(2020, 7, 1), dated({{"U", 1, 100}}), at(2018, 7, 1)).saved());
    journal.close();
    // The span covers the former date's year, 2018, and the new date's, 2020.
    EXPECT_EQ(computed, QStringList{QStringLiteral("MS P1 2018 2020")});
}

TEST_F(SludgeJournalsTest, YearlyAddModifyAndDelete)
{
    // The yearly journal stores a year's lines under 31 December of that year.
    YearlySludgeJournal journal(c(), plantWork(c(), P1), recording());
    const Validation added = journal.validate(
        2019, yearly({{"4", 1, QStringLiteral("STEP01")}, {"C1", 1, QString()}, {"I", 1, QStringLiteral("INC")}}),
        std::nullopt);
    ASSERT_TRUE(added.saved()) << added.message.toStdString();
    // Three lines of 1 t each get 33.33 % apiece; C1 was typed with no code.
    EXPECT_EQ(sludge(P1, kPlant, kYearly), (QStringList{QStringLiteral("2019-12-31|4|STEP01|1|33.33|O"),
                                                       QStringLiteral("2019-12-31|C1|000000000000|1|33.33|O"),
                                                       QStringLiteral("2019-12-31|I|INC|1|33.33|O")}));
    // A yearly row carries only dry matter and its share; mass, volume, solid share and dryness
    // are stored as 0.
    EXPECT_EQ(row(QStringLiteral("SELECT MASSE, VOLUME, PROPORTION_S, SICCITE FROM T_DEST_BOUES LIMIT 1")),
              (QMap<QString, QString>{{QStringLiteral("MASSE"), QStringLiteral("0")},
                                      {QStringLiteral("VOLUME"), QStringLiteral("0")},
                                      {QStringLiteral("PROPORTION_S"), QStringLiteral("0")},
                                      {QStringLiteral("SICCITE"), QStringLiteral("0")}}));
    const YearlyRows shown = journal.readYear(2019);
    // present marks which kinds hold a row in that year; kind S has none.
    EXPECT_TRUE(shown.present[0]);
    EXPECT_FALSE(shown.present[indexOf(kYearlySludgeKinds, "S")]);
    EXPECT_EQ(shown.lines[0].code, QStringLiteral("STEP01"));
    EXPECT_TRUE(shown.lines[1].code.isEmpty());
    EXPECT_DOUBLE_EQ(shown.lines[2].proportion, 33.33);

    // A year holding an imported total of another kind is taken.
    const int imported = connection(P1, kPlant, QStringLiteral("S"), QStringLiteral("2"));
    exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MS, SAISIE, PERIODE) VALUES"
                        " (%1, '2020-12-31', 9, 'N', '365')")
             .arg(imported));
    const QStringList before = sludge(P1, kPlant, kYearly);
    // 2020 is taken for a new year as well as for moving 2019 onto it; nothing changes.
    EXPECT_EQ(journal.validate(2020, yearly({{"U", 2, QString()}}), std::nullopt).status, Status::KeyTaken);
    EXPECT_EQ(journal.validate(2020, yearly({{"U", 2, QString()}}), 2019).status, Status::KeyTaken);
    EXPECT_EQ(sludge(P1, kPlant, kYearly), before);

    // Moved to a free year: the former year's rows and connections go.
    ASSERT_TRUE(journal.validate(2021, yearly({{"U", 2, QString()}, {"EF", 2, QStringLiteral("FOR")}}), 2019).saved());
    EXPECT_EQ(sludge(P1, kPlant, kYearly), (QStringList{QStringLiteral("2020-12-31|S|000000000000|9|0|N"),
                                                       QStringLiteral("2021-12-31|EF|FOR|2|50|O"),
                                                       QStringLiteral("2021-12-31|U|000000000000|2|50|O")}));
    EXPECT_EQ(connections(P1, kPlant), (QStringList{QStringLiteral("S|2|000000000000"),
                                                    QStringLiteral("U|2|000000000000"), QStringLiteral("EF|2|FOR")}));
    // Years are listed newest first and include the imported 2020.
    EXPECT_EQ(journal.readYears(), (QList<int>{2021, 2020}));

    // Deleting the imported year's date removes it whatever its origin.
    journal.remove(at(2020, 12, 31));
    EXPECT_EQ(journal.readYears(), QList<int>{2021});
    journal.close();
    // The recorded span covers the former year 2019 up to 2021.
    EXPECT_EQ(computed, QStringList{QStringLiteral("MS P1 2019 2021")});
}

// A yearly row on another day than 31 December is listed and deleted by
// its own date; the entry group and the free-year test look at 31 December.
TEST_F(SludgeJournalsTest, YearlyRowOnAnotherDay)
{
    // An imported yearly row on 30 June 2018, not on 31 December.
    const int imported = connection(P1, kPlant, QStringLiteral("I"), QStringLiteral("2"));
    exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MS, SAISIE, PERIODE) VALUES"
                        " (%1, '2018-06-30', 4, 'N', '365')")
             .arg(imported));
    YearlySludgeJournal journal(c(), plantWork(c(), P1), recording());
    // The year list still shows 2018 from that row.
    EXPECT_EQ(journal.readYears(), QList<int>{2018});
    // readYear looks only at 31 December, so the June row is not shown.
    EXPECT_FALSE(journal.readYear(2018).present[indexOf(kYearlySludgeKinds, "I")]);
    // 2018 counts as free, because the free-year test also looks only at 31 December.
    ASSERT_TRUE(journal.validate(2018, yearly({{"U", 1, QString()}}), std::nullopt).saved());
    // Removing by the June date leaves the saved 31 December row alone.
    journal.remove(at(2018, 6, 30));
    EXPECT_EQ(sludge(P1, kPlant, kYearly), QStringList{QStringLiteral("2018-12-31|U|000000000000|1|100|O")});
}

TEST_F(SludgeJournalsTest, YearlyChecksAndTwin)
{
    // The yearly journal over P1's collection system, S1.
    YearlySludgeJournal journal(c(), collectionSystemWork(c(), P1), recording());
    EXPECT_EQ(journal.validate(2019, yearly({}), std::nullopt).status, Status::NoValue);
    // A "4" line without a code is refused as CodeRequired.
    EXPECT_EQ(journal.validate(2019, yearly({{"4", 1, QString()}}), std::nullopt).status, Status::CodeRequired);
    ASSERT_TRUE(journal.validate(2019, yearly({{"4", 2, QStringLiteral("STEP01")}, {"S", 1, QString()}}),
                                 std::nullopt)
                    .saved());
    // 2 t and 1 t give 2 / 3 = 66.67 % and 1 / 3 = 33.33 %.
    EXPECT_EQ(sludge(S1, kNetwork, kYearly), (QStringList{QStringLiteral("2019-12-31|4|STEP01|2|66.67|O"),
                                                         QStringLiteral("2019-12-31|S|000000000000|1|33.33|O")}));
    // Nothing is written under the plant.
    EXPECT_TRUE(sludge(P1, kPlant, kYearly).isEmpty());
    ASSERT_TRUE(journal.validate(2017, yearly({{"S", 1, QString()}}), 2019).saved());
    // After moving to 2017 only the S connection remains; 4's went with 2019.
    EXPECT_EQ(connections(S1, kNetwork), QStringList{QStringLiteral("S|2|000000000000")});
    // yearDate gives the date a year's rows are stored under, the same date the journal's remove
    // expects.
    journal.remove(YearlySludgeJournal::yearDate(2017));
    EXPECT_TRUE(connections(S1, kNetwork).isEmpty());
    journal.close();
    // This journal records no recomputation on close either.
    EXPECT_TRUE(computed.isEmpty());
}
