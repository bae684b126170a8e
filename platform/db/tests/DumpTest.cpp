/*
 * Tests PostgresDump's backup and restore and the check a restore applies to each statement of a
 * file. The checkStatement tests give it single statements and compare the kind, row count, replay
 * text and standard_conforming_strings value it reports. The DumpRestoreTest fixture rebuilds the
 * public schema with two tables of six measures and two places, backs it up to memory, changes the
 * database, then restores from a file in a temporary directory, with fingerprint comparing each
 * table's row count and digest before and after. Restores that are cut short, miscounted, hold a
 * refused statement or fail part way must leave the database as it was and no transaction open.
 */
#include "platform/db/Query.h"
#include "platform/db/dump/PostgresDump.h"
#include "platform/db/dump/StatementCheck.h"
#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/TestDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quendal;
using namespace quendal::db;
using dump::StatementKind;

// ------------------------------------------------------ what a restore accepts

TEST(DumpStatementCheck, AcceptsTheStatementsADumpHolds)
{
    struct Case {
        const char* statement;
        StatementKind kind;
        // The rows the check counts for an INSERT, one per VALUES tuple; 0 for every other kind.
        qint64 rows;
    } cases[] = {
        // ours
        {"DROP TABLE IF EXISTS base_statut CASCADE", StatementKind::Definition, 0},
        {"DROP SEQUENCE IF EXISTS t_pt_mesure_code_ptm_seq CASCADE", StatementKind::Definition, 0},
        {"CREATE SEQUENCE l_directives_numero_seq AS bigint INCREMENT BY 1 MINVALUE 1 MAXVALUE 2147483647 START WITH 1 "
         "CACHE 1 NO CYCLE",
         StatementKind::Definition, 0},
        {"CREATE TABLE t_pt_mesure (code_ptm integer DEFAULT nextval('t_pt_mesure_code_ptm_seq'::regclass) NOT NULL, "
         "pmo_code character varying(10) DEFAULT 'A'::character varying, valeur numeric(15,5), "
         "jour timestamp(0) without time zone, x double precision DEFAULT 0)",
         StatementKind::Definition, 0},
        {"DELETE FROM c_chemin", StatementKind::Delete, 0},
        {"INSERT INTO c_chemin(id, chemin) VALUES ('ETAT', E'/srv/\\\\x')", StatementKind::Insert, 1},
        {"ALTER TABLE base_statut ADD CONSTRAINT pk_base_statut PRIMARY KEY (id)", StatementKind::Definition, 0},
        {"ALTER TABLE t_mesures ADD CONSTRAINT fk_ptm FOREIGN KEY (code_ptm) REFERENCES t_pt_mesure(code_ptm) ON "
         "DELETE CASCADE",
         StatementKind::Definition, 0},
        {"ALTER TABLE t ADD CONSTRAINT ck CHECK (((x)::text = ANY ((ARRAY['a'::character varying])::text[])))",
         StatementKind::Definition, 0},
        {"CREATE INDEX idx_t_step_sy_sandre ON t_step USING btree (sy_sandre)", StatementKind::Definition, 0},
        {"CREATE UNIQUE INDEX u ON t USING btree (upper((nom)::text)) WHERE (x > 0)", StatementKind::Definition, 0},
        {"ALTER SEQUENCE l_directives_numero_seq OWNED BY l_directives.numero", StatementKind::Definition, 0},
        // others'
        {"BEGIN", StatementKind::Transaction, 0},
        {"COMMIT", StatementKind::Transaction, 0},
        {"SET statement_timeout = 0", StatementKind::Setting, 0},
        {"SET client_encoding = 'UTF8'", StatementKind::Setting, 0},
        {"SET default_tablespace = ''", StatementKind::Setting, 0},
        {"SET search_path = public, pg_catalog", StatementKind::Setting, 0},
        {"SELECT pg_catalog.set_config('search_path', '', false)", StatementKind::Setting, 0},
        {"SELECT pg_catalog.setval('public.mesure_id_seq', 2, true)", StatementKind::Setval, 0},
        {"CREATE TABLE public.mesure (\n    id integer NOT NULL,\n    nom character varying(20)\n)",
         StatementKind::Definition, 0},
        {"ALTER TABLE ONLY public.mesure ALTER COLUMN id SET DEFAULT nextval('public.mesure_id_seq'::regclass)",
         StatementKind::Definition, 0},
        {"ALTER TABLE ONLY public.mesure\n    ADD CONSTRAINT mesure_pkey PRIMARY KEY (id)", StatementKind::Definition, 0},
        {"COPY public.mesure (id, nom) FROM stdin", StatementKind::CopyData, 0},
        {"INSERT INTO public.mesure VALUES (1, 'a'), (2, NULL), (3, '2021-01-02'::timestamp + interval '1 day')",
         StatementKind::Insert, 3},
        {"INSERT INTO t (a, b) VALUES (-1.5e3, 'x' || 'y')", StatementKind::Insert, 1},
        {"\\restrict AbC123", StatementKind::ShellCommand, 0},
        {"-- a comment first\nDELETE FROM t", StatementKind::Delete, 0},
    };
    for (const Case& c : cases) {
        const dump::CheckedStatement checked = dump::checkStatement(QByteArrayView(c.statement), true);
        // The kinds are compared as int so that a failure prints readable numbers.
        EXPECT_EQ(int(checked.kind), int(c.kind)) << c.statement;
        EXPECT_EQ(checked.rows, c.rows) << c.statement;
    }
}

TEST(DumpStatementCheck, RefusesEverythingElse)
{
    // Each of these must come back Refused: COPY to or from files or programs, role, grant, owner,
    // function, DO and extension statements, settings other than the accepted ones, queries or
    // function calls inside INSERT values, defaults and indexes, UPDATE, TRUNCATE, a DELETE with a
    // WHERE, shell commands, and a text left unclosed.
    const char* refused[] = {
        "COPY (SELECT 1) TO PROGRAM 'touch /tmp/x'",
        "COPY t TO '/tmp/t.txt'",
        "COPY t FROM '/etc/passwd'",
        "COPY t FROM PROGRAM 'id'",
        "ALTER ROLE postgres PASSWORD 'x'",
        "CREATE ROLE intrus SUPERUSER",
        "GRANT ALL ON t TO PUBLIC",
        "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
        "CREATE OR REPLACE FUNCTION f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
        "DO $$BEGIN PERFORM pg_sleep(1); END$$",
        "UPDATE t SET x = 1",
        "TRUNCATE t",
        "DELETE FROM t WHERE id IN (SELECT id FROM u)",
        "INSERT INTO t (a) VALUES (pg_read_file('/etc/hostname'))",
        "INSERT INTO t (a) VALUES ((SELECT pg_sleep(5) ''))",
        "INSERT INTO t (a) SELECT 1",
        "INSERT INTO t (a) VALUES (1) RETURNING a",
        "INSERT INTO t (a) VALUES ('x'::text pg_sleep(1))",
        "SELECT pg_sleep(1)",
        "SELECT pg_catalog.setval('s', 1), pg_sleep(1)",
        "SELECT pg_catalog.set_config('session_replication_role', 'replica', false)",
        "SET session_replication_role = replica",
        "SET ROLE postgres",
        "SET SESSION AUTHORIZATION postgres",
        "SET client_encoding = 'LATIN1'",
        "CREATE TABLE t AS SELECT 1",
        "CREATE TABLE t (a text DEFAULT pg_read_file('/etc/hostname'))",
        "CREATE TABLE t (a text DEFAULT public.nextval('s'))",
        "CREATE INDEX i ON t (lo_export(a, '/tmp/x'))",
        "ALTER TABLE t OWNER TO intrus",
        "ALTER TABLE t ADD COLUMN x integer",
        "ALTER TABLE t ENABLE TRIGGER ALL",
        "ALTER SEQUENCE s OWNER TO intrus",
        "CREATE EXTENSION dblink",
        "CREATE SCHEMA s",
        "LOAD 'plugin'",
        "ROLLBACK TO SAVEPOINT a",
        "\\! touch /tmp/x",
        "\\i /etc/passwd",
        "INSERT INTO t (a) VALUES ('not closed",
    };
    for (const char* statement : refused)
        EXPECT_EQ(int(dump::checkStatement(QByteArrayView(statement), true).kind), int(StatementKind::Refused))
            << statement;
}

TEST(DumpStatementCheck, SettingsHoldForTheRestoreOnly)
{
    const auto set = dump::checkStatement(QByteArrayView("SET standard_conforming_strings = off"), true);
    EXPECT_EQ(int(set.kind), int(StatementKind::Setting));
    // A SET is replayed as SET LOCAL so it ends with the restore's transaction; standardStrings
    // carries the off value so later literals are read with backslash escapes.
    EXPECT_EQ(set.replay, QByteArray("SET LOCAL standard_conforming_strings = off"));
    ASSERT_TRUE(set.standardStrings.has_value());
    EXPECT_FALSE(*set.standardStrings);
    const auto config = dump::checkStatement(QByteArrayView("SELECT pg_catalog.set_config('search_path', '', false)"), true);
    // The last argument of set_config becomes true, which also makes the setting last only until
    // the transaction ends.
    EXPECT_EQ(config.replay, QByteArray("SELECT pg_catalog.set_config('search_path', '', true)"));
}

// ----------------------------------------------------------- backup, restore

namespace {

class DumpRestoreTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // A schema of our own, the same for every test.
        conn().exec(QStringLiteral("DROP SCHEMA public CASCADE"));
        conn().exec(QStringLiteral("CREATE SCHEMA public"));
        conn().exec(QStringLiteral("CREATE SEQUENCE mesure_id_seq"));
        conn().exec(QStringLiteral("CREATE TABLE mesure (id integer PRIMARY KEY DEFAULT nextval('mesure_id_seq'), "
                                   "nom varchar(40) NOT NULL, valeur double precision, note text)"));
        conn().exec(QStringLiteral("CREATE TABLE lieu (code text PRIMARY KEY, libelle text)"));
        conn().exec(QStringLiteral("CREATE INDEX idx_mesure_nom ON mesure (nom)"));
        // Six measures: row 2 alone has a note with a newline, a semicolon, quotes and a
        // backslash, the others an empty QString; with the two places this gives the 8 rows the
        // closing line counts.
        for (int i = 1; i <= 6; ++i)
            conn().exec(QStringLiteral("INSERT INTO mesure (id, nom, valeur, note) VALUES (:I, :N, :V, :T)"),
                        {{QStringLiteral("I"), i}, {QStringLiteral("N"), QStringLiteral("Écluse n°%1").arg(i)},
                         {QStringLiteral("V"), i / 3.0},
                         {QStringLiteral("T"), i == 2 ? QStringLiteral("deux\nlignes ; 'quote' \\") : QString()}});
        conn().exec(QStringLiteral("INSERT INTO lieu VALUES ('A3', 'Entrée'), ('A4', 'Sortie')"));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A backup of the fixture, as the program writes it.
    QByteArray backupText()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        PostgresDump(conn()).backup(buffer);
        return bytes;
    }

    // The state a failed restore must leave: another content than the dump's.
    void changeAfterBackup()
    {
        // Three changes a failed restore must keep: an extra measure, a removed place and a new
        // table.
        conn().exec(QStringLiteral("INSERT INTO mesure (id, nom) VALUES (99, 'après la sauvegarde')"));
        conn().exec(QStringLiteral("DELETE FROM lieu WHERE code = 'A4'"));
        conn().exec(QStringLiteral("CREATE TABLE ajoutee (x integer)"));
    }

    // Every table of the schema with a digest of its rows.
    QMap<QString, QString> fingerprint()
    {
        QMap<QString, QString> out;
        // quote_ident gives each table name in the form FROM needs, whatever characters it holds.
        Query tables(conn(), QStringLiteral("SELECT c.relname AS name, quote_ident(c.relname) AS quoted FROM pg_class c "
                                            "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY 1"));
        tables.open();
        for (tables.first(); !tables.eof(); tables.next())
            out.insert(tables["NAME"].toString(),
                       conn().scalar(QStringLiteral("SELECT count(*) || ':' || md5(coalesce(string_agg(x::text, "
                                                    "E'\\n' ORDER BY x::text), '')) FROM %1 x")
                                         .arg(tables["QUOTED"].toString()))
                           .toString());
        return out;
    }

    // Restores `content` from a file; the DumpError's message, or an empty
    // text when the restore succeeded.
    QString restoreFails(const QByteArray& content)
    {
        // Every restore writes to the same file name, which is why the messages checked below name
        // restauration.sql.
        const QString file = path(QStringLiteral("restauration.sql"));
        write(file, content);
        try {
            PostgresDump(conn()).restore(file);
        } catch (const DumpError& e) {
            return e.message();
        }
        return {};
    }

    static void write(const QString& file, const QByteArray& content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        // An empty array when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

QList<QByteArray> linesOf(const QByteArray& text)
{
    // Splitting a text that ends in a newline leaves an empty last piece; removing it makes the
    // closing line the last item.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray joinLines(const QList<QByteArray>& lines)
{
    QByteArray out;
    // The reverse of linesOf: every line, the last included, ends with a newline.
    for (const QByteArray& l : lines)
        out += l + '\n';
    return out;
}

} // namespace

TEST_F(DumpRestoreTest, ABackupOpensWithItsProducerAndClosesWithItsTotals)
{
    const QByteArray text = backupText();
    const QList<QByteArray> lines = linesOf(text);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QByteArray(kDumpOpeningLine));
    // 2 tables and 8 lines of data: the six measures and the two places of the fixture.
    EXPECT_EQ(lines.last(), QByteArray("-- Fin de la sauvegarde : 2 tables, 8 lignes."));
    EXPECT_EQ(parseDumpClosingLine(lines.last()), (DumpTotals{2, 8}));

    // Restored over a changed database, it gives the backed-up one back.
    const auto backedUp = fingerprint();
    changeAfterBackup();
    EXPECT_EQ(restoreFails(text), QString());
    auto restored = fingerprint();
    restored.remove(QStringLiteral("ajoutee")); // a table the dump does not know stays
    EXPECT_EQ(restored, backedUp);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT note FROM mesure WHERE id = 2")).toString(),
              QStringLiteral("deux\nlignes ; 'quote' \\"));
}

TEST_F(DumpRestoreTest, ABackupCutShortIsRefusedAndChangesNothing)
{
    const QByteArray text = backupText();
    const QList<QByteArray> lines = linesOf(text);
    changeAfterBackup();
    const auto before = fingerprint();

    // firstInsert marks where the rows begin and keys where the ALTER TABLE statements begin; keys
    // must come after the rows for the cuts below to fall where their names say.
    const qsizetype firstInsert = text.indexOf("INSERT INTO mesure");
    const qsizetype keys = text.indexOf("ALTER TABLE");
    ASSERT_GT(firstInsert, 0);
    ASSERT_GT(keys, firstInsert);
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"without its closing line", joinLines(lines.mid(0, lines.size() - 1))},
        {"cut before the keys", text.left(keys)},
        {"cut among the rows, at a line end", text.left(text.indexOf('\n', firstInsert) + 1)},
        {"cut inside a text", text.left(text.indexOf("Écluse n°3") + 4)},
        {"cut inside a statement", text.left(firstInsert + 11)},
        {"only the opening line", QByteArray(kDumpOpeningLine) + '\n'},
    };
    for (const Case& c : cases) {
        const QString message = restoreFails(c.content);
        EXPECT_TRUE(message.contains(QStringLiteral("restauration.sql est incomplet : "))) << c.name << ": "
                                                                                            << message.toStdString();
        // A refused file must also leave no transaction open.
        EXPECT_FALSE(conn().inTransaction()) << c.name;
        EXPECT_EQ(fingerprint(), before) << c.name;
    }
    // A missing closing line gives its own reason at the end of the message.
    EXPECT_TRUE(restoreFails(joinLines(lines.mid(0, lines.size() - 1)))
                    .endsWith(QStringLiteral("la ligne qui termine la sauvegarde manque.")));
}

TEST_F(DumpRestoreTest, ARowCountThatDisagreesIsRefusedAndChangesNothing)
{
    const QList<QByteArray> lines = linesOf(backupText());
    changeAfterBackup();
    const auto before = fingerprint();
    qsizetype insert = 0;
    while (insert < lines.size() && !lines[insert].startsWith("INSERT INTO mesure"))
        ++insert;
    ASSERT_LT(insert, lines.size());

    QList<QByteArray> missingRow = lines;
    missingRow.removeAt(insert);
    QList<QByteArray> extraRow = lines;
    // A copy of the first measure with its id turned from 1 to 7, so the extra row has a key no
    // other row uses.
    extraRow.insert(insert, QByteArray(lines[insert]).replace("VALUES ('1'", "VALUES ('7'"));
    QList<QByteArray> moreAnnounced = lines;
    moreAnnounced.last() = "-- Fin de la sauvegarde : 2 tables, 9 lignes.";
    QList<QByteArray> moreTables = lines;
    moreTables.last() = "-- Fin de la sauvegarde : 3 tables, 8 lignes.";
    struct Case {
        const char* name;
        QList<QByteArray> lines;
        const char* why;
    } cases[] = {
        {"a row removed", missingRow, "il contient 7 lignes de données au lieu des 8 annoncées."},
        {"a row added", extraRow, "il contient 9 lignes de données au lieu des 8 annoncées."},
        {"more rows announced", moreAnnounced, "il contient 8 lignes de données au lieu des 9 annoncées."},
        {"more tables announced", moreTables, "il contient 2 tables au lieu des 3 annoncées."},
    };
    // Each file fails on the count the closing line announces, and the message gives the count
    // found against the count announced.
    for (const Case& c : cases) {
        const QString message = restoreFails(joinLines(c.lines));
        EXPECT_TRUE(message.endsWith(QStringLiteral("restauration.sql est incomplet : ") + QString::fromUtf8(c.why)))
            << c.name << ": " << message.toStdString();
        EXPECT_EQ(fingerprint(), before) << c.name;
    }
}

TEST_F(DumpRestoreTest, AHostileStatementIsRefusedBeforeAnythingRuns)
{
    // A dump from elsewhere (no opening line), with a statement no dump holds
    // at its end, after statements that change the database.
    QList<QByteArray> lines = linesOf(backupText());
    // With its opening and closing lines removed, the file no longer reads as one of the program's
    // own backups.
    lines.removeFirst();
    lines.removeLast();
    const QByteArray foreign = joinLines(lines);
    changeAfterBackup();
    const auto before = fingerprint();

    // The server writes this file when it runs the program of a COPY.
    const QString marker = QStringLiteral("/tmp/quendal-dump-marker-%1").arg(::getpid());
    QFile::remove(marker);
    const QByteArray hostile[] = {
        "COPY (SELECT 1) TO PROGRAM 'touch " + marker.toUtf8() + "';",
        "ALTER ROLE CURRENT_USER SET work_mem = '1MB';",
        "CREATE FUNCTION intrus() RETURNS integer LANGUAGE sql AS 'SELECT 1';",
        "DO $$BEGIN PERFORM 1; END$$;",
        "INSERT INTO lieu (code, libelle) VALUES ('X', pg_read_file('/etc/hostname'));",
        "\\! touch " + marker.toUtf8(),
    };
    for (const QByteArray& statement : hostile) {
        const QString message = restoreFails(foreign + statement + "\n");
        // The line given is one past the dump's lines: the appended statement.
        EXPECT_TRUE(message.contains(QStringLiteral("contient une instruction qui n'a pas sa place dans une sauvegarde "
                                                    "(ligne %1) : ")
                                         .arg(lines.size() + 1)))
            << statement.toStdString() << ": " << message.toStdString();
        // No marker file: neither the COPY program nor the shell command ran.
        EXPECT_FALSE(QFile::exists(marker)) << statement.toStdString();
        EXPECT_EQ(fingerprint(), before) << statement.toStdString();
    }
    // The function of the refused CREATE FUNCTION was not created either.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'intrus'")).toLongLong(), 0);
    QFile::remove(marker);
}

TEST_F(DumpRestoreTest, ForeignDumpsStillReplay)
{
    // Laid out as pg_dump writes a plain dump (owners left out), with the
    // rows as COPY data, then settings it changes for its own reading only.
    const QByteArray text =
        "--\n-- PostgreSQL database dump\n--\n\n"
        "\\restrict Ab12Cd34\n\n"
        "SET statement_timeout = 0;\nSET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\n"
        "SELECT pg_catalog.set_config('search_path', '', false);\nSET default_tablespace = '';\n\n"
        "DROP TABLE IF EXISTS public.mesure CASCADE;\nDROP TABLE IF EXISTS public.lieu CASCADE;\n"
        "DROP SEQUENCE IF EXISTS public.mesure_id_seq;\n"
        "CREATE TABLE public.mesure (\n    id integer NOT NULL,\n    nom character varying(40) NOT NULL,\n"
        "    valeur double precision,\n    note text\n);\n\n"
        "CREATE SEQUENCE public.mesure_id_seq\n    AS integer\n    START WITH 1\n    INCREMENT BY 1\n"
        "    NO MINVALUE\n    NO MAXVALUE\n    CACHE 1;\n"
        "ALTER SEQUENCE public.mesure_id_seq OWNED BY public.mesure.id;\n"
        "ALTER TABLE ONLY public.mesure ALTER COLUMN id SET DEFAULT nextval('public.mesure_id_seq'::regclass);\n\n"
        "COPY public.mesure (id, nom, valeur, note) FROM stdin;\n"
        "1\tun\t1.5\ttab\\there\n"
        "2\tdeux\t\\N\t\\N\n"
        "\\.\n\n"
        "SELECT pg_catalog.setval('public.mesure_id_seq', 2, true);\n"
        "ALTER TABLE ONLY public.mesure\n    ADD CONSTRAINT mesure_pkey PRIMARY KEY (id);\n"
        "CREATE INDEX idx_nom ON public.mesure USING btree (nom);\n\n"
        "SET standard_conforming_strings = off;\n"
        "INSERT INTO public.mesure (id, nom, note) VALUES (3, 'trois', 'a\\\\b');\n"
        "\\unrestrict Ab12Cd34\n";
    EXPECT_EQ(restoreFails(text), QString());

    // In the COPY data a backslash-t is a tab and a backslash-N is NULL; the doubled backslash of
    // the last INSERT, read with standard_conforming_strings off, becomes one.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT string_agg(id || ':' || nom || ':' || coalesce(note, '-'), '|' "
                                           "ORDER BY id) FROM mesure"))
                  .toString(),
              QStringLiteral("1:un:tab\there|2:deux:-|3:trois:a\\b"));
    // setval to 2 with true marks 2 as used, so the next value is 3.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT nextval('mesure_id_seq')")).toLongLong(), 3);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'idx_nom'")).toLongLong(), 1);
    // The settings of the file held for the restore only.
    EXPECT_EQ(conn().scalar(QStringLiteral("SHOW standard_conforming_strings")).toString(), QStringLiteral("on"));
    // The file's empty search_path set through set_config was local, so the default comes back.
    EXPECT_EQ(conn().scalar(QStringLiteral("SHOW search_path")).toString(), QStringLiteral("\"$user\", public"));
}

TEST_F(DumpRestoreTest, AFailingStatementRollsTheWholeReplayBack)
{
    QList<QByteArray> lines = linesOf(backupText());
    lines.removeFirst();
    lines.removeLast();
    changeAfterBackup();
    const auto before = fingerprint();
    struct Case {
        const char* name;
        QByteArray tail;
        const char* expected;
    } cases[] = {
        {"a refused key", "ALTER TABLE absente ADD CONSTRAINT pk PRIMARY KEY (id);\n", "absente"},
        {"a COMMIT does not split the restore", "COMMIT;\nINSERT INTO absente (x) VALUES (1);\n", "absente"},
        {"a bad COPY row", "COPY lieu (code, libelle) FROM stdin;\nB1\tun\nA3\n\\.\n", "libelle"},
    };
    for (const Case& c : cases) {
        const QString message = restoreFails(joinLines(lines) + c.tail);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << c.name << ": " << message.toStdString();
        // Each failure points at the line of the file where it happened.
        EXPECT_TRUE(message.contains(QStringLiteral("(ligne "))) << c.name << ": " << message.toStdString();
        EXPECT_FALSE(conn().inTransaction()) << c.name;
        EXPECT_EQ(fingerprint(), before) << c.name;
    }
}

TEST_F(DumpRestoreTest, AFailedBackupLeavesTheFormerFileWhole)
{
    const QString file = path(QStringLiteral("sauvegarde.sql"));
    write(file, "-- la sauvegarde d'hier\n");
    {
        testsupport::FileSizeLimit diskFull(64); // the new file cannot grow beyond 64 bytes
        EXPECT_THROW(PostgresDump(conn()).backup(file), DumpError);
    }
    // The failed backup left yesterday's content as it was.
    EXPECT_EQ(read(file), QByteArray("-- la sauvegarde d'hier\n"));
    // Hidden files included, the directory holds only the former backup: the failed attempt left
    // nothing beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sauvegarde.sql")});

    // Once the disk has room again, the backup replaces it.
    PostgresDump(conn()).backup(file);
    EXPECT_TRUE(read(file).startsWith(kDumpOpeningLine));
}
