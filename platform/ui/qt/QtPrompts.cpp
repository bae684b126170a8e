/*
 * Implements Prompts with Qt dialogs whose parent is the given widget or, failing that, the active
 * window. Each question builds a QMessageBox with its own buttons, runs it with exec() and maps
 * the clicked button pointer back to an Answer; a box closed without one of the mapped buttons
 * yields the negative answer. Progress is an application-modal dialog that begin() shows and end()
 * hides. The event loop is pumped after each update, so the window repaints during work that keeps
 * the GUI thread busy.
 */
#include "platform/ui/qt/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal::ui {

namespace {

// The progress window: a bar and a line of text, modal for the application
// while the work runs, repainted as the work advances.
class ProgressWindow final : public Progress {
public:
    // The dialog is built once, reused across begin()/end() pairs and deleted by the destructor.
    explicit ProgressWindow(QWidget* parent)
    {
        m_dialog = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setFixedSize(552, 61);
        auto* layout = new QVBoxLayout(m_dialog);
        layout->setContentsMargins(8, 6, 8, 6);
        m_bar = new QProgressBar(m_dialog);
        m_bar->setToolTip(QStringLiteral("Etat de la procédure en cours"));
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(16);
        m_label = new QLabel(QStringLiteral("Initialisation..."), m_dialog);
        m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_label->setToolTip(QStringLiteral("Procédure en cours"));
        QFont f = m_label->font();
        f.setBold(true);
        m_label->setFont(f);
        layout->addWidget(m_bar);
        layout->addWidget(m_label);
    }
    ~ProgressWindow() override
    {
        end();
        delete m_dialog;
    }

    void begin(const QString& caption, int maximum, const QString& text) override
    {
        // An empty caption becomes a single space instead of an empty title.
        m_dialog->setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
        // A negative maximum is raised to 0; a range of 0..0 makes QProgressBar show a busy
        // indicator instead of a filled bar.
        m_bar->setRange(0, std::max(0, maximum));
        m_bar->setValue(0);
        m_label->setText(text.isEmpty() ? QStringLiteral("Initialisation...") : text);
        // m_shown pairs each setOverrideCursor with exactly one restoreOverrideCursor in end(), so
        // a second begin() while the window is shown does not stack the wait cursor.
        if (!m_shown) {
            m_shown = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        m_dialog->show();
        pump();
    }
    void setMaximum(int maximum) override { m_bar->setMaximum(std::max(0, maximum)); }
    void setPosition(int position) override
    {
        // The value is clamped to the bar's range: with a range of 0..100, 150 shows as 100 and -5
        // as 0.
        m_bar->setValue(std::clamp(position, m_bar->minimum(), m_bar->maximum()));
        pump();
    }
    void setText(const QString& text) override
    {
        m_label->setText(text);
        pump();
    }
    void end() override
    {
        if (!m_shown)
            return;
        // Hiding does not destroy the window; a later begin() shows it again.
        m_shown = false;
        m_dialog->hide();
        QGuiApplication::restoreOverrideCursor();
    }

private:
    // Called after each visible change, so updates appear while the caller keeps control.
    void pump()
    {
        // Repaint only; input to other windows is blocked by the modality.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QDialog* m_dialog;
    QProgressBar* m_bar;
    QLabel* m_label;
    bool m_shown = false;
};

} // namespace

QWidget* QtPrompts::parentWidget() const
{
    // Without a set parent, dialogs attach to whichever window is active at the time of the call,
    // possibly none.
    return m_parent ? m_parent : QApplication::activeWindow();
}

std::unique_ptr<Progress> QtPrompts::progress()
{
    return std::make_unique<ProgressWindow>(parentWidget());
}

Answer QtPrompts::ask(const Question& question)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(question.title);
    box.setText(question.text);
    QPushButton* no = nullptr;
    if (!question.noCaption.isEmpty())
        no = box.addButton(question.noCaption, QMessageBox::NoRole);
    QPushButton* yes = box.addButton(question.yesCaption, QMessageBox::YesRole);
    // The default is the no button when there is one, and the yes button in a one-button notice;
    // any close other than a click on yes answers No.
    box.setDefaultButton(no ? no : yes);
    box.exec();
    return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

Answer QtPrompts::choose(const QString& message, const QString& first, const QString& second,
                         const QString& third)
{
    QMessageBox box(parentWidget());
    box.setText(message);
    // An empty caption adds no button. The answer comes from comparing clicked pointers, so the
    // second button, or a box closed any other way, gives Cancel.
    QAbstractButton* b1 = first.isEmpty() ? nullptr : box.addButton(first, QMessageBox::AcceptRole);
    QAbstractButton* b3 = third.isEmpty() ? nullptr : box.addButton(third, QMessageBox::ActionRole);
    QAbstractButton* b2 = second.isEmpty() ? nullptr : box.addButton(second, QMessageBox::RejectRole);
    Q_UNUSED(b2);
    box.exec();
    if (b1 && box.clickedButton() == b1)
        return Answer::Ok;
    if (b3 && box.clickedButton() == b3)
        return Answer::Abort;
    return Answer::Cancel;
}

bool QtPrompts::confirm(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? QStringLiteral("Confirmation") : title, text,
                    QMessageBox::NoButton, parentWidget());
    QPushButton* yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    // No is both the default and the escape button, so Enter or Escape alone answers false.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

Answer QtPrompts::confirmAll(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? QStringLiteral("Confirmation") : title, text,
                    QMessageBox::NoButton, parentWidget());
    QPushButton* yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    // Both no-buttons share NoRole and both yes-buttons share YesRole; the pointers, not the
    // roles, tell them apart.
    QPushButton* noToAll = box.addButton(QStringLiteral("Non pour tous"), QMessageBox::NoRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("Oui pour tous"), QMessageBox::YesRole);
    // Unlike confirm(), the default here is Yes, while Escape still answers No.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == yesToAll)
        return Answer::YesToAll;
    if (box.clickedButton() == noToAll)
        return Answer::NoToAll;
    return Answer::No;
}

void QtPrompts::message(MessageKind kind, const QString& text, const QString& title)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QString caption = QStringLiteral("Information");
    // The kind chooses the icon and the default caption; a non-empty title replaces the caption.
    switch (kind) {
    case MessageKind::Information: break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Avertissement");
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        caption = QStringLiteral("Erreur");
        break;
    }
    QMessageBox box(icon, title.isEmpty() ? caption : title, text, QMessageBox::NoButton, parentWidget());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void QtPrompts::beep()
{
    QApplication::beep();
}

std::optional<int> QtPrompts::chooseYear(int initialYear)
{
    bool ok = false;
    // The spin box runs from 1990 to 2100 in steps of 1; Cancel leaves ok false, which gives
    // nullopt.
    const int year = QInputDialog::getInt(parentWidget(), QStringLiteral("Sélection de l'année"), QString(),
                                          initialYear, 1990, 2100, 1, &ok);
    if (!ok)
        return std::nullopt;
    return year;
}

} // namespace quendal::ui
