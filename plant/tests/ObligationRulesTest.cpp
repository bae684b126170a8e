// The rules of the local obligation editor and of its comparison with the
// 2015 order, and the questions of a range of years, without a database.

#include "plant/core/LocalObligations.h"
#include "plant/core/YearRange.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "toolkit/core/FrenchFormat.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::plant;

namespace {

// An obligation of BOD5 over one year with a period for each special case.
LocalObligationValues bod5()
{
    // Each case starts from this value: parameter code 1313, the single year 2024 and a general
    // maximum concentration of 25. A case that changes nothing is therefore a valid obligation,
    // and each change below isolates one rule.
    LocalObligationValues v;
    v.CODE_PARAM = QStringLiteral("1313");
    v.firstYear = v.lastYear = 2024;
    v.cases[CaseGeneral].C_MAX_S = 25;
    // The cases treat months[1] and months[2] as the periods of special cases 1 and 2. Setting
    // either one to zero is how they remove that period.
    v.months = {6, 8, 10, 11};
    return v;
}

} // namespace

// Ticking a special case and "Valider", in the order the rules apply.
TEST(LocalObligationRulesTest, TicksAndChecksInOrder)
{
    // Valider runs checkLocalObligation on the whole form. The three tick ops run
    // checkSpecialCaseTick for one box.
    enum Op { Valider, Tick1, Untick1, Tick2 };
    struct Case {
        const char* name;
        std::function<void(LocalObligationValues&)> change;
        Op op;
        QString message; // empty: accepted
        LocalField focus = LocalField::None;
        bool boxAfter = false; // for a refused tick: the state the box is put back in
    };
    // The expected texts are compared exactly, wording and spelling included, so a change to any
    // message in the rules must be made here too.
    const QString noPeriod1 = QStringLiteral("Aucune période pour le cas particulier 1 n'a été défini");
    const QString noPeriod2 = QStringLiteral("Aucune période pour le cas particulier 2 n'a été défini");
    const QString needsGeneral = QStringLiteral("Pour pouvoir valider le cas particulier 1, le cas général doit être renseigné");
    const QString case2First = QStringLiteral("Pour pouvoir supprimer le cas particulier 1, le cas particulier 2 doit être supprimer");
    const QString needsCase1 = QStringLiteral("Pour pouvoir valider le cas particulier 2, le cas particulier 1 doit être renseigné");
    const QString general = QStringLiteral("Veuillez renseigné au moins une valeur dans le cas général pour pouvoir valider");
    const QString special1 = QStringLiteral("Veuillez renseigné au moins une valeur dans le cas particulier 1 pour pouvoir valider");
    const QString special2 = QStringLiteral("Veuillez renseigné au moins une valeur dans le cas particulier 2 pour pouvoir valider");
    const QString twice = QStringLiteral("La concentration rédhibitoire ne doit pas être supérieure à deux fois la "
                                         "concentration max pour la DBO5 et la DCO");
    const QString mes = QStringLiteral("La concentration rédhibitoire ne doit pas être supérieure à 150% de la "
                                       "concentration max pour la MES");
    // Builds a change that switches to code 1305 and sets the general maximum and redhibitory
    // concentrations. The accepted and the refused boundary cases then share one setup.
    auto mesOf = [](double maximum, double redhibitory) {
        return [=](LocalObligationValues& v) {
            v.CODE_PARAM = QStringLiteral("1305");
            v.cases[CaseGeneral].C_MAX_S = maximum;
            v.cases[CaseGeneral].C_REDHIB_S = redhibitory;
        };
    };
    // A tick case expects a message and the state of the box after a refusal. A Valider case
    // expects a message and the field that gets focus. An empty message means no refusal is
    // expected.
    const Case cases[] = {
        // Ticks.
        {"tick 1 without its period", [](auto& v) { v.months[1] = 0; }, Tick1, noPeriod1, {}, false},
        {"tick 1 without a general value", [](auto& v) { v.cases[CaseGeneral].C_MAX_S.reset(); }, Tick1, needsGeneral, {}, false},
        {"tick 1 with a general flux only", [](auto& v) {
             // A general flux alone is enough for the general case to count as filled, so ticking
             // case 1 is accepted here.
             v.cases[CaseGeneral].C_MAX_S.reset();
             v.cases[CaseGeneral].F_MAX_S = 3;
         }, Tick1, {}},
        {"tick 1", [](auto&) {}, Tick1, {}},
        {"untick 1 while 2 is ticked", [](auto& v) { v.CAS_PARTICULIER1 = v.CAS_PARTICULIER2 = true; }, Untick1, case2First, {}, true},
        {"untick 1", [](auto& v) { v.CAS_PARTICULIER1 = true; }, Untick1, {}},
        {"tick 2 without its period", [](auto& v) {
             // Case 1 is ticked first so that only the missing period of case 2 can cause the
             // refusal.
             v.CAS_PARTICULIER1 = true;
             v.months[2] = 0;
         }, Tick2, noPeriod2, {}, false},
        {"tick 2 before 1", [](auto&) {}, Tick2, needsCase1, {}, false},
        {"tick 2", [](auto& v) { v.CAS_PARTICULIER1 = true; }, Tick2, {}},
        // "Valider".
        {"no parameter", [](auto& v) { v.CODE_PARAM.clear(); }, Valider,
         QStringLiteral("Veuillez sélectionner un paramètre pour pouvoir valider"), LocalField::Parameter},
        {"last year first", [](auto& v) { v.lastYear = 2023; }, Valider,
         QStringLiteral("L'année de fin doit être supérieure ou égale à l'année de début"), LocalField::LastYear},
        {"empty general case", [](auto& v) { v.cases[CaseGeneral] = LocalCase{}; }, Valider, general, LocalField::RendementMinG},
        {"general case of zeros", [](auto& v) { v.cases[CaseGeneral] = LocalCase{0, 0, 0, 40, "Et", "Et"}; }, Valider, general,
         LocalField::RendementMinG},
        {"empty case 1", [](auto& v) { v.CAS_PARTICULIER1 = true; }, Valider, special1, LocalField::RendementMin1},
        {"case 2 without 1", [](auto& v) {
             // Case 2 holds a value, so the refusal can only come from case 1 not being ticked. It
             // is reported with the focus on the case 1 box.
             v.CAS_PARTICULIER2 = true;
             v.cases[Case2].R_ELIM_MIN = 50;
         }, Valider, needsCase1, LocalField::CasParticulier1},
        {"empty case 2", [](auto& v) {
             v.CAS_PARTICULIER1 = v.CAS_PARTICULIER2 = true;
             // Case 1 gets a value so that only the empty case 2 is left to refuse.
             v.cases[Case1].R_ELIM_MIN = 60;
         }, Valider, special2, LocalField::RendementMin2},
        {"BOD5 25 / 50", [](auto& v) { v.cases[CaseGeneral].C_REDHIB_S = 50; }, Valider, {}},
        {"BOD5 25 / 50.01", [](auto& v) { v.cases[CaseGeneral].C_REDHIB_S = 50.01; }, Valider, twice,
         LocalField::ConcentrationRhedibG},
        {"COD 25 / 50.01", [](auto& v) {
             // Code 1314 falls under the same two-times rule as 1313: 50.01 against a maximum of
             // 25 is refused, while 50 exactly is accepted.
             v.CODE_PARAM = QStringLiteral("1314");
             v.cases[CaseGeneral].C_REDHIB_S = 50.01;
         }, Valider, twice, LocalField::ConcentrationRhedibG},
        {"BOD5 without maximum", [](auto& v) {
             // Without a maximum, the general case stays filled through R_ELIM_MIN = 70. Even a
             // redhibitory concentration of 1 is then refused with the two-times message.
             v.cases[CaseGeneral].C_MAX_S.reset();
             v.cases[CaseGeneral].R_ELIM_MIN = 70;
             v.cases[CaseGeneral].C_REDHIB_S = 1;
         }, Valider, twice, LocalField::ConcentrationRhedibG},
        {"MES 35 / 87.5", mesOf(35, 87.5), Valider, {}},
        {"MES 35 / 87.51", mesOf(35, 87.51), Valider, mes, LocalField::ConcentrationRhedibG},
        {"MES without maximum", [](auto& v) {
             // The same holds for 1305: with no maximum, 0.5 is refused. With a maximum of 35, the
             // boundary is 87.5 accepted and 87.51 refused.
             v.CODE_PARAM = QStringLiteral("1305");
             v.cases[CaseGeneral].C_MAX_S.reset();
             v.cases[CaseGeneral].R_ELIM_MIN = 70;
             v.cases[CaseGeneral].C_REDHIB_S = 0.5;
         }, Valider, mes, LocalField::ConcentrationRhedibG},
        {"nitrogen far above", [](auto& v) {
             // Code 1551 gets no ratio check here: 500 against a maximum of 25 is accepted.
             v.CODE_PARAM = QStringLiteral("1551");
             v.cases[CaseGeneral].C_REDHIB_S = 500;
         }, Valider, {}},
        {"two special cases", [](auto& v) {
             // Both special cases are ticked, one holding a concentration and the other only a
             // flux, and both periods are present, so Valider accepts.
             v.CAS_PARTICULIER1 = v.CAS_PARTICULIER2 = true;
             v.cases[Case1].C_MAX_S = 35;
             v.cases[Case2].F_MAX_S = 12;
         }, Valider, {}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's change from leaking into the next.
        LocalObligationValues v = bod5();
        c.change(v);
        if (c.op == Valider) {
            const auto refusal = checkLocalObligation(v);
            if (c.message.isEmpty()) {
                // The streamed message is evaluated only when the expectation fails, that is when
                // a refusal exists, so refusal is dereferenced only when it holds a value.
                EXPECT_FALSE(refusal) << c.name << ": " << refusal->message.toStdString();
                continue;
            }
            // ASSERT_TRUE ends the whole test on failure, so the dereferences below never run on
            // an empty refusal. It also means the later cases are then not checked.
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_EQ(refusal->message, c.message) << c.name;
            EXPECT_EQ(refusal->focus, c.focus) << c.name;
            continue;
        }
        // Tick1 and Untick1 both act on case 1. Only Untick1 passes false as the new box state.
        const int which = c.op == Tick2 ? Case2 : Case1;
        const bool ticked = c.op != Untick1;
        const auto refusal = checkSpecialCaseTick(v, which, ticked);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(refusal) << c.name << ": " << refusal->message.toStdString();
            continue;
        }
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->message, c.message) << c.name;
        // A refused tick expects the box back to unticked, and a refused untick expects it back to
        // ticked.
        EXPECT_EQ(refusal->checked, c.boxAfter) << c.name;
    }
}

TEST(LocalObligationRulesTest, EvaluationsAParameterAllows)
{
    struct Case {
        const char* typeAlgo;
        EvaluationRule rule;
    };
    const Case cases[] = {
        {"M", {true, true, false}},
        {"E", {false, true, true}},
        {"L", {true, true, true}},
        {"", {true, true, true}},
    };
    for (const Case& c : cases) {
        // M allows the annual mean and every sample without preferring every sample. E disables
        // the annual mean and prefers every sample. L and an empty code enable all three.
        const EvaluationRule r = evaluationRule(QString::fromLatin1(c.typeAlgo));
        EXPECT_EQ(r.annualMeanEnabled, c.rule.annualMeanEnabled) << c.typeAlgo;
        EXPECT_EQ(r.everySampleEnabled, c.rule.everySampleEnabled) << c.typeAlgo;
        EXPECT_EQ(r.preferEverySample, c.rule.preferEverySample) << c.typeAlgo;
    }
}

// --- the 2015 order ------------------------------------------------------------

TEST(Ar2015CheckTest, FindingsOfTheGeneralCase)
{
    // The "x" and empty texts under the 1314 keys show that unreadable or empty reference values
    // make CheckAr2015 skip that comparison. "2,5" shows that a decimal comma is read as 2.5.
    const Ar2015Bracket bracket{{"AR_R_DBO", "70"}, {"AR_C_DBO", "25"}, {"AR_RD_DBO", "50"},
                                {"AR_R_N", "70"},   {"AR_C_N", "15"},   {"AR_R_P", "80"},
                                {"AR_C_P", "2,5"},  {"AR_R_DCO", "x"},  {"AR_C_DCO", ""}};
    // These rows differ only in S_AR_NAT. With 9 or 10 the comparison runs; with 7, or with a
    // default row, it returns no finding.
    Ar2015YearRow order9;
    order9.S_AR_NAT = QStringLiteral("9");
    Ar2015YearRow order10 = order9;
    order10.S_AR_NAT = QStringLiteral("10");
    Ar2015YearRow order7 = order9;
    order7.S_AR_NAT = QStringLiteral("7");
    // The concentration and redhibitory texts come from formatNumber with two decimals, so 30
    // becomes "30,00" in the expected message. The yield text is passed as given, so an empty one
    // can be tested.
    auto local = [](qint64 samples, double yield, double conc, double redhib, const QString& yieldText) {
        return Ar2015Local{samples, yield, conc, redhib, yieldText, formatNumber(conc, 2), formatNumber(redhib, 2)};
    };
    const QString yieldLow = QStringLiteral("Le rendement d'élimination minimum %1 est inférieur à celui de l'arrêté 2015 : %2");
    const QString samplesLow = QStringLiteral("Le nombre d'échantillon %1 est inférieur à celui de l'arrêté 2015 : %2");
    struct Case {
        const char* name;
        QString parameter;
        Ar2015YearRow year;
        std::optional<Ar2015Bracket> bracket;
        std::optional<int> required;
        Ar2015Local local;
        QStringList messages;
    };
    // Reference values are limits: 70 against 70, or 25 against 25, gives no finding, and more
    // samples than required are fine. Findings come in the order samples, yield, maximum
    // concentration, redhibitory concentration. A missing required count drops only the sample
    // finding, and a missing bracket leaves only the sample finding.
    const Case cases[] = {
        {"order 7 is silent", "1313", order7, bracket, 24, local(1, 10, 90, 200, "10,00"), {}},
        {"no yearly row is silent", "1313", Ar2015YearRow{}, bracket, 24, local(1, 10, 90, 200, "10,00"), {}},
        {"meets everything", "1313", order9, bracket, 12, local(12, 70, 25, 50, "70,00"), {}},
        {"more samples than required", "1313", order9, bracket, 12, local(24, 70, 25, 50, "70,00"), {}},
        {"yield 60 against 70", "1313", order9, bracket, 12, local(12, 60, 25, 50, "60,00"), {yieldLow.arg("60,00", "70")}},
        {"empty yield", "1313", order10, bracket, 12, local(12, 0, 25, 50, ""), {yieldLow.arg("", "70")}},
        {"every finding, in order", "1313", order9, bracket, 12, local(4, 60, 30, 60, "60,00"),
         {samplesLow.arg(4).arg(12), yieldLow.arg("60,00", "70"),
          QStringLiteral("La concentration maximum 30,00 est supérieur à celui de l'arrêté 2015 : 25"),
          QStringLiteral("La concentration rédhibitoire 60,00 est supérieur à celui de l'arrêté 2015 : 50")}},
        {"no sample row says nothing of samples", "1313", order9, bracket, std::nullopt, local(0, 70, 25, 50, "70,00"), {}},
        {"no bracket: samples only", "1313", order9, std::nullopt, 12, local(4, 0, 90, 200, ""), {samplesLow.arg(4).arg(12)}},
        {"unreadable or empty national texts", "1314", order9, bracket, 12, local(12, 0, 900, 0, ""), {}},
        {"phosphorus with a decimal comma", "1350", order9, bracket, 12, local(12, 80, 2.6, 0, "80,00"),
         {QStringLiteral("La concentration maximum 2,60 est supérieur à celui de l'arrêté 2015 : 2,5")}},
        {"nitrogen has no redhibitory text", "1551", order9, bracket, 12, local(12, 70, 15, 999, "70,00"), {}},
        {"samples only for 1302", "1302", order9, bracket, 24, local(12, 0, 999, 999, ""), {samplesLow.arg(12).arg(24)}},
        {"1302 without a row", "1302", order9, bracket, std::nullopt, local(24, 0, 0, 0, ""), {}},
        {"a parameter not compared", "1552", order9, bracket, 12, local(0, 0, 999, 999, ""), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAr2015(c.parameter, c.year, c.bracket, c.required, c.local), c.messages) << c.name;
}

TEST(Ar2015CheckTest, TheSampleRowAParameterReads)
{
    // These rows differ only in the sensitivity flags S_SENS_N and S_SENS_P.
    Ar2015YearRow plain;
    Ar2015YearRow nitrogen;
    nitrogen.S_SENS_N = true;
    Ar2015YearRow phosphorus;
    phosphorus.S_SENS_P = true;
    struct Case {
        const char* parameter;
        Ar2015YearRow year;
        std::optional<Ar2015SampleKey> key;
    };
    // Code 1551 reads the row of code 1319 and takes its flag from S_SENS_N. Code 1350 reads its
    // own row, with the flag taken from S_SENS_P. Codes 1313, 1319 and 1799 read their own row
    // unflagged, and 1552 has no row.
    const Case cases[] = {
        {"1551", nitrogen, Ar2015SampleKey{"1319", true}},
        {"1551", plain, Ar2015SampleKey{"1319", false}},
        {"1551", phosphorus, Ar2015SampleKey{"1319", false}},
        {"1350", phosphorus, Ar2015SampleKey{"1350", true}},
        {"1350", nitrogen, Ar2015SampleKey{"1350", false}},
        {"1313", nitrogen, Ar2015SampleKey{"1313", false}},
        {"1319", nitrogen, Ar2015SampleKey{"1319", false}},
        {"1799", plain, Ar2015SampleKey{"1799", false}},
        {"1552", plain, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ar2015SampleKey(QString::fromLatin1(c.parameter), c.year), c.key) << c.parameter;
}

TEST(Ar2015CheckTest, CapacityFrom2017IsTheLargerWithTheLoadOfTwoYearsBefore)
{
    QList<int> asked;
    // Records each year asked for, so the test can check when the load is read and for which year.
    const auto load = [&](int year) {
        asked << year;
        return 150.0; // 2500 EH
    };
    // For 2016 the given capacity is returned as is and the load is never read. For 2018 the load
    // of 2016 is read, and the larger value is kept: 2500 over 2000, or 3000 over 2500.
    EXPECT_EQ(ar2015Capacity(2000, 2016, load), 2000);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(ar2015Capacity(2000, 2018, load), 2500);
    EXPECT_EQ(ar2015Capacity(3000, 2018, load), 3000);
    EXPECT_EQ(asked, (QList<int>{2016, 2016}));
}

// --- the questions of a range ----------------------------------------------------

TEST(YearRangeTest, QuestionsFirstWithTheFourAnswers)
{
    // Over 2015 to 2019 only 2016, 2018 and 2019 exist. So in these cases 2015 and 2017 are
    // inserted without a question, and the other three years are asked about in order.
    const QSet<int> existing{2016, 2018, 2019};
    auto exists = [&](int year) { return existing.contains(year); };
    auto question = [](int year) { return QStringLiteral("%1 ?").arg(year); };
    using A = ui::Answer;
    struct Case {
        const char* name;
        QList<A> answers;
        QStringList asked;
        std::vector<YearStep> steps;
    };
    const auto I = YearWrite::Insert;
    const auto U = YearWrite::Update;
    const auto S = YearWrite::Skip;
    // Yes updates one year and No skips it. YesToAll or NoToAll settles every remaining existing
    // year without asking again, which is why "no to all" asks only about 2016.
    const Case cases[] = {
        {"yes, no, yes", {A::Yes, A::No, A::Yes}, {"2016 ?", "2018 ?", "2019 ?"},
         {{2015, I}, {2016, U}, {2017, I}, {2018, S}, {2019, U}}},
        {"no to all", {A::NoToAll}, {"2016 ?"}, {{2015, I}, {2016, S}, {2017, I}, {2018, S}, {2019, S}}},
        {"yes to all", {A::YesToAll}, {"2016 ?"}, {{2015, I}, {2016, U}, {2017, I}, {2018, U}, {2019, U}}},
        {"no, then yes to all", {A::No, A::YesToAll}, {"2016 ?", "2018 ?"},
         {{2015, I}, {2016, S}, {2017, I}, {2018, U}, {2019, U}}},
    };
    for (const Case& c : cases) {
        // The replies are queued in the order the questions are expected. allRepliesUsed then
        // shows that no scripted answer was left over, so no expected question went unasked.
        ui::ScriptedPrompts prompts;
        for (A a : c.answers)
            prompts.reply(a);
        // The test relies on this scope for planYearRange to receive these scripted replies during
        // this iteration.
        ui::PromptsScope scope(prompts);
        EXPECT_EQ(planYearRange(2015, 2019, exists, question), c.steps) << c.name;
        EXPECT_EQ(prompts.questions(), c.asked) << c.name;
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.name;
    }
}
