// Time of the consultation window's collection-system, overflow and
// micropollutant lists, from the refresh to the painted grid, against the
// same statements read through platform/db (their rows fetched, the
// collection system's summary read as the window reads it):
// - the collection system's days over five years (tab F9, with its summary)
//   and the plant's overflows (tab F8), on the plant and collection system
//   of bench_networks (engine/formulas/bench/NetworkBench.h), computed by the
//   engine;
// - the three views of tab F10 over a year of a plant with 30 substances
//   measured every week at its inflow and outflow, with its daily
//   self-monitoring, its daily results and its yearly significance.
// Run by hand (scripts/run-bench.sh bench_network_consultation).
//
//   bench_network_consultation [repetitions]

#include "consultation/bench/ConsultationBench.h"
#include "consultation/core/CollectionDays.h"
#include "consultation/core/Overflows.h"
#include "consultation/core/Rsde.h"
#include "consultation/ui/NetworkTabs.h"
#include "consultation/ui/PageDeversementA1.h"
#include "consultation/ui/PageDeversementA2.h"
#include "consultation/ui/PageRSDE.h"
#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/PlantOverflows.h"
#include "engine/formulas/bench/NetworkBench.h"
#include "engine/results/InstallSteps.h"
#include "shell/core/Globals.h"
#include "shell/testsupport/ConnectedModule.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QApplication>
#include <QRadioButton>

#include <cstdio>
#include <functional>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;
using namespace quendal::benchconsultation;

namespace {

// The micropollutant plant; every row generateRsde writes is tied to it through :S, and the F10
// window is opened on it.
const QString kRsdePlant = QStringLiteral("BENCHRSDE001");
// The single year generateRsde fills; the F10 window's first-year period entry is taken to select
// this year, so changing it means checking that entry.
constexpr int kRsdeYear = 2023;
// Substance codes run 8001 to 8030 (8000 + i, i from 1 to 30), grouped by i % 6 into families 0 to
// 5, so family 0 holds i = 6, 12, 18, 24 and 30.
constexpr int kSubstances = 30;

// What the lists join: the labels of the codes and of the days' flags.
void addLists(db::Connection& c)
{
    // The measurement labels come first; the seven letters after them label the flags the
    // collection-system days carry.
    addMeasureLabels(c);
    c.exec(QStringLiteral("INSERT INTO l_lib_spe (lib_id, lib_libelle) VALUES ('O', 'Oui'), ('N', 'Non'),"
                          " ('S', 'Sans objet'), ('D', 'Déclassé (Oui)'), ('R', 'Déclassé (Non)'),"
                          " ('P', 'Oui (utilisateur)'), ('Q', 'Non (utilisateur)')"));
}

// The micropollutant plant: inflow A3 (301) and outflow A4 (302) with daily
// flows and five parameters, and a weekly campaign of 30 substances (six
// families) with its flows; the daily results of both finalities and the
// yearly significance of each substance.
void generateRsde(db::Connection& c)
{
    // The names every statement below binds: plant S, the year's bounds D1 and D2, the count N and
    // the year Y; stepping a day from D1 to D2 gives the 365 days of 2023.
    const db::Params year{{QStringLiteral("S"), kRsdePlant},
                          {QStringLiteral("D1"), db::naiveDateTime(QDate(kRsdeYear, 1, 1))},
                          {QStringLiteral("D2"), db::naiveDateTime(QDate(kRsdeYear, 12, 31))},
                          {QStringLiteral("N"), kSubstances},
                          {QStringLiteral("Y"), kRsdeYear}};
    // The plant row goes in before the points and results below, which carry its id through :S.
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom) VALUES (:S, 'Station RSDE')"), year);
    // Points 301 (A3, inflow) and 302 (A4, outflow); the measurements are written for both, and
    // the daily results are read from 302 alone.
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale) VALUES (301, 'A3', 'Entrée', :S, 'STEP', '3', 'A3'),"
                          " (302, 'A4', 'Sortie', :S, 'STEP', '3', 'A4')"),
           year);
    // The substances as parameters of type 'C', each with its family label, so the six families
    // are spread five substances apiece.
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, lib_long, substances, subdom, famille, type_param)"
                          " SELECT (8000 + i)::text, 'Sub' || i, 'Substance ' || i, 'Substance ' || i, '',"
                          " 'Famille ' || (i % 6), 'C' FROM generate_series(1, :N) i"),
           year);
    // Each substance gets unit '175' in all four unit columns, the same code the generated
    // measurements carry in code_u.
    c.exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                          " SELECT (8000 + i)::text, '175', '175', '175', '175' FROM generate_series(1, :N) i"),
           year);
    // Daily self-monitoring.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " methode, qualif, statut, laboratoire, producteur, finalite)"
               " SELECT p, d, code, CASE WHEN code = '1552' THEN 1000 + extract(doy FROM d) ELSE 10 + p % 7 END,"
               " '1', '175', '23', '0', '1', 'A', 0, 0, '1'"
               " FROM (VALUES (301), (302)) pts(p),"
               " generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d,"
               " (VALUES ('1552'), ('1313'), ('1314'), ('1305'), ('1350'), ('1551')) codes(code)"),
           year);
    // The campaign: every Tuesday, each substance and the flow at both points.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " methode, qualif, statut, laboratoire, producteur, finalite, lqana)"
               " SELECT p, d, code, CASE WHEN code = '1552' THEN 990 ELSE 0.05 * (1 + extract(doy FROM d)::int % 9) END,"
               " CASE WHEN extract(doy FROM d)::int % 5 = 0 THEN '10' ELSE '1' END, '175', '23', '0', '1', 'A', 0, 0,"
               " '11', 0.02"
               " FROM (VALUES (301), (302)) pts(p),"
               " generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d,"
               " (SELECT (8000 + i)::text FROM generate_series(1, :N) i UNION ALL SELECT '1552') codes(code)"
               " WHERE extract(isodow FROM d) = 2"),
           year);
    // The daily results of both finalities.
    c.exec(QStringLiteral(
               "INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, concentration, concentration_eu,"
               " debit_entree, debit_entree_eu, flux_entree, flux_entree_eu, debit_sortie, debit_sortie_eu,"
               " flux_sortie, flux_sortie_eu, rendement, rendement_eu, conform, conform_eu)"
               " SELECT :S, m.date_mesure, m.code_param, m.finalite, m.valeur, m.valeur, 1000, 1000, 5, 5, 990, 990, 1,"
               " 1, 80, 80, CASE WHEN m.code_rem = '10' THEN 'N' ELSE 'O' END, 'O'"
               " FROM t_mesures_step m WHERE m.code_ptm = 302 AND m.code_param <> '1552'"),
           year);
    // Every third substance (i % 3 = 0, ten of thirty) is significant with cause 'CMP S', the
    // others 'N' with an empty cause; 52 values in and out match the 52 Tuesdays of 2023 the
    // campaign filled.
    c.exec(QStringLiteral(
               "INSERT INTO t_rsde_a (s_id, type_ouvrage, type_ouvrage_loc, code_param, annee, significativite_g,"
               " famille, cause, nb_val_e, nb_val_s, max_date_mesure)"
               " SELECT :S, 'STEP', '3', (8000 + i)::text, :Y, CASE WHEN i % 3 = 0 THEN 'O' ELSE 'N' END,"
               " 'Famille ' || (i % 6), CASE WHEN i % 3 = 0 THEN 'CMP S' ELSE '' END, 52, 52, :D2"
               " FROM generate_series(1, :N) i"),
           year);
    // Refreshes the planner's statistics once everything is inserted, including the tables the
    // engine filled earlier, so the timed statements are planned on the real row counts.
    c.exec(QStringLiteral("ANALYZE"));
}

} // namespace

int main(int argc, char** argv)
{
    // Windows paint offscreen with no display, unless the caller set a platform, which is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric or zero argument gives atoi 0, raised to 1 repetition; with no argument each
    // list is measured 5 times.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    return runInOwnDatabase(QStringLiteral("bench_network_consultation"), [&](db::Connection& c) {
        using namespace benchnetworks;
        // Declared before any step is installed or the engine runs, so every log and grid layout
        // written during the run lands in the temporary folder, removed when the lambda returns.
        const DriverFolder folder;
        // Both step sets are installed before the engine computations below run.
        results::installAnnualSteps();
        formulas::installNetworkSteps();

        QElapsedTimer clock;
        clock.start();
        generate(c);
        addLists(c);
        // The engine runs over the fixture's whole span, from 1 January of its first year to 31
        // December of its last.
        const QDateTime debut = db::naiveDateTime(QDate(kFirstYear, 1, 1));
        const QDateTime fin = db::naiveDateTime(QDate(kLastYear, 12, 31));
        // The regulatory points, then the collection system's days, then the overflows, all over
        // the same period; the counts printed afterwards show what they left in t_mesures_reseau
        // and t_devers_j.
        formulas::PtPhysique_To_PtLogique_ReglementaireRes(c, {kPlant}, QString(), 0, 0, debut, fin, false, false);
        formulas::UpdateTMESURESRESEAU(c, {kPlant}, debut, fin, false, false);
        formulas::CalculDEVERS_J(c, {kPlant}, debut, fin);
        // Generated after the engine, so its closing ANALYZE also covers the tables the engine
        // just filled.
        generateRsde(c);
        std::printf("Generated and computed in %.1f s: %lld collection-system days, %lld overflow days, %lld "
                    "measurements\n",
                    seconds(clock), c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_reseau")).toLongLong(),
                    c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_devers_j")).toLongLong(),
                    c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong());

        // The program's data module on the driver's database, and the tabs
        // as the program registers them.
        ConnectedModule module;
        // The program's data module opens its own connection with the driver's parameters, so the
        // window and the floor both read the generated data.
        module.connect(c.params());
        // The window runs in administrator mode for every list timed below.
        globals()._Admin = globals()._Admin2 = globals().AdministratorMode = true;
        // The network tabs go into the shared registry before any window opens; the registry is
        // emptied again at the end of the run.
        addNetworkTabs(consultationTabs());
        // One entry per list, in the order the table is printed.
        std::vector<std::pair<const char*, Timing>> timings;

        // The network plant over "Toutes": the five years.
        {
            // Scoped to its block, so this window is destroyed before the micropollutant window
            // opens.
            auto w = openWindow(kPlant, consultation::kPeriodToutes);
            const consultation::Period period = w->period();
            w->keyTab(Qt::Key_F9);
            // The page registered for TabDeversementA1, taken as its concrete type to reach its
            // grid and query.
            auto* f9 = static_cast<TPageDeversementA1*>(w->tab(consultation::TabDeversementA1));
            timings.emplace_back(
                "collection-system days, 5 years (F9)",
                measure(
                    repetitions,
                    [&] {
                        // Refresh, then a synchronous repaint of the grid's viewport, so the
                        // painting is inside the timed span.
                        f9->DoRefreshOnglet8();
                        f9->GrilleDeversementA1->viewport()->repaint();
                        return f9->RequeteDeversementA1->rowCount();
                    },
                    [&] {
                        // The filter is read from the page itself, so the floor runs the same
                        // selection the page just refreshed.
                        const consultation::CollectionFilter filter = f9->filter();
                        fetchRows(module.Connection, consultation::collectionDays(kSystem, filter, period));
                        // Its result is discarded; only the time it takes counts toward the floor.
                        consultation::collectionSummary(module.Connection, kPlant, kSystem, filter, period);
                    }));
            w->keyTab(Qt::Key_F8);
            auto* f8 = static_cast<TPageDeversementA2*>(w->tab(consultation::TabDeversementA2));
            timings.emplace_back(
                "plant overflows A2 and A5, 5 years (F8)",
                measure(
                    repetitions,
                    [&] {
                        f8->DoRefreshOnglet7();
                        // Only the grid on show is repainted, while the rows counted are those of
                        // both the A2 and A5 queries.
                        f8->visibleGrid()->viewport()->repaint();
                        return f8->RequeteDeversement->rowCount() + f8->RequeteDeversementA5->rowCount();
                    },
                    [&] {
                        // One statement per point, matching the page's two queries.
                        for (const QString& point : {QStringLiteral("A2"), QStringLiteral("A5")})
                            fetchRows(module.Connection, consultation::plantOverflows(kPlant, point, period));
                    }));
        }
        // The micropollutant plant over its year.
        {
            // Opened on the first-year period entry.
            auto w = openWindow(kRsdePlant, consultation::kPeriodPremiereAnnee); // 2023
            const consultation::Period period = w->period();
            w->keyTab(Qt::Key_F10);
            auto* f10 = static_cast<TPageRSDE*>(w->tab(consultation::TabRSDE));
            timings.emplace_back(
                "RSDE raw measurements, 1 year (F10)",
                measure(
                    repetitions,
                    [&] {
                        // The raw-measurements view is the one shown when the tab first opens.
                        f10->DoRefreshOnglet9_1();
                        f10->GrilleRSDE1->viewport()->repaint();
                        return f10->RequeteRSDE1->rowCount();
                    },
                    [&] { fetchRows(module.Connection, consultation::rsdeRawMeasures(kRsdePlant, QString(), period)); }));
            // Switches the tab to its second view before timing; the click is what the user would
            // do.
            f10->RadioRSDE2->click();
            timings.emplace_back(
                "RSDE requirements, both sets (F10)",
                measure(
                    repetitions,
                    [&] {
                        f10->DoRefreshOnglet9_2();
                        f10->GrilleRSDE4->viewport()->repaint();
                        // Both requirement sets are counted, but only the fourth grid is
                        // repainted.
                        return f10->RequeteRSDE2->rowCount() + f10->RequeteRSDE4->rowCount();
                    },
                    [&] {
                        // The floor reads the requirements once with the flag off and once with it
                        // on, one fetch per set.
                        fetchRows(module.Connection, consultation::rsdeRequirements(kRsdePlant, false, period));
                        fetchRows(module.Connection, consultation::rsdeRequirements(kRsdePlant, true, period));
                    }));
            // The synthesis view, the third and last timed.
            f10->RadioRSDE3->click();
            timings.emplace_back(
                "RSDE synthesis (F10)",
                measure(
                    repetitions,
                    [&] {
                        f10->DoRefreshOnglet9_3();
                        f10->GrilleRSDE3->viewport()->repaint();
                        return f10->RequeteRSDE3->rowCount();
                    },
                    [&] { fetchRows(module.Connection, consultation::rsdeSynthesis(kRsdePlant, period)); }));
        }

        // The ratio is window over floor: 0.300 s against 0.100 s prints 3.00; a floor of zero
        // prints inf.
        std::printf("\n%-42s %8s %10s %10s %8s\n", "list", "rows", "window s", "floor s", "ratio");
        for (const auto& [name, t] : timings)
            std::printf("%-42s %8d %10.3f %10.3f %8.2f\n", name, t.rows, t.window, t.floor, t.window / t.floor);
        // Resets the shared registry so the network tabs registered above do not outlive the run.
        consultationTabs() = ConsultationTabRegistry{};
    });
}
