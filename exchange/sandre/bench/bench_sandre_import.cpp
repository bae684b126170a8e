// Time of the SANDRE import of a whole file: the export benchmark's document
// (10 plants, 2 points each, 8 parameters every day) imported into a
// database without plants, then imported again in Replace mode, against
// the floor of writing as many measurement rows with COPY in the same run.
// Run by hand (scripts/run-bench.sh bench_sandre_import).
//
//   bench_sandre_import [years]
//
// For 1 to `years` years (2 by default): the analyses of the document, the
// import into the empty database (read, staged, merged: plants, points and
// measurements created), the import in Replace (every measurement updated),
// each in seconds and analyses per second with the memory it added; and the
// floor: the same number of rows written into T_MESURES_STEP by the batch
// writer (COPY). The recomputation of the works touched is left out (the
// engine has its own benchmark).

#include "exchange/sandre/bench/BenchDatabase.h"
#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/core/ImportSteps.h"
#include "exchange/sandre/core/ImportXml.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "shell/core/Globals.h"
#include "shell/testsupport/BenchSupport.h"
#include "toolkit/core/DocumentLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace quendal;

namespace {

using sandrebench::kFirstYear;
using sandrebench::kPlants;

class NoLauncher final : public DocumentLauncher {
public:
    bool open(const QString&, QString*) override { return true; }
    office::OfficeJob printJob(const QString&) override { return {}; }
};

void run(db::Connection& c, const QString& script)
{
    for (const QString& statement : db::splitStatements(script))
        c.exec(statement);
}

// The database without its plants: what an import creates goes.
void emptyPlants(db::Connection& c)
{
    run(c, QStringLiteral("TRUNCATE T_STEP, T_PT_MESURE, T_MESURES_STEP, T_REJET, T_AUTRE_PARAM, T_LOG_IMPORTS, "
                          "T_GEST_STEP; DELETE FROM L_INTERVENANT WHERE CODE_INTERVENANT > 2; ANALYZE;"));
}

struct Timed {
    double seconds = 0;
    double addedMb = 0;
    sandre::ImportOutcome outcome = sandre::ImportOutcome::Failed;
};

Timed importFile(db::Connection& c, const QString& xml, const QString& logFolder)
{
    sandre::ImportRequest request;
    request.aFileName = xml;
    request.chosenFile = xml;
    request.folderMode = true;
    request.RorC = QStringLiteral("R");
    request.workstation = QStringLiteral("BANC");
    request.logFolder = logFolder;
    const long before = testsupport::currentKb();
    testsupport::resetPeak();
    QElapsedTimer t;
    t.start();
    const sandre::ImportReport report = sandre::ImportXML(c, request);
    Timed timed;
    timed.seconds = testsupport::seconds(t);
    timed.addedMb = double(testsupport::peakKb() - before) / 1024.0;
    timed.outcome = report.outcome;
    return timed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int years = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    return testsupport::runInOwnDatabase(QStringLiteral("bench_sandre_import"), [&](db::Connection& c) {
        QTemporaryDir dir;
        globals().ExeFolder = dir.path() + QLatin1Char('/');
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
        NoLauncher launcher;
        DocumentLauncherScope launcherScope(launcher);
        sandre::ImportStepsScope noComputation(sandre::ImportSteps{});

        std::printf("%5s %10s %9s %12s %10s %8s %12s %10s %8s %10s %8s\n", "years", "analyses", "xml (MB)",
                    "empty db (s)", "rows/s", "+mem MB", "replace (s)", "rows/s", "+mem MB", "floor (s)", "ratio");
        for (int y = 1; y <= years; ++y) {
            run(c, QStringLiteral("TRUNCATE T_STEP, T_PT_MESURE, T_MESURES_STEP, L_UNITES, L_PARAM_AS, L_J_PARAM_UNITE, "
                                  "L_TYPE_LOCPT, L_COMMUNES, L_INTERVENANT, T_CONFIGURATION, T_LOG_IMPORTS"));
            sandrebench::fill(c, y);
            const sandre::ExportResult exported = sandre::runExport(c, sandrebench::exportRequest(y));
            const sandre::ExportedDocument& d = exported.documents.first();

            emptyPlants(c);
            const Timed empty = importFile(c, d.xml, dir.path());
            const qint64 rows = c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")).toLongLong();
            const Timed replace = importFile(c, d.xml, dir.path());
            if (empty.outcome != sandre::ImportOutcome::Imported || replace.outcome != sandre::ImportOutcome::Imported)
                std::printf("the import failed: see %s\n", qPrintable(dir.path()));

            // The floor: as many measurement rows written with COPY.
            c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
            QElapsedTimer floor;
            floor.start();
            {
                db::BatchWriter w(c, QStringLiteral("T_MESURES_STEP"),
                                  QStringLiteral("CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE,VALEUR,CODE_REM,"
                                                 "CODE_U,SUPPORT,INSITUANALYSE,STATUT,QUALIF,METHODE,LDANA,LQANA,"
                                                 "LABORATOIRE,PRODUCTEUR")
                                      .split(QLatin1Char(',')));
                static const char* const params[] = {"1552", "1313", "1314", "1305", "1319", "1335", "1350", "1551"};
                for (qint64 i = 0; i < rows; ++i) {
                    w << int(i / 8 % (2 * kPlants) + 1) << QDateTime(QDate(kFirstYear, 1, 1).addDays(i / 160), QTime(0, 0))
                      << "1" << params[i % 8] << "23" << double(i % 997) / 7.0 << "1" << "162" << "3" << "0" << "A"
                      << "1" << "0" << 0.001 << 0.002 << 2 << 0;
                    w.endRow();
                }
                w.finish();
            }
            const double floorSeconds = testsupport::seconds(floor);
            std::printf("%5d %10lld %9.1f %12.2f %10.0f %8.1f %12.2f %10.0f %8.1f %10.2f %8.1f\n", y, d.analyses,
                        double(QFileInfo(d.xml).size()) / 1e6, empty.seconds, double(rows) / empty.seconds,
                        empty.addedMb, replace.seconds, double(rows) / replace.seconds, replace.addedMb, floorSeconds,
                        std::max(empty.seconds, replace.seconds) / floorSeconds);
        }
    });
}
