/*
 * Answers file dialogs from a queue of prepared replies, first in first out, and records every
 * dialog's settings.
 */
#include "shell/testsupport/ScriptedFileChooser.h"

#include "platform/testsupport/ScriptedPrompts.h"

namespace quendal {

ScriptedFileChooser& ScriptedFileChooser::reply(std::optional<QString> fileName)
{
    m_replies.push_back(std::move(fileName));
    return *this;
}

std::optional<QString> ScriptedFileChooser::choose(const FileDialogSettings& settings)
{
    // Recorded before the check, so a dialog that throws still shows in dialogs().
    m_dialogs.append(settings);
    if (m_replies.empty())
        throw ui::UnexpectedPrompt("file dialog without a prepared choice: " + settings.title.toStdString());
    std::optional<QString> reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

} // namespace quendal
