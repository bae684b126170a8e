/*
 * Builds a report's run context whose callbacks act on one window and one button. Each callback
 * captures the window and the button through QPointer, so a widget deleted while a report runs is
 * seen as null instead of being reached after deletion. The period dialogs are parented to the
 * window, and the office conversions run through a window that follows them.
 */
#include "reports/ui/WidgetReportContext.h"

#include "plant/ui/PeriodDialogs.h"
#include "toolkit/ui/OfficeRunWindow.h"
#include "toolkit/ui/SmallDialogs.h"
#include "toolkit/ui/UpDown.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace quendal {

reports::ReportContext widgetReportContext(QWidget* owner, QWidget* sender)
{
    reports::ReportContext ctx;
    const QPointer<QWidget> window(owner);
    const QPointer<QWidget> button(sender);
    ctx.setSenderEnabled = [button](bool enabled) {
        if (button)
            button->setEnabled(enabled);
    };
    ctx.chooseYear = [window]() -> std::optional<int> {
        TFicheSaisieAnnee dialog(window);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.UpDownAnnee->Position();
    };
    ctx.chooseYearMonth = [window]() -> std::optional<std::pair<int, int>> {
        TFicheSaisieAnneeMois dialog(window);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // The combo's index counts from 0 while the month counts from 1: index 0 gives month 1,
        // index 11 gives month 12.
        return std::make_pair(dialog.UpDownAnnee->Position(), dialog.Mois->currentIndex() + 1);
    };
    ctx.choosePeriod = [window] { return choosePeriod(window); };
    ctx.processEvents = [] { QCoreApplication::processEvents(); };
    // Qt stacks override cursors, so each setBusy(true) must be matched by one setBusy(false), or
    // the hourglass stays.
    ctx.setBusy = [](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    ctx.bringToFront = [window] {
        if (!window)
            return;
        // window() climbs to the top-level window, so a page placed inside a tab still brings its
        // whole window forward.
        window->window()->raise();
        window->window()->activateWindow();
    };
    ctx.runOffice = [window](office::OfficeRun& run, const QString& text) {
        return OfficeRunWindow::run(window, run, text);
    };
    return ctx;
}

} // namespace quendal
