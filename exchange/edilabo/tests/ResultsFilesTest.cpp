// What the results window does with the chosen file: its working copy (an
// XML file or an archive, in a folder of its own, always removed), the
// results file found in an archive, the check's verdict, and a local check
// over fixture control files.

#include "exchange/edilabo/tests/ResultsTestSupport.h"

#include "exchange/edilabo/core/ResultsFiles.h"
#include "platform/db/Connection.h"
#include "platform/system/HeldFile.h"
#include "platform/testsupport/EnvironmentScope.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace quendal;
using namespace quendal::edilabo;
using namespace quendal::edilabotest;

namespace {

class ResultsFilesTest : public ResultsDbTest {
protected:
    void SetUp() override
    {
        ResultsDbTest::SetUp();
        tmp = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        tmpScope = std::make_unique<testsupport::EnvironmentScope>("TMPDIR", tmp.toUtf8());
    }
    void TearDown() override
    {
        tmpScope.reset();
        ResultsDbTest::TearDown();
    }

    // Writes an archive of the test's folder with these entries.
    QString archive(const QString& name, const QList<std::pair<QString, QByteArray>>& entries)
    {
        zip::ZipWriter w(dir.filePath(name));
        for (const auto& [entry, bytes] : entries)
            w.addData(entry, bytes);
        w.commit();
        return dir.filePath(name);
    }
    // What is left in the temporary folder.
    QStringList leftInTmp() const
    {
        return QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString tmp;
    std::unique_ptr<testsupport::EnvironmentScope> tmpScope;
};

const QByteArray kFile = laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})}, "2");

} // namespace

TEST_F(ResultsFilesTest, WorkingCopies)
{
    const QString xml = writeFile(QStringLiteral("résultat 2024.Xml"), kFile);
    // Beside its results file, an entry named like the copy of the archive.
    const QString zipped = archive(QStringLiteral("envoi.juin.zip"),
                                   {{QStringLiteral("envoi.juin.xml"), kFile},
                                    {QStringLiteral("ENVOI.JUIN.ZIP"), "une autre archive"},
                                    {QStringLiteral("autre.txt"), "x"}});
    const QString forbidden =
        archive(QStringLiteral("envoi.zip"), {{QStringLiteral("envoi.xml"), kFile}, {QStringLiteral("../evil.xml"), "x"}});
    const QString lacking = archive(QStringLiteral("rendu.zip"), {{QStringLiteral("autre.xml"), kFile}});
    const QString text = writeFile(QStringLiteral("notes.txt"), kFile);
    const QString bare = writeFile(QStringLiteral("resultats"), kFile);
    // The entry read among several named alike, in any case: the one
    // spelled like the archive, else the one named like the copy, else the
    // first by name whose name sanitises alike; one in a folder of the
    // archive is not read.
    const QByteArray other = kFile + "<!-- autre -->", third = kFile + "<!-- troisième -->";
    const QString alike = archive(QStringLiteral("lot.zip"), {{QStringLiteral("Lot.xml"), other},
                                                             {QStringLiteral("sous/LOT.xml"), third},
                                                             {QStringLiteral("lot.xml"), kFile}});
    const QString first = archive(QStringLiteral("premier.zip"), {{QStringLiteral("premier.XML"), other},
                                                                 {QStringLiteral("sous/PREMIER.xml"), third},
                                                                 {QStringLiteral("Premier.xml"), kFile}});
    const QString named = archive(QStringLiteral("Envoi.ZIP"),
                                  {{QStringLiteral("ENVOI.XML"), other}, {QStringLiteral("ENVOI.xml"), kFile}});
    const QString accented = archive(QStringLiteral("Relevé été.zip"),
                                     {{QStringLiteral("releve ete.xml"), other}, {QStringLiteral("Relevé été.XML"), kFile}});
    const QString nested = archive(QStringLiteral("rendu2.zip"), {{QStringLiteral("sous/rendu2.xml"), kFile}});
    // Named after its results file with ".zip" added, as the Finder names
    // an archive.
    const QString kept = archive(QStringLiteral("rendu.xml.zip"), {{QStringLiteral("rendu.xml"), kFile}});
    const QString keptLacking = archive(QStringLiteral("manque.xml.zip"), {{QStringLiteral("autre.xml"), kFile}});
    // Without its results file, the entry read before such names were
    // understood (".zip" replaced by ".xml").
    const QString keptFormer = archive(QStringLiteral("ancien.xml.zip"), {{QStringLiteral("ancien.xml.xml"), kFile}});
    // An empty results file, chosen as it is or in an archive: not checked.
    const QString empty = writeFile(QStringLiteral("vide.xml"), QByteArray());
    const QString emptyInside = archive(QStringLiteral("vide.zip"), {{QStringLiteral("vide.xml"), QByteArray()}});
    // Its log named after its results file, as the log of "vide.zip".
    const QString emptyKept = archive(QStringLiteral("vide.xml.zip"), {{QStringLiteral("vide.xml"), QByteArray()}});
    const auto emptyRefused = [&](const QString& path, const QString& reason) {
        return QStringLiteral("Le fichier %1 n'a pas été importé : %2.\nLe motif est écrit dans le journal "
                              "d'importation %3.")
            .arg(QDir::toNativeSeparators(path), reason,
                 QDir::toNativeSeparators(dir.filePath(QStringLiteral("Journaux/vide.log"))));
    };

    const struct {
        QString path;
        const char* xmlName;     // of the copy handed to the import, empty: none
        const char* zipName;     // of the archive checked
        QString warning;
    } cases[] = {
        {xml, "R_SULTAT_2024.XML", "R_SULTAT_2024.zip", {}},
        {zipped, "ENVOI.JUIN.xml", "ENVOI.JUIN.ZIP", {}},
        {alike, "LOT.xml", "LOT.ZIP", {}},
        {first, "PREMIER.xml", "PREMIER.ZIP", {}},
        {named, "ENVOI.xml", "ENVOI.ZIP", {}},
        {accented, "RELEV___T_.xml", "RELEV___T_.ZIP", {}},
        {forbidden, "", "", QStringLiteral("L'archive %1 contient un chemin interdit (../evil.xml) : fichier non importé.")
                                .arg(QDir::toNativeSeparators(forbidden))},
        {lacking, "", "", QStringLiteral("Le fichier rendu.xml est absent de l'archive.")},
        {nested, "", "", QStringLiteral("Le fichier rendu2.xml est absent de l'archive.")},
        {kept, "RENDU.XML", "RENDU.XML.ZIP", {}},
        {keptLacking, "", "", QStringLiteral("Le fichier manque.xml est absent de l'archive.")},
        {keptFormer, "ANCIEN.XML", "ANCIEN.XML.ZIP", {}},
        {empty, "", "", emptyRefused(empty, QStringLiteral("le fichier vide.xml est vide"))},
        {emptyInside, "", "",
         emptyRefused(emptyInside, QStringLiteral("le fichier vide.xml de l'archive vide.zip est vide"))},
        {emptyKept, "", "",
         emptyRefused(emptyKept, QStringLiteral("le fichier vide.xml de l'archive vide.xml.zip est vide"))},
        {text, "", "", QStringLiteral("Le fichier doit être de type .zip ou .xml !")},
        {bare, "", "", QStringLiteral("Le fichier doit être de type .zip ou .xml !")},
    };
    for (const auto& k : cases) {
        prompts.clear();
        QStringList checked, imported;
        QByteArray entryBytes, importedBytes, checkedBytes;
        const ResultsFileCheckScope scope([&](const QString& zip, const QString& xmlCopy, const QString& shown,
                                              const QString& version, bool verbose, bool& forced) {
            checked << QFileInfo(zip).fileName() << QFileInfo(xmlCopy).fileName() << version;
            // The check's messages name the file chosen.
            EXPECT_EQ(shown, QFileInfo(k.path).fileName());
            EXPECT_TRUE(verbose);
            EXPECT_TRUE(forced);
            // The archive checked is the archive chosen, and the file
            // checked the file imported.
            if (k.path != xml) {
                EXPECT_EQ(readBytes(zip), readBytes(k.path));
            }
            checkedBytes = readBytes(xmlCopy);
            const zip::ZipReader reader(zip);
            if (k.path == xml) {
                EXPECT_EQ(reader.entries().size(), 1);
                EXPECT_EQ(reader.entries()[0].name, QFileInfo(xmlCopy).fileName());
                entryBytes = reader.read(0);
            }
            return true;
        });
        const bool done = importResultsFile(k.path, [&](const QString& copy, const QString& chosen) {
            imported << QFileInfo(copy).fileName();
            EXPECT_EQ(chosen, k.path);
            importedBytes = readBytes(copy);
        });
        const bool expected = *k.xmlName != '\0';
        EXPECT_EQ(done, expected) << k.path.toStdString();
        if (expected) {
            EXPECT_EQ(checked, (QStringList{QString::fromUtf8(k.zipName), QString::fromUtf8(k.xmlName),
                                            QStringLiteral("2")}))
                << k.path.toStdString();
            EXPECT_EQ(imported, QStringList{QString::fromUtf8(k.xmlName)});
            EXPECT_EQ(importedBytes, kFile) << k.path.toStdString();
            EXPECT_EQ(checkedBytes, kFile) << k.path.toStdString();
            EXPECT_TRUE(prompts.messages().isEmpty());
        } else {
            EXPECT_TRUE(checked.isEmpty()) << k.path.toStdString();
            EXPECT_TRUE(imported.isEmpty());
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{k.warning});
        }
        if (k.path == xml) {
            EXPECT_EQ(entryBytes, kFile);
        }
        EXPECT_TRUE(leftInTmp().isEmpty()) << k.path.toStdString();
    }
    EXPECT_TRUE(QFile::exists(xml)) << "the chosen file stays";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.xml"))));
}

TEST_F(ResultsFilesTest, TheChecksVerdict)
{
    const QString xml = writeFile(QStringLiteral("resultats.xml"), kFile);
    int imports = 0;
    const auto importer = [&](const QString&, const QString&) { ++imports; };
    {
        const ResultsFileCheckScope refuse(
            [](const QString&, const QString&, const QString&, const QString&, bool, bool&) { return false; });
        EXPECT_FALSE(importResultsFile(xml, importer));
    }
    EXPECT_EQ(imports, 0);
    // Said, and written to the file's log in the journals folder, as a
    // block of its own.
    const QString log = dir.filePath(QStringLiteral("Journaux/resultats.log"));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Le fichier %1 n'a pas été importé : le contrôle du fichier ne l'a pas accepté.\n"
                                         "Le motif est écrit dans le journal d'importation %2.")
                              .arg(QDir::toNativeSeparators(xml), QDir::toNativeSeparators(log))});
    const QStringList lines = readTextFile(log).lines;
    ASSERT_EQ(lines.size(), 10) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.mid(0, 6), blockHeader(xml));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral(" Fichier non importé : le contrôle du fichier ne l'a pas accepté.")))
        << lines[6].toStdString();
    EXPECT_EQ(lines.mid(7), blockEnd());
    EXPECT_TRUE(leftInTmp().isEmpty());
    {
        const ResultsFileCheckScope fail(
            [](const QString&, const QString&, const QString&, const QString&, bool, bool&) -> bool {
                throw std::runtime_error("service indisponible");
            });
        EXPECT_THROW(importResultsFile(xml, importer), std::runtime_error);
    }
    EXPECT_EQ(imports, 0);
    EXPECT_TRUE(leftInTmp().isEmpty());
    {
        const ResultsFileCheckScope pass(
            [](const QString&, const QString&, const QString&, const QString&, bool, bool&) { return true; });
        EXPECT_THROW(importResultsFile(xml, [](const QString&, const QString&) { throw std::runtime_error("panne"); }),
                     std::runtime_error);
    }
    EXPECT_TRUE(leftInTmp().isEmpty());
}

// The exchange files' own check, locally, with control files in the EDILABO
// folder: a file that conforms is imported, one that does not is not.
TEST_F(ResultsFilesTest, LocalCheckWithControlFiles)
{
    installControlFiles();

    QStringList imported;
    const auto importer = [&](const QString& copy, const QString&) { imported << readBytes(copy); };
    EXPECT_TRUE(importResultsFile(writeFile(QStringLiteral("conforme.xml"), kFile), importer));
    EXPECT_EQ(imported.size(), 1);

    QByteArray headless = kFile;
    headless.replace(headless.indexOf("<Scenario>"), headless.indexOf("</Scenario>") + 11 - headless.indexOf("<Scenario>"),
                     "");
    prompts.clear();
    EXPECT_FALSE(importResultsFile(writeFile(QStringLiteral("sans_scenario.xml"), headless), importer));
    EXPECT_EQ(imported.size(), 1);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages().first().startsWith(QStringLiteral("Erreur XML"))) << prompts.messages().first().toStdString();
    EXPECT_TRUE(prompts.messages().last().contains(QStringLiteral(" n'a pas été importé : le fichier n'est pas conforme au schéma du SANDRE.")))
        << prompts.messages().last().toStdString();

    QByteArray other = kFile;
    other.replace("LABO_DEST", "COM_LABO");
    prompts.clear();
    EXPECT_FALSE(importResultsFile(writeFile(QStringLiteral("commande.xml"), other), importer));
    const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings.first(), QStringLiteral("Ce fichier ne correspond pas au bon scénario d'échange !"));
    EXPECT_TRUE(warnings.last().contains(QStringLiteral(" n'a pas été importé : le fichier ne correspond pas au bon scénario d'échange.")))
        << warnings.last().toStdString();
    EXPECT_TRUE(leftInTmp().isEmpty());
}

// A file not imported writes a whole block after what its log holds (the
// import's former runs), and to a log apart while another run holds it.
TEST_F(ResultsFilesTest, AFileNotImportedWritesItsBlockAfterTheLog)
{
    const QString xml = writeFile(QStringLiteral("LABO_0415.XML"), kFile);
    const QString log = dir.filePath(QStringLiteral("Journaux/LABO_0415.log"));
    QDir().mkpath(QFileInfo(log).path());
    const QByteArray former = "************************************\r\n* VANTOREL - IMPORTATION EDILABO *\r\n"
                              "Ajout le 20/03/2024\r\n****************************************\r\n";
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(former);
    }
    const ResultsFileCheckScope refuse(
        [](const QString&, const QString&, const QString&, const QString&, bool, bool&) { return false; });
    const auto notImported = [&] {
        prompts.clear();
        EXPECT_FALSE(importResultsFile(xml, [](const QString&, const QString&) {}));
    };
    notImported();
    const QByteArray once = readBytes(log);
    EXPECT_EQ(once.left(former.size()), former);
    QStringList block = readTextFile(log).lines.mid(5);
    ASSERT_EQ(block.size(), 10) << block.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(block.mid(0, 6), blockHeader(xml));
    EXPECT_TRUE(block[6].endsWith(QStringLiteral(" Fichier non importé : le contrôle du fichier ne l'a pas accepté.")));
    EXPECT_EQ(block.mid(7), blockEnd());

    // The log held by another run: a log apart, named in the warning.
    const QString apart = dir.filePath(QStringLiteral("Journaux/LABO_0415_2.log"));
    system::HeldFile holder;
    ASSERT_EQ(holder.claim(log), system::HeldFile::Claim::Held);
    notImported();
    holder.release();
    EXPECT_EQ(readBytes(log), once);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Warning)
                    .value(0)
                    .endsWith(QStringLiteral("Le motif est écrit dans le journal d'importation %1.")
                                  .arg(QDir::toNativeSeparators(apart))))
        << prompts.messages().join(QLatin1Char('\n')).toStdString();
    block = readTextFile(apart).lines;
    ASSERT_EQ(block.size(), 10) << block.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(block.mid(0, 6), blockHeader(xml));
}
