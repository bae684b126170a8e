/*
 * Google Test cases drive the tools window TFicheOutils, its folders dialog TFicheRepertoire and
 * QtFileChooser against one schema database shared by the whole suite. Before each test the
 * fixture empties a few tables, connects a module and resets the globals so that the executable
 * folder and the ini file sit in a temporary folder. Scripted prompts and a scripted file chooser
 * answer the questions and folder dialogs in place of a user. The window's outside actions are
 * hooks that record what they get in `calls` and `computations`, and the tests compare these
 * lists. A modal dialog opened by a click is driven through whenShown, which is armed before the
 * click that blocks.
 */
#include "shell/core/FileChooser.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OfficeSuite.h"
#include "shell/core/Services.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "shell/testsupport/ScriptedFileChooser.h"
#include "shell/ui/Outils.h"
#include "shell/ui/QtFileChooser.h"
#include "shell/ui/Repertoire.h"
#include "toolkit/ui/EnhancedEdit.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

// The exact modifier set the purge (F11) and sequence (F12) shortcuts want; the purge test shows
// that adding Meta or dropping Alt makes the key do nothing.
constexpr Qt::KeyboardModifiers kCtrlShiftAlt = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

class ToolsWindowTest : public ::testing::Test {
protected:
    // Built once for all tests of the suite and shared through s_db, so the deletes in SetUp are
    // what keeps tests apart.
    static void SetUpTestSuite() { s_db = std::make_unique<schematest::SchemaDatabase>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        // Tests insert rows into these tables and later tests count or read them, e.g. the folders
        // test expects C_CHEMIN to be empty, so each test starts with them emptied.
        for (const char* t : {"C_CHEMIN", "T_STEP", "T_PT_MESURE", "L_TYPE_LOCPT"})
            c().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // The module connects with the suite connection's parameters, with only the application
        // name replaced.
        db::ConnectionParams p = c().params();
        p.applicationName = QString::fromLatin1(kApplicationName);
        module.connect(p);
        // Globals go back to their defaults each test; the executable folder gets a trailing
        // slash, so default folders such as "Exports/" resolve inside the temporary folder, and
        // the ini file is dropped with it.
        globals() = Globals{};
        globals().ExeFolder = exe.path() + QLatin1Char('/');
        globals()._Ini = exe.filePath(QStringLiteral("Vantorel5.ini"));
    }
    static db::Connection& c() { return s_db->conn(); }

    ToolsHooks hooks()
    {
        // Each hook appends its name to `calls` (openLog appends the path it gets), and
        // calculGlobal also keeps its argument and reports success. today is fixed, so the two
        // update buttons show its year and the year before, and their computations cover those
        // years.
        ToolsHooks h;
        h.calculGlobal = [this](const GlobalComputation& g) {
            calls << QStringLiteral("CalculGlobal");
            computations << g;
            return true;
        };
        h.regulatoryPlants = [this] { calls << QStringLiteral("regulatoryPlants"); };
        h.regulatoryNetworks = [this] { calls << QStringLiteral("regulatoryNetworks"); };
        h.reopenPlantList = [this] { calls << QStringLiteral("reopen"); };
        h.openLog = [this](const QString& path) { calls << path; };
        h.calcLogPath = [this] { return exe.filePath(QStringLiteral("Calcul_20310615.log")); };
        h.today = [] { return QDate(2031, 6, 15); };
        return h;
    }
    // Points the schema folder at a folder of its own holding `ruleFile`
    // (none when null) as the local rule file.
    void ruleFile(const char* text)
    {
        // The folder is wiped and made again, so a rule file from an earlier case never remains;
        // the 'XSD' path row is replaced and stored with a trailing slash.
        const QString folder = exe.filePath(QStringLiteral("regles"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c().exec(QStringLiteral("DELETE FROM C_CHEMIN WHERE ID = 'XSD'"));
        c().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('XSD', :P)"), {{"P", folder + "/"}});
        if (!text)
            return;
        QFile f(folder + QStringLiteral("/regles_fct_assain.xsl"));
        // ASSERT_TRUE in a void helper only returns from the helper, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    static std::unique_ptr<schematest::SchemaDatabase> s_db;
    testsupport::ConnectedModule module;
    QTemporaryDir exe;
    ui::ScriptedPrompts prompts;
    // Each scope member comes right after the object it installs, so by declaration order it is
    // built after it and destroyed before it.
    ui::PromptsScope scope{prompts};
    ScriptedFileChooser chooser;
    FileChooserScope chooserScope{chooser};
    // Hook names in call order, or the log path for openLog.
    QStringList calls;
    QList<GlobalComputation> computations;
};

std::unique_ptr<schematest::SchemaDatabase> ToolsWindowTest::s_db;

// Runs `act` on the modal dialog of type T as soon as it is shown.
template <typename T, typename F>
void whenShown(F act)
{
    // Polls every 5 ms on the heap with no parent, because the caller's next step opens a modal
    // dialog whose own event loop blocks the caller while this timer still fires.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, so the action happens once even if act lets events through.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start(5);
}

QStringList items(const QButtonGroup* group)
{
    QStringList out;
    // Walks button ids from 0 and stops at the first missing one, so it expects consecutive ids; a
    // group with ids 0 and 1 gives two captions.
    for (int i = 0; group->button(i); ++i)
        out << group->button(i)->text();
    return out;
}

} // namespace

TEST_F(ToolsWindowTest, ShowsEveryControlWithTheYearsOfItsClock)
{
    // These two globals decide the starting choice of the office group and the export-check group.
    globals().DoOpenOffice = true;
    globals().DoTestExp = false;
    TFicheOutils w(nullptr, hooks(), false);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Outils"));
    const std::pair<QPushButton*, const char*> captions[] = {
        {w.BoutonRepExport, "Répertoires"},
        {w.BoutonConfiguration, "Configuration"},
        {w.BoutonCalcul, "Recalcul général"},
        {w.BoutonExport, "Exportation (Dump)"},
        {w.BoutonCorrection, "Correction val. rédhibitoire"},
        {w.BoutonMajN1, "M.a.j 2030"},
        {w.BoutonMaj, "M.a.j 2031"},
        {w.BoutonPoint, "Points en double"},
        {w.BoutonImport, "Importation (Dump)"},
        {w.BoutonLaboratoire, "Laboratoire"},
    };
    for (const auto& [button, caption] : captions)
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_EQ(w.MenuDiagnostic->text(), QStringLiteral("Diagnostic"));
    EXPECT_EQ(w.MenuFusion->text(), QStringLiteral("Fusion"));

    EXPECT_EQ(w.Bureautique->title(), QStringLiteral(" Bureautique "));
    EXPECT_EQ(items(w.BureautiqueItems), suiteChoices());
    // Index 1 follows DoOpenOffice being true; the second window below, built with it false, gets
    // index 0.
    EXPECT_EQ(TFicheOutils::ItemIndex(w.BureautiqueItems), 1);
    EXPECT_EQ(w.Sandre3->title(), QStringLiteral(" Vérif. Sandre 3.0 && 4.0"));
    EXPECT_EQ(items(w.Sandre3Items), (QStringList{"Site du Sandre", "Local"}));
    EXPECT_EQ(TFicheOutils::ItemIndex(w.Sandre3Items), 0);
    EXPECT_FALSE(w.Sandre3->isEnabled());
    EXPECT_EQ(w.SandreExp->title(), QStringLiteral(" Tester les fichiers SANDRE à l'exportation "));
    EXPECT_EQ(items(w.SandreExpItems), (QStringList{"Oui", "Non"}));
    EXPECT_EQ(TFicheOutils::ItemIndex(w.SandreExpItems), 1);
    // Once shown, the item "Site du Sandre" is disabled in its own right too.
    EXPECT_TRUE(w.Sandre3Items->button(0)->isEnabledTo(w.Sandre3));
    w.show();
    EXPECT_FALSE(w.Sandre3Items->button(0)->isEnabledTo(w.Sandre3));

    // The other choices of the run are shown as they stand.
    globals().DoOpenOffice = false;
    globals().DoTestExp = true;
    TFicheOutils other(nullptr, hooks(), false);
    EXPECT_EQ(TFicheOutils::ItemIndex(other.BureautiqueItems), 0);
    EXPECT_EQ(TFicheOutils::ItemIndex(other.SandreExpItems), 0);

    // ButtonState leaves the check source alone.
    w.ButtonState(false);
    for (QWidget* control : std::initializer_list<QWidget*>{
             w.BoutonRepExport, w.BoutonConfiguration, w.BoutonCalcul, w.BoutonExport, w.BoutonCorrection,
             w.BoutonMajN1, w.BoutonMaj, w.BoutonPoint, w.BoutonImport, w.BoutonLaboratoire, w.Bureautique,
             w.SandreExp})
        EXPECT_FALSE(control->isEnabled());
    w.ButtonState(true);
    EXPECT_TRUE(w.BoutonCalcul->isEnabled());
    // Sandre3 stays disabled after re-enabling, which is what leaving the check source alone
    // means.
    EXPECT_FALSE(w.Sandre3->isEnabled());
}

TEST_F(ToolsWindowTest, LaboratoireIsHiddenInTheMainEdition)
{
    // The button is visible only when the third constructor argument is false.
    for (const bool vantorel : {true, false}) {
        TFicheOutils w(nullptr, hooks(), vantorel);
        w.show();
        EXPECT_EQ(w.BoutonLaboratoire->isVisible(), !vantorel) << vantorel;
    }
}

TEST_F(ToolsWindowTest, EveryCloseWritesTheChoicesToTheInstanceSection)
{
    struct Case {
        int index;
        const char* section;
        bool escape;
    };
    // Index 0 writes section PATH and index 2 writes PATH2; one case closes with Escape on a
    // button and the other with close(), and both must save.
    for (const Case& k : {Case{0, "PATH", true}, Case{2, "PATH2", false}}) {
        SCOPED_TRACE(k.section);
        // The ini file is removed so that only what this close writes remains, which lets the test
        // expect exactly one section.
        QFile::remove(globals()._Ini);
        globals().Index = k.index;
        globals().DoOpenOffice = true;
        globals().DoSandre = false;
        globals().DoTestExp = false;
        TFicheOutils w(nullptr, hooks(), false);
        w.show();
        // Button 0 of the office group gives "MS" and clears DoOpenOffice; button 0 of the export
        // group ("Oui") gives "O" and sets DoTestExp.
        w.BureautiqueItems->button(0)->click();
        w.SandreExpItems->button(0)->click();
        if (k.escape)
            QTest::keyClick(w.BoutonRepExport, Qt::Key_Escape);
        else
            w.close();
        EXPECT_FALSE(w.isVisible());
        IniFile ini(globals()._Ini);
        EXPECT_EQ(ini.keys(QString::fromLatin1(k.section)), (QStringList{"OFFICE", "SANDRE", "TESTEXP"}));
        EXPECT_EQ(ini.readString(QString::fromLatin1(k.section), "OFFICE"), QStringLiteral("MS"));
        // The check source cannot be changed: always the SANDRE site.
        EXPECT_EQ(ini.readString(QString::fromLatin1(k.section), "SANDRE"), QStringLiteral("S"));
        EXPECT_EQ(ini.readString(QString::fromLatin1(k.section), "TESTEXP"), QStringLiteral("O"));
        EXPECT_EQ(ini.sections().size(), 1);
        EXPECT_FALSE(globals().DoOpenOffice);
        // DoSandre was set false before the window opened and comes back true, because the source
        // is fixed to the site.
        EXPECT_TRUE(globals().DoSandre);
        EXPECT_TRUE(globals().DoTestExp);
        EXPECT_EQ(globals().Suite, QStringLiteral("MS"));
    }
}

TEST_F(ToolsWindowTest, LocalCheckSourceShowsTheRuleFilesDate)
{
    const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<axsl:stylesheet xmlns:axsl=\"http://www.w3.org/1999/XSL/Transform\">\n";
    // Only the second comment in the form year-month-day gives a dated caption, shown as
    // day/month/year; a missing second comment or an all-zero date leaves plain "Local".
    const QByteArray dated = QByteArray(head) + "<!--Règles fct_assain-->\n<!--2024-03-15-->\n</axsl:stylesheet>\n";
    const QByteArray noNode = QByteArray(head) + "<!--Règles fct_assain-->\n</axsl:stylesheet>\n";
    const QByteArray badDate = QByteArray(head) + "<!--Règles fct_assain-->\n<!--0000-00-00-->\n</axsl:stylesheet>\n";
    struct Case {
        const char* name;
        const char* file;
        const char* caption;
    } cases[] = {
        {"none", nullptr, "Local"},
        {"a date", dated.constData(), "Local (15/03/2024)"},
        {"no node", noNode.constData(), "Local"},
        {"a bad date", badDate.constData(), "Local"},
    };
    for (const Case& k : cases) {
        ruleFile(k.file);
        TFicheOutils w(nullptr, hooks(), false);
        EXPECT_EQ(TFicheOutils::ItemCaption(w.Sandre3Items, 1), QString::fromUtf8(k.caption)) << k.name;
        // Whatever the rule file holds, the first item, the site, stays chosen.
        EXPECT_EQ(TFicheOutils::ItemIndex(w.Sandre3Items), 0) << k.name;
    }
}

TEST_F(ToolsWindowTest, PurgeKeyWantsExactlyCtrlShiftAltAndBothComputations)
{
    TFicheOutils w(nullptr, hooks(), false);
    w.show();
    // Ctrl+Shift, all four modifiers, and no modifier at all: none of these may prompt or call a
    // hook.
    QTest::keyClick(w.BoutonCalcul, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w.BoutonCalcul, Qt::Key_F11, kCtrlShiftAlt | Qt::MetaModifier);
    QTest::keyClick(w.BoutonCalcul, Qt::Key_F11);
    EXPECT_TRUE(prompts.events().isEmpty());
    EXPECT_TRUE(calls.isEmpty());

    // The three modifiers, from any control: the purge asks first.
    prompts.replyConfirm(false);
    QTest::keyClick(w.BoutonCalcul, Qt::Key_F11, kCtrlShiftAlt);
    EXPECT_EQ(prompts.questions(), QStringList{purgeQuestion()});
    EXPECT_EQ(calls, (QStringList{"reopen", "reopen"}));
    EXPECT_TRUE(w.BoutonCalcul->isEnabled());

    // Not offered until the collection systems' computation is registered.
    prompts.clear();
    calls.clear();
    ToolsHooks partial = hooks();
    // With this hook missing the shortcut does nothing at all: no question and no hook call.
    partial.regulatoryNetworks = nullptr;
    TFicheOutils without(nullptr, partial, false);
    without.show();
    QTest::keyClick(without.BoutonCalcul, Qt::Key_F11, kCtrlShiftAlt);
    EXPECT_TRUE(prompts.events().isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ToolsWindowTest, SequenceKeyRestartsTheSequences)
{
    TFicheOutils w(nullptr, hooks(), false);
    w.show();
    // Ctrl+Alt alone is not enough.
    QTest::keyClick(w.BoutonMaj, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(prompts.events().isEmpty());
    // Code 70 is inserted directly, without going through the sequence; after the shortcut the
    // next value is 71, so the sequence restarts after the highest code.
    c().exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE) VALUES (70, 'P1')"));
    QTest::keyClick(w.BoutonMaj, Qt::Key_F12, kCtrlShiftAlt);
    EXPECT_EQ(prompts.messages(), QStringList{"Opération terminée."});
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT nextval('t_pt_mesure_code_ptm_seq')")).toInt(), 71);
    // No exclusive use, and the window stays open.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ToolsWindowTest, CommandsRunWithTheButtonsDisabled)
{
    ToolsHooks h = hooks();
    QList<bool> enabledDuring;
    // Filled in after construction, because the hook is built before the window exists.
    TFicheOutils* window = nullptr;
    h.calculGlobal = [&](const GlobalComputation& g) {
        // Records both buttons' state inside each computation; three commands give six entries,
        // all false.
        enabledDuring << window->BoutonCalcul->isEnabled() << window->BoutonImport->isEnabled();
        computations << g;
        return true;
    };
    TFicheOutils w(nullptr, h, false);
    window = &w;
    w.show();

    // Only the general computation asks this question; the two update buttons ask nothing, so one
    // question is recorded.
    prompts.replyConfirm(true);
    w.BoutonCalcul->click();
    EXPECT_EQ(prompts.questions(), QStringList{"Cette opération peut être très longue. Voulez-vous continuer ?"});
    w.BoutonMaj->click();
    w.BoutonMajN1->click();
    ASSERT_EQ(computations.size(), 3);
    // General computation first, then the current year from the first to the last day, then the
    // year before.
    EXPECT_EQ(computations[0], everythingComputation());
    EXPECT_EQ(computations[1].debut, db::naiveDateTime(QDate(2031, 1, 1)));
    EXPECT_EQ(computations[1].fin, db::naiveDateTime(QDate(2031, 12, 31)));
    EXPECT_EQ(computations[2].debut, db::naiveDateTime(QDate(2030, 1, 1)));
    EXPECT_EQ(enabledDuring, QList<bool>(6, false));
    EXPECT_TRUE(w.BoutonCalcul->isEnabled());
    EXPECT_TRUE(w.BoutonImport->isEnabled());

    // A failing command is reported, and the buttons come back.
    prompts.clear();
    // The table is renamed so the update fails with a database error naming it, then renamed back
    // at once so later tests find it.
    c().exec(QStringLiteral("ALTER TABLE T_OBLIG_E_M RENAME TO T_OBLIG_E_M_AILLEURS"));
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('P1', 'Un')"));
    w.BoutonMaj->click();
    c().exec(QStringLiteral("ALTER TABLE T_OBLIG_E_M_AILLEURS RENAME TO T_OBLIG_E_M"));
    ASSERT_EQ(prompts.messages(ui::MessageKind::Error).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Error).first().contains(QStringLiteral("t_oblig_e_m")));
    EXPECT_TRUE(w.BoutonMaj->isEnabled());
    // The failed update never reached calculGlobal.
    EXPECT_EQ(computations.size(), 3);
}

TEST_F(ToolsWindowTest, DuplicatePointsWithoutPairsNeedNoCorrection)
{
    TFicheOutils w(nullptr, hooks(), false);
    w.show();
    // With no measuring points both actions report that no correction is needed and call no hook.
    w.MenuDiagnostic->trigger();
    w.MenuFusion->trigger();
    EXPECT_EQ(prompts.messages(), QStringList(2, QStringLiteral("Aucune correction n'est nécessaire.")));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ToolsWindowTest, CorrectionAsksAYear)
{
    TFicheOutils w(nullptr, hooks(), false);
    w.show();
    // C_REDHIB_S goes from 80 to 50, which is twice C_MAX_S here; the row is deleted afterwards
    // because SetUp does not empty T_OBLIG_L.
    c().exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, C_REDHIB_S)"
                            " VALUES ('P1', '1313', 2030, 25, 80)"));
    prompts.replyYear(2030);
    w.BoutonCorrection->click();
    EXPECT_EQ(prompts.messages(), QStringList{"Mise à jour réussie."});
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT C_REDHIB_S FROM T_OBLIG_L WHERE CODE_STEP = 'P1'")).toDouble(), 50);
    c().exec(QStringLiteral("DELETE FROM T_OBLIG_L"));
}

TEST_F(ToolsWindowTest, FoldersButtonOpensTheFoldersDialog)
{
    TFicheOutils w(nullptr, hooks(), false);
    w.show();
    bool disabledMeanwhile = false;
    // Armed before the click, which blocks until the dialog closes; Quitter stores nothing, so
    // C_CHEMIN stays empty.
    whenShown<TFicheRepertoire>([&](TFicheRepertoire* d) {
        disabledMeanwhile = !w.BoutonRepExport->isEnabled();
        d->BoutonQuitter->click();
    });
    w.BoutonRepExport->click();
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(w.BoutonRepExport->isEnabled());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM C_CHEMIN")).toInt(), 0);
}

TEST_F(ToolsWindowTest, FoldersDialogShowsChoosesAndSavesTheFolders)
{
    // An unrelated row, which must survive saving the five folders.
    c().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('AUTRE', '/garde/')"));
    const QString root = exe.path() + QLatin1Char('/');
    TFicheRepertoire d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Mise à jour des répertoires par défaut"));
    // The folders in use: the defaults beside the executable, created.
    EXPECT_EQ(d.Exportation->text(), root + "Exports/");
    EXPECT_EQ(d.Modele->text(), root + "Modeles/");
    EXPECT_EQ(d.XSD->text(), root + "XSD/");
    EXPECT_EQ(d.Edilabo->text(), root + "EDILABO/");
    EXPECT_EQ(d.Etat->text(), root + "Etats/");
    // Default folders are created on disk, not just shown.
    EXPECT_TRUE(QDir(root + "EDILABO").exists());
    for (TEnhancedEdit* e : {d.Exportation, d.Modele, d.XSD, d.Edilabo, d.Etat}) {
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_EQ(e->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(d.BoutonEtat->text(), QStringLiteral("..."));
    EXPECT_EQ(d.BoutonEtat->toolTip(), QStringLiteral("Sélection du répertoire"));

    // Browsing: a folder dialog with the row's caption; a cancel keeps the text.
    d.show();
    // Replies are used in click order; nullopt acts as a cancel and keeps "Modeles/", a chosen
    // folder gets a trailing slash, and "/" stays as is.
    chooser.reply(QStringLiteral("/srv/exports")).reply(std::nullopt).reply(QStringLiteral("/"));
    d.BoutonExportation->click();
    d.BoutonModele->click();
    d.BoutonEtat->click();
    ASSERT_EQ(chooser.dialogs().size(), 3);
    EXPECT_TRUE(chooser.dialogs()[0].folder);
    EXPECT_EQ(chooser.dialogs()[0].title, QStringLiteral("Sélection du répertoire pour les exportations."));
    EXPECT_EQ(chooser.dialogs()[1].title, QStringLiteral("Sélection du répertoire pour les modèles."));
    EXPECT_EQ(chooser.dialogs()[2].title, QStringLiteral("Sélection du répertoire pour les états."));
    EXPECT_EQ(d.Exportation->text(), QStringLiteral("/srv/exports/"));
    EXPECT_EQ(d.Modele->text(), root + "Modeles/");
    EXPECT_EQ(d.Etat->text(), QStringLiteral("/"));
    // Browsing alone writes nothing: only the 'AUTRE' row is there.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM C_CHEMIN")).toInt(), 1);

    // A path too long is refused and the dialog stays open.
    const QString longPath = QLatin1Char('/') + QString(300, QLatin1Char('x')) + QLatin1Char('/');
    chooser.reply(longPath);
    d.BoutonXSD->click();
    d.BoutonValider->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Le chemin %1 dépasse 255 caractères.").arg(longPath)});
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM C_CHEMIN")).toInt(), 1);

    chooser.reply(QStringLiteral("/srv/xsd"));
    d.BoutonXSD->click();
    d.BoutonValider->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Reads the stored path of one ID, as text.
    const auto stored = [](const char* id) {
        return c().scalar(QStringLiteral("SELECT CHEMIN FROM C_CHEMIN WHERE ID = :ID"), {{"ID", QString::fromLatin1(id)}})
            .toString();
    };
    EXPECT_EQ(stored("EXPORT"), QStringLiteral("/srv/exports/"));
    EXPECT_EQ(stored("MODELE"), root + "Modeles/");
    EXPECT_EQ(stored("XSD"), QStringLiteral("/srv/xsd/"));
    EXPECT_EQ(stored("EDILABO"), root + "EDILABO/");
    EXPECT_EQ(stored("ETAT"), QStringLiteral("/"));
    EXPECT_EQ(stored("AUTRE"), QStringLiteral("/garde/"));

    // "Quitter" writes nothing.
    TFicheRepertoire again(nullptr);
    again.show();
    chooser.reply(QStringLiteral("/ailleurs"));
    again.BoutonEdilabo->click();
    again.BoutonQuitter->click();
    EXPECT_EQ(stored("EDILABO"), root + "EDILABO/");
}

// Each settings value opens a real QFileDialog, which is rejected as soon as it shows; choose then
// returns nullopt, and the dialog's parent must be the active window.
TEST(QtFileChooserTest, DialogsBelongToTheActiveWindow)
{
    // A dialog of no window, closed while the main window is hidden under a
    // modal window, would be taken for the last window and end the program.
    QDialog owner;
    owner.show();
    QtFileChooser chooser;
    for (const FileDialogSettings& settings : {folderDialog(QStringLiteral("Sélection du répertoire pour les XSD.")),
                                               dumpExportDialog()}) {
        // Activated and awaited for each round, because the previous file dialog took focus.
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        QWidget* parentSeen = nullptr;
        QString title;
        bool folderMode = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            parentSeen = d->parentWidget();
            title = d->windowTitle();
            folderMode = d->fileMode() == QFileDialog::Directory;
            d->reject();
        });
        EXPECT_EQ(chooser.choose(settings), std::nullopt);
        EXPECT_EQ(parentSeen, &owner);
        EXPECT_EQ(title, settings.title);
        EXPECT_EQ(folderMode, settings.folder);
    }
}

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget is made and before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
