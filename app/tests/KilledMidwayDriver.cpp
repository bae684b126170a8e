// A workstation that does one piece of long work and may be told to die in
// the middle of it. The tests of work killed midway (KilledMidwayTest.cpp)
// run it as a child process.
//
//   quendal-killed-midway-driver <work> [argument]
//
//   sandre-file <file>      the SANDRE import of one file (the window's file mode)
//   sandre-folder <folder>  the SANDRE import of a folder (its folder mode)
//   edilabo <file>          the import of a laboratory's results file
//   param <file>            the parametrisation import of one file
//   recalc                  the tools window's general recalculation
//   export <plant>...       the SANDRE export of the plants over 2023 (scenario 4)
//   report <plant>          the contacts table of the plant
//   card <plant>            the opening of the plant's card with write access:
//                           what the plant is owed is recomputed
//   open-card <plant>       the main window's opening of the plant's card, which
//                           stays open until the work is killed (event 1)
//
// It starts as the program does for what matters here: the data module
// connected as "QUENDAL" to the database QUENDAL_DRIVER_DB of the test
// cluster, the executable's folder QUENDAL_DRIVER_EXE (its INI file and the
// folders beside it), the copy's key held and the workstation's plant locks
// of copies no longer running removed. Then it runs
// the work through the same core functions as the windows, with prompts
// answered from a fixed script (the Replace of the mode question, yes to
// every confirmation except the offers to open a document or a log).
//
// What it tells its parent, one line each on its standard output:
//   PID <n>                          the backend of its connection
//   EVENT <i> <in transaction 0|1> <text>   each progress step of the work
//   MESSAGE <text>                   each message shown
//   SEND <n> <in transaction> <step>  each statement sent to the server,
//                                    with the number of the last step
//   KILL <what> <detail> intx=<0|1>  it is about to die
//   RENAMED <path>                   a file put in place by a rename
//   RESULT <text>                    how the work ended
//
// QUENDAL_KILL_AT chooses where it dies (SIGKILL, raised by itself):
//   event:<i>                 at the i-th EVENT
//   write:<text>@<bytes>      while writing a file whose path holds <text>,
//                             once it holds <bytes> bytes (DriverInterpose.cpp)
//   rename:<text>#<n>         right before the n-th rename onto such a path
//   send:<n>                  right before the n-th statement sent

#include "engine/formulas/NetworkSteps.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/ResultSteps.h"
#include "exchange/edilabo/core/ResultsFiles.h"
#include "exchange/edilabo/core/ResultsImport.h"
#include "exchange/parametrisation/core/ReadParametrage.h"
#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/ImportXml.h"
#include "plant/core/CardState.h"
#include "platform/db/Query.h"
#include "platform/testsupport/ClusterParams.h"
#include "platform/ui/Prompts.h"
#include "reports/core/Contacts.h"
#include "reports/core/ReportRun.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"
#include "shell/core/Tools.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QCoreApplication>

#include <libpq-fe.h>
#include <QDate>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" void quendalDriverArmWrite(const char* pattern, long limit);
extern "C" void quendalDriverArmRename(const char* pattern, int nth);

using namespace quendal;

namespace {

TFicheModuleDonnees* g_module = nullptr;
int g_event = 0;
int g_killEvent = 0;
int g_send = 0;
int g_killSend = 0;

void say(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    bytes += '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// Read from the connection's state as it stands, without touching it (a
// step may be told while a query holds the connection).
int inTransaction()
{
    if (!g_module || !g_module->Connection.handle())
        return 0;
    const PGTransactionStatusType st = PQtransactionStatus(g_module->Connection.handle());
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE ? 1 : 0;
}

[[noreturn]] void die(const QString& what, const QString& detail)
{
    say(QStringLiteral("KILL %1 %2 intx=%3").arg(what, detail).arg(inTransaction()));
    ::raise(SIGKILL);
    std::_Exit(99);
}

// One step of the work.
void event(const QString& text)
{
    ++g_event;
    say(QStringLiteral("EVENT %1 %2 %3").arg(g_event).arg(inTransaction()).arg(text));
    if (g_event == g_killEvent)
        die(QStringLiteral("event"), QString::number(g_event));
}

class DriverProgress final : public ui::Progress {
public:
    void begin(const QString& caption, int maximum, const QString& text) override
    {
        event(QStringLiteral("progress %1 (%2) %3").arg(caption).arg(maximum).arg(text));
    }
    void setMaximum(int) override {}
    void setPosition(int position) override { event(QStringLiteral("position %1").arg(position)); }
    void setText(const QString& text) override { event(QStringLiteral("text %1").arg(text)); }
    void end() override {}
};

// The user's answers: Replace, yes, no document opened.
class DriverPrompts final : public ui::Prompts {
public:
    std::unique_ptr<ui::Progress> progress() override { return std::make_unique<DriverProgress>(); }
    ui::Answer ask(const ui::Question& question) override
    {
        event(QStringLiteral("ask %1").arg(question.text));
        return ui::Answer::Yes;
    }
    ui::Answer choose(const QString& message, const QString&, const QString&, const QString&) override
    {
        event(QStringLiteral("choose %1").arg(message));
        return ui::Answer::Ok;
    }
    bool confirm(const QString& text, const QString&) override
    {
        event(QStringLiteral("confirm %1").arg(text));
        return !text.startsWith(QStringLiteral("Voulez-vous voir")) && !text.contains(QStringLiteral("journal"));
    }
    void message(ui::MessageKind, const QString& text, const QString&) override
    {
        say(QStringLiteral("MESSAGE %1").arg(text));
    }
    void beep() override {}
    std::optional<int> chooseYear(int) override { return 2023; }
};

void arm()
{
    const QString at = qEnvironmentVariable("QUENDAL_KILL_AT");
    if (at.startsWith(QStringLiteral("event:"))) {
        g_killEvent = at.mid(6).toInt();
    } else if (at.startsWith(QStringLiteral("send:"))) {
        g_killSend = at.mid(5).toInt();
    } else if (at.startsWith(QStringLiteral("write:"))) {
        const qsizetype sep = at.lastIndexOf(QLatin1Char('@'));
        quendalDriverArmWrite(at.mid(6, sep - 6).toLocal8Bit().constData(), at.mid(sep + 1).toLong());
    } else if (at.startsWith(QStringLiteral("rename:"))) {
        const qsizetype sep = at.lastIndexOf(QLatin1Char('#'));
        quendalDriverArmRename(at.mid(7, sep - 7).toLocal8Bit().constData(), at.mid(sep + 1).toInt());
    }
}

const QDateTime kNow(QDate(2024, 3, 15), QTime(14, 5, 9));

QString outcomeText(sandre::ImportOutcome outcome)
{
    switch (outcome) {
    case sandre::ImportOutcome::Busy: return QStringLiteral("Busy");
    case sandre::ImportOutcome::Refused: return QStringLiteral("Refused");
    case sandre::ImportOutcome::WrongScenario: return QStringLiteral("WrongScenario");
    case sandre::ImportOutcome::Failed: return QStringLiteral("Failed");
    case sandre::ImportOutcome::Stopped: return QStringLiteral("Stopped");
    case sandre::ImportOutcome::EveryRowRefused: return QStringLiteral("EveryRowRefused");
    case sandre::ImportOutcome::Imported: return QStringLiteral("Imported");
    }
    return {};
}

QString outcomeText(edilabo::ResultsOutcome outcome)
{
    switch (outcome) {
    case edilabo::ResultsOutcome::TooLarge: return QStringLiteral("TooLarge");
    case edilabo::ResultsOutcome::Refused: return QStringLiteral("Refused");
    case edilabo::ResultsOutcome::Failed: return QStringLiteral("Failed");
    case edilabo::ResultsOutcome::Imported: return QStringLiteral("Imported");
    case edilabo::ResultsOutcome::EveryRowRefused: return QStringLiteral("EveryRowRefused");
    }
    return {};
}

// The SANDRE import, as the window's start button runs it.
void sandreImport(const QString& path, bool folderMode)
{
    sandre::ImportFilesContext context;
    context.settings = sandre::readImportSettings();
    context.importer = [&](const QString& xmlCopy, const QString& chosen, const QString& entryRead) {
        sandre::ImportRequest request;
        request.aFileName = xmlCopy;
        request.chosenFile = chosen;
        request.entryRead = entryRead;
        request.folderMode = folderMode;
        request.RorC = context.settings.RorC;
        request.Recalcul = context.settings.Recalcul;
        request.day = kNow.date();
        request.clock = [] { return kNow; };
        sandre::ImportHooks hooks;
        hooks.progress = [](const QString& text) { event(QStringLiteral("import %1").arg(text)); };
        hooks.working = [](bool working) { event(QStringLiteral("working %1").arg(working)); };
        hooks.bar = [](int position, int maximum) { event(QStringLiteral("bar %1/%2").arg(position).arg(maximum)); };
        const sandre::ImportReport report = sandre::ImportXML(dataConnection(), request, hooks);
        say(QStringLiteral("RESULT %1 %2 %3")
                .arg(QFileInfo(chosen).fileName(), outcomeText(report.outcome), report.error));
        return sandre::ImportedFile{report.outcome == sandre::ImportOutcome::Imported, report.logPath,
                                    report.logApart, report.rowsRefused};
    };
    if (folderMode)
        sandre::importFolder(context, path);
    else
        sandre::importFile(context, path);
}

void edilaboImport(const QString& path)
{
    edilabo::ResultsFileCheckScope accepted(
        [](const QString&, const QString&, const QString&, const QString&, bool, bool&) { return true; });
    edilabo::importResultsFile(path, [&](const QString& xml, const QString& chosen) {
        edilabo::ResultsRequest request;
        request.aTempFileName = xml;
        request.aRealFileName = chosen;
        edilabo::ResultsHooks hooks;
        hooks.progress = [](const QString& text) { event(QStringLiteral("results %1").arg(text)); };
        hooks.working = [](bool working) { event(QStringLiteral("working %1").arg(working)); };
        hooks.bar = [](int position, int maximum) { event(QStringLiteral("bar %1/%2").arg(position).arg(maximum)); };
        const edilabo::ResultsReport report = edilabo::ImportXML(dataConnection(), request, hooks);
        say(QStringLiteral("RESULT %1 %2 inserted=%3 %4")
                .arg(QFileInfo(chosen).fileName(), outcomeText(report.outcome))
                .arg(report.inserted)
                .arg(report.error));
    });
}

void recalculation()
{
    ToolsHooks hooks;
    hooks.calculGlobal = [](const GlobalComputation& g) {
        return results::CalculGlobal(g.plants, {}, QString(), g.debut, g.fin, g.verbose, g.doRes);
    };
    hooks.openLog = [](const QString&) {};
    hooks.calcLogPath = [] { return results::calcLogPath(); };
    hooks.reopenPlantList = [] { event(QStringLiteral("list reopened")); };
    const bool ran = runGeneralRecalculation(hooks);
    say(QStringLiteral("RESULT %1").arg(ran ? QStringLiteral("Done") : QStringLiteral("Refused")));
}

void exportPlants(const QStringList& codes)
{
    sandre::ExportRequest request;
    db::Query q(dataConnection(), QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP ORDER BY S_NOM"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        if (codes.contains(q.field(QStringLiteral("S_ID")).toString()))
            request.selected.append(int(request.plants.size()));
        request.plants.append({q.field(QStringLiteral("S_ID")).toString(), q.field(QStringLiteral("S_NOM")).toString()});
    }
    request.choice.period = {QDate(2023, 1, 1), QDate(2023, 12, 31)};
    request.choice.stations = true;
    request.choice.autosurveillance = true;
    request.choice.networks = true;
    request.choice.version = 4;
    request.choice.author = QStringLiteral("Jeanne Martin");
    request.choice.today = kNow.date();
    sandre::ExportHooks hooks;
    hooks.progressIntervalMs = 0;
    hooks.progress = [](const QString& written, const QString&) { event(QStringLiteral("export %1").arg(written)); };
    const sandre::ExportResult result = sandre::runExport(dataConnection(), request, hooks);
    say(QStringLiteral("RESULT %1 %2").arg(result.done ? QStringLiteral("Done") : QStringLiteral("Refused"))
            .arg(result.documents.size()));
}

void report(const QString& step)
{
    RecordingDocumentLauncher launcher;
    reports::ReportContext ctx;
    ctx.launcher = &launcher;
    ctx.today = kNow.date();
    ctx.setBusy = [](bool busy) { event(QStringLiteral("busy %1").arg(busy)); };
    ctx.bringToFront = [] { event(QStringLiteral("front")); };
    reports::ReportSpec spec = reports::contactsReport(step);
    const auto fill = spec.fillSheet;
    spec.fillSheet = [&](reports::SpreadsheetDoc& doc, const reports::ReportPeriod& period) {
        event(QStringLiteral("fill begins"));
        fill(doc, period);
        event(QStringLiteral("fill ends"));
    };
    const reports::ReportOutcome out = reports::runReport(ctx, step, spec);
    say(QStringLiteral("RESULT %1 %2").arg(out.CpFile).arg(out.FinalFileName));
}

// The card of a plant opened with write access: it runs what the plant is
// owed, as the card does before its tabs are read.
void card(const QString& step)
{
    class Host final : public plant::CardHost {
    public:
        void saveGeneral() override {}
        void refresh(int) override {}
        void saveFailed(const QString& message) override { say(QStringLiteral("MESSAGE %1").arg(message)); }
    } host;
    const std::optional<OwedRecalculation> owed = owedRecalculation(dataConnection(), step);
    const bool ran = plant::CardState(step, true, host).runOwedRecalculation();
    say(QStringLiteral("RESULT %1 %2")
            .arg(ran ? QStringLiteral("Recomputed") : QStringLiteral("Nothing"),
                 owed ? owed->first.toString(Qt::ISODate) + QLatin1Char(' ') + owed->last.toString(Qt::ISODate)
                      : QString()));
}

// The main window's opening of a plant's card: how it opened, then the card
// open (the first step, where the work is killed).
void openCard(const QString& step)
{
    bool opened = false;
    ShowStation(
        step, 0,
        [&](const QString&, int) {
            opened = true;
            say(QStringLiteral("RESULT %1").arg(globals()._Admin2 ? QStringLiteral("Editable") : QStringLiteral("ReadOnly")));
            event(QStringLiteral("card open"));
        },
        {});
    if (!opened)
        say(QStringLiteral("RESULT Refused"));
}

} // namespace

extern "C" void quendalDriverKilled(const char* what, const char* path, long offset)
{
    die(QString::fromLatin1(what), QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(path)).arg(offset));
}

extern "C" void quendalDriverSending()
{
    if (!g_module)
        return;
    ++g_send;
    say(QStringLiteral("SEND %1 %2 %3").arg(g_send).arg(inTransaction()).arg(g_event));
    if (g_send == g_killSend)
        die(QStringLiteral("send"), QString::number(g_send));
}

extern "C" void quendalDriverRenamed(const char* to)
{
    say(QStringLiteral("RENAMED %1").arg(QString::fromLocal8Bit(to)));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: %s <work> [argument...]\n", argv[0]);
        return 2;
    }

    globals() = Globals{};
    globals().ExeFolder = QDir(qEnvironmentVariable("QUENDAL_DRIVER_EXE")).absolutePath() + QLatin1Char('/');
    globals()._Ini = globals().ExeFolder + QStringLiteral("Vantorel5.ini");

    TFicheModuleDonnees module;
    db::ConnectionParams params = testsupport::clusterParams(qEnvironmentVariable("QUENDAL_DRIVER_DB"));
    params.applicationName = QStringLiteral("QUENDAL");
    module.Connection.setParams(params);
    module.Connection.open();
    FicheModuleDonnees = &module;
    g_module = &module;
    say(QStringLiteral("PID %1").arg(module.Connection.backendPid()));

    // The start of the program on this workstation: refused under another
    // workstation's exclusive use, then the copy's key held and the
    // workstation's locks of copies no longer running removed.
    DriverPrompts prompts;
    ui::PromptsScope promptsScope(prompts);
    if (IsOnlyExclusive()) {
        say(QStringLiteral("RESULT Exclusive"));
        return 3;
    }
    startOnWorkstation(dataConnection(), _GetComputerName());

    results::installDailyAndMonthlySteps();
    results::installAnnualSteps();
    formulas::installNetworkSteps();
    RecordingDocumentLauncher launcher;
    DocumentLauncherScope launcherScope(launcher);
    results::LogOpenerScope logs([](const QString&) {});

    arm();
    const QString work = args.first();
    try {
        if (work == QLatin1String("sandre-file"))
            sandreImport(args.value(1), false);
        else if (work == QLatin1String("sandre-folder"))
            sandreImport(args.value(1), true);
        else if (work == QLatin1String("edilabo"))
            edilaboImport(args.value(1));
        else if (work == QLatin1String("param"))
            say(QStringLiteral("RESULT %1").arg(parametrisation::ReadParametrage(args.value(1), false)));
        else if (work == QLatin1String("recalc"))
            recalculation();
        else if (work == QLatin1String("export"))
            exportPlants(args.mid(1));
        else if (work == QLatin1String("report"))
            report(args.value(1));
        else if (work == QLatin1String("card"))
            card(args.value(1));
        else if (work == QLatin1String("open-card"))
            openCard(args.value(1));
        else {
            std::fprintf(stderr, "unknown work %s\n", qPrintable(work));
            return 2;
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("RESULT Exception %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    return 0;
}
