// Time of the SANDRE import of a whole file: the export benchmark's document
// (10 plants, 2 points each, 8 parameters every day) imported into a
// database without plants, then imported again in Replace mode, against
// the floor of writing as many measurement rows with COPY in the same run.
// Run by hand (scripts/run-bench.sh bench_sandre_import).
//
//   bench_sandre_import [years] [runs]
//
// `years`: "3" runs 1, 2 and 3 years, "1,3" runs 1 and 3 years (2 by
// default). Each number of years is run `runs` times (3 by default), the
// empty-database import, the Replace import and the floor taking turns, and
// the medians are printed: the whole import in seconds and analyses per
// second with the memory it added and the process' peak, the floor (the same number of rows
// written into T_MESURES_STEP by the batch writer, COPY), their ratio; then
// the time of each phase of the import, as the run's progress line tells
// them (reading until the window is set to work, staging until the first
// transfer, which includes the check of the points and the mode, the
// Replace deletion, each transfer; the last one includes the journal row
// and the commit); then counts that do not depend on the clock: the staged
// rows of each staging table, the measurements, and, when the server loads
// pg_stat_statements (scripts/run-bench.sh with
// PG_CLUSTER_OPTIONS="-c shared_preload_libraries=pg_stat_statements"), the
// statements each import ran, and those the server spent most time in. The recomputation of the works touched is
// left out (the engine has its own benchmark).

#include "exchange/sandre/bench/BenchDatabase.h"
#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "exchange/sandre/core/ImportSteps.h"
#include "exchange/sandre/core/ImportXml.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "shell/core/Globals.h"
#include "shell/testsupport/BenchSupport.h"
#include "toolkit/core/DocumentLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <vector>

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

// The phases of an import, in the order they come, as named in the tables.
const QStringList& phaseNames()
{
    static const QStringList names = {
        QStringLiteral("read"),          QStringLiteral("stage, check, mode"), QStringLiteral("Replace deletion"),
        QStringLiteral("emitter"),       QStringLiteral("plants"),             QStringLiteral("collection systems"),
        QStringLiteral("points"),        QStringLiteral("measurements"),       QStringLiteral("point events"),
        QStringLiteral("destinations"),  QStringLiteral("reuse"),              QStringLiteral("comments"),
        QStringLiteral("events, journal, commit"), QStringLiteral("after the merge"),
    };
    return names;
}

// The phase a progress line starts, empty for none.
QString phaseOf(const QString& message)
{
    static const QHash<QString, QString> transfers = {
        {QStringLiteral("Emetteur"), QStringLiteral("emitter")},
        {QStringLiteral("OuvrageDepollution"), QStringLiteral("plants")},
        {QStringLiteral("SystemeCollecte"), QStringLiteral("collection systems")},
        {QStringLiteral("PointMesure"), QStringLiteral("points")},
        {QStringLiteral("Prlvt"), QStringLiteral("measurements")},
        {QStringLiteral("EvenPointMesure"), QStringLiteral("point events")},
        {QStringLiteral("ValeurCaracteristiqueRejet"), QStringLiteral("destinations")},
        {QStringLiteral("ValeurCaracteristiqueRejet (REUT)"), QStringLiteral("reuse")},
        {QStringLiteral("CommentairesGlobaux"), QStringLiteral("comments")},
        {QStringLiteral("EvenOuvrageAssainissement"), QStringLiteral("events, journal, commit")},
    };
    if (message.contains(QStringLiteral(" - Effacement : ")))
        return QStringLiteral("Replace deletion");
    static const QRegularExpression transfer(QStringLiteral("^Transfert des données <(.+)>$"));
    const QRegularExpressionMatch m = transfer.match(message);
    return m.hasMatch() ? transfers.value(m.captured(1)) : QString();
}

// This process' processor time in seconds.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct PhaseTime {
    double seconds = 0;
    double cpu = 0; // of this process (the client)
};

// The seconds of each phase of one import: a phase starts once (a later
// line naming it again, as the reuse transfer's second line, is part of
// the phase under way).
class PhaseClock {
public:
    PhaseClock() { m_timer.start(); m_cpu = cpuSeconds(); enter(QStringLiteral("read")); }

    void enter(const QString& phase)
    {
        if (phase.isEmpty() || m_seen.contains(phase))
            return;
        close();
        m_seen.insert(phase, true);
        m_current = phase;
    }
    std::map<QString, PhaseTime> stop()
    {
        close();
        return m_times;
    }

private:
    void close()
    {
        const qint64 now = m_timer.nsecsElapsed();
        const double cpu = cpuSeconds();
        if (!m_current.isEmpty()) {
            m_times[m_current].seconds += double(now - m_since) / 1e9;
            m_times[m_current].cpu += cpu - m_cpu;
        }
        m_since = now;
        m_cpu = cpu;
    }

    QElapsedTimer m_timer;
    QHash<QString, bool> m_seen;
    QString m_current;
    qint64 m_since = 0;
    double m_cpu = 0;
    std::map<QString, PhaseTime> m_times;
};

// Whether the server counts statements (pg_stat_statements loaded).
bool countsStatements(db::Connection& c)
{
    try {
        c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"));
        c.exec(QStringLiteral("SELECT pg_stat_statements_reset()"));
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

struct Timed {
    QStringList slowest; // the statements the server spent most time in
    double seconds = 0;
    double addedMb = 0;
    double peakMb = 0;
    std::map<QString, PhaseTime> phases;
    qint64 statements = -1;
    sandre::ImportOutcome outcome = sandre::ImportOutcome::Failed;
};

Timed importFile(db::Connection& c, const QString& xml, const QString& logFolder, bool statements)
{
    sandre::ImportRequest request;
    request.aFileName = xml;
    request.chosenFile = xml;
    request.folderMode = true;
    request.RorC = QStringLiteral("R");
    request.workstation = QStringLiteral("BANC");
    request.logFolder = logFolder;
    if (statements)
        c.exec(QStringLiteral("SELECT pg_stat_statements_reset()"));
    // What earlier runs freed goes back to the system: the peak is this
    // import's.
    malloc_trim(0);
    const long before = testsupport::currentKb();
    testsupport::resetPeak();
    QElapsedTimer t;
    t.start();
    PhaseClock clock;
    sandre::ImportHooks hooks;
    hooks.progress = [&clock](const QString& message) { clock.enter(phaseOf(message)); };
    hooks.working = [&clock](bool working) {
        clock.enter(working ? QStringLiteral("stage, check, mode") : QStringLiteral("after the merge"));
    };
    const sandre::ImportReport report = sandre::ImportXML(c, request, hooks);
    Timed timed;
    timed.seconds = testsupport::seconds(t);
    timed.phases = clock.stop();
    timed.peakMb = double(testsupport::peakKb()) / 1024.0;
    timed.addedMb = timed.peakMb - double(before) / 1024.0;
    timed.outcome = report.outcome;
    if (statements) {
        timed.statements = c.scalar(QStringLiteral("SELECT SUM(calls) - 1 FROM pg_stat_statements WHERE dbid = "
                                                   "(SELECT oid FROM pg_database WHERE datname = current_database())"))
                               .toLongLong();
        db::Query slowest(c, QStringLiteral(
                                 "SELECT total_exec_time, calls, rows, regexp_replace(LEFT(query, 70), '\\s+', ' ', 'g') "
                                 "FROM pg_stat_statements WHERE dbid = (SELECT oid FROM pg_database WHERE datname = "
                                 "current_database()) ORDER BY total_exec_time DESC LIMIT 8"));
        slowest.open();
        for (int row = 0; row < slowest.rowCount(); ++row)
            timed.slowest << QStringLiteral("%1 ms %2 x %3 rows  %4")
                                 .arg(slowest.value(row, 0).toDouble(), 8, 'f', 1)
                                 .arg(slowest.value(row, 1).toLongLong(), 4)
                                 .arg(slowest.value(row, 2).toLongLong(), 7)
                                 .arg(slowest.value(row, 3).toString());
    }
    return timed;
}

double floorSeconds(db::Connection& c, qint64 rows)
{
    c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
    QElapsedTimer floor;
    floor.start();
    db::BatchWriter w(c, QStringLiteral("T_MESURES_STEP"),
                      QStringLiteral("CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE,VALEUR,CODE_REM,CODE_U,SUPPORT,"
                                     "INSITUANALYSE,STATUT,QUALIF,METHODE,LDANA,LQANA,LABORATOIRE,PRODUCTEUR")
                          .split(QLatin1Char(',')));
    static const char* const params[] = {"1552", "1313", "1314", "1305", "1319", "1335", "1350", "1551"};
    for (qint64 i = 0; i < rows; ++i) {
        w << int(i / 8 % (2 * kPlants) + 1) << QDateTime(QDate(kFirstYear, 1, 1).addDays(i / 160), QTime(0, 0)) << "1"
          << params[i % 8] << "23" << double(i % 997) / 7.0 << "1" << "162" << "3" << "0" << "A" << "1" << "0" << 0.001
          << 0.002 << 2 << 0;
        w.endRow();
    }
    w.finish();
    return testsupport::seconds(floor);
}

double medianOf(const std::vector<Timed>& runs, double Timed::*field)
{
    std::vector<double> v;
    for (const Timed& t : runs)
        v.push_back(t.*field);
    return testsupport::median(v);
}

double medianPhase(const std::vector<Timed>& runs, const QString& phase, double PhaseTime::*field)
{
    std::vector<double> v;
    for (const Timed& t : runs) {
        const auto it = t.phases.find(phase);
        v.push_back(it == t.phases.end() ? 0.0 : it->second.*field);
    }
    return testsupport::median(v);
}

QList<int> yearsOf(const char* argument)
{
    QList<int> years;
    const QString text = QString::fromLatin1(argument ? argument : "2");
    if (!text.contains(QLatin1Char(','))) {
        for (int y = 1; y <= std::max(1, text.toInt()); ++y)
            years << y;
        return years;
    }
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        years << std::max(1, part.toInt());
    return years;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> years = yearsOf(argc > 1 ? argv[1] : nullptr);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    return testsupport::runInOwnDatabase(QStringLiteral("bench_sandre_import"), [&](db::Connection& c) {
        QTemporaryDir dir;
        globals().ExeFolder = dir.path() + QLatin1Char('/');
        globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
        NoLauncher launcher;
        DocumentLauncherScope launcherScope(launcher);
        sandre::ImportStepsScope noComputation(sandre::ImportSteps{});
        const bool statements = countsStatements(c);

        for (int y : years) {
            run(c, QStringLiteral("TRUNCATE T_STEP, T_PT_MESURE, T_MESURES_STEP, L_UNITES, L_PARAM_AS, L_J_PARAM_UNITE, "
                                  "L_TYPE_LOCPT, L_COMMUNES, L_INTERVENANT, T_CONFIGURATION, T_LOG_IMPORTS"));
            sandrebench::fill(c, y);
            const sandre::ExportResult exported = sandre::runExport(c, sandrebench::exportRequest(y));
            const sandre::ExportedDocument& d = exported.documents.first();

            std::vector<Timed> empty, replace;
            std::vector<double> floors;
            qint64 rows = 0;
            QStringList staged;
            for (int r = 0; r < runs; ++r) {
                emptyPlants(c);
                empty.push_back(importFile(c, d.xml, dir.path(), statements));
                rows = c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")).toLongLong();
                replace.push_back(importFile(c, d.xml, dir.path(), statements));
                if (empty.back().outcome != sandre::ImportOutcome::Imported
                    || replace.back().outcome != sandre::ImportOutcome::Imported)
                    std::printf("the import failed: see %s\n", qPrintable(dir.path()));
                if (r == 0)
                    for (const QString& table : sandre::stagingTables())
                        staged << QStringLiteral("%1 %2").arg(table).arg(
                            c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong());
                floors.push_back(floorSeconds(c, rows));
            }

            const double floor = testsupport::median(floors);
            const double emptySeconds = medianOf(empty, &Timed::seconds);
            const double replaceSeconds = medianOf(replace, &Timed::seconds);
            std::printf("\n%d year(s): %lld analyses, %.1f MB of XML, %d run(s), medians\n", y, d.analyses,
                        double(QFileInfo(d.xml).size()) / 1e6, runs);
            std::printf("%-26s %12s %12s\n", "", "empty db", "Replace");
            std::printf("%-26s %12.2f %12.2f\n", "import (s)", emptySeconds, replaceSeconds);
            std::printf("%-26s %12.0f %12.0f\n", "measurements/s", double(rows) / emptySeconds,
                        double(rows) / replaceSeconds);
            std::printf("%-26s %12.1f %12.1f\n", "+mem (MB)", medianOf(empty, &Timed::addedMb),
                        medianOf(replace, &Timed::addedMb));
            std::printf("%-26s %12.1f %12.1f\n", "peak memory (MB)", medianOf(empty, &Timed::peakMb),
                        medianOf(replace, &Timed::peakMb));
            std::printf("%-26s %12.2f %12.2f\n", "floor, COPY (s)", floor, floor);
            std::printf("%-26s %12.1f %12.1f\n", "ratio to the floor", emptySeconds / floor, replaceSeconds / floor);
            std::printf("phases (s; in brackets the client's processor time)\n");
            for (const QString& phase : phaseNames())
                std::printf("  %-24s %6.3f (%5.3f) %6.3f (%5.3f)\n", qPrintable(phase),
                            medianPhase(empty, phase, &PhaseTime::seconds), medianPhase(empty, phase, &PhaseTime::cpu),
                            medianPhase(replace, phase, &PhaseTime::seconds),
                            medianPhase(replace, phase, &PhaseTime::cpu));
            std::printf("counts\n");
            std::printf("  %-24s %12lld %12lld\n", "measurements", rows, rows);
            if (statements) {
                std::printf("  %-24s %12lld %12lld\n", "statements", empty.front().statements,
                            replace.front().statements);
                for (const auto& [kind, timed] : {std::pair{"empty db", &empty.front()}, {"Replace", &replace.front()}}) {
                    std::printf("  the server's slowest statements, %s (first run):\n", kind);
                    for (const QString& line : timed->slowest)
                        std::printf("    %s\n", qPrintable(line));
                }
            }
            std::printf("  staged rows: %s\n", qPrintable(staged.join(QStringLiteral(", "))));
        }
    });
}
