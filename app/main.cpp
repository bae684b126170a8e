// The program entry: start-up, then the main window and its event loop. The
// windows and computations of every part of the program are registered first
// (Registration.cpp).

#include "Application.h"
#include "Registration.h"
#include "engine/results/CalculGlobal.h"
#include "shell/core/FirstFill.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Startup.h"
#include "shell/ui/Principale.h"
#include "shell/ui/QtFileChooser.h"
#include "shell/ui/StartupWindows.h"
#include "toolkit/ui/QtTranslations.h"
#include "toolkit/ui/ToolkitPrompts.h"
#include "toolkit/ui/WindowGuard.h"

#include <QLocale>

#include <cstdio>

using namespace quendal;

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // Qt's own dialogs and menus in French, as the program's windows are:
    // their texts from Qt's French catalogue, their dates and numbers from
    // the program's locale (the program's own formatting names French
    // explicitly, whatever the system's locale).
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (!installQtFrenchTranslations(app))
        std::fprintf(stderr, "Traductions françaises de Qt introuvables (paquet qt6-translations-l10n) : "
                             "les dialogues de Qt restent en anglais.\n");
    ToolkitPrompts prompts;
    ui::PromptsScope promptsScope(prompts);
    QtFileChooser files;
    FileChooserScope filesScope(files);

    TFicheModuleDonnees dataModule;
    FicheModuleDonnees = &dataModule;
    int status = 0;
    try {
        registerEverything();

        StartupHost host = windowStartupHost();
        FirstFillHooks fill;
        fill.calculGlobal = [] { results::CalculGlobal({}, {}, QString(), std::nullopt, std::nullopt, true, true); };
        host.firstFill = makeFirstFill(fill);
        if (runStartup(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath(), host)) {
            QApplication::setApplicationDisplayName(QStringLiteral("Vantorel 5"));
            TFichePrincipale window;
            window.showMaximized();
            status = app.exec();
        }
    } catch (...) {
        // A failure of the start-up checks or of the main window's creation:
        // the user is told why the program stops.
        const QString message = exceptionMessage(std::current_exception());
        std::fprintf(stderr, "Erreur au démarrage : %s\n", message.toUtf8().constData());
        showActionError(message);
        status = 1;
    }
    FicheModuleDonnees = nullptr;
    return status;
}
