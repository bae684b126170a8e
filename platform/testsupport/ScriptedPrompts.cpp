/*
 * Records each prompt as an Event and answers it from queues filled beforehand by reply(),
 * replyConfirm() and replyYear(). ask(), choose() and confirmAll() draw from one shared queue of
 * answers, so a test queues their answers in the order those three calls will come, mixed
 * together; confirm() and chooseYear() each have a queue of their own. Each prompt is recorded
 * through record() before its queue is checked, so a prompt that throws UnexpectedPrompt still
 * appears in events() and still runs whileShown. Progress objects from progress() write their
 * events into the same list.
 */
#include "platform/testsupport/ScriptedPrompts.h"

namespace quendal::ui {

// Turns progress calls into events of its owner; changes of maximum or position after begin()
// leave no trace.
class ScriptedProgress final : public Progress {
public:
    explicit ScriptedProgress(ScriptedPrompts& owner) : m_owner(owner) {}
    // Ending here records ProgressEnd for a display that was begun but never ended explicitly.
    ~ScriptedProgress() override { end(); }

    void begin(const QString& caption, int maximum, const QString& text) override
    {
        m_active = true;
        // The maximum goes into Event::value; the first text becomes a separate ProgressText
        // event, and only when it is non-empty.
        m_owner.record({ScriptedPrompts::Event::Kind::ProgressBegin, caption, MessageKind::Information, maximum});
        if (!text.isEmpty())
            setText(text);
    }
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString& text) override
    {
        m_owner.record({ScriptedPrompts::Event::Kind::ProgressText, text});
    }
    void end() override
    {
        // m_active lets end() record at most one ProgressEnd per begin(), whether it is called by
        // the test, by the destructor or by both.
        if (!m_active)
            return;
        m_active = false;
        m_owner.record({ScriptedPrompts::Event::Kind::ProgressEnd, {}});
    }

private:
    ScriptedPrompts& m_owner;
    bool m_active = false;
};

ScriptedPrompts& ScriptedPrompts::reply(Answer answer)
{
    m_answers.push_back(answer);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::replyConfirm(bool yes)
{
    m_confirms.push_back(yes);
    return *this;
}

ScriptedPrompts& ScriptedPrompts::replyYear(std::optional<int> year)
{
    m_years.push_back(year);
    return *this;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList out;
    for (const Event& e : m_events)
        if (e.kind == Event::Kind::Message)
            out.append(e.text);
    return out;
}

QStringList ScriptedPrompts::messages(MessageKind kind) const
{
    QStringList out;
    for (const Event& e : m_events)
        if (e.kind == Event::Kind::Message && e.messageKind == kind)
            out.append(e.text);
    return out;
}

QStringList ScriptedPrompts::questions() const
{
    QStringList out;
    for (const Event& e : m_events)
        if (e.kind == Event::Kind::Ask || e.kind == Event::Kind::Choose || e.kind == Event::Kind::Confirm ||
            e.kind == Event::Kind::ConfirmAll)
            out.append(e.text);
    return out;
}

QStringList ScriptedPrompts::progressTexts() const
{
    QStringList out;
    for (const Event& e : m_events)
        if (e.kind == Event::Kind::ProgressText)
            out.append(e.text);
    return out;
}

// Empties the answer queues and the record alike; whileShown is kept.
void ScriptedPrompts::clear()
{
    m_answers.clear();
    m_confirms.clear();
    m_years.clear();
    m_events.clear();
    m_choiceButtons.clear();
}

std::unique_ptr<Progress> ScriptedPrompts::progress()
{
    return std::make_unique<ScriptedProgress>(*this);
}

Answer ScriptedPrompts::ask(const Question& question)
{
    record({Event::Kind::Ask, question.text});
    if (m_answers.empty())
        throw UnexpectedPrompt("question sans réponse préparée : " + question.text.toStdString());
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

Answer ScriptedPrompts::choose(const QString& message, const QString& first, const QString& second,
                               const QString& third)
{
    record({Event::Kind::Choose, message});
    // The buttons are stored before the answer is taken, so choiceButtons() stays aligned with the
    // Choose events even when this call throws.
    m_choiceButtons.append({first, second, third});
    if (m_answers.empty())
        throw UnexpectedPrompt("choix sans réponse préparée : " + message.toStdString());
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

bool ScriptedPrompts::confirm(const QString& text, const QString&)
{
    record({Event::Kind::Confirm, text});
    if (m_confirms.empty())
        throw UnexpectedPrompt("confirmation sans réponse préparée : " + text.toStdString());
    const bool yes = m_confirms.front();
    m_confirms.pop_front();
    return yes;
}

Answer ScriptedPrompts::confirmAll(const QString& text, const QString&)
{
    record({Event::Kind::ConfirmAll, text});
    if (m_answers.empty())
        throw UnexpectedPrompt("confirmation sans réponse préparée : " + text.toStdString());
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void ScriptedPrompts::message(MessageKind kind, const QString& text, const QString&)
{
    record({Event::Kind::Message, text, kind});
}

void ScriptedPrompts::beep()
{
    record({Event::Kind::Beep, {}});
}

std::optional<int> ScriptedPrompts::chooseYear(int initialYear)
{
    // The initial year is kept as the event's text: 2015 is recorded as "2015".
    record({Event::Kind::Year, QString::number(initialYear)});
    if (m_years.empty())
        throw UnexpectedPrompt("année sans réponse préparée");
    const std::optional<int> y = m_years.front();
    m_years.pop_front();
    return y;
}

} // namespace quendal::ui
