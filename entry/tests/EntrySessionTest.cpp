// The monthly grid without its window, over PostgreSQL: the points, years
// and columns offered, the loading of a month, the save of what changed,
// a failed save, pastes and the recalculation when the grid closes.

#include "entry/tests/EntryDbTest.h"

#include "entry/core/EntrySession.h"
#include "entry/core/MonthStore.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"

using namespace quendal;
using namespace quendal::entry;
using quendal::entrytest::EntryDbTest;

namespace {

// Fixed today passed to every session. With no year given, the session opens 2024 at month 3, and
// with no stored rows the year list runs from 2019 to 2029.
const QDate kToday(2024, 3, 20);

// Fixture that opens sessions of plant P1 and records, in computed, every call of the two
// recalculation hooks.
class EntrySessionTest : public EntryDbTest {
protected:
    // A session of plant P1 on the year, recording the computations.
    std::unique_ptr<EntrySession> open(int annee = 2024, const QString& finalite = QStringLiteral("1"),
                                       bool recalc = true, const QDate& today = kToday)
    {
        // Each hook appends one line naming its kind, the plant, the finality and the day span, so
        // a test can check which hooks ran and in what order.
        EntryComputations recording{
            [this](const QString& step, const QString& fin, const QDateTime& from, const QDateTime& to) {
                computed.append(QStringLiteral("points %1 %2 %3 %4")
                                    .arg(step, fin, from.date().toString(Qt::ISODate),
                                         to.date().toString(Qt::ISODate)));
            },
            [this](const QString& step, const QString& fin, const QDateTime& from, const QDateTime& to) {
                computed.append(QStringLiteral("global %1 %2 %3 %4")
                                    .arg(step, fin, from.date().toString(Qt::ISODate),
                                         to.date().toString(Qt::ISODate)));
            },
        };
        // Sessions share the fixture's connection c(), so a test can alter the schema or the lock
        // timeout under a session already open.
        return std::make_unique<EntrySession>(c(), QStringLiteral("P1"), annee, finalite, recalc, recording, today);
    }
    // Values are appended after the column list as given, so each tuple must list the twelve
    // columns in this order.
    void insert(const QString& values)
    {
        exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE,"
                            " VALEUR, CODE_REM, LQANA, LDANA, INCERTANA, DHANALYSE, COMANA) VALUES ") +
             values);
    }
    // The closing test clears it before each case; the other tests read it once.
    QStringList computed;
};

// Codes of the grid's columns, in display order.
QStringList columnCodes(const MonthModel& m)
{
    QStringList codes;
    for (const GridColumn& c : m.columns())
        codes.append(c.code);
    return codes;
}

} // namespace

TEST_F(EntrySessionTest, PointsYearsAndColumns)
{
    // Year 0 lets the session pick the year, here that of kToday.
    auto s = open(0);
    EXPECT_EQ(s->caption(), QStringLiteral("Saisie des mesures pour la station P1 - Louis Fargue (AS)"));
    QStringList points;
    for (const PointEntry& p : s->points())
        points.append(p.text());
    // Physical points with parameters, by code: not the regulatory one.
    EXPECT_EQ(points, (QStringList{QStringLiteral("A4|Sortie station"), QStringLiteral("M1|Milieu aval"),
                                   QStringLiteral("SL|Boues")}));
    // Month 3 comes from kToday's March.
    EXPECT_EQ(s->year(), 2024);
    EXPECT_EQ(s->month(), 3);
    EXPECT_FALSE(s->yearLocked());
    // With no stored rows, the list is kToday's year plus or minus five.
    EXPECT_EQ(s->years().first(), 2019);
    EXPECT_EQ(s->years().last(), 2029);
    // File E: the flow 1552 and not 1946, ordered by FREQUENT.
    EXPECT_EQ(columnCodes(s->model()),
              (QStringList{QStringLiteral("1552"), QStringLiteral("1313"), QStringLiteral("1314"),
                           QStringLiteral("1319"), QStringLiteral("1339"), QStringLiteral("1340"),
                           QStringLiteral("1551"), QStringLiteral("1553")}));
    // Column 1 is 1313; its unit 175, mg/L, comes from the reference rows for a file E point.
    EXPECT_EQ(s->model().column(1).unitLabel, QStringLiteral("mg/L"));
    EXPECT_EQ(s->model().column(1).defaults.codeU, QStringLiteral("175"));
    // File M: 1420, not 1552.
    ASSERT_TRUE(s->selectPoint(1));
    EXPECT_EQ(columnCodes(s->model()), (QStringList{QStringLiteral("1420"), QStringLiteral("1302")}));
    // Location 2B: by FREQUENTB, units of the B set.
    ASSERT_TRUE(s->selectPoint(2));
    // At SL the order follows FREQUENTB: 1305 has 1 and 1313 has 2, whereas FREQUENT would put
    // 1313 first.
    EXPECT_EQ(columnCodes(s->model()), (QStringList{QStringLiteral("1305"), QStringLiteral("1313")}));
    // In the B set, 1305's unit is 110, g/kg MS.
    EXPECT_EQ(s->model().column(0).unitLabel, QStringLiteral("g/kg MS"));
    // Records take the support 6 and the fraction 3 of location 2B.
    EXPECT_EQ(s->model().record(1, 0).SUPPORT, QStringLiteral("6"));
    EXPECT_EQ(s->model().record(1, 0).F_ANALYSEE, QStringLiteral("3"));
}

// Stored years 2004 and 2024 widen the list to 1999 through 2029. A finality with no rows falls
// back to kToday's year plus or minus five. A year outside the list is added and locks the year,
// and finality 11 changes the caption's suffix from AS to Micro.
TEST_F(EntrySessionTest, YearList)
{
    // The first measurement 20 years back, the last one this year.
    insert(QStringLiteral("(1, '2004-06-01', '1', '1313', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
                          "(1, '2024-01-01', '1', '1313', '23', 1, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto s = open(0);
    EXPECT_EQ(s->years().first(), 1999);
    EXPECT_EQ(s->years().last(), 2029);
    // Of another finality only: the current year +- 5.
    EXPECT_EQ(open(0, QStringLiteral("11"))->years().first(), 2019);
    // A year given outside the list is added and locks it.
    auto locked = open(2009, QStringLiteral("11"));
    EXPECT_TRUE(locked->yearLocked());
    EXPECT_EQ(locked->year(), 2009);
    EXPECT_TRUE(locked->years().contains(2009));
    EXPECT_EQ(locked->caption(), QStringLiteral("Saisie des mesures pour la station P1 - Louis Fargue (Micro)"));
}

TEST_F(EntrySessionTest, LoadingAMonth)
{
    // Day 5 holds two rows of one cell, fractions 3 and 23, and day 6 a remark 5 with a value.
    // Days 7 to 9 hold parameters with no column at point 1: 1946 belongs to the point and 1305
    // does not. Day 10 is finality 11, and the last row falls in April.
    insert(QStringLiteral(
        "(1, '2024-03-05', '1', '1313', '3', 11, '1', NULL, NULL, NULL, NULL, 'fraction 3'),"
        "(1, '2024-03-05', '1', '1313', '23', 22, '1', NULL, NULL, NULL, NULL, 'brute'),"
        "(1, '2024-03-06', '1', '1314', '23', 40, '5', NULL, NULL, NULL, NULL, NULL),"
        "(1, '2024-03-07', '1', '1946', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
        "(1, '2024-03-08', '1', '1305', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
        "(1, '2024-03-09', '1', '1305', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
        "(1, '2024-03-10', '11', '1313', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
        "(1, '2024-04-01', '1', '1313', '23', 1, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto s = open();
    const MonthModel& m = s->model();
    const int dbo = m.columnOf(QStringLiteral("1313"));
    const int dco = m.columnOf(QStringLiteral("1314"));
    // Fraction "23" wins over "3" in the same cell.
    EXPECT_EQ(m.value(5, dbo), 22.0);
    EXPECT_EQ(m.record(5, dbo).COMANA, QStringLiteral("brute"));
    // OF_ANALYSEE keeps the fraction the cell was read with.
    EXPECT_EQ(m.record(5, dbo).OF_ANALYSEE, QStringLiteral("23"));
    // Remark "5" with a stored value: empty and yellow.
    EXPECT_FALSE(m.value(6, dco));
    // The stored 40 is not shown and the cell is highlighted instead; a plain cell is not
    // highlighted.
    EXPECT_TRUE(m.isHighlighted(6, dco));
    EXPECT_FALSE(m.isHighlighted(5, dbo));
    // Another finality, another month: not here.
    EXPECT_FALSE(m.value(10, dbo));
    EXPECT_FALSE(m.value(1, dbo));
    // 1946 is silent; a parameter the point does not carry warns once per row.
    const QString warning = QStringLiteral("Le paramètre [1305 - MES] ne peut pas être affiché\ncar il n'a pas été"
                                           " sélectionné pour le point physique : Sortie station.");
    // The 1305 rows on days 8 and 9 give one warning each, two identical texts; 1946 gives none.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), (QStringList{warning, warning}));
    // Loading alone does not mark the session modified.
    EXPECT_FALSE(s->modified());
}

// The month is written back cell for cell only where something changed:
// the other rows keep every column as it was, 0.0004 and 1234567.891234
// included, a limit of 0 stays 0, fraction "3" stays "3".
TEST_F(EntrySessionTest, SavingKeepsWhatWasNotChanged)
{
    // The values are chosen to show any loss of precision (0.0004, 1234567.891234, 33.3333333);
    // the rows also carry limits of 0, a fraction 3 row and a stored analysis time.
    insert(QStringLiteral(
        "(1, '2024-03-01', '1', '1313', '23', 0.0004, '1', 0, 0, 12.5, NULL, NULL),"
        "(1, '2024-03-02', '1', '1313', '23', 1234567.891234, '1', 0.5, NULL, NULL, '2024-03-03 10:30', 'vu'),"
        "(1, '2024-03-03', '1', '1314', '3', 33.3333333, '1', 0, 0, 1, NULL, NULL),"
        "(1, '2024-03-04', '1', '1313', '3', 4, '1', NULL, NULL, NULL, NULL, NULL),"
        "(1, '2024-03-05', '1', '1313', '23', 7, '1', NULL, NULL, NULL, NULL, NULL)"));
    const QStringList before = storedRows(1);
    auto s = open();
    MonthModel& m = s->model();
    const int dbo = m.columnOf(QStringLiteral("1313"));
    // Walking through every cell changes nothing.
    for (int day = 1; day <= m.days(); ++day)
        for (int col = 0; col < m.columnCount(); ++col)
            s->leaveCell(day, col);
    // Leaving cells changed nothing, so the save must leave every stored column as it was.
    ASSERT_TRUE(s->save());
    EXPECT_EQ(storedRows(1), before);

    // One value typed with a narrow no-break space between thousands.
    s->typeCell(5, dbo, QStringLiteral("1") + QChar(0x202F) + QStringLiteral("234,5"));
    s->leaveCell(5, dbo);
    EXPECT_TRUE(s->modified());
    ASSERT_TRUE(s->save());
    EXPECT_FALSE(s->modified());
    QStringList after = storedRows(1);
    ASSERT_EQ(after.size(), before.size());
    const QMap<QString, QString> typed = stored(1, QStringLiteral("2024-03-05"), QStringLiteral("1313"));
    EXPECT_EQ(typed.value(QStringLiteral("VALEUR")), QStringLiteral("1234.5"));
    // A typed value is stored with PAR_CALCUL N.
    EXPECT_EQ(typed.value(QStringLiteral("PAR_CALCUL")), QStringLiteral("N"));
    // Rows are ordered by date, so the first four are the untouched days 1 to 4 and only index 4
    // changed.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    // Compared as a double, not as text, so 1234567.891234 must come back unrounded.
    EXPECT_EQ(db::toDouble(c().scalar(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE CODE_PARAM = '1313'"
                                                     " AND DATE_MESURE = '2024-03-02'"))),
              1234567.891234);
}

// Changing the fraction of day 4's 1313 cell from 3 to 23 makes the save delete the row under the
// old fraction and any row under the new one. It then writes the cell once under 23 with its value
// 4, while the 1314 row of the same day keeps fraction 3.
TEST_F(EntrySessionTest, ChangingTheFractionDeletesBothRows)
{
    insert(QStringLiteral("(1, '2024-03-04', '1', '1313', '3', 4, '1', NULL, NULL, NULL, NULL, NULL),"
                          "(1, '2024-03-04', '1', '1314', '3', 9, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto s = open();
    MonthModel& m = s->model();
    const int dbo = m.columnOf(QStringLiteral("1313"));
    // The metadata result starts from the cell's current record and changes only the fraction; its
    // second member is left empty.
    MetadataResult result{m.record(4, dbo), std::nullopt};
    result.record.F_ANALYSEE = QStringLiteral("23");
    s->applyMetadata(4, dbo, result);
    // A "23" row stored meanwhile under the new fraction goes too.
    insert(QStringLiteral("(1, '2024-03-04', '1', '1313', '23', 5, '1', NULL, NULL, NULL, NULL, NULL)"));
    ASSERT_TRUE(s->save());
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, F_ANALYSEE, VALEUR FROM T_MESURES_STEP ORDER BY 1, 2")),
              (QStringList{QStringLiteral("1313|23|4"), QStringLiteral("1314|3|9")}));
}

// An emptied cell with remark 1 loses its row. An empty cell given remark 0 is written with a NULL
// value, analysis and sampling times at the day's midnight, and INCERTANA 1.
TEST_F(EntrySessionTest, EmptyCellsNotMeasuredAreStoredWithoutValue)
{
    insert(QStringLiteral("(1, '2024-03-04', '1', '1313', '23', 4, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto s = open();
    MonthModel& m = s->model();
    const int dbo = m.columnOf(QStringLiteral("1313"));
    const int dco = m.columnOf(QStringLiteral("1314"));
    s->typeCell(4, dbo, QString()); // emptied, remark 1: deleted
    s->leaveCell(4, dbo);
    MetadataResult notMeasured{m.record(7, dco), std::nullopt};
    notMeasured.record.CODE_REM = QStringLiteral("0");
    s->applyMetadata(7, dco, notMeasured);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, DATE_MESURE::date::text, VALEUR, CODE_REM, LQANA,"
                                  " DHANALYSE::text, DHPRLVT::text, INCERTANA FROM T_MESURES_STEP")),
              (QStringList{QStringLiteral("1314|2024-03-07|∅|0|∅|2024-03-07 00:00:00|2024-03-07 00:00:00|1")}));
}

// A save that fails inside its transaction (a row locked by another
// workstation past the lock timeout) writes nothing: the month shown,
// its entries and the modification stay, and the user is told.
TEST_F(EntrySessionTest, AFailedSaveLeavesTheMonthAsItWas)
{
    // Days 4 and 5 are stored and day 6 is new, so the save must update two rows and insert one.
    insert(QStringLiteral("(1, '2024-03-04', '1', '1313', '23', 4, '1', NULL, NULL, NULL, NULL, NULL),"
                          "(1, '2024-03-05', '1', '1313', '23', 5, '1', NULL, NULL, NULL, NULL, NULL)"));
    const QStringList before = storedRows(1);
    auto s = open();
    const int dbo = s->model().columnOf(QStringLiteral("1313"));
    s->typeCell(4, dbo, QStringLiteral("40"));
    s->typeCell(5, dbo, QStringLiteral("50"));
    s->typeCell(6, dbo, QStringLiteral("60"));

    // A second connection locks day 5's row. With a 200 ms lock timeout on the session's
    // connection, the save fails instead of waiting.
    auto other = secondConnection();
    other->exec(QStringLiteral("BEGIN"));
    other->exec(QStringLiteral("SELECT * FROM T_MESURES_STEP WHERE DATE_MESURE = '2024-03-05' FOR UPDATE"));
    c().exec(QStringLiteral("SET lock_timeout = '200ms'"));

    // Changing month saves first. The failed save keeps month 3, the modified flag and the typed
    // values, and shows one warning.
    EXPECT_FALSE(s->selectMonth(4));
    EXPECT_EQ(s->month(), 3);
    EXPECT_TRUE(s->modified());
    EXPECT_EQ(s->model().value(4, dbo), 40.0);
    EXPECT_EQ(s->model().value(6, dbo), 60.0);
    ASSERT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].startsWith(QStringLiteral("Erreur d'enregistrement (")));
    // Once the other transaction ends, the table is as before and the session's connection has no
    // transaction left open.
    other->exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(storedRows(1), before);
    EXPECT_FALSE(c().inTransaction());

    // Once the row is free, the same month saves all three.
    ASSERT_TRUE(s->selectMonth(4));
    // Reset only after the retry, which still runs under the short timeout but meets no lock.
    c().exec(QStringLiteral("RESET lock_timeout"));
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP ORDER BY DATE_MESURE")),
              (QStringList{QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60")}));
}

TEST_F(EntrySessionTest, ARejectedRowFailsTheWholeSave)
{
    insert(QStringLiteral("(1, '2024-03-04', '1', '1313', '23', 4, '1', NULL, NULL, NULL, NULL, NULL)"));
    // A check constraint makes the value 666 fail when it is written.
    c().exec(QStringLiteral("ALTER TABLE T_MESURES_STEP ADD CONSTRAINT refuse_666 CHECK (VALEUR <> 666)"));
    auto s = open();
    const int dbo = s->model().columnOf(QStringLiteral("1313"));
    s->typeCell(4, dbo, QStringLiteral("44"));
    s->typeCell(9, dbo, QStringLiteral("666"));
    // Day 4 updates a stored row and day 9 inserts one; the failure on day 9 must undo day 4's
    // update too.
    const bool saved = s->save();
    // The constraint is dropped before any check, so it is gone even if an expectation fails.
    c().exec(QStringLiteral("ALTER TABLE T_MESURES_STEP DROP CONSTRAINT refuse_666"));
    EXPECT_FALSE(saved);
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP")), (QStringList{QStringLiteral("4")}));
    // The database's error text, with the constraint's name, reaches the warning.
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).value(0).contains(QStringLiteral("refuse_666")));
}

// Closing: the recalculation runs when something was saved, over the days
// saved, regulatory points first; never over an empty span.
TEST_F(EntrySessionTest, ClosingRecomputesTheDaysSaved)
{
    // recalc is the RECALCAS switch given to the session, and work acts on the session before
    // close. rowsAfter and computed are the stored row count and the hook calls expected
    // afterwards.
    struct Case {
        const char* name;
        bool recalc;
        std::function<void(EntrySession&)> work;
        int rowsAfter;
        QStringList computed;
    };
    // Column of 1313, looked up per session because each case opens its own.
    const auto dbo = [](EntrySession& s) { return s.model().columnOf(QStringLiteral("1313")); };
    // Across months, the span runs from the first to the last day saved: 30 January to 2 February.
    // A paste whose only line has no date, and a value typed then erased, both save nothing, so no
    // hook runs.
    const Case cases[] = {
        {"nothing typed", true, [](EntrySession&) {}, 0, {}},
        {"15 March", true, [&](EntrySession& s) { s.typeCell(15, dbo(s), QStringLiteral("3")); }, 1,
         {QStringLiteral("points P1 1 2024-03-15 2024-03-15"), QStringLiteral("global P1 1 2024-03-15 2024-03-15")}},
        {"30 January then 2 February", true,
         [&](EntrySession& s) {
             ASSERT_TRUE(s.selectMonth(1));
             s.typeCell(30, dbo(s), QStringLiteral("3"));
             ASSERT_TRUE(s.selectMonth(2));
             s.typeCell(2, dbo(s), QStringLiteral("4"));
         },
         2,
         {QStringLiteral("points P1 1 2024-01-30 2024-02-02"), QStringLiteral("global P1 1 2024-01-30 2024-02-02")}},
        {"RECALCAS FALSE", false, [&](EntrySession& s) { s.typeCell(15, dbo(s), QStringLiteral("3")); }, 1, {}},
        {"a series paste that dates nothing", true,
         [&](EntrySession& s) {
             prompts.reply(ui::Answer::Yes);
             s.pasteSeries(QStringLiteral("1553"), QStringLiteral("pas de date\t3\n"));
         },
         0, {}},
        {"a value typed and taken back", true,
         [&](EntrySession& s) {
             s.typeCell(15, dbo(s), QStringLiteral("3"));
             s.typeCell(15, dbo(s), QString());
         },
         0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from an empty table and cleared hook records and prompts.
        c().exec(QStringLiteral("TRUNCATE T_MESURES_STEP"));
        computed.clear();
        prompts.clear();
        auto s = open(2024, QStringLiteral("1"), k.recalc);
        k.work(*s);
        // close returns true in every case here, saving what is pending before the hooks run.
        EXPECT_TRUE(s->close());
        EXPECT_EQ(db::toInteger(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP"))), k.rowsAfter);
        EXPECT_EQ(computed, k.computed);
    }
}

TEST_F(EntrySessionTest, TheSwitchOfTheIniFile)
{
    // With no RECALCAS key the switch is on. Only the exact text TRUE turns it on again; lowercase
    // true reads as off.
    EXPECT_TRUE(EntrySession::recalcSetting());
    IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("RECALCAS"), QStringLiteral("FALSE"));
    EXPECT_FALSE(EntrySession::recalcSetting());
    IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("RECALCAS"), QStringLiteral("true"));
    EXPECT_FALSE(EntrySession::recalcSetting());
    IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("RECALCAS"), QStringLiteral("TRUE"));
    EXPECT_TRUE(EntrySession::recalcSetting());
}

// The first close tries the save, fails and stays open without asking anything. Each later close
// asks kQuitWithoutSaving, and only a confirmed answer closes, writing nothing and running no
// hook.
TEST_F(EntrySessionTest, ACloseWhoseSaveFailedAsksTheNextTime)
{
    auto s = open();
    const int dbo = s->model().columnOf(QStringLiteral("1313"));
    s->typeCell(3, dbo, QStringLiteral("3"));
    // Added after the typing, so only the save meets the constraint.
    c().exec(QStringLiteral("ALTER TABLE T_MESURES_STEP ADD CONSTRAINT refuse_3 CHECK (VALEUR <> 3)"));
    EXPECT_FALSE(s->close());
    EXPECT_TRUE(prompts.questions().isEmpty());
    prompts.replyConfirm(false);
    EXPECT_FALSE(s->close());
    prompts.replyConfirm(true);
    EXPECT_TRUE(s->close());
    c().exec(QStringLiteral("ALTER TABLE T_MESURES_STEP DROP CONSTRAINT refuse_3"));
    EXPECT_EQ(prompts.questions(), (QStringList{kQuitWithoutSaving, kQuitWithoutSaving}));
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_EQ(db::toInteger(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP"))), 0);
}

TEST_F(EntrySessionTest, ABlockPasteAsksReplaceOrComplete)
{
    auto s = open();
    const int dbo = s->model().columnOf(QStringLiteral("1313"));
    // Day 11 of 1313 already holds 5 before the block is pasted.
    s->typeCell(11, dbo, QStringLiteral("5"));
    // No answers Compléter, so the paste fills only empty cells.
    prompts.reply(ui::Answer::No); // "Compléter"
    // The 2 by 2 block starts at day 10, column 1313. The 1 lands there; the 3 would land on day
    // 11, but the 5 there is kept; the 4 fills day 11 of the next column.
    EXPECT_TRUE(s->pasteBlock(10, dbo, QStringLiteral("1\t2\n3\t4\n")));
    EXPECT_EQ(prompts.questions(), (QStringList{kReplaceOrComplete}));
    EXPECT_EQ(s->model().value(10, dbo), 1.0);
    EXPECT_EQ(s->model().value(11, dbo), 5.0);
    EXPECT_EQ(s->model().value(11, dbo + 1), 4.0);
    // A clipboard holding only blanks pastes nothing, returns false and warns.
    EXPECT_FALSE(s->pasteBlock(10, dbo, QStringLiteral(" \n")));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), (QStringList{kNothingToPaste}));
}

// A year of rainfall from 1 January: every month is loaded, filled and
// saved, in one transaction, and the month shown comes back.
TEST_F(EntrySessionTest, AYearSeriesPaste)
{
    // Builds 365 lines from 1 January, each a dd/MM/yyyy date, a tab and the day number followed
    // by ,5, ended by CRLF. The line count stops the loop before 31 December of the leap year
    // 2024.
    QString series;
    for (QDate d(2024, 1, 1); d.year() == 2024 && series.count(QLatin1Char('\n')) < 365; d = d.addDays(1))
        series += d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("\t") + QString::number(d.day()) +
                  QStringLiteral(",5\r\n");
    // Adds three lines that are not pasted: a date in 2031, a day 32 and a line with a trailing
    // tab. The information message counts them.
    series += QStringLiteral("01/01/2031\t3\r\n32/01/2024\t3\r\n01/01/2024\t1\t\r\n");
    // 14 July is already stored with 99.
    insert(QStringLiteral("(1, '2024-07-14', '1', '1553', '23', 99, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto s = open();
    const int pluvio = s->model().columnOf(QStringLiteral("1553"));
    const int dbo = s->model().columnOf(QStringLiteral("1313"));
    // This pending March value is saved along with the series, as modified() turns false.
    s->typeCell(20, dbo, QStringLiteral("8")); // pending in March
    prompts.reply(ui::Answer::No); // complete: the stored 14 July stays
    // Every month is loaded, filled and saved, then March comes back.
    s->pasteSeries(QStringLiteral("1553"), series);
    EXPECT_EQ(s->month(), 3);
    EXPECT_FALSE(s->modified());
    // 31 March reads 31,5 from its line.
    EXPECT_EQ(s->model().value(31, pluvio), 31.5);
    EXPECT_EQ(s->model().value(20, dbo), 8.0);
    // 364 pasted days plus the stored 14 July make 365 rows.
    EXPECT_EQ(db::toInteger(
                  c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP WHERE CODE_PARAM = '1553'"))),
              365);
    EXPECT_EQ(db::toDouble(c().scalar(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE CODE_PARAM = '1553' AND"
                                                     " DATE_MESURE = '2024-07-14'"))),
              99.0);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              (QStringList{QStringLiteral("3 ligne(s) du presse-papier non collée(s).")}));
    // The saved span runs from 1 January to 30 December, the last line pasted.
    EXPECT_EQ(*s->savedFirst(), QDate(2024, 1, 1));
    EXPECT_EQ(*s->savedLast(), QDate(2024, 12, 30));
}

// A second connection locks the December row, so the series' write of December fails; January and
// March, written earlier in the same transaction, are undone too.
TEST_F(EntrySessionTest, AYearSeriesIsSavedInOneTransaction)
{
    auto s = open();
    const int pluvio = s->model().columnOf(QStringLiteral("1553"));
    insert(QStringLiteral("(1, '2024-12-01', '1', '1553', '23', 1, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto other = secondConnection();
    other->exec(QStringLiteral("BEGIN"));
    other->exec(QStringLiteral("SELECT * FROM T_MESURES_STEP WHERE DATE_MESURE = '2024-12-01' FOR UPDATE"));
    c().exec(QStringLiteral("SET lock_timeout = '200ms'"));
    prompts.reply(ui::Answer::Yes);
    s->pasteSeries(QStringLiteral("1553"), QStringLiteral("01/01/2024\t1\n01/03/2024\t3\n01/12/2024\t12\n"));
    other->exec(QStringLiteral("ROLLBACK"));
    c().exec(QStringLiteral("RESET lock_timeout"));
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text, VALEUR FROM T_MESURES_STEP")),
              (QStringList{QStringLiteral("2024-12-01|1")}));
    // The grid's 1 March stays empty, the session stays modified and no saved span is recorded.
    EXPECT_FALSE(s->model().value(1, pluvio));
    EXPECT_TRUE(s->modified());
    EXPECT_FALSE(s->savedFirst());
    EXPECT_TRUE(
        prompts.messages(ui::MessageKind::Warning).value(0).startsWith(QStringLiteral("Erreur d'enregistrement")));
}

// The months a series reads may hold rows the grid has no column for; each
// is pointed out once the series' transaction is over, never while it holds
// the rows of the months already written: another workstation is not kept
// waiting while the box is up.
TEST_F(EntrySessionTest, ABoxOfASeriesPasteHoldsNoRow)
{
    // January's 1553 row will be overwritten by the paste. December's 1302 row has no column at
    // point A4, so reading December raises the warning.
    insert(QStringLiteral("(1, '2024-01-01', '1', '1553', '23', 5, '1', NULL, NULL, NULL, NULL, NULL),"
                          " (1, '2024-12-05', '1', '1302', '23', 7, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto s = open();
    auto other = secondConnection();
    other->exec(QStringLiteral("SET lock_timeout = '200ms'"));
    QStringList whileUp;
    // Runs while each box is up; only the 1302 warning is probed.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
        if (!e.text.startsWith(QStringLiteral("Le paramètre [1302")))
            return;
        // Records whether the session's connection still holds a transaction while the box is
        // shown.
        whileUp.append(c().inTransaction() ? QStringLiteral("transaction open") : QStringLiteral("no transaction"));
        try {
            // The second connection tries to lock January's row, already written by the series.
            // With its 200 ms timeout, a held lock fails with an SQL state instead of waiting.
            other->exec(QStringLiteral("SELECT * FROM T_MESURES_STEP WHERE (CODE_PTM = 1) AND"
                                       " (DATE_MESURE = '2024-01-01') FOR UPDATE"));
            whileUp.append(QStringLiteral("January free"));
        } catch (const db::DbError& e) {
            whileUp.append(QStringLiteral("January held: ") + e.sqlState());
        }
    };
    prompts.reply(ui::Answer::Yes);
    s->pasteSeries(QStringLiteral("1553"), QStringLiteral("01/01/2024\t1\n01/12/2024\t12\n"));
    // Cleared before whileUp and other go out of scope, since the callback captures them by
    // reference.
    prompts.whileShown = nullptr;
    EXPECT_EQ(whileUp, (QStringList{QStringLiteral("no transaction"), QStringLiteral("January free")}));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    // The series wrote 1 January and 1 December, and the 1302 row is kept.
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text, CODE_PARAM, VALEUR FROM T_MESURES_STEP ORDER BY 1, 2")),
              (QStringList{QStringLiteral("2024-01-01|1553|1"), QStringLiteral("2024-12-01|1553|12"),
                           QStringLiteral("2024-12-05|1302|7")}));
}

TEST_F(EntrySessionTest, ASeriesOfAParameterWithoutColumn)
{
    auto s = open();
    // 1420 is not a column at point A4: a warning names it, and the session is left modified.
    s->pasteSeries(QStringLiteral("1420"), QString());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{QStringLiteral("Le paramètre 1420 n'est pas dans la liste à mesurer !")}));
    EXPECT_TRUE(s->modified());
    // A4 has the flow 1552 and the rainfall 1553; M1 has the flow 1420 and no rainfall column.
    EXPECT_TRUE(s->hasFlowColumn());
    EXPECT_TRUE(s->hasRainfallColumn());
    ASSERT_TRUE(s->selectPoint(1));
    EXPECT_TRUE(s->hasFlowColumn()); // 1420 at file M
    EXPECT_FALSE(s->hasRainfallColumn());
}
