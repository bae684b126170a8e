// Throughput of the batch writer against raw COPY and single-row INSERTs, on
// a 20-column table. Run by hand (scripts/run-bench.sh bench_batch_writer).
//
//   bench_batch_writer [rows] [single-row sample]

#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/testsupport/ClusterParams.h"

#include <libpq-fe.h>

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace quendal::db;

namespace {

// Column names in the order of the table, the COPY column list and the values written for each
// row; all three methods rely on that order.
const char* kColumns[] = {"i1", "i2", "i3", "i4", "d1", "d2", "d3", "d4", "d5", "d6",
                          "s1", "s2", "s3", "s4", "s5", "s6", "t1", "t2", "f1", "f2"};

// Drops and recreates the table, so each run starts with the column types below.
void createTable(Connection& c)
{
    c.exec(QStringLiteral("DROP TABLE IF EXISTS bench_rows"));
    c.exec(QStringLiteral(
        "CREATE TABLE bench_rows (i1 integer, i2 integer, i3 bigint, i4 integer,"
        " d1 double precision, d2 double precision, d3 double precision, d4 double precision,"
        " d5 double precision, d6 double precision,"
        " s1 varchar(20), s2 varchar(20), s3 varchar(50), s4 varchar(10), s5 varchar(10), s6 varchar(255),"
        " t1 timestamp, t2 timestamp, f1 char(1), f2 char(1))"));
}

QStringList columns()
{
    QStringList l;
    for (const char* c : kColumns)
        l << QString::fromLatin1(c);
    return l;
}

// Base day for the timestamp columns; rows cycle over 3650 days counted from it.
const QDateTime kBase = naiveDateTime(QDate(2016, 1, 1));

// Times the BatchWriter path: 20 values are streamed per row in kColumns order, followed by
// endRow. finish falls inside the timed span, so flushing the last rows is counted.
double viaBatchWriter(Connection& c, int rows)
{
    QElapsedTimer t;
    t.start();
    BatchWriter w(c, QStringLiteral("bench_rows"), columns());
    // The constant strings are built once, outside the loop, so that building them is not timed
    // with each row.
    const QString s1 = QStringLiteral("0601234567");
    const QString s3 = QStringLiteral("Station d'épuration");
    const QString s4 = QStringLiteral("1313");
    const QString s6 = QStringLiteral("commentaire de mesure sans tabulation");
    const QString o = QStringLiteral("O");
    for (int i = 0; i < rows; ++i) {
        const QDateTime day = kBase.addDays(i % 3650);
        w << i << i % 97 << qint64(i) * 7 << i % 3 << i * 0.5 << i * 1.25 << 3.14159 << i / 7.0 << 0.001 * i
          << 12.5 << s1 << QString::number(i % 1000) << s3 << s4 << QStringLiteral("23") << s6 << day << day
          << o << o;
        w.endRow();
    }
    w.finish();
    return t.elapsed() / 1000.0;
}

// Times the same rows written straight through libpq COPY in text format, with tab-separated
// fields and one newline per row. If the COPY does not start, the process exits.
double viaRawCopy(Connection& c, int rows)
{
    QElapsedTimer t;
    t.start();
    PGconn* pg = c.handle();
    PGresult* r = PQexec(pg, "COPY bench_rows (i1,i2,i3,i4,d1,d2,d3,d4,d5,d6,s1,s2,s3,s4,s5,s6,t1,t2,f1,f2) FROM STDIN");
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        std::fprintf(stderr, "COPY: %s\n", PQerrorMessage(pg));
        std::exit(1);
    }
    PQclear(r);
    QByteArray buf;
    buf.reserve(1 << 21);
    char line[1024];
    for (int i = 0; i < rows; ++i) {
        const QDate d = kBase.date().addDays(i % 3650);
        // %.17g prints enough digits for each double to read back exactly, and the timestamps are
        // written as midnight of the day.
        const int n = std::snprintf(line, sizeof line,
            "%d\t%d\t%lld\t%d\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t0601234567\t%d\tStation d'\xc3\xa9puration\t1313\t23\t"
            "commentaire de mesure sans tabulation\t%04d-%02d-%02d 00:00:00\t%04d-%02d-%02d 00:00:00\tO\tO\n",
            i, i % 97, (long long)i * 7, i % 3, i * 0.5, i * 1.25, 3.14159, i / 7.0, 0.001 * i, 12.5, i % 1000,
            d.year(), d.month(), d.day(), d.year(), d.month(), d.day());
        buf.append(line, n);
        // Data is sent in chunks of a little over 1 MiB (1 << 20 bytes), and the buffer is
        // reserved at 2 MiB so that appending rarely reallocates.
        if (buf.size() > (1 << 20)) {
            PQputCopyData(pg, buf.constData(), int(buf.size()));
            buf.clear();
        }
    }
    PQputCopyData(pg, buf.constData(), int(buf.size()));
    PQputCopyEnd(pg, nullptr);
    // PQgetResult is called until it returns null, which ends the COPY and reports any failure.
    // Errors are printed, but the run still returns its time.
    while (PGresult* res = PQgetResult(pg)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "COPY: %s\n", PQresultErrorMessage(res));
        PQclear(res);
    }
    return t.elapsed() / 1000.0;
}

// Times one INSERT per row through Query, with parameters named ":I1" to ":F2". It runs only the
// sample count, because each row is a separate statement execution.
double viaSingleInserts(Connection& c, int rows)
{
    QElapsedTimer t;
    t.start();
    QStringList marks;
    for (const char* col : kColumns)
        marks << QLatin1Char(':') + QString::fromLatin1(col).toUpper();
    Query q(c, QStringLiteral("INSERT INTO bench_rows (%1) VALUES (%2)")
                   .arg(columns().join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; i < rows; ++i) {
        const QDateTime day = kBase.addDays(i % 3650);
        q.bind("I1", i).bind("I2", i % 97).bind("I3", qint64(i) * 7).bind("I4", i % 3);
        q.bind("D1", i * 0.5).bind("D2", i * 1.25).bind("D3", 3.14159).bind("D4", i / 7.0).bind("D5", 0.001 * i).bind("D6", 12.5);
        q.bind("S1", "0601234567").bind("S2", QString::number(i % 1000)).bind("S3", QStringLiteral("Station d'épuration"));
        q.bind("S4", "1313").bind("S5", "23").bind("S6", "commentaire de mesure sans tabulation");
        q.bind("T1", day).bind("T2", day).bind("F1", "O").bind("F2", "O");
        q.exec();
    }
    return t.elapsed() / 1000.0;
}

// Counts the rows actually in the table after a run; this count is used for the rate.
qint64 count(Connection& c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM bench_rows")).toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to 1000000 rows for COPY and the batch writer, and 50000 for single-row INSERTs.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int sample = argc > 2 ? std::atoi(argv[2]) : 50000;
    Connection c(quendal::testsupport::clusterParams());
    c.open();
    createTable(c);

    // Warm-up of the server's caches and of the table's storage.
    viaBatchWriter(c, 100000);

    struct Run {
        const char* name;
        double seconds;
        qint64 rows;
    };
    // Best of three, the two methods alternating.
    Run runs[3] = {{"batch writer", 1e9, 0}, {"raw COPY", 1e9, 0}, {"single-row INSERT", 0, 0}};
    for (int rep = 0; rep < 3; ++rep) {
        c.exec(QStringLiteral("TRUNCATE bench_rows"));
        const double raw = viaRawCopy(c, rows);
        if (raw < runs[1].seconds)
            runs[1] = {"raw COPY", raw, count(c)};
        c.exec(QStringLiteral("TRUNCATE bench_rows"));
        const double batch = viaBatchWriter(c, rows);
        if (batch < runs[0].seconds)
            runs[0] = {"batch writer", batch, count(c)};
    }
    c.exec(QStringLiteral("TRUNCATE bench_rows"));
    runs[2] = {"single-row INSERT", viaSingleInserts(c, sample), count(c)};

    std::printf("%-18s %10s %10s %14s\n", "method", "rows", "seconds", "rows/second");
    for (const Run& r : runs)
        std::printf("%-18s %10lld %10.2f %14.0f\n", r.name, (long long)r.rows, r.seconds, r.rows / r.seconds);
    // A ratio above 1 means the batch writer wrote more rows per second than raw COPY.
    const double ratio = (runs[0].rows / runs[0].seconds) / (runs[1].rows / runs[1].seconds);
    std::printf("batch writer / raw COPY: %.2f\n", ratio);
    c.exec(QStringLiteral("DROP TABLE bench_rows"));
    return 0;
}
