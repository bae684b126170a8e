#pragma once

// What the check of an exchange file shows and how it waits, behind seams:
// the wait window, the rule report, the error window, the 3-second wait
// between two reads of the acknowledgement, the window messages let run.
// The program installs its windows (exchange/sandre/ui/ValidationWindows.h);
// until then, and in tests, headless stand-ins serve: no wait window, the
// report and errors told through the platform prompts, never forced.

#include <QString>

#include <functional>
#include <memory>

namespace quendal::sandre {

struct RuleVerdict;

// The wait window ("XML") as the check sees it.
class ValidationWait {
public:
    virtual ~ValidationWait() = default;
    // Shows the two links of the service's answer, then lets window
    // messages run.
    virtual void UpdateLabels(const QString& acquittement, const QString& certificat) = 0;
    // Whether the user asked to stop waiting.
    virtual bool GetStopXML() const = 0;
    // The switch to the local check: its text, Esc stops nothing, the
    // window's height for it.
    virtual void showLocalCheck() = 0;
    // Closed: a rule report follows.
    virtual void closeForReport() = 0;
    // Brought to the front, before a question.
    virtual void bringToFront() = 0;
};

struct ValidationDisplays {
    // The wait window, created and shown (not modal); released when the
    // check ends.
    std::function<std::unique_ptr<ValidationWait>()> waitWindow;
    // The rule report of `file` (its full path, or the name of the file a
    // copy was made of), shown modally; true when
    // the user forced the file through ("Forcer l'importation").
    std::function<bool(const RuleVerdict& verdict, const QString& file)> ruleReport;
    // The error window ("XML - Erreur") showing `text`, modal.
    std::function<void(const QString& text)> showError;
    // Waits `ms` milliseconds while window messages run.
    std::function<void(int ms)> sleep;
    // Lets pending window messages run.
    std::function<void()> serveEvents;
};

// The process-wide displays; each member left empty uses the headless one.
ValidationDisplays& validationDisplays();

// Installs displays for a scope (tests), then puts the former ones back.
class ValidationDisplaysScope {
public:
    explicit ValidationDisplaysScope(ValidationDisplays displays);
    ~ValidationDisplaysScope();
    ValidationDisplaysScope(const ValidationDisplaysScope&) = delete;
    ValidationDisplaysScope& operator=(const ValidationDisplaysScope&) = delete;

private:
    ValidationDisplays m_previous;
};

// The calls of the check, each falling back on the headless one.
std::unique_ptr<ValidationWait> createWaitWindow();
bool showRuleReport(const RuleVerdict& verdict, const QString& file);
void ShowError(const QString& aMsg);
void sleepServingEvents(int ms);
void serveEvents();

// Opens a link of the parser service (acknowledgement, certificate) in the
// browser, through the document launcher. Only http and https addresses
// are opened; anything else is never launched. False when not opened.
bool openWebLink(const QString& url);

} // namespace quendal::sandre
