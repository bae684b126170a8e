/*
 * Builds LABO_DEST results documents for the import tests by joining raw string pieces, and
 * provides a database fixture that runs the import on them and reads back its log. The output of
 * analyse() goes into prelevement(), and the output of prelevement() goes into laboDest(); values,
 * and the `more` children, are spliced in as given. SetUp installs a ResultsStepsScope that
 * records each regulatory and global computation into `computations`, and TearDown releases it.
 * run() writes the file into the test's folder and calls ImportXML with the fixture's hooks.
 * logBlocks() splits a log at the banner lines of blockHeader() so that a check can look at a
 * single run's block.
 */
#include "exchange/edilabo/tests/ResultsTestSupport.h"

#include "platform/db/Connection.h"
#include "shell/core/Globals.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quendal::edilabotest {

QByteArray analyse(const QByteArray& param, const QByteArray& rs, const QByteArray& rq, const QByteArray& fraction,
                   const QByteArray& methode, const QByteArray& unite, const QByteArray& more)
{
    // Children are written in a fixed order: parameter, RsAna, RqAna, fraction, method, unit, then
    // `more` just before the closing tag.
    return "<Analyse><Parametre><CdParametre>" + param + "</CdParametre></Parametre><RsAna>" + rs + "</RsAna><RqAna>"
        + rq + "</RqAna><FractionAnalysee><CdFractionAnalysee>" + fraction
        + "</CdFractionAnalysee></FractionAnalysee><Methode><CdMethode>" + methode
        + "</CdMethode></Methode><UniteReference><CdUniteReference>" + unite + "</CdUniteReference></UniteReference>"
        + more + "</Analyse>";
}

QByteArray prelevement(const QByteArray& code, const QByteArray& point, const QByteArray& date,
                       const QByteArray& finalite, const QList<QByteArray>& analyses, const QByteArray& more,
                       const QByteArray& plant)
{
    // `plant` fills StationPrelevement ahead of `point`'s LocalPrelevement, and `more` lands
    // between them and the single Echantillon that holds every analysis.
    QByteArray out = "<Prelevement><CdPrelevement>" + code + "</CdPrelevement><DatePrel>" + date
        + "</DatePrel><FinalitePrel>" + finalite + "</FinalitePrel><StationPrelevement><CdStationPrelevement>" + plant
        + "</CdStationPrelevement></StationPrelevement><LocalPrelevement><CdLocalPrelevement>" + point
        + "</CdLocalPrelevement></LocalPrelevement>" + more + "<Echantillon>";
    for (const QByteArray& a : analyses)
        out += a;
    return out + "</Echantillon></Prelevement>";
}

QByteArray laboDest(const QList<QByteArray>& samples, const QByteArray& version)
{
    // Only `version` and the samples vary; every document carries the same request code and one
    // Demande.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LABO_DEST "
                     "xmlns=\"http://xml.sandre.eaufrance.fr/scenario/labo_dest/1\"><Scenario><CodeScenario>LABO_DEST"
                     "</CodeScenario><VersionScenario>"
        + version + "</VersionScenario></Scenario><Demande><CdDemandeCommanditaire>21330063500017_42_2024-03-14"
                    "</CdDemandeCommanditaire>";
    for (const QByteArray& s : samples)
        out += s;
    return out + "</Demande></LABO_DEST>\n";
}

void ResultsDbTest::SetUp()
{
    EdilaboDbTest::SetUp();
    seed();
    // The journals (and reports) folder in the test's folder.
    c().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID,CHEMIN) VALUES ('ETAT',:E)"), {{QStringLiteral("E"), dir.path() + QLatin1Char('/')}});
    computations.clear();
    hooks = {};
    edilabo::ResultsSteps steps;
    // Formats "what|plant|finalite|from|to" with both bounds as yyyy-MM-dd, dropping their time of
    // day.
    const auto record = [this](const char* what, const edilabo::Recomputation& r) {
        computations << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(QLatin1String(what), r.plant, r.finalite, r.from.date().toString(Qt::ISODate),
                                 r.to.date().toString(Qt::ISODate));
    };
    steps.regulatory = [record](db::Connection&, const edilabo::Recomputation& r) { record("regulatory", r); };
    // Returns true so its caller sees the global computation succeed.
    steps.calculGlobal = [record](db::Connection&, const edilabo::Recomputation& r) {
        record("calcul", r);
        return true;
    };
    // The scope keeps these recording steps in force until TearDown resets it.
    m_steps = std::make_unique<edilabo::ResultsStepsScope>(steps);
}

void ResultsDbTest::TearDown()
{
    // Released before the base teardown, the reverse of SetUp's order.
    m_steps.reset();
    EdilaboDbTest::TearDown();
}

edilabo::ResultsReport ResultsDbTest::run(const QByteArray& file, const QString& Edilabo, bool showLog,
                                          const QString& name)
{
    edilabo::ResultsRequest request;
    // The import reads the copy under "copie/", while aRealFileName names a file in the folder
    // itself that run() never writes.
    request.aTempFileName = writeFile(QStringLiteral("copie/") + name, file);
    request.aRealFileName = dir.filePath(name);
    request.Edilabo = Edilabo;
    request.workstation = workstation;
    request.logFolder = dir.path();
    // Set before the import so that the log question it asks is answered with showLog.
    prompts.replyConfirm(showLog);
    return edilabo::ImportXML(c(), request, hooks);
}

void ResultsDbTest::installControlFiles()
{
    globals().DoSandre = false;
    const QString controls = dir.filePath(QStringLiteral("controles"));
    QDir().mkpath(controls);
    c().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID,CHEMIN) VALUES ('EDILABO',:E)"), {{QStringLiteral("E"), controls}});
    // Both rule sheets are copies of the same silent fixture. An ASSERT in a void function returns
    // at the first failed copy, which QFile::copy reports when the target already exists.
    for (const auto& [name, fixture] : {std::pair{"sandre_sc_labo_dest_simplifie.xsd", "labo_dest.xsd"},
                                        std::pair{"regles_labo_dest.xsl", "silent.xsl"},
                                        std::pair{"regles_referentiel.xsl", "silent.xsl"}})
        ASSERT_TRUE(QFile::copy(dataPath(QString::fromUtf8(fixture)), controls + QLatin1Char('/') + QString::fromUtf8(name)));
}

QStringList ResultsDbTest::logLines(const QString& name) const
{
    return readTextFile(dir.filePath(name)).lines;
}

QList<QStringList> ResultsDbTest::logBlocks(const QString& name) const
{
    const QStringList lines = logLines(name);
    // Only the first two banner lines are compared, so the file name in the header does not
    // matter.
    const QString header = blockHeader({}).value(1);
    QList<QStringList> blocks;
    for (int i = 0; i < lines.size(); ++i) {
        // A block starts where a star line is directly followed by the title line.
        if (i + 1 < lines.size() && lines[i + 1] == header && lines[i] == blockHeader({}).value(0)) {
            if (!blocks.isEmpty() && !blocks.last().isEmpty() && blocks.last().last().isEmpty())
                blocks.last().removeLast(); // the empty line between two blocks
            blocks.append(QStringList());
        }
        // Lines before any banner form a block of their own, so blocks[0] is not always a run.
        if (blocks.isEmpty())
            blocks.append(QStringList()); // lines before any header
        blocks.last().append(lines[i]);
    }
    return blocks;
}

QStringList ResultsDbTest::lastBlock(const QString& name) const
{
    const QList<QStringList> blocks = logBlocks(name);
    // Empty when the log gave no lines.
    return blocks.isEmpty() ? QStringList() : blocks.last();
}

QStringList ResultsDbTest::blockHeader(const QString& chosen)
{
    // The FICHIER line holds `chosen`, framed by empty lines.
    return {QStringLiteral("************************************"), QStringLiteral("* VANTOREL - IMPORTATION EDILABO *"),
            QStringLiteral("************************************"), QString(), QStringLiteral("FICHIER : ") + chosen,
            QString()};
}

QStringList ResultsDbTest::blockEnd()
{
    // The end starts with an empty line; logBlocks drops the one that follows it.
    return {QString(), QStringLiteral("* VANTOREL - FIN IMPORTATION EDILABO *"),
            QStringLiteral("****************************************")};
}

} // namespace quendal::edilabotest
