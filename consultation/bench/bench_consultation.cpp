// Time of the consultation window's two largest lists on the five-year plant
// of FiveYearPlant.h, from the refresh to the painted grid, against the same
// statement read through platform/db (its rows fetched): the raw
// measurements of the plant over the period "Toutes" (tab F1) and its daily
// results in the national view (tab F5). Run by hand
// (scripts/run-bench.sh bench_consultation).
//
//   bench_consultation [repetitions]

#include "consultation/bench/ListTiming.h"
#include "consultation/core/GridLayouts.h"
#include "consultation/core/Queries.h"
#include "consultation/ui/ConsultationAnalyse.h"
#include "consultation/ui/PageMesures.h"
#include "consultation/ui/PageResultats.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/bench/FiveYearPlant.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/testsupport/BenchSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace quendal;
using namespace quendal::benchplant;
using namespace quendal::testsupport;
using namespace quendal::benchconsultation;

namespace {

// What the lists join: the point kinds, finalities, remarks, methods,
// qualifications, statuses, fractions and the unknown laboratory the plant's
// measurements name, the flow's parameter, and the national list.
void addLists(db::Connection& c)
{
    c.exec(QStringLiteral(
        "INSERT INTO l_type_locpt (code, libelle, categorie, file) SELECT loc, 'Point ' || loc, 'R', 'E'"
        " FROM unnest(ARRAY['A2','A3','A4','A5','A6','A7']) loc"));
    c.exec(QStringLiteral("INSERT INTO l_finalite (code_finalite, libelle) VALUES ('1', 'Autosurveillance'),"
                          " ('11', 'RSDE')"));
    c.exec(QStringLiteral("INSERT INTO l_remarque (code_remarque, mnemonique) VALUES ('1', 'Résultat'), ('10', '<LQ')"));
    c.exec(QStringLiteral("INSERT INTO l_methodes_anal (cdmethode, nommethode) VALUES ('0', 'Inconnue')"));
    c.exec(QStringLiteral("INSERT INTO l_qualif_anal (code_q, libelle) VALUES ('1', 'Correcte')"));
    c.exec(QStringLiteral("INSERT INTO l_statut_anal (code_statut, libelle) VALUES ('A', 'Brute'), ('1', 'Contrôlée')"));
    c.exec(QStringLiteral("INSERT INTO l_fract_anal (cdfractionanalysee, lbfractionanalysee) VALUES ('23', 'Eau brute'),"
                          " ('3', 'Phase aqueuse')"));
    c.exec(QStringLiteral("INSERT INTO l_intervenant (code_intervenant, nom) VALUES (0, 'Inconnu')"));
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, lib_long, type_param) VALUES ('1552', 'Débit', 'C')"));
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
        generate(c);
        addLists(c);
        QTemporaryDir folder;
        const QString logs = folder.path() + QLatin1Char('/');
        results::CalcLogSettingsScope logScope(results::CalcLogSettings{
            [logs] { return logs; }, [logs] { return logs; }, [] { return QDateTime::currentDateTime(); }});
        results::installDailyAndMonthlySteps();
        results::installAnnualSteps();
        results::CalculGlobal(c, {kPlant}, {}, {}, db::naiveDateTime(QDate(kFirstYear, 1, 1)),
                              db::naiveDateTime(QDate(kLastYear, 12, 31)), false, false);
        std::printf("Generated and computed the plant in %.1f s\n", seconds(clock));

        // The program's data module on the driver's database.
        TFicheModuleDonnees module;
        module.Connection.setParams(c.params());
        module.Connection.open();
        FicheModuleDonnees = &module;
        consultation::layoutFolder() = [logs] { return logs; };

        // Today mid-2024: "Toutes" spans the five years.
        TFicheConsultationAnalyse w(nullptr, kPlant, QStringLiteral("Toutes"), QDate(2024, 6, 30), true);
        w.show();
        w.Periode->setCurrentIndex(consultation::kPeriodToutes);
        emit w.Periode->activated(consultation::kPeriodToutes);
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
        FicheModuleDonnees = nullptr;
    });
}
