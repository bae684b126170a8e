/*
 * Tests CalculGlobal, the run that chains the result steps over plants, parameters and a period,
 * and writes every step's section into the calculation log. The fixture's recordingSteps installs
 * lambdas through ResultStepsScope. Each lambda records its call in m_calls and closes a log
 * section of its own. callNames then gives the order of the calls, and sectionLabels reads the
 * order back from the day file. The tests cover the order and arguments of the steps, and the
 * period that measurementPeriod finds when none is given. They also cover runs with no period, and
 * a log that cannot be written: that run returns false, shows one message, and leaves owed
 * recalculations in place.
 */
#include "EngineTestSupport.h"

#include "engine/results/CalculGlobal.h"

#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/Tools.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

class CalculGlobalTest : public EngineTest {
protected:
    // One recorded step call: the step name and the plant list, parameter list and period it
    // received.
    struct Call {
        QString step;
        CodeList plants;
        CodeList params;
        QDateTime debut, fin;
    };

    // Steps that record their calls and write a section of their own, so
    // that the log shows the order of the whole road.
    ResultSteps recordingSteps()
    {
        ResultSteps s = ResultSteps::unavailable();
        // Each call adds exactly one section, with the step's own period line, to the day file, so
        // the log order mirrors the call order.
        auto record = [this](const char* name, CalcSection section, const CodeList& plants, const CodeList& params,
                             const QDateTime& debut, const QDateTime& fin) {
            m_calls.append(Call{QString::fromLatin1(name), plants, params, debut, fin});
            CalcLogSection log(section, periodLine(debut, fin));
            log.close();
        };
        // params is taken by non-const reference. A list holding only "1552" is emptied, so the
        // steps after this one see the change; any other list is left alone.
        s.CalculResultJ = [=](db::Connection&, const CodeList& plants, CodeList& params, const QString&,
                              const QDateTime& d, const QDateTime& f) {
            record("ResultJ", CalcSection::ResultatsJournaliers, plants, params, d, f);
            if (params == CodeList{QStringLiteral("1552")})
                params.clear();
        };
        s.CalculDEVERS_J = [=](db::Connection&, const CodeList& plants, const QDateTime& d, const QDateTime& f) {
            record("DEVERS_J", CalcSection::DeversementsStation, plants, {}, d, f);
        };
        s.UpdateTMESURESRESEAU = [=](db::Connection&, const CodeList& plants, const QDateTime& d,
                                     const QDateTime& f, bool protect, bool log) {
            // CalculGlobal must pass true for both flags to this step in every run here.
            EXPECT_TRUE(protect);
            EXPECT_TRUE(log);
            record("MESURES_RESEAU", CalcSection::MesuresReseau, plants, {}, d, f);
        };
        s.CalculDepassement = [=](db::Connection&, const CodeList& plants, const CodeList& params, const QString&,
                                  const QDateTime& d, const QDateTime& f) {
            record("Depassement", CalcSection::Depassements, plants, params, d, f);
        };
        s.CalculResultM = [=](db::Connection&, const CodeList& plants, const CodeList& params, const QDateTime& d,
                              const QDateTime& f) { record("ResultM", CalcSection::ResultatsMensuels, plants, params, d, f); };
        s.CalculResultA = [=](db::Connection&, const CodeList& plants, const CodeList& params, const QDateTime& d,
                              const QDateTime& f) { record("ResultA", CalcSection::ResultatsAnnuels, plants, params, d, f); };
        s.CalculConformA = [=](db::Connection&, const CodeList& plants, const QDateTime& d, const QDateTime& f) {
            record("ConformA", CalcSection::ConformiteStation, plants, {}, d, f);
        };
        return s;
    }

    QStringList callNames() const
    {
        QStringList names;
        for (const Call& c : m_calls)
            names << c.step;
        return names;
    }

    // The labels of the day's sections, oldest first.
    QStringList sectionLabels() const
    {
        // Labels are prepended because newer sections sit on top of the day file, so reversing the
        // file order gives oldest first.
        QStringList labels;
        for (const QString& line : logLines())
            if (line.startsWith(QStringLiteral("DEBUT DES CALCULS (")))
                labels.prepend(line.mid(19, line.indexOf(QStringLiteral(") : ")) - 19));
        return labels;
    }

    // P1 has an A3 point with flows on 2023-03-01 (finality 1), 2023-06-15 (11) and 2021-01-01
    // (3). It also has an A1 point added with extra arguments, with a flow on 2022-12-01. P2 has
    // one A3 flow on 2024-01-10.
    void measuresOfTwoPlants()
    {
        addUnits();
        addPlant(QStringLiteral("P1"));
        addPlant(QStringLiteral("P2"));
        const int a3 = addPoint(QStringLiteral("P1"), QStringLiteral("A3"));
        const int network = addPoint(QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("STEP"),
                                     QStringLiteral("2"));
        const int other = addPoint(QStringLiteral("P2"), QStringLiteral("A3"));
        addFlow(a3, QDate(2023, 3, 1), 100, QStringLiteral("1"));
        addFlow(a3, QDate(2023, 6, 15), 100, QStringLiteral("11"));
        addFlow(a3, QDate(2021, 1, 1), 100, QStringLiteral("3")); // a finality outside the four
        addFlow(network, QDate(2022, 12, 1), 100, QStringLiteral("1"));
        addFlow(other, QDate(2024, 1, 10), 100, QStringLiteral("1"));
    }

    QList<Call> m_calls;
};

TEST_F(CalculGlobalTest, StepsRunInTheirOrderAndTheLogIsOpenedLast)
{
    ResultStepsScope steps(recordingSteps());
    const QDateTime debut = day(2024, 1, 1), fin = day(2024, 12, 31);
    // Plant P1, parameters "1552", finality "1", the whole of 2024, with both flags true.
    CalculGlobal(conn(), {QStringLiteral("P1")}, {QStringLiteral("1552")}, QStringLiteral("1"), debut, fin, true, true);

    EXPECT_EQ(callNames(), (QStringList{"ResultJ", "DEVERS_J", "MESURES_RESEAU", "Depassement", "ResultM", "ResultA",
                                       "ConformA"}));
    // No recorder writes CONFORMITE NATIONALE, RSDE JOURNALIERS or RSDE ANNUELS, so those three
    // sections come from CalculGlobal's own steps, in this order.
    EXPECT_EQ(sectionLabels(),
              (QStringList{"CONFORMITE NATIONALE", "RSDE JOURNALIERS", "RSDE ANNUELS", "CONCENTRATION & RENDEMENT",
                           "DEVERSEMENT SUR A2 && A5", "DEVERSEMENT ET PLUVIO SUR A1 && R1",
                           "CONDITIONS NORMALES DE FONCTIONNEMENT, DEPASSEMENTS && CONFORMITE", "RESULTAT MENSUEL",
                           "RESULTAT ANNUEL", "CONFORMITE STATION"}));
    for (const Call& c : m_calls) {
        EXPECT_EQ(c.plants, CodeList{QStringLiteral("P1")}) << c.step.toStdString();
        EXPECT_EQ(c.debut, debut);
        EXPECT_EQ(c.fin, fin);
    }
    // The daily step emptied the list "1552": the following steps run for every parameter.
    EXPECT_EQ(m_calls[0].params, CodeList{QStringLiteral("1552")});
    // Entries 3 to 5 are Depassement, ResultM and ResultA, the steps that receive a parameter list
    // after ResultJ has emptied it.
    for (const Call& c : m_calls.mid(3, 3)) {
        EXPECT_TRUE(c.params.isEmpty()) << c.step.toStdString();
    }

    // The log is opened once, at its day path, and only after every step has run.
    EXPECT_EQ(m_opened, QStringList{logPath()});
    EXPECT_TRUE(m_prompts.messages().isEmpty());
}

TEST_F(CalculGlobalTest, CollectionSystemDaysOnlyWithDoRes)
{
    ResultStepsScope steps(recordingSteps());
    // With both flags false, MESURES_RESEAU is skipped and the log is not opened.
    CalculGlobal(conn(), {}, {QStringLiteral("1313")}, {}, day(2024, 1, 1), day(2024, 1, 31), false, false);
    EXPECT_EQ(callNames(), (QStringList{"ResultJ", "DEVERS_J", "Depassement", "ResultM", "ResultA", "ConformA"}));
    // A list other than the flow alone is handed on unchanged.
    EXPECT_EQ(m_calls.last().step, QStringLiteral("ConformA"));
    // MESURES_RESEAU is skipped here, so index 2 is Depassement, not the third step of the full
    // road.
    EXPECT_EQ(m_calls[2].params, CodeList{QStringLiteral("1313")});
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(CalculGlobalTest, PeriodOfTheStoredMeasurements)
{
    measuresOfTwoPlants();
    struct Case {
        CodeList plants;
        QString finalite;
        std::optional<std::pair<QDateTime, QDateTime>> period;
    };
    // Traced on the fixture data: with P1 and finality 1, only 2023-03-01 counts, because the A1
    // flow of 2022-12-01 is left out when plants are given. With no finality, the finality-3 flow
    // of 2021 is left out; asking for "3" finds it alone. An unknown plant or finality 9 gives no
    // period.
    const Case cases[] = {
        // The plants' own points only.
        {{QStringLiteral("P1")}, QStringLiteral("1"), std::make_pair(day(2023, 3, 1), day(2023, 3, 1))},
        {{QStringLiteral("P1")}, {}, std::make_pair(day(2023, 3, 1), day(2023, 6, 15))},
        {{QStringLiteral("P1"), QStringLiteral("P2")}, {}, std::make_pair(day(2023, 3, 1), day(2024, 1, 10))},
        // Without plants, every point, collection-system points included.
        {{}, QStringLiteral("1"), std::make_pair(day(2022, 12, 1), day(2024, 1, 10))},
        {{}, {}, std::make_pair(day(2022, 12, 1), day(2024, 1, 10))},
        {{}, QStringLiteral("3"), std::make_pair(day(2021, 1, 1), day(2021, 1, 1))},
        {{QStringLiteral("P3")}, {}, std::nullopt},
        {{}, QStringLiteral("9"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto p = measurementPeriod(conn(), c.plants, c.finalite);
        ASSERT_EQ(p.has_value(), c.period.has_value()) << c.plants.join(',').toStdString() << " / " << c.finalite.toStdString();
        if (p) {
            EXPECT_EQ(p->debut, c.period->first) << c.plants.join(',').toStdString();
            EXPECT_EQ(p->fin, c.period->second) << c.plants.join(',').toStdString();
        }
    }

    // CalculGlobal takes that period when it is given none.
    ResultStepsScope steps(recordingSteps());
    // Neither date is given, so the period comes from measurementPeriod for P1 with no finality:
    // 2023-03-01 to 2023-06-15. The yearly steps log it as the years 2023 to 2023.
    CalculGlobal(conn(), {QStringLiteral("P1")}, {}, {}, std::nullopt, std::nullopt, false, true);
    ASSERT_FALSE(m_calls.isEmpty());
    EXPECT_EQ(m_calls[0].debut, day(2023, 3, 1));
    EXPECT_EQ(m_calls[0].fin, day(2023, 6, 15));
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Période du mercredi 1 mars 2023 au jeudi 15 juin 2023")));
    EXPECT_TRUE(log.contains(QStringLiteral("Période de 2023 au 2023")));
}

TEST_F(CalculGlobalTest, WithoutAnyPeriodOnlyTheNationalObligationsRun)
{
    addPlant(QStringLiteral("P1"));
    // National obligation rows for 2010 and 2030 only; this test has no measurements, so no period
    // can be found.
    for (int year : {2010, 2030})
        exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min)"
                            " VALUES ('P1', '1313', :A, 80)"),
             {{QStringLiteral("A"), year}});
    ResultStepsScope steps(recordingSteps());

    // On the data module's connection, as the windows call it.
    testsupport::ConnectedModule module;
    // This CalculGlobal overload takes no connection and works on the data module's connection, so
    // the module must be connected first.
    module.connect(database().params());
    CalculGlobal(CodeList{}, CodeList{}, QString(), std::nullopt, std::nullopt, true, true);

    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_EQ(sectionLabels(), QStringList{QStringLiteral("CONFORMITE NATIONALE")});
    EXPECT_TRUE(m_opened.isEmpty()); // no period: the log is not shown
    // Every year was recomputed (no yearly row: nothing left).
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_oblig_e")).toInt(), 0);
}

TEST_F(CalculGlobalTest, OneDateAloneIsNoPeriod)
{
    measuresOfTwoPlants();
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min)"
                        " VALUES ('P1', '1313', 2010, 80)"));
    ResultStepsScope steps(recordingSteps());
    // Only the end date is given; the start is not taken from the measurements, so no recorded
    // step runs despite the stored flows.
    CalculGlobal(conn(), {QStringLiteral("P1")}, {}, {}, std::nullopt, day(2023, 12, 31), true, true);
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_EQ(sectionLabels(), QStringList{QStringLiteral("CONFORMITE NATIONALE")});
    // The 2010 row of P1 is also gone, so the obligations run covered every year of the plant
    // without needing a period.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_oblig_e")).toInt(), 0); // every year of the plant
    EXPECT_TRUE(m_opened.isEmpty());
}

} // namespace

namespace {

// Makes the calculation log's folder a plain file: no day file can be
// written there.
void blockFolder(const QString& folder)
{
    // The folder is replaced by an empty file of the same path. The QFile closes it when blocker
    // goes out of scope, leaving the file in place.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

} // namespace

TEST_F(CalculGlobalTest, ALogThatCannotBeWrittenIsShownAndEndsTheRunWithoutRaising)
{
    ResultStepsScope steps(recordingSteps());
    const QString folder = QFileInfo(logPath()).absolutePath();
    blockFolder(folder);

    bool complete = true;
    // The write failure is caught inside CalculGlobal and reported through its bool result instead
    // of an exception.
    EXPECT_NO_THROW(complete = CalculGlobal(conn(), {}, {}, {}, day(2024, 1, 1), day(2024, 12, 31), true, true));
    // The caller learns that the run did not reach its end.
    EXPECT_FALSE(complete);
    // The run ended with the first step's log; nothing was opened.
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
    // Exactly one message, naming the unwritable day file under the blocked folder and ending with
    // the sentence saying the run stopped early.
    const QStringList messages = m_prompts.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Erreur : Impossible d'écrire le fichier %1/").arg(folder)))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral("\nLe calcul s'est arrêté avant sa fin.")));
}

// The general recalculation cut short by its log leaves every mark, and does
// not say that it ended; run again with the log writable, it clears them.
TEST_F(CalculGlobalTest, AGeneralRecalculationCutShortLeavesTheRecalculationsOwed)
{
    measuresOfTwoPlants();
    // The program's one workstation on the database.
    testsupport::ConnectedModule module;
    db::ConnectionParams params = database().params();
    // The copy of the parameters carries the program's application name before the module connects
    // with it.
    params.applicationName = QString::fromLatin1(kApplicationName);
    module.connect(params);
    // A March 2023 recalculation is owed for both plants, recorded under "POSTE2", with both flags
    // false.
    const OwedRecalculation march{QDate(2023, 3, 1), QDate(2023, 3, 31), false, false};
    for (const QString& plant : {QStringLiteral("P1"), QStringLiteral("P2")})
        oweRecalculation(conn(), plant, march, QStringLiteral("POSTE2"));
    ToolsHooks hooks;
    // runGeneralRecalculation runs through this hook, which passes the computation's plants,
    // period and doRes with empty parameter and finality lists.
    hooks.calculGlobal = [](const GlobalComputation& g) {
        return CalculGlobal(g.plants, {}, QString(), g.debut, g.fin, false, g.doRes);
    };
    const QString folder = QFileInfo(logPath()).absolutePath();
    blockFolder(folder);

    // The confirmation answer is queued before the call that asks for it.
    m_prompts.replyConfirm(true);
    // runGeneralRecalculation still returns true, but both plants stay owed because the
    // computation reported that it did not end.
    EXPECT_TRUE(runGeneralRecalculation(hooks));
    EXPECT_EQ(plantsOwedRecalculation(conn()), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    const QStringList told = m_prompts.messages();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("\nLe calcul s'est arrêté avant sa fin."))) << told[0].toStdString();

    // Removing the blocking file and creating the folder again makes the log writable for the
    // second run.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_prompts.clear();
    // The reply is queued again for the second run's confirmation, after the prompts were cleared.
    m_prompts.replyConfirm(true);
    EXPECT_TRUE(runGeneralRecalculation(hooks));
    // With the log writable, the run ends, the owed marks of both plants are cleared, and the only
    // message is the completion notice.
    EXPECT_EQ(plantsOwedRecalculation(conn()), QStringList());
    EXPECT_EQ(m_prompts.messages(), QStringList{QStringLiteral("Opération terminée.")});
}
