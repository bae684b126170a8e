// Backup and restore of a database holding many measurement rows, against
// pg_dump (plain format) and psql on the same database. Run by hand:
//
//   scripts/run-bench.sh bench_dump [rows] [inserts]
//
// 1,000,000 rows by default; "inserts" also times pg_dump --column-inserts
// (the same shape of file as ours) and its replay by psql, which is slow.
//
// The cluster comes from QUENDAL_TEST_PG*; pg_dump and psql from PG_BIN
// (default /usr/lib/postgresql/15/bin).

#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Prompts.h"
#include "platform/db/dump/PostgresDump.h"
#include "shell/core/Dump.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Patches.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

#include "platform/testsupport/ClusterParams.h"

using namespace quendal;

namespace {

// Drops and recreates the named database, so every run starts from an empty one; FORCE ends any
// sessions still connected to it.
void recreate(const QString& name)
{
    db::Connection admin(testsupport::clusterParams(QStringLiteral("postgres")));
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(name)));
    admin.createDatabase(name);
}

void fill(db::Connection& c, qint64 rows)
{
    // The base schema, then one BASE_STATUT row for each version from 1 to kCurrentVersion, so the
    // database carries a status row for each version up to the current one.
    if (!schema::RunBaseSchemaScript(c).ok())
        throw std::runtime_error("base schema script failed");
    for (int i = 1; i <= schema::kCurrentVersion; ++i)
        c.exec(QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE) VALUES (:I,:V,'2021-03-31')"),
               {{QStringLiteral("I"), i}, {QStringLiteral("V"), schema::versionOf(i)}});
    // 200 measurement points, numbered 1 to 200 with codes PT1 to PT200, all on one plant; the row
    // loop below refers to exactly these numbers.
    for (int p = 1; p <= 200; ++p)
        c.exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE) VALUES (:P, :C, '060000000001')"),
               {{QStringLiteral("P"), p}, {QStringLiteral("C"), QStringLiteral("PT%1").arg(p)}});

    static const char* params[] = {"1552", "1313", "1314", "1305", "1319", "1335", "1339", "1340", "1551", "1350"};
    // A fixed seed makes every run write the same values, so the file sizes and timings stay
    // comparable between runs.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> value(0.0, 500.0);
    db::BatchWriter w(c, QStringLiteral("t_mesures_step"),
                      {QStringLiteral("code_ptm"), QStringLiteral("date_mesure"), QStringLiteral("code_param"),
                       QStringLiteral("valeur"), QStringLiteral("code_rem"), QStringLiteral("code_u"),
                       QStringLiteral("lqana"), QStringLiteral("dhanalyse"), QStringLiteral("comana"),
                       QStringLiteral("laboratoire")});
    const QDate start(2000, 1, 1);
    // Row i goes to point i % 200 + 1, and k counts the full passes over the points. The day moves
    // on every 10 passes and the parameter cycles with k % 10. For example, i = 2005 gives point
    // 6, k = 10, the second day and the first parameter. Each point, day and parameter thus appear
    // together once.
    for (qint64 i = 0; i < rows; ++i) {
        const int point = int(i % 200) + 1;
        const qint64 k = i / 200;
        const QDate day = start.addDays(k / 10);
        // One row in 50 carries a comment with accented letters and guillemets, which tests the
        // text escaping of the dump; the other rows leave it null.
        w << point << db::naiveDateTime(day) << params[k % 10] << value(random) << "1" << "162" << 0.5
          << db::naiveDateTime(day.addDays(2), QTime(14, 30)) << (i % 50 == 0 ? QVariant(QStringLiteral("Échantillon n°%1, « contrôle »").arg(i)) : QVariant())
          << 12;
        w.endRow();
    }
    // Sends the rows still held in the last batch.
    w.finish();
    // Fresh statistics, so the dump's queries run against an analysed table.
    c.exec(QStringLiteral("ANALYZE"));
}

double run(const QString& program, const QStringList& arguments)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    // The tool's errors reach the console; its standard output is thrown away.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    // No timeout. A tool that fails to start, or that exits with a non-zero code, stops the whole
    // bench.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("failed: " + program.toStdString());
    // The time includes the tool's own start-up.
    return t.elapsed() / 1000.0;
}

qint64 countRows(const QString& database)
{
    db::Connection c(testsupport::clusterParams(database));
    c.open();
    // The row count is compared with the requested count after each restore.
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")).toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument parses as 0 rows.
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    // Only the exact word "inserts" enables the slow variant.
    const bool withInserts = argc > 2 && QByteArray(argv[2]) == "inserts";
    const QString bin = qEnvironmentVariable("PG_BIN", QStringLiteral("/usr/lib/postgresql/15/bin"));
    QTemporaryDir dir;
    const db::ConnectionParams p = testsupport::clusterParams(QStringLiteral("bench_dump_source"));
    const QStringList connectArgs = {QStringLiteral("-h"), p.server, QStringLiteral("-p"), QString::number(p.port),
                                     QStringLiteral("-U"), p.user};

    std::printf("Filling a database with %lld measurement rows...\n", static_cast<long long>(rows));
    // The braces end the filling connection before the backup opens its own.
    recreate(QStringLiteral("bench_dump_source"));
    {
        db::Connection c(p);
        c.open();
        fill(c, rows);
    }

    // Ours.
    const QString ours = dir.filePath(QStringLiteral("ours.sql"));
    double backupSeconds = 0, restoreSeconds = 0;
    {
        db::Connection c(p);
        c.open();
        QElapsedTimer t;
        t.start();
        db::PostgresDump(c).backup(ours);
        backupSeconds = t.elapsed() / 1000.0;
    }
    recreate(QStringLiteral("bench_dump_ours"));
    {
        db::Connection c(testsupport::clusterParams(QStringLiteral("bench_dump_ours")));
        c.open();
        QElapsedTimer t;
        t.start();
        db::PostgresDump(c).restore(ours);
        // Realigning the sequences counts as part of our restore time.
        UpdateSequence(c);
        restoreSeconds = t.elapsed() / 1000.0;
    }
    if (countRows(QStringLiteral("bench_dump_ours")) != rows)
        throw std::runtime_error("our restore lost rows");

    // pg_dump plain format (COPY) and psql.
    const QString theirs = dir.filePath(QStringLiteral("pg_dump.sql"));
    // Plain format: an SQL script whose table data pg_dump writes as COPY blocks.
    const double pgDumpSeconds = run(bin + QStringLiteral("/pg_dump"),
                                     connectArgs + QStringList{QStringLiteral("-Fp"), QStringLiteral("-f"), theirs,
                                                               QStringLiteral("bench_dump_source")});
    recreate(QStringLiteral("bench_dump_psql"));
    // -1 replays the whole file in one transaction, and ON_ERROR_STOP makes psql exit non-zero at
    // the first error, which run() turns into an exception.
    const double psqlSeconds = run(bin + QStringLiteral("/psql"),
                                   connectArgs + QStringList{QStringLiteral("-q"), QStringLiteral("-v"),
                                                             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-1"),
                                                             QStringLiteral("-f"), theirs,
                                                             QStringLiteral("bench_dump_psql")});
    if (countRows(QStringLiteral("bench_dump_psql")) != rows)
        throw std::runtime_error("psql restore lost rows");

    // pg_dump with one complete insert per row, the same shape as ours.
    const QString inserts = dir.filePath(QStringLiteral("pg_dump_inserts.sql"));
    double pgDumpInsertsSeconds = 0, psqlInsertsSeconds = 0;
    // When this branch is skipped, the inserts file is never written and its size reads as 0, but
    // its lines are not printed either.
    if (withInserts) {
        pgDumpInsertsSeconds =
            run(bin + QStringLiteral("/pg_dump"),
                connectArgs + QStringList{QStringLiteral("-Fp"), QStringLiteral("--column-inserts"), QStringLiteral("-f"),
                                          inserts, QStringLiteral("bench_dump_source")});
        recreate(QStringLiteral("bench_dump_psql_inserts"));
        psqlInsertsSeconds =
            run(bin + QStringLiteral("/psql"),
                connectArgs + QStringList{QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                          QStringLiteral("-1"), QStringLiteral("-f"), inserts,
                                          QStringLiteral("bench_dump_psql_inserts")});
    }

    const double mb = 1024.0 * 1024.0;
    const double oursMb = QFileInfo(ours).size() / mb;
    const double theirsMb = QFileInfo(theirs).size() / mb;
    const double insertsMb = QFileInfo(inserts).size() / mb;
    std::printf("\n%-34s %9s %9s %9s\n", "", "seconds", "file MB", "MB/s");
    // Throughput is the file's size over the seconds taken, so a 100 MB file written in 4 s shows
    // 25.0 MB/s.
    auto line = [](const char* what, double s, double size) { std::printf("%-34s %9.2f %9.1f %9.1f\n", what, s, size, size / s); };
    line("backup (ours)", backupSeconds, oursMb);
    line("restore (ours)", restoreSeconds, oursMb);
    line("pg_dump plain", pgDumpSeconds, theirsMb);
    line("psql restore of pg_dump plain", psqlSeconds, theirsMb);
    if (withInserts) {
        line("pg_dump --column-inserts", pgDumpInsertsSeconds, insertsMb);
        line("psql restore of --column-inserts", psqlInsertsSeconds, insertsMb);
    }
    // A ratio below 1 means ours is faster: 12 s against 8 s prints 1.50.
    std::printf("\nratio backup / pg_dump plain:   %.2f\n", backupSeconds / pgDumpSeconds);
    std::printf("ratio restore / psql (plain):   %.2f\n", restoreSeconds / psqlSeconds);
    std::printf("ratio total / plain total:      %.2f\n", (backupSeconds + restoreSeconds) / (pgDumpSeconds + psqlSeconds));

    db::Connection admin(testsupport::clusterParams(QStringLiteral("postgres")));
    admin.open();
    // IF EXISTS covers the inserts database, which exists only when the "inserts" variant ran.
    for (const char* db : {"bench_dump_source", "bench_dump_ours", "bench_dump_psql", "bench_dump_psql_inserts"})
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QString::fromLatin1(db)));
    return 0;
}
