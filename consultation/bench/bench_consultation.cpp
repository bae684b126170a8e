// Time of the consultation window's two largest lists on the first plant of
// the results' road fixture (engine/formulas/testsupport/RoadFixture.h, five
// years measured every day), from the refresh to the painted grid, against the same
// statement read through platform/db (its rows fetched): the raw
// measurements of the plant over the period "Toutes" (tab F1) and its daily
// results in the national view (tab F5). Run by hand
// (scripts/run-bench.sh bench_consultation).
//
//   bench_consultation [repetitions]

#include "consultation/bench/ConsultationBench.h"
#include "consultation/ui/PageMesures.h"
#include "consultation/ui/PageResultats.h"
#include "engine/formulas/testsupport/RoadFixture.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "shell/testsupport/ConnectedModule.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QApplication>

#include <cstdio>
#include <functional>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;
using namespace quendal::benchconsultation;

namespace {

const QString kPlant = roadPlant(1);

// What the lists join: the labels of the codes and of the point kinds, the
// flow's label, and the national list.
void addLists(db::Connection& c)
{
    addMeasureLabels(c);
    c.exec(QStringLiteral(
        "INSERT INTO l_type_locpt (code, libelle, categorie, file) SELECT loc, 'Point ' || loc, 'R', 'E'"
        " FROM unnest(ARRAY['A2','A3','A4','A5','A6','A7']) loc"
        " ON CONFLICT (code) DO UPDATE SET libelle = EXCLUDED.libelle"));
    c.exec(QStringLiteral("UPDATE l_param_as SET lib_long = 'Débit' WHERE code = '1552'"));
    c.exec(QStringLiteral("UPDATE l_param_as SET liste_eu = 'O', lib_long = COALESCE(lib_long, lib_court, code)"));
    c.exec(QStringLiteral("UPDATE t_hist_step SET do_mes = 'O'"));
    c.exec(QStringLiteral("ANALYZE"));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    return runInOwnDatabase(QStringLiteral("bench_consultation"), [&](db::Connection& c) {
        QElapsedTimer clock;
        clock.start();
        generateRoadFixture(c, 1);
        addLists(c);
        const DriverFolder folder;
        results::installDailyAndMonthlySteps();
        results::installAnnualSteps();
        results::CalculGlobal(c, {kPlant}, {}, {}, db::naiveDateTime(QDate(kRoadFirstYear, 1, 1)),
                              db::naiveDateTime(QDate(kRoadLastYear, 12, 31)), false, false);
        std::printf("Generated and computed the plant in %.1f s\n", seconds(clock));

        // The program's data module on the driver's database.
        ConnectedModule module;
        module.connect(c.params());

        // Today mid-2024: "Toutes" spans the five years.
        const auto window = openWindow(kPlant, consultation::kPeriodToutes);
        TFicheConsultationAnalyse& w = *window;
        const consultation::Period period = w.period();
        std::printf("Period %s to %s\n\n", qPrintable(period.debut.date().toString(Qt::ISODate)),
                    qPrintable(period.fin.date().toString(Qt::ISODate)));

        TPageMesures* f1 = w.PageMesureFileEau;
        const Timing raw = measure(
            repetitions,
            [&] {
                f1->DoRefreshOnglet0();
                f1->GrilleListeMesure->viewport()->repaint();
                return f1->RequeteListeMesure->rowCount();
            },
            [&] {
                return fetchRows(module.Connection, consultation::rawMeasures(kPlant, QString(),
                                                                              f1->selection(), period));
            });
        w.keyTab(Qt::Key_F5);
        TPageResultats* f5 = w.PageResultat;
        const Timing daily = measure(
            repetitions,
            [&] {
                f5->DoRefreshOnglet4();
                f5->GrilleResultatEU->viewport()->repaint();
                return f5->RequeteResult->rowCount();
            },
            [&] {
                consultation::ResultSelection s;
                return fetchRows(module.Connection, consultation::dailyResults(kPlant, s, period));
            });

        std::printf("%-34s %10s %10s %10s %8s\n", "list", "rows", "window s", "floor s", "ratio");
        for (const auto& [name, t] : {std::pair{"raw measurements \"Toutes\" (F1)", raw},
                                      std::pair{"daily results, national (F5)", daily}})
            std::printf("%-34s %10d %10.3f %10.3f %8.2f\n", name, t.rows, t.window, t.floor, t.window / t.floor);
    });
}
