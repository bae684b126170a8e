/*
 * Support for the SANDRE import staging tests. SetUp loads the golden database, clears the import
 * bookkeeping tables, resets sequences, adds reference rows and empties the staging tables.
 * stage() reads a document inside a staging guard and collects the run's log and header values.
 * The string builders nest XML fragments into an fct_assain document. The log helpers split CR LF
 * files and cut out the last run's block and its end lines.
 */
#include "exchange/sandre/tests/ImportTestSupport.h"

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "platform/db/Query.h"
#include "platform/xml/Document.h"

#include <QFile>

namespace quendal::sandretest {

void ImportDbTest::SetUp()
{
    // The base set-up runs before the import's rows are loaded on top of it.
    SandreDbTest::SetUp();
    loadImportFixture();
}

void ImportDbTest::loadImportFixture()
{
    loadGoldenFixture();
    // Sequences are set to fixed values so rows created by an import get predictable codes: after
    // setval 7, the next intervenant code is 8.
    exec(QStringLiteral(
        "TRUNCATE T_REJET, T_AUTRE_PARAM, T_GEST_STEP, T_LOG_IMPORTS, L_AGENCES;"
        "SELECT setval('l_intervenant_code_intervenant_seq', 7);"
        "SELECT setval('t_connexion_code_connexion_seq', 5);"
        "SELECT setval('t_pt_mesure_code_ptm_seq', 30);"
        "SELECT setval('t_commentaire_code_commentaire_seq', 4);"));
    exec(QStringLiteral(
        "INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('7', 'Eaux réutilisées', '3'),"
        " ('4', 'Sables', '11');"
        "INSERT INTO L_PARAM_AS (CODE, NOM, INSITUANALYSE, SUBSTANCES) VALUES"
        " ('1340', 'Azote ammoniacal', '0', NULL), ('1433', 'Orthophosphates', '0', NULL),"
        " ('1388', 'Cadmium', '0', 'Cd');"));
    // Each staging table is emptied by its own DELETE, in the order stagingTables() gives.
    for (const QString& table : sandre::stagingTables())
        c().exec(QStringLiteral("DELETE FROM ") + table);
}

ImportDbTest::Staging ImportDbTest::stage(const QByteArray& document, bool folderMode, const QString& fileName)
{
    Staging result;
    // The run is dated 2024-03-15 so that dates it derives do not depend on the day the test runs.
    sandre::ImportRun run(c(), dir.filePath(QStringLiteral("choisi/") + fileName), folderMode, dir.path(),
                          QDate(2024, 3, 15));
    // A log left by an earlier test is removed, so result.log holds this run's lines only.
    QFile::remove(run.log().path());
    // The callback captures result by reference; it is valid only while run lives in this
    // function.
    run.onVersion = [&](const QString& text) { result.version = text; };
    run.MAX_BATCH = batchRows;
    const xml::Document doc = xml::Document::fromMemory(document, fileName);
    {
        // The guard's scope closes before the log and run fields are read below.
        sandre::StagingGuard guard(c());
        sandre::emptyStagingTables(c(), guard);
        sandre::ReadDocument(run, doc);
    }
    result.log = fileLines(run.log().path());
    result.sender = run.LOG_IMP_EMT;
    result.start = run.LOG_IMP_DEB;
    result.end = run.LOG_IMP_FIN;
    return result;
}

QStringList ImportDbTest::staged(const QString& table)
{
    // Ordering by each row's text form gives a fixed order whatever the insertion order.
    return rows(QStringLiteral("SELECT * FROM %1 t ORDER BY t::text").arg(table));
}

QString ImportDbTest::stagedTables()
{
    QStringList out;
    for (const QString& table : sandre::stagingTables()) {
        out << QStringLiteral("== ") + table;
        out << staged(table);
    }
    // The joined text always ends with a newline, including when every table is empty.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int ImportDbTest::count(const QString& table)
{
    return c().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

QString ImportDbTest::scenario(int version)
{
    return QStringLiteral(
               "<Scenario><CodeScenario>FCT_ASSAIN</CodeScenario><VersionScenario>%1</VersionScenario>"
               "<DateDebutReference>2023-01-01</DateDebutReference><DateFinReference>2023-12-31</DateFinReference>"
               "<Emetteur><CdIntervenant schemeAgencyID=\"SIRET\">73282932000074</CdIntervenant>"
               "<NomIntervenant>Syndicat de l'Isle</NomIntervenant></Emetteur></Scenario>")
        .arg(version);
}

QByteArray ImportDbTest::fct(const QString& body, int version)
{
    // arg(version) fills %1 first; the two-argument arg then fills %2 with the Scenario header and
    // %3 with the body.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<FctAssain xmlns=\"http://xml.sandre.eaufrance.fr/scenario/fct_assain/%1\">%2%3</FctAssain>")
        .arg(version)
        .arg(scenario(version), body)
        .toUtf8();
}

QString ImportDbTest::plant(const QString& code, const QString& children)
{
    return QStringLiteral("<OuvrageDepollution><CdOuvrageDepollution>%1</CdOuvrageDepollution>%2</OuvrageDepollution>")
        .arg(code, children);
}

QString ImportDbTest::analyse(const QString& param, const QString& value, const QString& unit, const QString& more)
{
    // The multi-argument arg fills %1 to %4 in argument order, so RsAnalyse (%2) gets value even
    // though %1 appears later in the text.
    return QStringLiteral("<Analyse><RsAnalyse>%2</RsAnalyse><CdRemAnalyse>1</CdRemAnalyse>"
                          "<FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee></FractionAnalysee>"
                          "<Parametre><CdParametre>%1</CdParametre></Parametre>"
                          "<UniteMesure><CdUniteMesure>%3</CdUniteMesure></UniteMesure>"
                          "<FinaliteAnalyse>1</FinaliteAnalyse>%4</Analyse>")
        .arg(param, value, unit, more);
}

QString ImportDbTest::sample(const QString& day, const QString& analyses, const QString& more)
{
    return QStringLiteral("<Prlvt><DatePrlvt>%1</DatePrlvt>%3<Support><CdSupport>3</CdSupport></Support>%2</Prlvt>")
        .arg(day, analyses, more);
}

QString ImportDbTest::point(const QString& number, const QString& location, const QString& samples,
                            const QString& more)
{
    // `more` (%4) is placed before `samples` (%3).
    return QStringLiteral("<PointMesure><NumeroPointMesure>%1</NumeroPointMesure>"
                          "<LocGlobalePointMesure>%2</LocGlobalePointMesure>%4%3</PointMesure>")
        .arg(number, location, samples, more);
}

QString ImportDbTest::systeme(const QString& code, const QString& children, const QString& name)
{
    return QStringLiteral("<SystemeCollecte><CdSystemeCollecte>%1</CdSystemeCollecte><LbSystemeCollecte>%3"
                          "</LbSystemeCollecte>%2</SystemeCollecte>")
        .arg(code, children, name);
}

QStringList ImportDbTest::fileLines(const QString& path, qint64 from)
{
    QFile f(path);
    // A missing file, or an offset that cannot be reached, yields an empty list.
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Example: reading "\r\nx\r\ny\r\n" from a later offset drops the leading CR LF and the
    // trailing one, giving ["x", "y"].
    if (from > 0 && text.startsWith(QStringLiteral("\r\n")))
        text.remove(0, 2);
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    // Empty text gives no lines rather than one empty line.
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

QStringList ImportDbTest::lastBlock(const QStringList& log)
{
    // The scan starts at the second-to-last line because the 51-star line needs the title line
    // after it; scanning backwards finds the last header. With no header, the whole log is
    // returned.
    for (qsizetype i = log.size() - 2; i >= 0; --i)
        if (log.at(i) == QString(51, QLatin1Char('*'))
            && log.at(i + 1) == QStringLiteral("* QUENDAL - IMPORTATION DE FICHIER AU FORMAT XML *"))
            return log.mid(i);
    return log;
}

bool ImportDbTest::ended(const QStringList& block)
{
    const qsizetype n = block.size();
    // The three end lines are an empty line, the FIN line and 60 stars, so fewer than three lines
    // never count as ended.
    return n >= 3 && block.at(n - 3).isEmpty() && block.at(n - 2).startsWith(QStringLiteral("'FIN DE L'IMPORTATION : "))
        && block.at(n - 1) == QString(60, QLatin1Char('*'));
}

QStringList ImportDbTest::withoutEnd(const QStringList& block)
{
    return ended(block) ? block.mid(0, block.size() - 3) : block;
}

} // namespace quendal::sandretest
