// The SANDRE import's rules that need no database: the status rule, the
// organisations of a measurement, the owner, operator and agency of a new
// plant; and the window's files: the working copy's name, the CONFIRM
// setting in both modes with a recording importer, the folder loop, the
// refused archives, archives named after their document, empty files.

#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/ImportTransfers.h"
#include "platform/testsupport/EnvironmentScope.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/zip/Zip.h"
#include "platform/zip/testsupport/CraftedZip.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cstdio>
#include <sys/stat.h>
#include <zip.h>

using namespace quendal;
using namespace quendal::sandre;

// ------------------------------------------------------------------ rules

TEST(ImportTransferRules, StatusRuleNeverLowersAStoredStatus)
{
    struct Case {
        const char* stored;
        const char* file;
        bool allowed;
    };
    const Case cases[] = {
        {"A", "A", true}, {"A", "D", true},  {"B", "A", false}, {"B", "B", true},  {"B", "C", true},
        {"C", "A", false}, {"C", "B", false}, {"C", "C", true},  {"C", "D", true},  {"D", "A", false},
        {"D", "B", false}, {"D", "C", false}, {"D", "D", true},  {"D", "", true},   {"D", "E", true},
        {"", "A", true},  {"E", "A", true},  {"C", "b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusMayReplace(QString::fromLatin1(c.stored), QString::fromLatin1(c.file)), c.allowed)
            << c.stored << " <- " << c.file;
}

TEST(ImportTransferRules, SetIntervenantResolvesEachRoleOnce)
{
    // Codes known to the resolver, and the calls it received.
    const QHash<QString, int> known = {{"PROD", 10}, {"LAB", 20}, {"PREL", 30}, {"LAB2", 21}};
    QStringList calls;
    const OrganisationResolver resolve = [&](const QString& code) {
        calls << code;
        return known.value(code, -1);
    };
    struct Case {
        const char* name;
        QStringList codes; // producer, laboratory, sampler
        QList<int> keys;   // producer, laboratory, sampler
        QStringList looked;
    };
    const QString zeros = QStringLiteral("00000000000000");
    const Case cases[] = {
        {"first row", {"PROD", "LAB", "PREL"}, {10, 20, 30}, {"PROD", "LAB", "PREL"}},
        {"same as the previous row", {"PROD", "LAB", "PREL"}, {10, 20, 30}, {}},
        {"same laboratory, another sampler", {"PROD", "LAB", "LAB2"}, {10, 20, 21}, {"LAB2"}},
        {"sampler is the laboratory", {"PROD", "LAB2", "LAB2"}, {10, 21, 21}, {"LAB2"}},
        {"laboratory and sampler are the producer", {"LAB", "LAB", "LAB"}, {20, 20, 20}, {"LAB"}},
        {"fourteen zeros", {zeros, zeros, zeros}, {0, 0, 0}, {}},
        {"unknown codes give 0", {"X", "Y", "Z"}, {0, 0, 0}, {"X", "Y", "Z"}},
        {"an empty code after others", {"", "", ""}, {0, 0, 0}, {""}},
    };
    PreviousOrganisations previous;
    for (const Case& c : cases) {
        calls.clear();
        const RowOrganisations keys = SetIntervenant(previous, c.codes[0], c.codes[1], c.codes[2], resolve);
        EXPECT_EQ((QList<int>{keys.PRODUCTEUR, keys.LABORATOIRE, keys.PRELEVEUR}), c.keys) << c.name;
        EXPECT_EQ(calls, c.looked) << c.name;
        EXPECT_EQ(previous.PROD_CODE, c.codes[0]) << c.name;
        EXPECT_EQ(previous.LABO_PREV, c.keys[1]) << c.name;
    }
}

TEST(ImportTransferRules, OwnerOperatorAndAgencyOfANewPlant)
{
    const OrganisationResolver resolve = [](const QString& code) {
        return code == QLatin1String("MO") ? 5 : code == QLatin1String("EX") ? 7 : -1;
    };
    const QString zeros = QStringLiteral("00000000000000");
    EXPECT_EQ(ownerCode(zeros, resolve), QVariant(0));
    EXPECT_TRUE(ownerCode(QString(), resolve).isNull());
    EXPECT_EQ(ownerCode(QStringLiteral("MO"), resolve), QVariant(5));
    EXPECT_TRUE(ownerCode(QStringLiteral("UNKNOWN"), resolve).isNull());

    struct Case {
        const char* CODE_EX;
        const char* CODE_MO;
        QVariant owner;
        QVariant expected;
    };
    const Case cases[] = {
        {"00000000000000", "MO", 5, 0},
        {"", "MO", 5, QVariant()},
        {"MO", "MO", 5, 5},                 // the owner's value, not looked up again
        {"MO", "MO", QVariant(), QVariant()}, // an unresolved owner stays NULL for both
        {"EX", "MO", 5, 7},
        {"UNKNOWN", "MO", 5, QVariant()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operatorCode(QString::fromLatin1(c.CODE_EX), QString::fromLatin1(c.CODE_MO), c.owner, resolve),
                  c.expected)
            << c.CODE_EX;

    int asked = 0;
    const auto agency = [&asked] {
        ++asked;
        return 42;
    };
    EXPECT_EQ(agencyCode(QStringLiteral("00000"), agency), QVariant(0));
    EXPECT_TRUE(agencyCode(QString(), agency).isNull());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(agencyCode(QStringLiteral("33063"), agency), QVariant(42));
    EXPECT_TRUE(agencyCode(QStringLiteral("33063"), [] { return -1; }).isNull());
}

// ------------------------------------------------------------------ files

TEST(ImportFilesTest, StrReplaceKeepsTheLengthAndOnlyPlainCharacters)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Bilan 2023 (final).xml", "BILAN_2023__FINAL_.XML"},
        {"bilan_2023.zip", "BILAN_2023.ZIP"},
        {"Étiage-été.xml", "_TIAGE-_T_.XML"},
        {"a/b\\c:d*e?.xml", "A_B_C_D_E_.XML"},
        {"..", ".."},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(StrReplace(name), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(StrReplace(name).size(), name.size()) << c.name;
        // Each accent written as a mark of its own, as some archivers and
        // file systems write names: the same copy's name.
        EXPECT_EQ(StrReplace(name.normalized(QString::NormalizationForm_D)), QString::fromUtf8(c.expected)) << c.name;
    }
}

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("in"));
        QDir(dir.path()).mkpath(QStringLiteral("journaux"));
        context.journals = dir.filePath(QStringLiteral("journaux"));
        context.day = QDate(2024, 3, 15);
        context.importer = [this](const QString& xmlCopy, const QString& chosen, const QString& entryRead) {
            entriesRead << entryRead;
            QFile f(xmlCopy);
            imported << QStringLiteral("%1 <- %2").arg(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                                                                     : QStringLiteral("(absent)"),
                                                        QFileInfo(chosen).fileName());
            copies << xmlCopy;
            // As a run does, it writes the file's log.
            return ImportedFile{!refusedByImport.contains(QFileInfo(chosen).fileName()),
                                QDir(context.journals).filePath(ImportLog::fileName(chosen, context.day))};
        };
        importFileCheck() = [this](const QString& zip, const QString& xml, const QString& shown, bool verbose,
                                   bool& forced) {
            checked << QStringLiteral("%1 %2 %3").arg(QFileInfo(xml).fileName(), QFileInfo(zip).fileName(),
                                                      verbose ? QStringLiteral("verbose") : QStringLiteral("silent"));
            shownNames << shown;
            forced = true;
            QFile f(xml);
            return f.open(QIODevice::ReadOnly) && !f.readAll().contains("faux");
        };
    }
    void TearDown() override { importFileCheck() = nullptr; }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("in/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // An archive made with libzip alone, for entries the program never
    // writes; `link` marks an entry as a symbolic link.
    QString rawArchive(const QString& name, const QByteArray& entry, bool link = false)
    {
        const QString path = dir.filePath(QStringLiteral("in/") + name);
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(za, nullptr);
        static const char body[] = "<FctAssain/>";
        zip_source_t* s = zip_source_buffer(za, body, sizeof body - 1, 0);
        const zip_int64_t i = zip_file_add(za, entry.constData(), s, 0);
        EXPECT_GE(i, 0);
        if (link)
            zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        EXPECT_EQ(zip_close(za), 0);
        return path;
    }
    // The box that ends a file run that imported nothing.
    QString notImported(const QString& path, const QString& reason) const
    {
        return QStringLiteral("Le fichier %1 n'a pas été importé : %2.\nLe motif est écrit dans le journal "
                              "d'importation %3.")
            .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(importLog(path)));
    }
    QString importLog(const QString& path) const
    {
        return context.journals + QLatin1Char('/') + ImportLog::fileName(path, context.day);
    }
    QStringList importLogLines(const QString& path) const
    {
        QFile f(importLog(path));
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("(absent)")};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }
    // The lines of the day's check log (or of `path`), the empty lines
    // left out, the test's folder as "<dir>" and the moments of the runs'
    // first and last lines left out.
    QStringList checkLog(const QString& path = {}) const
    {
        QFile f(path.isEmpty() ? checkLogPath(context.day, context.journals) : path);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("(absent)")};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        static const QRegularExpression begun(QStringLiteral("^((Contrôle|Importation) du dossier .*) : début le .+$"));
        static const QRegularExpression ended(QStringLiteral("^(Fin (du contrôle|de l'importation) du dossier) : .+$"));
        for (QString& line : lines) {
            line.replace(dir.path(), QStringLiteral("<dir>"));
            line.replace(begun, QStringLiteral("\\1 : début"));
            line.replace(ended, QStringLiteral("\\1"));
        }
        return lines;
    }

    QTemporaryDir dir;
    ImportFilesContext context;
    QStringList imported, copies, checked;
    // The names the check was given to show, and the entries the importer
    // was told were read.
    QStringList shownNames, entriesRead;
    // The files the importer says it did not import.
    QStringList refusedByImport;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope promptsScope{prompts};
    RecordingDocumentLauncher launcher;
    DocumentLauncherScope launcherScope{launcher};
};

} // namespace

TEST_F(FilesTest, ConfirmInFileMode)
{
    const QString good = write(QStringLiteral("Bilan 2023.xml"), "bon");
    const QString bad = write(QStringLiteral("Mauvais.xml"), "faux");
    struct Case {
        const char* confirm;
        const QString* file;
        std::optional<bool> answer; // the question's answer, when one is asked
        bool imported;
        QString reason = {};        // why not, said at the end
    };
    const QString refused = QStringLiteral("le contrôle du fichier ne l'a pas accepté");
    const auto checkOnly = [](const char* value) {
        return QStringLiteral("le réglage CONFIRM=%1 de la section DEBUG du fichier INI demande le contrôle seul")
            .arg(QLatin1String(value));
    };
    const Case cases[] = {
        {"", &good, std::nullopt, true},
        {"P", &good, std::nullopt, true},
        {"O", &good, true, true},
        {"O", &good, false, false, QStringLiteral("importation refusée à la question")},
        {"N", &good, std::nullopt, false, checkOnly("N")},
        {"n", &good, std::nullopt, false, checkOnly("n")},
        {"X", &good, std::nullopt, false, checkOnly("X")},
        {"", &bad, std::nullopt, false, refused},
        {"O", &bad, std::nullopt, false, refused},
    };
    for (const Case& c : cases) {
        imported.clear();
        checked.clear();
        prompts.clear();
        if (c.answer)
            prompts.replyConfirm(*c.answer);
        context.settings.Confirm = QString::fromLatin1(c.confirm);
        importFile(context, *c.file);
        EXPECT_EQ(imported.size(), c.imported ? 1 : 0) << c.confirm;
        // The check always comes first, with its messages.
        EXPECT_EQ(checked.size(), 1) << c.confirm;
        EXPECT_TRUE(checked.value(0).endsWith(QLatin1String("verbose"))) << c.confirm;
        EXPECT_EQ(prompts.questions().size(), c.answer ? 1 : 0) << c.confirm;
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.confirm;
        // A run that imports nothing ends by saying why, in the window and
        // in the file's import log.
        const QString log = context.journals + QLatin1Char('/') + ImportLog::fileName(*c.file, context.day);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(prompts.messages().isEmpty()) << c.confirm;
        } else {
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                      QStringList{QStringLiteral("Le fichier %1 n'a pas été importé : %2.\nLe motif est écrit dans le "
                                                 "journal d'importation %3.")
                                      .arg(QDir::toNativeSeparators(*c.file), c.reason, QDir::toNativeSeparators(log))})
                << c.confirm;
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.confirm;
            EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("\r\nFichier non importé : %1.\r\n").arg(c.reason)))
                << c.confirm;
        }
    }
    EXPECT_EQ(checked.first(), QStringLiteral("MAUVAIS.XML MAUVAIS.zip verbose"));
    // The check names the file chosen, not its copy.
    EXPECT_EQ(shownNames.last(), QStringLiteral("Mauvais.xml"));

    // The working copy has the sanitised name and is gone once the file is done.
    context.settings.Confirm.clear();
    imported.clear();
    copies.clear();
    importFile(context, good);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(copies[0]).fileName(), QStringLiteral("BILAN_2023.XML"));
    EXPECT_FALSE(QFileInfo::exists(copies[0]));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copies[0]).path()));
    EXPECT_EQ(imported, QStringList{QStringLiteral("bon <- Bilan 2023.xml")});
}

// A file that is neither ".xml" nor ".zip" is not imported, and the run
// says so.
TEST_F(FilesTest, AnotherExtensionIsSaidNotImported)
{
    const QString text = write(QStringLiteral("mesures.txt"), "bon");
    importFile(context, text);
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_TRUE(checked.isEmpty());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().startsWith(
        QStringLiteral("Le fichier %1 n'a pas été importé : seuls les fichiers .xml et .zip s'importent.\n")
            .arg(QDir::toNativeSeparators(text))))
        << prompts.messages().first().toStdString();
}

TEST_F(FilesTest, ConfirmInFolderMode)
{
    write(QStringLiteral("b.xml"), "bon");
    write(QStringLiteral("c.XML"), "faux");
    write(QStringLiteral("a.zip"), "archive");
    write(QStringLiteral("d.txt"), "texte");
    QDir(dir.path()).mkpath(QStringLiteral("in/sous.xml"));
    const QString folder = dir.filePath(QStringLiteral("in")) + QLatin1Char('/');
    struct Case {
        const char* confirm;
        QList<bool> answers;
        QStringList imported;
        QStringList log; // the check log afterwards
        bool opened;     // the check log shown
        QString end;     // the message that ends the run
    };
    // The importer takes both files but says it imported only the first.
    refusedByImport = {QStringLiteral("c.XML")};
    const QString journals = QDir::toNativeSeparators(context.journals);
    const QString checkLogName = QDir::toNativeSeparators(checkLogPath(context.day, context.journals));
    const QString importedOne = QStringLiteral("Importation du dossier terminée : 1 fichier importé, 1 fichier non importé.\n"
                                               "Le journal d'importation de chaque fichier "
                                               "(Import_<FICHIER>_<AAAAMMJJ>.log) est dans le dossier %1.")
                                    .arg(journals);
    const QString importedNone = QStringLiteral("Importation du dossier terminée : 0 fichier importé, 2 fichiers non "
                                                "importés.\nLe journal d'importation de chaque fichier "
                                                "(Import_<FICHIER>_<AAAAMMJJ>.log) est dans le dossier %1.")
                                     .arg(journals);
    const QString checkedBoth = QStringLiteral("Contrôle du dossier terminé, aucun fichier importé : 1 fichier conforme, "
                                               "1 fichier non conforme.\nLe verdict de chaque fichier est dans le "
                                               "journal de contrôle %1.")
                                    .arg(checkLogName);
    const QStringList both = {QStringLiteral("bon <- b.xml"), QStringLiteral("faux <- c.XML")};
    // Each checking run's block after what the log holds.
    const QStringList verdicts = {QStringLiteral("Contrôle du dossier <dir>/in/ : début"),
                                  QStringLiteral("<dir>/in/b.xml Fichier conforme"),
                                  QStringLiteral("<dir>/in/c.XML Fichier non-conforme"),
                                  QStringLiteral("Fin du contrôle du dossier")};
    const Case cases[] = {
        {"", {}, both, {"(absent)"}, false, importedOne},
        {"P", {}, both, {"(absent)"}, false, importedOne},
        // A file declined at the question is not imported either.
        {"O", {false, true}, {QStringLiteral("faux <- c.XML")}, {"(absent)"}, false, importedNone},
        {"N", {}, {}, verdicts, true, checkedBoth},
        // Another value writes after it as well.
        {"X", {}, {}, verdicts + verdicts, false, checkedBoth},
    };
    for (const Case& c : cases) {
        imported.clear();
        checked.clear();
        shownNames.clear();
        prompts.clear();
        launcher.opened.clear();
        for (bool answer : c.answers)
            prompts.replyConfirm(answer);
        QList<QPair<int, int>> counter;
        QStringList names;
        context.counter = [&counter](int reached, int count) { counter.append({reached, count}); };
        context.showName = [&names](const QString& entry) { names << QFileInfo(entry).fileName(); };
        context.settings.Confirm = QString::fromLatin1(c.confirm);
        importFolder(context, folder);
        EXPECT_EQ(imported, c.imported) << c.confirm;
        EXPECT_EQ(checkLog(), c.log) << c.confirm;
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1 : 0) << c.confirm;
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.confirm;
        // The archive left aside is named, with the way it is imported.
        EXPECT_EQ(prompts.messages(),
                  QStringList{c.end + QStringLiteral("\nL'archive a.zip n'a pas été importée : une importation de "
                                                     "dossier ne lit que les fichiers .xml ; une archive s'importe seule, "
                                                     "en mode fichier.")})
            << c.confirm;
        // Only ".xml" files are taken, in any case, and counted: the
        // archive, the text file and the folder are not.
        EXPECT_EQ(names, (QStringList{"b.xml", "c.XML"})) << c.confirm;
        EXPECT_EQ(counter, (QList<QPair<int, int>>{{1, 2}, {2, 2}})) << c.confirm;
        // The check runs silently, and only when nothing is imported.
        const bool checkOnly = c.log.size() > 1;
        EXPECT_EQ(checked.size(), checkOnly ? 2 : 0) << c.confirm;
        if (checkOnly) {
            EXPECT_TRUE(checked[0].endsWith(QLatin1String("silent")));
            EXPECT_EQ(shownNames, (QStringList{"b.xml", "c.XML"})) << c.confirm;
        }
    }
}

TEST_F(FilesTest, AnEmptyFolderWithConfirmNWritesItsBlockAndShowsTheCheckLog)
{
    QDir(dir.path()).mkpath(QStringLiteral("vide"));
    QFile old(checkLogPath(context.day, context.journals));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ancienne ligne\r\n");
    old.close();
    int reached = 0;
    context.counter = [&reached](int, int) { ++reached; };
    context.settings.Confirm = QStringLiteral("N");
    importFolder(context, dir.filePath(QStringLiteral("vide")));
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(imported.isEmpty());
    // The former lines stay; the run's block follows them.
    EXPECT_EQ(checkLog(), (QStringList{QStringLiteral("ancienne ligne"), QStringLiteral("Contrôle du dossier <dir>/vide : début"),
                                       QStringLiteral("Fin du contrôle du dossier")}));
    EXPECT_EQ(launcher.opened, QStringList{checkLogPath(context.day, context.journals)});
}

TEST_F(FilesTest, ArchivesAreExtractedOrRefused)
{
    // A good archive: its entry named like the archive is the copy imported.
    {
        zip::ZipWriter archive(dir.filePath(QStringLiteral("in/Lot 1.zip")));
        archive.addData(QStringLiteral("LOT_1.xml"), "dans l'archive");
        archive.commit();
    }
    importFile(context, dir.filePath(QStringLiteral("in/Lot 1.zip")));
    EXPECT_EQ(imported, QStringList{QStringLiteral("dans l'archive <- Lot 1.zip")});
    EXPECT_EQ(checked, QStringList{QStringLiteral("LOT_1.xml LOT_1.ZIP verbose")});
    EXPECT_EQ(shownNames, QStringList{QStringLiteral("Lot 1.zip")});
    // Not spelled like the archive: the import log names it.
    EXPECT_EQ(entriesRead, QStringList{QStringLiteral("LOT_1.xml")});

    // Refused entries: nothing written, nothing imported, said in the box
    // and in the file's import log.
    struct Case {
        const char* entry;
        bool link;
    };
    const Case hostile[] = {{"../x.xml", false}, {"/tmp/quendal-x.xml", false}, {"a/../../x.xml", false},
                            {"HOSTILE.xml", true}};
    for (const Case& c : hostile) {
        imported.clear();
        checked.clear();
        prompts.clear();
        const QString path = rawArchive(QStringLiteral("hostile.zip"), c.entry, c.link);
        importFile(context, path);
        EXPECT_TRUE(imported.isEmpty()) << c.entry;
        const QString reason =
            QStringLiteral("l'archive contient un chemin interdit (%1)").arg(QString::fromLatin1(c.entry));
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{notImported(path, reason)}) << c.entry;
        EXPECT_TRUE(importLogLines(path).contains(QStringLiteral("Fichier non importé : %1.").arg(reason))) << c.entry;
        EXPECT_TRUE(checked.isEmpty()) << c.entry;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.xml"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/quendal-x.xml")));
    }

    // A damaged archive.
    imported.clear();
    prompts.clear();
    const QString damaged = write(QStringLiteral("abime.zip"), "PK\x03\x04 pas une archive");
    importFile(context, damaged);
    EXPECT_TRUE(imported.isEmpty());
    ASSERT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].startsWith(
        QStringLiteral("Le fichier %1 n'a pas été importé : l'archive ne peut pas être lue (").arg(damaged)));
    EXPECT_EQ(importLogLines(damaged).filter(QStringLiteral("Fichier non importé : l'archive ne peut pas être lue (")).size(),
              1);

    // A file that cannot be copied.
    prompts.clear();
    const QString absent = dir.filePath(QStringLiteral("in/absent.xml"));
    importFile(context, absent);
    EXPECT_TRUE(imported.isEmpty());
    ASSERT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)[0].startsWith(
        QStringLiteral("Le fichier %1 n'a pas été importé : le fichier ne peut pas être copié (").arg(absent)));
    EXPECT_EQ(importLogLines(absent).filter(QStringLiteral("Fichier non importé : le fichier ne peut pas être copié (")).size(),
              1);
    EXPECT_TRUE(checked.isEmpty());
}

// An archive of 40 entries of 8 MB over the same bytes, a few tens of
// kilobytes, imported in a child whose files may not grow beyond 4 MB: it is
// refused when it is opened, said, and nothing is checked or imported. An
// import that extracted one of its entries would stop on the file limit
// instead, having written no more than it.
TEST_F(FilesTest, AnArchiveOfOverlappingEntriesIsRefusedBeforeAnythingIsWritten)
{
    const QString path = write(QStringLiteral("bombe.zip"),
                               ziptest::overlappingArchive("BOMBE.xml", 40, ziptest::compressible(8 * 1024 * 1024)));
    const int end = ziptest::inLimitedChild(
        [&] {
            importFile(context, path);
            const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
            const bool refused = warnings.size() == 1
                && warnings[0].startsWith(
                    QStringLiteral("Le fichier %1 n'a pas été importé : l'archive ne peut pas être lue (L'archive %1 est "
                                   "refusée : ")
                        .arg(path))
                && warnings[0].contains(QStringLiteral("les données des entrées BOMBE.xml et entree1.xml se chevauchent"))
                && checked.isEmpty() && imported.isEmpty();
            if (!refused)
                std::fprintf(stderr, "%s\n", qPrintable(warnings.join(QLatin1Char('\n'))));
            return refused ? 0 : 1;
        },
        4 * 1024 * 1024);
    EXPECT_EQ(end, 0);
}

// An archive holding, beside its XML file, an entry named like the copy of
// the archive and one the import does not read: the archive checked is the
// archive chosen, and only the XML file is extracted.
TEST_F(FilesTest, TheArchiveCheckedIsTheArchiveChosen)
{
    const QString chosen = dir.filePath(QStringLiteral("in/envoi.zip"));
    {
        zip::ZipWriter archive(chosen);
        archive.addData(QStringLiteral("ENVOI.xml"), "dans l'archive");
        archive.addData(QStringLiteral("ENVOI.ZIP"), "une autre archive");
        archive.addData(QStringLiteral("autre.txt"), "non lu");
        archive.commit();
    }
    QFile original(chosen);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray chosenBytes = original.readAll();
    QByteArray checkedBytes;
    QStringList present, copiesChecked;
    importFileCheck() = [&](const QString& zip, const QString& xml, const QString&, bool, bool&) {
        QFile f(zip);
        checkedBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const QDir folder(QFileInfo(zip).path());
        QDirIterator files(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext())
            present << folder.relativeFilePath(files.next());
        present.sort();
        copiesChecked = QStringList{folder.relativeFilePath(xml), folder.relativeFilePath(zip)};
        copiesChecked.sort();
        return true;
    };
    importFile(context, chosen);
    EXPECT_EQ(checkedBytes, chosenBytes);
    EXPECT_EQ(imported, QStringList{QStringLiteral("dans l'archive <- envoi.zip")});
    EXPECT_EQ(present, copiesChecked);
    EXPECT_EQ(present.size(), 2);
}

// Working copies that cannot be made (the temporary folder is a file): in
// a file run, said in the box and in the file's import log; in a folder
// run, written to the check log and, with no box, to each file's import
// log.
TEST_F(FilesTest, ACopyThatCannotBeMadeIsWrittenToTheFilesImportLog)
{
    const QString a = write(QStringLiteral("a.xml"), "bon");
    const QString b = write(QStringLiteral("b.zip"), "archive");
    const QString notAFolder = write(QStringLiteral("pas-un-dossier"), "fichier");
    const testsupport::EnvironmentScope tmp("TMPDIR", QFile::encodeName(notAFolder));
    const QString reason =
        QStringLiteral("Fichier non importé : le dossier temporaire de l'importation ne peut pas être créé (");

    for (const QString& path : {a, b}) {
        prompts.clear();
        importFile(context, path);
        const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
        ASSERT_EQ(warnings.size(), 1) << path.toStdString();
        EXPECT_TRUE(warnings[0].startsWith(
            QStringLiteral("Le fichier %1 n'a pas été importé : le dossier temporaire de l'importation ne peut pas être "
                           "créé (")
                .arg(QDir::toNativeSeparators(path))))
            << warnings[0].toStdString();
        EXPECT_EQ(importLogLines(path).filter(reason).size(), 1) << path.toStdString();
    }
    QFile::remove(importLog(a));

    prompts.clear();
    importFolder(context, dir.filePath(QStringLiteral("in")));
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning).isEmpty());
    EXPECT_EQ(prompts.messages(),
              QStringList{folderImportedText(0, 1, context.journals, true, checkLogPath(context.day, context.journals), true)
                          + archivesAsideText({QStringLiteral("b.zip")})});
    const QStringList checkLines = checkLog();
    ASSERT_EQ(checkLines.size(), 3);
    EXPECT_EQ(checkLines[0], QStringLiteral("Importation du dossier <dir>/in : début"));
    EXPECT_TRUE(checkLines[1].startsWith(QStringLiteral("Le dossier temporaire de l'importation ne peut pas être créé (")))
        << checkLines[1].toStdString();
    EXPECT_EQ(checkLines[2], QStringLiteral("Fin de l'importation du dossier"));
    EXPECT_EQ(importLogLines(a).filter(reason).size(), 1);
    EXPECT_EQ(importLogLines(a).first(), QString(51, QLatin1Char('*')));
}

TEST_F(FilesTest, WithoutARegisteredCheckEveryFileIsAccepted)
{
    importFileCheck() = nullptr;
    importFile(context, write(QStringLiteral("x.xml"), "faux"));
    EXPECT_EQ(imported, QStringList{QStringLiteral("faux <- x.xml")});
}

// An archive named after its document with ".zip" added ("Relevé
// août.xml.zip", as the Finder names it) holds that document at its top,
// found with the same rules of letter case and composed form as any other;
// an archive named otherwise holds its name with ".xml" in place of its
// extension.
TEST_F(FilesTest, AnArchiveNamedAfterItsDocumentHoldsThatDocument)
{
    struct Case {
        QString archive;
        QString entry;
        QString checked;   // the XML copy and the archive checked; empty: refused
        QString entryRead; // named in the import log
        QString reason = {};
        QString beside = {}; // another entry of the archive, not read
    };
    const QList<Case> cases = {
        {QStringLiteral("Relevé août.xml.zip"), QStringLiteral("Relevé août.xml"),
         QStringLiteral("RELEV__AO_T.XML RELEV__AO_T.XML.ZIP verbose"), QString()},
        {QStringLiteral("Relevé août.xml.zip"),
         QStringLiteral("Relevé août.xml").normalized(QString::NormalizationForm_D),
         QStringLiteral("RELEV__AO_T.XML RELEV__AO_T.XML.ZIP verbose"),
         QStringLiteral("Relevé août.xml").normalized(QString::NormalizationForm_D)},
        {QStringLiteral("lot.XML.zip"), QStringLiteral("LOT.xml"), QStringLiteral("LOT.XML LOT.XML.ZIP verbose"),
         QStringLiteral("LOT.xml")},
        {QStringLiteral("envoi.juin.zip"), QStringLiteral("envoi.juin.xml"),
         QStringLiteral("ENVOI.JUIN.xml ENVOI.JUIN.ZIP verbose"), QString()},
        // Without its document, the entry that was read before such names
        // were understood, named in the log; beside its document, that one.
        {QStringLiteral("Relevé.xml.zip"), QStringLiteral("Relevé.xml.xml"),
         QStringLiteral("RELEV_.XML RELEV_.XML.ZIP verbose"), QStringLiteral("Relevé.xml.xml")},
        {QStringLiteral("Bilan.xml.zip"), QStringLiteral("BILAN.XML.XML"), QStringLiteral("BILAN.XML BILAN.XML.ZIP verbose"),
         QStringLiteral("BILAN.XML.XML")},
        {QStringLiteral("Bilan.xml.zip"), QStringLiteral("Bilan.xml"), QStringLiteral("BILAN.XML BILAN.XML.ZIP verbose"),
         QString(), QString(), QStringLiteral("Bilan.xml.xml")},
        {QStringLiteral("Rendu.xml.zip"), QStringLiteral("Autre.xml"), QString(), QString(),
         QStringLiteral("l'archive Rendu.xml.zip ne contient pas de fichier Rendu.xml à sa racine")},
    };
    for (const Case& c : cases) {
        const std::string what = (c.archive + QStringLiteral(" / ") + c.entry).toStdString();
        imported.clear();
        checked.clear();
        entriesRead.clear();
        prompts.clear();
        const QString path = dir.filePath(QStringLiteral("in/") + c.archive);
        {
            zip::ZipWriter archive(path);
            if (!c.beside.isEmpty())
                archive.addData(c.beside, "document de " + c.beside.toUtf8());
            archive.addData(c.entry, "document de " + c.entry.toUtf8());
            archive.commit();
        }
        importFile(context, path);
        if (c.checked.isEmpty()) {
            EXPECT_TRUE(imported.isEmpty()) << what;
            EXPECT_TRUE(checked.isEmpty()) << what;
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{notImported(path, c.reason)}) << what;
        } else {
            EXPECT_EQ(imported, QStringList{QStringLiteral("document de %1 <- %2").arg(c.entry, c.archive)}) << what;
            EXPECT_EQ(checked, QStringList{c.checked}) << what;
            EXPECT_EQ(entriesRead, QStringList{c.entryRead}) << what;
            EXPECT_TRUE(prompts.messages().isEmpty()) << what;
        }
        QFile::remove(path);
    }
}

// Empty ".xml" files in a folder run: neither asked about, checked nor
// imported, whatever the CONFIRM setting; the reason in each one's import
// log, its name at the end of the run (and its verdict in the check log
// when the check alone is asked).
TEST_F(FilesTest, AnEmptyFileOfAFolderIsNotImportedAndSaidSo)
{
    write(QStringLiteral("a.xml"), "bon");
    const QString b = write(QStringLiteral("b.xml"), QByteArray());
    const QString checkLogName = checkLogPath(context.day, context.journals);
    const QString ended = folderImportedText(1, 1, context.journals, false, checkLogName, true);
    const struct {
        const char* confirm;
        QList<bool> answers;
        QStringList imported;
        QStringList log; // the check log afterwards
        QString end;     // the message that ends the run
    } cases[] = {
        {"", {}, {QStringLiteral("bon <- a.xml")}, {"(absent)"}, ended},
        {"O", {true}, {QStringLiteral("bon <- a.xml")}, {"(absent)"}, ended},
        {"N", {}, {}, {"Contrôle du dossier <dir>/in : début", "<dir>/in/a.xml Fichier conforme",
                       "<dir>/in/b.xml Fichier non-conforme", "Fin du contrôle du dossier"},
         folderCheckedText(1, 1, checkLogName)},
    };
    for (const auto& c : cases) {
        imported.clear();
        checked.clear();
        prompts.clear();
        QFile::remove(importLog(b));
        for (bool answer : c.answers)
            prompts.replyConfirm(answer);
        context.settings.Confirm = QString::fromLatin1(c.confirm);
        importFolder(context, dir.filePath(QStringLiteral("in")));
        EXPECT_EQ(imported, c.imported) << c.confirm;
        EXPECT_EQ(checked.size(), c.log.size() > 1 ? 1 : 0) << c.confirm;
        EXPECT_EQ(prompts.questions().size(), c.answers.size()) << c.confirm;
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.confirm;
        EXPECT_EQ(checkLog(), c.log) << c.confirm;
        EXPECT_EQ(prompts.messages(), QStringList{c.end + QStringLiteral("\nLe fichier b.xml est vide.")}) << c.confirm;
        EXPECT_EQ(importLogLines(b).filter(QStringLiteral("Fichier non importé")),
                  QStringList{QStringLiteral("Fichier non importé : le fichier b.xml est vide.")})
            << c.confirm;
    }
    EXPECT_EQ(emptyFilesText({}), QString());
    EXPECT_EQ(emptyFilesText({QStringLiteral("b.xml"), QStringLiteral("c.XML")}),
              QStringLiteral("\nLes fichiers b.xml, c.XML sont vides."));
}

// The archives a folder run leaves aside: named up to five, counted beyond.
TEST(ImportFilesTest, TheArchivesAFolderRunLeavesAsideAreNamedOrCounted)
{
    const QString why = QStringLiteral("une importation de dossier ne lit que les fichiers .xml ; une archive s'importe "
                                       "seule, en mode fichier.");
    const QStringList five = {"a.zip", "b.ZIP", "c.zip", "d.zip", "e.zip"};
    EXPECT_EQ(archivesAsideText({}), QString());
    EXPECT_EQ(archivesAsideText({"a.zip"}), QStringLiteral("\nL'archive a.zip n'a pas été importée : ") + why);
    EXPECT_EQ(archivesAsideText(five),
              QStringLiteral("\nLes archives a.zip, b.ZIP, c.zip, d.zip, e.zip n'ont pas été importées : ") + why);
    EXPECT_EQ(archivesAsideText(five + QStringList{"f.zip"}),
              QStringLiteral("\nLes 6 archives du dossier n'ont pas été importées : ") + why);
}

// The logs a folder run lists as apart are those its imports wrote apart:
// a file imported past midnight writes the log of its own day, which is no
// log apart.
TEST_F(FilesTest, AFolderRunListsTheLogsItsImportsWroteApart)
{
    write(QStringLiteral("a.xml"), "bon");
    write(QStringLiteral("b.xml"), "bon");
    const QDate nextDay = context.day.addDays(1);
    const QString apart = QDir(context.journals).filePath(QStringLiteral("Import_B_%1_2.log").arg(nextDay.toString(QStringLiteral("yyyyMMdd"))));
    context.importer = [&](const QString&, const QString& chosen, const QString&) {
        const bool b = QFileInfo(chosen).fileName() == QLatin1String("b.xml");
        return ImportedFile{true, b ? apart : QDir(context.journals).filePath(ImportLog::fileName(chosen, nextDay)), b};
    };
    importFolder(context, dir.filePath(QStringLiteral("in")));
    EXPECT_EQ(prompts.messages(),
              QStringList{folderImportedText(2, 0, context.journals, false, checkLogPath(context.day, context.journals), true)
                          + logsApartText({QStringLiteral("b.xml : ") + QDir::toNativeSeparators(apart)})});
}

// Two folder runs that check at once, over two folders: the second, begun
// while the first writes the day's check log, writes in a check log apart,
// which its message names; every verdict of both is in the log its run's
// message names, after what the logs held. A run begun once both have
// ended writes after the day's check log again.
TEST_F(FilesTest, TwoCheckingRunsAtOnceKeepEveryVerdict)
{
    write(QStringLiteral("a.xml"), "bon");
    write(QStringLiteral("b.xml"), "faux");
    QDir(dir.path()).mkpath(QStringLiteral("autre"));
    {
        QFile c(dir.filePath(QStringLiteral("autre/c.xml")));
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write("bon");
        QFile old(checkLogPath(context.day, context.journals));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("ancienne ligne\r\n");
    }
    const QString usual = checkLogPath(context.day, context.journals);
    const QString apart = QDir(context.journals).filePath(QStringLiteral("Import_Erreur_20240315_2.log"));
    context.settings.Confirm = QStringLiteral("N");
    ImportFilesContext other = context;
    bool nested = false;
    importFileCheck() = [&](const QString&, const QString& xml, const QString& shown, bool, bool&) {
        // The second run starts while the first is at its first file.
        if (!nested && shown == QLatin1String("a.xml")) {
            nested = true;
            importFolder(other, dir.filePath(QStringLiteral("autre")));
        }
        QFile f(xml);
        return f.open(QIODevice::ReadOnly) && !f.readAll().contains("faux");
    };
    importFolder(context, dir.filePath(QStringLiteral("in")));
    ASSERT_TRUE(nested);
    EXPECT_EQ(prompts.messages(), (QStringList{folderCheckedText(1, 0, apart), folderCheckedText(1, 1, usual)}));
    EXPECT_EQ(launcher.opened, (QStringList{apart, usual}));
    EXPECT_EQ(checkLog(usual), (QStringList{QStringLiteral("ancienne ligne"), QStringLiteral("Contrôle du dossier <dir>/in : début"),
                                            QStringLiteral("<dir>/in/a.xml Fichier conforme"),
                                            QStringLiteral("<dir>/in/b.xml Fichier non-conforme"),
                                            QStringLiteral("Fin du contrôle du dossier")}));
    EXPECT_EQ(checkLog(apart), (QStringList{QStringLiteral("Contrôle du dossier <dir>/autre : début"),
                                            QStringLiteral("<dir>/autre/c.xml Fichier conforme"),
                                            QStringLiteral("Fin du contrôle du dossier")}));

    prompts.clear();
    importFolder(other, dir.filePath(QStringLiteral("autre")));
    EXPECT_EQ(prompts.messages(), QStringList{folderCheckedText(1, 0, usual)});
    EXPECT_EQ(checkLog(usual).mid(5), (QStringList{QStringLiteral("Contrôle du dossier <dir>/autre : début"),
                                                   QStringLiteral("<dir>/autre/c.xml Fichier conforme"),
                                                   QStringLiteral("Fin du contrôle du dossier")}));
    EXPECT_EQ(checkLog(apart).size(), 3);
}
