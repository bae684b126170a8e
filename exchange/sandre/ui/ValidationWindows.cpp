/*
 * Plugs the Qt windows into the shared validation displays, so the check reaches them only through
 * these hooks.
 */
#include "exchange/sandre/ui/ValidationWindows.h"

#include "exchange/sandre/core/ValidationDisplays.h"
#include "exchange/sandre/ui/XmlReports.h"
#include "exchange/sandre/ui/XmlTest.h"

#include <QCoreApplication>

namespace quendal::sandre {

void installValidationWindows()
{
    ValidationDisplays& d = validationDisplays();
    // The window is shown and events are processed before returning, so it is painted before the
    // check goes on; the caller owns it through the returned pointer.
    d.waitWindow = []() -> std::unique_ptr<ValidationWait> {
        auto window = std::make_unique<TFicheXMLTest>();
        window->show();
        QCoreApplication::processEvents();
        return window;
    };
    // True only when the user pressed "Forcer l'importation", the one button connected to accept;
    // Fermer and the close button reject.
    d.ruleReport = [](const RuleVerdict& verdict, const QString& file) {
        TFicheXMLMetier window(nullptr, verdict, file);
        return window.exec() == QDialog::Accepted;
    };
    d.showError = [](const QString& text) {
        TFicheXMLErreur window(nullptr, text);
        window.exec();
    };
}

} // namespace quendal::sandre
