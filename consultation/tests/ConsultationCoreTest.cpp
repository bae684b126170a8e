// What the consultation window reads and writes, over PostgreSQL: its header
// and selectors, the rows of each tab, the points of its charts with their
// limits, a day's detail, the declassification of an event and the deletion
// of a comment.

#include "consultation/core/Actions.h"
#include "consultation/core/Charts.h"
#include "consultation/core/DayDetail.h"
#include "consultation/core/Header.h"
#include "consultation/core/Queries.h"
#include "consultation/tests/ConsultationDbTest.h"

#include "platform/db/Query.h"

using namespace quendal;
using namespace quendal::consultation;
using quendal::consultationtest::ConsultationDbTest;
using quendal::consultationtest::kToday;

namespace {

// Builds on the shared database fixture: adds the periods the tests ask for and a compact form of
// chart series, so expectations can be written as string lists.
class ConsultationCoreTest : public ConsultationDbTest {
protected:
    // March 2024, the month that holds the measurements, events and comments these tests compare.
    static Period march() { return orderedPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31)); }
    // The whole calendar year y, used where yearly totals dated 31 December or a year's settings
    // matter.
    static Period year(int y) { return orderedPeriod(QDate(y, 1, 1), QDate(y, 12, 31)); }

    // The rows of a statement, the given fields joined by "|" (dates as
    // yyyy-MM-dd).
    static QStringList listed(const Statement& s, const QStringList& fields)
    {
        return ConsultationDbTest::listed(s, fields, QStringLiteral("yyyy-MM-dd"));
    }

    // Each point reads "MM-dd=value"; QString::number keeps 12.5 as "12.5" and 25 as "25", and the
    // year is dropped, so a series is compared within one year only.
    static QStringList points(const std::vector<DatedPoint>& series)
    {
        QStringList out;
        for (const DatedPoint& p : series)
            out << p.date.toString(QStringLiteral("MM-dd")) + QLatin1Char('=') + QString::number(p.value);
        return out;
    }
};

// The columns compared for measurement lists; the joined labels are checked separately in
// RawMeasuresByScope.
const QStringList kMeasureFields{"DATE_MESURE", "OUVRAGEC", "PMO_CODE", "CODE_PARAM", "FINALITE", "VALEUR"};

TEST_F(ConsultationCoreTest, HeaderOfAPlantWithItsCollectionSystem)
{
    // Adds a collection-system measurement at point 4 (A1, as the codes below show), extra
    // parameters 1340 and 9999, and a document, so every list of the header has something to show.
    exec(QStringLiteral("INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE, VALEUR) VALUES "
                        "(4, '2024-03-04', '1', 80);"
                        "INSERT INTO T_AUTRE_PARAM (S_ID, PARAM1, PARAM3) VALUES ('P1', '1340', '9999');"
                        "INSERT INTO L_DOCUMENTS (CODE_DOCUMENT, LIBELLE, TYPE) VALUES ('AR2015', 'Arrêté 2015', 'pdf')"));
    // kToday is 31 March 2025 (84 months before it is 31 March 2018, per
    // TheLastSevenYearsStartTheDayAfter), so the window of data opens on 1 April 2018.
    const PlantHeader h = readPlantHeader(c(), QStringLiteral("P1"), kToday);
    EXPECT_EQ(h.sySandre, QStringLiteral("S1"));
    EXPECT_EQ(h.name, QStringLiteral("Louis Fargue"));
    EXPECT_EQ(h.dep, QStringLiteral("33"));
    // The measurement of 15 March 2018, 84 months and a half old, is ignored;
    // the yearly sludge of 31 December 2024 is the last datum.
    EXPECT_EQ(h.min, QDate(2018, 4, 2));
    EXPECT_EQ(h.max, QDate(2024, 12, 31));
    // Regulatory points with measurements, by location letter and number.
    EXPECT_EQ(h.points.items, (QStringList{"A1|Déversoir Garonne", "A3|Entrée station", "A4|Sortie station"}));
    EXPECT_EQ(h.points.codes, (QStringList{"4", "1", "2"}));
    EXPECT_EQ(h.parametres.codes, (QStringList{"1313", "1552"}));
    EXPECT_EQ(h.pointsEvt.items, (QStringList{"A1|Déversoir Garonne", "R1|Déversoir Lac"}));
    EXPECT_EQ(h.parametreResultat.items, (QStringList{"1313|DBO5", "1305|Matières en suspension", "1340|Nitrates"}));
    EXPECT_EQ(h.finaliteResultat.codes, (QStringList{"1", "2"}));
    EXPECT_EQ(h.destinationBoue.items, (QStringList{"C|Compostage", "U|Epandage agricole"}));
    EXPECT_EQ(h.destinationSP.items, QStringList{"S|Décharge"});
    EXPECT_EQ(h.natureFlux.items, QStringList{"4|Sables"});
    EXPECT_EQ(h.pointsA1.items, QStringList{"A1|Déversoir Garonne"}); // R1 has no overflow day
    EXPECT_EQ(h.documents.items, QStringList{"Arrêté 2015"});
    EXPECT_EQ(h.documents.codes, QStringList{"AR2015"});
    // The three extra-parameter slots: 1340 is resolved to its label, the empty middle slot gives
    // a default ExtraParameter, and 9999, with no known parameter, keeps its code and an empty
    // label.
    EXPECT_EQ(h.autresParams[0], (ExtraParameter{"1340", "Nitrates"}));
    EXPECT_EQ(h.autresParams[1], ExtraParameter{});
    EXPECT_EQ(h.autresParams[2], (ExtraParameter{"9999", ""}));
}

// P2 has no collection system, so lists fed by one stay empty and its span is that of its own
// data, 4 to 15 March 2024.
TEST_F(ConsultationCoreTest, HeaderOfAPlantWithoutCollectionSystemOrData)
{
    const PlantHeader p2 = readPlantHeader(c(), QStringLiteral("P2"), kToday);
    EXPECT_TRUE(p2.sySandre.isEmpty());
    EXPECT_EQ(p2.points.items, QStringList{"A3|Entrée Hilde"});
    EXPECT_TRUE(p2.pointsEvt.items.isEmpty());
    EXPECT_TRUE(p2.pointsA1.items.isEmpty());
    EXPECT_TRUE(p2.natureFlux.items.isEmpty());
    EXPECT_EQ(p2.destinationBoue.items, QStringList{"U|Epandage agricole"});
    EXPECT_EQ(std::pair(p2.min, p2.max), std::pair(QDate(2024, 3, 4), QDate(2024, 3, 15)));

    // A code from a file, however written, is only a value.
    for (const QString& code : {QStringLiteral("P9"), QStringLiteral("x' OR 'a'='a")}) {
        // An unknown code and a quoted injection text both give an empty header, and the span
        // falls back to the calendar year of kToday, 2025.
        const PlantHeader none = readPlantHeader(c(), code, kToday);
        // Kept as a standard string so a failing expectation names the code that caused it.
        const std::string name = code.toStdString();
        EXPECT_TRUE(none.name.isEmpty()) << name;
        EXPECT_TRUE(none.points.items.isEmpty()) << name;
        EXPECT_TRUE(none.parametreResultat.items.isEmpty()) << name;
        EXPECT_EQ(std::pair(none.min, none.max), std::pair(QDate(2025, 1, 1), QDate(2025, 12, 31))) << name;
    }
}

TEST_F(ConsultationCoreTest, TheLastSevenYearsStartTheDayAfter)
{
    // Step measurements before 2019 are removed and two collection-system events are placed on
    // either side of the 84-month cutoff, so the span's first day is decided by them alone.
    exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE DATE_MESURE < '2019-01-01';"
                        "INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, FINALITE)"
                        " VALUES ('S1', 'COLL', '2', '2018-03-31', '3X', '1'), ('S1', 'COLL', '2', '2018-04-01', '3X', '1')"));
    // Today minus 84 months is 31 March 2018: that day is out, the next one in.
    EXPECT_EQ(dataSpan(c(), QStringLiteral("P1"), QStringLiteral("S1"), kToday).first, QDate(2018, 4, 1));
    // Without its collection system: the daily result of 1 June 2023.
    EXPECT_EQ(dataSpan(c(), QStringLiteral("P1"), QString(), kToday).first, QDate(2023, 6, 1));
}

TEST_F(ConsultationCoreTest, RawMeasuresByScope)
{
    // A default selection takes both the plant and its collection system, as the "Syst. Coll" row
    // in the expected list shows.
    MeasureSelection all;
    // Left out: the physical point, another plant's point, and the
    // measurement of a laboratory missing from the list.
    const QStringList tous = listed(rawMeasures("P1", "S1", all, march()), kMeasureFields);
    // Rows sort by date, then parameter, then point, then finality: on 4 March the 1313 rows come
    // first, then 1552 at A1 before A3.
    EXPECT_EQ(tous, (QStringList{"2024-03-04|Station|A3|1313|1|250", "2024-03-04|Station|A4|1313|1|12",
                                 "2024-03-04|Station|A4|1313|2|15", "2024-03-04|Syst. Coll|A1|1552|1|80",
                                 "2024-03-04|Station|A3|1552|1|1500", "2024-03-05|Station|A4|1313|1|30",
                                 "2024-03-07|Station|A4|1313|1|8"}));
    // Station drops the one collection-system row: 7 - 1 = 6.
    all.scope = Scope::Station;
    EXPECT_EQ(listed(rawMeasures("P1", "S1", all, march()), kMeasureFields).size(), 6);
    all.scope = Scope::Systeme;
    EXPECT_EQ(listed(rawMeasures("P1", "S1", all, march()), kMeasureFields),
              QStringList{"2024-03-04|Syst. Coll|A1|1552|1|80"});
    // One point and one parameter.
    MeasureSelection one{Scope::Tous, point("P1", "A4"), QStringLiteral("1313")};
    EXPECT_EQ(listed(rawMeasures("P1", "S1", one, orderedPeriod(QDate(2024, 3, 5), QDate(2024, 3, 4))),
                     kMeasureFields),
              (QStringList{"2024-03-04|Station|A4|1313|1|12", "2024-03-04|Station|A4|1313|2|15",
                           "2024-03-05|Station|A4|1313|1|30"}));
    // A plant without collection system, and a code that is only a value.
    EXPECT_EQ(listed(rawMeasures("P2", QString(), MeasureSelection{}, march()), kMeasureFields).size(), 1);
    EXPECT_TRUE(listed(rawMeasures("x' OR 'a'='a", "x' OR 'a'='a", MeasureSelection{}, march()), kMeasureFields)
                    .isEmpty());
    // The metadata joined.
    EXPECT_EQ(listed(rawMeasures("P1", "S1", one, orderedPeriod(QDate(2024, 3, 5), QDate(2024, 3, 5))),
                     {"LIB_LONG", "LIB_UNITE", "LIB_FINALITE", "SIGNE", "NOMMETHODE", "LIB_QUALIF", "LIB_STATUT",
                      "LBFRACTIONANALYSEE", "LABO", "PROD", "MNEMONIQUE", "TYPE_OUVRAGE_LOC"}),
              QStringList{"DBO5|mg/L|Autosurveillance réglementaire|<|Méthode inconnue|Incorrecte|Donnée brute|"
                          "Eau brute|Labo Garonne|Labo Garonne|< seuil|3"});
}

// The new measurement at point 2 (A4) matches the existing 12 mg/L of 4 March in every listed
// column, since both fractions are labelled "Eau brute".
TEST_F(ConsultationCoreTest, TheUnionListsIdenticalRowsOnce)
{
    // Two fractions of the same label make two measurements alike in every
    // listed column.
    exec(QStringLiteral("INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE, LBFRACTIONANALYSEE) VALUES ('24', 'Eau brute');"
                        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U,"
                        " F_ANALYSEE, METHODE, QUALIF, STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES"
                        " (2, '2024-03-04', '1313', 12, '1', '175', '24', '0', '1', 'A', 7, 7, '1')"));
    MeasureSelection s;
    s.scope = Scope::Station;
    // Station alone lists both look-alike rows: 6 + 1 = 7.
    EXPECT_EQ(listed(rawMeasures("P1", "S1", s, march()), kMeasureFields).size(), 7);
    s.scope = Scope::Tous;
    // Tous combines the station and collection-system lists through a union that drops duplicate
    // rows, so the new row adds nothing to the 7.
    EXPECT_EQ(listed(rawMeasures("P1", "S1", s, march()), kMeasureFields).size(), 7); // 6 + 1 - 1
}

TEST_F(ConsultationCoreTest, SludgeAndByProducts)
{
    const QStringList fields{"DATE_DEBUT", "LIBELLE", "CODE_OUVRAGE_AMONT", "MS"};
    // With no destination filter, sludge both from the plant (P1) and from its collection system
    // (S1) is listed.
    EXPECT_EQ(listed(datedSludge("P1", "S1", QString(), march()), fields),
              (QStringList{"2024-03-15|Epandage agricole|P1|2.5", "2024-03-20|Compostage|S1|1.25"}));
    // Destination "C" keeps only the composting row.
    EXPECT_EQ(listed(datedSludge("P1", "S1", QStringLiteral("C"), march()), fields),
              QStringList{"2024-03-20|Compostage|S1|1.25"});
    EXPECT_EQ(listed(datedSludge("P2", QString(), QString(), march()), fields),
              QStringList{"2024-03-15|Epandage agricole|P2|1"});
    // A yearly total is dated 31 December.
    EXPECT_TRUE(listed(yearlySludge("P1", "S1", march()), fields).isEmpty());
    EXPECT_EQ(listed(yearlySludge("P1", "S1", year(2024)), fields), QStringList{"2024-12-31|Epandage agricole|P1|30"});
    const QStringList sp{"DATE_DEBUT", "VAL_CARACT", "LIB_UNITE", "LIB_TYPEF", "LIB_TYPEO"};
    EXPECT_EQ(listed(byProducts("P1", "S1", QString(), QString(), march()), sp),
              QStringList{"2024-03-18|3.5|t|Sables|Décharge"});
    // Nature "4" (sands) keeps the one by-product; destination "U" (agricultural spreading)
    // matches none, since it went to landfill.
    EXPECT_EQ(listed(byProducts("P1", "S1", QString(), QStringLiteral("4"), march()), sp).size(), 1);
    EXPECT_TRUE(listed(byProducts("P1", "S1", QStringLiteral("U"), QString(), march()), sp).isEmpty());
    // Lists without the unit of the parameter: the by-product is listed, its
    // unit blank.
    exec(QStringLiteral("DELETE FROM L_J_PARAM_UNITE_VLC"));
    EXPECT_EQ(listed(byProducts("P1", "S1", QString(), QString(), march()), sp),
              QStringList{"2024-03-18|3.5||Sables|Décharge"});
}

TEST_F(ConsultationCoreTest, CommentsMeetingThePeriodAndEvents)
{
    const QStringList fields{"DATE_DEBUT", "DATE_FIN", "C_TEXTE"};
    // The comment spanning the period is listed; the one ending the day
    // before it is not.
    EXPECT_EQ(listed(comments("P1", false, march()), fields),
              QStringList{"2024-02-20|2024-04-10|Travaux sur le clarificateur"});
    // Widening the start to 29 February, the last day of February in 2024, catches the comment
    // that ends that day: two rows instead of one.
    EXPECT_EQ(listed(comments("P1", false, orderedPeriod(QDate(2024, 2, 29), QDate(2024, 3, 31))), fields).size(), 2);
    // The flag selects collection-system comments; S1 has its own March campaign.
    EXPECT_EQ(listed(comments("S1", true, march()), fields),
              QStringList{"2024-03-01|2024-03-31|Campagne de mesures sur le réseau"});
    // An empty code finds no comment.
    EXPECT_TRUE(listed(comments(QString(), true, march()), fields).isEmpty());
    const QStringList ev{"DATE_EV", "TYPE_EV", "NOM_EV", "NATURE", "DECLASS_EVT"};
    // Plant events carry their nature and declassification flag; the 10 March visit has no flag.
    EXPECT_EQ(listed(events("P1", false, march()), ev),
              (QStringList{"2024-03-04|1A|Panne|E|N", "2024-03-10|5Z|Visite|I|"}));
    EXPECT_EQ(listed(events("S1", true, march()), ev), QStringList{"2024-03-12|3X|Travaux|E|O"});
    // S1 read as a plant (false) finds nothing: the flag decides which kind of work the code is
    // looked up as.
    EXPECT_TRUE(listed(events("S1", false, march()), ev).isEmpty());
    const QStringList pt{"DATE_EV", "PMO_LIBELLE", "TYPE_EV"};
    // No point given lists the events of every point of S1; point R1 keeps its own.
    EXPECT_EQ(listed(pointEvents("S1", std::nullopt, march()), pt),
              (QStringList{"2024-03-04|Déversoir Garonne|1A", "2024-03-20|Déversoir Lac|3X"}));
    EXPECT_EQ(listed(pointEvents("S1", point("S1", "R1"), march()), pt), QStringList{"2024-03-20|Déversoir Lac|3X"});
}

TEST_F(ConsultationCoreTest, DailyResultsLocalAndNational)
{
    const QStringList fields{"DATE_MESURE", "CODE_PARAM", "FINALITE", "LIB_LONG", "LIBELLE"};
    ResultSelection national;
    // National results of P1 in March: the nitrates (1340) are left out, and the suspended solids
    // (1305) are in because 2024's settings ask for them.
    EXPECT_EQ(listed(dailyResults("P1", national, march()), fields),
              (QStringList{"2024-03-04|1305|1|Matières en suspension|Autosurveillance réglementaire",
                           "2024-03-04|1313|1|DBO5|Autosurveillance réglementaire",
                           "2024-03-04|1313|2|DBO5|Bilan 24 heures", "2024-03-05|1313|1|DBO5|Autosurveillance réglementaire"}));
    ResultSelection local;
    local.national = false;
    // Locally every parameter is listed, nitrates included: 4 + 1.
    EXPECT_EQ(listed(dailyResults("P1", local, march()), fields).size(), 5); // with the nitrates
    // Suspended solids nationally only in years whose settings say so: 2023
    // has no settings.
    EXPECT_TRUE(listed(dailyResults("P1", national, year(2023)), fields).isEmpty());
    EXPECT_EQ(listed(dailyResults("P1", local, year(2023)), fields).size(), 1);
    // With DO_MES set to "N" the suspended solids leave the national list: 4 - 1 = 3.
    exec(QStringLiteral("UPDATE T_HIST_STEP SET DO_MES = 'N' WHERE S_ID = 'P1'"));
    EXPECT_EQ(listed(dailyResults("P1", national, march()), fields).size(), 3);
    // Finality 2 and parameter 1313, read locally: the single 24-hour balance.
    ResultSelection balance{QStringLiteral("2"), QStringLiteral("1313"), false};
    EXPECT_EQ(listed(dailyResults("P1", balance, march()), fields), QStringList{"2024-03-04|1313|2|DBO5|Bilan 24 heures"});
}

TEST_F(ConsultationCoreTest, TheRawChartOfAPointAndParameter)
{
    MeasureSelection s{Scope::Tous, point("P1", "A4"), QStringLiteral("1313")};
    // The grid's current row, drawn as the selected point when its date falls in the period.
    CurrentRow row;
    row.valid = true;
    row.date = QDate(2024, 3, 4);
    row.libLong = QStringLiteral("DBO5");
    row.fraction = QStringLiteral("Eau brute");
    row.valeur = 12;
    // Two fractions in the period: raw water is drawn, every finality, the
    // measurement whose laboratory is missing from the list included.
    ChartPoints chart = readRawChart(c(), "P1", "S1", s, march(), row);
    EXPECT_EQ(points(chart.series[kSeriesAS]), (QStringList{"03-04=12", "03-05=30", "03-06=20"}));
    EXPECT_EQ(points(chart.series[kSeriesBilan]), QStringList{"03-04=15"});
    EXPECT_TRUE(chart.series[kSeriesInop].empty());
    // The selected point repeats the current row's value on its date.
    EXPECT_EQ(points(chart.series[kSeriesSelect]), QStringList{"03-04=12"});
    // Events and comments are drawn as markers at 0 on their days; the comment from 20 February to
    // 10 April marks each drawn day.
    EXPECT_EQ(points(chart.series[kSeriesEvent]), QStringList{"03-04=0"});
    EXPECT_EQ(points(chart.series[kSeriesComment]), (QStringList{"03-04=0", "03-05=0", "03-06=0"}));
    EXPECT_EQ(chart.title, QStringLiteral("DBO5 (mg/L)"));
    // One fraction alone is drawn for itself; the scope does not matter.
    s.scope = Scope::Systeme;
    row.fraction = QStringLiteral("Phase aqueuse");
    chart = readRawChart(c(), "P1", "S1", s, orderedPeriod(QDate(2024, 3, 7), QDate(2024, 3, 7)), row);
    EXPECT_EQ(points(chart.series[kSeriesAS]), QStringList{"03-07=8"});
    // The current row's date, 4 March, is outside the period, so no selected point.
    EXPECT_TRUE(chart.series[kSeriesSelect].empty());
    // The unit of sludge at a sludge point.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_LOC_GLOBALE = 'A6' WHERE CODE_PTM = 2"));
    EXPECT_EQ(readRawChart(c(), "P1", "S1", s, march(), row).title, QStringLiteral("DBO5 (t)"));
    // Without a parameter nothing is drawn.
    s.param.clear();
    EXPECT_FALSE(readRawChart(c(), "P1", "S1", s, march(), row).drawn());
    EXPECT_TRUE(readRawChart(c(), "P1", "S1", s, march(), row).title.isEmpty());
}

TEST_F(ConsultationCoreTest, ResultChartLimitsAreThoseTheDaysWereJudgedWith)
{
    // Adds five mid-month 2024 results; with those of 4 and 5 March the year has seven days to
    // carry limits.
    exec(QStringLiteral(
        "INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM, FINALITE, CONCENTRATION, RENDEMENT, FLUX_SORTIE)"
        " SELECT 'P1', d, '1313', '1', 10, 90, 15 FROM unnest(ARRAY[TIMESTAMP '2024-01-15', '2024-05-15',"
        " '2024-06-15', '2024-11-15', '2024-12-15']) d"));
    // cas1 and cas2 switch on special cases 1 and 2, active from month d to month f; cMax, cMaxEx1
    // and cMaxEx2 are the general and special concentration limits.
    struct Case {
        const char* name;
        const char* cas1;
        const char* cas2;
        int d1, f1, d2, f2;
        double cMax, cMaxEx1, cMaxEx2;
        QStringList limits; // C. Max by day
        const char* june;   // C. Redh., R. Min. and F. Max of 15 June
    };
    // "both": 15 June lies in both May–September and June–July and takes case 2 (45), while 15 May
    // is only in case 1 (35); "November to February" wraps the new year, so January, November and
    // December take 35.
    const Case cases[] = {
        {"general", "N", "N", 6, 8, 6, 8, 25, 35, 45,
         {"01-15=25", "03-04=25", "03-05=25", "05-15=25", "06-15=25", "11-15=25", "12-15=25"}, "60 80 20"},
        {"special case 1 in summer", "O", "N", 6, 8, 0, 0, 25, 35, 45,
         {"01-15=25", "03-04=25", "03-05=25", "05-15=25", "06-15=35", "11-15=25", "12-15=25"}, "61 81 21"},
        {"special case 2 in summer", "N", "O", 0, 0, 6, 8, 25, 35, 45,
         {"01-15=25", "03-04=25", "03-05=25", "05-15=25", "06-15=45", "11-15=25", "12-15=25"}, "62 82 22"},
        {"both: the second before the first", "O", "O", 5, 9, 6, 7, 25, 35, 45,
         {"01-15=25", "03-04=25", "03-05=25", "05-15=35", "06-15=45", "11-15=25", "12-15=25"}, "62 82 22"},
        {"November to February", "O", "N", 11, 2, 0, 0, 25, 35, 45,
         {"01-15=35", "03-04=25", "03-05=25", "05-15=25", "06-15=25", "11-15=35", "12-15=35"}, "60 80 20"},
        {"a limit of 0 draws nothing", "O", "N", 6, 8, 0, 0, 0, 35, 45, {"06-15=35"}, "61 81 21"},
    };
    for (const Case& t : cases) {
        // Obligations are cleared so each case reads only its own limits.
        exec(QStringLiteral("DELETE FROM T_OBLIG_L; DELETE FROM T_OBLIG_L_CP;"));
        c().exec(QStringLiteral(
                     "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, CAS_PARTICULIER1, CAS_PARTICULIER2,"
                     " C_MAX_S, C_MAX_S_EX1, C_MAX_S_EX2, C_REDHIB_S, C_REDHIB_S_EX1, C_REDHIB_S_EX2, R_ELIM_MIN,"
                     " R_ELIM_MIN_EX1, R_ELIM_MIN_EX2, F_MAX_S, F_MAX_S_EX1, F_MAX_S_EX2) VALUES"
                     " ('P1', '1313', 2024, :C1, :C2, :CM, :CM1, :CM2, 60, 61, 62, 80, 81, 82, 20, 21, 22)"),
                 {{"C1", QString::fromLatin1(t.cas1)},
                  {"C2", QString::fromLatin1(t.cas2)},
                  {"CM", t.cMax},
                  {"CM1", t.cMaxEx1},
                  {"CM2", t.cMaxEx2}});
        c().exec(QStringLiteral("INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1,"
                                " MOIS_DEBUT_EX2, MOIS_FIN_EX2) VALUES ('P1', 2024, :D1, :F1, :D2, :F2)"),
                 {{"D1", t.d1}, {"F1", t.f1}, {"D2", t.d2}, {"F2", t.f2}});
        // Local charts over 2024 with no current row, so only series and limits are compared.
        const ResultCharts charts = readResultCharts(c(), "P1", "1313", false, year(2024), CurrentRow{});
        EXPECT_EQ(points(charts.concentration.series[kSeriesLimit]), t.limits) << t.name;
        // Gives the value of a series on 15 June, or an empty text when that day has no point.
        const auto june = [](const std::vector<DatedPoint>& series) {
            for (const DatedPoint& p : series)
                if (p.date == QDate(2024, 6, 15))
                    return QString::number(p.value);
            return QString();
        };
        // The concentration chart's last series holds the redhibitory limit here, so 15 June reads
        // C. Redh., R. Min. and F. Max of the case in force: 60/80/20 in general, 61/81/21 in case
        // 1, 62/82/22 in case 2.
        EXPECT_EQ(QStringList({june(charts.concentration.series[kSeriesLast]),
                               june(charts.rendement.series[kSeriesLimit]), june(charts.flux.series[kSeriesLimit])})
                      .join(QLatin1Char(' ')),
                  QString::fromLatin1(t.june))
            << t.name;
        // The yield limit stays non-zero in every case (80 to 82), so all seven days carry one.
        EXPECT_EQ(charts.rendement.series[kSeriesLimit].size(), 7u) << t.name;
    }
}

TEST_F(ConsultationCoreTest, ResultChartsNationalAndMicrobiological)
{
    // National limits with a redhibitory 0; the local row of 99 must not show up in national
    // charts.
    exec(QStringLiteral("INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, C_REDHIB_S, R_ELIM_MIN)"
                        " VALUES ('P1', '1313', 2024, 25, 0, 80);"
                        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, F_MAX_S)"
                        " VALUES ('P1', '1313', 2024, 99, 99)"));
    CurrentRow row;
    row.valid = true;
    row.date = QDate(2024, 3, 5);
    row.libLong = QStringLiteral("DBO5");
    row.concentration = 30;
    row.rendement = 88;
    row.flux = 45;
    const ResultCharts n = readResultCharts(c(), "P1", "1313", true, march(), row);
    // The national figures, the national limits, no load limit.
    EXPECT_EQ(points(n.concentration.series[kSeriesAS]), (QStringList{"03-04=12.5", "03-05=30"}));
    EXPECT_EQ(points(n.concentration.series[kSeriesBilan]), QStringList{"03-04=15"});
    EXPECT_EQ(points(n.concentration.series[kSeriesLimit]), (QStringList{"03-04=25", "03-05=25"}));
    EXPECT_TRUE(n.concentration.series[kSeriesLast].empty()); // redhibitory 0
    EXPECT_EQ(points(n.rendement.series[kSeriesLimit]), (QStringList{"03-04=80", "03-05=80"}));
    // T_OBLIG_E gives no load limit here, so the national flux chart has none.
    EXPECT_TRUE(n.flux.series[kSeriesLimit].empty());
    EXPECT_EQ(points(n.concentration.series[kSeriesSelect]), QStringList{"03-05=30"});
    EXPECT_EQ(points(n.rendement.series[kSeriesSelect]), QStringList{"03-05=88"});
    EXPECT_EQ(points(n.flux.series[kSeriesSelect]), QStringList{"03-05=45"});
    // The last series holds something different per chart: the event of 4 March on the yield chart
    // and the comment days on the flux chart.
    EXPECT_EQ(points(n.rendement.series[kSeriesLast]), QStringList{"03-04=0"}); // the event
    EXPECT_EQ(points(n.flux.series[kSeriesLast]), (QStringList{"03-04=0", "03-05=0"})); // the comment
    EXPECT_EQ(n.concentration.title, QStringLiteral("DBO5 (mg/L)"));
    EXPECT_EQ(n.rendement.title, QStringLiteral("DBO5 (%)"));
    EXPECT_EQ(n.flux.title, QStringLiteral("DBO5 (Kg/j)"));

    // A microbiological parameter has no load chart.
    exec(QStringLiteral("INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM, FINALITE, CONCENTRATION,"
                        " RENDEMENT, FLUX_SORTIE) VALUES ('P1', '2024-03-04', '1447', '1', 100, 99, 5)"));
    EXPECT_TRUE(IsMicroBio(c(), QStringLiteral("1447")));
    EXPECT_FALSE(IsMicroBio(c(), QStringLiteral("1313")));
    row.libLong = QStringLiteral("Escherichia coli");
    const ResultCharts m = readResultCharts(c(), "P1", "1447", false, march(), row);
    EXPECT_TRUE(m.concentration.drawn());
    EXPECT_TRUE(m.rendement.drawn());
    EXPECT_FALSE(m.flux.drawn());
    EXPECT_TRUE(m.flux.title.isEmpty());
    EXPECT_TRUE(m.flux.series[kSeriesLast].empty());
    // No parameter: nothing.
    EXPECT_FALSE(readResultCharts(c(), "P1", QString(), false, march(), row).rendement.drawn());
}

TEST_F(ConsultationCoreTest, ADayInDetail)
{
    // The _EU columns hold the national judgement: the day is abnormal and its event counts
    // nationally, normal and compliant locally; FLUX_ENTREE -1 is read back as stored.
    exec(QStringLiteral("UPDATE T_RESULT_J SET CONDITION_NORMALE = 'O', CONDITION_NORMALE_EU = 'N', EVT_EXCPT = 'O',"
                        " SUP_REDH_EU = 'N', FLUX_ENTREE = -1, FLUX_ENTREE_EU = 300"
                        " WHERE CODE_OUVR = 'P1' AND CODE_PARAM = '1313' AND FINALITE = '1' AND DATE_MESURE = '2024-03-04';"
                        "INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, R_ELIM_MIN)"
                        " VALUES ('P1', '1313', 2024, 10, 96)"));
    const DayDetail d = readDayDetail(c(), "P1", "1313", "1", QDate(2024, 3, 4));
    EXPECT_TRUE(d.result.exists);
    EXPECT_EQ(d.result.fluxEntree, -1);
    EXPECT_EQ(d.year, 2024);
    EXPECT_TRUE(d.hasEvent);
    EXPECT_EQ(d.eventName, QStringLiteral("Panne"));
    EXPECT_EQ(d.eventComment, QStringLiteral("Panne du dégrilleur"));
    EXPECT_EQ(d.debitReference, 1200);
    EXPECT_EQ(d.pc95, 0); // no inflow the years before
    EXPECT_EQ(d.pc95Years, 1);
    EXPECT_EQ(d.facts.plantSize, 5000);
    EXPECT_EQ(d.explanations.cnfNational, QStringLiteral("Condition normale de fonctionnement : Non, car événement Panne"));
    // National compliance is worked out against T_OBLIG_E: concentration 12.50 exceeds 10.00 and
    // yield 95.00 falls short of 96.00, both listed with two decimals.
    EXPECT_EQ(d.explanations.confNational,
              QStringLiteral("Conformité :Non, car concentration (12,50) > valeur maximale (10,00) et rendement "
                             "(95,00) < valeur minimale (96,00)"));
    EXPECT_EQ(d.explanations.cnfLocal, QStringLiteral("Condition normale de fonctionnement : Oui"));
    EXPECT_EQ(d.explanations.confLocal, QStringLiteral("Conformité :Oui"));

    // 8 March has no result: the local explanation says so and the national ones stay empty.
    const DayDetail none = readDayDetail(c(), "P1", "1313", "1", QDate(2024, 3, 8));
    EXPECT_FALSE(none.result.exists);
    EXPECT_EQ(none.explanations.cnfLocal, QStringLiteral("Pas de bilan ce jour là"));
    EXPECT_TRUE(none.explanations.confNational.isEmpty());

    // The day's comments, and the measurements behind a balance: the inflow
    // of finality "1" among them.
    EXPECT_EQ(listed(dayComments("P1", "1", QDate(2024, 3, 4)), {"COMMENTAIRE"}),
              QStringList{"Travaux sur le clarificateur"});
    EXPECT_TRUE(listed(dayComments("P1", "2", QDate(2024, 3, 4)), {"COMMENTAIRE"}).isEmpty());
    EXPECT_EQ(listed(dayMeasures("P1", "1313", "2", QDate(2024, 3, 4)), {"PMO_CODE", "CODE_PARAM", "FINALITE", "VALEUR"}),
              (QStringList{"A4|1313|2|15", "A3|1552|1|1500"}));
    // Only a national obligation was inserted for 1313 in 2024.
    EXPECT_TRUE(hasObligation(c(), true, "P1", "1313", 2024));
    EXPECT_FALSE(hasObligation(c(), false, "P1", "1313", 2024));
    // The message names the parameter with its long label and the year.
    EXPECT_EQ(noObligationMessage(c(), false, "1313", 2024),
              QStringLiteral("Il n'y a pas d'obligation locale pour le paramètre 1313 - DBO5 pour l'année 2024."));
    EXPECT_EQ(noObligationMessage(c(), true, "1305", 2023),
              QStringLiteral("Il n'y a pas d'obligation nationale pour le paramètre 1305 - Matières en suspension "
                             "pour l'année 2023."));
}

TEST_F(ConsultationCoreTest, DeclassifyingAnEventRecomputesItsYear)
{
    EventKey pointEvent;
    pointEvent.point = true;
    pointEvent.codePtm = point("S1", "A1");
    pointEvent.dateEv = day(2024, 3, 4);
    pointEvent.typeEv = QStringLiteral("1A");
    pointEvent.finalite = QStringLiteral("1");
    // Declassifying the A1 event of collection system S1 writes "O" and recomputes plant P1 for
    // finality 1 over the whole of 2024, recorded in computed.
    const DeclassOutcome done = declassify(c(), pointEvent, "O", "P1", consultationComputations());
    EXPECT_TRUE(done.written);
    EXPECT_TRUE(done.recomputed);
    EXPECT_TRUE(done.error.isEmpty());
    EXPECT_EQ(rows("SELECT DECLASS_EVT FROM T_EVT_PTM WHERE CODE_PTM = 4"), QStringList{"O"});
    EXPECT_EQ(computed, QStringList{"calcul P1 1 2024-01-01 2024-12-31 silent"});

    // An event gone meanwhile: nothing written, nothing recomputed.
    computed.clear();
    // No event has type 9Z on that day, so the key matches no row.
    pointEvent.typeEv = QStringLiteral("9Z");
    const DeclassOutcome gone = declassify(c(), pointEvent, "O", "P1", consultationComputations());
    EXPECT_FALSE(gone.written);
    EXPECT_EQ(gone.error, QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un "
                                         "autre poste."));
    EXPECT_TRUE(computed.isEmpty());

    // A recomputation that fails is told, the flag stays written.
    failCalcul = QStringLiteral("calcul impossible");
    EventKey plantEvent;
    plantEvent.codeOuvr = QStringLiteral("P1");
    plantEvent.typeOuvrage = QStringLiteral("STEP");
    plantEvent.typeOuvrageLoc = QStringLiteral("3");
    plantEvent.dateEv = day(2024, 3, 4);
    plantEvent.typeEv = QStringLiteral("1A");
    plantEvent.finalite = QStringLiteral("1");
    const DeclassOutcome failed = declassify(c(), plantEvent, "O", "P1", consultationComputations());
    EXPECT_TRUE(failed.written);
    EXPECT_FALSE(failed.recomputed);
    EXPECT_EQ(failed.error, QStringLiteral("calcul impossible"));
    EXPECT_EQ(rows("SELECT DECLASS_EVT FROM T_EVENEMENT WHERE TYPE_EV = '1A'"), QStringList{"O"});
}

TEST_F(ConsultationCoreTest, DeletingAComment)
{
    // The comment is found by its text, so the test does not depend on generated codes.
    const int code = int(db::toInteger(c().scalar(QStringLiteral("SELECT CODE_COMMENTAIRE FROM T_COMMENTAIRE WHERE "
                                                                 "COMMENTAIRE = 'Hiver'"))));
    deleteComment(c(), code);
    // Deleting removes only that comment: two remain.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_COMMENTAIRE"), QStringList{"2"});
}

} // namespace
