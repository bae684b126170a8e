// What the overflow, collection-system and micropollutant tabs, their detail
// windows and the follow-up grids read and write, over PostgreSQL.

#include "consultation/core/CollectionDays.h"
#include "consultation/core/FollowUp.h"
#include "consultation/core/FollowUpPrint.h"
#include "consultation/core/Overflows.h"
#include "consultation/core/Rsde.h"
#include "consultation/core/RsdeDetail.h"
#include "consultation/tests/NetworkDbTest.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/office/testsupport/RecordingDocuments.h"

using namespace quendal;
using namespace quendal::consultation;
using quendal::consultationtest::NetworkDbTest;

namespace {

class NetworkCoreTest : public NetworkDbTest {
protected:
    static Period period(const QDate& a, const QDate& b) { return orderedPeriod(a, b); }
    static Period year(int y) { return orderedPeriod(QDate(y, 1, 1), QDate(y, 12, 31)); }

    // The rows of a statement, the given fields joined by "|" (dates as
    // MM-dd, or yyyy-MM-dd hh:mm when `withTime`).
    static QStringList listed(const Statement& s, const QStringList& fields, bool withTime = false)
    {
        return NetworkDbTest::listed(s, fields,
                                     withTime ? QStringLiteral("yyyy-MM-dd hh:mm") : QStringLiteral("MM-dd"));
    }

    static QStringList days(const CollectionFilter& f, const Period& p)
    {
        return listed(collectionDays(QStringLiteral("S1"), f, p), {"CODE_PTM", "DATE_MESURE"});
    }

    static CollectionDayKey key(int point, int month, int dayOfMonth)
    {
        return {point, day(2024, month, dayOfMonth), QStringLiteral("1")};
    }

    static QString flags(int point, int month, int dayOfMonth)
    {
        return rows(QStringLiteral("SELECT PLUIE,DEVERS,COMMENTAIRE FROM T_MESURES_RESEAU WHERE CODE_PTM = :P AND "
                                   "DATE_MESURE = :D AND FINALITE = '1'"),
                    {{QStringLiteral("P"), point}, {QStringLiteral("D"), day(2024, month, dayOfMonth)}})
            .value(0);
    }
};

// --- the collection system's days ------------------------------------------------

TEST_F(NetworkCoreTest, TheFiltersOfTheDays)
{
    const auto filter = [](auto&& set) {
        CollectionFilter f;
        set(f);
        return f;
    };
    const QStringList bc{"4|03-04", "4|03-05", "4|03-06", "6|03-04", "6|03-12", "6|03-20", "8|03-07"};
    const struct {
        const char* name;
        CollectionFilter filter;
        Period period;
        QStringList expected;
    } cases[] = {
        {"classes B and C, by point label then date", {}, year(2024), bc},
        {"class A too", filter([](CollectionFilter& f) { f.classA = true; }), year(2024),
         {"4|03-04", "4|03-05", "4|03-06", "6|03-04", "6|03-12", "6|03-20", "7|03-04", "8|03-07"}},
        {"no class: nothing",
         filter([](CollectionFilter& f) { f.classB = f.classC = false; }), year(2024), {}},
        {"one point", filter([](CollectionFilter& f) { f.point = 6; }), year(2024), {"6|03-04", "6|03-12", "6|03-20"}},
        {"dry days", filter([](CollectionFilter& f) { f.weather = 1; }), year(2024), {"4|03-05", "4|03-06", "8|03-07"}},
        {"rain days", filter([](CollectionFilter& f) { f.weather = 2; }), year(2024),
         {"4|03-04", "6|03-04", "6|03-12", "6|03-20"}},
        {"dry as computed", filter([](CollectionFilter& f) { f.weather = 3; }), year(2024), {"4|03-05", "4|03-06"}},
        {"rain as computed", filter([](CollectionFilter& f) { f.weather = 4; }), year(2024),
         {"4|03-04", "6|03-12", "6|03-20"}},
        {"dry as set", filter([](CollectionFilter& f) { f.weather = 5; }), year(2024), {"8|03-07"}},
        {"rain as set", filter([](CollectionFilter& f) { f.weather = 6; }), year(2024), {"6|03-04"}},
        {"combined structures", filter([](CollectionFilter& f) { f.typeDo = 1; }), year(2024),
         {"4|03-04", "4|03-05", "4|03-06", "6|03-04", "6|03-12", "6|03-20"}},
        {"separate structures", filter([](CollectionFilter& f) { f.typeDo = 2; }), year(2024), {"8|03-07"}},
        {"a point chosen ignores the type",
         filter([](CollectionFilter& f) {
             f.typeDo = 2;
             f.point = 4;
         }),
         year(2024), {"4|03-04", "4|03-05", "4|03-06"}},
        {"overflow days", filter([](CollectionFilter& f) { f.devers = 1; }), year(2024),
         {"4|03-04", "4|03-06", "6|03-12", "6|03-20"}},
        {"no overflow", filter([](CollectionFilter& f) { f.devers = 2; }), year(2024), {"4|03-05"}},
        {"declassified from yes", filter([](CollectionFilter& f) { f.devers = 3; }), year(2024), {"6|03-04"}},
        {"declassified from no", filter([](CollectionFilter& f) { f.devers = 4; }), year(2024), {"8|03-07"}},
        {"the period, both ends", {}, period(QDate(2024, 3, 6), QDate(2024, 3, 5)), {"4|03-05", "4|03-06"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(days(c.filter, c.period), c.expected) << c.name;
    // The labels of the codes, those an administrator sets included.
    EXPECT_EQ(listed(collectionDays(QStringLiteral("S1"), {}, year(2024)), {"LIB_PLUIE", "LIB_DEVERS", "LIB_FINA"})
                  .mid(3, 1),
              QStringList{"Oui (utilisateur)|Déclassé (Oui)|Autosurveillance réglementaire"});
    // A plant without a collection system lists nothing.
    EXPECT_TRUE(listed(collectionDays(QString(), {}, year(2024)), {"CODE_PTM"}).isEmpty());
    EXPECT_EQ(listed(collectionDaysDefault(QStringLiteral("S1")), {"CODE_PTM"}).size(), 8);
}

TEST_F(NetworkCoreTest, TheTenBoxesOfAWholeYear)
{
    const CollectionSummary s = collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), {}, year(2024));
    EXPECT_EQ(s.annee, 2024);
    EXPECT_EQ(s.annees, 1);
    EXPECT_DOUBLE_EQ(s.volume, 180);  // the overflow days of classes B and C
    EXPECT_DOUBLE_EQ(s.flux, 8.5);
    EXPECT_DOUBLE_EQ(s.SA2, 20);
    EXPECT_DOUBLE_EQ(s.SA3, 1500);
    EXPECT_DOUBLE_EQ(s.LA2, 5);       // 20 m3 at the inflow's 250 mg/L
    EXPECT_DOUBLE_EQ(s.LA3, 375.0 * 366); // the year's days, both ends
    EXPECT_EQ(s.pointsOver20, 0);
    EXPECT_EQ(s.pointsUnder20, 3);
    EXPECT_EQ(s.dryDays, 1);          // 4@03-06
    EXPECT_EQ(s.rainDays, 3);         // not 6@03-20, a day of the system's exceptional event
    EXPECT_EQ(summaryTexts(s, 0),
              (std::array<QString, 10>{"2024", "1", "180,00 m3", "10,59 %", "8,50 Kg de DBO5", "0,01 %", "0", "3", "1",
                                       "3"}));
    // Nothing listed: every box empty.
    CollectionFilter none;
    none.classB = none.classC = false;
    EXPECT_EQ(summaryTexts(collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), none, year(2024)), 0),
              (std::array<QString, 10>{}));
}

TEST_F(NetworkCoreTest, TheBypassLoadFallsBackOnTheInflowOfTheYearBefore)
{
    // A bypass day without BOD5 at the bypass or at the inflow: the inflow's
    // mean of the year before, of the same finality and fraction, usable
    // values only.
    exec(QStringLiteral(
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U, F_ANALYSEE, METHODE,"
        " QUALIF, STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES"
        " (9, '2024-03-10', '1552', 10, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),"
        " (1, '2023-05-01', '1313', 100, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),"
        " (1, '2023-06-01', '1313', 300, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),"
        " (1, '2023-07-01', '1313', 1000, '1', '175', '23', '0', '2', 'A', 7, 7, '1'),"
        " (1, '2023-08-01', '1313', 5000, '1', '175', '23', '0', '1', 'A', 7, 7, '2'),"
        " (1, '2022-08-01', '1313', 7000, '1', '175', '23', '0', '1', 'A', 7, 7, '1')"));
    const CollectionSummary s = collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), {}, year(2024));
    EXPECT_DOUBLE_EQ(s.LA2, 5 + 200.0 * 10 / 1000);
    EXPECT_DOUBLE_EQ(s.SA2, 30);
}

TEST_F(NetworkCoreTest, TheVolumeShareReadsThePlantWhateverTheLoad)
{
    exec(QStringLiteral("UPDATE T_MESURES_RESEAU SET FLUX = 0"));
    const CollectionSummary s = collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), {}, year(2024));
    EXPECT_DOUBLE_EQ(s.flux, 0);
    EXPECT_DOUBLE_EQ(s.volume, 180);
    const std::array<QString, 10> t = summaryTexts(s, 0);
    EXPECT_EQ(t[3], QStringLiteral("10,59 %")); // not 100 %
    EXPECT_EQ(t[4], QStringLiteral("0,00 Kg de DBO5"));
    EXPECT_EQ(t[5], QString());
}

TEST_F(NetworkCoreTest, TheChoicesTheBoxesFollowAndThoseTheyDoNot)
{
    // "Non": the overflowed volume and load still count the overflow days;
    // the years and the points follow the list.
    CollectionFilter no;
    no.devers = 2;
    const std::array<QString, 10> t =
        summaryTexts(collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), no, year(2024)), no.weather);
    EXPECT_EQ(t[0], QStringLiteral("2024"));
    EXPECT_EQ(t[2], QStringLiteral("180,00 m3"));
    EXPECT_EQ(t[4], QStringLiteral("8,50 Kg de DBO5"));
    EXPECT_EQ(t[6], QStringLiteral("0"));
    EXPECT_EQ(t[7], QStringLiteral("1"));
    EXPECT_EQ(t[9], QStringLiteral("3"));
    // Dry weather: the volume share is shown, the load share is not.
    CollectionFilter dry;
    dry.weather = 1;
    const CollectionSummary d = collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), dry, year(2024));
    EXPECT_DOUBLE_EQ(d.volume, 20);
    EXPECT_EQ(summaryTexts(d, dry.weather)[3], QStringLiteral("1,30 %"));
    EXPECT_EQ(summaryTexts(d, dry.weather)[5], QString());
}

TEST_F(NetworkCoreTest, PointsOverflowingTwentyDaysAYear)
{
    exec(QStringLiteral(
        "DELETE FROM T_MESURES_RESEAU;"
        "INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE, VALEUR, FLUX, PLUIE, DEVERS) "
        "SELECT 4, d, '1', 1, 0.1, 'O', 'O' FROM generate_series('2023-01-01'::timestamp, '2023-01-20', '1 day') d "
        "UNION ALL SELECT 4, d, '1', 1, 0.1, 'O', 'O' FROM generate_series('2024-01-01'::timestamp, '2024-01-20', "
        "'1 day') d "
        "UNION ALL SELECT 6, d, '1', 1, 0.1, 'O', 'O' FROM generate_series('2023-01-01'::timestamp, '2023-01-20', "
        "'1 day') d "
        "UNION ALL SELECT 6, d, '1', 1, 0.1, 'O', 'O' FROM generate_series('2024-01-01'::timestamp, '2024-01-19', "
        "'1 day') d"));
    const CollectionSummary s = collectionSummary(c(), QStringLiteral("P1"), QStringLiteral("S1"), {},
                                                  period(QDate(2023, 1, 1), QDate(2024, 12, 31)));
    EXPECT_EQ(s.annee, 2024);
    EXPECT_EQ(s.annees, 2);
    EXPECT_EQ(s.pointsOver20, 1);  // 40 days over two years
    EXPECT_EQ(s.pointsUnder20, 1); // 39
    EXPECT_DOUBLE_EQ(s.volume, 79);
}

// --- a day's changes ---------------------------------------------------------------

TEST_F(NetworkCoreTest, TheWeatherOfADayAsAdministratorsSetIt)
{
    const Period p = year(2024);
    const struct {
        int point, dayOfMonth;
        const char* before;
        const char* after;
    } steps[] = {{4, 4, "O", "Q"}, {4, 4, "Q", "P"}, {4, 4, "P", "Q"}, {4, 5, "N", "P"}};
    for (const auto& s : steps) {
        computed.clear();
        EXPECT_TRUE(flags(s.point, 3, s.dayOfMonth).startsWith(QString::fromLatin1(s.before) + QLatin1Char('|')));
        const DayChangeOutcome o =
            changeRain(c(), key(s.point, 3, s.dayOfMonth), QStringLiteral("P1"), p, consultationComputations());
        EXPECT_TRUE(o.written);
        EXPECT_TRUE(o.recomputed);
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_TRUE(flags(s.point, 3, s.dayOfMonth).startsWith(QString::fromLatin1(s.after) + QLatin1Char('|')))
            << s.before;
        // The days are rebuilt keeping those users changed.
        EXPECT_EQ(computed, QStringList{"networkDays P1 2024-01-01 2024-12-31 protect nolog"});
    }
    // A day gone: nothing written, nothing rebuilt.
    computed.clear();
    const DayChangeOutcome gone = changeRain(c(), key(4, 9, 1), QStringLiteral("P1"), p, consultationComputations());
    EXPECT_FALSE(gone.written);
    EXPECT_EQ(gone.error, QString::fromUtf8(db::kRowGoneMessage));
    EXPECT_TRUE(computed.isEmpty());
    // A rebuild that fails is told; the change stays.
    failNetworkDays = QStringLiteral("plus de place");
    const DayChangeOutcome failed = changeRain(c(), key(4, 3, 5), QStringLiteral("P1"), p, consultationComputations());
    EXPECT_TRUE(failed.written);
    EXPECT_FALSE(failed.recomputed);
    EXPECT_EQ(failed.error, QStringLiteral("plus de place"));
    EXPECT_TRUE(flags(4, 3, 5).startsWith(QStringLiteral("Q|")));
    EXPECT_FALSE(c().inTransaction());
}

TEST_F(NetworkCoreTest, DeclassifyingAndCancellingADay)
{
    const Period p = year(2024);
    // A day without overflow: "R" with its comment, nothing rebuilt.
    DayChangeOutcome o = declassifyDay(c(), key(4, 3, 5), QStringLiteral("N"), QStringLiteral("Pluie  faible\n"));
    EXPECT_TRUE(o.written);
    EXPECT_FALSE(o.recomputed);
    EXPECT_EQ(flags(4, 3, 5), QStringLiteral("N|R|Pluie  faible\n"));
    EXPECT_TRUE(computed.isEmpty());
    // Cancelled: back to "N", the comment emptied, the days rebuilt.
    o = cancelDeclassification(c(), key(4, 3, 5), QStringLiteral("R"), QStringLiteral("P1"), p,
                               consultationComputations());
    EXPECT_TRUE(o.written);
    EXPECT_TRUE(o.recomputed);
    EXPECT_EQ(flags(4, 3, 5), QStringLiteral("N|N|"));
    EXPECT_EQ(computed, QStringList{"networkDays P1 2024-01-01 2024-12-31 protect nolog"});
    // An overflow day: "D", and back to "O".
    EXPECT_TRUE(declassifyDay(c(), key(4, 3, 4), QStringLiteral("O"), QStringLiteral("Essai")).written);
    EXPECT_EQ(flags(4, 3, 4), QStringLiteral("O|D|Essai"));
    EXPECT_TRUE(cancelDeclassification(c(), key(4, 3, 4), QStringLiteral("D"), QStringLiteral("P1"), p,
                                       consultationComputations())
                    .written);
    EXPECT_EQ(flags(4, 3, 4), QStringLiteral("O|O|"));
    // A day changed elsewhere since it was listed is refused, unchanged.
    o = declassifyDay(c(), key(6, 3, 4), QStringLiteral("O"), QStringLiteral("Deux fois"));
    EXPECT_FALSE(o.written);
    EXPECT_EQ(o.error, QString::fromUtf8(db::kRowGoneMessage));
    EXPECT_EQ(flags(6, 3, 4), QStringLiteral("P|D|Erreur de capteur"));
    o = cancelDeclassification(c(), key(6, 3, 4), QStringLiteral("R"), QStringLiteral("P1"), p,
                               consultationComputations());
    EXPECT_FALSE(o.written);
    EXPECT_EQ(flags(6, 3, 4), QStringLiteral("P|D|Erreur de capteur"));
    // The comment reaches the table as typed (bound, quotes kept).
    EXPECT_TRUE(declassifyDay(c(), key(4, 3, 6), QStringLiteral("O"), QStringLiteral("l'orage ' OR 'a'='a")).written);
    EXPECT_EQ(flags(4, 3, 6), QStringLiteral("N|D|l'orage ' OR 'a'='a"));
}

TEST_F(NetworkCoreTest, AChangeBlockedByASecondConnectionChangesNothing)
{
    auto other = secondConnection();
    other->exec(QStringLiteral("BEGIN"));
    other->exec(QStringLiteral("SELECT * FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 FOR UPDATE"));
    c().exec(QStringLiteral("SET lock_timeout = '200ms'"));
    const DayChangeOutcome rain =
        changeRain(c(), key(4, 3, 4), QStringLiteral("P1"), year(2024), consultationComputations());
    const DayChangeOutcome declass = declassifyDay(c(), key(4, 3, 5), QStringLiteral("N"), QStringLiteral("x"));
    c().exec(QStringLiteral("RESET lock_timeout"));
    other->exec(QStringLiteral("ROLLBACK"));
    for (const DayChangeOutcome& o : {rain, declass}) {
        EXPECT_FALSE(o.written);
        EXPECT_FALSE(o.error.isEmpty());
    }
    EXPECT_FALSE(c().inTransaction());
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_EQ(flags(4, 3, 4), QStringLiteral("O|O|∅"));
    EXPECT_EQ(flags(4, 3, 5), QStringLiteral("N|N|∅"));
}

// --- the three days before ----------------------------------------------------------

TEST_F(NetworkCoreTest, TheRainOfTheThreeDaysBefore)
{
    // From J-3 at midnight to J at midnight: values 0 and other parameters
    // are left out.
    EXPECT_EQ(listed(rainDetail(4, day(2024, 3, 4)), {"DATE_MESURE", "LIB_LONG", "SIGNE", "VALEUR", "LIB_UNITE"}, true),
              (QStringList{"2024-03-01 00:00|Pluviométrie||2.5|m3/j", "2024-03-03 00:00|DBO5|<|120|mg/L",
                           "2024-03-04 00:00|Débit||80|m3/j"}));
    // The plant's choice on the rain of two days before, by year.
    EXPECT_FALSE(excludesJ2(c(), QStringLiteral("P1"), 2024));
    exec(QStringLiteral("UPDATE T_HIST_STEP SET S_J2 = 'O' WHERE S_ID = 'P1' AND ANNEE_VALIDITE = 2024"));
    EXPECT_TRUE(excludesJ2(c(), QStringLiteral("P1"), 2024));
    EXPECT_FALSE(excludesJ2(c(), QStringLiteral("P1"), 2023)); // no row that year
}

// --- the plant's overflows ------------------------------------------------------------


TEST_F(NetworkCoreTest, TheOverflowDaysOfThePlant)
{
    addOverflowDays();
    EXPECT_EQ(listed(plantOverflows(QStringLiteral("P1"), QStringLiteral("A2"), year(2024)), {"DATE_MESURE", "VOLUME"}),
              QStringList{"03-04|120.004"}); // not the balance day
    EXPECT_EQ(listed(plantOverflows(QStringLiteral("P1"), QStringLiteral("A5"), year(2024)), {"DATE_MESURE"}),
              QStringList{"03-04"});
    EXPECT_TRUE(listed(plantOverflows(QStringLiteral("P1"), QStringLiteral("A2"), year(2023)), {"DATE_MESURE"}).isEmpty());
    EXPECT_EQ(listed(plantOverflowsDefault(QStringLiteral("P2"), QStringLiteral("A2")), {"VOLUME"}), QStringList{"999"});
}

TEST_F(NetworkCoreTest, AnOverflowDaysDetailWithItsObligations)
{
    addOverflowDays();
    // An A5 day: its own volume and flux in the A5 boxes.
    OverflowDayDetail d = readOverflowDay(c(), QStringLiteral("P1"), QStringLiteral("A5"), QDate(2024, 3, 4), 0);
    EXPECT_DOUBLE_EQ(d.values.A5D, 35.006);
    EXPECT_DOUBLE_EQ(d.values.A5S, 7);
    EXPECT_DOUBLE_EQ(d.values.A2DE, 120.004);
    EXPECT_DOUBLE_EQ(d.values.A2E, 30);
    EXPECT_DOUBLE_EQ(d.values.CONCENTRATION, 32.8);
    // The inflow shown is the sum of the three flows shown.
    EXPECT_EQ(detailNumber(d.DEBITE), QStringLiteral("1\u00A0630,00")); // 120,00 + 1 500,00 + 10,00
    // National obligations, a 0 left empty; the local special case 2
    // (February to March) before case 1 (March to May).
    EXPECT_EQ(d.obligations, (OverflowObligations{"80,00", "", "25,00", "50,00", "70,00", "45,00", "Et"}));
    // A day the point did not overflow: 0 above, obligations all the same.
    d = readOverflowDay(c(), QStringLiteral("P1"), QStringLiteral("A2"), QDate(2024, 3, 6), 0);
    EXPECT_EQ(d.values, OverflowDayValues{});
    EXPECT_EQ(d.obligations.ORE, QStringLiteral("80,00"));
    // June: the general case; suspended solids: no obligation.
    d = readOverflowDay(c(), QStringLiteral("P1"), QStringLiteral("A2"), QDate(2024, 6, 4), 0);
    EXPECT_EQ(d.obligations, (OverflowObligations{"80,00", "", "25,00", "70,00", "50,00", "35,00", "Ou"}));
    d = readOverflowDay(c(), QStringLiteral("P1"), QStringLiteral("A2"), QDate(2024, 3, 4), 2);
    EXPECT_EQ(d.obligations, OverflowObligations{});
    EXPECT_DOUBLE_EQ(d.values.A2DE, 120.004);
}

// --- the micropollutants ------------------------------------------------------------


TEST_F(NetworkCoreTest, TheCampaignsRawMeasurementsMainlandAndOverseas)
{
    addCampaign();
    const auto raw = [](const QString& dep) {
        QStringList r = listed(rsdeRawMeasures(QStringLiteral("P1"), dep, year(2024)),
                               {"DATE_MESURE", "CODE_PARAM", "FINALITE", "SUBSTANCES", "QUALIF"});
        r.sort();
        return r;
    };
    // Mainland: the substances of the mainland list, the campaign's flows,
    // and the self-monitoring flow of a day with a substance only.
    EXPECT_EQ(raw(QStringLiteral("33")),
              (QStringList{"05-10|1388|11|Cadmium|1", "05-10|1552|1||1", "06-01|1552|11||1"}));
    // Overseas (973 as 971): the overseas list too.
    for (const char* dep : {"971", "973", "974"})
        EXPECT_EQ(raw(QString::fromLatin1(dep)),
                  (QStringList{"05-10|1388|11|Cadmium|1", "05-10|1552|1||1", "05-10|7012|11|Chlordécone|1",
                               "06-01|1552|11||1", "07-01|1552|1||1", "07-01|7012|11|Chlordécone|2"}))
            << dep;
    EXPECT_TRUE(overseasPlant(QStringLiteral("972")));
    EXPECT_FALSE(overseasPlant(QStringLiteral("975")));
    // The default statement: every campaign row and every self-monitoring flow.
    EXPECT_EQ(listed(rsdeRawMeasuresDefault(QStringLiteral("P1"), QStringLiteral("33")), {"CODE_PARAM"}).size(), 7);
}

TEST_F(NetworkCoreTest, TheRequirementsAndTheSynthesis)
{
    addCampaign();
    // Finalities 1 and 11, parameters with a water unit.
    EXPECT_EQ(listed(rsdeRequirements(QStringLiteral("P1"), false, year(2024)),
                     {"DATE_MESURE", "CODE_PARAM", "LIBELLE", "CONCENTRATION", "CONFORM"}),
              (QStringList{"03-04|1313|mg/L|12|O", "03-05|1313|mg/L|30|R"}));
    EXPECT_EQ(listed(rsdeRequirements(QStringLiteral("P1"), true, year(2024)),
                     {"DATE_MESURE", "CONCENTRATION_EU", "CONFORM_EU"}),
              (QStringList{"03-04|12.5|N", "03-05|30|R"}));
    // The years of the period's days, a part of a year enough.
    const QStringList fields{"ANNEE", "SUBSTANCES", "CODE_PARAM", "LIB_LIBELLE", "NB_VAL_E"};
    EXPECT_EQ(listed(rsdeSynthesis(QStringLiteral("P1"), period(QDate(2024, 6, 1), QDate(2024, 12, 31))), fields),
              QStringList{"2024|Cadmium|1388|Non|2"});
    EXPECT_EQ(listed(rsdeSynthesis(QStringLiteral("P1"), period(QDate(2023, 12, 1), QDate(2024, 1, 31))), fields),
              (QStringList{"2023|Cadmium|1388|Oui|1", "2024|Cadmium|1388|Non|2"}));
    EXPECT_EQ(listed(rsdeSynthesisDefault(QStringLiteral("P1")), fields).size(), 2); // "X" has no label
}

TEST_F(NetworkCoreTest, TheSignificanceDetailReadsTheYearAndItsDays)
{
    addCampaign();
    RsdeDetailData d = readRsdeDetail(c(), QStringLiteral("P1"), QStringLiteral("1388"), 2024);
    EXPECT_EQ(d.stationName, QStringLiteral("Louis Fargue"));
    EXPECT_EQ(d.substance.libCourt, QStringLiteral("Cd"));
    ASSERT_TRUE(d.row.exists);
    EXPECT_EQ(d.lastDay, day(2024, 5, 10));
    EXPECT_EQ(d.lastFamilyDay, day(2024, 5, 12));
    // The family's flows over the 400 days to its last day, this plant's.
    EXPECT_DOUBLE_EQ(d.minDebitEF, 900);
    EXPECT_DOUBLE_EQ(d.maxDebitEF, 1400);
    EXPECT_DOUBLE_EQ(d.minDebitSF, 100);
    EXPECT_DOUBLE_EQ(d.maxDebitSF, 1300);
    EXPECT_EQ(listed(rsdeSubstanceDays(QStringLiteral("P1"), QStringLiteral("1388"), d.lastDay),
                     {"DATE_MESURE", "DEBIT_E", "C_MES_A3", "C_MES_A4", "UNITE"}),
              (QStringList{"05-01|900|||µg/l", "05-10|1400|40||µg/l"}));
    EXPECT_EQ(listed(rsdeFamilyDays(QStringLiteral("P1"), QStringLiteral("Métaux"), d.lastFamilyDay),
                     {"DATE_MESURE", "LIB_LONG"}),
              (QStringList{"05-01|Cadmium", "05-10|Cadmium", "05-12|Plomb"}));
    EXPECT_TRUE(listed(rsdeDeclassing(QStringLiteral("P1")), {"CODE"}).isEmpty());
    exec(QStringLiteral("INSERT INTO L_J_PARAM_REJET (S_ID, CODE_PARAM) VALUES ('P1', '1388')"));
    EXPECT_EQ(listed(rsdeDeclassing(QStringLiteral("P1")), {"CODE", "LIB_LONG"}), QStringList{"1388|Cadmium"});

    // The family not applying: the substance's last day, no family flows.
    exec(QStringLiteral("UPDATE L_PARAM_AS SET C_FAMILLE_NQE = 'N' WHERE CODE = '1388'"));
    d = readRsdeDetail(c(), QStringLiteral("P1"), QStringLiteral("1388"), 2024);
    EXPECT_EQ(d.lastFamilyDay, day(2024, 5, 10));
    EXPECT_DOUBLE_EQ(d.maxDebitEF, 0);

    // No assessment that year: no date, no day listed.
    d = readRsdeDetail(c(), QStringLiteral("P1"), QStringLiteral("7012"), 2024);
    EXPECT_FALSE(d.row.exists);
    EXPECT_FALSE(d.lastDay.has_value());
    EXPECT_TRUE(listed(rsdeSubstanceDays(QStringLiteral("P1"), QStringLiteral("7012"), d.lastDay), {"DATE_MESURE"})
                    .isEmpty());
    EXPECT_TRUE(listed(rsdeFamilyDays(QStringLiteral("P1"), QString(), d.lastFamilyDay), {"DATE_MESURE"}).isEmpty());
}

// --- the follow-up grids ------------------------------------------------------------

QStringList summary(const std::vector<FollowUpRow>& rows)
{
    QStringList out;
    for (const FollowUpRow& r : rows) {
        QString months;
        for (bool m : r.months)
            months += m ? QLatin1Char('X') : QLatin1Char('.');
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(r.code, r.name, months, yesNo(r.rapport), yesNo(r.complete));
    }
    return out;
}

TEST_F(NetworkCoreTest, TheFollowUpOfAYear)
{
    exec(QStringLiteral(
        "INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE) VALUES ('P3', 'Anse du Lac', 'S1', 'Réseau du Lac'),"
        " ('P4', 'Bois Joli', 'S2', '  ');"
        "INSERT INTO T_SYNTHESE_ANNUELLE (S_ID, ANNEE, RAPPORT, MESURES_COMPLETES) VALUES ('P1', 2024, 'oui', 'Non'),"
        " ('S1', 2024, 'Non', 'OUI'), ('P2', 2023, 'Oui', 'Oui');"
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U, F_ANALYSEE, METHODE,"
        " QUALIF, STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES"
        " (5, '2024-12-31', '1313', 1, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),"
        " (6, '2023-01-15', '1552', 1, '1', '27', '23', '0', '1', 'A', 7, 7, '1')"));
    const QDate today(2025, 3, 31);
    EXPECT_EQ(followUpYears(c(), FollowUpKind::Plants, today), (QStringList{"2024", "2023", "2018"}));
    EXPECT_EQ(followUpYears(c(), FollowUpKind::Networks, today), (QStringList{"2024", "2023"}));
    // Plants by name; measurements of any kind of point of the code; a flag
    // stored in another case reads "Oui".
    EXPECT_EQ(summary(loadFollowUp(c(), FollowUpKind::Plants, 2024)),
              (QStringList{"P3|Anse du Lac|............|Non|Non", "P4|Bois Joli|............|Non|Non",
                           "P2|Clos de Hilde|..X........X|Non|Non", "P1|Louis Fargue|..X.........|Oui|Non"}));
    // Systems: one row per label, a blank label named after the code (the
    // rain of 29 February at point 4 counts for February).
    EXPECT_EQ(summary(loadFollowUp(c(), FollowUpKind::Networks, 2024)),
              (QStringList{"S2|Pas de nom (S2)|............|Non|Non", "S1|Réseau du Lac|.XX.........|Non|Oui",
                           "S1|Réseau Fargue|.XX.........|Non|Oui"}));
    EXPECT_EQ(summary(loadFollowUp(c(), FollowUpKind::Networks, 2023))[1],
              QStringLiteral("S1|Réseau du Lac|X...........|Non|Non"));
    exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
    EXPECT_EQ(followUpYears(c(), FollowUpKind::Plants, today), QStringList{"2025"});
}

TEST_F(NetworkCoreTest, TheFlagsAreStoredTogether)
{
    exec(QStringLiteral("INSERT INTO T_SYNTHESE_ANNUELLE (S_ID, ANNEE, RAPPORT, MESURES_COMPLETES) VALUES "
                        "('P1', 2024, 'oui', 'Non'), ('P2', 2024, 'Non', 'Oui'), ('P1', 2023, 'Oui', 'Oui')"));
    std::vector<FollowUpRow> rows = loadFollowUp(c(), FollowUpKind::Plants, 2024);
    ASSERT_EQ(rows.size(), 2u); // P2, P1
    rows[0].complete = false;   // both "Non": the row goes
    rows[1].complete = true;    // "oui" written back as "Oui"
    saveFollowUp(c(), rows, 2024);
    EXPECT_EQ(this->rows(QStringLiteral("SELECT S_ID,ANNEE,RAPPORT,MESURES_COMPLETES FROM T_SYNTHESE_ANNUELLE ORDER BY "
                                        "S_ID,ANNEE")),
              (QStringList{"P1|2023|Oui|Oui", "P1|2024|Oui|Oui"}));
    rows[0].rapport = true; // inserted, the other flag "Non"
    saveFollowUp(c(), rows, 2024);
    EXPECT_EQ(this->rows(QStringLiteral("SELECT RAPPORT,MESURES_COMPLETES FROM T_SYNTHESE_ANNUELLE WHERE S_ID = 'P2'")),
              QStringList{"Oui|Non"});

    // A row the server refuses: nothing of the save is kept.
    exec(QStringLiteral("CREATE FUNCTION refuse_p2() RETURNS trigger AS $$ BEGIN IF NEW.S_ID = 'P2' THEN "
                        "RAISE EXCEPTION 'refusé'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
                        "CREATE TRIGGER refuse_p2 BEFORE INSERT OR UPDATE ON T_SYNTHESE_ANNUELLE FOR EACH ROW "
                        "EXECUTE FUNCTION refuse_p2()"));
    rows[1].rapport = rows[1].complete = false; // P1 would go
    EXPECT_THROW(saveFollowUp(c(), rows, 2024), db::DbError);
    EXPECT_FALSE(c().inTransaction());
    exec(QStringLiteral("DROP TRIGGER refuse_p2 ON T_SYNTHESE_ANNUELLE; DROP FUNCTION refuse_p2()"));
    EXPECT_EQ(this->rows(QStringLiteral("SELECT S_ID,ANNEE FROM T_SYNTHESE_ANNUELLE ORDER BY S_ID,ANNEE")),
              (QStringList{"P1|2023", "P1|2024", "P2|2024"}));
}

// A line of the printed table, its 21 cells joined by "|": a number as
// "#<value>", a cell never written as "∅".
QString printedLine(const office::RecordingSpreadsheet& doc, int row)
{
    QStringList cells;
    for (int column = 1; column <= 21; ++column) {
        if (!doc.cells.contains({1, row, column})) {
            cells << QStringLiteral("∅");
            continue;
        }
        const QVariant v = doc.cell(1, row, column);
        cells << (v.typeId() == QMetaType::Double ? QStringLiteral("#%1").arg(v.toDouble()) : v.toString());
    }
    return cells.join(QLatin1Char('|'));
}

// The line the table should hold: the work's six cells, the months ("X" or
// "."), the two flags and "Sans objet".
QString expectedLine(const QStringList& work, const QString& months, const QString& rapport, const QString& complete)
{
    QStringList cells = work;
    for (QChar m : months)
        cells << (m == QLatin1Char('X') ? QStringLiteral("X") : QString());
    cells << rapport << complete << QStringLiteral("Sans objet");
    return cells.join(QLatin1Char('|'));
}

// The printed table on the recording spreadsheet: the installation's
// département (from its own organisation's postal code, overseas on three
// digits) and the year in A2; a line per work from row 6, each line after
// the first given the first's formats before it is written; the work's
// commune, capacity (0 written) and agency, a commune without basin keeping
// its name and the plant its capacity; a collection system placed where its
// first plant by code lies; the print area to column U and the last line.
TEST_F(NetworkCoreTest, ThePrintedFollowUpTable)
{
    exec(QStringLiteral(
        "UPDATE L_COMMUNES SET NOMMIN = 'Bordeaux', BASSIN = '05' WHERE NUMERO = '33063';"
        "INSERT INTO L_COMMUNES (NUMERO, DEP, NOMMIN) VALUES ('33519', '33', 'Le Haillan');"
        "INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('05', 'Adour-Garonne', 'AG');"
        "UPDATE T_STEP SET S_CAP_EH = 4000 WHERE S_ID = 'P1';"
        "UPDATE T_STEP SET S_CAP_EH = 0, S_C_INSEE = '33519' WHERE S_ID = 'P2';"
        "INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE, S_C_INSEE, S_CAP_EH) VALUES"
        " ('P0', 'Anse de Garonne', 'S1', 'Réseau Fargue', '33063', 800);"
        "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, CODE_POSTAL) VALUES (8, 'Office de l''eau', '97411');"
        "INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (8, 'S'), (7, 'L')"));
    EXPECT_EQ(installationDepartement(c()), QStringLiteral("974"));

    std::vector<FollowUpRow> plants = loadFollowUp(c(), FollowUpKind::Plants, 2024);
    ASSERT_EQ(plants.size(), 3u); // P0, P2, P1
    plants[2].rapport = true;     // as the grid shows it, not stored
    office::RecordingSpreadsheet doc({QStringLiteral("Suivi des mesures")}, QStringLiteral("2.0"));
    fillFollowUp(doc, c(), FollowUpKind::Plants, QStringLiteral("2024"), plants);
    EXPECT_EQ(doc.cell(1, 2, 1).toString(), QStringLiteral("Département 974 :  - Année : 2024"));
    EXPECT_EQ(printedLine(doc, 6),
              expectedLine({"P0", "Anse de Garonne", "Bordeaux", "974", "#800", "AG"}, "............", "Non", "Non"));
    EXPECT_EQ(printedLine(doc, 7),
              expectedLine({"P2", "Clos de Hilde", "Le Haillan", "974", "#0", ""}, "..X.........", "Non", "Non"));
    EXPECT_EQ(printedLine(doc, 8),
              expectedLine({"P1", "Louis Fargue", "Bordeaux", "974", "#4000", "AG"}, "..X.........", "Oui", "Non"));
    for (auto it = doc.cells.cbegin(); it != doc.cells.cend(); ++it)
        EXPECT_TRUE(std::get<1>(it.key()) == 2 || (std::get<1>(it.key()) >= 6 && std::get<1>(it.key()) <= 8));
    QStringList layout;
    for (const QString& call : doc.calls)
        if (!call.startsWith(QLatin1String("texte")) && !call.startsWith(QLatin1String("nombre")))
            layout << call;
    EXPECT_EQ(layout, (QStringList{"copie 1 6→7 T", "copie 1 6→8 T", "zone d'impression 1 A1:U8"}));
    const qsizetype copy = doc.calls.indexOf(QStringLiteral("copie 1 6→7 T"));
    ASSERT_GT(copy, 0);
    EXPECT_EQ(doc.calls[copy - 1], QStringLiteral("texte 1 U6 « Sans objet »"));
    EXPECT_EQ(doc.calls[copy + 1], QStringLiteral("texte 1 A7 « P2 »"));
    EXPECT_EQ(prompts.progressTexts(), (QStringList{"Impression du suivi des mesures", "P0 Anse de Garonne",
                                                    "P2 Clos de Hilde", "P1 Louis Fargue"}));

    // The collection system: its first plant's place, one line.
    const std::vector<FollowUpRow> networks = loadFollowUp(c(), FollowUpKind::Networks, 2024);
    ASSERT_EQ(networks.size(), 1u);
    office::RecordingSpreadsheet systems({QStringLiteral("Suivi des mesures")}, QStringLiteral("2.0"));
    fillFollowUp(systems, c(), FollowUpKind::Networks, QStringLiteral("2024"), networks);
    EXPECT_EQ(printedLine(systems, 6), expectedLine({"S1", "Réseau Fargue", "Bordeaux", "974", "#800", "AG"},
                                                    ".XX.........", "Non", "Non"));
    EXPECT_EQ(systems.calls.last(), QStringLiteral("zone d'impression 1 A1:U6"));

    // No organisation of the installation: no département; no work: the
    // headers alone in the print area.
    exec(QStringLiteral("DELETE FROM T_CONFIGURATION"));
    office::RecordingSpreadsheet none({QStringLiteral("Suivi des mesures")}, QStringLiteral("2.0"));
    fillFollowUp(none, c(), FollowUpKind::Plants, QStringLiteral("2023"), {});
    EXPECT_EQ(none.calls, (QStringList{"texte 1 A2 « Département  :  - Année : 2023 »", "zone d'impression 1 A1:U5"}));
}

} // namespace
