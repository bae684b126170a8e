/*
 * Keeps the process-wide Prompts pointer and falls back to a file-local silent implementation that
 * gives every question a negative answer; the information, warning and error shorthands go through
 * it.
 */
#include "platform/ui/Prompts.h"

namespace quendal::ui {

namespace {

class SilentProgress final : public Progress {
public:
    void begin(const QString&, int, const QString&) override {}
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString&) override {}
    void end() override {}
};

class SilentPrompts final : public Prompts {
public:
    std::unique_ptr<Progress> progress() override { return std::make_unique<SilentProgress>(); }
    Answer ask(const Question&) override { return Answer::No; }
    Answer choose(const QString&, const QString&, const QString&, const QString&) override
    {
        return Answer::Cancel;
    }
    bool confirm(const QString&, const QString&) override { return false; }
    void message(MessageKind, const QString&, const QString&) override {}
    void beep() override {}
    std::optional<int> chooseYear(int) override { return std::nullopt; }
};

SilentPrompts g_silent;
Prompts* g_current = nullptr;

} // namespace

// Default for prompts that have no four-button box: Yes or No from confirm(). SilentPrompts does
// not override it, so it answers No.
Answer Prompts::confirmAll(const QString& text, const QString& title)
{
    return confirm(text, title) ? Answer::Yes : Answer::No;
}

Prompts& prompts()
{
    return g_current ? *g_current : g_silent;
}

Prompts* installPrompts(Prompts* p)
{
    // Returning the replaced pointer lets PromptsScope put it back, so scopes can nest.
    Prompts* previous = g_current;
    g_current = p;
    return previous;
}

void information(const QString& text)
{
    prompts().message(MessageKind::Information, text);
}

void warning(const QString& text)
{
    prompts().message(MessageKind::Warning, text);
}

void error(const QString& text)
{
    prompts().message(MessageKind::Error, text);
}

} // namespace quendal::ui
