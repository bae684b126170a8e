/*
 * Gathers the windows that startup needs into one StartupHost of callbacks. Each callback builds
 * its dialog with no owner, runs it modally, and turns the outcome into a bool, an optional or a
 * patch state.
 */
#include "shell/ui/StartupWindows.h"

#include "shell/core/Globals.h"
#include "shell/ui/ConfigurationDialogs.h"
#include "shell/ui/ConnectionDialog.h"
#include "shell/ui/Patch.h"
#include "shell/ui/SelectSuite.h"
#include "shell/ui/SelectionInstance.h"

#include <QGuiApplication>
#include <QScreen>

namespace quendal {

StartupHost windowStartupHost()
{
    StartupHost host;
    host.screens = [] {
        QList<QSize> sizes;
        for (const QScreen* s : QGuiApplication::screens())
            sizes.append(s->size() * s->devicePixelRatio());
        return sizes;
    };
    // The lines passed in are ignored; the chooser reads its own lines from the INI file at
    // globals()._Ini.
    host.chooseInstance = [](const QStringList&) { return chooseInstance(nullptr, globals()._Ini); };
    host.selectDatabaseParams = [] { return SelectDatabaseParams(nullptr); };
    host.runVersionChain = [](schema::VersionChain& chain) {
        // The patch window works through the chain, and its final state is returned however exec()
        // ended.
        TFichePatch window(chain, IsVantorelEdition());
        window.exec();
        return window.GetState();
    };
    host.configurationDialog = [] {
        TFicheConfiguration dialog(nullptr);
        // Only an accepted configuration dialog gives true; the laboratory dialog below follows
        // the same rule.
        return dialog.exec() == QDialog::Accepted;
    };
    host.laboratoryDialog = [] {
        TFicheLaboratoire dialog(nullptr);
        return dialog.exec() == QDialog::Accepted;
    };
    // The same chooser as SelectSuiteWithWindow, but with no owner window.
    host.chooseSuite = [](const QStringList& items) {
        TFicheSelectSuite window(nullptr, items);
        window.exec();
        return window.selected();
    };
    return host;
}

} // namespace quendal
