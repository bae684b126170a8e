#pragma once

// How computations, imports and other work below the windows talk to the
// user: a progress display, questions and messages. Windows install the Qt
// implementation (QtPrompts.h); tests install the scripted one
// (ScriptedPrompts.h) and read back what was shown.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quendal::ui {

// Progress of one long piece of work. The display is modal for the
// application while the work runs, so that the user cannot start a second
// run under it.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows the display with its caption (the name of the work), the bar's
    // maximum and its first text ("Initialisation..." when empty).
    virtual void begin(const QString& caption, int maximum, const QString& text = {}) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void setText(const QString& text) = 0;
    // Hides the display. Also done when the object dies.
    virtual void end() = 0;
};

enum class MessageKind { Information, Warning, Error };

// The answers of the dialogs: Yes/No for a two-button question, Ok/Cancel/Abort
// for a three-button one (first, second and third button), and NoToAll /
// YesToAll besides Yes and No for a question asked over a range of items.
enum class Answer { Yes, No, Ok, Cancel, Abort, NoToAll, YesToAll };

// A two-button question. The positive answer (Yes) is the right-hand button.
// With an empty `noCaption` the question is a one-button notice.
struct Question {
    QString text;
    QString yesCaption = QStringLiteral("Remplacer");
    QString noCaption = QStringLiteral("Compléter");
    QString title = QStringLiteral("Confirmation");
    // The window's width in pixels, when the question sets one.
    int width = 0;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual std::unique_ptr<Progress> progress() = 0;
    virtual Answer ask(const Question& question) = 0;
    // Up to three captioned buttons; an empty caption hides its button.
    // Answers Ok (first), Cancel (second) or Abort (third).
    virtual Answer choose(const QString& message, const QString& first, const QString& second,
                          const QString& third) = 0;
    // The system's Yes/No confirmation box; true for Yes.
    virtual bool confirm(const QString& text, const QString& title = {}) = 0;
    // The confirmation box of a question asked item after item over a range
    // (a year after another): buttons "Oui", "Non", "Non pour tous" and
    // "Oui pour tous". Answers Yes, No, NoToAll or YesToAll. Prompts that do
    // not offer the two last buttons answer as confirm() does.
    virtual Answer confirmAll(const QString& text, const QString& title = {});
    virtual void message(MessageKind kind, const QString& text, const QString& title = {}) = 0;
    virtual void beep() = 0;
    // A year, or nothing when cancelled.
    virtual std::optional<int> chooseYear(int initialYear) = 0;
};

// The process-wide prompts. Until one is installed, a silent implementation
// answers every question negatively (No, Cancel, false) and shows nothing.
Prompts& prompts();
// Installs `p` (not owned) and returns the one it replaces; nullptr restores
// the silent default.
Prompts* installPrompts(Prompts* p);

// Shorthands over prompts().
void information(const QString& text);
void warning(const QString& text);
void error(const QString& text);

// Installs prompts for a scope and restores the previous ones after it.
class PromptsScope {
public:
    explicit PromptsScope(Prompts& p) : m_previous(installPrompts(&p)) {}
    ~PromptsScope() { installPrompts(m_previous); }
    PromptsScope(const PromptsScope&) = delete;
    PromptsScope& operator=(const PromptsScope&) = delete;

private:
    Prompts* m_previous;
};

} // namespace quendal::ui
