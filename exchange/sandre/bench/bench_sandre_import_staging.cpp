// Time of the SANDRE import's reading side: a fct_assain document of 10
// plants with daily analyses read and staged, against the floor of writing
// the same number of staging rows with the batch writer alone. Run by hand
// (scripts/run-bench.sh bench_sandre_import_staging).
//
//   bench_sandre_import_staging [years]
//
// Each plant has two points measuring 8 parameters every day from 2019 on:
// 10 x 2 x 8 x 365 = 58,400 analyses a year, with a laboratory each. For 1
// to `years` years (2 by default): the document's size, the time to read it
// (libxml2 tree), the time to stage it (the nine tables emptied, the
// reference tables read, every element read, checked and staged) in
// seconds and analyses per second, and the memory the staging added; then
// the floor: as many rows written straight into P_MESURES_STEP.

#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "platform/db/BatchWriter.h"
#include "platform/xml/Document.h"
#include "shell/testsupport/BenchSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace quendal;

namespace {

constexpr int kPlants = 10;
constexpr int kFirstYear = 2019;
const char* const kParams[] = {"1552", "1313", "1314", "1305", "1319", "1335", "1350", "1551"};

void fill(db::Connection& c)
{
    const QString script = QStringLiteral(R"SQL(
INSERT INTO L_PARAM_AS (CODE, NOM) VALUES ('1552', 'Débit'), ('1313', 'DBO5'), ('1314', 'DCO'), ('1305', 'MES'),
  ('1319', 'NTK'), ('1335', 'NH4'), ('1350', 'Pt'), ('1551', 'NGL');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE) VALUES ('A2', 'Entrée', 'A', 'E'), ('A4', 'Sortie', 'A', 'E');
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE, SUPPORT) VALUES ('2', 'Boues', '6'), ('7', 'Eaux réutilisées', '3');
INSERT INTO L_COMMUNES (NUMERO, NOMCOM) VALUES ('33063', 'BORDEAUX');
)SQL");
    for (const QString& statement : db::splitStatements(script))
        c.exec(statement);
}

// The document: `years` years of daily samples at two points of each plant.
QByteArray document(int years)
{
    QByteArray d;
    d.reserve(qsizetype(years) * 365 * kPlants * 2 * 3400);
    d += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<FctAssain xmlns=\"http://xml.sandre.eaufrance.fr/scenario/fct_assain/4\">\n"
         "<Scenario><VersionScenario>4</VersionScenario><DateDebutReference>2019-01-01</DateDebutReference>"
         "<Emetteur><CdIntervenant schemeAgencyID=\"SIRET\">73282932000074</CdIntervenant>"
         "<NomIntervenant>Syndicat</NomIntervenant></Emetteur></Scenario>\n";
    const QDate first(kFirstYear, 1, 1);
    const QDate last(kFirstYear + years - 1, 12, 31);
    for (int n = 1; n <= kPlants; ++n) {
        d += "<OuvrageDepollution><CdOuvrageDepollution>BENCH" + QByteArray::number(n).rightJustified(7, '0')
            + "</CdOuvrageDepollution><NomOuvrageDepollution>Station " + QByteArray::number(n)
            + "</NomOuvrageDepollution><Commune><CdCommune>33063</CdCommune></Commune>\n";
        for (int p = 1; p <= 2; ++p) {
            d += "<PointMesure><NumeroPointMesure>" + QByteArray::number(p) + "</NumeroPointMesure><LbPointMesure>Point "
                + QByteArray::number(p) + "</LbPointMesure><LocGlobalePointMesure>" + (p == 1 ? "A2" : "A4")
                + "</LocGlobalePointMesure>\n";
            int i = 0;
            for (QDate day = first; day <= last; day = day.addDays(1), ++i) {
                d += "<Prlvt><DatePrlvt>" + day.toString(Qt::ISODate).toLatin1()
                    + "</DatePrlvt><Support><CdSupport>3</CdSupport></Support>";
                for (const char* param : kParams) {
                    d += "<Analyse><RsAnalyse>" + QByteArray::number(double(i % 997) / 7.0, 'g', 12)
                        + "</RsAnalyse><CdRemAnalyse>1</CdRemAnalyse><InSituAnalyse>0</InSituAnalyse>"
                          "<StatutRsAnalyse>A</StatutRsAnalyse><QualRsAnalyse>1</QualRsAnalyse>"
                          "<FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee></FractionAnalysee>"
                          "<MethodeAna><CdMethode>0</CdMethode></MethodeAna><Parametre><CdParametre>";
                    d += param;
                    d += "</CdParametre></Parametre><UniteMesure><CdUniteMesure>162</CdUniteMesure></UniteMesure>"
                         "<Laboratoire><CdIntervenant schemeAgencyID=\"SANDRE\">LAB1</CdIntervenant>"
                         "<NomIntervenant>Laboratoire</NomIntervenant></Laboratoire>"
                         "<FinaliteAnalyse>1</FinaliteAnalyse><LDAna>0.001</LDAna><LQAna>0.002</LQAna></Analyse>";
                }
                d += "</Prlvt>\n";
            }
            d += "</PointMesure>\n";
        }
        d += "</OuvrageDepollution>\n";
    }
    d += "</FctAssain>\n";
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    return testsupport::runInOwnDatabase(QStringLiteral("bench_sandre_import_staging"), [&](db::Connection& c) {
        QTemporaryDir dir;
        fill(c);
        std::printf("%5s %10s %10s %10s %11s %12s %8s %10s\n", "years", "analyses", "xml (MB)", "read (s)",
                    "stage (s)", "analyses/s", "+mem MB", "floor (s)");
        for (int y = 1; y <= years; ++y) {
            const QByteArray bytes = document(y);
            QElapsedTimer read;
            read.start();
            const xml::Document doc = xml::Document::fromMemory(bytes, QStringLiteral("bench.xml"));
            const double readSeconds = testsupport::seconds(read);

            sandre::ImportRun run(c, dir.filePath(QStringLiteral("bench.xml")), true, dir.path());
            const long before = testsupport::currentKb();
            testsupport::resetPeak();
            QElapsedTimer stage;
            stage.start();
            {
                sandre::StagingGuard guard(c);
                sandre::emptyStagingTables(c, guard);
                sandre::ReadDocument(run, doc);
            }
            const double stageSeconds = testsupport::seconds(stage);
            const long peak = testsupport::peakKb();
            const qint64 analyses = c.scalar(QStringLiteral("SELECT COUNT(*) FROM P_MESURES_STEP")).toLongLong();

            // The floor: the same number of rows, written straight.
            c.exec(QStringLiteral("DELETE FROM P_MESURES_STEP"));
            QElapsedTimer floor;
            floor.start();
            {
                db::BatchWriter w(c, QStringLiteral("P_MESURES_STEP"),
                                  QStringLiteral("DATE_MESURE,FINALITE,CODE_PARAM,VALEUR,PMO_CODE,CODE_OUVRAGE,"
                                                 "TYPE_OUVR_LOC,F_ANALYSEE,LABORATOIRE,LDANA,LQANA")
                                      .split(QLatin1Char(',')));
                for (qint64 i = 0; i < analyses; ++i) {
                    w << QDateTime(QDate(kFirstYear, 1, 1).addDays(i / 160), QTime(0, 0)) << "1"
                      << kParams[i % 8] << double(i % 997) / 7.0 << QString::number(i / 8 % 2 + 1)
                      << QStringLiteral("BENCH%1").arg(i / 8 / 2 % kPlants, 7, 10, QLatin1Char('0')) << "3" << "23"
                      << "LAB1" << 0.001 << 0.002;
                    w.endRow();
                }
                w.finish();
            }
            const double floorSeconds = testsupport::seconds(floor);
            std::printf("%5d %10lld %10.1f %10.2f %11.2f %12.0f %8.1f %10.2f\n", y, analyses, double(bytes.size()) / 1e6,
                        readSeconds, stageSeconds, double(analyses) / stageSeconds, double(peak - before) / 1024.0,
                        floorSeconds);
        }
    });
}
