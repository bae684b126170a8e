// The consultation window's rules without a database: its period list and
// the year it opens on, its refresh flags, its keys and edition, the
// meanings of its colours, the explanations of a day and the decision to
// declassify an event.

#include "consultation/core/Actions.h"
#include "consultation/core/Charts.h"
#include "consultation/core/DayDetail.h"
#include "consultation/core/Frame.h"
#include "consultation/core/Shades.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::consultation;

namespace {

// Both bounds are passed to every period function below; the first entry shows them in its label,
// as in "Toutes (02/04/2018 - 31/12/2024)".
const QDate kMin(2018, 4, 2);
const QDate kMax(2024, 12, 31);

// The list holds kPeriodCount entries. Index 0 covers all the data, 1 the last twelve months and 2
// the current year. Indexes 3 to 7 are the five years before today's, counting down. Indexes 8 to
// 19 are twelve months counting back from today's month, and 20 is the personalised entry. From
// 31/03/2025 the years run 2024 to 2020 and the months run Mars 2025 to Avril 2024.
TEST(PeriodListTest, LabelsOfTheTwentyOneEntries)
{
    const QStringList labels = periodLabels(QDate(2025, 3, 31), kMin, kMax);
    ASSERT_EQ(labels.size(), kPeriodCount);
    EXPECT_EQ(labels[0], QStringLiteral("Toutes (02/04/2018 - 31/12/2024)"));
    EXPECT_EQ(labels[1], QStringLiteral("Douze derniers mois"));
    EXPECT_EQ(labels[2], QStringLiteral("Année en cours"));
    EXPECT_EQ(labels.mid(3, 5), (QStringList{"Année 2024", "Année 2023", "Année 2022", "Année 2021", "Année 2020"}));
    EXPECT_EQ(labels.mid(8, 12),
              (QStringList{"Mars 2025", "Février 2025", "Janvier 2025", "Décembre 2024", "Novembre 2024",
                           "Octobre 2024", "Septembre 2024", "Août 2024", "Juillet 2024", "Juin 2024", "Mai 2024",
                           "Avril 2024"}));
    EXPECT_EQ(labels[20], QStringLiteral("Personnalisée"));
}

TEST(PeriodListTest, DatesOfEachEntry)
{
    // dates stays empty where periodDates returns nothing, that is for the personalised entry and
    // for any index outside 0 to 20.
    struct Case {
        const char* name;
        QDate today;
        int index;
        std::optional<std::pair<QDate, QDate>> dates;
    };
    // A whole month runs from its first day to its last, whatever today's day is. From 31 March,
    // entry 9 gives 1 to 28 February 2025, and 1 to 29 February in a leap year. From 15 January
    // 2025, index 8 is January, 9 is December 2024 and 10 is November 2024. Twelve months back
    // from 29 February 2024 gives 28 February 2023, since 2023 has no 29 February.
    const Case cases[] = {
        {"all the data", QDate(2025, 3, 31), 0, std::pair{kMin, kMax}},
        {"twelve months back", QDate(2025, 3, 31), 1, std::pair{QDate(2024, 3, 31), QDate(2025, 3, 31)}},
        {"twelve months back from a 29 February", QDate(2024, 2, 29), 1,
         std::pair{QDate(2023, 2, 28), QDate(2024, 2, 29)}},
        {"this year", QDate(2025, 3, 31), 2, std::pair{QDate(2025, 1, 1), QDate(2025, 12, 31)}},
        {"the year before", QDate(2025, 3, 31), 3, std::pair{QDate(2024, 1, 1), QDate(2024, 12, 31)}},
        {"five years before", QDate(2025, 3, 31), 7, std::pair{QDate(2020, 1, 1), QDate(2020, 12, 31)}},
        {"this month", QDate(2025, 3, 31), 8, std::pair{QDate(2025, 3, 1), QDate(2025, 3, 31)}},
        {"February from a 31 March", QDate(2025, 3, 31), 9, std::pair{QDate(2025, 2, 1), QDate(2025, 2, 28)}},
        {"February of a leap year", QDate(2024, 3, 31), 9, std::pair{QDate(2024, 2, 1), QDate(2024, 2, 29)}},
        {"a month of the year before", QDate(2025, 1, 15), 10, std::pair{QDate(2024, 11, 1), QDate(2024, 11, 30)}},
        {"eleven months back", QDate(2025, 3, 31), 19, std::pair{QDate(2024, 4, 1), QDate(2024, 4, 30)}},
        {"personalised keeps the pickers", QDate(2025, 3, 31), 20, std::nullopt},
        {"past the list", QDate(2025, 3, 31), 21, std::nullopt},
        {"before the list", QDate(2025, 3, 31), -1, std::nullopt},
    };
    // Each case calls periodDates on its own; the name is printed with any failure.
    for (const Case& c : cases)
        EXPECT_EQ(periodDates(c.index, c.today, kMin, kMax), c.dates) << c.name;
}

// preselection turns the year stored on a card into a list index with that year's dates. Only the
// five years listed at indexes 3 to 7 get their own entry.
TEST(PeriodListTest, TheCardsYearChoosesTheEntry)
{
    const QDate today(2025, 3, 31);
    struct Case {
        const char* annee;
        Preselection expected;
    };
    // Every other value falls back to the current year, which runs from 1 January to 31 December
    // of today's year.
    const Preselection thisYear{kPeriodAnneeEnCours, QDate(2025, 1, 1), QDate(2025, 12, 31)};
    // From 2025, "2024" maps to index 3 and "2020" to index 7, which is the year minus 2021. The
    // current year, later years, text, partly numeric text and an empty string all fall back to
    // thisYear.
    const Case cases[] = {
        {"Toutes", thisYear},
        {"2025", thisYear},
        {"2024", {3, QDate(2024, 1, 1), QDate(2024, 12, 31)}},
        {"2020", {7, QDate(2020, 1, 1), QDate(2020, 12, 31)}},
        {"2019", thisYear}, // older than the five years listed
        {"2026", thisYear},
        {"abc", thisYear},  // neither "Toutes" nor a year: read as "Toutes"
        {"2024abc", thisYear},
        {"", thisYear},
    };
    // The label is checked as well as the index, so an index off by one would show up as the wrong
    // year.
    for (const Case& c : cases)
        EXPECT_EQ(preselection(QString::fromLatin1(c.annee), today), c.expected) << c.annee;
    // The entry chosen is the one labelled with that year.
    EXPECT_EQ(periodLabels(today, kMin, kMax)[preselection(QStringLiteral("2022"), today).index],
              QStringLiteral("Année 2022"));
}

// orderedPeriod puts the earlier date in debut and the later one in fin, both at midnight UTC,
// whichever order the dates are given in.
TEST(PeriodListTest, EveryTabWorksFromTheEarlierDayToTheLaterOne)
{
    const Period p = orderedPeriod(QDate(2024, 12, 31), QDate(2024, 1, 1));
    EXPECT_EQ(p.debut, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(p.fin, QDateTime(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(orderedPeriod(QDate(2024, 1, 1), QDate(2024, 12, 31)), p);
}

TEST(RefreshFlagsTest, EachEventLeavesTheFlagsItShould)
{
    // Each case names an event and applies it to freshly built flags.
    struct Case {
        const char* event;
        std::function<void(RefreshFlags&)> apply;
        // A new RefreshFlags has every flag set, meaning every tab is stale.
        std::vector<Flag> clear; // the others set
    };
    const Case cases[] = {
        {"a new window: every tab stale", [](RefreshFlags&) {}, {}},
        {"the raw measurements rebuilt by the window",
         [](RefreshFlags& f) {
             // afterWindowRefresh(flag) sets every other flag and leaves the given one cleared.
             // That holds even when the flag was set before, as in the RSDE case.
             f.clear(RefreshOnglet0);
             f.afterWindowRefresh(RefreshOnglet0);
         },
         {RefreshOnglet0}},
        {"the window refreshed on the reports tab: all stale",
         [](RefreshFlags& f) {
             f.clear(RefreshOnglet4);
             // With no flag given, afterWindowRefresh sets everything, so the tab cleared just
             // before is stale again.
             f.afterWindowRefresh(std::nullopt);
         },
         {}},
        {"a period change on the daily results",
         [](RefreshFlags& f) {
             // RefreshOnglet0 was cleared here but ends up set again, because afterWindowRefresh
             // resets all flags except the one it is given.
             f.clear(RefreshOnglet0);
             f.clear(RefreshOnglet4);
             f.afterWindowRefresh(RefreshOnglet4);
         },
         {RefreshOnglet4}},
        {"a recalculation from the daily results",
         [](RefreshFlags& f) {
             f.clear(RefreshOnglet2);
             // setAllExcept works like afterWindowRefresh: RefreshOnglet2 is set again and
             // RefreshOnglet4 ends up cleared even though the flags started out set.
             f.setAllExcept(RefreshOnglet4);
         },
         {RefreshOnglet4}},
        {"the micropollutants' second view rebuilt",
         [](RefreshFlags& f) { f.afterWindowRefresh(flagOfTab(TabRSDE, 2)); },
         {RefreshOnglet9_2}},
    };
    for (const Case& c : cases) {
        RefreshFlags flags;
        c.apply(flags);
        // Every flag index from 0 to FlagCount - 1 is checked, so a flag left over by an event
        // cannot go unseen.
        for (int f = 0; f < FlagCount; ++f) {
            const bool cleared = std::find(c.clear.begin(), c.clear.end(), Flag(f)) != c.clear.end();
            EXPECT_EQ(flags.isSet(Flag(f)), !cleared) << c.event << ", flag " << f;
        }
    }
}

TEST(RefreshFlagsTest, TabsKeysAndTheirFlags)
{
    // Only function keys up to F10 open a tab; F11 and any other key give -1.
    EXPECT_EQ(tabForKey(Qt::Key_F1), TabMesures);
    EXPECT_EQ(tabForKey(Qt::Key_F7), TabEditions);
    EXPECT_EQ(tabForKey(Qt::Key_F10), TabRSDE);
    EXPECT_EQ(tabForKey(Qt::Key_F11), -1);
    EXPECT_EQ(tabForKey(Qt::Key_Escape), -1);
    EXPECT_EQ(flagOfTab(TabMesures), RefreshOnglet0);
    EXPECT_EQ(flagOfTab(TabGraphes), RefreshOnglet5);
    // The editions tab has no refresh flag. The RSDE tab takes a view number, and views 1 to 3 map
    // to their own flags.
    EXPECT_EQ(flagOfTab(TabEditions), std::nullopt);
    EXPECT_EQ(flagOfTab(TabDeversementA2), RefreshOnglet7);
    EXPECT_EQ(flagOfTab(TabDeversementA1), RefreshOnglet8);
    EXPECT_EQ(flagOfTab(TabRSDE, 1), RefreshOnglet9_1);
    EXPECT_EQ(flagOfTab(TabRSDE, 3), RefreshOnglet9_3);
    // The doubled "&&" is how Qt shows a literal ampersand in a tab caption instead of making the
    // next letter a shortcut.
    EXPECT_EQ(tabCaption(TabBoues), QStringLiteral("Boues && s. prod. (F2)"));
    EXPECT_EQ(tabCaption(TabCommentairesRes), QStringLiteral("Com. && Evts - Réseau (F4)"));
}

TEST(FrameTextsTest, EditionCaptionAndCount)
{
    // The check ignores case and looks only at the start of the last path component. A directory
    // of the same name does not count, and neither does the name appearing later in the file name.
    EXPECT_TRUE(isMainEditionFileName(QStringLiteral("/opt/quendal/Vantorel5")));
    EXPECT_TRUE(isMainEditionFileName(QStringLiteral("vantorel5-test")));
    EXPECT_FALSE(isMainEditionFileName(QStringLiteral("/opt/quendal/Quendal5")));
    EXPECT_FALSE(isMainEditionFileName(QStringLiteral("MonVantorel5"))); // contains it, does not begin with it
    EXPECT_FALSE(isMainEditionFileName(QStringLiteral("/VANTOREL5/Quendal5")));
    EXPECT_EQ(windowCaption(QStringLiteral("P1"), QStringLiteral("Louis Fargue")),
              QStringLiteral("Station d'épuration : P1 Louis Fargue"));
    // Zero is written out in words, 1 takes the singular and larger counts the plural, with no
    // thousands separator. The caption keeps a leading and a trailing space.
    EXPECT_EQ(measureCountCaption(0), QStringLiteral(" Liste des mesures (Aucune mesure) "));
    EXPECT_EQ(measureCountCaption(1), QStringLiteral(" Liste des mesures (1 mesure) "));
    EXPECT_EQ(measureCountCaption(1234), QStringLiteral(" Liste des mesures (1234 mesures) "));
}

TEST(ShadesTest, ComplianceByTheFirstLetter)
{
    // Only the first character counts, and the match is case-sensitive with no trimming. "ON" is
    // Conforme, while "o" and " O" are None.
    const std::pair<const char*, Compliance> cases[] = {
        {"O", Compliance::Conforme},      {"ON", Compliance::Conforme},   {"N", Compliance::NonConforme},
        {"R", Compliance::Redhibitoire},  {"E", Compliance::Exclu},       {"S", Compliance::Annuelle},
        {"o", Compliance::None},          {"", Compliance::None},         {"X", Compliance::None},
        {" O", Compliance::None},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(complianceOf(QString::fromLatin1(code)), expected) << '"' << code << '"';
}

TEST(ShadesTest, FinalitiesAndEvents)
{
    // Finalities match the whole code, so "11" is Rsde and not read as "1"; "3" and any other code
    // get no shade.
    const std::pair<const char*, FinalityShade> finalities[] = {
        {"1", FinalityShade::Autocontrol}, {"2", FinalityShade::Bilan24}, {"9", FinalityShade::Inopine},
        {"11", FinalityShade::Rsde},       {"3", FinalityShade::None},    {"", FinalityShade::None},
        {"x", FinalityShade::None},
    };
    for (const auto& [finalite, expected] : finalities)
        EXPECT_EQ(finalityShadeOf(QString::fromLatin1(finalite)), expected) << '"' << finalite << '"';
    struct Event {
        const char* nature;
        const char* declass;
        bool standsOut;
    };
    // An event of nature "E" stands out only when it is not declassified ("N"). Any other nature,
    // an empty one included, stands out only when it is declassified ("O").
    const Event events[] = {
        {"E", "N", true}, {"E", "O", false}, {"E", "", false},
        {"I", "O", true}, {"I", "N", false}, {"", "O", true},
    };
    for (const Event& e : events)
        EXPECT_EQ(eventStandsOut(QString::fromLatin1(e.nature), QString::fromLatin1(e.declass)), e.standsOut)
            << e.nature << '/' << e.declass;
}

TEST(DeclassificationTest, WhoMayAndWhatIsWritten)
{
    // The type decides whether the box is offered. The value written depends only on the mode, the
    // box and the stored flag.
    struct Case {
        bool admin;
        const char* type;
        const char* stored;
        bool checked; // the box as the window closed
        bool offered;
        std::optional<QString> written;
    };
    // In these cases the box is offered in administrator mode for the types beginning 1 to 4.
    // Nothing is written when the box matches the stored flag. Otherwise "O" or "N" follows the
    // box. An empty stored flag with the box unchecked becomes "N", even for a type that gets no
    // box.
    const Case cases[] = {
        {false, "1A", "N", true, false, std::nullopt},  // read-only outside administrator mode
        {true, "1A", "N", true, true, QStringLiteral("O")},
        {true, "2B", "O", false, true, QStringLiteral("N")},
        {true, "4C", "O", true, true, std::nullopt},    // unchanged
        {true, "3X", "", false, true, QStringLiteral("N")},
        {true, "5Z", "N", false, false, std::nullopt},  // no box, nothing changed
        {true, "5Z", "O", true, false, std::nullopt},
        {true, "5Z", "", false, false, QStringLiteral("N")}, // an empty flag becomes "N"
        {true, "", "N", false, false, std::nullopt},
        {true, "0A", "N", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString type = QString::fromLatin1(c.type);
        // Both functions are checked separately on each case, so a case can expect a write for a
        // type whose box is not offered.
        EXPECT_EQ(declassificationOffered(c.admin, type), c.offered) << c.admin << ' ' << c.type << ' ' << c.stored;
        EXPECT_EQ(declassificationToWrite(c.admin, c.checked, QString::fromLatin1(c.stored)), c.written)
            << c.admin << ' ' << c.type << ' ' << c.stored;
    }
}

TEST(ChartAxisTest, MonthlyTicksPastThirtyDays)
{
    // The axis switches to monthly ticks only when the span is more than 30 days. 1 to 31 March is
    // 30 days and stays daily, while 1 March to 1 April is 31 days.
    EXPECT_FALSE(chartAxis(orderedPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31))).monthly); // 30 days
    EXPECT_TRUE(chartAxis(orderedPeriod(QDate(2024, 3, 1), QDate(2024, 4, 1))).monthly);   // 31 days
    // chartAxis starts at the earlier day, because orderedPeriod has already swapped the reversed
    // dates.
    EXPECT_EQ(chartAxis(orderedPeriod(QDate(2024, 4, 1), QDate(2024, 3, 1))).first, QDate(2024, 3, 1));
}

// The facts of a day of finality "1" that complied everywhere.
DayFacts compliantDay()
{
    // DA3 (1500) is above both references (1200), so a day is outside normal conditions only when
    // a case sets conditionNormale to "N". The reasons then compare DA3 with those references.
    DayFacts f;
    f.resultExists = true;
    f.finalite = QStringLiteral("1");
    f.evtExcpt = QStringLiteral("N");
    f.da3 = 1500;
    // At 5000 the national reason names PC95 and the local one MAX(PC95,DREF); at 1999 both sides
    // name DREF.
    f.plantSize = 5000;
    for (SideFacts* side : {&f.national, &f.local}) {
        side->conditionNormale = QStringLiteral("O");
        side->conform = QStringLiteral("O");
        side->supRedh = side->supMaxC = side->infMinR = side->supMaxF = QStringLiteral("N");
        side->concentration = QStringLiteral("30,00");
        side->rendement = QStringLiteral("80,00");
        side->flux = QStringLiteral("18,00");
        side->reference = 1200;
        // Judging by the texts expected below, 25 is the maximum concentration, 90 the minimum
        // efficiency, 15 the maximum load and 28 the redhibitory concentration.
        side->obligation = SideObligation{25, 90, 15, 28};
    }
    return f;
}

TEST(DayExplanationTest, EachCaseInWords)
{
    const QString cnf = QStringLiteral("Condition normale de fonctionnement : ");
    const QString conf = QStringLiteral("Conformité :");
    struct Case {
        const char* name;
        std::function<void(DayFacts&)> change;
        QString cnfNational, confNational, cnfLocal, confLocal;
    };
    // Reasons are joined with " et ". An excluded result starts with "HCNF et". A local "N" with
    // no exceedance flag set ends on "Non, car " with nothing after it.
    const Case cases[] = {
        {"no result that day",
         [](DayFacts& f) { f.resultExists = false; },
         "Pas de bilan ce jour là", "", "Pas de bilan ce jour là", ""},
        {"a 24-hour balance: nothing said", [](DayFacts& f) { f.finalite = QStringLiteral("2"); }, "", "", "", ""},
        {"compliant", [](DayFacts&) {}, cnf + "Oui", conf + "Oui", cnf + "Oui", conf + "Oui"},
        {"an exceptional event",
         [](DayFacts& f) {
             f.national.conditionNormale = f.local.conditionNormale = QStringLiteral("N");
             f.evtExcpt = QStringLiteral("O");
             f.eventName = QStringLiteral("Panne");
         },
         cnf + "Non, car événement Panne", conf + "Oui", cnf + "Non, car événement Panne", conf + "Oui"},
        {"a small plant above its declared inflow",
         [](DayFacts& f) {
             f.national.conditionNormale = f.local.conditionNormale = QStringLiteral("N");
             f.plantSize = 1999;
             f.local.reference = 1100;
         },
         cnf + "Non, car DA3 (1\u00A0500,00) > DREF (1\u00A0200,00)", conf + "Oui",
         cnf + "Non, car DA3 (1\u00A0500,00) > DREF (1\u00A0100,00)", conf + "Oui"},
        {"a large plant above its percentile",
         [](DayFacts& f) { f.national.conditionNormale = f.local.conditionNormale = QStringLiteral("N"); },
         cnf + "Non, car DA3 (1\u00A0500,00) > PC95 (1\u00A0200,00)", conf + "Oui",
         cnf + "Non, car DA3 (1\u00A0500,00) > MAX(PC95,DREF) (1\u00A0200,00)", conf + "Oui"},
        {"no obligation",
         [](DayFacts& f) { f.national.conform = f.local.conform = QStringLiteral("S"); },
         cnf + "Oui", conf + "Sans objet, car aucune obligation nationale définie", cnf + "Oui",
         conf + "Sans objet, car aucune obligation locale définie"},
        {"redhibitory, and excluded outside normal conditions",
         [](DayFacts& f) {
             f.national.conform = QStringLiteral("R");
             f.local.conform = QStringLiteral("E");
             f.national.supRedh = f.local.supRedh = QStringLiteral("O");
         },
         cnf + "Oui", conf + "Rédhibitoire, car concentration (30,00) > valeur rédhibitoire (28,00)", cnf + "Oui",
         conf + "Exclu, car HCNF et concentration (30,00) > valeur rédhibitoire (28,00)"},
        {"nationally both criteria named",
         [](DayFacts& f) { f.national.conform = QStringLiteral("N"); },
         cnf + "Oui",
         conf + "Non, car concentration (30,00) > valeur maximale (25,00) et rendement (80,00) < valeur minimale "
                "(90,00)",
         cnf + "Oui", conf + "Oui"},
        {"nationally excluded",
         [](DayFacts& f) { f.national.conform = QStringLiteral("E"); },
         cnf + "Oui",
         conf + "Exclu, car HCNF et concentration (30,00) > valeur maximale (25,00) et rendement (80,00) < valeur "
                "minimale (90,00)",
         cnf + "Oui", conf + "Oui"},
        {"locally the load alone",
         [](DayFacts& f) {
             f.local.conform = QStringLiteral("N");
             f.local.supMaxF = QStringLiteral("O");
         },
         cnf + "Oui", conf + "Oui", cnf + "Oui", conf + "Non, car flux (18,00) > valeur maximale (15,00)"},
        {"locally the concentration and the load",
         [](DayFacts& f) {
             f.local.conform = QStringLiteral("N");
             f.local.supMaxC = f.local.supMaxF = QStringLiteral("O");
         },
         cnf + "Oui", conf + "Oui", cnf + "Oui",
         conf + "Non, car concentration (30,00) > valeur maximale (25,00) et flux (18,00) > valeur maximale (15,00)"},
        {"locally the efficiency alone, excluded",
         [](DayFacts& f) {
             f.local.conform = QStringLiteral("E");
             f.local.infMinR = QStringLiteral("O");
         },
         cnf + "Oui", conf + "Oui", cnf + "Oui",
         conf + "Exclu, car HCNF et rendement (80,00) < valeur minimale (90,00)"},
        {"locally all three",
         [](DayFacts& f) {
             f.local.conform = QStringLiteral("N");
             f.local.supMaxC = f.local.infMinR = f.local.supMaxF = QStringLiteral("O");
         },
         cnf + "Oui", conf + "Oui", cnf + "Oui",
         conf + "Non, car concentration (30,00) > valeur maximale (25,00) et rendement (80,00) < valeur minimale "
                "(90,00) et flux (18,00) > valeur maximale (15,00)"},
        {"locally not compliant without a flag",
         [](DayFacts& f) { f.local.conform = QStringLiteral("N"); },
         cnf + "Oui", conf + "Oui", cnf + "Oui", conf + "Non, car "},
    };
    for (const Case& c : cases) {
        // Each case starts from the compliant day and changes only what it names, so each expected
        // text comes from that one change.
        DayFacts facts = compliantDay();
        c.change(facts);
        const Explanations e = explain(facts);
        EXPECT_EQ(e.cnfNational, c.cnfNational) << c.name;
        EXPECT_EQ(e.confNational, c.confNational) << c.name;
        EXPECT_EQ(e.cnfLocal, c.cnfLocal) << c.name;
        EXPECT_EQ(e.confLocal, c.confLocal) << c.name;
    }
}

TEST(DayExplanationTest, PercentileHint)
{
    // A negative percentile means too few data; otherwise the hint gives the number of years,
    // singular for 1.
    EXPECT_EQ(pc95Hint(-1, 1), QStringLiteral("Données insuffisantes sur A2 pour le calcul du PC95"));
    EXPECT_EQ(pc95Hint(1250, 1), QStringLiteral("Calcul sur 1 année"));
    EXPECT_EQ(pc95Hint(1250, 3), QStringLiteral("Calcul sur 3 années"));
    // 1234567.5 becomes "1 234 567,50": non-breaking spaces every three digits, a comma and two
    // decimals.
    EXPECT_EQ(dayNumber(1234567.5), QStringLiteral("1\u00A0234\u00A0567,50"));
}

} // namespace
