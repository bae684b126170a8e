#pragma once

#include "shell/core/FileChooser.h"

#include <QList>

#include <deque>
#include <optional>

namespace quendal {

// Choices prepared in advance, in order; every dialog shown is recorded. A
// dialog without a prepared choice raises ui::UnexpectedPrompt.
class ScriptedFileChooser final : public FileChooser {
public:
    // nullopt: the dialog is cancelled.
    ScriptedFileChooser& reply(std::optional<QString> fileName);
    std::optional<QString> choose(const FileDialogSettings& settings) override;

    const QList<FileDialogSettings>& dialogs() const { return m_dialogs; }
    bool allRepliesUsed() const { return m_replies.empty(); }

private:
    std::deque<std::optional<QString>> m_replies;
    QList<FileDialogSettings> m_dialogs;
};

} // namespace quendal
