#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

namespace quendal {

// A password prompt driven by the keyboard: Enter checks the entry (an empty
// entry cancels), Escape cancels. A wrong entry is refused with
// "Mot de passe incorrect !" and may be typed again.
class TFicheProtection : public QDialog {
    Q_OBJECT
public:
    QLineEdit* SaisieMotDePasse;

protected:
    TFicheProtection(QWidget* owner, std::function<bool(const QString&)> accepts);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaisieMotDePasseEnter();
    std::function<bool(const QString&)> m_accepts;
};

// The administrator prompt: the master password or the installation's
// administrator password (case-sensitive).
class TFicheProtectionSuper : public TFicheProtection {
    Q_OBJECT
public:
    explicit TFicheProtectionSuper(QWidget* owner);
};

// The local access prompt: the access code, typed in any case.
class TFicheProtectionLocal : public TFicheProtection {
    Q_OBJECT
public:
    explicit TFicheProtectionLocal(QWidget* owner);
};

} // namespace quendal
