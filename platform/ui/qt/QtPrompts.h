#pragma once

// The prompts of the running program, over Qt Widgets.

#include "platform/ui/Prompts.h"

class QWidget;

namespace quendal::ui {

class QtPrompts : public Prompts {
public:
    // Dialogs are centred on `parent` when given (else on the active window).
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}

    std::unique_ptr<Progress> progress() override;
    Answer ask(const Question& question) override;
    Answer choose(const QString& message, const QString& first, const QString& second,
                  const QString& third) override;
    bool confirm(const QString& text, const QString& title) override;
    Answer confirmAll(const QString& text, const QString& title) override;
    void message(MessageKind kind, const QString& text, const QString& title) override;
    void beep() override;
    std::optional<int> chooseYear(int initialYear) override;

private:
    QWidget* parentWidget() const;
    QWidget* m_parent;
};

} // namespace quendal::ui
