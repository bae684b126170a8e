// The plant card's state without its window: the deferred recalculation, the
// tabs read again, the year, the keys of each edition; the recalculations
// owed to the plant, in the database.

#include "plant/core/CardState.h"
#include "plant/tests/PlantDbTest.h"

#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/testsupport/CalcLogFolder.h"
#include "platform/db/Error.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"

#include <QFile>

#include <gtest/gtest.h>

#include <variant>

using namespace quendal;
using namespace quendal::plant;

namespace {

// Records what the state asks, in order.
class RecordingHost : public CardHost {
public:
    // Keeps a reference to the caller's log, so the log must outlive the host; the computations
    // built by recordingComputations append to the same list, so saves, refreshes and computations
    // interleave in the order the state calls them.
    explicit RecordingHost(QStringList& log) : m_log(log) {}
    // A failing save still appends its entry ("save!") before throwing, so the log shows the
    // attempt in its place; the scenarios expect the state to turn the thrown "disque plein" into
    // a "told: Erreur d'enregistrement (disque plein)" entry through saveFailed.
    void saveGeneral() override
    {
        m_log.append(failSave ? QStringLiteral("save!") : QStringLiteral("save"));
        if (failSave)
            throw db::DbError(QStringLiteral("disque plein"));
    }
    void saveAdministrationDecision() override { m_log.append(QStringLiteral("decision")); }
    // Logs the refresher number the state passes, as in "refresh 3".
    void refresh(int refresher) override { m_log.append(QStringLiteral("refresh %1").arg(refresher)); }
    void saveFailed(const QString& message) override { m_log.append(QStringLiteral("told: ") + message); }
    // Public so the SaveMended event can switch it off in the middle of a scenario.
    bool failSave = false;

private:
    QStringList& m_log;
};

// Each callback logs the plant and the span it was given; `withNetwork` false leaves
// regulatoryPointsRes empty, which is how a scenario checks that an unregistered network
// computation is skipped.
CardComputations recordingComputations(QStringList& log, bool withNetwork)
{
    // Only the dates are kept, in ISO form, so a recalculation over the whole span prints
    // "1950-01-01 2100-12-31".
    const auto span = [](const QDateTime& from, const QDateTime& to) {
        return from.date().toString(Qt::ISODate) + QLatin1Char(' ') + to.date().toString(Qt::ISODate);
    };
    CardComputations c;
    // The callbacks capture `log` by reference: the returned CardComputations, and any state
    // holding it, must not outlive that list.
    c.regulatoryPoints = [&log, span](const QString& step, const QDateTime& from, const QDateTime& to) {
        log.append(QStringLiteral("points %1 %2").arg(step, span(from, to)));
    };
    if (withNetwork)
        c.regulatoryPointsRes = [&log, span](const QString& step, const QDateTime& from, const QDateTime& to) {
            log.append(QStringLiteral("network %1 %2").arg(step, span(from, to)));
        };
    // Always reports success; the owed-recalculation tests swap in a callback that throws, or the
    // real engine.
    c.calculGlobal = [&log, span](const QString& step, const QDateTime& from, const QDateTime& to) {
        log.append(QStringLiteral("calcul %1 %2").arg(step, span(from, to)));
        return true;
    };
    return c;
}

// The events of a card.
struct FieldChange {};
// Passed as is to CardState::widen.
struct Widen {
    QDate first, last;
};
struct PointDeleted {
    // True for a point of the collection system, false for one of the plant itself.
    bool network;
};
struct ShowPage {
    int page;
};
// The index and text of the year chosen in the list, and the tab shown at the time; index 0 with
// "Toutes" yields year -1.
struct ChangeYear {
    int index;
    QString text;
    int page;
};
struct Consultation {
    // Whether the consultation recomputed something, and the tab shown when it returns.
    bool recalcul;
    int page;
};
struct Close {};
// The save works again (the user put the general tab right).
struct SaveMended {};
// The answer to the next question.
struct Reply {
    // Queued before the Close whose question it answers.
    bool yes;
};
using Event = std::variant<FieldChange, Widen, PointDeleted, ShowPage, ChangeYear, Consultation, Close, SaveMended, Reply>;

// One card session: `admin` makes the card writable, `failSave` sets the host's save to throw from
// the start, and `expected` is the whole log in order.
struct Scenario {
    const char* name;
    bool admin;
    bool failSave;
    bool withNetwork;
    QList<Event> events;
    QStringList expected;
};

// The widest span, from 1950-01-01 to 2100-12-31, that a field change or a deleted point
// recomputes over.
const QString all = QStringLiteral("1950-01-01 2100-12-31");
// The message the state hands to saveFailed when saveGeneral throws "disque plein".
const QString diskFull = QStringLiteral("Erreur d'enregistrement (disque plein)");
// The question a close asks once a save has already failed on an earlier close.
const QString quit = QStringLiteral("Quitter sans enregistrer les modifications de la fiche ?");

// Runs a scenario's events against a fresh state for the plant "X'1" and returns everything
// logged; the plant code appears verbatim in every computation line.
QStringList run(const Scenario& s)
{
    QStringList log;
    RecordingHost host(log);
    host.failSave = s.failSave;
    // The scope installs the scripted prompts before the state is built, and is destroyed after
    // it, so every question the state asks is recorded and answered from the queued replies.
    ui::ScriptedPrompts prompts;
    const ui::PromptsScope scope(prompts);
    CardState state(QStringLiteral("X'1"), s.admin, host, recordingComputations(log, s.withNetwork));
    for (const Event& e : s.events) {
        std::visit(
            [&](const auto& ev) {
                using T = std::decay_t<decltype(ev)>;
                // Each event kind is matched at compile time to the state call it stands for.
                if constexpr (std::is_same_v<T, FieldChange>)
                    state.FieldsChange();
                else if constexpr (std::is_same_v<T, Widen>)
                    state.widen(ev.first, ev.last);
                else if constexpr (std::is_same_v<T, PointDeleted>)
                    state.physicalPointDeleted(ev.network);
                else if constexpr (std::is_same_v<T, ShowPage>)
                    state.ClasseurChange(ev.page);
                else if constexpr (std::is_same_v<T, ChangeYear>) {
                    state.AnneeStationChange(ev.index, ev.text, ev.page);
                    // Logging the year after the call makes the expected log show what
                    // AnneeCourante became, for example "year -1" for "Toutes".
                    log.append(QStringLiteral("year %1").arg(state.AnneeCourante));
                } else if constexpr (std::is_same_v<T, Consultation>) {
                    // A false return would show as "consult!"; the scenarios only expect
                    // "consult".
                    log.append(state.beforeConsultation() ? QStringLiteral("consult") : QStringLiteral("consult!"));
                    state.afterConsultation(ev.recalcul, ev.page);
                } else if constexpr (std::is_same_v<T, Close>) {
                    // Counted before the close, so only the questions and log entries of this
                    // close are considered below.
                    const qsizetype asked = prompts.questions().size();
                    const qsizetype before = log.size();
                    // True when the card may close.
                    const bool closed = state.FormClose();
                    // A question comes after the failed save was told.
                    qsizetype at = log.size();
                    // A question is placed after the last "told: " entry of this close, else at
                    // the end. In the second close of "two failed saves", this gives decision,
                    // save!, told, asked, then "stays open".
                    for (qsizetype i = before; i < log.size(); ++i)
                        if (log[i].startsWith(QLatin1String("told: ")))
                            at = i + 1;
                    // mid(asked) takes only this close's questions, and at++ keeps them in the
                    // order asked.
                    for (const QString& q : prompts.questions().mid(asked))
                        log.insert(at++, QStringLiteral("asked: ") + q);
                    log.append(closed ? QStringLiteral("closed") : QStringLiteral("stays open"));
                } else if constexpr (std::is_same_v<T, SaveMended>)
                    host.failSave = false;
                else if constexpr (std::is_same_v<T, Reply>)
                    prompts.replyConfirm(ev.yes);
            },
            e);
    }
    // A Reply that no question consumed fails the scenario.
    EXPECT_TRUE(prompts.allRepliesUsed());
    return log;
}

} // namespace

// Each scenario gets its own state, host, prompts and log, so no flag or span carries over from
// one scenario to the next.
TEST(CardStateTest, EventsOfACard)
{
    // A failed save on the first close keeps the card open without asking; the next failed close
    // asks the quit question, No keeps it open and Yes runs the recalculation of what is stored,
    // then closes.
    const QList<Scenario> scenarios{
        {"a field change then F3 saves and computes over all dates before the points tab is read",
         true, false, false,
         {FieldChange{}, ShowPage{PagePointMesure}},
         {"decision", "save", "calcul X'1 " + all, "refresh 2"}},
        {"F3 twice: the second reads the points tab again and computes nothing",
         true, false, false,
         {FieldChange{}, ShowPage{PagePointMesure}, ShowPage{PagePointMesure}},
         {"decision", "save", "calcul X'1 " + all, "refresh 2", "refresh 2"}},
        {"a marked tab is read once, the general and entry tabs never",
         true, false, false,
         {ShowPage{PageConformite}, ShowPage{PageConformite}, ShowPage{PageGeneral}, ShowPage{PageMesure},
          ShowPage{PageMesureI}, ShowPage{PageMesureI}},
         {"refresh 3", "refresh 7", "refresh 7"}},
        {"changing the year on the conformity tab saves the decision, reads the tab again and marks the others",
         true, false, false,
         {ShowPage{PageConformite}, ChangeYear{2, "2022", PageConformite}, ShowPage{PageConformite},
          ShowPage{PageValeurObligation}},
         {"refresh 3", "decision", "refresh 3", "year 2022", "refresh 1"}},
        {"changing the year with a pending recalculation computes first; on the points tab nothing is read",
         true, false, false,
         {Widen{QDate(2019, 5, 1), QDate(2019, 5, 31)}, ChangeYear{0, "Toutes", PagePointMesure}},
         {"decision", "decision", "save", "calcul X'1 2019-05-01 2019-05-31", "year -1"}},
        {"the span only widens: a later recalculation covers the dates already covered",
         true, false, false,
         {Widen{QDate(2019, 5, 1), QDate(2019, 5, 31)}, ShowPage{PageGeneral},
          Widen{QDate(2018, 1, 1), QDate(2018, 1, 31)}, ShowPage{PageGeneral}},
         {"decision", "save", "calcul X'1 2019-05-01 2019-05-31", "decision", "save",
          "calcul X'1 2018-01-01 2019-05-31"}},
        {"a deleted physical point of the plant recomputes its regulatory points first",
         true, false, true,
         {PointDeleted{false}, ShowPage{PageGeneral}},
         {"decision", "save", "points X'1 " + all, "calcul X'1 " + all}},
        {"a deleted physical point of the collection system uses the network computation when it is registered",
         true, false, true,
         {PointDeleted{true}, ShowPage{PageGeneral}},
         {"decision", "save", "network X'1 " + all, "calcul X'1 " + all}},
        {"without the network computation registered it is skipped",
         true, false, false,
         {PointDeleted{true}, ShowPage{PageGeneral}},
         {"decision", "save", "calcul X'1 " + all}},
        {"a consultation that recomputed marks its tabs and reads the annual indicators shown again",
         true, false, false,
         {ShowPage{PageSIA}, Consultation{true, PageSIA}},
         {"refresh 5", "decision", "save", "consult", "refresh 5"}},
        {"a consultation that changed nothing only saved",
         true, false, false,
         {ShowPage{PageSIA}, Consultation{false, PageSIA}},
         {"refresh 5", "decision", "save", "consult"}},
        {"closing saves the general tab",
         true, false, false,
         {Close{}},
         {"decision", "save", "closed"}},
        {"closing runs the pending recalculation",
         true, false, false,
         {FieldChange{}, Close{}},
         {"decision", "save", "calcul X'1 " + all, "closed"}},
        {"a read-only card writes nothing on closing",
         false, false, false,
         {ShowPage{PageConformite}, Close{}},
         {"refresh 3", "decision", "closed"}},
        {"a failed save keeps the card open; the next close saves again and runs the recalculation",
         true, true, false,
         {FieldChange{}, Close{}, SaveMended{}, Close{}},
         {"decision", "save!", "told: " + diskFull, "stays open", "decision", "save", "calcul X'1 " + all, "closed"}},
        {"two failed saves: the question; No keeps the card open, Yes leaves with the recalculation of what is stored",
         true, true, false,
         {Widen{QDate(2019, 5, 1), QDate(2019, 5, 31)}, Close{}, Reply{false}, Close{}, Reply{true}, Close{}},
         {"decision", "save!", "told: " + diskFull, "stays open",
          "decision", "save!", "told: " + diskFull, "asked: " + quit, "stays open",
          "decision", "save!", "told: " + diskFull, "asked: " + quit, "calcul X'1 2019-05-01 2019-05-31", "closed"}},
        {"a failed save on a tab change computes nothing and the tab is still read; the first close keeps the card open",
         true, true, false,
         {FieldChange{}, ShowPage{PagePointMesure}, Close{}, Reply{true}, Close{}},
         {"decision", "save!", "told: " + diskFull, "refresh 2", "decision", "save!", "told: " + diskFull,
          "stays open", "decision", "save!", "told: " + diskFull, "asked: " + quit, "calcul X'1 " + all, "closed"}},
        {"a save put right on a tab change: the close saves without asking",
         true, true, false,
         {FieldChange{}, Close{}, SaveMended{}, ShowPage{PageGeneral}, Close{}},
         {"decision", "save!", "told: " + diskFull, "stays open", "decision", "save", "calcul X'1 " + all,
          "decision", "save", "closed"}},
    };
    for (const Scenario& s : scenarios) {
        // Names the failing scenario in gtest's output.
        SCOPED_TRACE(s.name);
        EXPECT_EQ(run(s), s.expected);
    }
}

TEST(CardStateTest, FlagsAfterAYearChangeAndAConsultation)
{
    // Drives the state directly and reads its public flags rather than a log.
    QStringList log;
    RecordingHost host(log);
    CardState state(QStringLiteral("S"), true, host, recordingComputations(log, false));
    // Every flagged tab is marked when the card opens, nothing pending.
    for (int n : {1, 3, 4, 5, 6, 8})
        EXPECT_TRUE(state.RefreshOnglet[n]) << n;
    EXPECT_FALSE(state.DoCalc);
    // The first date is the latest and the last the earliest: an empty span, so the first widen
    // replaces both. With 2019-05-01..2019-05-31, min(2100-12-31, 2019-05-01) gives the first date
    // and max(1950-01-01, 2019-05-31) the last.
    EXPECT_EQ(state.MinDateCalcul, QDate(2100, 12, 31));
    EXPECT_EQ(state.MaxDateCalcul, QDate(1950, 1, 1));

    // Visiting a tab clears its mark, which is why mark 3 is false after the year change made on
    // that very tab.
    state.ClasseurChange(PageValeurObligation);
    state.ClasseurChange(PageConformite);
    state.AnneeStationChange(1, QStringLiteral("2023"), PageConformite);
    EXPECT_EQ(state.AnneeCourante, 2023);
    EXPECT_FALSE(state.RefreshOnglet[3]);
    for (int n : {1, 4, 5, 6, 8})
        EXPECT_TRUE(state.RefreshOnglet[n]) << n;

    // The S6 tab clears its own mark; the surprise inspections leave it set.
    state.AnneeStationChange(1, QStringLiteral("2023"), PageTBS6);
    EXPECT_FALSE(state.RefreshOnglet[8]);
    state.AnneeStationChange(1, QStringLiteral("2023"), PageMesureI);
    EXPECT_TRUE(state.RefreshOnglet[8]);

    // Showing the annual indicators clears their mark, so the consultation below is what sets it
    // again.
    state.ClasseurChange(PageSIA);
    EXPECT_FALSE(state.RefreshOnglet[5]);
    // With the general tab shown, the consultation only marks the tabs 3, 4 and 5 for their next
    // visit.
    state.afterConsultation(true, PageGeneral);
    EXPECT_TRUE(state.RefreshOnglet[3]);
    EXPECT_TRUE(state.RefreshOnglet[4]);
    EXPECT_TRUE(state.RefreshOnglet[5]);

    // A recalculation clears the three flags but keeps the span.
    state.physicalPointDeleted(false);
    state.physicalPointDeleted(true);
    EXPECT_TRUE(state.DoCalc && state.DoCalcPtStep && state.DoCalcPtRes);
    // True here because the recording calculGlobal succeeds.
    EXPECT_TRUE(state.DoRecalcul());
    EXPECT_FALSE(state.DoCalc || state.DoCalcPtStep || state.DoCalcPtRes);
    EXPECT_EQ(state.MinDateCalcul, QDate(1950, 1, 1));
    EXPECT_EQ(state.MaxDateCalcul, QDate(2100, 12, 31));
}

// A computation that fails when the card closes keeps it open once (the
// window shows the error); the next close computes again, and when that
// fails too the card leaves: the failure is in the day's calculation log,
// the plant keeps the recalculation owed, the user is told once, and the
// next opening with write access runs it over the same span and clears the
// mark.
class CardOwedTest : public planttest::PlantDbTest {};

// The comment above the fixture describes the whole path; the steps below check each stage of it.
TEST_F(CardOwedTest, AComputationFailingTwiceOnClosingIsOwedToTheNextOpening)
{
    // A folder of the fixture's temporary directory, with a trailing separator.
    const QString logFolder = dir.path() + QLatin1Char('/');
    // Both folder callbacks and a fixed clock of 2025-03-01 10:00, so the day's log file at the
    // end is named after that date.
    const results::CalcLogSettingsScope logSettings(results::CalcLogSettings{
        [logFolder] { return logFolder; }, [logFolder] { return logFolder; },
        [] { return QDateTime(QDate(2025, 3, 1), QTime(10, 0)); }});

    QStringList log;
    RecordingHost host(log);
    CardComputations failing = recordingComputations(log, false);
    int attempts = 0;
    // Counts the attempts and always throws, so both closes can be seen to have called it.
    failing.calculGlobal = [&attempts](const QString&, const QDateTime&, const QDateTime&) -> bool {
        ++attempts;
        throw db::DbError(QStringLiteral("connexion perdue"));
    };
    {
        // The braces end the state before the message and the owed mark are checked.
        CardState state(QStringLiteral("S"), true, host, failing);
        state.widen(QDate(2024, 3, 1), QDate(2024, 3, 31));
        // Set by hand so the owed mark records that the regulatory points must be recomputed: the
        // third field of the mark read back is true.
        state.DoCalcPtStep = true;
        // The first failure propagates out of FormClose; DoCalc stays set, nothing is owed yet and
        // no message has been shown.
        EXPECT_THROW(state.FormClose(), db::DbError);
        EXPECT_TRUE(state.DoCalc);
        EXPECT_FALSE(owedRecalculation(c(), QStringLiteral("S")).has_value());
        EXPECT_TRUE(prompts.messages().isEmpty());

        // The second failure lets the card close; the recalculation is then owed and the user
        // told.
        EXPECT_TRUE(state.FormClose());
        EXPECT_EQ(attempts, 2);
    }
    // The span appears as dd/MM/yyyy in the message, from the widened 2024-03-01..2024-03-31.
    const QString told = QStringLiteral("Le recalcul de la station S du 01/03/2024 au 31/03/2024 a de nouveau échoué "
                                        "(connexion perdue). Il est noté dans le journal des calculs et sera repris à la "
                                        "prochaine ouverture de la fiche de la station ou par le recalcul général.");
    EXPECT_EQ(prompts.messages(), QStringList{told});
    // calcLogFileName gives the file of the clock's day inside the log folder.
    QFile day(dir.filePath(results::calcLogFileName(QDate(2025, 3, 1))));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(day.readAll())
                    .contains(QStringLiteral("Station S : le recalcul du 01/03/2024 au 31/03/2024 a échoué (connexion perdue).")));
    const std::optional<OwedRecalculation> owed = owedRecalculation(c(), QStringLiteral("S"));
    ASSERT_TRUE(owed.has_value());
    EXPECT_EQ(*owed, (OwedRecalculation{QDate(2024, 3, 1), QDate(2024, 3, 31), true, false}));
    // Written under this workstation's name, for every workstation to find.
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_POSTE FROM T_RECALCUL_DU")), QStringList{_GetComputerName()});

    // The next opening: the owed span, the regulatory points first, once.
    log.clear();
    // A new state reads the mark: the owed span and its flags drive the computations, the
    // regulatory points before the calcul.
    CardState next(QStringLiteral("S"), true, host, recordingComputations(log, false));
    EXPECT_TRUE(next.runOwedRecalculation());
    EXPECT_EQ(log, (QStringList{QStringLiteral("points S 2024-03-01 2024-03-31"),
                                QStringLiteral("calcul S 2024-03-01 2024-03-31")}));
    EXPECT_FALSE(owedRecalculation(c(), QStringLiteral("S")).has_value());
    EXPECT_FALSE(next.DoCalc);
    // After an owed run the span is empty again, whereas DoRecalcul keeps it.
    EXPECT_EQ(next.MinDateCalcul, CardState::emptySpanFirst());
    log.clear();
    // With nothing owed, the opening returns false, computes nothing and shows no message.
    EXPECT_FALSE(CardState(QStringLiteral("S"), true, host, recordingComputations(log, false)).runOwedRecalculation());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(prompts.messages().size(), 1);

    // An opening whose recalculation fails again keeps the mark and says so.
    oweRecalculation(c(), QStringLiteral("T"), OwedRecalculation{QDate(2023, 1, 1), QDate(2023, 12, 31), false, false});
    // The failing opening leaves the mark exactly as it was and adds one message, worded "a encore
    // échoué" where a close says "a de nouveau échoué".
    EXPECT_FALSE(CardState(QStringLiteral("T"), true, host, failing).runOwedRecalculation());
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("T")),
              (OwedRecalculation{QDate(2023, 1, 1), QDate(2023, 12, 31), false, false}));
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages().last().contains(QStringLiteral("a encore échoué (connexion perdue)")));
}

// A calculation log that cannot be written cuts the card's recalculation
// short: the owed recalculation keeps its mark and says so; a close keeps
// the card open once, then leaves the recalculation owed; with the log
// writable again, the next opening runs it to its end and clears the mark.
TEST_F(CardOwedTest, ARecalculationCutShortStaysOwed)
{
    // The log folder and the fixed clock for the engine's calculation log.
    testsupport::CalcLogFolder calcLog(dir.filePath(QStringLiteral("calcul")), dir.path(),
                                       QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    // Blocking the folder keeps the engine from writing its log, which cuts the calcul short.
    ASSERT_TRUE(calcLog.block());
    CardComputations engine;
    // The real calculation for the one plant on the fixture's connection.
    engine.calculGlobal = [this](const QString& step, const QDateTime& from, const QDateTime& to) {
        return results::CalculGlobal(c(), results::CodeList{step}, {}, QString(), from, to, false, true);
    };
    // The suffix ending each message of a calcul cut short.
    const QString cutShort = QStringLiteral("\nLe calcul s'est arrêté avant sa fin.");
    QStringList log;
    RecordingHost host(log);

    const OwedRecalculation march{QDate(2024, 3, 1), QDate(2024, 3, 31), false, false};
    // Marked under another workstation's name; the opening still runs it.
    oweRecalculation(c(), QStringLiteral("S"), march, QStringLiteral("POSTE2"));
    // The cut-short calcul gives two messages: its own, then the one saying the owed recalculation
    // failed again.
    EXPECT_FALSE(CardState(QStringLiteral("S"), true, host, engine).runOwedRecalculation());
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("S")), march);
    QStringList told = prompts.messages();
    ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].endsWith(cutShort)) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("a encore échoué (le calcul s'est arrêté avant sa fin)")))
        << told[1].toStdString();

    prompts.clear();
    {
        CardState state(QStringLiteral("U"), true, host, engine);
        state.widen(QDate(2024, 4, 1), QDate(2024, 4, 30));
        // Unlike the throwing computation at 602, a cut-short calcul makes the first close return
        // false, keeping the card open with DoCalc still set.
        EXPECT_FALSE(state.FormClose());
        EXPECT_TRUE(state.DoCalc);
        EXPECT_FALSE(owedRecalculation(c(), QStringLiteral("U")).has_value());
        // The second close leaves and writes the April span as owed.
        EXPECT_TRUE(state.FormClose());
    }
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("U")),
              (OwedRecalculation{QDate(2024, 4, 1), QDate(2024, 4, 30), false, false}));
    told = prompts.messages();
    // One message per cut-short calcul, then the one for the recalculation left owed.
    ASSERT_EQ(told.size(), 3) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].endsWith(cutShort));
    EXPECT_TRUE(told[1].endsWith(cutShort));
    EXPECT_TRUE(told[2].contains(QStringLiteral("a de nouveau échoué (le calcul s'est arrêté avant sa fin)")))
        << told[2].toStdString();

    // With the log writable again, both plants' owed recalculations run to their end and no plant
    // is owed anything.
    ASSERT_TRUE(calcLog.unblock());
    prompts.clear();
    for (const QString& plant : {QStringLiteral("S"), QStringLiteral("U")})
        EXPECT_TRUE(CardState(plant, true, host, engine).runOwedRecalculation()) << plant.toStdString();
    EXPECT_EQ(plantsOwedRecalculation(c()), QStringList());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
}

// What another workstation marks while the card recomputes may concern data
// the recomputation did not read: the card clears the mark only as it read
// it, and the widened mark stays for the next opening.
TEST_F(CardOwedTest, AMarkWidenedWhileTheCardRecomputesStays)
{
    const OwedRecalculation march{QDate(2024, 3, 1), QDate(2024, 3, 31), false, false};
    oweRecalculation(c(), QStringLiteral("S"), march);
    QStringList log;
    RecordingHost host(log);
    CardComputations widening = recordingComputations(log, false);
    // Stands for another workstation marking April, with the regulatory points, while the card is
    // computing March.
    widening.calculGlobal = [&](const QString&, const QDateTime&, const QDateTime&) {
        oweRecalculation(c(), QStringLiteral("S"), OwedRecalculation{QDate(2024, 4, 1), QDate(2024, 4, 30), true, false},
                         QStringLiteral("POSTE2"));
        return true;
    };
    EXPECT_TRUE(CardState(QStringLiteral("S"), true, host, widening).runOwedRecalculation());
    // The marks are merged: March with April and the points flag give 2024-03-01..2024-04-30 with
    // the flag set, the union of both spans.
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("S")),
              (OwedRecalculation{QDate(2024, 3, 1), QDate(2024, 4, 30), true, false}));
    EXPECT_TRUE(prompts.messages().isEmpty());

    // The next opening runs what is owed now, and clears it.
    log.clear();
    // The merged span and flag drive the next opening, which then clears the mark.
    EXPECT_TRUE(CardState(QStringLiteral("S"), true, host, recordingComputations(log, false)).runOwedRecalculation());
    EXPECT_EQ(log, (QStringList{QStringLiteral("points S 2024-03-01 2024-04-30"),
                                QStringLiteral("calcul S 2024-03-01 2024-04-30")}));
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("S")), std::nullopt);
}

TEST(CardStateTest, DefaultYear)
{
    struct Row {
        QStringList entries;
        QDate today;
        int expected;
    };
    // Entry 0 is always "Toutes" and the years follow newest first. Before September the target is
    // the previous year: on 2024-08-15 with 2025 and 2023, 2023 is at index 2; with 2024 and 2022
    // it is absent, so index 1, the newest.
    const QList<Row> rows{
        // 15 August: the target is the year before, absent, so the most recent year.
        {{"Toutes", "2024", "2022"}, QDate(2024, 8, 15), 1},
        {{"Toutes", "2025", "2023"}, QDate(2024, 8, 15), 2},
        // 1 September: this year.
        {{"Toutes", "2024", "2022"}, QDate(2024, 9, 1), 1},
        {{"Toutes", "2025", "2024"}, QDate(2024, 9, 1), 2},
        {{"Toutes", "2025", "2024"}, QDate(2024, 8, 31), 1},
        // No year: "Toutes".
        {{"Toutes"}, QDate(2024, 9, 1), 0},
        {{"Toutes", "2019"}, QDate(2024, 1, 10), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.entries.join(QLatin1Char(',')).toStdString() + " " + r.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(defaultYearIndex(r.entries, r.today), r.expected);
    }
    // Index 0 or -1 gives -1, as with no selection; otherwise the text is read as the year.
    EXPECT_EQ(yearOfSelection(0, QStringLiteral("Toutes")), -1);
    EXPECT_EQ(yearOfSelection(-1, QString()), -1);
    EXPECT_EQ(yearOfSelection(2, QStringLiteral("2022")), 2022);
}

TEST(CardStateTest, KeysAndCaptionsOfEachEdition)
{
    const CardEdition main{true, false};
    const CardEdition mainS6{true, true};
    const CardEdition sibling{false, false};
    struct Row {
        int key;
        int mainPage, mainS6Page, siblingPage;
    };
    // Each row gives the page a key selects in the main edition, the main edition with S6, and the
    // sibling edition, -1 where that edition has no such key; F8 exists only with S6 or in the
    // sibling edition.
    const QList<Row> rows{
        {Qt::Key_F1, 0, 0, 0},   {Qt::Key_F2, 1, 1, 1},   {Qt::Key_F3, 2, 2, 2},
        {Qt::Key_F4, 3, 3, 3},   {Qt::Key_F5, 5, 5, 4},   {Qt::Key_F6, 6, 6, 5},
        {Qt::Key_F7, 7, 7, 6},   {Qt::Key_F8, -1, 9, 8},  {Qt::Key_F9, -1, -1, -1},
        {Qt::Key_A, -1, -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(pageForKey(r.key, main), r.mainPage);
        EXPECT_EQ(pageForKey(r.key, mainS6), r.mainS6Page);
        EXPECT_EQ(pageForKey(r.key, sibling), r.siblingPage);
        // A key always selects a page its edition shows.
        for (const CardEdition& e : {main, mainS6, sibling}) {
            // Only keys that select a page are checked against the edition's pages.
            if (pageForKey(r.key, e) >= 0) {
                EXPECT_TRUE(pageInEdition(pageForKey(r.key, e), e));
            }
        }
    }
    // A caption carries the key of its edition, so the same page reads F5 in the main edition and
    // F6 in the sibling one.
    EXPECT_EQ(pageCaption(PageSIA, main), QStringLiteral("Indicateurs annuels (F5)"));
    EXPECT_EQ(pageCaption(PageSIA, sibling), QStringLiteral("Indicateurs annuels (F6)"));
    EXPECT_EQ(pageCaption(PageConformite2, sibling), QStringLiteral("Conformité hors bilan régl. (F5)"));
    EXPECT_EQ(pageCaption(PageMesure, main), QStringLiteral("Saisie des mesures (F7)"));
    EXPECT_EQ(pageCaption(PageReut, sibling), QStringLiteral("Indicateurs REUT (F7)"));
    EXPECT_FALSE(pageInEdition(PageConformite2, main));
    EXPECT_FALSE(pageInEdition(PageMesure, sibling));
    EXPECT_FALSE(pageInEdition(PageTBS6, main));
}
