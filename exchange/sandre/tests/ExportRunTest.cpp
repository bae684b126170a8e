// The export run over PostgreSQL: its refusals, the golden documents with
// their archives and logs, the file modes, and failures that leave the
// former files whole.

#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/tests/XmlReadBack.h"
#include "platform/testsupport/FileFaults.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/Services.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

// Exercises runExport against a database loaded with the golden fixture, then checks its result,
// the files in the export and log folders, the prompts shown and what the launcher opened. Each
// test builds a request through request() or goldenRequest() and calls run(), which counts the
// started and finished hooks. SetUp installs the export file check hook so that each call is
// recorded in `checked` as one "zip|xml|version" string. TearDown removes that hook before the
// base tear-down. The file mode is read from the ini DEBUG/EXPORT key that setFileMode() writes,
// so a test sets it before the run it affects.
class ExportRunTest : public SandreDbTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the fixture is loaded, and `checked` is emptied on each
        // set-up so no test sees calls from an earlier one.
        SandreDbTest::SetUp();
        loadGoldenFixture();
        checked.clear();
        // Only file names are kept, not folders, so expectations do not depend on where the export
        // folder lies.
        exportFileCheck() = [this](const QString& zip, const QString& xml, const QString& version) {
            checked << QFileInfo(zip).fileName() + QLatin1Char('|') + QFileInfo(xml).fileName() + QLatin1Char('|') + version;
        };
    }
    void TearDown() override
    {
        // The hook captures `this`, so it is cleared before the fixture goes away; a later call
        // would otherwise reach a destroyed object.
        exportFileCheck() = nullptr;
        SandreDbTest::TearDown();
    }

    static QString exports() { return GetExportPath(); }
    static QString logs() { return GetJournauxPath(); }
    static QStringList filesIn(const QString& folder)
    {
        // Hidden files are listed too, so a leftover dot-named temporary file would still be
        // counted; the sort by name keeps comparisons with literal lists stable.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void setFileMode(const QString& mode)
    {
        // Tests here use "1" for one document per plant; any other value, "2" included, behaves as
        // "0".
        IniFile(globals()._Ini).writeString(QStringLiteral("DEBUG"), QStringLiteral("EXPORT"), mode);
    }
    // The run with the hooks counted.
    ExportResult run(const ExportRequest& r)
    {
        // A fresh hook set is built for each call, but `started` and `finished` keep adding up
        // across calls until a test resets them.
        ExportHooks hooks;
        hooks.started = [this] { ++started; };
        hooks.finished = [this] { ++finished; };
        return runExport(c(), r, hooks);
    }
    ExportRequest request(const QStringList& selected) const
    {
        // Starts from the version-4 golden request and replaces its selection with the list
        // indices of the given codes; an empty list leaves nothing selected.
        ExportRequest r = goldenRequest(4);
        r.selected.clear();
        for (const QString& code : selected)
            r.selected.append(indexOf(r.plants, code));
        // Sorting makes the selection follow list order whatever order the codes were given in,
        // e.g. {kPlantClos, kPlantFargue} yields ascending indices.
        std::sort(r.selected.begin(), r.selected.end());
        return r;
    }
    // Checks a document as another program reads it, and its archive.
    static void checkReadBack(const ExportedDocument& d, int version)
    {
        const QByteArray xml = readBytes(d.xml);
        // The bytes must open with a UTF-8 byte order mark, then the declaration, then CR LF;
        // ASSERT stops the check here if not.
        ASSERT_TRUE(xml.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        EXPECT_TRUE(xml.endsWith("</FctAssain>\r\n"));
        // The run's own line count must match the CR LF pairs actually written, so a stray bare LF
        // or a miscount both fail.
        EXPECT_EQ(xml.count("\r\n"), d.lines) << "every line ends with CR LF";
        const XmlReadBack doc(xml);
        ASSERT_TRUE(doc.wellFormed()) << doc.error().toStdString();
        // The namespace ends in the version, e.g. ".../fct_assain/4"; schemaLocation must be that
        // namespace, a space, then the same namespace followed by the schema file name.
        const QString ns = QStringLiteral("http://xml.sandre.eaufrance.fr/scenario/fct_assain/%1").arg(version);
        EXPECT_EQ(doc.rootName(), QStringLiteral("FctAssain"));
        EXPECT_EQ(doc.rootNamespace(), ns);
        EXPECT_EQ(doc.schemaLocation(), ns + QLatin1Char(' ') + ns + QStringLiteral("/sandre_sc_fct_assain.xsd"));
        EXPECT_EQ(doc.values(QStringLiteral("/s:FctAssain/s:Scenario/s:VersionScenario")), QStringList{QString::number(version)});

        // completeBaseName drops only the last suffix, so the archive must sit beside the document
        // with ".xml" replaced by ".zip".
        EXPECT_EQ(d.zip, QFileInfo(d.xml).path() + QLatin1Char('/') + QFileInfo(d.xml).completeBaseName() + QStringLiteral(".zip"));
        const zip::ZipReader archive(d.zip);
        // Exactly one entry, named like the document, compressed, and byte-for-byte equal to the
        // file on disk.
        ASSERT_EQ(archive.entries().size(), 1);
        EXPECT_EQ(archive.entries().first().name, QFileInfo(d.xml).fileName());
        EXPECT_TRUE(archive.entries().first().deflated);
        EXPECT_TRUE(archive.read(0) == xml);
    }

    // Filled by the export file check hook installed in SetUp.
    QStringList checked;
    // Counted only by run(); calls that pass their own hooks to runExport leave these counters
    // unchanged.
    int started = 0;
    int finished = 0;
};

} // namespace

TEST_F(ExportRunTest, RefusalsInTheirOrder)
{
    // The index of Fargue in the plant list, used to select that one plant in each case.
    const QList<ExportPlant> plants = plantList();
    const int fargue = indexOf(plants, kPlantFargue);
    struct Case {
        const char* name;
        std::function<void(ExportRequest&)> change;
        QString message;
    };
    const QList<Case> cases = {
        {"no plant selected", [](ExportRequest& r) { r.selected.clear(); },
         QStringLiteral("Veuillez sélectionner au moins une station !")},
        {"no kind of data",
         [](ExportRequest& r) {
             r.choice.networks = false;
             r.choice.autosurveillance = false;
         },
         QStringLiteral("Veuillez sélectionner le type d'export : Station (Finalités) ou Système de collecte !")},
        {"no commune", [&](ExportRequest& r) { r.selected = {indexOf(plants, kPlantNoCommune)}; },
         QStringLiteral("Il n'y a aucune commune d'implantation de défini sur les stations !")},
        {"nothing in the period", [](ExportRequest& r) { r.choice.period = {QDate(2021, 1, 1), QDate(2021, 12, 31)}; },
         QStringLiteral("Il n'a rien à exporter pour la période sélectionné !")},
        {"no contact", [](ExportRequest& r) { r.choice.author.clear(); },
         QStringLiteral("Le nom du contact de l'émetteur doit être renseigné !")},
    };
    // Each case starts from a valid one-plant request and breaks a single thing, so only that
    // case's refusal should fire.
    for (const Case& c : cases) {
        ExportRequest r = request({kPlantFargue});
        // The selection is set to Fargue alone again before the case's change.
        r.selected = {fargue};
        c.change(r);
        // Each refusal must give exactly two events: a beep first, then the one warning of that
        // case.
        prompts.clear();
        started = 0;
        const ExportResult result = run(r);
        EXPECT_FALSE(result.done) << c.name;
        ASSERT_EQ(prompts.events().size(), 2) << c.name;
        EXPECT_EQ(prompts.events().at(0).kind, ui::ScriptedPrompts::Event::Kind::Beep);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{c.message}) << c.name;
        // Only the missing contact is refused after the started hook; every other refusal comes
        // before the run counts as started.
        EXPECT_EQ(started, QString::fromLatin1(c.name) == QLatin1String("no contact") ? 1 : 0) << c.name;
    }
    // The emitter: missing, then a 13-digit SIRET that passes the Luhn check.
    exec(QStringLiteral("DELETE FROM T_CONFIGURATION"));
    // Clearing T_CONFIGURATION leaves no emitter, which must be refused with the SIRET message.
    prompts.clear();
    EXPECT_FALSE(run(request({kPlantFargue})).done);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Le code SIRET de l'émetteur doit être renseigné !")});
    // Restores the configuration row for intervenant 1 and gives that intervenant this SIRET,
    // which must be refused with the Luhn message.
    exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (1, 'S');"
                        "UPDATE L_INTERVENANT SET CODE_SIRET = '1234567890128' WHERE CODE_INTERVENANT = 1"));
    prompts.clear();
    EXPECT_FALSE(run(request({kPlantFargue})).done);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral(
                  "Le code SIRET '1234567890128' est erroné au regard du contrôle de la formule de Luhn")});
    // Nothing was written by any refusal.
    EXPECT_TRUE(filesIn(exports()).isEmpty());
    // No refusal may leave a log behind or open anything in the launcher.
    EXPECT_TRUE(filesIn(logs()).isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(ExportRunTest, GoldenDocumentsArchivesAndLogs)
{
    // With this flag set the file check hook is called after a successful export; without it
    // `checked` stays empty, as a later test relies on.
    globals().DoTestExp = true;
    // Both versions write the same file names, so the version-4 run replaces the version-3 files;
    // that is why only two files remain at the end.
    for (const int version : {3, 4}) {
        prompts.clear();
        launcher.opened.clear();
        checked.clear();
        finished = 0;
        const ExportResult result = run(goldenRequest(version));
        ASSERT_TRUE(result.done);
        EXPECT_FALSE(result.onePerPlant);
        ASSERT_EQ(result.documents.size(), 1);
        const ExportedDocument& d = result.documents.first();
        // The name is the SIRET, the period as ddMMyyyy-ddMMyyyy, then "AS", all in the export
        // folder.
        EXPECT_EQ(d.xml, exports() + kGoldenSiret + QStringLiteral("-01012023-31122023AS.xml"));
        EXPECT_EQ(d.log, logs() + QStringLiteral("Export_") + kGoldenSiret + QStringLiteral("-01012023-31122023.log"));
        const QString v = QString::number(version);
        EXPECT_EQ(compareWithGolden(QStringLiteral("fct_assain_v%1.xml").arg(v), readBytes(d.xml)), QString());
        EXPECT_EQ(compareWithGolden(QStringLiteral("export_v%1.log").arg(v), readBytes(d.log)), QString());
        checkReadBack(d, version);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Exportation correctement terminée.")});
        // After a one-document success the log is the one file the launcher opens.
        EXPECT_EQ(launcher.opened, QStringList{d.log});
        EXPECT_EQ(checked, QStringList{QFileInfo(d.zip).fileName() + QLatin1Char('|') + QFileInfo(d.xml).fileName()
                                       + QLatin1Char('|') + v});
    }
    // No temporary file left beside the documents.
    EXPECT_EQ(filesIn(exports()), (QStringList{kGoldenSiret + QStringLiteral("-01012023-31122023AS.xml"),
                                               kGoldenSiret + QStringLiteral("-01012023-31122023AS.zip")}));
}

TEST_F(ExportRunTest, ASelectionWithoutDataGivesTheHeadAlone)
{
    // One plant with data and no commune, one with a commune and no data: the
    // checks pass, no block is written, no log.
    const ExportResult result = run(request({kPlantNoCommune, kPlantEmpty}));
    // The document still exists even though nothing was written past its head.
    ASSERT_TRUE(result.done);
    const ExportedDocument& d = result.documents.first();
    EXPECT_EQ(compareWithGolden(QStringLiteral("fct_assain_empty.xml"), readBytes(d.xml)), QString());
    checkReadBack(d, 4);
    // An empty log path means no log was written, so there is nothing to open.
    EXPECT_TRUE(d.log.isEmpty());
    EXPECT_TRUE(filesIn(logs()).isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(checked.isEmpty()); // the test-on-export choice is not set
}

TEST_F(ExportRunTest, OneDocumentPerPlant)
{
    // Mode "1" with three plants selected gives three documents, each with its own archive.
    setFileMode(QStringLiteral("1"));
    globals().DoTestExp = true;
    const ExportResult result = run(request({kPlantFargue, kPlantClos, kPlantEmpty}));
    ASSERT_TRUE(result.done);
    EXPECT_TRUE(result.onePerPlant);
    ASSERT_EQ(result.documents.size(), 3);
    // In this mode the stem ends with a dash, followed by the plant code and the kind suffix.
    const QString stem = kGoldenSiret + QStringLiteral("-01012023-31122023-");
    QStringList names;
    for (const ExportedDocument& d : result.documents) {
        names << QFileInfo(d.xml).fileName();
        checkReadBack(d, 4);
    }
    // In list order (by name); a plant without data gets the head alone.
    EXPECT_EQ(names, (QStringList{stem + kPlantFargue + QStringLiteral("AS.xml"), stem + kPlantClos + QStringLiteral("AS.xml"),
                                  stem + kPlantEmpty + QStringLiteral("AS.xml")}));
    // Each document holds the collection system its plant shares.
    const XmlReadBack fargue(readBytes(result.documents.at(0).xml));
    const XmlReadBack clos(readBytes(result.documents.at(1).xml));
    const XmlReadBack empty(readBytes(result.documents.at(2).xml));
    EXPECT_EQ(fargue.values(QStringLiteral("//s:CdSystemeCollecte")), QStringList{QStringLiteral("SC0001")});
    EXPECT_EQ(clos.values(QStringLiteral("//s:CdSystemeCollecte")), QStringList{QStringLiteral("SC0001")});
    EXPECT_EQ(clos.values(QStringLiteral("//s:CdOuvrageDepollution")), QStringList{kPlantClos});
    // A lone child under the root is the head, with no plant or system block.
    EXPECT_EQ(empty.count(QStringLiteral("/s:FctAssain/*")), 1);
    EXPECT_EQ(result.documents.at(0).log, logs() + QStringLiteral("Export_") + stem + kPlantFargue + QStringLiteral(".log"));
    EXPECT_TRUE(result.documents.at(2).log.isEmpty());
    // No log opened, no check in this mode.
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(checked.isEmpty());
    // Six files: three documents and their three archives; logs go to the log folder.
    EXPECT_EQ(filesIn(exports()).size(), 6);
}

TEST_F(ExportRunTest, OneSelectedPlantOrAOnePlantListMakesOneNamedDocument)
{
    globals().DoTestExp = true;
    // Mode "1" with one row selected is the one-document mode.
    setFileMode(QStringLiteral("1"));
    // Mode "1" with one row selected gives one document, yet its name still carries the plant
    // code, and onePerPlant stays false.
    ExportResult result = run(request({kPlantClos}));
    ASSERT_EQ(result.documents.size(), 1);
    EXPECT_FALSE(result.onePerPlant);
    EXPECT_EQ(QFileInfo(result.documents.first().xml).fileName(),
              kGoldenSiret + QStringLiteral("-01012023-31122023-") + kPlantClos + QStringLiteral("AS.xml"));
    EXPECT_EQ(launcher.opened, QStringList{result.documents.first().log});
    // In this case the check hook runs once, unlike the one-per-plant run.
    EXPECT_EQ(checked.size(), 1);

    // Any other mode is "0"; a list of one plant needs no selection.
    setFileMode(QStringLiteral("2"));
    // request({}) leaves the selection empty; the one-plant list that follows needs none.
    ExportRequest r = request({});
    r.plants = {{kPlantFargue, QStringLiteral("Station de Fargue & Co")}};
    // With only the micropollutant kind chosen, the suffix becomes "RSDE".
    r.choice.networks = false;
    r.choice.autosurveillance = false;
    r.choice.rsde = true;
    result = run(r);
    ASSERT_EQ(result.documents.size(), 1);
    EXPECT_EQ(QFileInfo(result.documents.first().xml).fileName(),
              kGoldenSiret + QStringLiteral("-01012023-31122023-") + kPlantFargue + QStringLiteral("RSDE.xml"));
    const XmlReadBack doc(readBytes(result.documents.first().xml));
    // The micropollutant campaign alone: its one sample, with its finality 11 head.
    EXPECT_EQ(doc.values(QStringLiteral("//s:Analyse/s:FinaliteAnalyse")), QStringList{QStringLiteral("11")});
    EXPECT_EQ(doc.values(QStringLiteral("//s:Prlvt/s:HeurePrlvt")), QStringList{QStringLiteral("00:00:00")});
    EXPECT_EQ(doc.values(QStringLiteral("//s:EvenOuvrageAssainissement/s:TypeEvenOuvrageAssainissement")),
              QStringList{QStringLiteral("12")});
    // No collection system block and no global comments come with this kind of data alone.
    EXPECT_EQ(doc.count(QStringLiteral("//s:SystemeCollecte")), 0);
    EXPECT_EQ(doc.count(QStringLiteral("//s:CommentairesGlobaux")), 0);
}

TEST_F(ExportRunTest, CollectionSystemsAlone)
{
    ExportRequest r = request({kPlantFargue, kPlantClos});
    r.choice.stations = false;
    r.choice.autosurveillance = false;
    const ExportResult result = run(r);
    ASSERT_TRUE(result.done);
    // With only collection systems chosen, the name ends in "SCL".
    EXPECT_TRUE(result.documents.first().xml.endsWith(QStringLiteral("-01012023-31122023SCL.xml")));
    const XmlReadBack doc(readBytes(result.documents.first().xml));
    EXPECT_EQ(doc.count(QStringLiteral("//s:OuvrageDepollution")), 0);
    EXPECT_EQ(doc.count(QStringLiteral("//s:SystemeCollecte")), 1);
    // The log is split on CR LF; its first line names the collection system and its label.
    const QStringList log = decodeText(readBytes(result.documents.first().log)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(log.first(), QStringLiteral("Système de collecte : SC0001 Réseau de Fargue"));
}

TEST_F(ExportRunTest, AFailedRunLeavesTheFormerFilesWhole)
{
    // A first export, then its files marked.
    ExportResult first = run(goldenRequest(4));
    ASSERT_TRUE(first.done);
    const ExportedDocument d = first.documents.first();
    // Each former file is overwritten with a marker, so any later write to it shows.
    for (const QString& path : {d.xml, d.zip, d.log}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("ancien");
    }
    // Checks the three markers and the file counts: two in the export folder, one log.
    const auto unchanged = [&] {
        for (const QString& path : {d.xml, d.zip, d.log})
            EXPECT_EQ(readBytes(path), QByteArray("ancien")) << path.toStdString();
        EXPECT_EQ(filesIn(exports()).size(), 2);
        EXPECT_EQ(filesIn(logs()).size(), 1);
    };
    // A disk that fills up while the document is written.
    {
        // The size limit holds only within these braces; the run must throw rather than return a
        // refusal.
        testsupport::FileSizeLimit limit(4096);
        EXPECT_THROW(run(goldenRequest(4)), FileError);
    }
    unchanged();
    // A database that fails half-way (the rule descriptions are gone).
    exec(QStringLiteral("ALTER TABLE L_REGLES_METIER RENAME TO L_REGLES_METIER_ABSENTE"));
    EXPECT_THROW(run(goldenRequest(4)), db::DbError);
    exec(QStringLiteral("ALTER TABLE L_REGLES_METIER_ABSENTE RENAME TO L_REGLES_METIER"));
    unchanged();
    // A later run replaces the three files, the log started afresh.
    ASSERT_TRUE(run(goldenRequest(4)).done);
    EXPECT_EQ(compareWithGolden(QStringLiteral("fct_assain_v4.xml"), readBytes(d.xml)), QString());
    // The log must equal the golden one, so it was started afresh, not appended to the marker.
    EXPECT_EQ(compareWithGolden(QStringLiteral("export_v4.log"), readBytes(d.log)), QString());
}

TEST_F(ExportRunTest, FileNamesAndBlocksFollowTheKindOfData)
{
    struct Case {
        bool stations, autosurveillance, rsde, networks;
        QStringList selected;
        // The suffix checked after the SIRET and period.
        const char* name;          // after the SIRET and the period
        int plants, systems;       // blocks written
        const char* finalities;    // of the plants' analyses
    };
    const QList<Case> cases = {
        {true, true, false, false, {kPlantFargue, kPlantClos}, "AS", 2, 0, "1"},
        {true, true, false, true, {kPlantFargue, kPlantClos}, "AS", 2, 1, "1"},
        {true, true, true, true, {kPlantFargue, kPlantClos}, "AS", 2, 1, "1 11"},
        {true, false, true, false, {kPlantFargue, kPlantClos}, "RSDE", 1, 0, "11"},
        {true, false, true, true, {kPlantFargue, kPlantClos}, "RSDE", 1, 1, "11"},
        // "Stations" without a finality beside "Systèmes de collecte": a
        // micropollutant document, with the plants' campaign.
        {true, false, false, true, {kPlantFargue, kPlantClos}, "RSDE", 1, 1, "11"},
        {true, false, false, true, {kPlantFargue}, "-033000000001RSDE", 1, 1, "11"},
        {false, false, false, true, {kPlantFargue, kPlantClos}, "SCL", 0, 1, ""},
        {false, false, false, true, {kPlantFargue}, "-033000000001SCL", 0, 1, ""},
    };
    // Each case builds its own request from its selection and four kind flags; the file name,
    // block counts and finalities all come from it.
    for (const Case& c : cases) {
        ExportRequest r = request(c.selected);
        r.choice.stations = c.stations;
        r.choice.autosurveillance = c.autosurveillance;
        r.choice.rsde = c.rsde;
        r.choice.networks = c.networks;
        const ExportResult result = run(r);
        ASSERT_TRUE(result.done) << c.name;
        ASSERT_EQ(result.documents.size(), 1);
        EXPECT_EQ(QFileInfo(result.documents.first().xml).fileName(),
                  kGoldenSiret + QStringLiteral("-01012023-31122023") + QLatin1String(c.name) + QStringLiteral(".xml"));
        const XmlReadBack doc(readBytes(result.documents.first().xml));
        EXPECT_EQ(doc.count(QStringLiteral("//s:OuvrageDepollution")), c.plants) << c.name;
        EXPECT_EQ(doc.count(QStringLiteral("//s:SystemeCollecte")), c.systems) << c.name;
        // Duplicates are dropped and the rest sorted as strings, then joined by spaces, e.g.
        // {"11", "1", "11"} becomes "1 11".
        QStringList finalities = doc.values(QStringLiteral("//s:OuvrageDepollution//s:FinaliteAnalyse"));
        finalities.removeDuplicates();
        finalities.sort();
        EXPECT_EQ(finalities.join(QLatin1Char(' ')), QLatin1String(c.finalities)) << c.name;
    }
}

namespace {

// The samples of a document, each as written (from its start tag to its end
// tag), those of the micropollutant campaign or the others.
QStringList samplesOf(const QByteArray& xml, bool campaign)
{
    // The bytes are decoded as UTF-8 so indexes refer to characters.
    QStringList found;
    const QString text = QString::fromUtf8(xml);
    // Each match of the literal "<Prlvt>" starts a sample; the next search starts one character
    // later.
    for (qsizetype from = text.indexOf(QStringLiteral("<Prlvt>")); from >= 0;
         from = text.indexOf(QStringLiteral("<Prlvt>"), from + 1)) {
        const qsizetype to = text.indexOf(QStringLiteral("</Prlvt>"), from);
        // The sample runs from its start tag up to, but not including, the following end tag.
        const QString sample = text.mid(from, to - from);
        // A sample holding a finality-11 analysis is counted as campaign; only samples whose kind
        // matches `campaign` are kept.
        if (sample.contains(QStringLiteral("<FinaliteAnalyse>11<")) == campaign)
            found << sample;
    }
    return found;
}

} // namespace

TEST_F(ExportRunTest, MicropollutantSamplesKeepTheirHeadInACombinedDocument)
{
    // A day of the campaign at the plant's inlet that self-monitoring
    // measured too, its first parameter measured for both.
    exec(QStringLiteral(
        "UPDATE T_MESURES_STEP SET PRELEVEUR = 6, DHPRLVT = '2023-03-11 09:30', DUREEPRLVT = '24:00:00',"
        " CONFORMPRLVT = '0', ACCREPRLVT = '1' WHERE CODE_PTM = 2 AND FINALITE = '11';"
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, CODE_U,"
        " SUPPORT, INSITUANALYSE, STATUT, QUALIF, METHODE, LDANA, LQANA, LSANA, LABORATOIRE, PRODUCTEUR, PRELEVEUR,"
        " DHPRLVT, DUREEPRLVT, CONFORMPRLVT, ACCREPRLVT) VALUES"
        " (2, '2023-03-11', '1', '1305', '23', 0.02, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 0, 0, NULL, NULL,"
        " NULL, NULL, NULL),"
        " (2, '2023-03-11', '11', '1305', '23', 0.03, '1', '163', '3', '0', 'A', '1', '0', 0, 0, 0, 4, 0, 6,"
        " '2023-03-11 09:30', '24:00:00', '0', '1')"));
    // Exports Fargue alone with micropollutants on and collection systems off, with
    // self-monitoring as given.
    const auto exportOf = [&](bool autosurveillance) {
        ExportRequest r = request({kPlantFargue});
        r.choice.networks = false;
        r.choice.autosurveillance = autosurveillance;
        r.choice.rsde = true;
        const ExportResult result = run(r);
        EXPECT_TRUE(result.done);
        return readBytes(result.documents.first().xml);
    };
    const QByteArray alone = exportOf(false);
    const QByteArray combined = exportOf(true);

    // The document without self-monitoring must hold one campaign sample carrying the hour,
    // sampler SIRET and two analyses.
    const QStringList campaign = samplesOf(alone, true);
    ASSERT_EQ(campaign.size(), 1);
    EXPECT_TRUE(campaign.first().contains(QStringLiteral("<HeurePrlvt>09:30:00</HeurePrlvt>")));
    EXPECT_TRUE(campaign.first().contains(QStringLiteral("<CdIntervenant schemeAgencyID=\"SIRET\">44306184100047")));
    EXPECT_EQ(campaign.first().count(QStringLiteral("<Analyse>")), 2);
    // The same sample, head and analyses, in the combined document; no sample
    // there mixes the campaign with self-monitoring.
    EXPECT_EQ(samplesOf(combined, true), campaign);
    // Self-monitoring samples in the combined document must carry no sampling hour, which shows
    // they were kept apart from the campaign head.
    for (const QString& sample : samplesOf(combined, false)) {
        EXPECT_FALSE(sample.contains(QStringLiteral("<HeurePrlvt>"))) << sample.toStdString();
    }
    const XmlReadBack doc(combined);
    // On that date the combined document holds one finality-1 analysis and two finality-11
    // analyses, in that order.
    EXPECT_EQ(doc.values(QStringLiteral("//s:Prlvt[s:DatePrlvt='2023-03-11']/s:Analyse/s:FinaliteAnalyse")),
              (QStringList{QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("11")}));
}

TEST_F(ExportRunTest, TheDocumentIsPutInPlaceBeforeItsArchiveOrNeitherIs)
{
    ExportResult first = run(goldenRequest(4));
    ASSERT_TRUE(first.done);
    const ExportedDocument d = first.documents.first();
    // Replaces a file's content with a marker so any overwrite can be seen.
    const auto mark = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("ancien");
    };

    // A document that cannot be put in place (a folder took its name while it
    // was written): the former archive stays, no new one.
    mark(d.zip);
    ExportHooks hooks;
    // A zero interval lets the progress hook run at its first chance, while the document is being
    // written.
    hooks.progressIntervalMs = 0;
    bool blocked = false;
    // Only the first call acts: it swaps the document for a folder of that name, holding one
    // marked file.
    hooks.progress = [&](const QString&, const QString&) {
        if (blocked)
            return;
        blocked = true;
        ASSERT_TRUE(QFile::remove(d.xml));
        ASSERT_TRUE(QDir().mkpath(d.xml));
        mark(d.xml + QStringLiteral("/ancien.xml"));
    };
    // runExport is called directly so these hooks are used instead of run()'s.
    EXPECT_THROW(runExport(c(), goldenRequest(4), hooks), FileError);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(readBytes(d.zip), QByteArray("ancien"));
    EXPECT_EQ(readBytes(d.xml + QStringLiteral("/ancien.xml")), QByteArray("ancien"));
    // Only the former archive is left; the folder at the document's path is not listed among
    // files.
    EXPECT_EQ(filesIn(exports()), QStringList{QFileInfo(d.zip).fileName()});

    // An archive that cannot be put in place: the former document is put back.
    ASSERT_TRUE(QDir(d.xml).removeRecursively());
    ASSERT_TRUE(QFile::remove(d.zip));
    mark(d.xml);
    // A folder at the archive's path keeps the archive from being put in place.
    ASSERT_TRUE(QDir().mkpath(d.zip));
    EXPECT_THROW(run(goldenRequest(4)), zip::ZipError);
    EXPECT_EQ(readBytes(d.xml), QByteArray("ancien"));
    // The former document is back, and no new archive exists.
    EXPECT_EQ(filesIn(exports()), QStringList{QFileInfo(d.xml).fileName()});
    // Without a former document, none is left.
    ASSERT_TRUE(QFile::remove(d.xml));
    // With no former document, the failed run must leave the export folder empty.
    EXPECT_THROW(run(goldenRequest(4)), zip::ZipError);
    EXPECT_EQ(filesIn(exports()), QStringList());

    // Then a run puts both in place.
    ASSERT_TRUE(QDir(d.zip).removeRecursively());
    ASSERT_TRUE(run(goldenRequest(4)).done);
    EXPECT_EQ(compareWithGolden(QStringLiteral("fct_assain_v4.xml"), readBytes(d.xml)), QString());
    // The new archive's single entry must equal the new document.
    EXPECT_TRUE(zip::ZipReader(d.zip).read(0) == readBytes(d.xml));
}
