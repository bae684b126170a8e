#pragma once

// The prompts of the running program over the toolkit's own dialogs: the
// progress window TFicheProgression, the question TFicheQuestion, the
// three-button question TFicheTypeFichier and the year picker
// TFicheSaisieAnnee; confirmations and messages are the standard boxes.
// The program installs it at start-up:
//
//     quendal::ToolkitPrompts prompts;
//     quendal::ui::PromptsScope scope(prompts);

#include "platform/ui/qt/QtPrompts.h"

#include <QPointer>

class QWidget;

namespace quendal {

class ToolkitPrompts : public ui::QtPrompts {
public:
    // Dialogs are owned by `parent` when given (else by the active window).
    explicit ToolkitPrompts(QWidget* parent = nullptr);

    std::unique_ptr<ui::Progress> progress() override;
    ui::Answer ask(const ui::Question& question) override;
    ui::Answer choose(const QString& message, const QString& first, const QString& second,
                      const QString& third) override;
    std::optional<int> chooseYear(int initialYear) override;

private:
    QWidget* owner() const;
    QPointer<QWidget> m_parent;
};

} // namespace quendal
