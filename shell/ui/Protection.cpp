/*
 * A keyboard-driven password prompt whose acceptance rule is a predicate handed in by each
 * subclass. Enter runs the check, while Escape or an empty entry rejects. Enter and Escape reach
 * the check through the edit's event filter and also through the dialog's own keyPressEvent, so
 * both paths behave the same. The two subclasses differ only in their predicate, and each
 * predicate reads the INI path from globals() every time it runs.
 */
#include "shell/ui/Protection.h"

#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/Secrets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quendal {

// CustomizeWindowHint with only WindowTitleHint leaves a title bar with no close button, so the
// keyboard is the way out of the prompt.
TFicheProtection::TFicheProtection(QWidget* owner, std::function<bool(const QString&)> accepts)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_accepts(std::move(accepts))
{
    setWindowTitle(QStringLiteral("Administration"));
    auto* label = new QLabel(QStringLiteral("Mot de passe"), this);
    SaisieMotDePasse = new QLineEdit(this);
    SaisieMotDePasse->setEchoMode(QLineEdit::Password);
    SaisieMotDePasse->setMaxLength(15);
    SaisieMotDePasse->setToolTip(QStringLiteral("ESCAPE pour annuler"));
    SaisieMotDePasse->setStyleSheet(QStringLiteral("QLineEdit { background-color: aqua; }"));
    // The filter lets the dialog see Enter and Escape while the edit has focus.
    SaisieMotDePasse->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(SaisieMotDePasse);
    SaisieMotDePasse->setFocus();
}

bool TFicheProtection::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the edit are handled here; every other event goes on to QDialog.
    if (watched == SaisieMotDePasse && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SaisieMotDePasseEnter();
            // Returning true consumes the key, so it is not delivered again and the entry is not
            // checked twice.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFicheProtection::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are the edit's; nothing else closes the prompt.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SaisieMotDePasseEnter();
        return;
    }
    // Keys other than Escape, Return and Enter keep QDialog's own handling.
    QDialog::keyPressEvent(event);
}

void TFicheProtection::SaisieMotDePasseEnter()
{
    const QString entry = SaisieMotDePasse->text();
    // An empty entry never reaches the predicate; it ends the prompt as a cancel.
    if (entry.isEmpty()) {
        reject();
        return;
    }
    // Only the predicate decides; accept ends exec() with Accepted.
    if (m_accepts(entry)) {
        accept();
        return;
    }
    // The prompt stays open under the warning (hiding it would end its
    // modal loop), and the user types again.
    ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Mot de passe incorrect !"));
    // The refused entry is wiped and focus is put back, so the next try starts from an empty edit.
    SaisieMotDePasse->clear();
    SaisieMotDePasse->setFocus();
}

// The check compares the entry with the administrator password, read from the INI file named by
// globals()._Ini at each Enter.
TFicheProtectionSuper::TFicheProtectionSuper(QWidget* owner)
    : TFicheProtection(owner, [](const QString& entry) { return checkAdministratorPassword(globals()._Ini, entry); })
{
}

// The same prompt, but the entry is checked as the access code from the same INI file.
TFicheProtectionLocal::TFicheProtectionLocal(QWidget* owner)
    : TFicheProtection(owner, [](const QString& entry) { return checkAccessCode(globals()._Ini, entry); })
{
}

} // namespace quendal
