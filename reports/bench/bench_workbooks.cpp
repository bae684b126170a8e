// Time of the monthly and the annual report of the results benchmark's
// generated plant (five years measured every day, computed by CalculGlobal),
// filled from the shipped templates and saved, then converted to PDF by
// LibreOffice; the floor is LibreOffice converting the same filled file
// alone, in the same run. Run by hand:
//
//   scripts/run-bench.sh bench_workbooks [repetitions]
//
// Each repetition (5 by default) fills both reports the way their run does
// (the template opened, the month's rainfall rebuilt, the fill, the save),
// converts each output, then converts it again alone; the medians are
// printed with the two goals: the fill and save under half the conversion,
// the whole within 1.5 times the floor.

#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/testsupport/RoadFixture.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/OfficeRun.h"
#include "reports/core/BilanAnnuel.h"
#include "reports/core/BilanMensuel.h"
#include "reports/core/Templates.h"
#include "shell/testsupport/BenchSupport.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;

namespace {

double convert(const QString& file, const QString& folder, const QString& profile)
{
    QElapsedTimer t;
    t.start();
    office::OfficeJob job = office::OfficeJob::convert(file, QStringLiteral("pdf"), folder);
    job.profileFolder = profile;
    office::OfficeRun run(job);
    run.start();
    run.wait();
    if (!run.outcome().ok())
        throw std::runtime_error("conversion : " + run.outcome().message.toStdString());
    return t.nsecsElapsed() / 1e6;
}

struct Timings {
    std::vector<double> fill, pdf, whole, floor;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    return runInOwnDatabase(QStringLiteral("bench_workbooks"), [&](db::Connection& c) {
        results::installDailyAndMonthlySteps();
        results::installAnnualSteps();
        formulas::installNetworkSteps();
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        results::CalcLogSettingsScope logScope(results::CalcLogSettings{
            [folder] { return folder; }, [folder] { return folder; }, [] { return QDateTime::currentDateTime(); }});

        QElapsedTimer t;
        t.start();
        generateRoadFixture(c, 1);
        const QString plant = roadPlant(1);
        results::CalculGlobal(c, {plant}, {}, QString(), db::naiveDateTime(QDate(kRoadFirstYear, 1, 1)),
                              db::naiveDateTime(QDate(kRoadLastYear, 12, 31)), false, true);
        std::printf("Station générée et calculée (%d à %d) en %.1f s\n", kRoadFirstYear, kRoadLastYear, seconds(t));

        ConnectedModule module;
        module.connect(c.params());
        for (const char* name : {"Modele_bilan_mensuel_3.ods", "Modele_bilan_annuel_4.ods"})
            if (!reports::installShippedTemplate(folder, QString::fromLatin1(name)))
                throw std::runtime_error("modèle absent");
        const QString profile = dir.filePath(QStringLiteral("profil"));
        QDir().mkpath(profile);

        struct Report {
            const char* title;
            QString templateFile;
            std::function<void(office::SpreadsheetDoc&)> fill;
            Timings timings;
        };
        Report reportsMade[] = {
            {"bilan mensuel (juin 2023)", folder + QStringLiteral("Modele_bilan_mensuel_3.ods"),
             [&](office::SpreadsheetDoc& doc) { reports::fillBilanMensuel(doc, plant, kRoadLastYear, 6); }, {}},
            {"bilan annuel (2023)", folder + QStringLiteral("Modele_bilan_annuel_4.ods"),
             [&](office::SpreadsheetDoc& doc) { reports::fillBilanAnnuel(doc, plant, kRoadLastYear); }, {}},
        };
        // A first conversion makes LibreOffice's profile, outside the timings.
        convert(folder + QStringLiteral("Modele_bilan_mensuel_3.ods"), dir.filePath(QStringLiteral("chauffe")), profile);

        for (int r = 0; r < repetitions; ++r) {
            for (Report& report : reportsMade) {
                const QString filled = dir.filePath(QStringLiteral("bilan_%1_%2.ods").arg(r).arg(report.templateFile.size()));
                t.restart();
                {
                    office::OdsSpreadsheet doc(report.templateFile);
                    report.fill(doc);
                    doc.save(filled);
                }
                report.timings.fill.push_back(t.nsecsElapsed() / 1e6);
                report.timings.pdf.push_back(convert(filled, dir.filePath(QStringLiteral("pdf%1").arg(r)), profile));
                report.timings.whole.push_back(report.timings.fill.back() + report.timings.pdf.back());
                report.timings.floor.push_back(convert(filled, dir.filePath(QStringLiteral("plancher%1").arg(r)), profile));
            }
        }

        std::printf("\nMédianes de %d répétitions (ms)\n", repetitions);
        std::printf("%-28s %12s %12s %12s %12s %12s %12s\n", "état", "rempli+enr.", "conversion", "ensemble", "plancher",
                    "rempl./conv.", "ens./planch.");
        for (const Report& report : reportsMade) {
            const Timings& m = report.timings;
            std::printf("%-28s %12.1f %12.1f %12.1f %12.1f %12.2f %12.2f\n", report.title, median(m.fill), median(m.pdf),
                        median(m.whole), median(m.floor), median(m.fill) / median(m.pdf), median(m.whole) / median(m.floor));
        }
        std::printf("Objectifs : rempli+enregistré < 0,5 x conversion ; ensemble <= 1,5 x plancher\n");
    });
}
