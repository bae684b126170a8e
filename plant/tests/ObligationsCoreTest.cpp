// The yearly dimensions, the local obligations and the database work of the
// card's obligations tab, over PostgreSQL.

#include "plant/core/LocalObligations.h"
#include "plant/core/ObligationsTab.h"
#include "plant/core/Organisations.h"
#include "plant/core/YearlyDimensions.h"
#include "plant/tests/ObligationsTestSupport.h"

#include "platform/db/Error.h"
#include "shell/core/ModuleDonnees.h"

#include <functional>
#include <memory>

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::ObligationsDbTest;
using A = quendal::ui::Answer;

namespace {

// Builds a NationalRow from four texts in this order: yield, maximum concentration, redhibitory
// value and yearly count. The expected tables below list their cells in the same order, and an
// empty text stands for a cell shown blank.
NationalRow nrow(const char* yield, const char* conc, const char* redhib, const char* count)
{
    return NationalRow{QString::fromUtf8(yield), QString::fromUtf8(conc), QString::fromUtf8(redhib),
                       QString::fromUtf8(count)};
}

} // namespace

// --- the national obligations shown --------------------------------------------

TEST_F(ObligationsDbTest, NationalObligationsOfTheOrderTables)
{
    setDailyLoad(2014, 150); // 2500 EH, read for 2016 were it two years later
    setDailyLoad(2015, 150); // read for 2017
    // An all-empty row, used where a bracket has nothing for that national row.
    const NationalRow none{};
    const NationalRow below2000[NationalRowCount] = {nrow("60", "35", "70", "2"), nrow("60", "200", "400", "3"), none, none,
                                                     nrow("50", "", "85", "")};
    const NationalRow above2000[NationalRowCount] = {nrow("80", "25", "50", "12"), nrow("75", "125", "250", "12"), none,
                                                     none, nrow("90", "35", "85", "12")};
    // Each case sets the order, year, capacity and the three sensitivity flags. It then gives the
    // five national rows and the treatment flag the form must show. An empty rows array means all
    // five rows are blank.
    struct Case {
        const char* name;
        QString order;
        int year;
        qint64 capacity;
        bool n, p, m;
        std::array<NationalRow, NationalRowCount> rows;
        bool treatment;
    };
    // With order 9 in 2016 and 1500 EH, the below-2000 table comes out. At exactly 2000 neither
    // bracket matches, and 2001 gives the upper one. The 2017 case keeps the 1500 EH capacity but
    // reads 2015's 2500 EH load, so it lands in the upper bracket and requires treatment. The 2016
    // cases never pick up 2014's load.
    const Case cases[] = {
        {"order 0 clears", "0", 2016, 1500, false, false, false, {}, false},
        {"no order", "", 2016, 1500, false, false, false, {}, false},
        {"below 2000 EH", "9", 2016, 1500, false, false, false,
         {below2000[0], below2000[1], below2000[2], below2000[3], below2000[4]}, false},
        {"a capacity on a bound matches no bracket", "9", 2016, 2000, false, false, false, {}, false},
        {"above 2000 EH", "9", 2016, 2001, false, false, false,
         {above2000[0], above2000[1], above2000[2], above2000[3], above2000[4]}, true},
        {"two brackets give nothing", "10", 2016, 1500, true, false, false, {}, false},
        {"one of them alone", "10", 2016, 500, true, false, false,
         {nrow("80", "25", "50", "2"), nrow("75", "125", "250", "3"), nrow("70", "15", "", "6"), none,
          nrow("90", "35", "85", "")}, false},
        {"from 2017, the load of two years before", "9", 2017, 1500, false, false, false,
         {above2000[0], above2000[1], above2000[2], above2000[3], above2000[4]}, true},
        {"sensitive to N and P", "9", 2016, 1500, true, true, false,
         {nrow("70", "25", "50", "2"), nrow("75", "125", "250", "3"), nrow("70", "15", "", "6"), nrow("80", "2", "", "12"),
          nrow("90", "35", "85", "")}, false},
        {"not sensitive", "9", 2016, 1500, false, false, true,
         {nrow("70", "25", "50", "2"), nrow("75", "125", "250", "3"), nrow("70", "15", "", "4"), nrow("80", "2", "", "4"),
          nrow("90", "35", "85", "")}, true},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh new form (year 0) for its own year, so nothing carries over
        // from one case to the next.
        DimensionsForm form(this->c(), QStringLiteral("P1"), 0, true, c.year);
        // Filled first, so that an order without obligations clears them.
        form.values.S_AR_NAT = QStringLiteral("9");
        form.values.S_SENS_N = form.values.S_SENS_P = form.values.microbio = false;
        form.values.A_POL_P = 1000;
        form.values.S_CAP_EH = 1500;
        form.UpdateObligEurope();
        // Stops the case if the first computation filled nothing, because an all-blank result
        // below would then prove nothing about clearing.
        ASSERT_FALSE(form.obligations.rows[NationalDBO5].yield.isEmpty()) << c.name;
        // DoCalc is lowered by hand so that the check at the end shows the second
        // UpdateObligEurope raises it again. This holds even for the cases that blank the whole
        // table.
        form.DoCalc = false;

        form.values.S_AR_NAT = c.order;
        form.values.S_CAP_EH = c.capacity;
        form.values.S_SENS_N = c.n;
        form.values.S_SENS_P = c.p;
        form.values.microbio = c.m;
        form.UpdateObligEurope();
        // Comparing the whole array catches stray cells left over from the first computation, not
        // only the rows the case fills.
        EXPECT_EQ(form.obligations.rows, c.rows) << c.name;
        EXPECT_EQ(form.obligations.treatmentRequired, c.treatment) << c.name;
        EXPECT_TRUE(form.DoCalc) << c.name;
    }
}

TEST_F(ObligationsDbTest, ANewEntryTakesItsDefaultsAndTheZonesSensitivityBothWays)
{
    // Year 0 opens a new entry, and the last argument is the year it starts on, so the first and
    // last year both take 2009.
    DimensionsForm form(c(), QStringLiteral("P1"), 0, true, 2009);
    EXPECT_TRUE(form.isNew());
    EXPECT_EQ(form.values.firstYear, 2009);
    EXPECT_EQ(form.values.lastYear, 2009);
    EXPECT_EQ(form.orders.codes, (QStringList{"0", "9", "10"})); // in force only
    // Order 9 and surveillance mode T are the defaults. In mode T the objective 70 and the share
    // 100 are set and locked, and TheHandlersOfTheDimensions undoes this by switching to V.
    EXPECT_EQ(form.values.S_AR_NAT, QStringLiteral("9"));
    EXPECT_EQ(form.values.PMO_SURVEILLANCE, QStringLiteral("T"));
    EXPECT_TRUE(form.surveillanceLocked());
    EXPECT_EQ(form.values.PMO_OBJ, 70);
    EXPECT_EQ(form.values.PMO_PSURV, 100);
    EXPECT_FALSE(form.DoCalc); // nothing computed at opening counts as a change
    // The zone requires nitrogen from 2010 on.
    EXPECT_FALSE(form.values.S_SENS_N);
    // UpDownAnneeClick re-reads the zone for the new first year. Moving to 2010 sets nitrogen
    // sensitivity and moving back clears it, so the flag follows the zone in both directions
    // rather than only being raised.
    form.values.firstYear = 2010;
    form.UpDownAnneeClick();
    EXPECT_TRUE(form.values.S_SENS_N);
    form.values.firstYear = 2009;
    form.UpDownAnneeClick();
    EXPECT_FALSE(form.values.S_SENS_N);
    // Phosphorus stays off in both years, so the zone sets nitrogen only.
    EXPECT_FALSE(form.values.S_SENS_P);
    // Without data the percentile is 0 over one year; the dry-weather
    // overflow reads 0.
    EXPECT_EQ(form.pc95.value, 0.0);
    EXPECT_EQ(form.pc95.cause1, QStringLiteral("(Calcul sur 1 année)"));
    EXPECT_EQ(form.pc95.cause2, QString());
    // The overflow text names 2009, the entry's first year, and writes 0 with a comma as decimal
    // separator, like the 70,5 read back in a later test.
    EXPECT_EQ(form.dryWeatherInfo, QStringLiteral("(Calcul flux déversé journalier pour 2009 : 0,00 EH)"));
}

TEST_F(ObligationsDbTest, TheHandlersOfTheDimensions)
{
    setDailyLoad(2024, 60); // 1000 EH
    DimensionsForm form(c(), QStringLiteral("P1"), 0, true, 2024);
    // cbpo is the load computed at opening. Both 60 kg giving 1000 EH here and 90 kg giving 1500
    // EH below fit a ratio of 0.06 kg per EH.
    EXPECT_DOUBLE_EQ(form.cbpo, 1000);
    form.values.S_CAP_KG = 90;
    // CapDBO5KgExit derives the EH capacity from the kg one. Clearing the kg field clears the EH
    // field rather than leaving the old 1500.
    form.CapDBO5KgExit();
    EXPECT_EQ(form.values.S_CAP_EH, 1500);
    form.values.S_CAP_KG.reset();
    form.CapDBO5KgExit();
    EXPECT_FALSE(form.values.S_CAP_EH);
    form.values.S_REJ_SEC = 250.4;
    // Only one case is checked here: with cbpo at 1000 and 250.4 entered as S_REJ_SEC, AutoClick
    // must give a size of 1250.
    form.AutoClick();
    EXPECT_EQ(form.values.A_POL_P, 1250);
    // ObjectifExit keeps an objective between 70 and 100 inclusive and puts 70 back otherwise.
    // Empty, 65 and 100.5 all become 70, while 70, 85.5 and 100 stay as typed.
    for (const auto& [typed, kept] : std::vector<std::pair<std::optional<double>, double>>{
             {std::nullopt, 70}, {65, 70}, {70, 70}, {100, 100}, {100.5, 70}, {85.5, 85.5}}) {
        form.values.PMO_OBJ = typed;
        form.ObjectifExit();
        EXPECT_EQ(form.values.PMO_OBJ, kept);
    }
    form.values.PMO_SURVEILLANCE = QStringLiteral("V");
    form.values.PMO_OBJ = 80;
    // In mode V the objective is unlocked and the 80 typed is kept. Going back to T forces 70 and
    // 100 again.
    form.ModeSurvChange();
    EXPECT_FALSE(form.surveillanceLocked());
    EXPECT_EQ(form.values.PMO_OBJ, 80);
    form.values.PMO_SURVEILLANCE = QStringLiteral("T");
    form.ModeSurvChange();
    EXPECT_EQ(form.values.PMO_OBJ, 70);
    EXPECT_EQ(form.values.PMO_PSURV, 100);
}

// --- writing the dimensions ----------------------------------------------------

TEST_F(ObligationsDbTest, ARangeOfYearsAsksFirstThenWritesEveryYearChosen)
{
    // A replaced year takes the dialog's 1500 but keeps its hidden S_SENS_M, S_POL_E and DO_MES. A
    // year the save creates gets N, NULL and N in those columns.
    struct Case {
        const char* name;
        QList<int> existing;
        QList<A> answers;
        QStringList asked;
        QStringList rows; // year|A_POL_P|S_SENS_M|S_POL_E|DO_MES
    };
    const QString q = QStringLiteral("Les valeurs existent déjà pour l'année : %1. Faut-il le remplacer ?");
    // Only the first existing year is asked about. NoToAll and YesToAll also answer for 2017, so
    // those cases expect a single question.
    const Case cases[] = {
        {"2016 replaced", {2016}, {A::Yes}, {q.arg(2016)}, {"2015|1500|N|∅|N", "2016|1500|O|5.5|O", "2017|1500|N|∅|N"}},
        {"2016 kept", {2016}, {A::No}, {q.arg(2016)}, {"2015|1500|N|∅|N", "2016|111|O|5.5|O", "2017|1500|N|∅|N"}},
        {"no to all", {2016, 2017}, {A::NoToAll}, {q.arg(2016)}, {"2015|1500|N|∅|N", "2016|111|O|5.5|O", "2017|111|O|5.5|O"}},
        {"yes to all", {2016, 2017}, {A::YesToAll}, {q.arg(2016)},
         {"2015|1500|N|∅|N", "2016|1500|O|5.5|O", "2017|1500|O|5.5|O"}},
    };
    for (const Case& cs : cases) {
        // The table is emptied for each case because all cases use station P1 and the years 2015
        // to 2017.
        c().exec(QStringLiteral("DELETE FROM T_HIST_STEP"));
        for (int year : cs.existing)
            c().exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_SENS_M, S_POL_E, DO_MES) "
                                    "VALUES ('P1', :Y, 111, 'O', 5.5, 'O')"),
                     {{QStringLiteral("Y"), year}});
        prompts.clear();
        // The scripted prompts consume the queued answers in order, one per question asked.
        for (A a : cs.answers)
            prompts.reply(a);
        // A new entry for 2015 with last year 2017 covers three years. S_CAP_KG at 90 goes through
        // CapDBO5KgExit, so S_CAP_EH is 1500 before the save.
        DimensionsForm form(c(), QStringLiteral("P1"), 0, true, 2015);
        form.values.lastYear = 2017;
        form.values.A_POL_P = 1500;
        form.values.S_CAP_KG = 90;
        form.CapDBO5KgExit();
        // DoCalc is lowered here and must come back true after a successful save.
        form.DoCalc = false;
        // save returns no refusal on success, including when the user declined to replace a year.
        EXPECT_FALSE(form.save()) << cs.name;
        EXPECT_TRUE(form.DoCalc) << cs.name;
        EXPECT_EQ(prompts.questions(), cs.asked) << cs.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P, S_SENS_M, S_POL_E, DO_MES FROM T_HIST_STEP "
                                      "ORDER BY 1")),
                  cs.rows)
            << cs.name;
    }
    // What the dialog writes besides, in a year it created.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_CAP_EH, S_CAP_KG, S_AR_NAT, S_SENS_N, PMO_SURVEILLANCE, PMO_OBJ, PMO_PSURV, "
                                  "S_TRAIT_M, S_J2 FROM T_HIST_STEP WHERE ANNEE_VALIDITE = 2015")),
              QStringList{"1500|90|9|O|T|70|100|N|N"});
}

TEST_F(ObligationsDbTest, AFailureInARangeWritesNothing)
{
    // 2016 exists, so the range 2015 to 2018 asks once (answered Yes) and then meets the refusal
    // on 2017.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P) VALUES ('P1', 2016, 111)"));
    // refuseYear installs a trigger named refuse_year that rejects year 2017 on t_hist_step. Later
    // tests drop the trigger by that name.
    refuseYear(QStringLiteral("t_hist_step"), 2017);
    prompts.reply(A::Yes);
    DimensionsForm form(c(), QStringLiteral("P1"), 0, true, 2015);
    form.values.lastYear = 2018;
    form.values.A_POL_P = 1500;
    form.values.S_CAP_KG = 90;
    form.DoCalc = false;
    // The refused 2017 leaves 2015 uncreated and 2016 unreplaced, as the final select checks, so
    // the range is written as one unit.
    const auto refusal = form.save();
    ASSERT_TRUE(refusal);
    // The message starts with the save-error prefix and carries the refusal text from the
    // database. No field gets the focus, and DoCalc stays false since nothing changed.
    EXPECT_TRUE(refusal->message.startsWith(QStringLiteral("Erreur d'enregistrement ("))) << refusal->message.toStdString();
    EXPECT_TRUE(refusal->message.contains(QStringLiteral("année 2017 refusée"))) << refusal->message.toStdString();
    EXPECT_EQ(refusal->focus, DimensionsField::None);
    EXPECT_FALSE(form.DoCalc);
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P FROM T_HIST_STEP ORDER BY 1")), QStringList{"2016|111"});
}

TEST_F(ObligationsDbTest, AnExistingYearKeepsWhatTheDialogDoesNotShow)
{
    // The columns the dialog does not show (S_SENS_M, S_POL_E, DO_MES) are stored with values the
    // form would never write, so the final select can tell kept values from overwritten ones.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_EH, S_CAP_KG, S_AR_NAT, S_SENS_M, "
                        "S_POL_E, DO_MES, S_SENS_N, S_TRAIT_M, PMO_SURVEILLANCE, PMO_OBJ) VALUES "
                        "('P1', 2016, 1200, 1500, 90, '7', 'O', 5.5, 'O', 'O', 'O', 'V', 80)"));
    // The stored national values differ from what order 9 would give for this size, which shows
    // the form reads them instead of recomputing.
    exec(QStringLiteral("INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, R_ELIM_MIN, C_MAX_S, C_REDHIB_S, "
                        "NB_MES_AN, NB_ECH_MODIF) VALUES ('P1', '1313', 2016, 70, 25, 50, 12, 'O'), "
                        "('P1', '1551', 2016, 70.5, 15, 0, 4, 'N');"
                        "INSERT INTO T_OBLIG_E_M (CODE_STEP, ANNEE_VALIDITE, TRAIT_M_OBLIG) VALUES ('P1', 2016, 'O')"));
    // Passing 2016 as the year opens that stored row instead of a new entry.
    DimensionsForm form(c(), QStringLiteral("P1"), 2016, true, 2024);
    EXPECT_FALSE(form.isNew());
    // A withdrawn order still shows for the year that uses it.
    EXPECT_EQ(form.orders.codes, (QStringList{"0", "7", "9", "10"}));
    EXPECT_EQ(form.values.S_AR_NAT, QStringLiteral("7"));
    EXPECT_EQ(form.values.A_POL_P, 1200);
    EXPECT_TRUE(form.values.S_SENS_N);
    EXPECT_TRUE(form.values.S_TRAIT_M);
    EXPECT_EQ(form.values.PMO_SURVEILLANCE, QStringLiteral("V"));
    // The obligations stored for the year, as stored.
    EXPECT_EQ(form.obligations.rows[NationalDBO5], nrow("70", "25", "50", "12"));
    // The stored 70.5 is shown with a comma, and the stored redhibitory value of 0 is shown blank.
    EXPECT_EQ(form.obligations.rows[NationalNGL], nrow("70,5", "15", "", "4"));
    EXPECT_TRUE(form.obligations.treatmentRequired);
    EXPECT_FALSE(form.DoCalc);

    form.values.A_POL_P = 1300;
    // Saving the year the form opened asks no replace question. Only A_POL_P changes, while order
    // 7 and the hidden columns stay.
    EXPECT_FALSE(form.save());
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT A_POL_P, S_AR_NAT, S_SENS_M, S_POL_E, DO_MES, PMO_OBJ FROM T_HIST_STEP")),
              QStringList{"1300|7|O|5.5|O|80"});
}

TEST_F(ObligationsDbTest, TheChecksOfTheDimensions)
{
    // 2016 exists so that the last case can run into it.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P) VALUES ('P1', 2016, 111)"));
    struct Case {
        const char* name;
        int first, last;
        std::optional<qint64> size;
        std::optional<double> capacity;
        QString message;
        DimensionsField focus;
    };
    // Each case breaks exactly one rule and names the field to focus. A single year that already
    // exists is refused outright, without the replace question a range gets.
    const Case cases[] = {
        {"years reversed", 2017, 2016, 1, 1, "L'année de fin doit être supérieure ou égale à l'année de début",
         DimensionsField::LastYear},
        {"no size", 2017, 2017, std::nullopt, 1, "Veuillez renseigner la taille de l'agglomération", DimensionsField::Size},
        {"no capacity", 2017, 2017, 1, std::nullopt, "Veuillez renseigner la capacité nominale", DimensionsField::CapacityKg},
        {"one year that exists", 2016, 2016, 1, 1, "Les valeurs existent déjà pour l'année : 2016", DimensionsField::None},
    };
    for (const Case& cs : cases) {
        DimensionsForm form(c(), QStringLiteral("P1"), 0, true, 2015);
        form.values.firstYear = cs.first;
        form.values.lastYear = cs.last;
        form.values.A_POL_P = cs.size;
        form.values.S_CAP_KG = cs.capacity;
        const auto refusal = form.save();
        ASSERT_TRUE(refusal) << cs.name;
        EXPECT_EQ(refusal->message, cs.message) << cs.name;
        EXPECT_EQ(refusal->focus, cs.focus) << cs.name;
    }
    // Without the right to write, OK writes nothing and closes.
    DimensionsForm readOnly(c(), QStringLiteral("P1"), 2016, false, 2024);
    // Opened without the right to write, the form's save returns no refusal and leaves DoCalc
    // false. The 111 stays in place despite the 999 typed.
    readOnly.values.A_POL_P = 999;
    EXPECT_FALSE(readOnly.save());
    EXPECT_FALSE(readOnly.DoCalc);
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P FROM T_HIST_STEP")), QStringList{"2016|111"});
}

// --- the local obligations --------------------------------------------------------

TEST_F(ObligationsDbTest, ANewObligationProposesAParameterAndSavesWithItsPeriods)
{
    // T_OBLIG_L_CP rows carry a station and a year but no parameter, so the stored periods belong
    // to the whole year.
    exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2024);"
                        "INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1) VALUES ('P1', 2025, 6, 8)"));
    // 2024 has BOD5 already: COD is proposed, judged on every sample.
    LocalObligationForm taken(c(), QStringLiteral("P1"), QString(), 0, true, 2024);
    // An empty code and year 0 open a new obligation. The form picks a parameter the year does not
    // hold yet, together with that parameter's evaluation.
    EXPECT_EQ(taken.values.CODE_PARAM, QStringLiteral("1314"));
    EXPECT_TRUE(taken.values.everySample);
    EXPECT_FALSE(taken.evaluation.annualMeanEnabled);

    // 2025 has no obligation yet, so 1313 is proposed. The year's stored periods fill months, and
    // the two unset months read 0.
    LocalObligationForm form(c(), QStringLiteral("P1"), QString(), 0, true, 2025);
    // The two choices offered for the ETOU links.
    EXPECT_EQ(form.words, (QStringList{"Et", "Ou"}));
    EXPECT_EQ(form.values.CODE_PARAM, QStringLiteral("1313"));
    EXPECT_EQ(form.values.LIB_LONG, QStringLiteral("DBO5"));
    EXPECT_FALSE(form.values.everySample); // BOD5 prefers the annual mean
    EXPECT_EQ(form.values.months, (std::array<int, 4>{6, 8, 0, 0}));
    EXPECT_TRUE(form.fluxShown);
    EXPECT_EQ(form.concentrationUnit, QStringLiteral("mg(O2)/L"));
    EXPECT_EQ(form.fluxUnit, QStringLiteral("Kg/j"));
    EXPECT_FALSE(form.DoCalc);

    // Another parameter: its own evaluation, units and flux limits.
    form.values.cases[CaseGeneral].F_MAX_S = 3;
    form.values.cases[CaseGeneral].C_REDHIB_S = 40;
    // The values set just before show what parameterChosen keeps. The flux limit goes because the
    // new parameter shows no flux, while the redhibitory value stays because the new one is judged
    // on every sample.
    form.parameterChosen(QStringLiteral("1551"), QStringLiteral("NGL"));
    EXPECT_TRUE(form.values.everySample);
    EXPECT_FALSE(form.fluxShown);
    EXPECT_FALSE(form.values.cases[CaseGeneral].F_MAX_S);
    EXPECT_EQ(form.values.cases[CaseGeneral].C_REDHIB_S, 40);
    EXPECT_EQ(form.concentrationUnit, QStringLiteral("mg(N)/L"));
    form.parameterChosen(QStringLiteral("1313"), QStringLiteral("DBO5"));
    EXPECT_FALSE(form.values.everySample);
    EXPECT_FALSE(form.values.cases[CaseGeneral].C_REDHIB_S); // no redhibitory value for the annual mean

    form.values.NB_MES_AN = 12;
    form.values.cases[CaseGeneral].R_ELIM_MIN = 70;
    form.values.cases[CaseGeneral].C_MAX_S = 25;
    form.values.cases[CaseGeneral].ETOU = QStringLiteral("Ou");
    // tick returns no message when the case can be ticked. Case 1 can, since months 6 to 8 are
    // set, and ticking counts as a change.
    EXPECT_FALSE(form.tick(Case1, true));
    EXPECT_TRUE(form.DoCalc);
    form.values.cases[Case1].C_MAX_S = 35;
    // Case 2 needs the third and fourth months. While they are 0 the tick is refused and the flag
    // stays off, until periodsChosen supplies 10 and 11.
    EXPECT_EQ(form.tick(Case2, true), QStringLiteral("Aucune période pour le cas particulier 2 n'a été défini"));
    EXPECT_FALSE(form.values.CAS_PARTICULIER2);
    form.periodsChosen({6, 8, 10, 11});
    EXPECT_FALSE(form.tick(Case2, true));
    form.values.cases[Case2].R_ELIM_MIN = 50;
    // The saved row shows TYPE_ALGO M for the annual mean and ETOU_F and ETOU_EX1 defaulting to
    // Et. C_MAX_S_EX2 is NULL because only the removal yield of case 2 was set. The four months go
    // to the year's period row.
    EXPECT_FALSE(form.save());
    EXPECT_EQ(rows(QStringLiteral("SELECT NB_MES_AN, TYPE_ALGO, R_ELIM_MIN, C_MAX_S, C_REDHIB_S, F_MAX_S, ETOU, ETOU_F, "
                                  "CAS_PARTICULIER1, C_MAX_S_EX1, ETOU_EX1, CAS_PARTICULIER2, R_ELIM_MIN_EX2, C_MAX_S_EX2 "
                                  "FROM T_OBLIG_L WHERE ANNEE_VALIDITE = 2025")),
              QStringList{"12|M|70|25|∅|∅|Ou|Et|O|35|Et|O|50|∅"});
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1, MOIS_DEBUT_EX2, MOIS_FIN_EX2 "
                                  "FROM T_OBLIG_L_CP")),
              QStringList{"2025|6|8|10|11"});

    // The same parameter and year again is refused.
    LocalObligationForm again(c(), QStringLiteral("P1"), QString(), 0, true, 2025);
    // A second new form for 2025 with the same parameter is refused at save.
    again.values.CODE_PARAM = QStringLiteral("1313");
    again.values.cases[CaseGeneral].C_MAX_S = 25;
    const auto refusal = again.save();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, QStringLiteral("Le paramètre 1313 existe déjà pour l'année : 2025"));
}

TEST_F(ObligationsDbTest, AnExistingObligationOpensAndSavesItsOwnYear)
{
    exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, NB_MES_AN, TYPE_ALGO, R_ELIM_MIN, "
                        "C_MAX_S, C_REDHIB_S, CAS_PARTICULIER1, C_MAX_S_EX1, ETOU, ETOU_EX1) VALUES "
                        "('P1', '1314', 2024, 12, 'E', 75, 125, 250, 'O', 150, 'Et', 'Ou')"));
    // Code 1314 with year 2024 opens the stored row. The label comes from the parameter, and
    // TYPE_ALGO E reads as every sample.
    LocalObligationForm form(c(), QStringLiteral("P1"), QStringLiteral("1314"), 2024, true, 2030);
    EXPECT_FALSE(form.isNew());
    EXPECT_EQ(form.values.firstYear, 2024);
    EXPECT_EQ(form.values.LIB_LONG, QStringLiteral("DCO"));
    EXPECT_EQ(form.values.NB_MES_AN, 12);
    EXPECT_TRUE(form.values.everySample);
    EXPECT_TRUE(form.values.CAS_PARTICULIER1);
    EXPECT_FALSE(form.values.CAS_PARTICULIER2);
    EXPECT_EQ(form.values.cases[CaseGeneral].ETOU, QStringLiteral("Et"));
    EXPECT_EQ(form.values.cases[Case1].ETOU, QStringLiteral("Ou"));
    EXPECT_EQ(form.values.cases[CaseGeneral].C_REDHIB_S, 250);
    // Annual mean: the redhibitory values go.
    form.values.everySample = false;
    // ConformiteChange applies the switch to the annual mean and drops the redhibitory value 250.
    // The save then writes M and NULL, while case 1 and its 150 stay.
    form.ConformiteChange();
    EXPECT_FALSE(form.save());
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_ALGO, C_REDHIB_S, CAS_PARTICULIER1, C_MAX_S_EX1 FROM T_OBLIG_L")),
              QStringList{"M|∅|O|150"});
    // No months chosen: none written.
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_OBLIG_L_CP")).isEmpty());

    // Display only: nothing written.
    LocalObligationForm readOnly(c(), QStringLiteral("P1"), QStringLiteral("1314"), 2024, false, 2030);
    // Read-only: 99 is typed, 12 stays stored, and DoCalc remains false.
    readOnly.values.NB_MES_AN = 99;
    EXPECT_FALSE(readOnly.save());
    EXPECT_FALSE(readOnly.DoCalc);
    EXPECT_EQ(rows(QStringLiteral("SELECT NB_MES_AN FROM T_OBLIG_L")), QStringList{"12"});
}

TEST_F(ObligationsDbTest, ARangeOfObligationsSharesThePeriodsOfEachYear)
{
    // 2021: COD in force with its own periods; 2022: BOD5 exists, no periods.
    exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, CAS_PARTICULIER1, C_MAX_S) VALUES "
                        "('P1', '1314', 2021, 'O', 125), ('P1', '1313', 2021, 'N', 30), ('P1', '1313', 2022, 'N', 30);"
                        "INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1) VALUES ('P1', 2021, 1, 2)"));
    // Each call builds a fresh new form for 2020 to 2023 with 1313, months 6 to 8 and case 1, so
    // the failing save and the succeeding save start from the same entries.
    auto editor = [&] {
        auto form = std::make_unique<LocalObligationForm>(c(), QStringLiteral("P1"), QString(), 0, true, 2020);
        form->values.CODE_PARAM = QStringLiteral("1313");
        form->values.lastYear = 2023;
        form->values.cases[CaseGeneral].C_MAX_S = 25;
        form->values.months = {6, 8, 0, 0};
        form->values.CAS_PARTICULIER1 = true;
        form->values.cases[Case1].C_MAX_S = 35;
        return form;
    };

    // A failure in the range writes nothing.
    refuseYear(QStringLiteral("t_oblig_l"), 2022);
    // The trigger installed just above rejects 2022 on t_oblig_l. YesToAll answers the 2021
    // question so that the save goes on to reach 2022.
    prompts.reply(A::YesToAll);
    auto failing = editor();
    const auto refusal = failing->save();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->message.contains(QStringLiteral("année 2022 refusée"))) << refusal->message.toStdString();
    // Nothing changed: 2021 and 2022 keep their 30, no 2020 or 2023 row appears, and the period
    // rows still hold only 2021.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ANNEE_VALIDITE, C_MAX_S FROM T_OBLIG_L ORDER BY 2, 1")),
              (QStringList{"1313|2021|30", "1314|2021|125", "1313|2022|30"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_L_CP")), QStringList{"2021"});
    // The trigger must go before the second save, or 2022 would be refused again.
    c().exec(QStringLiteral("DROP TRIGGER refuse_year ON t_oblig_l"));

    // One question for 2021, Yes to all covers 2022.
    prompts.clear();
    // Only 2021 is asked about, because YesToAll also answers for 2022.
    prompts.reply(A::YesToAll);
    auto form = editor();
    EXPECT_FALSE(form->save());
    EXPECT_EQ(prompts.questions(),
              QStringList{"Le paramètre 1313 existe déjà pour l'année : 2021. Faut-il le remplacer ?"});
    // Every year from 2020 to 2023 now holds 1313 with 25 and case 1, and the 1314 row of 2021 is
    // untouched.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, CAS_PARTICULIER1 FROM T_OBLIG_L ORDER BY 2, 1")),
              (QStringList{"1313|2020|25|O", "1313|2021|25|O", "1314|2021|125|O", "1313|2022|25|O", "1313|2023|25|O"}));
    // The first year and the years without periods take the new ones; 2021
    // keeps those its COD uses.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1 FROM T_OBLIG_L_CP ORDER BY 1")),
              (QStringList{"2020|6|8", "2021|1|2", "2022|6|8", "2023|6|8"}));
}

TEST_F(ObligationsDbTest, ThePeriodsStayWhileAnotherParameterUsesACase)
{
    // Both years hold 1313 using case 1 and 1314 not using it, each year with periods 6 to 8.
    exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, CAS_PARTICULIER1, C_MAX_S, C_MAX_S_EX1) "
                        "VALUES ('P1', '1313', 2024, 'O', 25, 35), ('P1', '1314', 2024, 'N', 125, NULL),"
                        " ('P1', '1313', 2025, 'O', 25, 35), ('P1', '1314', 2025, 'N', 125, NULL);"
                        "INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1) VALUES "
                        "('P1', 2024, 6, 8), ('P1', 2025, 6, 8)"));
    // Saving COD keeps the months BOD5 uses; BOD5 without its case removes them.
    LocalObligationForm cod(c(), QStringLiteral("P1"), QStringLiteral("1314"), 2024, true, 2030);
    // Saving 1314 keeps 2024's periods because 1313 still uses case 1 that year.
    EXPECT_FALSE(cod.save());
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_L_CP ORDER BY 1")), (QStringList{"2024", "2025"}));
    LocalObligationForm bod(c(), QStringLiteral("P1"), QStringLiteral("1313"), 2024, true, 2030);
    // Unticking case 1 is allowed and clears its limit. The save then removes 2024's periods,
    // since no parameter of 2024 uses a case any more.
    EXPECT_FALSE(bod.tick(Case1, false));
    EXPECT_FALSE(bod.values.cases[Case1].C_MAX_S);
    EXPECT_FALSE(bod.save());
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_L_CP ORDER BY 1")), QStringList{"2025"});
    EXPECT_EQ(rows(QStringLiteral("SELECT CAS_PARTICULIER1, C_MAX_S_EX1 FROM T_OBLIG_L WHERE CODE_PARAM = '1313' "
                                  "AND ANNEE_VALIDITE = 2024")),
              QStringList{"N|∅"});

    // Deleting from the tab, likewise.
    deleteLocalObligation(c(), QStringLiteral("P1"), QStringLiteral("1314"), 2025);
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_L_CP")), QStringList{"2025"});
    // Removing 1314 in 2025 left the periods that 1313 still used. Removing 1313 now takes them,
    // and 2024's obligations are left alone.
    deleteLocalObligation(c(), QStringLiteral("P1"), QStringLiteral("1313"), 2025);
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_OBLIG_L_CP")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ANNEE_VALIDITE FROM T_OBLIG_L ORDER BY 2, 1")),
              (QStringList{"1313|2024", "1314|2024"}));
}

TEST_F(ObligationsDbTest, TheComparisonWithThe2015OrderReadsTheYearsRows)
{
    setDailyLoad(2016, 150); // 2500 EH for 2018
    // Order 10 with nitrogen sensitivity is stored for 2018 and 2016, order 7 for 2017, and no row
    // for 2019.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_EH, S_AR_NAT, S_SENS_N, S_SENS_P, "
                        "S_SENS_M) VALUES ('P1', 2018, 500, 1500, '10', 'O', 'N', 'N'), "
                        "('P1', 2016, 500, 1500, '10', 'O', 'N', 'N'), ('P1', 2017, 500, 1500, '7', 'O', 'N', 'N')"));
    // The local obligation holds 8 samples and the yield text 60,00 that the messages quote.
    const Ar2015Local local{8, 60, 12, 0, QStringLiteral("60,00"), QStringLiteral("12,00"), QString()};
    const QString samples = QStringLiteral("Le nombre d'échantillon 8 est inférieur à celui de l'arrêté 2015 : %1");
    const QString yield = QStringLiteral("Le rendement d'élimination minimum 60,00 est inférieur à celui de l'arrêté 2015 : 70");
    // Total nitrogen in a zone sensitive to it: the sensitive rows of 1319,
    // for 2500 EH in 2018 and 1500 EH in 2016; the first bracket returned.
    EXPECT_EQ(ar2015Messages(c(), QStringLiteral("P1"), 2018, QStringLiteral("1551"), local),
              (QStringList{samples.arg(24), yield}));
    // 2018 reads 2500 EH from 2016's load, which asks for 24 samples and a yield of 70, so both
    // messages come. 2016 at 1500 EH only fails the yield, so 8 samples are enough in that
    // bracket.
    EXPECT_EQ(ar2015Messages(c(), QStringLiteral("P1"), 2016, QStringLiteral("1551"), local), (QStringList{yield}));
    // 2017 uses order 7 and 2019 has no row, so neither gives a message.
    EXPECT_TRUE(ar2015Messages(c(), QStringLiteral("P1"), 2017, QStringLiteral("1551"), local).isEmpty());
    EXPECT_TRUE(ar2015Messages(c(), QStringLiteral("P1"), 2019, QStringLiteral("1551"), local).isEmpty());

    // Shown after the save, for information.
    LocalObligationForm form(c(), QStringLiteral("P1"), QString(), 0, true, 2018);
    // The save succeeds, and the same two messages are then shown as information prompts.
    form.values.CODE_PARAM = QStringLiteral("1551");
    form.values.NB_MES_AN = 8;
    form.values.cases[CaseGeneral].R_ELIM_MIN = 60;
    form.values.cases[CaseGeneral].C_MAX_S = 12;
    EXPECT_FALSE(form.save());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information), (QStringList{samples.arg(24), yield}));
}

// --- the tab's deletions and copies ------------------------------------------------

TEST_F(ObligationsDbTest, DeletingAYearTakesItsDimensionsAndNationalObligationsTogether)
{
    // Each table gets a 2023 and a 2024 row, except T_OBLIG_L, which has only 2024.
    const QString years = QStringLiteral(
        "INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES ('P1', 2023), ('P1', 2024);"
        "INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2023), ('P1', '1313', 2024);"
        "INSERT INTO T_OBLIG_E_M (CODE_STEP, ANNEE_VALIDITE) VALUES ('P1', 2023), ('P1', 2024);"
        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2024)");
    exec(years);
    // The counts are, in order: 2024 rows in T_HIST_STEP, T_OBLIG_E, T_OBLIG_E_M and T_OBLIG_L,
    // then all rows in T_HIST_STEP.
    const QString count = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM T_HIST_STEP WHERE ANNEE_VALIDITE = 2024), (SELECT COUNT(*) FROM T_OBLIG_E WHERE "
        "ANNEE_VALIDITE = 2024), (SELECT COUNT(*) FROM T_OBLIG_E_M WHERE ANNEE_VALIDITE = 2024), (SELECT COUNT(*) FROM "
        "T_OBLIG_L WHERE ANNEE_VALIDITE = 2024), (SELECT COUNT(*) FROM T_HIST_STEP)");

    // The last statement fails: nothing is deleted.
    refuseYear(QStringLiteral("t_oblig_e_m"), 2024, QStringLiteral("DELETE"));
    // The optional third argument makes the trigger refuse DELETE. deleteYear lets the DbError
    // reach its caller, and the earlier deletes of the same call are undone.
    EXPECT_THROW(deleteYear(c(), QStringLiteral("P1"), 2024), db::DbError);
    EXPECT_EQ(rows(count), QStringList{"1|1|1|1|2"});
    c().exec(QStringLiteral("DROP TRIGGER refuse_year ON t_oblig_e_m"));

    deleteYear(c(), QStringLiteral("P1"), 2024);
    // The year's dimensions and national obligations go, its local obligation stays, and the 2023
    // row remains.
    EXPECT_EQ(rows(count), QStringList{"0|0|0|1|1"});
}

TEST_F(ObligationsDbTest, ACopyRefusedMidWayKeepsTheTablesCopiedBefore)
{
    // 2023 exists in all three tables of the chain, while T_OBLIG_E already has a 2024 row, so
    // copying to 2024 stops at that table.
    exec(QStringLiteral(
        "INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_AR_NAT) VALUES ('P1', 2023, 1500, '7');"
        "INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, R_ELIM_MIN) VALUES ('P1', '1313', 2023, 70),"
        " ('P1', '1314', 2024, 75);"
        "INSERT INTO T_OBLIG_E_M (CODE_STEP, ANNEE_VALIDITE) VALUES ('P1', 2023)"));
    // The refusal is told once the copy is committed: the year copied is not
    // held while the box is up.
    QStringList whileUp;
    // whileShown runs while a prompt is displayed and records whether the data connection holds a
    // transaction at that moment.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) {
        whileUp.append(dataConnection().inTransaction() ? QStringLiteral("transaction open")
                                                        : QStringLiteral("no transaction"));
    };
    // copyYear returns the number of tables copied. Here it is 1: T_HIST_STEP went over, T_OBLIG_E
    // refused, and T_OBLIG_E_M after it is not copied.
    EXPECT_EQ(copyYear(dimensionTables(), QStringLiteral("P1"), 2023, 2024), 1);
    prompts.whileShown = nullptr;
    EXPECT_EQ(whileUp, QStringList{"no transaction"});
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"La copie est impossible : Il existe déjà des données sur l'année : 2024 !"});
    // The copied 2024 row has A_POL_P 1500 but order 9, not the 7 of the 2023 row.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P, S_AR_NAT FROM T_HIST_STEP ORDER BY 1")),
              (QStringList{"2023|1500|7", "2024|1500|9"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ANNEE_VALIDITE FROM T_OBLIG_E ORDER BY 2")),
              (QStringList{"1313|2023", "1314|2024"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_E_M")), QStringList{"2023"});

    // To a free year the whole chain goes.
    EXPECT_EQ(copyYear(dimensionTables(), QStringLiteral("P1"), 2023, 2025), 3);
    // 2025 is free in every table, so all three tables were copied, T_OBLIG_E_M included.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_E_M ORDER BY 1")), (QStringList{"2023", "2025"}));
}

TEST_F(ObligationsDbTest, TheYearlyRowsComputeTheirPercentileAndLoadOnlyWhenAsked)
{
    setDailyLoad(2024, 90);
    // P1 has 2023 and 2024 rows, and P2 has a 2024 row that the filter must exclude. Order 9 in
    // 2023 and NULL in 2024 check the order label.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_AR_NAT) VALUES ('P1', 2023, 1000, '9'),"
                        " ('P1', 2024, 1200, NULL), ('P2', 2024, 5, NULL)"));
    HistStepDataset data(c());
    bool computing = false;
    // computing is read through a callback, so flipping the local flag later changes what refresh
    // computes without rebuilding the dataset.
    data.computing = [&] { return computing; };
    // A year of -1 selects every year of P1.
    data.setFilter(QStringLiteral("P1"), -1);
    data.open();
    ASSERT_EQ(data.rowCount(), 2);
    EXPECT_EQ(data.currentRow(), 0);
    // Joins the year, size, order label, percentile and load of one row, with ∅ for NULL.
    auto cells = [&](int r) {
        QStringList out;
        for (const char* f : {"annee_validite", "a_pol_p", "ar_libelle", "PC95", "CBPO"}) {
            const QVariant v = data.value(r, QLatin1String(f));
            out << (v.isNull() ? QStringLiteral("∅") : v.toString());
        }
        return out.join(QLatin1Char('|'));
    };
    // Rows come newest first. With computing off, PC95 and CBPO stay NULL, and the 2024 row
    // without an order has no label.
    EXPECT_EQ(cells(0), QStringLiteral("2024|1200|∅|∅|∅"));
    EXPECT_EQ(cells(1), QStringLiteral("2023|1000|Arrêté 2015 (9)|∅|∅"));
    computing = true;
    data.setFilter(QStringLiteral("P1"), 2024);
    data.refresh();
    ASSERT_EQ(data.rowCount(), 1);
    // With computing on, the percentile is 0 without measures, and the load is 1500 EH from 90 kg
    // per day.
    EXPECT_EQ(cells(0), QStringLiteral("2024|1200|∅|0|1500"));
}

// --- saves of a row another workstation deleted --------------------------------

// A card opened on a row that another workstation deletes before the save:
// the save fails with the message and writes nothing (an UPDATE that finds
// no row is never "saved").
TEST_F(ObligationsDbTest, ASaveOfARowDeletedElsewhereFailsAndWritesNothing)
{
    const QString gone = QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste.");
    // A second connection deletes the row between reading it and saving.
    auto other = secondConnection();
    struct Case {
        const char* name;
        QString table;
        std::function<std::function<QString()>()> open; // reads the row, gives the save
    };
    const Case cases[] = {
        {"yearly dimensions", QStringLiteral("T_HIST_STEP"),
         [this] {
             exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_KG) VALUES"
                                 " ('P1', 2016, 1200, 90)"));
             // The form is held in a shared_ptr because the closure is stored in a std::function,
             // which needs a copyable callable; capturing a unique_ptr would make it non-copyable.
             auto form = std::make_shared<DimensionsForm>(c(), QStringLiteral("P1"), 2016, true, 2024);
             form->values.A_POL_P = 1300;
             return std::function<QString()>([form] {
                 const auto refusal = form->save();
                 return refusal ? refusal->message : QString();
             });
         }},
        {"local obligation", QStringLiteral("T_OBLIG_L"),
         [this] {
             exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, NB_MES_AN, TYPE_ALGO,"
                                 " C_MAX_S) VALUES ('P1', '1314', 2024, 12, 'E', 125)"));
             auto form =
                 std::make_shared<LocalObligationForm>(c(), QStringLiteral("P1"), QStringLiteral("1314"), 2024, true, 2030);
             form->values.NB_MES_AN = 24;
             return std::function<QString()>([form] {
                 const auto refusal = form->save();
                 return refusal ? refusal->message : QString();
             });
         }},
        {"organisation", QStringLiteral("L_INTERVENANT"),
         [this] {
             OrganisationRecord r;
             r.texts.insert(QStringLiteral("NOM"), QStringLiteral("Laboratoire"));
             r.texts.insert(QStringLiteral("CODE_SIRET"), QStringLiteral("00000000000000"));
             // The organisation is created first and read back, so the save below updates an
             // existing code.
             const int code = saveOrganisation(c(), r, std::nullopt);
             auto read = std::make_shared<OrganisationRecord>(*readOrganisationRecord(c(), code));
             read->texts[QStringLiteral("NOM")] = QStringLiteral("Renommé");
             // saveOrganisation reports the lost row by throwing db::DbError, and the closure
             // turns that into the message compared below.
             return std::function<QString()>([this, read, code] {
                 try {
                     saveOrganisation(c(), *read, code);
                     return QString();
                 } catch (const db::DbError& e) {
                     return e.message();
                 }
             });
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::function<QString()> save = k.open();
        // Removes every row of the case's table through the other connection, after the card has
        // read its row and before the save runs.
        other->exec(QStringLiteral("DELETE FROM %1").arg(k.table));
        EXPECT_EQ(save(), gone);
        // The empty table shows the failed save did not re-insert the row, and no transaction may
        // stay open after the failure.
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM %1").arg(k.table)).isEmpty());
        EXPECT_FALSE(c().inTransaction());
    }
}
