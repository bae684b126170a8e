/*
 * Routes each display and wait of the file check through the process-wide ValidationDisplays,
 * using a member only when it is set and a headless fallback otherwise. A scope object swaps the
 * whole set and restores it on destruction. Waiting and serving events run an event loop only on
 * the application's thread.
 */
#include "exchange/sandre/core/ValidationDisplays.h"

#include "exchange/sandre/core/ValidationRules.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/DocumentLauncher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <thread>

namespace quendal::sandre {

namespace {

// No window: nothing shown, never stopped.
class NoWait final : public ValidationWait {
public:
    // Still lets window messages run, so the acknowledgement loop keeps the windows painted even
    // with no wait window.
    void UpdateLabels(const QString&, const QString&) override { serveEvents(); }
    bool GetStopXML() const override { return false; }
    void showLocalCheck() override {}
    void closeForReport() override {}
    void bringToFront() override {}
};

bool onGuiThread()
{
    // False when no application object exists yet, so no event loop is run then.
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

ValidationDisplays& validationDisplays()
{
    static ValidationDisplays displays;
    return displays;
}

// The current displays are copied before being replaced; nested scopes restore them in reverse
// order as each is destroyed.
ValidationDisplaysScope::ValidationDisplaysScope(ValidationDisplays displays) : m_previous(validationDisplays())
{
    validationDisplays() = std::move(displays);
}

ValidationDisplaysScope::~ValidationDisplaysScope()
{
    validationDisplays() = std::move(m_previous);
}

std::unique_ptr<ValidationWait> createWaitWindow()
{
    if (validationDisplays().waitWindow)
        return validationDisplays().waitWindow();
    return std::make_unique<NoWait>();
}

bool showRuleReport(const RuleVerdict& verdict, const QString& file)
{
    if (validationDisplays().ruleReport)
        return validationDisplays().ruleReport(verdict, file);
    // The headless report lists the rule lines under the verdict message and returns false, so a
    // file is never forced through.
    QStringList lines;
    for (const RuleLine& line : verdict.lines)
        lines.append(line.text);
    ui::warning(ruleVerdictMessage(verdict, file) + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
    return false;
}

void ShowError(const QString& aMsg)
{
    if (validationDisplays().showError)
        validationDisplays().showError(aMsg);
    else
        ui::error(aMsg);
}

void sleepServingEvents(int ms)
{
    if (validationDisplays().sleep) {
        validationDisplays().sleep(ms);
    } else if (onGuiThread()) {
        // On the application's thread a local loop, ended by a single-shot timer, waits while
        // messages run; on other threads the thread simply sleeps.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void serveEvents()
{
    if (validationDisplays().serveEvents)
        validationDisplays().serveEvents();
    else if (onGuiThread())
        QCoreApplication::processEvents();
}

bool openWebLink(const QString& url)
{
    const QUrl link(url.trimmed(), QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || link.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    QString error;
    // The launcher's error text is dropped; only whether the link opened is returned.
    return documentLauncher().open(link.toString(QUrl::FullyEncoded), &error);
}

} // namespace quendal::sandre
