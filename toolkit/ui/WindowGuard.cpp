#include "toolkit/ui/WindowGuard.h"

#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/TextFile.h"

#include <QGuiApplication>

#include <cstdio>

namespace quendal {

namespace {

void toStandardError(const QString& text) noexcept
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// True while the application's last line shows its box: a failure inside the
// box's own event loop is only logged, so that boxes do not pile up.
bool g_reportingEscaped = false;

} // namespace

QString exceptionMessage(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("erreur inattendue");
    try {
        std::rethrow_exception(error);
    } catch (const db::DbError& e) {
        return e.message();
    } catch (const FileError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inattendue");
    }
}

void showActionError(const QString& message) noexcept
{
    const QString text = QStringLiteral("Erreur : ") + message;
    try {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Error, text);
    } catch (...) {
        toStandardError(text);
    }
}

namespace detail {

ActionScope::ActionScope(QWidget* window) noexcept : m_window(window)
{
    if (window) {
        m_visible = window->isVisible();
        m_enabled = window->isEnabled();
    }
    m_overrideCursor = QGuiApplication::overrideCursor() != nullptr;
}

void ActionScope::failed() noexcept
{
    QString message;
    try {
        message = exceptionMessage(std::current_exception());
        // The window as it was: an action that hid or disabled it while it
        // ran did not get to undo it.
        if (m_window) {
            if (m_visible && !m_window->isVisible())
                m_window->show();
            if (m_enabled && !m_window->isEnabled())
                m_window->setEnabled(true);
        }
        // The hourglass of the action, not one that was there before it.
        if (!m_overrideCursor)
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
    } catch (...) {
        if (message.isEmpty())
            message = QStringLiteral("erreur inattendue");
    }
    showActionError(message);
}

void reportEscapedException() noexcept
{
    QString message;
    try {
        message = exceptionMessage(std::current_exception());
    } catch (...) {
        message = QStringLiteral("erreur inattendue");
    }
    toStandardError(QStringLiteral("Exception non traitée : ") + message);
    if (g_reportingEscaped)
        return;
    g_reportingEscaped = true;
    showActionError(message);
    g_reportingEscaped = false;
}

} // namespace detail

} // namespace quendal
