// Long work killed midway: each kind of long work (the SANDRE import of a
// file and of a folder, the import of a laboratory's results, the
// parametrisation import, the general recalculation, the SANDRE export and a
// report) runs in a child process (KilledMidwayDriver.cpp), which is killed
// with SIGKILL at several points: early, inside its transactions, after its
// commit, while it writes its output files and right before it puts one in
// place. Afterwards:
//
//   - the database holds all of the work's file or nothing of it (per file
//     for a folder); each computed table of each plant is as before or as
//     after (the computations rebuild each in a transaction of its own);
//   - the plant locks left are the dead workstation's only, and its next
//     start removes them;
//   - a plant whose data is stored and not yet recomputed is owed its
//     recalculation in the database, where the card of the plant opened
//     with write access on another workstation finds it and runs it;
//   - no output file (export, archive, report, log) is left half-written
//     under its own name: each one there is whole (an XML document that
//     parses, an archive whose entries read back, a log of whole lines);
//   - the next start of that workstation runs the same work to its end,
//     with the database then as after a run never killed (the staging
//     tables included: nothing of the dead run is left in them).
//
// Each case works in a database copied from the kind's seeded one. The
// points are taken from a reference run's trace, so that they follow the
// work as it is. Each case prints a line telling where it was killed and
// what it left; QUENDAL_KILL_TRACE=1 prints the reference runs' traces and
// the cases' timings besides.

#include "exchange/edilabo/tests/ResultsTestSupport.h"
#include "exchange/parametrisation/tests/CompleteFile.h"
#include "exchange/parametrisation/tests/ImportTest.h"
#include "exchange/sandre/tests/ImportTestSupport.h"
#include "plant/tests/PlantDbTest.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/testsupport/ClusterParams.h"
#include "platform/xml/Document.h"
#include "platform/zip/Zip.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace quendal;

namespace {

// The seeders of the other areas' fixtures, reached from here.
struct ImportSeed : sandretest::ImportDbTest {
    using ImportDbTest::loadGoldenFixture;
    using ImportDbTest::loadImportFixture;
};
struct LaboratorySeed : edilabotest::EdilaboDbTest {
    using EdilaboDbTest::seed;
};

// What a run of the driver said.
struct DriverRun {
    bool killed = false;      // died by the signal it raised
    bool finished = false;    // ended by itself
    int exitCode = -1;
    int backendPid = 0;
    QString kill;             // its KILL line
    QStringList results;      // its RESULT lines
    QStringList messages;
    QStringList renamed;      // the files put in place by a rename
    struct Event {
        int index;
        bool inTransaction;
        QString text;
    };
    QList<Event> events;
    struct Send {
        int index;
        bool inTransaction;
        int afterEvent;
    };
    QList<Send> sends;
    QString output;
};

// A table's rows, by plant when the table has a plant column: "table" or
// "table/plant" -> a digest of the rows.
using Fingerprint = QMap<QString, QString>;

bool isStaging(const QString& key)
{
    return key.startsWith(QStringLiteral("p_"));
}

bool isLock(const QString& key)
{
    return key.startsWith(QStringLiteral("t_gest_step"));
}

// The recalculations owed, checked on their own.
bool isOwedMark(const QString& key)
{
    return key.startsWith(QStringLiteral("t_recalcul_du"));
}

Fingerprint without(const Fingerprint& f, const std::function<bool(const QString&)>& drop)
{
    Fingerprint out;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        if (!drop(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

// The tables the computations rebuild from the data (the results, the
// compliance, the overflows, the collection systems' days, the values of
// the regulatory points), which each rebuild in a transaction of its own per
// plant, after the data is saved.
bool isDerived(const QString& key)
{
    static const QStringList prefixes{QStringLiteral("t_result_"),      QStringLiteral("t_rsde_"),
                                      QStringLiteral("t_conform_a"),    QStringLiteral("t_conf_res_a"),
                                      QStringLiteral("t_devers_j"),     QStringLiteral("t_mesures_reseau"),
                                      QStringLiteral("t_pluvio_step"),  QStringLiteral("t_oblig_e"),
                                      QStringLiteral("t_mesures_step/O")};
    return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString& p) { return key.startsWith(p); });
}

// The data: neither staged, nor locks, nor computed, nor owed.
Fingerprint dataOf(const Fingerprint& f)
{
    return without(f, [](const QString& k) { return isStaging(k) || isLock(k) || isDerived(k) || isOwedMark(k); });
}

Fingerprint derivedOf(const Fingerprint& f)
{
    return without(f, [](const QString& k) { return !isDerived(k); });
}

Fingerprint withoutLocksAndStaging(const Fingerprint& f)
{
    return without(f, [](const QString& k) { return isStaging(k) || isLock(k) || isOwedMark(k); });
}

Fingerprint stagingOf(const Fingerprint& f)
{
    return without(f, [](const QString& k) { return !isStaging(k); });
}

// The keys whose digests differ.
QStringList differences(const Fingerprint& a, const Fingerprint& b)
{
    QStringList keys = a.keys();
    for (const QString& k : b.keys())
        if (!keys.contains(k))
            keys << k;
    QStringList out;
    for (const QString& k : keys)
        if (a.value(k) != b.value(k))
            out << k;
    std::sort(out.begin(), out.end());
    return out;
}

// One database of a case, copied from a seeded one, dropped with the object.
class CaseDatabase {
public:
    CaseDatabase(const QString& name, const QString& source) : m_name(name)
    {
        db::Connection admin(testsupport::clusterParams());
        admin.open();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                       .arg(db::quoteIdentifier(m_name), db::quoteIdentifier(source)));
        m_conn = std::make_unique<db::Connection>(testsupport::clusterParams(m_name));
        m_conn->open();
    }
    ~CaseDatabase()
    {
        m_conn.reset();
        try {
            db::Connection admin(testsupport::clusterParams());
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
        } catch (const db::DbError&) {
        }
    }
    const QString& name() const { return m_name; }
    db::Connection& c() { return *m_conn; }

    // A copy of the case as it stands (no other session may be on it).
    std::unique_ptr<CaseDatabase> copy(const QString& name)
    {
        m_conn.reset(); // a template has no session
        auto out = std::make_unique<CaseDatabase>(name, m_name);
        m_conn = std::make_unique<db::Connection>(testsupport::clusterParams(m_name));
        m_conn->open();
        return out;
    }

    // Rows compared without the numbers that sequences give (points,
    // connections, comments, organisations...) nor the columns of the same
    // name that refer to them: a run that was rolled back has used numbers
    // all the same, and an import made again numbers its rows anew.
    Fingerprint fingerprint()
    {
        // One statement over every table, made once (every case has the
        // same schema).
        static QString sql;
        if (sql.isEmpty()) {
            db::Query serials(c(), QStringLiteral("SELECT DISTINCT column_name FROM information_schema.columns WHERE "
                                                  "table_schema = 'public' AND column_default LIKE 'nextval%' ORDER BY 1"));
            serials.open();
            QString drop;
            for (int r = 0; r < serials.rowCount(); ++r)
                drop += QStringLiteral(" - '%1'").arg(serials.value(r, 0).toString());
            db::Query tables(c(), QStringLiteral(
                                      "SELECT t.table_name, (SELECT c.column_name FROM information_schema.columns c "
                                      "WHERE c.table_schema = 'public' AND c.table_name = t.table_name AND c.column_name "
                                      "IN ('s_id','code_ouvrage','code_ouvr') ORDER BY c.column_name DESC LIMIT 1) FROM "
                                      "information_schema.tables t WHERE t.table_schema = 'public' AND t.table_type = "
                                      "'BASE TABLE' ORDER BY 1"));
            tables.open();
            QStringList parts;
            for (int r = 0; r < tables.rowCount(); ++r) {
                const QString table = tables.value(r, 0).toString();
                const QString plant = tables.value(r, 1).toString();
                // The computed values of the regulatory points apart from the others.
                const QString group = table == QLatin1String("t_mesures_step")
                    ? QStringLiteral("coalesce(t.par_calcul,'N')")
                    : plant.isEmpty() ? QStringLiteral("''") : QStringLiteral("coalesce(t.%1::text,'')").arg(plant);
                parts << QStringLiteral("(SELECT '%4'::text AS k, %2 AS g, md5(string_agg((to_jsonb(t)%3)::text, '|' "
                                        "ORDER BY (to_jsonb(t)%3)::text)) AS h FROM %1 t GROUP BY 2)")
                             .arg(db::quoteIdentifier(table), group, drop, table);
            }
            sql = parts.join(QStringLiteral(" UNION ALL "));
        }
        Fingerprint f;
        db::Query q(c(), sql);
        q.open();
        for (int i = 0; i < q.rowCount(); ++i) {
            const QString table = q.value(i, 0).toString();
            const QString g = q.value(i, 1).toString();
            f.insert(g.isEmpty() ? table : table + QLatin1Char('/') + g, q.value(i, 2).toString());
        }
        return f;
    }

    // The positions of the sequences, and their return there: a run that
    // was rolled back has used numbers all the same, which the next one
    // would not give again (organisations, points, and the codes that refer
    // to them under other names).
    QMap<QString, qint64> sequences()
    {
        QMap<QString, qint64> out;
        db::Query q(c(), QStringLiteral("SELECT sequencename, COALESCE(last_value, 0) FROM pg_sequences "
                                        "WHERE schemaname = 'public'"));
        q.open();
        for (int i = 0; i < q.rowCount(); ++i)
            out.insert(q.value(i, 0).toString(), q.value(i, 1).toLongLong());
        return out;
    }
    void restoreSequences(const QMap<QString, qint64>& positions)
    {
        for (auto it = positions.cbegin(); it != positions.cend(); ++it)
            c().exec(QStringLiteral("SELECT setval(:S, :V, :CALLED)"),
                     {{QStringLiteral("S"), it.key()},
                      {QStringLiteral("V"), std::max<qint64>(it.value(), 1)},
                      {QStringLiteral("CALLED"), it.value() > 0}});
    }

    // The plants owed a recalculation.
    QStringList owed() { return plantsOwedRecalculation(c()); }

    QStringList locks()
    {
        QStringList out;
        db::Query q(c(), QStringLiteral("SELECT S_ID || '|' || NOM_POSTE || '|' || ETAT FROM T_GEST_STEP ORDER BY 1"));
        q.open();
        for (int i = 0; i < q.rowCount(); ++i)
            out << q.value(i, 0).toString();
        return out;
    }

    // Waits until the backend of a dead driver is gone.
    bool backendGone(int pid)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            if (c().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P"),
                           {{QStringLiteral("P"), pid}})
                    .toLongLong()
                == 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

private:
    QString m_name;
    std::unique_ptr<db::Connection> m_conn;
};

// A file under its own name that is whole: an XML document that parses, an
// archive (or an OpenDocument file) whose entries read back, a text of whole
// lines. Empty when it is, else what is wrong.
QString wholeness(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    try {
        if (suffix == QLatin1String("xml")) {
            xml::Document::fromFile(path);
        } else if (suffix == QLatin1String("zip") || suffix == QLatin1String("ods") || suffix == QLatin1String("odt")) {
            zip::ZipReader archive(path);
            if (archive.entries().isEmpty())
                return QStringLiteral("an empty archive");
            for (int i = 0; i < archive.entries().size(); ++i)
                archive.read(i);
        } else if (suffix == QLatin1String("log")) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return QStringLiteral("unreadable");
            const QByteArray bytes = f.readAll();
            if (!bytes.isEmpty() && !bytes.endsWith('\n'))
                return QStringLiteral("a line cut short");
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The files of a folder tree, relative paths.
QStringList filesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    std::sort(out.begin(), out.end());
    return out;
}

// A kill point: where (QUENDAL_KILL_AT) and its name in the report.
struct KillPoint {
    QString name;
    QString at;
    bool inTransaction = false; // the driver must report a transaction open there
};

class KilledMidwayTest : public planttest::PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        // The tables of the exchanges that the plant fixture leaves.
        c().exec(QStringLiteral("TRUNCATE t_dest_boues, t_sous_produits, t_reut, l_j_param_unite, l_j_param_unite_vlc,"
                                " l_unites, l_regles_metier, l_type_flux, l_type_ouvr_vlc, t_groupe, l_remarque,"
                                " l_fract_anal, l_methodes_anal, t_log_imports"));
        workstation = _GetComputerName();
    }
    void TearDown() override
    {
        if (!seedName.isEmpty()) {
            try {
                db::Connection admin(testsupport::clusterParams());
                admin.open();
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(seedName)));
            } catch (const db::DbError&) {
            }
        }
        PlantDbTest::TearDown();
    }

    // The seeded database, copied once the fixture of the kind is in.
    void keepSeed()
    {
        const QString suite = c().params().database;
        seedName = suite + QStringLiteral("_seed");
        c().close();
        module.Connection.close();
        {
            db::Connection admin(testsupport::clusterParams());
            admin.open();
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db::quoteIdentifier(seedName)));
            admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                           .arg(db::quoteIdentifier(seedName), db::quoteIdentifier(suite)));
        }
        c().open();
        module.Connection.open();
    }

    std::unique_ptr<CaseDatabase> newCase()
    {
        return std::make_unique<CaseDatabase>(seedName + QStringLiteral("_%1").arg(++cases), seedName);
    }

    // A workstation's folder: the executable's (its INI file, its logs,
    // exports and reports beside it) and its temporary folder.
    struct Workstation {
        QTemporaryDir dir;
        QString exe() const { return dir.filePath(QStringLiteral("exe")); }
        QString temp() const { return dir.filePath(QStringLiteral("tmp")); }
    };
    std::unique_ptr<Workstation> newWorkstation(const QMap<QString, QString>& debug = {})
    {
        auto w = std::make_unique<Workstation>();
        QDir().mkpath(w->exe());
        QDir().mkpath(w->temp());
        IniFile ini(w->exe() + QStringLiteral("/Vantorel5.ini"));
        for (auto it = debug.cbegin(); it != debug.cend(); ++it)
            ini.writeString(QStringLiteral("DEBUG"), it.key(), it.value());
        return w;
    }

    // Whether the workstation's INI file holds recalculations owed: they
    // belong in the database.
    static bool owesInIni(const Workstation& w)
    {
        return IniFile(w.exe() + QStringLiteral("/Vantorel5.ini")).hasSection(QStringLiteral("RECALCUL"));
    }

    DriverRun drive(CaseDatabase& database, Workstation& w, const QStringList& args, const QString& killAt = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUENDAL_DRIVER_DB"), database.name());
        env.insert(QStringLiteral("QUENDAL_DRIVER_EXE"), w.exe());
        env.insert(QStringLiteral("TMPDIR"), w.temp());
        env.remove(QStringLiteral("QUENDAL_KILL_AT"));
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("QUENDAL_KILL_AT"), killAt);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QUENDAL_KILL_DRIVER), args);
        DriverRun run;
        QByteArray output;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the driver did not end: " << args.join(QLatin1Char(' ')).toStdString();
            return run;
        }
        run.output = QString::fromUtf8(output + p.readAllStandardOutput());
        run.finished = p.exitStatus() == QProcess::NormalExit;
        run.exitCode = p.exitCode();
        for (const QString& line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("PID ")))
                run.backendPid = line.mid(4).toInt();
            else if (line.startsWith(QStringLiteral("KILL ")) && run.kill.isEmpty())
                run.kill = line.mid(5);
            else if (line.startsWith(QStringLiteral("RESULT ")))
                run.results << line.mid(7);
            else if (line.startsWith(QStringLiteral("RENAMED ")))
                run.renamed << QDir::cleanPath(line.mid(8));
            else if (line.startsWith(QStringLiteral("MESSAGE ")))
                run.messages << line.mid(8);
            else if (line.startsWith(QStringLiteral("SEND "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                run.sends.append({parts.value(1).toInt(), parts.value(2) == QLatin1String("1"), parts.value(3).toInt()});
            } else if (line.startsWith(QStringLiteral("EVENT "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                run.events.append({parts.value(1).toInt(), parts.value(2) == QLatin1String("1"),
                                   parts.mid(3).join(QLatin1Char(' '))});
            }
        }
        run.killed = !run.finished && !run.kill.isEmpty();
        if (run.backendPid != 0) {
            EXPECT_TRUE(database.backendGone(run.backendPid)) << "the dead workstation's session stays";
        }
        return run;
    }

    // The reference: the work run to its end from the seeded state.
    struct Reference {
        Fingerprint before;
        QMap<QString, qint64> sequences;
        Fingerprint after;
        DriverRun run;
        QStringList files;               // the output files, under the workstation's folder
        QMap<QString, qint64> sizes;     // and their sizes
        QMap<QString, QByteArray> bytes; // and their contents
    };
    // The reference's outputs in a workstation's folder, as if an earlier
    // run had left them.
    static void putFormerOutputs(const Reference& r, Workstation& w)
    {
        for (const QString& f : r.files) {
            const QString path = w.exe() + QLatin1Char('/') + f;
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(r.bytes.value(f)) == r.bytes.value(f).size());
        }
    }
    // `writes`: the work changes the database.
    Reference reference(const QStringList& args, const QMap<QString, QString>& debug = {}, bool writes = true)
    {
        Reference r;
        auto database = newCase();
        auto w = newWorkstation(debug);
        r.before = database->fingerprint();
        r.sequences = database->sequences();
        r.run = drive(*database, *w, args);
        if (qEnvironmentVariableIsSet("QUENDAL_KILL_TRACE"))
            std::printf("%s\n", qPrintable(r.run.output));
        EXPECT_TRUE(r.run.finished && r.run.exitCode == 0) << r.run.output.toStdString();
        r.after = database->fingerprint();
        if (writes) {
            EXPECT_NE(withoutLocksAndStaging(r.before), withoutLocksAndStaging(r.after)) << "the work changed nothing";
        }
        EXPECT_TRUE(database->locks().isEmpty());
        // A run to its end owes no plant a recalculation.
        EXPECT_EQ(database->owed(), QStringList());
        EXPECT_FALSE(owesInIni(*w));
        for (const QString& f : filesUnder(w->exe())) {
            if (f.endsWith(QStringLiteral(".ini")))
                continue;
            r.files << f;
            r.sizes.insert(f, QFileInfo(w->exe() + QLatin1Char('/') + f).size());
            QFile in(w->exe() + QLatin1Char('/') + f);
            if (in.open(QIODevice::ReadOnly))
                r.bytes.insert(f, in.readAll());
            EXPECT_EQ(wholeness(w->exe() + QLatin1Char('/') + f), QString()) << f.toStdString();
        }
        EXPECT_TRUE(filesUnder(w->temp()).isEmpty()) << filesUnder(w->temp()).join(QLatin1Char(' ')).toStdString();
        return r;
    }

    // The points of a work from its reference trace: the first step, the
    // middle and the last step inside a transaction, the first step after
    // the last commit; then, for each output file, half of it written and
    // the moment before it is put in place.
    // `txAfter`: the steps after which the first transaction that writes is
    // killed (the transactions that tell no step while they run).
    QList<KillPoint> pointsOf(const Reference& r, bool transactions, const QStringList& outputs = {},
                              const QStringList& txAfter = {})
    {
        QList<KillPoint> points;
        const auto& events = r.run.events;
        if (events.isEmpty()) {
            ADD_FAILURE() << "no step traced";
            return points;
        }
        points.append({QStringLiteral("early (%1)").arg(events.first().text), QStringLiteral("event:1")});
        // In the middle of the first transaction that sends statements
        // after the step.
        for (const QString& step : txAfter) {
            const auto it = std::find_if(events.cbegin(), events.cend(),
                                         [&](const DriverRun::Event& e) { return e.text.startsWith(step); });
            EXPECT_NE(it, events.cend()) << step.toStdString();
            if (it == events.cend())
                continue;
            QList<int> block;
            for (const auto& send : r.run.sends) {
                if (send.afterEvent < it->index)
                    continue;
                if (send.inTransaction)
                    block.append(send.index);
                else if (!block.isEmpty())
                    break;
            }
            EXPECT_GT(block.size(), 1) << "no transaction after " << step.toStdString();
            if (block.size() > 1)
                points.append({QStringLiteral("in the first transaction after «%1» (statement %2 of %3)")
                                   .arg(step).arg(block.size() / 2 + 1).arg(block.size()),
                               QStringLiteral("send:%1").arg(block.at(block.size() / 2)), true});
        }
        QList<DriverRun::Event> inside;
        for (const auto& e : events)
            if (e.inTransaction)
                inside.append(e);
        if (transactions && txAfter.isEmpty()) {
            EXPECT_FALSE(inside.isEmpty()) << "no step inside a transaction";
        }
        if (transactions) {
            if (!inside.isEmpty()) {
                const auto& mid = inside.at(inside.size() / 2);
                points.append({QStringLiteral("mid-transaction (%1)").arg(mid.text),
                               QStringLiteral("event:%1").arg(mid.index), true});
                const auto& last = inside.last();
                points.append({QStringLiteral("last step in a transaction (%1)").arg(last.text),
                               QStringLiteral("event:%1").arg(last.index), true});
                for (const auto& e : events)
                    if (e.index > last.index) {
                        points.append({QStringLiteral("after the commit (%1)").arg(e.text),
                                       QStringLiteral("event:%1").arg(e.index)});
                        break;
                    }
            }
        } else {
            const auto& mid = events.at(events.size() / 2);
            points.append({QStringLiteral("midway (%1)").arg(mid.text), QStringLiteral("event:%1").arg(mid.index)});
        }
        // Every output of the reference run: a file put in place by a rename
        // is killed while its new copy is half written and right before the
        // rename; a file written where it is (the import logs) while half of
        // it is written.
        for (const QString& output : r.files) {
            if (!outputs.isEmpty() && !outputs.contains(output))
                continue;
            const QString file = QFileInfo(output).fileName();
            const qint64 size = r.sizes.value(output);
            const bool renamed = std::any_of(r.run.renamed.cbegin(), r.run.renamed.cend(),
                                             [&](const QString& p) { return p.endsWith(QLatin1Char('/') + output); });
            if (renamed) {
                points.append({QStringLiteral("writing %1").arg(file),
                               QStringLiteral("write:/.%1.@%2").arg(file).arg(size / 2)});
                points.append({QStringLiteral("before %1 is put in place").arg(file),
                               QStringLiteral("rename:/%1#1").arg(file)});
            } else if (size > 1) {
                points.append({QStringLiteral("writing %1 (written in place)").arg(file),
                               QStringLiteral("write:/%1@%2").arg(file).arg(size / 2)});
            }
        }
        return points;
    }

    // The points without those whose name starts with one of `names`.
    static QList<KillPoint> dropping(QList<KillPoint> points, const QStringList& names)
    {
        points.removeIf([&](const KillPoint& p) {
            return std::any_of(names.cbegin(), names.cend(), [&](const QString& n) { return p.name.startsWith(n); });
        });
        return points;
    }

    // Kills the work at each point and checks what is left, then the next
    // start. `accepted`: the states the database may be left in (the
    // reference's before and after by default). `setUp` prepares the
    // workstation's folder (its input files, the former outputs).
    struct KindCheck {
        QStringList args;
        QMap<QString, QString> debug;
        std::function<void(Workstation&)> setUp;
        // Extra states the database may be left in (a folder's first file).
        QList<Fingerprint> partial;
        // Per table and plant rather than whole (the recalculation).
        bool perTable = false;
        // The result lines of a run to its end.
        std::function<void(const DriverRun&)> succeeded;
        // The work recomputes the plants after its commit: killed with its
        // data stored, it leaves them owed a recalculation.
        bool owesAfterCommit = false;
        // The plants still owed after the next run: owed more by the dead run
        // than the next run recomputes of them (their card or the general
        // recalculation does it).
        QStringList owedAfterNext;
    };
    void killAt(const Reference& r, const QList<KillPoint>& points, const KindCheck& kind)
    {
        for (const KillPoint& point : points) {
            SCOPED_TRACE(point.name.toStdString() + " [" + point.at.toStdString() + "]");
            QElapsedTimer clock;
            clock.start();
            QStringList times;
            auto database = newCase();
            times << QString::number(clock.restart());
            auto w = newWorkstation(kind.debug);
            if (kind.setUp)
                kind.setUp(*w);
            const QStringList formerFiles = filesUnder(w->exe());

            const DriverRun dead = drive(*database, *w, kind.args, point.at);
            times << QString::number(clock.restart());
            ASSERT_TRUE(dead.killed) << "not killed there:\n" << dead.output.toStdString();
            if (point.inTransaction) {
                EXPECT_TRUE(dead.kill.endsWith(QStringLiteral("intx=1"))) << dead.kill.toStdString();
            }
            QString shown = QStringLiteral("%1: killed at %2").arg(point.name, dead.kill);

            // The database: all of the work's data or nothing of it; each
            // computed table of each plant as before or as after.
            const Fingerprint now = database->fingerprint();
            times << QString::number(clock.restart());
            const Fingerprint left = dataOf(now);
            const Fingerprint before = dataOf(r.before);
            const Fingerprint after = dataOf(r.after);
            QList<Fingerprint> states{r.before, r.after};
            states += kind.partial;
            const auto knownKey = [&](const QString& key) {
                return std::any_of(states.cbegin(), states.cend(),
                                   [&](const Fingerprint& f) { return f.value(key) == now.value(key); });
            };
            bool untouched = left == before;
            if (kind.perTable) {
                QStringList mixed;
                for (const QString& key : differences(withoutLocksAndStaging(now), withoutLocksAndStaging(r.before)))
                    if (!knownKey(key))
                        mixed << key;
                EXPECT_TRUE(mixed.isEmpty()) << "tables neither as before nor as after: "
                                             << mixed.join(QLatin1Char(' ')).toStdString();
                untouched = withoutLocksAndStaging(now) == withoutLocksAndStaging(r.before);
            } else {
                bool known = untouched || left == after;
                for (const Fingerprint& p : kind.partial)
                    known = known || left == dataOf(p);
                EXPECT_TRUE(known) << "half of the work in the database; differs from before in: "
                                   << differences(left, before).join(QLatin1Char(' ')).toStdString()
                                   << "; from after in: " << differences(left, after).join(QLatin1Char(' ')).toStdString();
                QStringList mixed;
                for (const QString& key : differences(derivedOf(now), derivedOf(r.before)))
                    if (!knownKey(key))
                        mixed << key;
                EXPECT_TRUE(mixed.isEmpty()) << "computed tables neither as before nor as after: "
                                             << mixed.join(QLatin1Char(' ')).toStdString();
                if (untouched) {
                    EXPECT_EQ(differences(derivedOf(now), derivedOf(r.before)), QStringList())
                        << "computed before the data was saved";
                }
            }
            const int rebuilt = int(differences(derivedOf(now), derivedOf(r.before)).size());
            const int toRebuild = int(differences(derivedOf(r.after), derivedOf(r.before)).size());
            shown += untouched ? QStringLiteral("; database as before")
                   : left == after ? QStringLiteral("; data as after, %1 of %2 computed tables/plants rebuilt").arg(rebuilt).arg(toRebuild)
                                   : QStringLiteral("; data of the first files, %1 computed tables/plants rebuilt").arg(rebuilt);

            // Stored but not yet recomputed: the plants owed it, in the
            // database (the dead workstation's INI file holds none).
            const QStringList owedLeft = database->owed();
            if (kind.owesAfterCommit && !untouched) {
                EXPECT_FALSE(owedLeft.isEmpty()) << "data stored, no plant owed its recalculation";
            }
            EXPECT_FALSE(owesInIni(*w));
            if (!owedLeft.isEmpty())
                shown += QStringLiteral("; owed a recalculation: %1").arg(owedLeft.join(QLatin1Char(' ')));
            // Another workstation (its own folder and INI file) opens the
            // card of each plant owed with write access: the card finds the
            // mark, recomputes and clears it. On a copy: the case goes on as
            // the dead workstation left it.
            if (kind.owesAfterCommit && !owedLeft.isEmpty()) {
                auto copy = database->copy(database->name() + QStringLiteral("_b"));
                auto b = newWorkstation();
                for (const QString& plant : owedLeft) {
                    const DriverRun opened = drive(*copy, *b, {QStringLiteral("card"), plant});
                    EXPECT_TRUE(opened.finished && opened.exitCode == 0) << opened.output.toStdString();
                    EXPECT_EQ(opened.results.size(), 1) << opened.output.toStdString();
                    EXPECT_TRUE(opened.results.value(0).startsWith(QStringLiteral("Recomputed ")))
                        << opened.output.toStdString();
                    EXPECT_TRUE(opened.messages.isEmpty()) << opened.output.toStdString();
                }
                EXPECT_EQ(copy->owed(), QStringList());
                EXPECT_FALSE(owesInIni(*b));
                shown += QStringLiteral("; another workstation's card recomputed them");
            }

            // The locks: the dead workstation's only.
            const QStringList locks = database->locks();
            for (const QString& lock : locks)
                EXPECT_TRUE(lock.section(QLatin1Char('|'), 1, 1) == workstation) << lock.toStdString();
            shown += QStringLiteral("; %1 lock rows left").arg(locks.size());
            // They lock nothing, the dead run's copy being gone: another
            // workstation opens each plant's card with write access, and
            // another import takes them all, with no unlocking and no start.
            // Each check meets the rows as the dead run left them.
            if (!locks.isEmpty()) {
                const QString other = QStringLiteral("AUTRE-POSTE");
                const QString deadRows = db::quoteIdentifier(QStringLiteral("dead_rows_%1").arg(cases));
                database->c().exec(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM T_GEST_STEP").arg(deadRows));
                const auto putBack = [&] {
                    database->c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
                    database->c().exec(QStringLiteral("INSERT INTO T_GEST_STEP SELECT * FROM %1").arg(deadRows));
                };
                db::Connection elsewhere(testsupport::clusterParams(database->name()));
                elsewhere.open();
                QStringList plants;
                for (const QString& lock : locks)
                    if (!plants.contains(lock.section(QLatin1Char('|'), 0, 0)))
                        plants << lock.section(QLatin1Char('|'), 0, 0);
                for (const QString& plant : plants) {
                    putBack();
                    EXPECT_EQ(acquirePlantLock(elsewhere, plant, other).opening, PlantOpening::ReadWrite)
                        << plant.toStdString();
                    releasePlantLock(elsewhere, plant, other);
                }
                putBack();
                EXPECT_EQ(lockPlantsForImport(elsewhere, plants, other), std::nullopt);
                unlockImport(elsewhere, plants, other);
                EXPECT_EQ(database->locks(), QStringList());
                putBack();
                database->c().exec(QStringLiteral("DROP TABLE %1").arg(deadRows));
                shown += QStringLiteral(", which lock nothing");
            }

            // The files: each one under its own name whole.
            for (const QString& f : filesUnder(w->exe())) {
                const QString name = QFileInfo(f).fileName();
                if (name.startsWith(QLatin1Char('.')) || name.endsWith(QStringLiteral(".ini")))
                    continue;
                EXPECT_EQ(wholeness(w->exe() + QLatin1Char('/') + f), QString()) << f.toStdString();
            }
            QStringList leftovers;
            for (const QString& f : filesUnder(w->exe()))
                if (QFileInfo(f).fileName().startsWith(QLatin1Char('.')))
                    leftovers << f;
            if (!leftovers.isEmpty())
                shown += QStringLiteral("; temporary files left beside: %1").arg(leftovers.join(QLatin1Char(' ')));
            // An exported document and its archive: the same document or not.
            for (const QString& f : filesUnder(w->exe())) {
                if (!f.endsWith(QStringLiteral(".zip")) || QFileInfo(f).fileName().startsWith(QLatin1Char('.')))
                    continue;
                const QString xmlPath = w->exe() + QLatin1Char('/') + f.chopped(4) + QStringLiteral(".xml");
                QFile xmlFile(xmlPath);
                if (!xmlFile.open(QIODevice::ReadOnly))
                    continue;
                try {
                    zip::ZipReader archive(w->exe() + QLatin1Char('/') + f);
                    if (archive.read(QFileInfo(xmlPath).fileName()) != xmlFile.readAll())
                        shown += QStringLiteral("; the archive %1 no longer holds the document beside it")
                                     .arg(QFileInfo(f).fileName());
                } catch (const std::exception&) {
                }
            }

            // The next start of the workstation runs the work to its end.
            if (untouched)
                database->restoreSequences(r.sequences);
            times << QString::number(clock.restart());
            const DriverRun next = drive(*database, *w, kind.args);
            times << QString::number(clock.restart());
            EXPECT_TRUE(next.finished && next.exitCode == 0) << next.output.toStdString();
            if (kind.succeeded)
                kind.succeeded(next);
            EXPECT_TRUE(database->locks().isEmpty()) << database->locks().join(QLatin1Char(' ')).toStdString();
            // Recomputed by the next run: nothing owed any more but what the
            // next run does not recompute.
            const QStringList owedNext = database->owed();
            EXPECT_EQ(owedNext, untouched ? QStringList() : kind.owedAfterNext);
            for (const QString& plant : owedNext)
                EXPECT_TRUE(owedLeft.contains(plant)) << plant.toStdString();
            const Fingerprint done = database->fingerprint();
            EXPECT_EQ(differences(withoutLocksAndStaging(done), withoutLocksAndStaging(r.after)), QStringList());
            // Nothing of the dead run is left in the staging tables.
            EXPECT_EQ(differences(stagingOf(done), stagingOf(r.after)), QStringList());
            for (const QString& f : filesUnder(w->exe())) {
                const QString name = QFileInfo(f).fileName();
                if (name.startsWith(QLatin1Char('.')) || name.endsWith(QStringLiteral(".ini")))
                    continue;
                EXPECT_EQ(wholeness(w->exe() + QLatin1Char('/') + f), QString()) << f.toStdString();
            }
            for (const QString& f : r.files) {
                if (!QFileInfo(f).fileName().startsWith(QLatin1Char('.'))) {
                    EXPECT_TRUE(QFileInfo::exists(w->exe() + QLatin1Char('/') + f)) << f.toStdString();
                }
            }
            times << QString::number(clock.restart());
            if (qEnvironmentVariableIsSet("QUENDAL_KILL_TRACE"))
                shown += QStringLiteral(" [ms: %1]").arg(times.join(QLatin1Char(' ')));
            std::printf("[ killed   ] %s\n", qPrintable(shown));
        }
    }

    QString workstation;
    QString seedName;
    int cases = 0;
};

// ------------------------------------------------------------ SANDRE import

class SandreImportKilled : public KilledMidwayTest {
protected:
    // The import fixture without the data of the golden document, which the
    // import brings back.
    void seedImport()
    {
        ImportSeed::loadImportFixture();
        exec(QStringLiteral("DELETE FROM T_MESURES_STEP; DELETE FROM T_EVT_PTM; DELETE FROM T_EVENEMENT;"
                            "DELETE FROM T_COMMENTAIRE; DELETE FROM T_DEST_BOUES; DELETE FROM T_SOUS_PRODUITS;"
                            "DELETE FROM T_REUT;"
                            "INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, TYPE_OUVRAGE, CATEGORIE, FILE) VALUES"
                            " ('R1', 'Rejet du réseau', 2, 'A', 'R') ON CONFLICT DO NOTHING;"));
        keepSeed();
    }
    static QByteArray golden() { return sandretest::readBytes(sandretest::goldenPath(QStringLiteral("fct_assain_v4.xml"))); }
    static QByteArray systeme()
    {
        return sandretest::readBytes(QStringLiteral(QUENDAL_SANDRE_IMPORT_DATA "/fct_assain_systeme.xml"));
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
};

TEST_F(SandreImportKilled, OneFile)
{
    seedImport();
    QTemporaryDir inputs;
    const QString file = inputs.filePath(QStringLiteral("AUTOSURV_2023.xml"));
    write(file, golden());
    // Without the recalculation of the plants at the end ([DEBUG] RECALCUL):
    // the general recalculation's test kills it.
    KindCheck kind;
    kind.args = {QStringLiteral("sandre-file"), file};
    kind.debug = {{QStringLiteral("RECALCUL"), QStringLiteral("FALSE")}};
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results.size(), 1);
        EXPECT_TRUE(run.results.value(0).startsWith(QStringLiteral("AUTOSURV_2023.xml Imported"))) << run.output.toStdString();
    };
    const Reference r = reference(kind.args, kind.debug);
    ASSERT_FALSE(HasFailure());
    killAt(r, pointsOf(r, true, {QStringLiteral("Etats/Journaux/Import_AUTOSURV_2023_20240315.log")}), kind);
}

// With the recalculation of the file's plants after the commit: killed
// between the commit and the recalculation, the plants are owed it.
TEST_F(SandreImportKilled, OneFileKilledBeforeItsRecalculation)
{
    seedImport();
    QTemporaryDir inputs;
    const QString file = inputs.filePath(QStringLiteral("AUTOSURV_2023.xml"));
    write(file, golden());
    KindCheck kind;
    kind.args = {QStringLiteral("sandre-file"), file};
    kind.owesAfterCommit = true;
    // The second plant is owed by the dead run over its own span and the
    // collection system's (the network days of the plants it feeds): the next
    // run recomputes its results over its own span only, so the mark stays.
    kind.owedAfterNext = {QStringLiteral("033000000002")};
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results.size(), 1);
        EXPECT_TRUE(run.results.value(0).startsWith(QStringLiteral("AUTOSURV_2023.xml Imported"))) << run.output.toStdString();
    };
    const Reference r = reference(kind.args);
    ASSERT_FALSE(HasFailure());
    // The window back to idle: the merge committed, nothing recomputed yet.
    const auto idle = std::find_if(r.run.events.cbegin(), r.run.events.cend(), [](const DriverRun::Event& e) {
        return e.text == QLatin1String("working 0");
    });
    ASSERT_NE(idle, r.run.events.cend()) << r.run.output.toStdString();
    ASSERT_FALSE(idle->inTransaction);
    killAt(r, {{QStringLiteral("after the commit, before the recalculation"), QStringLiteral("event:%1").arg(idle->index)}},
           kind);
}

TEST_F(SandreImportKilled, Folder)
{
    seedImport();
    QTemporaryDir inputs;
    // Two files, each of other plants: the first alone, then both.
    write(inputs.filePath(QStringLiteral("one/A_AUTOSURV.xml")), golden());
    write(inputs.filePath(QStringLiteral("both/A_AUTOSURV.xml")), golden());
    write(inputs.filePath(QStringLiteral("both/B_SYSTEME.xml")), systeme());
    // Replace, without the recalculation of the plants at the end.
    const QMap<QString, QString> replace{{QStringLiteral("MULTIFILES"), QStringLiteral("R")},
                                         {QStringLiteral("RECALCUL"), QStringLiteral("FALSE")}};
    const Reference first = reference({QStringLiteral("sandre-folder"), inputs.filePath(QStringLiteral("one"))}, replace);
    KindCheck kind;
    kind.args = {QStringLiteral("sandre-folder"), inputs.filePath(QStringLiteral("both"))};
    kind.debug = replace;
    kind.partial = {first.after};
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results.size(), 2) << run.output.toStdString();
        for (const QString& result : run.results)
            EXPECT_TRUE(result.contains(QStringLiteral(" Imported "))) << result.toStdString();
    };
    const Reference r = reference(kind.args, replace);
    ASSERT_FALSE(HasFailure());
    // The points of one file's run (early, after the commit) are the test
    // above's.
    killAt(r,
           dropping(pointsOf(r, true, {QStringLiteral("Etats/Journaux/Import_B_SYSTEME_20240315.log")}),
                    {QStringLiteral("early"), QStringLiteral("after the commit")}),
           kind);
}


// --------------------------------------------------- laboratory results import

class LaboratoryResultsKilled : public KilledMidwayTest {};

TEST_F(LaboratoryResultsKilled, ResultsFile)
{
    LaboratorySeed::seed();
    keepSeed();
    using namespace edilabotest;
    QTemporaryDir inputs;
    const QString file = inputs.filePath(QStringLiteral("LABO_0415.xml"));
    {
        const QByteArray bytes = laboDest({
            prelevement("P1", "101", "2024-03-20", "AS", {analyse(), analyse("1314", "30"), analyse("1305", "4")}),
            prelevement("P2", "102", "2024-03-21", "AS", {analyse("1305", "7,5"), analyse("1388", "0,5", "1", "23", "129", "133")}),
            prelevement("P3", "103", "2024-03-19", "AS", {analyse("1305", "120", "1", "31", "129", "302")}),
        });
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    KindCheck kind;
    kind.args = {QStringLiteral("edilabo"), file};
    kind.owesAfterCommit = true;
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results.size(), 1);
        EXPECT_TRUE(run.results.value(0).startsWith(QStringLiteral("LABO_0415.xml Imported"))) << run.output.toStdString();
    };
    const Reference r = reference(kind.args);
    ASSERT_FALSE(HasFailure());
    // The computations after the write-back are the recalculation's (below).
    killAt(r,
           dropping(pointsOf(r, true, {QStringLiteral("Etats/Journaux/LABO_0415.log")},
                             {QStringLiteral("results Importation des données")}),
                    {QStringLiteral("mid-transaction"), QStringLiteral("last step")}),
           kind);
}

// ------------------------------------------------------ parametrisation import

class ParametrisationKilled : public KilledMidwayTest {};

TEST_F(ParametrisationKilled, OneFile)
{
    exec(QString::fromUtf8(parametrisation::test::kLocations));
    exec(QString::fromUtf8(parametrisation::test::kOrganisations));
    keepSeed();
    QTemporaryDir inputs;
    const QString file = inputs.filePath(QStringLiteral("PARAM_ISLE.xml"));
    {
        QFile f(file);
        const QByteArray bytes(parametrisation::test::kCompleteFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    KindCheck kind;
    kind.args = {QStringLiteral("param"), file};
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results, QStringList{QStringLiteral("1")}) << run.output.toStdString();
    };
    const Reference r = reference(kind.args);
    ASSERT_FALSE(HasFailure());
    killAt(r, pointsOf(r, true), kind);
}

// ------------------------------------------------------- general recalculation

class RecalculationKilled : public KilledMidwayTest {};

TEST_F(RecalculationKilled, Everything)
{
    ImportSeed::loadGoldenFixture();
    keepSeed();
    KindCheck kind;
    kind.args = {QStringLiteral("recalc")};
    kind.perTable = true;
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results, QStringList{QStringLiteral("Done")}) << run.output.toStdString();
    };
    const Reference r = reference(kind.args);
    ASSERT_FALSE(HasFailure());
    QList<KillPoint> points = pointsOf(r, true, {}, {QStringLiteral("confirm"), QStringLiteral("progress Calcul : Conformité annuelle")});
    killAt(r, points, kind);
}

// --------------------------------------------------------------- SANDRE export

class SandreExportKilled : public KilledMidwayTest {};

TEST_F(SandreExportKilled, ThreePlants)
{
    ImportSeed::loadGoldenFixture();
    keepSeed();
    KindCheck kind;
    kind.args = {QStringLiteral("export"), sandretest::kPlantFargue, sandretest::kPlantClos, sandretest::kPlantNoCommune};
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results, QStringList{QStringLiteral("Done 1")}) << run.output.toStdString();
    };
    const Reference r = reference(kind.args, {}, false);
    ASSERT_FALSE(HasFailure());
    // An export of the day before is there: each file is the former one or
    // the new one, whole.
    // The former document differs from the new one (a comment at its end),
    // its archive holding it.
    kind.setUp = [&](Workstation& w) {
        putFormerOutputs(r, w);
        const QString xmlPath = w.exe() + QStringLiteral("/Exports/73282932000074-01012023-31122023AS.xml");
        QFile xml(xmlPath);
        ASSERT_TRUE(xml.open(QIODevice::Append) && xml.write("<!-- ancien -->\r\n") > 0);
        xml.close();
        zip::ZipWriter archive(w.exe() + QStringLiteral("/Exports/73282932000074-01012023-31122023AS.zip"));
        archive.addFile(QFileInfo(xmlPath).fileName(), xmlPath);
        archive.commit();
    };
    // Nothing is written before the document's new copy, which "writing"
    // kills halfway.
    const QList<KillPoint> points =
        dropping(pointsOf(r, false, {QStringLiteral("Exports/73282932000074-01012023-31122023AS.xml"),
                                     QStringLiteral("Exports/73282932000074-01012023-31122023AS.zip")}),
                 {QStringLiteral("early"), QStringLiteral("midway")});
    killAt(r, points, kind);
}

// --------------------------------------------------------------------- report

class ReportKilled : public KilledMidwayTest {};

TEST_F(ReportKilled, ContactsTable)
{
    ImportSeed::loadGoldenFixture();
    keepSeed();
    KindCheck kind;
    kind.args = {QStringLiteral("report"), sandretest::kPlantFargue};
    kind.succeeded = [](const DriverRun& run) {
        EXPECT_EQ(run.results.size(), 1);
        EXPECT_TRUE(run.results.value(0).startsWith(QStringLiteral("1 "))) << run.output.toStdString();
    };
    const Reference r = reference(kind.args, {}, false);
    ASSERT_FALSE(HasFailure());
    // The table of the day before is there.
    kind.setUp = [&](Workstation& w) { putFormerOutputs(r, w); };
    killAt(r,
           dropping(pointsOf(r, false, {QStringLiteral("Etats/033000000001/Tableau_T1_033000000001_20240315.ods")}),
                    {QStringLiteral("midway")}),
           kind);
}

// ------------------------------------------------------------ a card open

class CardKilled : public KilledMidwayTest {};

// A copy of the program killed with a plant's card open leaves its row; the
// next start on the workstation removes it and the plant opens editable.
TEST_F(CardKilled, TheNextStartRemovesItsLockAndThePlantOpensEditable)
{
    ImportSeed::loadImportFixture();
    keepSeed();
    auto database = newCase();
    auto w = newWorkstation();
    const QString plant = sandretest::kPlantFargue;
    const QString row = plant + QLatin1Char('|') + workstation + QStringLiteral("|C");

    // drive() waits until the dead copy's session is gone.
    const DriverRun dead = drive(*database, *w, {QStringLiteral("open-card"), plant}, QStringLiteral("event:1"));
    ASSERT_TRUE(dead.killed) << dead.output.toStdString();
    EXPECT_EQ(dead.results, QStringList{QStringLiteral("Editable")});
    EXPECT_EQ(database->locks(), QStringList{row});

    const DriverRun next = drive(*database, *w, {QStringLiteral("open-card"), plant});
    EXPECT_TRUE(next.finished && next.exitCode == 0) << next.output.toStdString();
    EXPECT_EQ(next.results, QStringList{QStringLiteral("Editable")}) << next.output.toStdString();
    EXPECT_TRUE(next.messages.isEmpty()) << next.output.toStdString();
    // Its close removed its own row.
    EXPECT_EQ(database->locks(), QStringList());
}

// A copy killed with a plant's card open while another copy of the program
// runs on the workstation all along: once the dead copy's session is gone,
// that other copy opens the plant editable, and so does another
// workstation, with no unlocking and no start.
TEST_F(CardKilled, ItsLockBlocksNoOneOnceItsSessionIsGone)
{
    ImportSeed::loadImportFixture();
    keepSeed();
    const QString plant = sandretest::kPlantFargue;
    for (const bool sameWorkstation : {true, false}) {
        SCOPED_TRACE(sameWorkstation ? "the other copy" : "another workstation");
        auto database = newCase();
        auto w = newWorkstation();
        // The other copy, started first.
        module.connect(testsupport::clusterParams(database->name()));
        startOnWorkstation(dataConnection(), workstation);

        const DriverRun dead = drive(*database, *w, {QStringLiteral("open-card"), plant}, QStringLiteral("event:1"));
        ASSERT_TRUE(dead.killed) << dead.output.toStdString();
        EXPECT_EQ(dead.results, QStringList{QStringLiteral("Editable")});
        EXPECT_EQ(database->locks(), QStringList{plant + QLatin1Char('|') + workstation + QStringLiteral("|C")});

        prompts.clear();
        if (sameWorkstation) {
            globals().AdministratorMode = true;
            globals()._Admin = true;
            bool editable = false;
            ShowStation(plant, 0, [&](const QString&, int) { editable = globals()._Admin2; }, {});
            EXPECT_TRUE(editable);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char(' ')).toStdString();
        } else {
            db::Connection elsewhere(testsupport::clusterParams(database->name()));
            elsewhere.open();
            const PlantLockResult opened = acquirePlantLock(elsewhere, plant, QStringLiteral("AUTRE-POSTE"));
            EXPECT_EQ(opened.opening, PlantOpening::ReadWrite);
            EXPECT_EQ(database->locks(), QStringList{plant + QStringLiteral("|AUTRE-POSTE|C")});
            releasePlantLock(elsewhere, plant, QStringLiteral("AUTRE-POSTE"));
        }
        EXPECT_EQ(database->locks(), QStringList());
        module.Connection.close();
    }
}

} // namespace
