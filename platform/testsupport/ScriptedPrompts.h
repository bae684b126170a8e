#pragma once

// Prompts for tests: answers are given in advance, in the order the
// questions will come, and everything shown is recorded. A question without
// a prepared answer raises UnexpectedPrompt, so a test notices it.

#include "platform/ui/Prompts.h"

#include <QList>

#include <deque>
#include <functional>
#include <stdexcept>

namespace quendal::ui {

class UnexpectedPrompt : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ScriptedPrompts final : public Prompts {
public:
    struct Event {
        enum class Kind { Ask, Choose, Confirm, ConfirmAll, Message, Beep, Year, ProgressBegin, ProgressText, ProgressEnd };
        Kind kind;
        QString text;
        MessageKind messageKind = MessageKind::Information;
        int value = 0; // progress maximum for ProgressBegin
    };

    // Answers for ask(), choose() and confirmAll(), in order.
    ScriptedPrompts& reply(Answer answer);
    // Answers for confirm(), in order.
    ScriptedPrompts& replyConfirm(bool yes);
    // Answers for chooseYear(), in order (nullopt = cancelled).
    ScriptedPrompts& replyYear(std::optional<int> year);

    const QList<Event>& events() const { return m_events; }
    // Texts of the messages shown, of one kind or of all.
    QStringList messages() const;
    QStringList messages(MessageKind kind) const;
    // Texts of the questions asked (ask, choose, confirm, confirmAll).
    QStringList questions() const;
    QStringList progressTexts() const;
    // The captions of the three buttons of each choose(), in order.
    const QList<QStringList>& choiceButtons() const { return m_choiceButtons; }
    bool allRepliesUsed() const { return m_answers.empty() && m_confirms.empty() && m_years.empty(); }
    void clear();

    // Run while each modal prompt (a question, a message, a year) is up,
    // before it is answered: what a test checks of the world at that moment
    // (that no row is held by an open transaction, for one).
    std::function<void(const Event&)> whileShown;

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
    friend class ScriptedProgress;
    void record(Event e)
    {
        m_events.append(std::move(e));
        const Event::Kind kind = m_events.last().kind;
        const bool modal = kind != Event::Kind::Beep && kind != Event::Kind::ProgressBegin
            && kind != Event::Kind::ProgressText && kind != Event::Kind::ProgressEnd;
        if (modal && whileShown)
            whileShown(m_events.last());
    }

    std::deque<Answer> m_answers;
    std::deque<bool> m_confirms;
    std::deque<std::optional<int>> m_years;
    QList<Event> m_events;
    QList<QStringList> m_choiceButtons;
};

} // namespace quendal::ui
