/*
 * Implements the program's prompts with the toolkit's own dialogs. Each prompt builds its dialog
 * under owner(), runs it modally and turns the dialog's result code into a ui::Answer or a value.
 * progress() returns a ProgressionWindow that owns a TFicheProgression and shows it modal for the
 * whole application. Each begin() that follows an end() (or the first begin()) sets the wait
 * cursor, and end() restores it, so the two stay paired. After each update the window processes
 * paint events, so the bar redraws while the caller's work keeps the event loop busy.
 */
#include "toolkit/ui/ToolkitPrompts.h"

#include "toolkit/ui/SmallDialogs.h"
#include "toolkit/ui/UpDown.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace quendal {

namespace {

// The progress of a piece of work in a TFicheProgression, modal for the
// application while it runs so that nothing else is started under it.
class ProgressionWindow final : public ui::Progress {
public:
    // The window gets the owner as its Qt parent but is deleted by this object's destructor, so it
    // lives no longer than the returned progress.
    explicit ProgressionWindow(QWidget* parent) : m_window(new TFicheProgression(parent))
    {
        m_window->setWindowModality(Qt::ApplicationModal);
    }
    ~ProgressionWindow() override
    {
        // end() runs first so the wait cursor pushed by begin() is popped even when the caller
        // never called end().
        end();
        delete m_window;
    }

    void begin(const QString& caption, int maximum, const QString& text) override
    {
        m_window->setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
        // A negative maximum becomes 0, giving an empty 0..0 range.
        m_window->BarreProgression->setRange(0, std::max(0, maximum));
        m_window->BarreProgression->setValue(0);
        m_window->Informations->setText(text.isEmpty() ? QStringLiteral("Initialisation...") : text);
        // Repeated begin() calls without end() push the override cursor once, which matches the
        // single restore in end().
        if (!m_shown) {
            m_shown = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        m_window->show();
        m_window->raise();
        pump();
    }
    void setMaximum(int maximum) override { m_window->BarreProgression->setMaximum(std::max(0, maximum)); }
    void setPosition(int position) override
    {
        QProgressBar* bar = m_window->BarreProgression;
        // QProgressBar ignores out-of-range values, so positions are clamped instead: 150 on a
        // 0..100 bar shows 100.
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
        pump();
    }
    void setText(const QString& text) override
    {
        m_window->Informations->setText(text);
        pump();
    }
    void end() override
    {
        // Calling end() without begin(), or twice, does nothing, so restoreOverrideCursor is never
        // called without a matching set.
        if (!m_shown)
            return;
        m_shown = false;
        m_window->hide();
        QGuiApplication::restoreOverrideCursor();
    }

private:
    static void pump()
    {
        // Repaint only: the other windows are blocked while the work runs.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    TFicheProgression* m_window;
    bool m_shown = false;
};

} // namespace

ToolkitPrompts::ToolkitPrompts(QWidget* parent) : ui::QtPrompts(parent), m_parent(parent) {}

QWidget* ToolkitPrompts::owner() const
{
    // m_parent is a QPointer: once the parent widget is destroyed it reads null, and the active
    // window is used instead. That may also be null, which makes the dialogs top-level.
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

std::unique_ptr<ui::Progress> ToolkitPrompts::progress()
{
    return std::make_unique<ProgressionWindow>(owner());
}

ui::Answer ToolkitPrompts::ask(const ui::Question& question)
{
    TFicheQuestion dialog(owner());
    dialog.setWindowTitle(question.title);
    dialog.LabelTitre->setText(question.text);
    dialog.BoutonOui->setText(question.yesCaption);
    dialog.BoutonNon->setText(question.noCaption);
    // Without a second caption: a one-button notice, its button centred.
    dialog.BoutonNon->setVisible(!question.noCaption.isEmpty());
    // A width of 0 or less keeps the dialog's own size; otherwise the height still follows the
    // size hint.
    if (question.width > 0)
        dialog.resize(question.width, dialog.sizeHint().height());
    // Any result other than mrYes, including closing the window, counts as No.
    return dialog.exec() == mrYes ? ui::Answer::Yes : ui::Answer::No;
}

ui::Answer ToolkitPrompts::choose(const QString& message, const QString& first, const QString& second,
                                  const QString& third)
{
    TFicheTypeFichier dialog(owner(), message, first, second, third);
    // Any result other than mrOk or mrAbort, a closed window included, gives Cancel.
    switch (dialog.exec()) {
    case mrOk: return ui::Answer::Ok;
    case mrAbort: return ui::Answer::Abort;
    default: return ui::Answer::Cancel;
    }
}

std::optional<int> ToolkitPrompts::chooseYear(int initialYear)
{
    TFicheSaisieAnnee dialog(owner());
    // SetPosition clamps to the up-down's range, so the year shown, and returned if unchanged, can
    // differ from initialYear.
    dialog.UpDownAnnee->SetPosition(initialYear);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.UpDownAnnee->Position();
}

} // namespace quendal
