// Time of the import of a laboratory's results file of 10,000 analyses into
// an empty plant-year, then of the same file again (every row an update),
// against the floor of libxml2 parsing the file alone plus COPYing 10,000
// rows of the 29 written columns, in the same run. Run by hand
// (scripts/run-bench.sh bench_edilabo_import).
//
//   bench_edilabo_import [rounds]
//
// The plant has 10 physical points measuring 100 laboratory parameters; the
// file holds 100 samples (10 points over 10 days) of 100 analyses each, with
// their limits, dates, sampler and laboratory. The computations after the
// write-back are recorded, not run. Each round empties the measurements,
// imports (inserts), imports the same file again (updates of rows already
// holding the values, which are left as they are), imports the file with
// every result changed (updates that write), and times the floors; the
// medians of `rounds` rounds (3 by default) are printed.

#include "exchange/edilabo/core/ResultsImport.h"
#include "exchange/edilabo/core/ResultsWriteBack.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "shell/testsupport/BenchSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <cstdio>
#include <vector>

using namespace quendal;
using testsupport::median;
using testsupport::seconds;

namespace {

// 10 points × 10 days × 100 parameters = 10,000 analyses. main checks each import's counts against
// this figure, and the floor writes this many rows.
constexpr int kPoints = 10;
constexpr int kDays = 10;
constexpr int kParameters = 100;

// Parameter codes run from 5000 to 5099 for i from 0 to 99. The same function feeds the seeded
// L_PARAM_AS rows, the file and the floor rows, so all three use the same codes.
QString parameter(int i)
{
    return QString::number(5000 + i);
}

// Seeds the rows the file refers to: the configured intervenant of type 'S', the laboratory with
// SANDRE code LAB33 set as the plant's S_CODE_LABO, the sampler by SIRET, and one location type,
// unit, remark, fraction and method. The points and parameters follow.
void fill(db::Connection& c)
{
    QString script = QStringLiteral(R"SQL(
INSERT INTO L_INTERVENANT (CODE_INTERVENANT,CODE_SAND,CODE_SIRET,NOM) VALUES
  (1,NULL,'21330063500017','Syndicat'),(2,'LAB33','32929901900012','Laboratoire'),(3,NULL,'44306184100047','Préleveur');
INSERT INTO T_CONFIGURATION (CODE_INTERVENANT,TYPE_CONFIG) VALUES (1,'S');
INSERT INTO T_STEP (S_ID,S_TYPE,S_NOM,S_CODE_LABO) VALUES ('033000000001','STEP','Station',2);
INSERT INTO L_TYPE_LOCPT (CODE,LIBELLE,CATEGORIE,FILE,F_ANALYSEE,SUPPORT) VALUES ('A3','Entrée','P','E','3','3');
INSERT INTO L_UNITES (CODE_UNITE,LIBELLE) VALUES ('162','mg/L');
INSERT INTO L_REMARQUE (CODE_REMARQUE,LIBELLE) VALUES ('1','Domaine de validité');
INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE,LBFRACTIONANALYSEE) VALUES ('23','Eau brute');
INSERT INTO L_METHODES_ANAL (CDMETHODE,NOMMETHODE) VALUES ('129','Méthode');
)SQL");
    // Points get codes 101 to 110, all at location type 'A3' of the plant; the file's
    // CdLocalPrelevement uses the same 101 + p.
    for (int p = 0; p < kPoints; ++p)
        script += QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM,PMO_CODE,PMO_LIBELLE,PMO_LOC_GLOBALE,CODE_OUVRAGE,"
                                 "TYPE_OUVRAGE,TYPE_OUVRAGE_LOC) VALUES (%1,'P%1','Point %1','A3','033000000001','STEP',"
                                 "'3');\n")
                      .arg(101 + p);
    for (int i = 0; i < kParameters; ++i)
        script += QStringLiteral("INSERT INTO L_PARAM_AS (CODE,NOM,INSITUANALYSE) VALUES ('%1','Paramètre %1','2');\n")
                      .arg(parameter(i));
    // The script is split into single statements, and each is run on its own.
    for (const QString& statement : db::splitStatements(script))
        c.exec(statement);
}

// The results file; `shift` changes every result.
QByteArray file(int shift)
{
    // file(0) and file(1) differ only in their results, so the third import of a round matches the
    // same 10,000 rows as the first.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LABO_DEST "
                     "xmlns=\"http://xml.sandre.eaufrance.fr/scenario/labo_dest/1\">\n<Scenario><CodeScenario>LABO_DEST"
                     "</CodeScenario><VersionScenario>1</VersionScenario></Scenario>\n<Demande>\n";
    // Samples are written point by point, each over ten consecutive days.
    for (int p = 0; p < kPoints; ++p) {
        for (int d = 0; d < kDays; ++d) {
            const QByteArray day = QDate(2024, 3, 1 + d).toString(Qt::ISODate).toUtf8();
            // The sample code P<p>_<day> keeps each of the 100 samples distinct.
            out += "<Prelevement><CdPrelevement>P" + QByteArray::number(p) + "_" + day + "</CdPrelevement><DatePrel>"
                + day + "</DatePrel><HeurePrel>08:00:00</HeurePrel><DureePrel>24:00:00</DureePrel><FinalitePrel>AS"
                        "</FinalitePrel><StationPrelevement><CdStationPrelevement>033000000001</CdStationPrelevement>"
                        "</StationPrelevement><LocalPrelevement><CdLocalPrelevement>"
                + QByteArray::number(101 + p)
                + "</CdLocalPrelevement></LocalPrelevement><Preleveur><CdIntervenant>44306184100047</CdIntervenant>"
                  "<NomIntervenant>Préleveur</NomIntervenant></Preleveur>\n<Echantillon><DateReceptionEchant>"
                + day
                + "</DateReceptionEchant><HeureReceptionEchant>10:00:00</HeureReceptionEchant><Laboratoire>"
                  "<CdIntervenant schemeAgencyID=\"SANDRE\">LAB33</CdIntervenant></Laboratoire>\n";
            // Each result is i + shift followed by ",5". With shift 0, parameter index 7 reads
            // "7,5"; with shift 1 it reads "8,5".
            for (int i = 0; i < kParameters; ++i)
                out += "<Analyse><DateAna>" + day + "</DateAna><HeureAna>14:00:00</HeureAna><RsAna>"
                    + QByteArray::number(i + shift) + ",5</RsAna><RqAna>1</RqAna><LQAna>0.5</LQAna><LDAna>0,2</LDAna>"
                                              "<AccreAna>1</AccreAna><IncertAna>10</IncertAna><Parametre><CdParametre>"
                    + parameter(i).toUtf8()
                    + "</CdParametre></Parametre><FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee>"
                      "</FractionAnalysee><Methode><CdMethode>129</CdMethode></Methode><UniteReference>"
                      "<CdUniteReference>162</CdUniteReference></UniteReference></Analyse>\n";
            // Each sample closes after its 100 analyses.
            out += "</Echantillon></Prelevement>\n";
        }
    }
    return out + "</Demande>\n</LABO_DEST>\n";
}

// The floor: libxml2 parses the file (no network, no entity), then 10,000
// rows of the 29 columns go by COPY into a table shaped like the
// measurements, without or with their key and indexes.
double floorSeconds(db::Connection& c, const QString& path, bool indexed)
{
    // The table is dropped first, so a table left by a round that threw before its own DROP does
    // not block the next one.
    c.exec(QStringLiteral("DROP TABLE IF EXISTS bench_floor"));
    // Plain LIKE copies only the columns. INCLUDING ALL also copies defaults, constraints and
    // indexes, which gives the second, indexed floor.
    c.exec(indexed ? QStringLiteral("CREATE TABLE bench_floor (LIKE T_MESURES_STEP INCLUDING ALL)")
                   : QStringLiteral("CREATE TABLE bench_floor (LIKE T_MESURES_STEP)"));
    // The timer covers the parse and the COPY but not the creation or the drop of the table.
    QElapsedTimer t;
    t.start();
    // XML_PARSE_NONET forbids network access. The document is freed at once, because only the
    // parse time counts.
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET);
    if (!doc)
        throw std::runtime_error("libxml2 cannot read the file");
    xmlFreeDoc(doc);
    db::BatchWriter w(c, QStringLiteral("bench_floor"), edilabo::measureColumns());
    const QDateTime at = db::naiveDateTime(QDate(2024, 3, 1));
    // Row n is for point 101 + (n / 100) % 10, day offset n / 1000 and parameter n % 100. For
    // example, n = 1234 gives point 103, day offset 1 and parameter 5034.
    for (int n = 0; n < kPoints * kDays * kParameters; ++n) {
        // There are 29 values per row, in the order of the measureColumns() the writer was built
        // with.
        w << 101 + (n / kParameters) % kPoints << at.addDays(n / (kPoints * kParameters)) << "1" << parameter(n % kParameters)
          << double(n) + 0.5 << "1" << "162" << "23" << "129" << "4" << "A" << "1" << "" << at << "2" << 2 << 0.2
          << 0.5 << 0.0 << 0 << "3" << "24:00:00" << 3 << "1" << 1 << at << at << "1" << 10.0;
        w.endRow();
    }
    // The timer stops only after finish(), so writing the last rows counts too.
    w.finish();
    const double s = seconds(t);
    c.exec(QStringLiteral("DROP TABLE bench_floor"));
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // rounds is at least 1: a non-numeric or negative argument gives 0 or less from atoi, which is
    // raised to 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    return testsupport::runInOwnDatabase(QStringLiteral("bench_edilabo"), [&](db::Connection& c) {
        fill(c);
        // The temporary directory holds both files and the import logs. It is removed when the
        // lambda ends.
        QTemporaryDir dir;
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile out(dir.filePath(name));
            // A short write is treated like a failed open.
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write the file");
            return dir.filePath(name);
        };
        // bytes is kept so its size can be printed.
        const QByteArray bytes = file(0);
        const QString path = write(QStringLiteral("LABO_BENCH.xml"), bytes);
        // The changed file is written once, outside the rounds, so writing it is never timed.
        const QString changed = write(QStringLiteral("LABO_BENCH_2.xml"), file(1));

        int computations = 0;
        edilabo::ResultsSteps steps;
        // Both recomputation steps only count their calls, so the timings exclude the
        // computations. They stay in force through `scope` until the lambda returns.
        steps.regulatory = [&](db::Connection&, const edilabo::Recomputation&) { ++computations; };
        steps.calculGlobal = [&](db::Connection&, const edilabo::Recomputation&) {
            ++computations;
            return true;
        };
        const edilabo::ResultsStepsScope scope(steps);
        edilabo::ResultsRequest request;
        request.aTempFileName = path;
        request.aRealFileName = path;
        request.workstation = QStringLiteral("BENCH");
        request.logFolder = dir.path();
        // The Edilabo field comes from BENCH_LOG and is "OUI" when the variable is unset.
        request.Edilabo = qEnvironmentVariable("BENCH_LOG", QStringLiteral("OUI"));

        std::vector<double> inserts, updates, changes, floors, indexedFloors;
        for (int round = 0; round < rounds; ++round) {
            // Each round starts from an empty measurements table. VACUUM ANALYZE reclaims the
            // deleted rows and refreshes the statistics before the timed insert.
            c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
            c.exec(QStringLiteral("VACUUM ANALYZE T_MESURES_STEP"));
            QElapsedTimer t;
            t.start();
            const edilabo::ResultsReport first = edilabo::ImportXML(c, request);
            inserts.push_back(seconds(t));
            t.restart();
            // The same file again: every row already exists, so the report must count 10,000
            // updates.
            const edilabo::ResultsReport second = edilabo::ImportXML(c, request);
            updates.push_back(seconds(t));
            // The third import switches to the changed file. path is restored afterwards so the
            // next round starts from the original file.
            request.aTempFileName = changed;
            t.restart();
            const edilabo::ResultsReport third = edilabo::ImportXML(c, request);
            changes.push_back(seconds(t));
            request.aTempFileName = path;
            // The counts are checked after the timings; any mismatch aborts the run with an
            // exception.
            if (first.inserted != 10000 || second.updated != 10000 || third.updated != 10000)
                throw std::runtime_error("unexpected counts");
            // The floors are measured in each round, after its imports, so both kinds of time come
            // from the same run.
            floors.push_back(floorSeconds(c, path, false));
            indexedFloors.push_back(floorSeconds(c, path, true));
        }
        // Medians are taken over the rounds. Each import ratio is its median divided by the plain
        // floor and by the indexed floor.
        const double floor = median(floors);
        // The size is in decimal megabytes (bytes / 1e6).
        std::printf("file: %.1f MB, %d analyses; %d computations recorded\n", bytes.size() / 1e6,
                    kPoints * kDays * kParameters, computations);
        const double indexed = median(indexedFloors);
        std::printf("%-38s %8s %8s %10s\n", "", "seconds", "x floor", "x indexed");
        std::printf("%-38s %8.3f %8.2f %10.2f\n", "import, empty plant-year (inserts)", median(inserts),
                    median(inserts) / floor, median(inserts) / indexed);
        std::printf("%-38s %8.3f %8.2f %10.2f\n", "import again (updates)", median(updates), median(updates) / floor,
                    median(updates) / indexed);
        std::printf("%-38s %8.3f %8.2f %10.2f\n", "import of changed results (updates)", median(changes),
                    median(changes) / floor, median(changes) / indexed);
        std::printf("%-38s %8.3f %8s\n", "floor: libxml2 parse + COPY", floor, "1.00");
        std::printf("%-38s %8.3f %8s %10s\n", "floor with the key and indexes", indexed, "", "1.00");
    });
}
