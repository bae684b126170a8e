// The program entry: start-up, then the main window and its event loop.

#include "shell/ModuleDonnees.h"
#include "shell/Principale.h"
#include "shell/Startup.h"
#include "shell/StartupWindows.h"
#include "toolkit/ToolkitPrompts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace quendal;
    QApplication app(argc, argv);
    ToolkitPrompts prompts;
    ui::PromptsScope promptsScope(prompts);

    TFicheModuleDonnees dataModule;
    // Published before start-up, which needs the data module to exist, and cleared below before
    // dataModule is destroyed at the end of main.
    FicheModuleDonnees = &dataModule;

    StartupHost host = windowStartupHost();
    // The program's own path is dropped from the arguments. A start-up that declines ends the
    // program with status 0 and no main window.
    if (!runStartup(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath(), host))
        return 0;

    QApplication::setApplicationDisplayName(QStringLiteral("Vantorel 5"));
    TFichePrincipale window;
    window.showMaximized();
    const int status = app.exec();
    FicheModuleDonnees = nullptr;
    return status;
}
