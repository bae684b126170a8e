// The program entry: start-up, then the main window and its event loop. The
// windows and computations of every part of the program are registered here.

#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "shell/core/FirstFill.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Startup.h"
#include "shell/ui/Principale.h"
#include "shell/ui/QtFileChooser.h"
#include "shell/ui/StartupWindows.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/ui/ToolkitPrompts.h"

#include <QApplication>

namespace {

using namespace quendal;

void registerWindows()
{
    results::installDailyAndMonthlySteps();
    results::installAnnualSteps();
    windows().calculGlobal = [](const QString& plant, const QDateTime& from, const QDateTime& to) {
        results::CalculGlobal(plant.isEmpty() ? results::CodeList{} : results::CodeList{plant}, {}, QString(), from,
                              to, false, true);
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ToolkitPrompts prompts;
    ui::PromptsScope promptsScope(prompts);
    QtFileChooser files;
    FileChooserScope filesScope(files);

    TFicheModuleDonnees dataModule;
    FicheModuleDonnees = &dataModule;
    registerWindows();

    StartupHost host = windowStartupHost();
    FirstFillHooks fill;
    fill.calculGlobal = [] { results::CalculGlobal({}, {}, QString(), std::nullopt, std::nullopt, true, true); };
    host.firstFill = makeFirstFill(fill);
    if (!runStartup(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath(), host))
        return 0;

    QApplication::setApplicationDisplayName(QStringLiteral("Vantorel 5"));
    TFichePrincipale window;
    window.showMaximized();
    const int status = app.exec();
    FicheModuleDonnees = nullptr;
    return status;
}
