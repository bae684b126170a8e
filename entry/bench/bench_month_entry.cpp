// Time of the monthly entry grid on one month of a busy point, against the
// I/O floor. Run by hand (scripts/run-bench.sh bench_month_entry).
//
//   bench_month_entry [repetitions]
//
// The point carries 150 parameters measured every day of March and April
// 2024 with their full analysis metadata, half of them under fraction "3",
// half under "23": 4,650 rows a month. Timed:
//   - the load of March into the grid's month (the stored rows read into
//     the cells and their records), against a plain SELECT of those rows,
//     and against the same SELECT with every value of the rows read;
//   - the save of March with every cell changed (value and record), one
//     transaction, against a raw COPY of 4,650 rows into a scratch table
//     shaped like T_MESURES_STEP (its indexes included);
//   - the month switch of the window, offscreen: March to April and back,
//     each reading the month and showing it.

#include "entry/core/MonthModel.h"
#include "entry/core/MonthStore.h"
#include "entry/ui/MonthGrid.h"
#include "entry/ui/SaisieVisiteAS.h"

#include "platform/db/Connection.h"
#include "platform/db/Copy.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/testsupport/ClusterParams.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/schema/BaseSchema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace quendal;

namespace {

// The station every fixture row, the window and the load belong to. Its one measurement point is
// kPtm, and kParams is how many parameters that point measures. March therefore holds 31 * kParams
// = 4,650 rows, which is the count the load, save and floor checks below expect.
const QString kPlant = QStringLiteral("BENCH0000001");
constexpr int kPtm = 1;
constexpr int kParams = 150;

double seconds(const QElapsedTimer& t)
{
    // Nanoseconds converted to seconds; callers multiply by 1e3 when printing milliseconds.
    return double(t.nsecsElapsed()) / 1e9;
}

// The vector is taken by value, so sorting does not reorder the caller's samples. For an even
// count the upper middle is taken: {1, 2, 3, 4} gives v[2] = 3. Callers pass at least one sample,
// since main clamps repetitions to 1 or more.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of `repetitions` runs, `prepare` untimed before each.
double timed(int repetitions, const std::function<void()>& run, const std::function<void()>& prepare = {})
{
    std::vector<double> runs;
    QElapsedTimer t;
    // prepare runs before restart(), so its cost stays out of the sample.
    for (int i = 0; i < repetitions; ++i) {
        if (prepare)
            prepare();
        t.restart();
        run();
        runs.push_back(seconds(t));
    }
    return median(runs);
}

// The ratio is the median of per-pair ratios, not run / floor of the medians. Runs {10, 30}
// against floors {5, 30} give ratios {2, 1} and a ratio of 2, while the medians 30 / 30 would give
// 1.
struct Paired {
    double run = 0;   // median
    double floor = 0; // median
    double ratio = 0; // median of the ratios of each pair
};

// An operation and its floor timed in turn, so that both meet the same load
// of a shared machine.
Paired paired(int repetitions, const std::function<void()>& run, const std::function<void()>& floor,
              const std::function<void()>& prepareRun = {}, const std::function<void()>& prepareFloor = {})
{
    std::vector<double> runs, floors, ratios;
    for (int i = 0; i < repetitions; ++i) {
        // Each repetition times one run and then one floor back to back, each with its own untimed
        // prepare.
        const double r = timed(1, run, prepareRun);
        const double f = timed(1, floor, prepareFloor);
        runs.push_back(r);
        floors.push_back(f);
        ratios.push_back(r / f);
    }
    return {median(runs), median(floors), median(ratios)};
}

void generate(db::Connection& c)
{
    // Location type A4 is what the point's pmo_code and pmo_loc_globale refer to below.
    c.exec(QStringLiteral("INSERT INTO l_type_locpt (code, libelle, categorie, file, f_analysee, support) VALUES"
                          " ('A4', 'Sortie', 'P', 'E', '23', '3')"));
    c.exec(QStringLiteral("INSERT INTO l_unites (code_unite, libelle) VALUES ('175', 'mg/L')"));
    // Parameter codes run from 6001 to 6150. frequent is the index padded to three digits: i = 7
    // gives '007'.
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, nature, frequent, type_param, insituanalyse)"
                          " SELECT (6000 + i)::text, 'P' || i, 'Chimique', lpad(i::text, 3, '0'), 'C', '2'"
                          " FROM generate_series(1, :N) i"),
           {{QStringLiteral("N"), kParams}});
    // Every parameter gets unit 175 in all four unit columns, the unit the measurement rows below
    // carry in code_u.
    c.exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                          " SELECT code, '175', '175', '175', '175' FROM l_param_as"));
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom, s_code_labo, s_code_labo2, s_code_prelev,"
                          " s_code_intervenant_ex) VALUES (:S, 'Station de mesure', 7, 8, 9, 5)"),
           {{QStringLiteral("S"), kPlant}});
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale) VALUES (:P, 'A4', 'Sortie', :S, 'STEP', '3', 'A4')"),
           {{QStringLiteral("P"), kPtm}, {QStringLiteral("S"), kPlant}});
    // The point is linked to every parameter, so its setup has 150 columns, as the setup line of
    // the report states.
    c.exec(QStringLiteral("INSERT INTO j_pmo_param (code_ptm, code_param) SELECT :P, code FROM l_param_as"),
           {{QStringLiteral("P"), kPtm}});
    // Two months, every parameter every day, every column of the analysis.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, valeur, code_rem, par_calcul,"
               " code_u, f_analysee, methode, qualif, statut, accreana, comana, dhanalyse, insituanalyse, laboratoire,"
               " ldana, lqana, lsana, producteur, support, dureeprlvt, preleveur, conformprlvt, accreprlvt, dhrechant,"
               " agreana, incertana, dhprlvt)"
               " SELECT :P, d, '1', p.code, 1000 * random(), '1', 'N', '175',"
               "  CASE WHEN p.code::int % 2 = 0 THEN '23' ELSE '3' END, '100', '1', 'A', '1', 'relevé ' || p.code,"
               "  d + interval '1 day 10 hours', '2', 7, 0.001, 0.005, 1000, 5, '3', '24:00:00', 9, '1', '1',"
               "  d + interval '1 day', '1', 12.5, d + interval '8 hours'"
               " FROM generate_series('2024-03-01'::timestamp, '2024-04-30', interval '1 day') d, l_param_as p"),
           {{QStringLiteral("P"), kPtm}});
    // LIKE ... INCLUDING ALL copies the indexes and defaults, so the floor COPY pays the same
    // index upkeep as the real table.
    c.exec(QStringLiteral("CREATE TABLE floor_mesures (LIKE t_mesures_step INCLUDING ALL)"));
    // Refreshes planner statistics after the bulk insert, before any timing.
    c.exec(QStringLiteral("ANALYZE"));
}

// The month's rows as COPY text, for the floor.
QByteArray copyText(db::Connection& c)
{
    QByteArray text;
    // Every generated row has point kPtm and finalite '1', so this date bound alone selects the
    // same 4,650 March rows that the load reads and the save writes.
    db::CopyOut out(c, QStringLiteral("COPY (SELECT * FROM t_mesures_step WHERE date_mesure < '2024-04-01')"
                                      " TO STDOUT"));
    QByteArrayView row;
    // A newline is appended after each row read, and the whole text is then sent in one put by the
    // floor.
    while (out.next(row)) {
        text.append(row.data(), row.size());
        text.append('\n');
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the offscreen platform is the one picked up and no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Defaults to 15. A non-numeric or non-positive argument gives atoi 0 or less, which is
    // clamped to 1, so median never sees an empty vector.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    // The process id in the name keeps parallel runs on one cluster apart.
    const QString name = QStringLiteral("bench_month_entry_%1").arg(::getpid());
    // Connected to the postgres database so it can create and later drop the scratch database.
    // That connection stays outside the benchmark database, so the drop is not blocked by it.
    db::Connection admin(testsupport::clusterParams(QStringLiteral("postgres")));
    admin.open();
    admin.createDatabase(name);
    int status = 0;
    try {
        TFicheModuleDonnees module;
        module.Connection.setParams(testsupport::clusterParams(name));
        module.Connection.open();
        // The global points at the stack module for the whole run. It is reset to null on both the
        // success and the failure path, so it does not outlive the module.
        FicheModuleDonnees = &module;
        db::Connection& c = module.Connection;
        if (!schema::RunBaseSchemaScript(c).ok())
            throw std::runtime_error("the base schema script failed");
        QTemporaryDir dir;
        // The ini path lies in a fresh temporary directory, so no user settings file is read.
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
        QElapsedTimer t;
        t.start();
        generate(c);
        // Expected to be 9,150 (61 days times 150 parameters).
        const qint64 generated = c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong();
        std::printf("Generated %lld measurements (%d parameters, March and April 2024) in %.1f s\n\n",
                    static_cast<long long>(generated), kParams, seconds(t));

        // Read once and outside every timed section; every load reuses it.
        const entry::PlantOrganisations organisations = entry::plantOrganisations(c, kPlant);
        t.restart();
        // The point setup is timed only once, because it is read once per point, not once per
        // month.
        const entry::PointSetup point = entry::readPointSetup(c, kPtm);
        const double setup = seconds(t);
        entry::MonthModel model;
        model.setColumns(point.columns);

        // Load, and its floors.
        const auto load = [&] { entry::loadMonth(c, model, point, QStringLiteral("1"), organisations, 2024, 3); };
        // The rows fetched; then also every value of them read.
        const auto selectRows = [&](bool readValues) {
            db::Query q(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm = :P AND finalite = '1' AND"
                                          " date_mesure BETWEEN '2024-03-01' AND '2024-03-31'"));
            q.bind(QStringLiteral("P"), kPtm);
            q.open();
            // Guards against an empty or partial result making the floor look cheap.
            if (q.rowCount() != 31 * kParams)
                throw std::runtime_error("the month has not its rows");
            // The count of non-null values is returned so the reading loop does its work.
            qint64 notNull = 0;
            if (readValues)
                for (int row = 0; row < q.rowCount(); ++row)
                    for (int col = 0; col < q.fieldCount(); ++col)
                        notNull += q.value(row, col).isNull() ? 0 : 1;
            return notNull;
        };
        // The same load is paired twice, once against each floor, so the report shows two load
        // timings.
        const Paired loadSelect = paired(repetitions, load, [&] { selectRows(false); });
        const Paired loadValues = paired(repetitions, load, [&] { selectRows(true); });

        // Save with every cell changed, and its floor.
        int round = 0;
        // The COPY text is built once, before timing, so the floor measures only the COPY itself.
        const QByteArray rows = copyText(c);
        const Paired save = paired(
            repetitions,
            [&] {
                // The model still holds March from the last load above. A row count other than
                // 4,650 means not every changed cell was written.
                if (entry::saveMonths(c, {{kPtm, &model}}).rows != 31 * kParams)
                    throw std::runtime_error("the save did not write the month");
            },
            [&] {
                // The floor runs in one transaction, like the save, so both pay one commit.
                db::Transaction tx(c);
                db::CopyIn in(c);
                in.start(QStringLiteral("COPY floor_mesures FROM STDIN"));
                in.put(rows);
                // finish() returns the number of rows copied, checked against the month.
                if (in.finish() != 31 * kParams)
                    throw std::runtime_error("the floor did not copy the month");
                tx.commit();
            },
            [&] {
                // Before each save every cell gets its value plus 1 (an empty cell becomes 1) and
                // a COMANA carrying the round number. Every record therefore differs from what the
                // previous save wrote, and the save cannot skip any cell.
                ++round;
                for (int day = 1; day <= model.days(); ++day)
                    for (int col = 0; col < model.columnCount(); ++col) {
                        model.setValue(day, col, model.value(day, col).value_or(0) + 1);
                        entry::_T_MESURES_STEP r = model.record(day, col);
                        r.COMANA = QStringLiteral("passe %1").arg(round);
                        model.setRecord(day, col, r);
                    }
            },
            [&] { c.exec(QStringLiteral("TRUNCATE floor_mesures")); });

        // The window's month switch, offscreen.
        globals().DoOpenOffice = true;
        // The window opens on whatever month its session chooses, so the switch below starts from
        // the other month.
        TFicheSaisieVisiteAS window(nullptr, kPlant, 2024, QStringLiteral("1"), entry::EntryComputations{});
        window.show();
        QApplication::processEvents();
        // If the window opened on March the first switch goes to April; on any other month it goes
        // to March. After that the two months alternate.
        int month = window.session().month() == 3 ? 4 : 3;
        // A second window, opened and shown once, gives a single sample of window opening.
        const double openWindow = [&] {
            QElapsedTimer w;
            w.start();
            TFicheSaisieVisiteAS other(nullptr, kPlant, 2024, QStringLiteral("1"), entry::EntryComputations{});
            other.show();
            QApplication::processEvents();
            return seconds(w);
        }();
        const double switchMonth = timed(repetitions, [&] {
            // The tab index is the month minus one, so tab 2 is March.
            window.Classeur->setCurrentIndex(month - 1);
            QApplication::processEvents();
            // The switch has to reach both the session and the grid: 31 rows for March, 30 for
            // April.
            if (window.session().month() != month || window.gridModel().rowCount() != (month == 3 ? 31 : 30))
                throw std::runtime_error("the window did not switch months");
            month = month == 3 ? 4 : 3;
        });
        window.hide();

        // Seconds are printed as milliseconds next to the ratio.
        const auto line = [](const char* what, const Paired& p) {
            std::printf("%-44s %10.1f %10.1f %8.2f\n", what, p.run * 1e3, p.floor * 1e3, p.ratio);
        };
        std::printf("%-44s %10s %10s %8s\n", "operation (medians)", "ms", "floor ms", "ratio");
        std::printf("%-44s %10.1f %10s %8s\n", "point's columns (150, once per point)", setup * 1e3, "", "");
        line("load a month into the model / SELECT", loadSelect);
        line("load a month / SELECT, every value read", loadValues);
        line("save, every cell changed / raw COPY", save);
        std::printf("%-44s %10.1f %10s %8s\n", "window opened, offscreen", openWindow * 1e3, "", "");
        std::printf("%-44s %10.1f %10s %8s\n", "month switch, offscreen", switchMonth * 1e3, "", "");
        std::printf("\n%d rows a month; %d repetitions\n", 31 * kParams, repetitions);
        FicheModuleDonnees = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        FicheModuleDonnees = nullptr;
        status = 1;
    }
    try {
        // FORCE drops the database even if connections remain. A drop error is swallowed so the
        // exit status still reflects the benchmark, not the cleanup.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(name)));
    } catch (const db::DbError&) {
    }
    return status;
}
