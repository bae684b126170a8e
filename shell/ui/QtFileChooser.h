#pragma once

// The file dialogs of the program, for fileChooser().

#include "shell/core/FileChooser.h"

class QWidget;

namespace quendal {

class QtFileChooser final : public FileChooser {
public:
    // `parent`: the window the dialogs are modal for (null: the active window).
    explicit QtFileChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    std::optional<QString> choose(const FileDialogSettings& settings) override;

private:
    QWidget* m_parent;
};

} // namespace quendal
