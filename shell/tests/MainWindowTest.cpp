/*
 * Tests the main window that lists treatment plants, against a schema database shared by the
 * suite, with rows, globals and the window registry reset for every test. Commands that open other
 * windows go through callbacks in the registry, which the tests replace or record, so they can
 * check which plant and page a command opens and when buttons and menu items are enabled. Modal
 * dialogs are driven by whenShown, which acts on a dialog once it is up, and every prompt goes to
 * ScriptedPrompts instead of the screen. The cases also cover lost connections, filters, saved
 * column layouts, folder launches, imports that add plants, and parametrisation imports with their
 * logs and locks.
 */
#include "exchange/parametrisation/core/ReadParametrage.h"
#include "platform/db/Query.h"
#include "platform/system/HeldFile.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "shell/testsupport/OtherCopy.h"
#include "shell/ui/PlantDialogs.h"
#include "shell/ui/Principale.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"
#include "toolkit/ui/FiltrerUni.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // One schema database serves every test in the suite, so SetUp clears the tables it depends on
    // rather than recreating them.
    static void SetUpTestSuite() { s_db = std::make_unique<schematest::SchemaDatabase>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        // T_GEST_STEP is cleared along with the others, so a plant lock left by one test cannot
        // disable commands in the next.
        for (const char* t : {"T_STEP", "L_COMMUNES", "L_AGENCES", "L_INTERVENANT", "T_GEST_STEP", "T_OBLIG_L"})
            c().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        c().exec(QStringLiteral("INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('05', 'Adour-Garonne', 'AG')"));
        c().exec(QStringLiteral("INSERT INTO L_COMMUNES (NUMERO, NOMMIN, DEP, BASSIN) VALUES"
                                " ('33063', 'BORDEAUX', '33', '05'), ('99999', 'SANS BASSIN', '99', 'ZZ')"));
        c().exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (1, 'Métropole')"));
        // Four plants in all: two in Bordeaux, whose basin 05 has an agency; X1 in commune 99999,
        // whose basin ZZ has none; and X2 with commune 00000, which has no row in L_COMMUNES.
        // Sorted by name, the rows are V002, V001, X1, X2.
        c().exec(QStringLiteral(
            "INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_CAP_EH, S_CODE_INTERVENANT_MO) VALUES"
            " ('0433063V001', 'Louis Fargue', '33063', 1200000, 1), ('0433063V002', 'Clos de Hilde', '33063', 400000, NULL),"
            " ('X1', 'Sans bassin', '99999', 10, NULL), ('X2', 'Sans commune', '00000', 10, NULL)"));
        module.connect(c().params());
        // Resetting the globals clears AdministratorMode and _Admin2. ExeFolder and the ini file
        // point into the temporary folder, so saved layouts such as AS_List.dat land there and are
        // removed with it.
        globals() = Globals{};
        globals().ExeFolder = dir.path() + QLatin1Char('/');
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
        windows() = WindowRegistry{};
        // Records each opened card as "code:page" instead of opening a window, so tests can
        // compare the list of calls.
        windows().plantCard = [this](QWidget*, const QString& code, int page) {
            cards.append(QStringLiteral("%1:%2").arg(code).arg(page));
        };
    }
    void TearDown() override
    {
        // Clears the callbacks that capture this fixture or test locals, so none of them outlive
        // the test.
        windows() = WindowRegistry{};
    }
    static db::Connection& c() { return s_db->conn(); }

    static std::unique_ptr<schematest::SchemaDatabase> s_db;
    testsupport::ConnectedModule module;
    QTemporaryDir dir;
    QStringList cards;
    ui::ScriptedPrompts prompts;
    // Declared after prompts, so the scope is built after it and destroyed before it, and the
    // program's prompts go to the script for the whole test.
    ui::PromptsScope scope{prompts};
};

std::unique_ptr<schematest::SchemaDatabase> MainWindowTest::s_db;

// Runs `act` on the modal dialog of type T as soon as it is shown.
template <typename T, typename F>
void whenShown(F act)
{
    // The timer sits on the heap and polls every 5 ms. It must be started before the command that
    // runs the dialog's modal loop, because its ticks fire inside that loop. It stops and is
    // scheduled for deletion before calling act, so act runs once even if act itself opens more
    // dialogs.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start(5);
}

} // namespace

TEST_F(MainWindowTest, ListsEveryPlantWithItsCommuneAndBasinWhenKnown)
{
    TFichePrincipale w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Autosurveillance des stations d'épuration"));
    EXPECT_EQ(w.TitreGrille->text(), QStringLiteral("LISTE DES STATIONS D'ÉPURATION (4)"));
    // Rows X1 and X2 stay in the list, which means the commune and basin are joined in without
    // dropping plants that lack them.
    ASSERT_EQ(w.LaRequete->rowCount(), 4);
    // A plant without a commune of a basin (a new plant has the pseudo-commune
    // "00000") stays in the list, its commune and basin empty.
    const int commune = w.LaRequete->fieldIndex("NOMMIN");
    const int basin = w.LaRequete->fieldIndex("AG_CODE");
    EXPECT_EQ(w.LaRequete->value(0, basin).toString(), QStringLiteral("AG"));
    EXPECT_EQ(w.LaRequete->value(2, commune).toString(), QStringLiteral("SANS BASSIN"));
    EXPECT_TRUE(w.LaRequete->value(2, basin).isNull());
    EXPECT_EQ(w.LaRequete->value(3, QStringLiteral("S_ID")).toString(), QStringLiteral("X2"));
    EXPECT_TRUE(w.LaRequete->value(3, commune).isNull());
    // Sorted by name, and the titles of the columns.
    EXPECT_EQ(w.currentPlant(), QStringLiteral("0433063V002"));
    EXPECT_EQ(w.LaRequete->fieldInfo(w.LaRequete->fieldIndex("S_CAP_EH")).displayLabel,
              QStringLiteral("Cap. nominale courante (EH)"));
    EXPECT_EQ(w.LaGrille->Sorted(w.LaRequete->fieldIndex("S_NOM")), 1);
    // Row 1 is Louis Fargue: its capacity 1200000 is shown with no-break spaces between groups of
    // digits.
    EXPECT_EQ(w.LaGrille->model()->data(w.LaGrille->model()->index(1, w.LaRequete->fieldIndex("S_CAP_EH"))).toString(),
              QStringLiteral("1\u00A0200\u00A0000"));
    EXPECT_TRUE(w.BoutonModifieStation->isEnabled());
    // Adding a plant stays disabled while AdministratorMode keeps its reset value.
    EXPECT_FALSE(w.BoutonAjoutStation->isEnabled());
    EXPECT_TRUE(w.BoutonAdmin->isEnabled());
    // Commands whose windows are not there yet are disabled.
    EXPECT_FALSE(w.BoutonOutils->isEnabled());
}

TEST_F(MainWindowTest, OpensThePlantCardAndTheContextMenuFollowsTheLocks)
{
    TFichePrincipale w;
    // The entry button opens page 7 of the current plant's card, while Return in the grid opens
    // page 0.
    w.BoutonSaisie->click();
    EXPECT_EQ(cards, QStringList{"0433063V002:7"});
    QTest::keyClick(w.LaGrille, Qt::Key_Return);
    EXPECT_EQ(cards.last(), QStringLiteral("0433063V002:0"));

    w.updateContextMenu();
    EXPECT_TRUE(w.MenuModifier->isEnabled());
    EXPECT_FALSE(w.MenuSupprimer->isEnabled()); // not in administrator mode
    globals().AdministratorMode = true;
    // The delete and code-change items are enabled only after both steps, and only until another
    // copy locks the plant.
    w.BoutonAdmin->setEnabled(false);
    w.updateContextMenu();
    EXPECT_TRUE(w.MenuSupprimer->isEnabled());
    EXPECT_TRUE(w.MenuChangerSANDRE->isEnabled());
    testsupport::OtherCopy elsewhere(c().params());
    // A lock taken through a separate connection under another name is enough to disable deleting
    // and changing the code of that plant.
    elsewhere.lock(QStringLiteral("0433063V002"), QStringLiteral("AUTRE"));
    w.updateContextMenu();
    EXPECT_FALSE(w.MenuSupprimer->isEnabled());
    EXPECT_FALSE(w.MenuChangerSANDRE->isEnabled());
}

TEST_F(MainWindowTest, FiltersTheListAndKeepsTheFilterWhenSorting)
{
    TFichePrincipale w;
    // Registered before the trigger, because the filter dialog is modal and the trigger returns
    // only after OK. "louis" finds "Louis Fargue", so the match ignores case.
    whenShown<TFicheFiltrerUni>([](TFicheFiltrerUni* f) {
        f->FieldsList[0]->setCurrentIndex(f->FieldsList[0]->findText(QStringLiteral("Nom station")));
        f->OperatorsList[0]->setCurrentIndex(f->OperatorsList[0]->findText(QStringLiteral("Commence par")));
        f->CenterValues[0]->setText(QStringLiteral("louis"));
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
    });
    w.updateContextMenu();
    ASSERT_TRUE(w.MenuFiltrer->isEnabled());
    w.MenuFiltrer->trigger();
    ASSERT_EQ(w.LaRequete->rowCount(), 1);
    EXPECT_EQ(w.currentPlant(), QStringLiteral("0433063V001"));
    EXPECT_EQ(w.TitreGrille->text(), QStringLiteral("LISTE DES STATIONS D'ÉPURATION (1)"));
    // Sorting by clicking a column title keeps the filter: still one row.
    emit w.LaGrille->titleClicked(w.LaRequete->fieldIndex("DEP"));
    EXPECT_EQ(w.LaRequete->rowCount(), 1);
    // The default command drops the filter and brings back all four plants.
    w.MenuDefaut->trigger();
    EXPECT_EQ(w.LaRequete->rowCount(), 4);
}

TEST_F(MainWindowTest, SavesAndRestoresItsColumnLayout)
{
    {
        // The first window is closed and destroyed before the second is built, and closing it
        // writes AS_List.dat in the temporary ExeFolder.
        TFichePrincipale w;
        w.LaGrille->horizontalHeader()->moveSection(1, 4);
        w.LaGrille->setColumnWidth(2, 333);
        w.close();
    }
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("AS_List.dat"))));
    TFichePrincipale again;
    EXPECT_EQ(again.LaGrille->horizontalHeader()->visualIndex(1), 4);
    EXPECT_EQ(again.LaGrille->columnWidth(2), 333);
}

// The plant's code is read whole, however long (a SANDRE code has 12
// characters).
TEST_F(MainWindowTest, ThePlantCodeColumnShowsWholeCodes)
{
    // The code is 12 characters long, longer than the Bordeaux codes already in the list.
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('060921231001', 'Dijon', '00000')"));
    TFichePrincipale w;
    const int column = w.LaRequete->fieldIndex(QStringLiteral("S_ID"));
    const int code = w.LaGrille->fontMetrics().horizontalAdvance(QStringLiteral("060921231001"));
    EXPECT_GT(w.LaGrille->columnWidth(column), code);
    // At the window's own size as on a larger screen, the codes and every
    // title read whole.
    for (const QSize size : {w.minimumSize(), QSize(1280, 1024)}) {
        w.resize(size);
        w.show();
        QApplication::processEvents();
        EXPECT_GT(w.LaGrille->columnWidth(column), code + 4) << size.width();
        const QFontMetrics titles = w.LaGrille->horizontalHeader()->fontMetrics();
        for (int c : w.LaGrille->VisibleColumns()) {
            const QString title = w.LaGrille->model()->headerData(c, Qt::Horizontal).toString();
            // Each title gets the column width less a 4-pixel margin, and less 16 more when the
            // column shows a sort mark. Titles may wrap, but the wrapped text must fit both that
            // room and the header's height.
            const int room = w.LaGrille->columnWidth(c) - 4 - (w.LaGrille->Sorted(c) != 0 ? 16 : 0);
            const QRect drawn = titles.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, title);
            EXPECT_LE(drawn.width(), room) << title.toStdString() << " " << size.width();
            EXPECT_LE(drawn.height(), w.LaGrille->horizontalHeader()->height()) << title.toStdString();
        }
    }
}

TEST_F(MainWindowTest, NewPlantOpensItsCard)
{
    // Adding a plant needs administrator mode.
    globals().AdministratorMode = true;
    TFichePrincipale w;
    // The dialog is validated by calling its handler directly. The new plant's card then opens on
    // page 0, and its row is in T_STEP.
    whenShown<TFicheCreationStep>([](TFicheCreationStep* d) {
        d->CodeSandre->setText(QStringLiteral("0433999V001"));
        d->NomStep->setText(QStringLiteral("Nouvelle"));
        d->BoutonValiderClick();
    });
    w.BoutonAjoutStationClick();
    EXPECT_EQ(cards, QStringList{"0433999V001:0"});
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE S_ID = '0433999V001'")).toString(),
              QStringLiteral("Nouvelle"));
}

TEST_F(MainWindowTest, CodeChangeFromTheContextMenu)
{
    TFichePrincipale w;
    // Answers yes to the confirmation the change asks for.
    prompts.replyConfirm(true);
    whenShown<TFicheChangeCode>([](TFicheChangeCode* d) {
        // The first code belongs to another plant: the error is shown and the dialog stays open
        // for a second try, which succeeds.
        d->Code->setText(QStringLiteral("0433063V001")); // taken
        d->BoutonOkClick();
        d->Code->setText(QStringLiteral("0433063V009"));
        d->BoutonOkClick();
    });
    w.MenuChangerSANDREClick();
    EXPECT_EQ(prompts.messages(), QStringList{"Ce code SANDRE existe déjà pour une autre Station!"});
    // After the change, the list's current plant follows the new code.
    EXPECT_EQ(w.currentPlant(), QStringLiteral("0433063V009"));
}

TEST_F(MainWindowTest, ADroppedConnectionUnderACommandIsShownAndTheWindowStaysUsable)
{
    globals().AdministratorMode = true;
    int toolsRuns = 0;
    windows().tools = [&](QWidget*) {
        dataConnection().scalar(QStringLiteral("SELECT count(*) FROM T_STEP"));
        ++toolsRuns;
    };
    TFichePrincipale w;
    w.show();
    ASSERT_TRUE(w.BoutonOutils->isEnabled());

    // Another session ends this window's connection on the server.
    const int pid = dataConnection().backendPid();
    // The backend is ended through the suite's own connection c(), not the window's, which is the
    // one being cut.
    c().exec(QStringLiteral("SELECT pg_terminate_backend(CAST(:PID AS integer))"), {{QStringLiteral("PID"), pid}});

    // The tools command hides the window, then fails on the lost connection.
    EXPECT_NO_THROW(w.BoutonOutils->click());
    // The callback's query threw before the increment, so the counter stays at 0, and the error
    // reached the user as a single message.
    EXPECT_EQ(toolsRuns, 0);
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Erreur : "))) << errors[0].toStdString();
    // The message carries the server's text about the ended connection after the "Erreur : "
    // prefix.
    EXPECT_TRUE(errors[0].contains(QRegularExpression(QStringLiteral("terminat|connection"))))
        << errors[0].toStdString();
    // The window was hidden for the command, so it must be visible and enabled again after the
    // failure.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());

    // Another command on the dead connection fails the same way.
    prompts.clear();
    EXPECT_NO_THROW(w.BoutonSaisie->click());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error).size(), 1);
    EXPECT_TRUE(cards.isEmpty());

    // Once connected again, the same window works on.
    prompts.clear();
    // Reconnects the module with the same parameters, and the window's commands work again without
    // rebuilding it.
    module.connect(c().params());
    w.BoutonOutils->click();
    EXPECT_EQ(toolsRuns, 1);
    // Reopens the list on the new connection before checking its rows.
    w.reopenList();
    EXPECT_EQ(w.LaRequete->rowCount(), 4);
    w.BoutonSaisie->click();
    EXPECT_EQ(cards, QStringList{"0433063V002:7"});
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainWindowTest, NoWindowClosedWhileItIsHiddenEndsTheProgram)
{
    // The main window hides itself while the tools window is open; a dialog
    // of no window (a message shown when no window is active) closes under
    // it. The program's event loop must go on, and once the tools window is
    // gone the program ends with its last window again.
    globals().AdministratorMode = true;
    bool strayClosed = false;
    windows().tools = [&](QWidget*) {
        // The stray dialog belongs to no window and closes while the main window is hidden.
        QDialog stray;
        stray.show();
        stray.close();
        strayClosed = true;
        QCoreApplication::processEvents();
    };
    TFichePrincipale w;
    w.show();
    // The click runs from inside the event loop that exec starts, and exit(7) ends that loop 50 ms
    // later. A return value of 7 shows the loop was not ended earlier by the stray dialog closing.
    QTimer::singleShot(0, [&] {
        w.BoutonOutils->click();
        QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(strayClosed);
    EXPECT_TRUE(w.isVisible());
    // The quit-on-last-window setting is on again once the tools window is gone.
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(MainWindowTest, PlantCardCommandsFollowItsRegistration)
{
    // Keeps the fixture's recording callback, so each pass can install it or null.
    const auto card = windows().plantCard;
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "card registered" : "no card");
        windows().plantCard = registered ? card : nullptr;
        // _Admin2 is reset on each pass, so the unregistered pass can show that nothing set it.
        globals()._Admin2 = false;
        cards.clear();
        TFichePrincipale w;
        ASSERT_EQ(w.LaRequete->rowCount(), 4);
        w.updateContextMenu();
        EXPECT_EQ(w.BoutonSaisie->isEnabled(), registered);
        EXPECT_EQ(w.BoutonModifieStation->isEnabled(), registered);
        EXPECT_EQ(w.MenuModifier->isEnabled(), registered); // and with it Ctrl+M
        // The other commands of the list do not depend on the card.
        EXPECT_TRUE(w.MenuRechercher->isEnabled());
        EXPECT_TRUE(w.BoutonExporterSandre->isEnabled());

        // Double-click and Enter on a plant open it only when the card is there.
        emit w.LaGrille->doubleClicked(w.LaGrille->model()->index(0, 0));
        QTest::keyClick(w.LaGrille, Qt::Key_Return);
        w.MenuModifier->trigger();
        if (registered) {
            // Double-click, Return and the menu item each open page 0 of the current plant, which
            // gives three identical entries.
            EXPECT_EQ(cards, (QStringList{"0433063V002:0", "0433063V002:0", "0433063V002:0"}));
            EXPECT_TRUE(globals()._Admin2);
        } else {
            EXPECT_TRUE(cards.isEmpty());
            // Nothing was attempted: no plant lock was taken for a card that cannot open.
            EXPECT_FALSE(globals()._Admin2);
        }
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
}

TEST_F(MainWindowTest, FolderViewsSayWhichFolderCouldNotBeOpened)
{
    // The launcher records each folder it is asked to open and, when failure is set, reports that
    // text instead of opening it.
    RecordingDocumentLauncher launcher;
    DocumentLauncherScope launcherScope(launcher);
    TFichePrincipale w;
    struct Case {
        QPushButton* button;
        QString folder;
    };
    const Case cases[] = {
        {w.BoutonVoirExport, GetExportPath()},
        {w.BoutonVoirJournaux, GetJournauxPath()},
        {w.BoutonVoirEtat, GetEtatPath()},
    };
    QStringList asked;
    // Each button is clicked twice: once with the launcher succeeding, which shows no prompt, and
    // once failing. Asked accumulates, because the launcher keeps every request.
    for (const Case& c : cases) {
        launcher.failure.clear();
        prompts.clear();
        c.button->click();
        asked << c.folder;
        EXPECT_EQ(launcher.opened, asked);
        EXPECT_TRUE(prompts.messages().isEmpty());

        launcher.failure = QStringLiteral("xdg-open introuvable");
        c.button->click();
        asked << c.folder;
        EXPECT_EQ(launcher.opened, asked);
        // The warning names the folder and ends with the launcher's own reason in parentheses.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{QStringLiteral("Aucun programme n'a pu ouvrir le dossier %1 : ouvrez-le avec votre "
                                             "gestionnaire de fichiers.\n(xdg-open introuvable)")
                                  .arg(c.folder)});
    }
}

TEST_F(MainWindowTest, ImportJournalButtonOpensTheRegisteredJournal)
{
    {
        // Without an importJournal callback, the button is disabled. This window is destroyed
        // before the callback is registered.
        TFichePrincipale w;
        EXPECT_EQ(w.BoutonJournal->text().simplified(), QStringLiteral("Journal des importations"));
        EXPECT_FALSE(w.BoutonJournal->isEnabled());
    }
    QList<QWidget*> owners;
    windows().importJournal = [&](QWidget* owner) { owners << owner; };
    TFichePrincipale w;
    ASSERT_TRUE(w.BoutonJournal->isEnabled());
    w.BoutonJournal->click();
    // The journal is opened with the main window as its owner.
    EXPECT_EQ(owners, QList<QWidget*>{&w});
}

TEST_F(MainWindowTest, PlantsAnImportCreatedJoinTheList)
{
    // An empty list (a new database), then a plant already listed.
    for (const bool empty : {true, false}) {
        if (empty)
            c().exec(QStringLiteral("DELETE FROM T_STEP"));
        TFichePrincipale w;
        const int before = w.LaRequete->rowCount();
        // The import callback only inserts a row, so a larger row count and locate show the window
        // reloaded its list after the shortcut.
        windows().sandreImport = [](QWidget*) {
            c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('033000000071', "
                                    "'Station importée', '33063')"));
        };
        QShortcut* importKey = nullptr;
        for (QShortcut* shortcut : w.findChildren<QShortcut*>())
            if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F11))
                importKey = shortcut;
        ASSERT_NE(importKey, nullptr);
        // The import has no button here, so the test finds its Ctrl+Alt+Shift+F11 shortcut among
        // the window's children and fires it.
        emit importKey->activated();
        EXPECT_EQ(w.LaRequete->rowCount(), before + 1) << empty;
        EXPECT_TRUE(w.LaRequete->locate({QStringLiteral("S_ID")}, {QStringLiteral("033000000071")})) << empty;
        // Removes the imported plant. After the empty pass, only X1 is put back, so the second
        // pass starts from a single listed plant.
        c().exec(QStringLiteral("DELETE FROM T_STEP WHERE S_ID = '033000000071'"));
        if (empty)
            c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('X1', 'Sans bassin', '99999')"));
    }
}

namespace {

// The main window's parametrisation import, as the program registers it.
class MainWindowImportTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Both callbacks go straight to the parametrisation readers, so the menu runs the real
        // file and folder imports.
        windows().readParametrage = [](QWidget*, const QString& file, QStringList& boxes) {
            return parametrisation::ReadParametrage(file, boxes);
        };
        windows().readParametrageFolder = [](QWidget*, const QString& folder) {
            return parametrisation::ReadParametrageFolder(folder);
        };
    }
    // A parametrisation file at the database's version, plant P9's row then
    // `rows`.
    QString writeFile(const QString& name, const QByteArray& rows)
    {
        // The file carries the latest BASE_VERSION, so it matches the database's version.
        const QByteArray version =
            c().scalar(QStringLiteral("SELECT BASE_VERSION FROM BASE_STATUT ORDER BY ID DESC LIMIT 1")).toString().toUtf8();
        const QString path = dir.filePath(name);
        // Creates missing parent folders, so names such as dossier/p9.xml work.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EXPORT_QUENDAL>\n<BASE_STATUT><DATA><base_version>" + version
                + "</base_version></DATA></BASE_STATUT>\n<T_STEP><DATA><s_id>P9</s_id><s_type>STEP</s_type>"
                  "<s_nom>Importée</s_nom></DATA></T_STEP>\n"
                + rows + "</EXPORT_QUENDAL>\n");
        return path;
    }
    // The name under which the program's connection is seen by the server.
    QString programsName()
    {
        // Looks up the application_name of the module connection's backend in pg_stat_activity.
        return c().scalar(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = :P"),
                          {{QStringLiteral("P"), module.Connection.backendPid()}})
            .toString();
    }
    // Chooses `path` in the next file or folder dialog.
    static void choose(const QString& path)
    {
        whenShown<QFileDialog>([path](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
    }
    static int count(const QString& table, const QString& where = QStringLiteral("TRUE"))
    {
        // Table and condition are pasted into the SQL, so callers pass only fixed text.
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // Returns empty bytes when the file cannot be opened, for example a log not yet written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs the import of a file (or of a folder) from the window's menu.
    static void import(TFichePrincipale& w, bool folder)
    {
        // The first action of the import menu reads a file, and the second reads a folder.
        w.MenuImportation->actions().at(folder ? 1 : 0)->trigger();
    }
};

} // namespace

// The boxes that end a file's import come once the import has let go of the
// file's plants and the window of the database's exclusive use: while each
// is up, another copy of the program could start and open these plants.
TEST_F(MainWindowImportTest, TheBoxesOfAFileComeOnceTheExclusiveUseHasEnded)
{
    const QString file = writeFile(QStringLiteral("p9.xml"),
                                   "<T_HIST_STEP><DATA><s_id>P9</s_id><annee_validite>2015</annee_validite>"
                                   "<s_debit_n>1250.5</s_debit_n></DATA></T_HIST_STEP>\n");
    TFichePrincipale w;
    QStringList seen;
    // Runs while each message is on screen, recording the connection's application name and the
    // number of plant locks at that moment.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
        if (e.kind == ui::ScriptedPrompts::Event::Kind::Message)
            seen.append(QStringLiteral("%1, %2 verrou(s)").arg(programsName()).arg(count(QStringLiteral("T_GEST_STEP"))));
    };
    choose(file);
    import(w, false);
    prompts.whileShown = nullptr;

    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{QStringLiteral("Erreur de lecture du fichier XML (T_HIST_STEP, ligne 5, s_debit_n : « 1250.5 » "
                                          "n'est pas un nombre décimal)"),
                           QStringLiteral("Fichier p9.xml : importation annulée, la base de données est inchangée.")}));
    // Both messages saw the program's usual connection name and zero locks, so the exclusive use
    // and the plants were released before any box appeared.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QUENDAL, 0 verrou(s)"), QStringLiteral("QUENDAL, 0 verrou(s)")}));
    // Each after a beep, as before.
    using Kind = ui::ScriptedPrompts::Event::Kind;
    QList<Kind> kinds;
    for (const auto& e : prompts.events())
        if (e.kind == Kind::Beep || e.kind == Kind::Message)
            kinds.append(e.kind);
    // Every message follows its own beep, and P9 was not imported.
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Beep, Kind::Message, Kind::Beep, Kind::Message}));
    EXPECT_EQ(count(QStringLiteral("T_STEP"), QStringLiteral("S_ID = 'P9'")), 0);
}

// A folder run writes its block after what the folder's log holds, or, while
// another run holds that log, in a log apart: its last message names the log
// it wrote.
TEST_F(MainWindowImportTest, AFolderRunNamesTheLogItWrote)
{
    const QString folder = dir.filePath(QStringLiteral("dossier"));
    // P9 exists: the folder run deletes it first, and says so.
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('P9', 'Ancienne', '33063')"));
    // Empty rows: the file holds only the version and P9's row.
    writeFile(QStringLiteral("dossier/p9.xml"), {});
    const QString log = QDir(folder).filePath(QStringLiteral("Import.log"));
    QFile former(log);
    ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    former.write("Bloc d'une autre importation\r\n");
    former.close();

    for (const bool held : {false, true}) {
        prompts.clear();
        const QByteArray was = bytesOf(log);
        system::HeldFile other;
        if (held) {
            // Another holder keeps Import.log, so this run must write Import_2.log beside it.
            ASSERT_EQ(other.claim(log), system::HeldFile::Claim::Held);
        }
        TFichePrincipale w;
        choose(folder);
        import(w, true);
        // A held log is left untouched, while a free one gets the new block after its old content
        // and a CRLF.
        const QString written = held ? QDir(folder).filePath(QStringLiteral("Import_2.log")) : log;
        EXPECT_EQ(prompts.messages(),
                  QStringList{QStringLiteral("Importation terminée. Des messages ont été écrits dans le fichier « %1 ».")
                                  .arg(QDir::toNativeSeparators(written))})
            << held;
        const QByteArray now = bytesOf(log);
        if (held) {
            EXPECT_EQ(now, was);
        } else {
            EXPECT_TRUE(now.startsWith(was + "\r\n")) << now.toStdString();
        }
        // The run's block records that the existing P9 was deleted before import, and P9 ends up
        // present once.
        EXPECT_TRUE(bytesOf(written).contains("\r\nSuppression station P9\r\nFin de l'importation du dossier : "))
            << held;
        EXPECT_EQ(count(QStringLiteral("T_STEP"), QStringLiteral("S_ID = 'P9'")), 1) << held;
    }
}

int main(int argc, char** argv)
{
    // QApplication is built first, because the tests create widgets. Qt removes the options it
    // recognises from argc and argv before gtest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
