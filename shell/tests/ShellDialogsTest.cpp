/*
 * Widget tests for the shell's dialogs: the PostgreSQL connection dialog, the workstation's
 * organisation and laboratory dialogs, the station code change and date-field correction. One
 * schema database serves the whole suite. Before each test, DialogsTest empties the configuration,
 * organisation and plant tables, inserts three organisations and two plants, connects the data
 * module, and points the ini and PGPASSFILE into a temporary folder. Choosing or editing an
 * organisation goes through organisationWindows, replaced here by a chooser and an editor.
 * Messages and confirmations go to ScriptedPrompts, so tests read what was shown and script the
 * answers.
 */
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Secrets.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "shell/ui/ConfigurationDialogs.h"
#include "shell/ui/ConnectionDialog.h"
#include "shell/ui/PlantDialogs.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedEdit.h"

#include "platform/db/SqlText.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    // The database outlives each test, so SetUp must clear every row the tests rely on.
    static void SetUpTestSuite() { s_db = std::make_unique<schematest::SchemaDatabase>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        for (const char* t : {"T_CONFIGURATION", "L_INTERVENANT", "T_STEP"})
            c().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // Organisation 7 is complete, 8 has no street and 9 has no town; tests pick among them to
        // reach each check.
        c().exec(QStringLiteral(
            "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, RUE, CODE_POSTAL, VILLE) VALUES"
            " (7, 'Syndicat d''assainissement', '1 rue de l''Église', '33000', 'Bordeaux'),"
            " (8, 'Laboratoire départemental', NULL, '33700', 'Mérignac'), (9, 'Sans ville', NULL, '33000', NULL)"));
        // Plant A starts with laboratory 1 and plant B with none.
        c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_CODE_LABO) VALUES ('A', 1), ('B', NULL)"));
        module.connect(c().params());
        globals() = Globals{};
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
        qputenv("PGPASSFILE", dir.filePath(QStringLiteral("pgpass")).toLocal8Bit());
        // The chooser returns nextChoice as it stands when called, so a test sets it just before
        // clicking. The editor records the code it was given and reports success.
        organisationWindows() = OrganisationWindows{[this](QWidget*, int) { return nextChoice; },
                                                    [this](QWidget*, int code) {
                                                        edited.append(code);
                                                        return true;
                                                    }};
    }
    void TearDown() override
    {
        qunsetenv("PGPASSFILE");
    }
    static db::Connection& c() { return s_db->conn(); }

    static std::unique_ptr<schematest::SchemaDatabase> s_db;
    testsupport::ConnectedModule module;
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    // Declared after prompts, so the scope is destroyed before the prompts it installed.
    ui::PromptsScope scope{prompts};
    std::optional<int> nextChoice;
    QList<int> edited;
};

std::unique_ptr<schematest::SchemaDatabase> DialogsTest::s_db;

} // namespace

TEST_F(DialogsTest, ConnectionDialogChecksItsFieldsInOrder)
{
    // Built with a server, a port that is not a number, a user, no password and a database name.
    TFicheConnectionPostGreSQL d(nullptr, QStringLiteral("srv"), QStringLiteral("pas un port"), QStringLiteral("u"),
                                 QString(), QStringLiteral("base"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Paramètres de connexion à PostgreSQL"));
    // The unreadable port is replaced by 5432, shown with a no-break space as the thousands
    // separator.
    EXPECT_EQ(d.Port->text(), QStringLiteral("5\u00A0432"));
    d.show();
    // With a server but no password, the password is what gets refused, and the dialog stays
    // unaccepted.
    d.BoutonValiderClick();
    EXPECT_EQ(prompts.messages(), QStringList{"Veuillez renseigner un mot de passe pour l'accès à PostgreSQL."});
    EXPECT_EQ(d.result(), 0);
    d.Server->clear();
    // The server is checked before the password: with both empty, the message names the server.
    d.BoutonValiderClick();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Veuillez renseigner un nom de serveur pour PostgreSQL."));
    d.Server->setText(QStringLiteral("srv"));
    d.Password->setText(QStringLiteral("x"));
    d.BoutonValiderClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(DialogsTest, ConnectionDialogListsAndCreatesDatabases)
{
    const db::ConnectionParams p = c().params();
    // The process id keeps the name apart from other runs on the same server. The mixed case
    // checks that the database is created under the lower-case name.
    const QString name = QStringLiteral("Suivi%1").arg(QCoreApplication::applicationPid());
    globals().aServer = p.server;
    globals().aPort = QString::number(p.port);
    globals().aUserName = p.user;
    globals().aDatabase = name;
    // A zero-delay timer fires from the event loop of the modal dialog that SelectDatabaseParams
    // opens, so this body runs while that dialog is shown.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFicheConnectionPostGreSQL*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Password->setText(QStringLiteral("secret"));
        // Refreshing lists the server's databases, without template1, and keeps the typed name in
        // the box.
        d->BoutonRefreshClick();
        QStringList listed;
        for (int i = 0; i < d->Database->count(); ++i)
            listed.append(d->Database->itemText(i));
        EXPECT_TRUE(listed.contains(QStringLiteral("postgres")));
        EXPECT_FALSE(listed.contains(QStringLiteral("template1")));
        EXPECT_EQ(d->Database->currentText(), name); // the typed name stays
        // Nothing else closes the dialog here, so creating the database must also accept it for
        // the call below to return true.
        d->BoutonCreationClick();
    });
    EXPECT_TRUE(SelectDatabaseParams());
    const QString created = name.toLower();
    EXPECT_EQ(globals().aDatabase, created);
    // The created name is saved in the ini, while the password is kept out of the ini and goes to
    // the password file under server, port, database and user.
    EXPECT_EQ(IniFile(globals()._Ini).readString("PATH", "DATABASE"), created);
    EXPECT_FALSE(IniFile(globals()._Ini).hasKey("PATH", "PASSOWRD"));
    EXPECT_EQ(storedDatabasePassword(p.server, QString::number(p.port), created, p.user), QStringLiteral("secret"));
    EXPECT_TRUE(c().listDatabases().contains(created));
    // Created with the French collation.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT daticulocale FROM pg_database WHERE datname = :N"), {{"N", created}})
                  .toString(),
              QStringLiteral("fr-FR"));
    // Dropped so the test leaves the server's databases as it found them.
    c().exec(QStringLiteral("DROP DATABASE ") + db::quoteIdentifier(created));

    // Cancelled: nothing written.
    QFile::remove(globals()._Ini);
    // Closing the dialog counts as cancelling: false is returned and no ini file is created.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(SelectDatabaseParams());
    EXPECT_FALSE(QFile::exists(globals()._Ini));
}

TEST_F(DialogsTest, OrganisationDialogOnANewDatabase)
{
    TFicheConfiguration d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuration du poste de travail"));
    // No signature written in advance: the word only shows in grey.
    EXPECT_TRUE(d.Signature->toPlainText().isEmpty());
    EXPECT_EQ(d.Signature->placeholderText(), QStringLiteral("Signature"));
    // Tag is -1 while no organisation is configured.
    EXPECT_EQ(d.Tag(), -1);
    // With no organisation yet, OK asks for a name first, and the info button asks for an
    // organisation to be chosen.
    d.BoutonOkClick();
    EXPECT_EQ(prompts.messages(), QStringList{"Veuillez saisir un nom pour pouvoir valider"});
    d.BoutonInfoOrgClick();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Veuillez sélectionner un organisme !"));

    // Choosing 7 fills the fields from L_INTERVENANT, with the doubled quotes of the SQL read back
    // as single ones.
    nextChoice = 7;
    d.BoutonOrgClick();
    EXPECT_EQ(d.Nom->text(), QStringLiteral("Syndicat d'assainissement"));
    EXPECT_EQ(d.Rue->text(), QStringLiteral("1 rue de l'Église"));
    d.show();
    // The organisation's texts read from their start, its name whole.
    for (const QLineEdit* e : d.findChildren<QLineEdit*>())
        EXPECT_EQ(e->cursorPosition(), 0) << e->text().toStdString();
    // The name field is at least 4 pixels wider than its whole text, and its tooltip repeats the
    // text.
    EXPECT_GE(d.Nom->contentsRect().width(), d.Nom->fontMetrics().horizontalAdvance(d.Nom->text()) + 4);
    EXPECT_EQ(d.Nom->toolTip(), d.Nom->text());
    // An organisation chosen, no signature written: refused.
    d.BoutonOkClick();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Veuillez saisir une signature pour pouvoir valider"));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // A refused validation writes nothing to T_CONFIGURATION.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_CONFIGURATION WHERE TYPE_CONFIG = 'S'")).toString(), QStringLiteral("0"));
    d.Signature->setFocus();
    // The typed | is dropped, which leaves two spaces between the words.
    QTest::keyClicks(d.Signature, QStringLiteral("Le | maire"));
    EXPECT_EQ(d.Signature->toPlainText(), QStringLiteral("Le  maire"));
    // Once an organisation is chosen, the info button opens the editor on its code.
    d.BoutonInfoOrgClick();
    EXPECT_EQ(edited, QList<int>{7});
    d.BoutonOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SIGNATURE FROM T_CONFIGURATION WHERE TYPE_CONFIG = 'S' AND CODE_INTERVENANT = 7")).toString(),
              QStringLiteral("Le  maire"));
}

TEST_F(DialogsTest, OrganisationWithoutTownIsRefusedAndAFailedSaveSaysSo)
{
    c().exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, SIGNATURE, TYPE_CONFIG) VALUES (7, 'ancienne', 'S')"));
    TFicheConfiguration d(nullptr);
    // The existing S row makes the dialog start on organisation 7 with that row's signature.
    EXPECT_EQ(d.Tag(), 7);
    EXPECT_EQ(d.Signature->toPlainText(), QStringLiteral("ancienne"));
    nextChoice = 9;
    d.BoutonOrgClick();
    d.BoutonOkClick();
    // Organisation 9 has no town, so validation stops before any save.
    EXPECT_EQ(prompts.messages(), QStringList{"Veuillez saisir une ville pour pouvoir valider"});

    nextChoice = 8;
    d.BoutonOrgClick();
    // The constraint makes saving organisation 8 fail inside BoutonOkClick; it is dropped at once
    // so the following statements and tests are not affected.
    c().exec(QStringLiteral("ALTER TABLE T_CONFIGURATION ADD CONSTRAINT refus CHECK (CODE_INTERVENANT <> 8)"));
    d.BoutonOkClick();
    c().exec(QStringLiteral("ALTER TABLE T_CONFIGURATION DROP CONSTRAINT refus"));
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Erreur d'enregistrement"));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // The failed save left the former row whole.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SIGNATURE FROM T_CONFIGURATION WHERE TYPE_CONFIG = 'S'")).toString(),
              QStringLiteral("ancienne"));
}

TEST_F(DialogsTest, LaboratoryForEveryPlantOnRequest)
{
    c().exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, SIGNATURE, TYPE_CONFIG) VALUES (7, 'x', 'S')"));
    {
        TFicheLaboratoire d(nullptr);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Laboratoire du poste de travail"));
        // Tag stays -1 even though an S row names organisation 7, since the laboratory is read
        // from its own configuration row.
        EXPECT_EQ(d.Tag(), -1); // the own organisation is not the laboratory
        nextChoice = 8;
        d.BoutonOrgClick();
        // Answering yes asks for the laboratory to be set on every plant as well.
        prompts.replyConfirm(true);
        d.BoutonOkClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Both plants, the one that had no laboratory included, now point at 8.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_STEP WHERE S_CODE_LABO = 8")).toInt(), 2);
    // A new dialog reads the saved laboratory back.
    TFicheLaboratoire again(nullptr);
    EXPECT_EQ(again.Nom->text(), QStringLiteral("Laboratoire départemental"));
}

TEST_F(DialogsTest, LaboratoryThatCannotBeSetForThePlantsSaysSo)
{
    // Plant B refuses laboratory 8, so updating the plants fails.
    c().exec(QStringLiteral("ALTER TABLE T_STEP ADD CONSTRAINT refus CHECK (S_ID <> 'B' OR S_CODE_LABO <> 8)"));
    {
        TFicheLaboratoire d(nullptr);
        nextChoice = 8;
        d.BoutonOrgClick();
        prompts.replyConfirm(true);
        d.BoutonOkClick();
        EXPECT_EQ(d.result(), QDialog::Accepted); // the workstation's laboratory is saved
    }
    c().exec(QStringLiteral("ALTER TABLE T_STEP DROP CONSTRAINT refus"));
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral(
        "Le laboratoire n'a pas pu être défini pour les stations d'épuration, qui gardent le leur : ")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("refus"))) << errors[0].toStdString(); // the server's message
    // Plant A was not changed either, so the plants are updated all together or not at all, while
    // the workstation's L row still names 8.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_STEP WHERE S_CODE_LABO = 8")).toInt(), 0);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT CODE_INTERVENANT FROM T_CONFIGURATION WHERE TYPE_CONFIG = 'L'")).toInt(), 8);
}

TEST_F(DialogsTest, AFailedCodeChangeSaysSoAndKeepsTheOldCode)
{
    // The plant row refuses its new code.
    c().exec(QStringLiteral("ALTER TABLE T_STEP ADD CONSTRAINT refus CHECK (S_ID <> 'NOUVEAU')"));
    // A T_REJET row points at plant A, to check that it keeps the old code when the change fails.
    c().exec(QStringLiteral("INSERT INTO T_REJET (S_ID) VALUES ('A')"));
    prompts.replyConfirm(true);
    // Polls every 10 ms until the change-code dialog opened by ChangeCodeStation is the active
    // modal window, then stops and deletes itself.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* d = qobject_cast<TFicheChangeCode*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            d->Code->setText(QStringLiteral("NOUVEAU"));
            d->BoutonOkClick();
        }
    });
    timer->start(10);
    const QString code = ChangeCodeStation(nullptr, QStringLiteral("A"));
    c().exec(QStringLiteral("ALTER TABLE T_STEP DROP CONSTRAINT refus"));
    // On failure ChangeCodeStation returns the old code.
    EXPECT_EQ(code, QStringLiteral("A"));
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("n'a pas pu être changé"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("refus"))) << errors[0].toStdString(); // the server's message
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM T_STEP WHERE S_ID = 'A'")).toInt(), 1);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_ID FROM T_REJET")).toString(), QStringLiteral("A"));
    // SetUp does not empty T_REJET, so the row is removed here.
    c().exec(QStringLiteral("DELETE FROM T_REJET"));
}

TEST_F(DialogsTest, DateFieldsAreCorrectedOnExit)
{
    TEnhancedEdit edit;
    edit.setText(QStringLiteral("2024"));
    // Leaving the field completes a bare year to its 1 January.
    CorrectDateExit(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("01/01/2024"));
}

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds a widget. It is built before
    // InitGoogleTest so that Qt takes its own options out of argv first.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
