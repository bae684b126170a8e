/*
 * Drives the shell's small windows through real Qt widgets and key events: the database chooser,
 * the administrator and local password prompts, the INI viewer, the office-suite chooser and the
 * error box. Each test starts from a fresh Globals whose INI path points into a temporary folder,
 * so whatever a window reads or writes lands there. Messages, warnings and beeps the windows raise
 * are collected by a ScriptedPrompts object instead of being shown, and the tests read them back
 * in order. main builds the QApplication before any test runs, because every widget and the
 * clipboard need it.
 */
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/ui/FicheIni.h"
#include "shell/ui/Protection.h"
#include "shell/ui/SelectSuite.h"
#include "shell/ui/SelectionInstance.h"
#include "shell/ui/WindowServices.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

class ShellWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first matters: a test that changed Suite or DoOpenOffice would otherwise carry
        // that state into the next one.
        globals() = Globals{};
        // Only the path is set here; the file exists once a test writes to it, so the windows read
        // exactly what the test wrote.
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    }
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    // Declared after prompts, so it is built after it and destroyed before it; the windows'
    // messages reach prompts only while this scope lives.
    ui::PromptsScope scope{prompts};
};

// Types into the prompt's edit and presses Enter.
void typeAndEnter(TFicheProtection& p, const QString& text)
{
    // keyClicks sends one key event per character, so the edit's length limit applies just as it
    // would to a user typing.
    QTest::keyClicks(p.SaisieMotDePasse, text);
    QTest::keyClick(p.SaisieMotDePasse, Qt::Key_Return);
}

} // namespace

TEST_F(ShellWindows, InstanceChooserListsAndReturnsTheChosenLine)
{
    IniFile ini(globals()._Ini);
    // Two sections give two lines; the second section has no DATABASE key, so its line shows the
    // placeholder name numbered 1, after PATH1.
    ini.writeString("PATH", "SERVER", "srv1");
    ini.writeString("PATH", "DATABASE", "base1");
    ini.writeString("PATH1", "SERVER", "srv2");
    TFicheSelectionInstance chooser(nullptr, globals()._Ini);
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Sélection de la base de données à utiliser"));
    ASSERT_EQ(chooser.ListeInstance->count(), 2);
    EXPECT_EQ(chooser.ListeInstance->itemText(1), QStringLiteral("[srv2].[Pas de nom de base de données (n°1)]"));
    // The first line is preselected and the validate button is the default, so Enter alone
    // confirms it.
    EXPECT_EQ(chooser.ListeInstance->currentIndex(), 0);
    EXPECT_TRUE(chooser.BoutonValider->isDefault());
}

TEST_F(ShellWindows, AdministratorPromptAcceptsRefusesAndCancels)
{
    {
        TFicheProtectionSuper p(nullptr);
        p.show();
        // A wrong-case entry is refused: one warning, the field cleared, and result() still 0
        // because the dialog stays open for another try.
        typeAndEnter(p, QStringLiteral("kelo'var"));
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Mot de passe incorrect !"});
        EXPECT_TRUE(p.SaisieMotDePasse->text().isEmpty());
        EXPECT_EQ(p.result(), 0);
        // The same letters in the expected case are accepted.
        typeAndEnter(p, QStringLiteral("Kelo'Var"));
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    {
        TFicheProtectionSuper p(nullptr);
        p.show();
        QTest::keyClick(p.SaisieMotDePasse, Qt::Key_Return); // empty entry: cancel, no message
        EXPECT_EQ(p.result(), QDialog::Rejected);
        // prompts keeps collecting across the blocks, so a count of 1 means only the earlier
        // warning, and nothing from the empty entry.
        EXPECT_EQ(prompts.messages().size(), 1);
    }
    {
        TFicheProtectionSuper p(nullptr);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Administration"));
        // 18 characters are typed and 15 are kept, so the edit caps its input at 15 characters.
        QTest::keyClicks(p.SaisieMotDePasse, QStringLiteral("0123456789abcdefgh"));
        EXPECT_EQ(p.SaisieMotDePasse->text().size(), 15);
        EXPECT_EQ(p.SaisieMotDePasse->echoMode(), QLineEdit::Password);
    }
}

TEST_F(ShellWindows, LocalPromptTakesTheCodeInAnyCase)
{
    TFicheProtectionLocal p(nullptr);
    p.show();
    // The lowercase entry is accepted.
    typeAndEnter(p, QStringLiteral("rzkq"));
    EXPECT_EQ(p.result(), QDialog::Accepted);
    TFicheProtectionLocal q(nullptr);
    q.show();
    // Escape rejects at once, with no password check.
    QTest::keyClick(q.SaisieMotDePasse, Qt::Key_Escape);
    EXPECT_EQ(q.result(), QDialog::Rejected);
}

TEST_F(ShellWindows, IniViewShowsTheFileTrimmed)
{
    // The spaces around the value show what the view trims and what it keeps.
    IniFile(globals()._Ini).writeString("PATH", "SERVER", "  srv  ");
    TFicheIni view(nullptr);
    EXPECT_TRUE(view.windowTitle().startsWith(QStringLiteral("Fichier de configuration /")));
    EXPECT_TRUE(view.XmlErreur->isReadOnly());
    const QStringList lines = view.XmlErreur->toPlainText().split(QLatin1Char('\n'));
    // The view shows a first line, an empty line, then the section and its key; the next test
    // skips those first two lines.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("[PATH]"));
    EXPECT_EQ(lines[3], QStringLiteral("SERVER=  srv")); // the line is trimmed, not the value
    // Copying puts exactly the shown text on the clipboard.
    view.BoutonCopier->click();
    EXPECT_EQ(QApplication::clipboard()->text(), view.XmlErreur->toPlainText());
}

TEST_F(ShellWindows, IniViewMasksEveryPassword)
{
    QFile file(globals()._Ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Raw bytes with CRLF line ends cover a misspelled key, a padded key, a padded section name,
    // an empty value and a commented line.
    file.write("[PATH]\r\nSERVER=srv\r\nPASSOWRD=KaLbMc\r\nUSERNAME=quendal\r\n"
               "[PATH1]\r\n  pwd = secret1\r\n"
               "[ password ]\r\nADMIN=sel$empreinte\r\nLOCAL=code2\r\nVIDE=\r\n; ADMIN=commentaire\r\n"
               "[OFFICE]\r\nMotDePasse=secret3\r\nDB_PASSWORD=secret4\r\nSUITE=MS\r\n");
    file.close();
    TFicheIni view(nullptr);
    // mid(2) drops the same two leading lines the previous test checked.
    const QStringList lines = view.XmlErreur->toPlainText().split(QLatin1Char('\n')).mid(2);
    // Password-like keys are masked in any section, and every non-empty value in the password
    // section is masked; everything after '=' is replaced, so the padded key keeps "pwd =". Empty
    // values and comment lines stay as they are.
    EXPECT_EQ(lines, (QStringList{"[PATH]", "SERVER=srv", "PASSOWRD=********", "USERNAME=quendal",
                                  "[PATH1]", "pwd =********",
                                  "[ password ]", "ADMIN=********", "LOCAL=********", "VIDE=", "; ADMIN=commentaire",
                                  "[OFFICE]", "MotDePasse=********", "DB_PASSWORD=********", "SUITE=MS"}));
    view.BoutonCopier->click();
    const QString copied = QApplication::clipboard()->text();
    // The copied text, not only the view, must hold none of the values.
    for (const char* secret : {"KaLbMc", "secret1", "empreinte", "code2", "secret3", "secret4"})
        EXPECT_FALSE(copied.contains(QLatin1String(secret))) << secret;
}

TEST_F(ShellWindows, SuiteChoiceWrittenOnFirstRun)
{
    struct Case {
        int click; // -1: closed without a choice
        bool openOffice;
        const char* written;
    };
    // Closing without a choice ends the same way as choosing the second button: OPEN is written
    // and DoOpenOffice is set.
    for (const Case c : {Case{0, false, "MS"}, Case{1, true, "OPEN"}, Case{-1, true, "OPEN"}}) {
        globals().Suite.clear();
        // SelectSuiteWithWindow blocks in the dialog's own event loop, so the test acts on the
        // window through a zero-delay timer. The timer fires once that loop runs and the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [c] {
            auto* w = qobject_cast<TFicheSelectSuite*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Sélection"));
            const auto buttons = w->findChildren<QRadioButton*>();
            ASSERT_EQ(buttons.size(), 2);
            EXPECT_EQ(buttons[0]->text(), QStringLiteral("Microsoft Office non-installé"));
            // Neither button is preselected, so closing without a click really leaves no choice.
            EXPECT_FALSE(buttons[0]->isChecked() || buttons[1]->isChecked());
            if (c.click >= 0)
                buttons[c.click]->click();
            w->close();
        });
        SelectSuiteWithWindow(nullptr);
        EXPECT_EQ(globals().DoOpenOffice, c.openOffice);
        // The choice is stored in the INI file under PATH/OFFICE.
        EXPECT_EQ(IniFile(globals()._Ini).readString("PATH", "OFFICE"), QString::fromLatin1(c.written));
    }
    // A stored choice: no window.
    globals().Suite = QStringLiteral("MS");
    // With Suite already set, no timer is queued; if the window opened anyway, nothing would close
    // it and the test would hang.
    SelectSuiteWithWindow(nullptr);
    EXPECT_FALSE(globals().DoOpenOffice);
}

TEST_F(ShellWindows, ErrorBoxBeepsWarnsAndFocuses)
{
    QWidget window;
    auto* a = new QLineEdit(&window);
    auto* b = new QLineEdit(&window);
    window.show();
    // Focus moves only inside an active window, so the test waits until the window is active
    // before checking focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // a holds focus first, so b having focus afterwards shows that the call moved it.
    a->setFocus();
    ShowErrorAndFocus(QStringLiteral("Veuillez renseigner un nom de serveur pour PostgreSQL."), b);
    // The beep is recorded before the warning.
    EXPECT_EQ(prompts.events().first().kind, ui::ScriptedPrompts::Event::Kind::Beep);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Veuillez renseigner un nom de serveur pour PostgreSQL."});
    EXPECT_TRUE(b->hasFocus());
}

int main(int argc, char** argv)
{
    // Built before InitGoogleTest and before any test runs, since the widgets and the clipboard
    // need an application object.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
