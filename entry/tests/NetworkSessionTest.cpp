// The collection system's monthly grid without its window, over PostgreSQL:
// the points, years, columns and defaults it offers, the loading of a
// month, the save of what changed (22 columns, every fraction of a changed
// cell), a refused save, the year series, the recalculation when it closes,
// and its metadata form.

#include "entry/tests/NetworkEntryDbTest.h"

#include "entry/core/EntrySession.h"
#include "entry/core/MetadataForm.h"
#include "entry/core/MonthStore.h"

#include "platform/db/Value.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "toolkit/core/FrenchFormat.h"

#include <QFile>

using namespace quendal;
using namespace quendal::entry;
using quendal::entrytest::NetworkEntryDbTest;

namespace {

// Sessions open on this day unless a test passes another, which gives a default of 2024 and March
// when the year is free.
const QDate kToday(2024, 3, 20);

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

class NetworkSessionTest : public NetworkEntryDbTest {
protected:
    // The collection system's grid of plant P1, recording the computation
    // it runs when it closes.
    std::unique_ptr<EntrySession> open(int annee = 2024, bool recalc = true, const QDate& today = kToday,
                                       const QString& step = s("P1"))
    {
        // The first callback replaces the real computation with a line "points <plant> <finalite>
        // <from> <to>" appended to computed. The second member is left empty. Tests can then
        // assert what closing would recompute, and over which dates.
        EntryComputations recording{
            [this](const QString& plant, const QString& finalite, const QDateTime& from, const QDateTime& to) {
                computed.append(QStringLiteral("points %1 %2 %3 %4")
                                    .arg(plant, finalite, from.date().toString(Qt::ISODate),
                                         to.date().toString(Qt::ISODate)));
            },
            {},
        };
        // A year of 0 leaves it free, to be taken from today. A non-zero year locks it (see
        // YearRanges).
        return EntrySession::network(c(), step, annee, recalc, recording, today);
    }
    void insert(const QString& values)
    {
        // Twelve columns in a fixed order; every tuple passed must follow it.
        exec(s("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR,"
               " CODE_REM, LQANA, DHANALYSE, COMANA, DHPRLVT, INCERTANA) VALUES ") +
             values);
    }
    static int column(const EntrySession& session, const char* code)
    {
        // Looks up a parameter code among the columns of the session's current point.
        return session.model().columnOf(QString::fromLatin1(code));
    }
    // Filled by the recording callback. Tests that open several sessions clear it between cases.
    QStringList computed;
};

QStringList columnCodes(const MonthModel& m)
{
    QStringList codes;
    for (const GridColumn& c : m.columns())
        codes.append(c.code);
    return codes;
}

} // namespace

TEST_F(NetworkSessionTest, PointsColumnsAndDefaultsByFamily)
{
    // The year is free, so the session starts on kToday's year and month.
    auto session = open(0);
    EXPECT_EQ(session->kind(), GridKind::Network);
    EXPECT_EQ(session->caption(), s("Saisie des mesures pour le système de collecte S1 - Réseau de Fargue"));
    EXPECT_EQ(session->finalite(), s("1"));
    QStringList points;
    // Point 14 (the regulatory point), 15 (no parameter) and 16 (system S2) are left out of the
    // list.
    for (const PointEntry& p : session->points())
        points.append(p.text());
    // The physical points of S1 that carry a parameter, by code.
    EXPECT_EQ(points, (QStringList{s("N1|Poste Fargue"), s("N2|Rivière aval"), s("N3|Boues du réseau")}));
    EXPECT_EQ(session->year(), 2024);
    EXPECT_EQ(session->month(), 3);

    // Point index 0 is N1 on file R: nine columns in the fixture's FREQUENTR order, without 1420
    // and 1946, and DBO5 takes the T unit "175". N2 on file M takes the TM unit "52". N3 on file B
    // takes "110" and support "6" from location BR.
    const struct {
        const char* name;
        int point;
        QStringList columns;
        QString unitCode; // of DBO5 (1313): the point's family
        QString fraction;
        QString support;
    } cases[] = {
        {"file R: by FREQUENTR then label, without 1420 and 1946", 0,
         {s("1552"), s("1553"), s("1302"), s("1313"), s("1314"), s("1339"), s("1340"), s("1319"), s("1551")},
         s("175"), s("23"), s("3")},
        {"file M: the flow is 1552", 1, {s("1552"), s("1313")}, s("52"), s("3"), s("3")},
        {"file B", 2, {s("1313")}, s("110"), s("3"), s("6")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Switching point rebuilds the model, so m is read again on each pass.
        ASSERT_TRUE(session->selectPoint(k.point));
        const MonthModel& m = session->model();
        EXPECT_EQ(columnCodes(m), k.columns);
        const int dbo = m.columnOf(s("1313"));
        // The titles show the water unit whatever the family.
        EXPECT_EQ(m.column(dbo).unitLabel, s("mg/L"));
        const _T_MESURES_STEP& r = m.record(1, dbo);
        EXPECT_EQ(r.CODE_U, k.unitCode);
        EXPECT_EQ(r.F_ANALYSEE, k.fraction);
        EXPECT_EQ(r.SUPPORT, k.support);
        EXPECT_EQ(r.INSITUANALYSE, s("1"));
        EXPECT_FALSE(r.DHANALYSE);
        EXPECT_EQ(r.LABORATOIRE, 7);
        EXPECT_EQ(r.PRODUCTEUR, 5);
        EXPECT_EQ(r.ACCREANA, s("1"));
        // The flow parameter stays 1552 whichever point is selected.
        EXPECT_EQ(session->flowParameter(), s("1552"));
    }
}

TEST_F(NetworkSessionTest, YearRanges)
{
    // With no data, years() spans 2019 to 2029, five years each side of 2024. Rows of points 11
    // and 12 dated 2004 and 2031 widen it to 1999 to 2036. Rows of finality '11', of the plant's
    // point 1 or of S2's point 16 are ignored.
    const struct {
        const char* name;
        QString rows;
        // A given year of 2009 lies outside 2019 to 2029, yet it becomes the first year; the last
        // stays 2029 and the year is locked.
        int annee;
        int first, last;
    } cases[] = {
        {"no measurement", {}, 0, 2019, 2029},
        {"a measurement of the system 20 years back", s("(11, '2004-06-01', '1', '1313', '23', 1, '1', NULL, NULL,"
                                                          " NULL, NULL, NULL), (12, '2031-01-01', '1', '1313', '23',"
                                                          " 1, '1', NULL, NULL, NULL, NULL, NULL)"),
         0, 1999, 2036},
        {"another finality, the plant's point, another system",
         s("(11, '2004-06-01', '11', '1313', '23', 1, '1', NULL, NULL, NULL, NULL, NULL), (1, '2004-06-01', '1',"
           " '1313', '23', 1, '1', NULL, NULL, NULL, NULL, NULL), (16, '2004-06-01', '1', '1313', '23', 1, '1', NULL,"
           " NULL, NULL, NULL, NULL)"),
         0, 2019, 2029},
        {"a year given outside the range", {}, 2009, 2009, 2029},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared between cases because they all share one fixture database.
        c().exec(s("TRUNCATE T_MESURES_STEP"));
        if (!k.rows.isEmpty())
            insert(k.rows);
        auto session = open(k.annee);
        EXPECT_EQ(session->years().first(), k.first);
        EXPECT_EQ(session->years().last(), k.last);
        EXPECT_EQ(session->yearLocked(), k.annee != 0);
        EXPECT_EQ(session->year(), k.annee != 0 ? k.annee : 2024);
    }
}

TEST_F(NetworkSessionTest, DaysOfTheMonths)
{
    auto session = open(0);
    // February has 28 days in 2023 and 29 in 2024. isCell(days + 1, 0) being false shows the grid
    // has no row past the month's end.
    const struct {
        int year, month, days;
    } cases[] = {{2023, 2, 28}, {2024, 2, 29}, {2024, 4, 30}, {2024, 3, 31}};
    for (const auto& k : cases) {
        ASSERT_TRUE(session->selectYear(k.year));
        ASSERT_TRUE(session->selectMonth(k.month));
        EXPECT_EQ(session->model().days(), k.days) << k.year << "-" << k.month;
        EXPECT_FALSE(session->model().isCell(k.days + 1, 0));
    }
}

TEST_F(NetworkSessionTest, LoadingAMonth)
{
    // Days 1 and 2 carry value 4 under remarks '0' and '5'. Day 4 holds fractions '3' and '23'.
    // Days 5 to 7 hold 1420, 1946 and twice 1305, which N1 lacks. Day 8 is finality '11'.
    insert(s("(11, '2024-03-01', '1', '1313', '23', 4, '0', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-02', '1', '1313', '23', 4, '5', NULL, NULL, 'incomptable', NULL, NULL),"
             "(11, '2024-03-03', '1', '1313', '23', 1234.5, '1', 0, '2024-03-04 10:15', NULL, NULL, NULL),"
             "(11, '2024-03-04', '1', '1313', '3', 11, '1', NULL, NULL, 'fraction 3', NULL, NULL),"
             "(11, '2024-03-04', '1', '1313', '23', 22, '10', 22, NULL, 'brute', NULL, NULL),"
             "(11, '2024-03-05', '1', '1420', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-05', '1', '1946', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-06', '1', '1305', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-07', '1', '1305', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-08', '11', '1313', '23', 8, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto session = open();
    const MonthModel& m = session->model();
    const int dbo = column(*session, "1313");
    const struct {
        const char* name;
        int day;
        std::optional<double> value;
        bool yellow;
    } cases[] = {
        {"remark 0: empty and yellow", 1, std::nullopt, true},
        {"remark 5: empty and yellow", 2, std::nullopt, true},
        {"1234.5", 3, 1234.5, false},
        {"fraction 23 wins over 3", 4, 22.0, true},
        {"another finality is not shown", 8, std::nullopt, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(m.value(k.day, dbo), k.value);
        EXPECT_EQ(m.isHighlighted(k.day, dbo), k.yellow);
    }
    // French formatting with three decimals: a no-break space groups the thousands and a comma
    // separates the decimals.
    EXPECT_EQ(formatNumber(*m.value(3, dbo), 3), s("1") + QChar(0x00A0) + s("234,500"));
    EXPECT_EQ(m.record(2, dbo).COMANA, s("incomptable"));
    // A stored limit of 0 is no limit; the analysis date is the row's.
    EXPECT_FALSE(m.record(3, dbo).LQANA);
    EXPECT_EQ(m.record(3, dbo).DHANALYSE, db::naiveDateTime(QDate(2024, 3, 4), QTime(10, 15)));
    EXPECT_EQ(m.record(4, dbo).COMANA, s("brute"));
    // The day-4 cell takes the '23' row's remark '10', limit 22 and comment.
    EXPECT_EQ(m.record(4, dbo).LQANA, 22.0);
    // 1420 and 1946 are silent; a parameter the point lacks warns once a row.
    const QString warning = s("Le paramètre [1305 - MES] ne peut pas être affiché\ncar il n'a pas été"
                              " sélectionné pour le point physique : Poste Fargue.");
    // Two identical warnings, one for each 1305 row of days 6 and 7.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), (QStringList{warning, warning}));
    // Loading, warnings included, leaves the session unmodified.
    EXPECT_FALSE(session->modified());
}

// A month typed, its metadata edited, saved and read again: the rows of the
// collection system carry 22 columns, the others stay NULL.
TEST_F(NetworkSessionTest, AMonthsRoundTrip)
{
    auto session = open();
    const int debit = column(*session, "1552");
    const int dbo = column(*session, "1313");
    // "1 500,25" reads as 1500.25. leaveCell runs the exit rules on the flow before the next cell
    // is typed.
    session->typeCell(5, debit, s("1 500,25"));
    session->leaveCell(5, debit);
    session->typeCell(5, dbo, s("12"));
    // The edit starts from a copy of the cell's current record; the second member, the value, is
    // left empty.
    MetadataResult edited{session->model().record(5, dbo), std::nullopt};
    edited.record.CODE_REM = s("10");
    edited.record.LQANA = 12.0;
    edited.record.INSITUANALYSE = s("2");
    edited.record.DHANALYSE = db::naiveDateTime(QDate(2024, 3, 6), QTime(9, 30));
    edited.record.COMANA = s("sous la limite");
    session->applyMetadata(5, dbo, edited);
    MetadataResult notMeasured{session->model().record(6, dbo), std::nullopt};
    // Remark '0' on an empty day still writes a row, with VALEUR NULL (third expected row).
    notMeasured.record.CODE_REM = s("0");
    session->applyMetadata(6, dbo, notMeasured);
    ASSERT_TRUE(session->save());
    EXPECT_FALSE(session->modified());

    // Each row is filled through SUPPORT and NULL (∅) in every column after it. The flow's unit is
    // '27' while DBO5 uses '175'.
    EXPECT_EQ(rows(s("SELECT DATE_MESURE::date::text, CODE_PARAM, VALEUR, CODE_REM, PAR_CALCUL, CODE_U, F_ANALYSEE,"
                     " METHODE, QUALIF, STATUT, ACCREANA, COMANA, DHANALYSE::text, INSITUANALYSE, LABORATOIRE, LDANA,"
                     " LQANA, LSANA, PRODUCTEUR, SUPPORT, DUREEPRLVT, PRELEVEUR, CONFORMPRLVT, ACCREPRLVT, DHRECHANT,"
                     " AGREANA, INCERTANA, DHPRLVT FROM T_MESURES_STEP WHERE CODE_PTM = 11 ORDER BY 1, 2")),
              (QStringList{
                  s("2024-03-05|1313|12|10|N|175|23|0|4|A|1|sous la limite|2024-03-06 09:30:00|2|7|∅|12|∅|5|3|∅|∅|∅|∅"
                    "|∅|∅|∅|∅"),
                  s("2024-03-05|1552|1500.25|1|N|27|23|0|4|A|1||∅|1|7|∅|∅|∅|5|3|∅|∅|∅|∅|∅|∅|∅|∅"),
                  s("2024-03-06|1313|∅|0|N|175|23|0|4|A|1||∅|1|7|∅|∅|∅|5|3|∅|∅|∅|∅|∅|∅|∅|∅")}));

    auto again = open();
    const MonthModel& m = again->model();
    EXPECT_EQ(m.value(5, debit), 1500.25);
    EXPECT_EQ(m.value(5, dbo), 12.0);
    // The record read again equals the one saved, once VALEUR is set to 12.
    _T_MESURES_STEP saved = session->model().record(5, dbo);
    saved.VALEUR = 12; // the value as loaded
    EXPECT_EQ(m.record(5, dbo), saved);
    // Day 6 under remark '0' loads empty and highlighted, as in LoadingAMonth.
    EXPECT_FALSE(m.value(6, dbo));
    EXPECT_TRUE(m.isHighlighted(6, dbo));
    // Read again, nothing is to be written.
    EXPECT_TRUE(again->model().changedCells().isEmpty());
}

// What the user did not touch stays as it was through month switches and
// saves: other points, parameters, finalities and months, and the cells of
// the month shown with their decimals, their fraction, a limit of 0 and a
// row without value.
TEST_F(NetworkSessionTest, WhatWasNotTouchedStaysAsItWas)
{
    // Stored cases that a careless write would alter: a fraction-'3' value of 0.0004 with limit 0,
    // DHPRLVT and INCERTANA; a value with six decimals, a limit and an analysis date; a NULL
    // value; fractions '161' and '23' on one day; a parameter N1 lacks; another finality, month,
    // point and the plant's point.
    insert(s("(11, '2024-03-01', '1', '1313', '3', 0.0004, '1', 0, NULL, NULL, '2024-03-01 08:00', 12.5),"
             "(11, '2024-03-02', '1', '1313', '23', 1234567.891234, '1', 0.5, '2024-03-03 10:30', 'vu', NULL, NULL),"
             "(11, '2024-03-03', '1', '1314', '23', NULL, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-04', '1', '1314', '161', 7, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-04', '1', '1314', '23', 8, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-05', '1', '1305', '23', 1, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-06', '11', '1313', '23', 6, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-04-06', '1', '1313', '23', 6.66666, '1', NULL, NULL, NULL, NULL, NULL),"
             "(12, '2024-03-07', '1', '1313', '23', 7.77777, '1', NULL, NULL, NULL, NULL, NULL),"
             "(1, '2024-03-08', '1', '1313', '23', 8.88888, '1', NULL, NULL, NULL, NULL, NULL)"));
    // After closing, the only row that may differ from this snapshot is the one typed in April.
    const QStringList before = allStoredRows();
    auto session = open();
    const int dbo = column(*session, "1313");
    // Every cell walked through, a value typed in April, then back.
    for (int day = 1; day <= session->model().days(); ++day)
        for (int col = 0; col < session->model().columnCount(); ++col)
            session->leaveCell(day, col);
    ASSERT_TRUE(session->selectMonth(4));
    session->typeCell(20, dbo, s("3"));
    // Moving away from April with a typed cell writes it. The later switches and close find
    // nothing else to write.
    ASSERT_TRUE(session->selectMonth(3));
    ASSERT_TRUE(session->selectMonth(2));
    ASSERT_TRUE(session->selectPoint(1));
    EXPECT_TRUE(session->close());

    QStringList after = allStoredRows();
    ASSERT_EQ(after.filter(s("2024-04-20")).size(), 1);
    const QString typed = after.filter(s("2024-04-20")).value(0);
    EXPECT_TRUE(typed.startsWith(s("11|2024-04-20"))) << typed.toStdString();
    // The typed row carries the defaults: remark '1', PAR_CALCUL 'N', unit '175', fraction '23'.
    EXPECT_TRUE(typed.contains(s("|1313|3|1|N|175|23|"))) << typed.toStdString();
    after.removeAll(typed);
    EXPECT_EQ(after, before);
    // One computation, bounded by the single day written.
    EXPECT_EQ(computed, QStringList{s("points P1 1 2024-04-20 2024-04-20")});
}

// A changed cell replaces every fraction of its day and parameter.
TEST_F(NetworkSessionTest, AChangedCellReplacesEveryFraction)
{
    // Two fractions of 1314 on day 4, beside a 1313 row that must survive.
    insert(s("(11, '2024-03-04', '1', '1314', '161', 7, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-04', '1', '1314', '3', 8, '1', NULL, NULL, NULL, NULL, NULL),"
             "(11, '2024-03-04', '1', '1313', '3', 9, '1', NULL, NULL, NULL, NULL, NULL)"));
    auto session = open();
    session->typeCell(4, column(*session, "1314"), s("80"));
    // Saving 80 removes both 1314 rows and writes one. It keeps fraction '3', the one the cell's
    // record carries, while the '161' row goes.
    ASSERT_TRUE(session->save());
    EXPECT_EQ(rows(s("SELECT CODE_PARAM, F_ANALYSEE, VALEUR FROM T_MESURES_STEP ORDER BY 1, 2")),
              (QStringList{s("1313|3|9"), s("1314|3|80")}));
}

// A row refused by the database fails the whole save: nothing is written,
// the month stays with its entries, the user is told; closing asks then.
TEST_F(NetworkSessionTest, ARefusedRowWritesNothing)
{
    // Day 4 already holds 4. Once the trigger is in place, 40 on day 4 and 666 on day 9 make the
    // save fail.
    insert(s("(11, '2024-03-04', '1', '1313', '23', 4, '1', NULL, NULL, NULL, NULL, NULL)"));
    const QStringList before = allStoredRows();
    refuseValue666();
    auto session = open();
    const int dbo = column(*session, "1313");
    session->typeCell(4, dbo, s("40"));
    session->typeCell(9, dbo, s("666"));
    // selectMonth saves first. On refusal, month 3 and both typed values stay, and the stored rows
    // still equal the snapshot. The day-4 update was undone along with the failed insert.
    EXPECT_FALSE(session->selectMonth(4));
    EXPECT_EQ(session->month(), 3);
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(session->model().value(4, dbo), 40.0);
    EXPECT_EQ(session->model().value(9, dbo), 666.0);
    EXPECT_EQ(allStoredRows(), before);
    const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // The warning wraps the database's message, so the trigger's text shows in it.
    EXPECT_TRUE(warnings[0].startsWith(s("Erreur d'enregistrement (")));
    EXPECT_TRUE(warnings[0].contains(s("valeur 666 refusée")));

    // Over both closes kQuitWithoutSaving is asked once. Declined, it keeps the session open, with
    // nothing written or computed.
    EXPECT_FALSE(session->close());
    prompts.replyConfirm(false);
    EXPECT_FALSE(session->close());
    EXPECT_EQ(prompts.questions(), QStringList{kQuitWithoutSaving});
    EXPECT_EQ(allStoredRows(), before);
    EXPECT_TRUE(computed.isEmpty());

    // The value put right, the month saves whole.
    session->typeCell(9, dbo, s("66"));
    // With 666 replaced by 66, the next switch saves both days.
    ASSERT_TRUE(session->selectMonth(4));
    EXPECT_EQ(rows(s("SELECT DATE_MESURE::date::text, VALEUR FROM T_MESURES_STEP ORDER BY 1")),
              (QStringList{s("2024-03-04|40"), s("2024-03-09|66")}));
    EXPECT_TRUE(session->close());
    // The computation spans the written days, 4 to 9 March.
    EXPECT_EQ(computed, QStringList{s("points P1 1 2024-03-04 2024-03-09")});
}

// A year of flow pasted as dated lines: every month saved in one
// transaction, the month shown again; offered only while the year is free.
TEST_F(NetworkSessionTest, AYearOfFlowPasted)
{
    // 365 dated lines of 2023 whose value is the day of the year plus ",5", then a three-field
    // line that must be skipped.
    QString series;
    for (QDate d(2023, 1, 1); d.year() == 2023; d = d.addDays(1))
        series += d.toString(s("dd/MM/yyyy")) + s("\t") + QString::number(d.dayOfYear()) + s(",5\r\n");
    series += s("15/03/2023\t1\t2\r\n");
    // A stored flow in fraction '3' on 14 July, which the series must replace.
    insert(s("(11, '2023-07-14', '1', '1552', '3', 99, '1', NULL, NULL, NULL, NULL, NULL)"));
    // Year free and today 10 May 2023, so the grid opens on May 2023 and the series is offered.
    auto session = open(0, true, QDate(2023, 5, 10));
    EXPECT_TRUE(session->flowSeriesOffered());
    EXPECT_TRUE(session->rainfallSeriesOffered());
    // Yes answers the replace-or-complete question with replace.
    prompts.reply(ui::Answer::Yes); // "Remplacer"
    session->pasteSeries(s("1552"), series);
    EXPECT_EQ(prompts.questions(), QStringList{kReplaceOrComplete});
    EXPECT_EQ(session->month(), 5);
    // 31 May is day 151 of 2023, so its cell shows 151.5.
    EXPECT_EQ(session->model().value(31, column(*session, "1552")), 151.5);
    EXPECT_EQ(db::toInteger(c().scalar(s("SELECT COUNT(*) FROM T_MESURES_STEP WHERE CODE_PARAM = '1552' AND"
                                         " CODE_PTM = 11 AND DUREEPRLVT IS NULL AND DHANALYSE IS NULL"))),
              365);
    // The flow stored under fraction "3" on 14 July was replaced.
    EXPECT_EQ(rows(s("SELECT F_ANALYSEE, VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-07-14'")),
              QStringList{s("23|195.5")});
    // The three-field line is counted as one line not pasted.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{s("1 ligne(s) du presse-papier non collée(s).")});
    EXPECT_TRUE(session->close());
    // One computation over the whole year written.
    EXPECT_EQ(computed, QStringList{s("points P1 1 2023-01-01 2023-12-31")});

    // The year locked, or no flow column: not offered.
    EXPECT_FALSE(open(2024)->flowSeriesOffered());
    auto sludge = open(0);
    ASSERT_TRUE(sludge->selectPoint(2));
    EXPECT_FALSE(sludge->flowSeriesOffered());
    EXPECT_FALSE(sludge->rainfallSeriesOffered());
}

// The switch [DEBUG] RECALCAS: only "TRUE" (the default) recomputes.
TEST_F(NetworkSessionTest, TheRecalculationSwitch)
{
    // The engine's computations for this grid run the regulatory points but not calculGlobal.
    EXPECT_TRUE(networkEntryComputations().regulatoryPoints);
    EXPECT_FALSE(networkEntryComputations().calculGlobal);
    // Only the exact text "TRUE" or a missing key recomputes; "true" and "FALSE" do not.
    const struct {
        const char* value; // nullptr: absent
        QStringList computed;
    } cases[] = {
        {"TRUE", {s("points P1 1 2024-03-05 2024-03-05")}},
        {"true", {}},
        {"FALSE", {}},
        {nullptr, {s("points P1 1 2024-03-05 2024-03-05")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value ? k.value : "absent");
        // Removing the ini file makes each case start from a missing key.
        QFile::remove(globals()._Ini);
        if (k.value)
            IniFile(globals()._Ini).writeString(s("DEBUG"), s("RECALCAS"), QString::fromLatin1(k.value));
        computed.clear();
        c().exec(s("TRUNCATE T_MESURES_STEP"));
        // recalcSetting() reads the switch. Close then calls the recording callback only when it
        // is on.
        auto session = open(2024, EntrySession::recalcSetting());
        session->typeCell(5, column(*session, "1313"), s("3"));
        EXPECT_TRUE(session->close());
        // The typed value is saved in every case; only the computation depends on the switch.
        EXPECT_EQ(db::toInteger(c().scalar(s("SELECT COUNT(*) FROM T_MESURES_STEP"))), 1);
        EXPECT_EQ(computed, k.computed);
    }
}

// Closing with the engine's computations: the system's regulatory point
// takes the flow typed, and the system's days are rebuilt.
TEST_F(NetworkSessionTest, ClosingRecomputesTheSystemsRegulatoryPointsAndDays)
{
    exec(s("UPDATE L_PARAM_AS SET TYPE_PARAM = 'D' WHERE CODE = '1552'")); // a flow, for the formulas
    // The engine's computations rather than the recording ones, so closing writes to the database.
    auto session = EntrySession::network(c(), s("P1"), 2024, true, networkEntryComputations(), kToday);
    session->typeCell(5, column(*session, "1552"), s("10"));
    session->typeCell(5, column(*session, "1313"), s("200"));
    EXPECT_TRUE(session->close());
    // Point 14's PMO_CALC_DEBIT '[11].[D]' takes point 11's flow, so row 14 holds 10 marked 'O'.
    EXPECT_EQ(rows(s("SELECT CODE_PTM, DATE_MESURE::date::text, CODE_PARAM, VALEUR, PAR_CALCUL FROM T_MESURES_STEP"
                     " WHERE CODE_PTM = 14")),
              QStringList{s("14|2024-03-05|1552|10|O")});
    // The network's day table gets rows for 5 March, while the plant's T_RESULT_J stays empty.
    EXPECT_GT(db::toInteger(c().scalar(s("SELECT COUNT(*) FROM T_MESURES_RESEAU WHERE DATE_MESURE = '2024-03-05'"))),
              0);
    // Nothing of the plant was computed.
    EXPECT_EQ(db::toInteger(c().scalar(s("SELECT COUNT(*) FROM T_RESULT_J"))), 0);
}

// A plant without collection system, a point without displayable column:
// an empty grid that takes every action.
TEST_F(NetworkSessionTest, NoPointOrNoColumnIsAnEmptyGrid)
{
    // P2 has no collection system: blank caption fields, no point, no column, and default years
    // from 2019.
    auto none = open(0, true, kToday, s("P2"));
    EXPECT_EQ(none->caption(), s("Saisie des mesures pour le système de collecte  - "));
    EXPECT_TRUE(none->points().isEmpty());
    EXPECT_EQ(none->model().columnCount(), 0);
    EXPECT_EQ(none->years().first(), 2019);
    // Every action must go through on the empty grid. leaveCell reports false, the paste answered
    // Yes returns true, and the switch and close succeed.
    none->typeCell(1, 0, s("3"));
    EXPECT_FALSE(none->leaveCell(1, 0));
    prompts.reply(ui::Answer::Yes);
    EXPECT_TRUE(none->pasteBlock(1, 0, s("1\t2\n")));
    EXPECT_FALSE(none->flowSeriesOffered());
    ASSERT_TRUE(none->selectMonth(4));
    EXPECT_TRUE(none->close());

    // Point 17 carries only 1420, which the grid never shows. It lists as a point with no column.
    exec(s("INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
           " PMO_LOC_GLOBALE) VALUES (17, 'N9', 'Débit M seul', 'S1', 'COLL', '2', 'R1');"
           "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (17, '1420')"));
    auto session = open(0);
    // Ordered by code, the points are N1, N2, N3 and N9, so index 3 is the new point.
    ASSERT_EQ(session->points().size(), 4);
    ASSERT_TRUE(session->selectPoint(3));
    EXPECT_EQ(session->model().columnCount(), 0);
    EXPECT_FALSE(session->leaveCell(1, 0));
    prompts.reply(ui::Answer::Yes);
    // A series for 1552 on a point without that column warns and writes nothing.
    session->pasteSeries(s("1552"), s("01/03/2024\t1\n"));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{s("Le paramètre 1552 n'est pas dans la liste à mesurer !")});
    EXPECT_TRUE(session->close());
    EXPECT_EQ(db::toInteger(c().scalar(s("SELECT COUNT(*) FROM T_MESURES_STEP"))), 0);
    EXPECT_TRUE(computed.isEmpty());
}

// The metadata form of a cell of the collection system.
class NetworkMetadataTest : public NetworkEntryDbTest {
protected:
    // A cell of point N1 for a parameter, its record the collection
    // system's defaults, the grid's plant P1.
    static MetadataInput cell(const QString& param, const QString& finalite = s("1"),
                              std::optional<double> value = 12.0)
    {
        // Only the laboratory and the operator are set; the other organisation codes keep their
        // defaults.
        PlantOrganisations o;
        o.S_CODE_LABO = 7;
        o.S_CODE_EXPL = 5;
        _T_MESURES_STEP r = buildDefaults(QDate(2024, 3, 15), PointDefaults::ofNetwork(s("23"), s("3"), o),
                                          ColumnDefaults{s("175"), s("1")});
        r.FINALITE = finalite;
        // The plant is set after ofCell. ListsAndThePlantsDefaults shows that clearing it removes
        // the laboratory and operator defaults.
        MetadataInput in = MetadataInput::ofCell(QDate(2024, 3, 15), param, 11, r, value);
        in.kind = GridKind::Network;
        in.plant = s("P1");
        return in;
    }
};

TEST_F(NetworkMetadataTest, ListsAndThePlantsDefaults)
{
    MetadataInput in = cell(s("1313"));
    // INSITUANALYSE '2' leaves in situ, so the laboratory default applies (compare inSitu in the
    // next test).
    in.record.INSITUANALYSE = s("2");
    in.laboratoire = std::nullopt; // not given: the plant's
    in.producteur = std::nullopt;
    MetadataForm f(c(), in);
    EXPECT_EQ(f.caption, s("Métadonnées de la mesure  : 1313 - DBO5"));
    EXPECT_FALSE(f.rsde);
    // No sampling, reception nor approval list.
    for (const CodeChoice* none : {&f.preleveur, &f.conformPrlvt, &f.accrePrlvt, &f.agreana})
        EXPECT_TRUE(none->codes.isEmpty());
    EXPECT_FALSE(f.producteur.codes.isEmpty());
    EXPECT_EQ(f.accreana.codes, (QStringList{s("0"), s("1"), s("2")}));
    // The defaults are the grid's plant's (the point's work is S1).
    EXPECT_EQ(f.laboratoire.code(), s("7"));
    EXPECT_EQ(f.producteur.code(), s("5"));
    EXPECT_FALSE(f.useDhAnalyse);
    // With no analysis date in the record, the form proposes the day after sampling.
    EXPECT_EQ(f.dhAnalyseDate, QDate(2024, 3, 16));
    EXPECT_EQ(f.dhAnalyseQuarter, 48);

    // Without the grid's plant, the point's work gives no default.
    in.plant.clear();
    MetadataForm without(c(), in);
    EXPECT_FALSE(without.laboratoire.hasSelection());
    EXPECT_FALSE(without.producteur.hasSelection());

    // The sampling and reception fields come back as they were given.
    ASSERT_TRUE(f.accept());
    const MetadataResult r = f.result();
    EXPECT_EQ(r.record.DHPRLVT, in.record.DHPRLVT);
    EXPECT_EQ(r.record.DUREEPRLVT, in.record.DUREEPRLVT);
    EXPECT_EQ(r.record.INCERTANA, in.record.INCERTANA);
    EXPECT_EQ(r.record.PRELEVEUR, in.record.PRELEVEUR);
    EXPECT_FALSE(r.record.DHANALYSE);
    EXPECT_EQ(r.record.LABORATOIRE, 7);
    EXPECT_EQ(r.value, 12.0);
}

// The limit remembered for a laboratory and a parameter comes back, and a
// new one replaces it.
TEST_F(NetworkMetadataTest, TheLaboratorysLimitIsRecalled)
{
    // Remembered limits for laboratories 7 and 8 on 1313.
    exec(s("INSERT INTO L_J_LQANA_LABO (LABO, CODE_PARAM, LQANA) VALUES (7, '1313', 0.5), (8, '1313', 0.02)"));
    MetadataInput in = cell(s("1313"));
    in.record.INSITUANALYSE = s("2");
    MetadataForm f(c(), in);
    // Laboratory 7 is the default, so its 0.5 shows as "0,500"; picking 8 brings 0.02.
    EXPECT_EQ(f.lqana.text, s("0,500"));
    f.laboratoireChanged(f.laboratoire.indexOf(s("8")));
    EXPECT_EQ(f.lqana.text, s("0,020"));
    // Accepting 0,7 overwrites laboratory 8's remembered limit, while laboratory 7 keeps 0.5.
    f.lqana.type(s("0,7"));
    ASSERT_TRUE(f.accept());
    EXPECT_EQ(rows(s("SELECT LABO, CODE_PARAM, LQANA FROM L_J_LQANA_LABO ORDER BY 1")),
              (QStringList{s("7|1313|0.5"), s("8|1313|0.7")}));
    // In situ (the default of the collection system): no laboratory, no limit.
    MetadataForm inSitu(c(), cell(s("1313")));
    EXPECT_FALSE(inSitu.laboratoire.hasSelection());
    EXPECT_TRUE(inSitu.lqana.isBlank());
    EXPECT_TRUE(inSitu.limitLocked);
}

TEST_F(NetworkMetadataTest, MicropollutantMessages)
{
    // Parameter 5369 under finality '11' with value 0.5. Laboratory 0 yields the first error
    // below.
    MetadataInput in = cell(s("5369"), s("11"), 0.5);
    in.laboratoire = 0;
    MetadataForm f(c(), in);
    EXPECT_FALSE(f.rsde);
    EXPECT_TRUE(f.useDhAnalyse);
    EXPECT_EQ(f.dhAnalyseDate, QDate(2024, 3, 16));
    // The analysis date starts in use here; turning it off raises the second error.
    f.useDhAnalyse = false;
    EXPECT_EQ(f.okErrors(), (QStringList{s("Le laboratoire doit être renseigné pour les micropolluants."),
                                         s("La date d'analyse doit être renseignée pour les micropolluants."),
                                         s("La limite de quantification doit être renseignée pour les "
                                           "micropolluants.")}));
    f.laboratoire.select(s("8"));
    f.useDhAnalyse = true;
    // 14 March comes before the 15 March sampling day and is refused; the same day passes.
    f.dhAnalyseDate = QDate(2024, 3, 14);
    f.lqana.type(s("0,05"));
    EXPECT_EQ(f.okErrors(), QStringList{s("La date d'analyse doit être supérieure ou égale à la date du "
                                          "prélèvement pour les micropolluants.")});
    f.dhAnalyseDate = QDate(2024, 3, 15);
    EXPECT_TRUE(f.okErrors().isEmpty());
}

// Under remark "4" the result is the presence or absence picked.
TEST_F(NetworkMetadataTest, PresenceOrAbsence)
{
    // Remark '4' with value 2.0 shows the presence choice set to 1, with unit 'X'.
    MetadataInput in = cell(s("5369"), s("1"), 2.0);
    in.record.CODE_REM = s("4");
    MetadataForm f(c(), in);
    EXPECT_TRUE(f.presenceShown);
    EXPECT_EQ(f.presence, 1);
    EXPECT_EQ(f.unit.code(), s("X"));
    EXPECT_TRUE(f.okErrors().isEmpty());
    // Index 0 gives a result of 1.0. Index -1 clears the choice, so the result error appears.
    f.presenceChanged(0);
    EXPECT_TRUE(f.okErrors().isEmpty());
    EXPECT_EQ(f.result().value, 1.0);
    f.presenceChanged(-1);
    EXPECT_EQ(f.okErrors(), QStringList{s("Le résultat de l'analyse doit être renseigné si le code remarque est "
                                          "différent de 0 ou 5 [Analyse non faite, Incomptable].")});
}

// Leaving a refused coded value under remark "10" writes 0 as the limit.
TEST_F(NetworkMetadataTest, ARefusedValueUnderRemarkTen)
{
    // Adds 1000 as IBGN, so its coded-value rule applies in the form.
    exec(s("INSERT INTO L_PARAM_AS (CODE, LIB_COURT, NATURE) VALUES ('1000', 'IBGN', 'Biologie')"));
    MetadataInput in = cell(s("1000"), s("1"), 21.0);
    in.record.CODE_REM = s("10");
    in.record.INSITUANALYSE = s("2");
    in.record.LQANA = 3.0;
    MetadataForm f(c(), in);
    // 21 is refused as in the grid. The value empties and, under remark '10', the limit of 3.0
    // becomes 0.
    EXPECT_EQ(f.valueExited().value(0).text, texts::kIbgn);
    EXPECT_TRUE(f.value.isBlank());
    EXPECT_EQ(f.lqana.number, 0.0);
}
