// The SANDRE import window offscreen: Ctrl+R, a run without a name, the
// browse of a file, an import of a file and of a folder, a folder run again
// in the same window, the window kept open while a folder is imported,
// archives and files whatever the case of their names, archives stored or
// refused with their reason, and its registration.

#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/ImportSteps.h"
#include "exchange/sandre/core/Validation.h"
#include "exchange/sandre/tests/ImportTestSupport.h"
#include "exchange/sandre/ui/Importation.h"
#include "platform/zip/Zip.h"
#include "platform/zip/testsupport/CraftedZip.h"
#include "shell/core/IniFile.h"
#include "shell/core/Globals.h"
#include "shell/core/Services.h"
#include "shell/testsupport/ScriptedFileChooser.h"
#include "shell/testsupport/OtherCopy.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <stdexcept>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

class ImportWindowTest : public ImportDbTest {
protected:
    void SetUp() override
    {
        ImportDbTest::SetUp();
        // No computation: the window is under test, not the engine.
        stepsScope = std::make_unique<ImportStepsScope>(ImportSteps{});
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        QDir(dir.path()).mkpath(QStringLiteral("fichiers"));
        const QString path = dir.filePath(QStringLiteral("fichiers/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Ctrl+R, then "..." choosing the folder of the files written.
    void chooseTheFolder(TFicheImportation& w)
    {
        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        chooser.reply(dir.filePath(QStringLiteral("fichiers")));
        QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
    }
    static QByteArray march(const QString& value)
    {
        return fct(plant(kPlantFargue,
                         point(QStringLiteral("2"), QStringLiteral("A2"),
                               sample(QStringLiteral("2023-03-20"), analyse(QStringLiteral("1313"), value)))));
    }

    std::unique_ptr<ImportStepsScope> stepsScope;
    ScriptedFileChooser chooser;
    FileChooserScope chooserScope{chooser};
};

} // namespace

TEST_F(ImportWindowTest, CtrlRTogglesFileAndFolderMode)
{
    TFicheImportation w(nullptr, c());
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un fichier de mesure au format SANDRE"));
    EXPECT_EQ(w.LabelNom->text(), QStringLiteral("Nom du fichier à importer"));
    EXPECT_EQ(w.BoutonRecherche->toolTip(), QStringLiteral("Recherche du fichier texte"));
    EXPECT_FALSE(w.LabelEtat->isVisible());
    EXPECT_FALSE(w.BarreProgression->isVisible());

    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(w.Tag, 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un répertoire de mesures au format SANDRE"));
    EXPECT_EQ(w.LabelNom->text(), QStringLiteral("Nom du répertoire à importer"));
    EXPECT_EQ(w.BoutonRecherche->toolTip(), QStringLiteral("Sélection du répertoire"));

    // Other modifiers held too: still the toggle.
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.Tag, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un fichier de mesures au format SANDRE"));
    EXPECT_EQ(w.BoutonRecherche->toolTip(), QStringLiteral("Sélection du fichier"));

    // R alone does nothing.
    QTest::keyClick(&w, Qt::Key_R);
    EXPECT_EQ(w.Tag, 0);
}

TEST_F(ImportWindowTest, StartingWithoutANameWarns)
{
    TFicheImportation w(nullptr, c());
    w.show();
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Veuillez définir le nom du fichier à importer !")});
    EXPECT_TRUE(w.BoutonCommencer->isEnabled());
    EXPECT_TRUE(w.BoutonQuitter->isEnabled());
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 0);
}

TEST_F(ImportWindowTest, BrowsingThenImportingAFile)
{
    const QString file = write(QStringLiteral("Mars 2023.xml"), march(QStringLiteral("17")));
    IniFile(globals()._Ini).writeString(QStringLiteral("REP"), QStringLiteral("IMPORT"), QStringLiteral("/ailleurs"));
    chooser.reply(file);
    TFicheImportation w(nullptr, c());
    w.show();
    QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
    ASSERT_EQ(chooser.dialogs().size(), 1);
    EXPECT_EQ(chooser.dialogs()[0].title, QStringLiteral("Sélection du fichier à importer"));
    EXPECT_EQ(chooser.dialogs()[0].initialFolder, QStringLiteral("/ailleurs"));
    EXPECT_EQ(w.Nom->text(), file);
    EXPECT_EQ(IniFile(globals()._Ini).readString(QStringLiteral("REP"), QStringLiteral("IMPORT")),
              QFileInfo(file).absolutePath());

    // While the file is imported, the window shows the progress and keeps
    // its buttons disabled.
    bool workingShown = false, buttonsDisabled = false;
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event& e) {
        // The question of the mode comes while the file is imported.
        if (e.kind != ui::ScriptedPrompts::Event::Kind::Ask)
            return;
        workingShown = w.BarreProgression->isVisible() && w.LabelEtat->isVisible();
        buttonsDisabled = !w.BoutonCommencer->isEnabled() && !w.BoutonQuitter->isEnabled()
            && !w.BoutonRecherche->isEnabled();
    };
    prompts.reply(ui::Answer::Yes); // "Remplacer"
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_TRUE(workingShown);
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")),
              QStringList{QStringLiteral("17")});
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER FROM T_LOG_IMPORTS")), QStringList{QStringLiteral("MARS 2023")});
    // The name is emptied, the window at rest again.
    EXPECT_TRUE(w.Nom->text().isEmpty());
    EXPECT_FALSE(w.BarreProgression->isVisible());
    EXPECT_TRUE(w.LabelVersion->text().isEmpty());
    EXPECT_TRUE(w.BoutonCommencer->isEnabled());
    EXPECT_EQ(launcher.opened.size(), 1); // the import log
}

TEST_F(ImportWindowTest, AFolderIsImportedInTheModeOfTheSettings)
{
    write(QStringLiteral("a.xml"), march(QStringLiteral("1")));
    write(QStringLiteral("b.XML"), march(QStringLiteral("2")));
    write(QStringLiteral("c.zip"), "pas importé");
    IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("MULTIFILES"), QStringLiteral("R"));
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR) "
                        "VALUES (2, '2023-03-20', '1', '1313', '23', 99)"));
    TFicheImportation w(nullptr, c());
    w.show();
    chooseTheFolder(w);
    EXPECT_EQ(w.Nom->text(), dir.filePath(QStringLiteral("fichiers/")));

    // The window refuses to close while the folder is imported.
    bool closedMeanwhile = false;
    QMetaObject::Connection probe = QObject::connect(&w, &QDialog::finished, [&closedMeanwhile] { closedMeanwhile = true; });
    bool stillOpen = false;
    int tries = 0;
    ImportSteps steps;
    steps.CalculCoherence = [&](db::Connection&, const QString&, const QDateTime&, const QDateTime&, QStringList&) {
        ++tries;
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
        stillOpen = w.isVisible();
    };
    ImportStepsScope scope(steps);
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    QObject::disconnect(probe);
    EXPECT_EQ(tries, 2); // once per file
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(closedMeanwhile);
    // Replace mode without a question: the second file's value stays.
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2023-03-20'")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un répertoire de mesures au format SANDRE - Remplacer 2 / 2"));
    // Folder mode shows no log.
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(w.BoutonQuitter->isEnabled());
}

TEST_F(ImportWindowTest, AFolderRunEndsByCountingTheFilesImportedAndTheOthers)
{
    write(QStringLiteral("a.xml"), march(QStringLiteral("1")));
    // No fct_assain document: refused by the import itself, not by a check.
    write(QStringLiteral("b.xml"), "<?xml version=\"1.0\"?><Commande/>");
    TFicheImportation w(nullptr, c());
    w.show();
    chooseTheFolder(w);
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 1);
    const QString journals = QDir::toNativeSeparators(GetJournauxPath());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{QStringLiteral("Importation du dossier terminée : 1 fichier importé, 1 fichier non importé.\n"
                                         "Le journal d'importation de chaque fichier (Import_<FICHIER>_<AAAAMMJJ>.log) est "
                                         "dans le dossier %1.")
                              .arg(journals)})
        << prompts.messages().join(QLatin1Char('\n')).toStdString();
    // Each file's log is where the message says.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    for (const char* name : {"A", "B"})
        EXPECT_TRUE(QFileInfo::exists(QDir(GetJournauxPath()).filePath(QStringLiteral("Import_%1_%2.log").arg(QLatin1String(name), day))))
            << name;
}

TEST_F(ImportWindowTest, AFolderRunsAgainInTheSameWindow)
{
    write(QStringLiteral("a.xml"), march(QStringLiteral("1")));
    write(QStringLiteral("b.xml"), "<?xml version=\"1.0\"?><Commande/>");
    const QString folder = dir.filePath(QStringLiteral("fichiers/"));
    const QString ended = folderImportedText(1, 1, GetJournauxPath(), false, QString(), true);
    TFicheImportation w(nullptr, c());
    w.show();
    chooseTheFolder(w);
    ASSERT_EQ(w.Nom->text(), folder);

    // Each run counts the folder's files again and titles the window with
    // its own mode alone; the folder stays chosen for the next run.
    const struct {
        const char* multifiles;
        const char* title;
    } runs[] = {
        {"C", "Importation d'un répertoire de mesures au format SANDRE - Compléter 2 / 2"},
        {"C", "Importation d'un répertoire de mesures au format SANDRE - Compléter 2 / 2"},
        {"R", "Importation d'un répertoire de mesures au format SANDRE - Remplacer 2 / 2"},
    };
    int run = 0;
    for (const auto& r : runs) {
        ++run;
        IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("MULTIFILES"),
                                            QString::fromLatin1(r.multifiles));
        prompts.clear();
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
        EXPECT_EQ(prompts.messages(), QStringList{ended}) << "run " << run;
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(r.title)) << "run " << run;
        EXPECT_EQ(w.Nom->text(), folder) << "run " << run;
        EXPECT_TRUE(w.BoutonCommencer->isEnabled()) << "run " << run;
    }
}

TEST_F(ImportWindowTest, AFolderRunCutShortKeepsTheFolder)
{
    write(QStringLiteral("a.xml"), march(QStringLiteral("1")));
    write(QStringLiteral("b.xml"), march(QStringLiteral("2")));
    const QString folder = dir.filePath(QStringLiteral("fichiers/"));
    // The check alone, which fails on the second file of the first run.
    IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("CONFIRM"), QStringLiteral("X"));
    int checks = 0;
    importFileCheck() = [&checks](const QString&, const QString&, const QString&, bool, bool&) {
        if (++checks == 2)
            throw std::runtime_error("contrôle interrompu");
        return true;
    };
    const auto noCheck = qScopeGuard([] { importFileCheck() = nullptr; });
    TFicheImportation w(nullptr, c());
    w.show();
    chooseTheFolder(w);

    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error), QStringList{QStringLiteral("Erreur : contrôle interrompu")});
    EXPECT_EQ(w.Nom->text(), folder);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un répertoire de mesures au format SANDRE - Compléter 2 / 2"));
    EXPECT_TRUE(w.BoutonCommencer->isEnabled());

    // The next run checks the whole folder.
    prompts.clear();
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), QStringList{folderCheckedText(2, 0, checkLogPath())});
    EXPECT_EQ(w.Nom->text(), folder);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un répertoire de mesures au format SANDRE - Compléter 2 / 2"));
}

TEST_F(ImportWindowTest, PlantsThenTheirCollectionSystemFromAFileThenFromAFolder)
{
    // A database without plants.
    exec(QStringLiteral("DELETE FROM T_MESURES_STEP; DELETE FROM T_EVT_PTM; DELETE FROM T_PT_MESURE; DELETE FROM T_STEP;"
                        "INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE) VALUES"
                        " ('R1', 'Rejet du réseau', 2, 'A', 'R');"));
    const QString file = write(QStringLiteral("Estey 2023.xml"),
                               readBytes(QStringLiteral(QUENDAL_SANDRE_IMPORT_DATA "/fct_assain_systeme.xml")));
    TFicheImportation w(nullptr, c());
    w.show();

    // File mode: the plants are created, the collection system is told to
    // be created first; the log is shown.
    chooser.reply(file);
    QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID FROM T_STEP ORDER BY 1")),
              (QStringList{"033000000071", "033000000072"}));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Le système de collecte SC0077 - Réseau de l'Estey doit être créé dans "
                                         "l'application avant de pouvoir être importé.")});
    EXPECT_EQ(count(QStringLiteral("T_PT_MESURE WHERE CODE_OUVRAGE = 'SC0077'")), 0);
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(w.Nom->text().isEmpty());

    // Folder mode, once the plants carry it, Replace from the settings.
    exec(QStringLiteral("UPDATE T_STEP SET SY_SANDRE = 'SC0077'"));
    IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("MULTIFILES"), QStringLiteral("R"));
    prompts.clear();
    launcher.opened.clear();
    chooseTheFolder(w);
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_TRUE(prompts.questions().isEmpty());
    // Nothing but the end of the run is said.
    EXPECT_EQ(prompts.messages(), QStringList{folderImportedText(1, 0, GetJournauxPath(), false, QString(), true)});
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, TYPE_OUVRAGE FROM T_PT_MESURE WHERE CODE_OUVRAGE = 'SC0077' ORDER BY 1")),
              (QStringList{"D1|COLL", "R1|COLL"}));
    EXPECT_EQ(count(QStringLiteral("T_MESURES_STEP M JOIN T_PT_MESURE P ON P.CODE_PTM = M.CODE_PTM WHERE "
                                   "P.CODE_OUVRAGE = 'SC0077'")),
              5);
    EXPECT_EQ(count(QStringLiteral("T_EVENEMENT WHERE CODE_OUVR = 'SC0077'")), 1);
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 2);
    EXPECT_EQ(count(QStringLiteral("T_GEST_STEP")), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un répertoire de mesures au format SANDRE - Remplacer 1 / 1"));
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// Archives whose document is named in lower case, with a space, in upper
// case with its extension, with accents, or whose name keeps ".xml": the
// file import checks and stores each one's data, journalled and logged under
// the document's name. The same documents as ".xml" files of a folder, the
// archives beside them: the folder run stores each under the same names,
// the archives left aside and named.
TEST_F(ImportWindowTest, ArchivesAndFilesAreStoredWhateverTheCaseOfTheirNames)
{
    struct Case {
        QString archive;
        QString document;
        QString day;
        QString value;
        QString journalled; // the name of its journal row and of its log, from either
    };
    const QList<Case> cases = {
        {QStringLiteral("lot1.zip"), QStringLiteral("lot1.xml"), QStringLiteral("2023-03-20"), QStringLiteral("11"),
         QStringLiteral("LOT1")},
        {QStringLiteral("Bilan 2023.zip"), QStringLiteral("Bilan 2023.xml"), QStringLiteral("2023-03-21"),
         QStringLiteral("12"), QStringLiteral("BILAN 2023")},
        {QStringLiteral("ENVOI.ZIP"), QStringLiteral("ENVOI.XML"), QStringLiteral("2023-03-22"), QStringLiteral("13"),
         QStringLiteral("ENVOI")},
        {QStringLiteral("Relevé été.zip"), QStringLiteral("Relevé été.xml"), QStringLiteral("2023-03-23"),
         QStringLiteral("14"), QStringLiteral("RELEVÉ ÉTÉ")},
        {QStringLiteral("Relevé août.xml.zip"), QStringLiteral("Relevé août.xml"), QStringLiteral("2023-03-24"),
         QStringLiteral("15"), QStringLiteral("RELEVÉ AOÛT")},
    };
    QStringList expected;
    for (const Case& k : cases) {
        const QByteArray document =
            fct(plant(kPlantFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                          sample(k.day, analyse(QStringLiteral("1313"), k.value)))));
        write(k.document, document);
        zip::ZipWriter archive(dir.filePath(QStringLiteral("fichiers/") + k.archive));
        archive.addData(k.document, document);
        archive.commit();
        expected << k.day + QLatin1Char('|') + k.value;
    }
    const QString stored = QStringLiteral("SELECT DATE_MESURE::date::text, VALEUR FROM T_MESURES_STEP WHERE CODE_PTM = 2 "
                                          "AND CODE_PARAM = '1313' AND DATE_MESURE BETWEEN '2023-03-20' AND '2023-03-24' "
                                          "ORDER BY 1");
    ASSERT_TRUE(rows(stored).isEmpty());
    // The check reads the document the import reads.
    QStringList versions;
    importFileCheck() = [&versions](const QString&, const QString& xml, const QString&, bool, bool&) {
        versions << (QFileInfo(xml).isFile() ? GetXmlScenario(xml, QStringLiteral("FCT_ASSAIN"))
                                             : QStringLiteral("absent"));
        return true;
    };
    struct CheckScope {
        ~CheckScope() { importFileCheck() = nullptr; }
    } checkScope;

    // File mode: each archive, completing the plant's data.
    TFicheImportation w(nullptr, c());
    w.show();
    QStringList journal;
    for (const Case& k : cases) {
        prompts.clear();
        versions.clear();
        chooser.reply(dir.filePath(QStringLiteral("fichiers/") + k.archive));
        QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
        prompts.reply(ui::Answer::No); // "Compléter"
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
        const std::string what = k.archive.toStdString();
        EXPECT_EQ(versions, QStringList{QStringLiteral("4")}) << what;
        EXPECT_TRUE(prompts.allRepliesUsed()) << what;
        EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).isEmpty())
            << what << ": " << prompts.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w.Nom->text().isEmpty()) << what;
        // Journalled and logged under its document's name without ".xml".
        EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER FROM T_LOG_IMPORTS ORDER BY DATE_IMPORT DESC LIMIT 1")),
                  QStringList{k.journalled})
            << what;
        const QString log = QDir(GetJournauxPath())
                                .filePath(QStringLiteral("Import_%1_%2.log")
                                              .arg(k.journalled, QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        EXPECT_TRUE(fileLines(log).contains(QStringLiteral("Fichier : ") + k.journalled)) << what;
        journal << k.journalled;
    }
    EXPECT_EQ(rows(stored), expected);
    journal.sort();
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER FROM T_LOG_IMPORTS ORDER BY 1")), journal);

    // Folder mode: the ".xml" files, under the same names; the archives
    // beside them left aside, and named as holding documents just imported,
    // without the advice to import them too.
    exec(QStringLiteral("DELETE FROM T_MESURES_STEP WHERE CODE_PTM = 2 AND DATE_MESURE BETWEEN '2023-03-20' AND "
                        "'2023-03-24'; DELETE FROM T_LOG_IMPORTS"));
    prompts.clear();
    chooseTheFolder(w);
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(),
              QStringList{folderImportedText(5, 0, GetJournauxPath(), false, QString(), true)
                          + QStringLiteral("\nLes archives Bilan 2023.zip, ENVOI.ZIP, Relevé août.xml.zip, Relevé été.zip, "
                                           "lot1.zip n'ont pas été importées : elles portent le nom de documents que ce "
                                           "dossier vient d'importer depuis leur fichier .xml, mais ce qu'elles "
                                           "contiennent n'a pas été lu (une archive s'importe seule, en mode fichier).")});
    EXPECT_EQ(rows(stored), expected);
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER FROM T_LOG_IMPORTS ORDER BY 1")), journal);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un répertoire de mesures au format SANDRE - Compléter 5 / 5"));
}

// A folder run reads ".xml" files only: an archive beside them, or alone
// (as the advice to put a file alone in a folder gives for a ".zip"), is
// named in the run's last message with the way it is imported; an archive
// whose document the run has just imported from the ".xml" file beside it
// (its name in another case, its accent a mark of its own) is named as such,
// with no advice to import it again. The title counts the files run; a run
// that wrote no log does not point to the logs.
TEST_F(ImportWindowTest, AFolderRunNamesTheArchivesItLeavesAside)
{
    const QString aside = QStringLiteral("\nL'archive %1 n'a pas été importée : une importation de dossier ne lit "
                                         "que les fichiers .xml ; une archive s'importe seule, en mode fichier.");
    const QString importedBeside = QStringLiteral("\nL'archive %1 n'a pas été importée : elle porte le nom d'un "
                                                  "document que ce dossier vient d'importer depuis son fichier .xml, "
                                                  "mais ce qu'elle contient n'a pas été lu (une archive s'importe "
                                                  "seule, en mode fichier).");
    const QString title = QStringLiteral("Importation d'un répertoire de mesures au format SANDRE - Compléter");
    const QString decomposed = QStringLiteral("RELEVE\u0301.ZIP");
    const struct {
        const char* name;
        QString archive;
        QString xml; // the ".xml" file beside it, if any
        int imported;
        QString title;
        QString end;
    } cases[] = {
        {"the archive alone", QStringLiteral("Envoi.zip"), QString(), 0, title,
         aside.arg(QStringLiteral("Envoi.zip"))},
        {"beside a file", QStringLiteral("Envoi.zip"), QStringLiteral("a.xml"), 1, title + QStringLiteral(" 1 / 1"),
         aside.arg(QStringLiteral("Envoi.zip"))},
        {"beside its own document", decomposed, QStringLiteral("Relevé.xml"), 1, title + QStringLiteral(" 1 / 1"),
         importedBeside.arg(decomposed)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(dir.filePath(QStringLiteral("fichiers"))).removeRecursively();
        QDir(GetJournauxPath()).removeRecursively();
        QDir().mkpath(GetJournauxPath());
        exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
        {
            QDir(dir.path()).mkpath(QStringLiteral("fichiers"));
            zip::ZipWriter archive(dir.filePath(QStringLiteral("fichiers/") + k.archive));
            archive.addData(QStringLiteral("document.xml"), march(QStringLiteral("8")));
            archive.commit();
        }
        if (!k.xml.isEmpty())
            write(k.xml, march(QStringLiteral("9")));
        prompts.clear();
        TFicheImportation w(nullptr, c());
        w.show();
        chooseTheFolder(w);
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
        EXPECT_EQ(prompts.messages(), QStringList{folderImportedText(k.imported, 0, GetJournauxPath(), false, QString(),
                                                                     !k.xml.isEmpty())
                                                  + k.end});
        EXPECT_EQ(w.windowTitle(), k.title);
        EXPECT_EQ(rows(QStringLiteral("SELECT NOM_FICHIER FROM T_LOG_IMPORTS")),
                  k.xml.isEmpty() ? QStringList() : QStringList{documentBaseName(k.xml).toUpper()});
        // The logs the message points to, or none.
        EXPECT_EQ(QDir(GetJournauxPath()).entryList(QDir::Files).filter(QStringLiteral("Import_")).size(),
                  k.xml.isEmpty() ? 0 : 1);
    }
    // Without a log, the message does not point to the logs.
    EXPECT_EQ(folderImportedText(0, 0, QStringLiteral("/journaux"), false, QString(), false),
              QStringLiteral("Importation du dossier terminée : 0 fichier importé, 0 fichier non importé."));
}

// Archives as users send them: a zipped folder, names whose accents are
// marks of their own, two entries alike but for case or for the way their
// accents are written, an entry other than the archive's, a "../" entry,
// entries followed by data descriptors whatever their local headers give
// (as the Finder's "Compresser" and Info-ZIP's zip writing to a pipe write
// them), a damaged entry, a name that keeps ".xml", an empty document. What
// is stored, or the refusal with its reason, in the box and in the import
// log, nothing stored or journalled then.
TEST_F(ImportWindowTest, ArchivesAreStoredOrRefusedWithTheirReasonInTheBoxAndTheLog)
{
    using ziptest::LocalValues;
    const auto document = [](const QString& day, const QString& value) {
        return fct(plant(kPlantFargue, point(QStringLiteral("2"), QStringLiteral("A2"),
                                             sample(day, analyse(QStringLiteral("1313"), value)))));
    };
    const auto decomposed = [](const char* name) {
        return QString::fromUtf8(name).normalized(QString::NormalizationForm_D);
    };
    // One document followed by a data descriptor, its local header giving
    // `local`.
    const auto described = [&](const char* name, LocalValues local, const QString& day, const QString& value) {
        return ziptest::describedArchive({{name, document(day, value), local}});
    };
    const QByteArray releveMarks = decomposed("Relevé août.xml").toUtf8();
    struct Case {
        QString archive;
        QList<std::pair<QString, QByteArray>> entries;
        QString day;
        QString stored;         // the value stored that day; empty: refused
        QString reason = {};    // why it is refused
        QString entryLine = {}; // the import log's line naming the entry read, if any
        std::optional<QByteArray> file = {}; // the file chosen, when not an archive of `entries`
    };
    const QString crcFile = dir.filePath(QStringLiteral("fichiers/Somme.zip"));
    const QString localFile = dir.filePath(QStringLiteral("fichiers/Longueur.zip"));
    const QList<Case> cases = {
        {QStringLiteral("Envoi mars.zip"),
         {{QStringLiteral("Envoi mars/Envoi mars.xml"), document(QStringLiteral("2023-04-01"), QStringLiteral("21"))}},
         QStringLiteral("2023-04-01"), QString(),
         QStringLiteral("l'archive Envoi mars.zip ne contient pas de fichier Envoi mars.xml à sa racine, mais Envoi "
                        "mars/Envoi mars.xml, un dossier plus bas : c'est le fichier qu'il faut compresser, pas son "
                        "dossier")},
        // The entry's accents marks of their own, the archive's composed;
        // then the other way round: read, and named in the log.
        {QStringLiteral("Relevé août.zip"),
         {{decomposed("Relevé août.xml"), document(QStringLiteral("2023-04-02"), QStringLiteral("22"))}},
         QStringLiteral("2023-04-02"), QStringLiteral("22"), QString(),
         QStringLiteral("Fichier lu dans l'archive Relevé août.zip : ") + decomposed("Relevé août.xml")},
        {decomposed("Relevé été.zip"),
         {{QStringLiteral("Relevé été.xml"), document(QStringLiteral("2023-04-06"), QStringLiteral("28"))}},
         QStringLiteral("2023-04-06"), QStringLiteral("28"), QString(),
         QStringLiteral("Fichier lu dans l'archive %1 : Relevé été.xml").arg(decomposed("Relevé été.zip"))},
        // Both ways: the one written like the archive.
        {QStringLiteral("Été.zip"),
         {{decomposed("Été.xml"), document(QStringLiteral("2023-04-07"), QStringLiteral("59"))},
          {QStringLiteral("Été.xml"), document(QStringLiteral("2023-04-07"), QStringLiteral("60"))}},
         QStringLiteral("2023-04-07"), QStringLiteral("60")},
        {QStringLiteral("DUO.ZIP"),
         {{QStringLiteral("Duo.xml"), document(QStringLiteral("2023-04-08"), QStringLiteral("61"))}},
         QStringLiteral("2023-04-08"), QStringLiteral("61"), QString(),
         QStringLiteral("Fichier lu dans l'archive DUO.ZIP : Duo.xml")},
        // Data descriptors: each form of local header read.
        {QStringLiteral("Flux.zip"), {}, QStringLiteral("2023-04-09"), QStringLiteral("31"), QString(), QString(),
         described("Flux.xml", LocalValues::None, QStringLiteral("2023-04-09"), QStringLiteral("31"))},
        {QStringLiteral("Compressée.zip"), {}, QStringLiteral("2023-04-10"), QStringLiteral("32"), QString(), QString(),
         described("Compressée.xml", LocalValues::CompressedSize, QStringLiteral("2023-04-10"), QStringLiteral("32"))},
        {QStringLiteral("Tube.zip"), {}, QStringLiteral("2023-04-11"), QStringLiteral("33"), QString(), QString(),
         described("Tube.xml", LocalValues::Size, QStringLiteral("2023-04-11"), QStringLiteral("33"))},
        {QStringLiteral("Complet.zip"), {}, QStringLiteral("2023-04-12"), QStringLiteral("34"), QString(), QString(),
         described("Complet.xml", LocalValues::All, QStringLiteral("2023-04-12"), QStringLiteral("34"))},
        // A checksum that is not the data's; a local size that is not the
        // central directory's.
        {QStringLiteral("Somme.zip"), {}, QStringLiteral("2023-04-13"), QString(),
         QStringLiteral("l'archive ne peut pas être lue (L'entrée Somme.xml de l'archive %1 est illisible ou endommagée "
                        "(CRC error).)")
             .arg(QDir::toNativeSeparators(crcFile)),
         QString(),
         ziptest::describedArchive({{"Somme.xml", document(QStringLiteral("2023-04-13"), QStringLiteral("35")),
                                     LocalValues::CompressedSize, 0x1234}})},
        {QStringLiteral("Longueur.zip"), {}, QStringLiteral("2023-04-14"), QString(),
         QStringLiteral("l'archive ne peut pas être lue (L'archive %1 est illisible ou endommagée (en-tête local de "
                        "l'entrée Longueur.xml incohérent).)")
             .arg(QDir::toNativeSeparators(localFile)),
         QString(),
         ziptest::describedArchive({{"Longueur.xml", document(QStringLiteral("2023-04-14"), QStringLiteral("36")),
                                     LocalValues::CompressedSize, std::nullopt, 100}})},
        // As the Finder makes it of "Relevé août.xml": named after it, its
        // name's accents marks of their own, data descriptors beside local
        // headers that give the compressed size only, the resource fork in
        // a folder of its own.
        {QStringLiteral("Relevé août.xml.zip"), {}, QStringLiteral("2023-04-15"), QStringLiteral("37"), QString(),
         QStringLiteral("Fichier lu dans l'archive Relevé août.xml.zip : ") + decomposed("Relevé août.xml"),
         ziptest::describedArchive(
             {{releveMarks, document(QStringLiteral("2023-04-15"), QStringLiteral("37")), LocalValues::CompressedSize},
              {"__MACOSX/", QByteArray(), LocalValues::CompressedSize},
              {"__MACOSX/._" + releveMarks, QByteArray("\0\x05\x16\x07\0\x02\0\0Mac OS X        ", 24),
               LocalValues::CompressedSize}})},
        // Named after its document, but holding the entry read before such
        // names were understood: read, and named; beside its document,
        // that one is read.
        {QStringLiteral("Bilan.xml.zip"),
         {{QStringLiteral("Bilan.xml.xml"), document(QStringLiteral("2023-04-17"), QStringLiteral("38"))}},
         QStringLiteral("2023-04-17"), QStringLiteral("38"), QString(),
         QStringLiteral("Fichier lu dans l'archive Bilan.xml.zip : Bilan.xml.xml")},
        {QStringLiteral("Bilan mai.xml.zip"),
         {{QStringLiteral("Bilan mai.xml.xml"), document(QStringLiteral("2023-04-18"), QStringLiteral("39"))},
          {QStringLiteral("Bilan mai.xml"), document(QStringLiteral("2023-04-18"), QStringLiteral("40"))}},
         QStringLiteral("2023-04-18"), QStringLiteral("40")},
        // That entry in a zipped folder: where it is, as for any other.
        {QStringLiteral("Bilan juin.xml.zip"),
         {{QStringLiteral("Bilan juin/Bilan juin.xml.xml"), document(QStringLiteral("2023-04-19"), QStringLiteral("41"))}},
         QStringLiteral("2023-04-19"), QString(),
         QStringLiteral("l'archive Bilan juin.xml.zip ne contient pas de fichier Bilan juin.xml à sa racine, mais Bilan "
                        "juin/Bilan juin.xml.xml, un dossier plus bas : c'est le fichier qu'il faut compresser, pas son "
                        "dossier")},
        // Empty documents, in an archive and chosen as they are.
        {QStringLiteral("vide.zip"), {{QStringLiteral("vide.xml"), QByteArray()}}, QStringLiteral("2023-04-16"),
         QString(), QStringLiteral("le fichier vide.xml de l'archive vide.zip est vide")},
        {QStringLiteral("vide.xml"), {}, QStringLiteral("2023-04-16"), QString(),
         QStringLiteral("le fichier vide.xml est vide"), QString(), QByteArray()},
        {QStringLiteral("duo.zip"),
         {{QStringLiteral("Duo.xml"), document(QStringLiteral("2023-04-03"), QStringLiteral("24"))},
          {QStringLiteral("duo.xml"), document(QStringLiteral("2023-04-03"), QStringLiteral("23"))}},
         QStringLiteral("2023-04-03"), QStringLiteral("23")},
        {QStringLiteral("Avril.zip"),
         {{QStringLiteral("AVRIL.XML"), document(QStringLiteral("2023-04-04"), QStringLiteral("25"))}},
         QStringLiteral("2023-04-04"), QStringLiteral("25"), QString(),
         QStringLiteral("Fichier lu dans l'archive Avril.zip : AVRIL.XML")},
        {QStringLiteral("Rejet.zip"),
         {{QStringLiteral("Rejet.xml"), document(QStringLiteral("2023-04-05"), QStringLiteral("26"))},
          {QStringLiteral("../Rejet.xml"), document(QStringLiteral("2023-04-05"), QStringLiteral("27"))}},
         QStringLiteral("2023-04-05"), QString(), QStringLiteral("l'archive contient un chemin interdit (../Rejet.xml)")},
    };
    // What the check was given: the name shown, and the version read from
    // the copy that the import then reads.
    QStringList checked;
    importFileCheck() = [&checked](const QString&, const QString& xml, const QString& shown, bool, bool&) {
        checked << shown + QLatin1Char('|') + GetXmlScenario(xml, QStringLiteral("FCT_ASSAIN"));
        return true;
    };
    const auto noCheck = qScopeGuard([] { importFileCheck() = nullptr; });

    TFicheImportation w(nullptr, c());
    w.show();
    for (const Case& k : cases) {
        const std::string what = k.archive.toStdString();
        const QString path = dir.filePath(QStringLiteral("fichiers/") + k.archive);
        QDir(dir.path()).mkpath(QStringLiteral("fichiers"));
        if (k.file) {
            QFile::remove(path);
            write(k.archive, *k.file);
        } else {
            zip::ZipWriter archive(path);
            for (const auto& [name, bytes] : k.entries)
                archive.addData(name, bytes);
            archive.commit();
        }
        const QString log = QDir(GetJournauxPath()).filePath(ImportLog::fileName(path, QDate::currentDate()));
        const int journalRows = count(QStringLiteral("T_LOG_IMPORTS"));
        prompts.clear();
        checked.clear();
        chooser.reply(path);
        QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
        if (!k.stored.isEmpty())
            prompts.reply(ui::Answer::No); // "Compléter"
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);

        EXPECT_TRUE(prompts.allRepliesUsed()) << what;
        EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE CODE_PTM = 2 AND CODE_PARAM = '1313' AND "
                                      "DATE_MESURE = '%1'")
                           .arg(k.day)),
                  k.stored.isEmpty() ? QStringList() : QStringList{k.stored})
            << what;
        // The log of the day holds every run of the document: this one's
        // block is the last.
        const QStringList lines = lastBlock(fileLines(log));
        if (k.stored.isEmpty()) {
            EXPECT_TRUE(checked.isEmpty()) << what << ": refused before the check";
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                      QStringList{QStringLiteral("Le fichier %1 n'a pas été importé : %2.\nLe motif est écrit dans le "
                                                 "journal d'importation %3.")
                                      .arg(QDir::toNativeSeparators(path), k.reason, QDir::toNativeSeparators(log))})
                << what << ": " << prompts.messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("Fichier non importé : %1.").arg(k.reason)))
                << what << ":\n" << lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), journalRows) << what;
            EXPECT_EQ(w.Nom->text(), path) << what;
        } else {
            EXPECT_EQ(checked, QStringList{k.archive + QStringLiteral("|4")}) << what;
            EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).isEmpty())
                << what << ": " << prompts.messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), journalRows + 1) << what;
            EXPECT_TRUE(w.Nom->text().isEmpty()) << what;
            // The entry read, when not spelled like the archive, named
            // right after the log's header.
            ASSERT_GT(lines.size(), 8) << what;
            EXPECT_EQ(lines.filter(QStringLiteral("Fichier lu dans l'archive")),
                      k.entryLine.isEmpty() ? QStringList() : QStringList{k.entryLine})
                << what;
            if (!k.entryLine.isEmpty()) {
                EXPECT_EQ(lines[8], k.entryLine) << what;
            }
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Rejet.xml"))));
}

TEST_F(ImportWindowTest, ARefusedFileKeepsItsName)
{
    const QString file = write(QStringLiteral("Mars.xml"), march(QStringLiteral("17")));
    testsupport::OtherCopy elsewhere(c().params());
    elsewhere.lock(QStringLiteral("033000000001"), QStringLiteral("AUTRE"));
    chooser.reply(file);
    TFicheImportation w(nullptr, c());
    w.show();
    QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    ASSERT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].contains(QStringLiteral("utilisée par le poste AUTRE")));
    EXPECT_EQ(w.Nom->text(), file);
    EXPECT_TRUE(w.BoutonCommencer->isEnabled());
    EXPECT_EQ(count(QStringLiteral("T_LOG_IMPORTS")), 0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
