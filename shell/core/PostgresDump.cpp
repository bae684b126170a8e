/*
 * Writes the tables of the current PostgreSQL schema as a plain SQL script, replays such a script,
 * and reads the version number a script announces. Backup reads the catalogue once (tables,
 * columns, primary keys, sequences, constraints, indexes). It then writes drops and creates, one
 * INSERT per row taken from COPY TO STDOUT, and finally constraints, indexes and sequence
 * ownership, all through one buffer written out in 2 MiB steps. Restore splits the input into
 * statements with StatementReader: runs of single-row inserts into the same target that
 * InsertParser can read become COPY FROM STDIN rows sent by CopyStream, and other statements run
 * as they stand, all inside one transaction. Errors of libpq and of the database layer leave as
 * DumpError.
 */
#include "shell/core/PostgresDump.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quendal {

// Keeps the message as a QString beside the std::runtime_error text, which is its UTF-8
// conversion.
DumpError::DumpError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

// ===========================================================================
// Version scan

namespace {

// The prefix's characters, without the terminating zero that sizeof counts in a character array.
constexpr qsizetype kPrefixLength = sizeof(kDumpVersionPrefix) - 1;

// ASCII digits only; no locale applies, unlike std::isdigit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips any run of trailing CR and LF, so LF and CR LF line ends compare alike; a line made only
// of line ends becomes empty.
QByteArrayView withoutLineEnd(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

} // namespace

// Returns the one to three digits right after the prefix as a number, or -1, the longest all-digit
// slice winning. After the prefix, "12x" gives 12: "12x" fails as three digits and "12" passes as
// two. "1234" gives 123, and "7" with nothing after gives 7. A line without the prefix, or with no
// digit right after it, gives -1.
int dumpVersionOfLine(QByteArrayView line)
{
    if (!line.startsWith(QByteArrayView(kDumpVersionPrefix, kPrefixLength)))
        return -1;
    for (qsizetype length = 3; length >= 1; --length) {
        // A line shorter than prefix plus this count cannot hold that many digits; the next
        // shorter count is tried.
        if (line.size() < kPrefixLength + length)
            continue;
        const QByteArrayView digits = line.sliced(kPrefixLength, length);
        if (!std::all_of(digits.begin(), digits.end(), isDigit))
            continue;
        int value = 0;
        // At most three decimal digits, so the value stays between 0 and 999.
        for (char c : digits)
            value = value * 10 + (c - '0');
        return value;
    }
    return -1;
}

// Reads line by line from the device's current position and keeps the highest version any line
// announces, or -1 when none does. Reading stops at the end of input, on an empty read, or after
// the line equal to the scan end marker (line end removed); the marker line itself is still
// examined.
int scanDumpVersion(QIODevice& in)
{
    int version = -1;
    while (!in.atEnd()) {
        const QByteArray raw = in.readLine();
        // readLine gives an empty array on a read error as well as at the end; either one ends the
        // scan.
        if (raw.isEmpty())
            break;
        const QByteArrayView line = withoutLineEnd(raw);
        version = std::max(version, dumpVersionOfLine(line));
        if (line == QByteArrayView(kDumpVersionScanEnd))
            break;
    }
    return version;
}

// Opens the file read-only and scans it; failing to open raises DumpError with Qt's error text.
int scanDumpVersion(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DumpError(QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(fileName, file.errorString()));
    return scanDumpVersion(file);
}

// ===========================================================================
// Shared helpers over libpq

namespace {

// The connection's last error text, trimmed of the newline libpq ends it with.
QString serverError(PGconn* pg)
{
    return QString::fromUtf8(PQerrorMessage(pg)).trimmed();
}

// Prefers the primary message field and falls back to the whole formatted message when it is
// absent; the detail field, when the server sent one, follows on its own line.
QString resultError(const PGresult* r)
{
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    QString msg = QString::fromUtf8(primary ? primary : PQresultErrorMessage(r)).trimmed();
    if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
        msg += QLatin1Char('\n') + QString::fromUtf8(detail);
    return msg;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Wraps the next pending result so PQclear runs on every exit path; a null pointer means no result
// is left.
Result takeResult(PGconn* pg)
{
    return Result(PQgetResult(pg), &PQclear);
}

// Clears every remaining result until libpq returns null, so no result stays pending before the
// next command.
void drainResults(PGconn* pg)
{
    while (PGresult* r = PQgetResult(pg))
        PQclear(r);
}

// ===========================================================================
// Backup

struct DumpColumn {
    // Column name as quote_ident returned it.
    QByteArray quoted;
    // Whole column clause for CREATE TABLE: name and type, then GENERATED … STORED or DEFAULT,
    // then NOT NULL.
    QByteArray definition;
    // Stored generated column: kept in CREATE TABLE but left out of the INSERT column list and of
    // the COPY, since the server computes its value.
    bool generated = false;
};

struct DumpTable {
    // Unquoted name, used for progress reports.
    QString name;
    QByteArray quoted;
    // pg_class.reltuples, clamped at zero from below; it only weighs progress.
    double estimatedRows = 0;
    std::vector<DumpColumn> columns;
    // Empty when the table has no primary key.
    QByteArray orderBy; // the primary key's columns, quoted
};

// Text of a catalogue field as UTF-8 bytes for building SQL.
QByteArray utf8(const db::Field& f)
{
    return f.toString().toUtf8();
}

// A COPY text field (escapes decoded) appended as an SQL literal.
void appendLiteral(QByteArray& out, const char* p, const char* end)
{
    // A field of exactly \N is COPY's null marker and becomes the keyword NULL. A value that is
    // the text \N arrives with its backslash doubled, three bytes long, so it never matches here.
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N') {
        out.append("NULL", 4);
        return;
    }
    // Only fields holding a backslash need decoding; the others are copied byte by byte, quotes
    // doubled.
    const bool escaped = std::memchr(p, '\\', size_t(end - p)) != nullptr;
    if (!escaped) {
        // The common case: the text as it stands, quotes doubled.
        out.append('\'');
        for (const char* q = p; q < end; ++q) {
            if (*q == '\'')
                out.append('\'');
            out.append(*q);
        }
        out.append('\'');
        return;
    }
    QByteArray value;
    value.reserve(end - p);
    for (const char* q = p; q < end; ++q) {
        // A lone backslash at the very end of the field is kept as it is.
        if (*q != '\\' || q + 1 >= end) {
            value.append(*q);
            continue;
        }
        // Decodes COPY's letter escapes; any other escaped character stands for itself, so a
        // doubled backslash gives one backslash.
        const char e = *++q;
        switch (e) {
        case 'b': value.append('\b'); break;
        case 'f': value.append('\f'); break;
        case 'n': value.append('\n'); break;
        case 'r': value.append('\r'); break;
        case 't': value.append('\t'); break;
        case 'v': value.append('\v'); break;
        default: value.append(e);
        }
    }
    // Any backslash or control character is written as an escape, so the
    // literal stays on one line and reads the same whatever the server's
    // standard_conforming_strings.
    out.append("E'", 2);
    // E.g. the decoded value a'b, a tab, then c becomes E'a''b\tc'.
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '\'': out.append("''", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default:
            // Other control bytes and DEL become \xHH, e.g. byte 0x01 gives \x01; bytes from 0x80
            // up pass through unchanged, keeping UTF-8 sequences whole.
            if (u < 0x20 || u == 0x7F) {
                static const char hex[] = "0123456789ABCDEF";
                const char esc[4] = {'\\', 'x', hex[u >> 4], hex[u & 15]};
                out.append(esc, 4);
            } else {
                out.append(c);
            }
        }
    }
    out.append('\'');
}

// Writes one dump to `out`. run() reads the whole catalogue first, then writes definitions, rows
// table by table, and finally constraints, indexes and sequence ownership, so rows load before any
// key or index exists. Every piece goes through m_buffer; nothing reaches the device until 2 MiB
// have gathered or the final flush runs.
class DumpWriter {
public:
    DumpWriter(db::Connection& connection, QIODevice& out, const PostgresDump::BackupProgress& progress,
               bool orderRows)
        : m_connection(connection), m_out(out), m_progress(progress), m_orderRows(orderRows)
    {
        // 4 MiB of room, twice the flush threshold, so the buffer seldom grows.
        m_buffer.reserve(4 << 20);
    }

    PostgresDump::Stats run()
    {
        readCatalogue();
        writeDefinitions();
        // Progress weighs one unit per table plus its estimated rows, and at least 1 so the
        // percentage never divides by zero; e.g. two tables estimated at 1000 and 0 rows weigh
        // 1002.
        double totalWork = double(m_tables.size());
        for (const DumpTable& t : m_tables)
            totalWork += t.estimatedRows;
        m_totalWork = std::max(totalWork, 1.0);
        // Tables are numbered from 1 for progress.
        for (size_t i = 0; i < m_tables.size(); ++i)
            writeRows(m_tables[i], int(i) + 1);
        writeKeysAndIndexes();
        // Writes out whatever remains below the threshold.
        flush(true);
        m_stats.tables = int(m_tables.size());
        return m_stats;
    }

private:
    void readCatalogue()
    {
        // Limits every catalogue query to the current schema; each query's own conditions follow
        // with AND.
        const QString inSchema = QStringLiteral(
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema()");
        // Ordinary tables only (relkind r), partitions left out, in name order. byOid maps each
        // table's oid to its index in m_tables for the queries that follow.
        db::Query tables(m_connection, QStringLiteral(
            "SELECT c.oid AS id, c.relname AS name, quote_ident(c.relname) AS quoted, c.reltuples AS estimate "
            "FROM pg_catalog.pg_class c %1 AND c.relkind = 'r' AND NOT c.relispartition ORDER BY c.relname")
                                                 .arg(inSchema));
        tables.open();
        QHash<qint64, size_t> byOid;
        for (tables.first(); !tables.eof(); tables.next()) {
            byOid.insert(tables["ID"].toLongLong(), m_tables.size());
            m_tables.push_back({tables["NAME"].toString(), utf8(tables["QUOTED"]),
                                std::max(0.0, tables["ESTIMATE"].toDouble()), {}, {}});
        }

        // Live user columns (attnum above zero, not dropped) in position order, with the type as
        // format_type writes it and any default or generation expression from pg_attrdef.
        db::Query columns(m_connection, QStringLiteral(
            "SELECT a.attrelid AS id, quote_ident(a.attname) AS quoted, "
            "pg_catalog.format_type(a.atttypid, a.atttypmod) AS type, a.attnotnull AS notnull, "
            "a.attgenerated AS generated, pg_catalog.pg_get_expr(d.adbin, d.adrelid) AS expr "
            "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
            "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "%1 AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attrelid, a.attnum")
                                                  .arg(inSchema));
        columns.open();
        for (columns.first(); !columns.eof(); columns.next()) {
            const auto it = byOid.constFind(columns["ID"].toLongLong());
            // Columns of tables not kept above, such as partitions, are skipped.
            if (it == byOid.constEnd())
                continue;
            DumpColumn c;
            c.quoted = utf8(columns["QUOTED"]);
            // attgenerated "s" marks a stored generated column; its expression then becomes the
            // generation clause instead of a default.
            c.generated = columns["GENERATED"].toString() == QLatin1String("s");
            c.definition = c.quoted + ' ' + utf8(columns["TYPE"]);
            const QByteArray expr = utf8(columns["EXPR"]);
            if (c.generated)
                c.definition += " GENERATED ALWAYS AS (" + expr + ") STORED";
            else if (!expr.isEmpty())
                c.definition += " DEFAULT " + expr;
            if (columns["NOTNULL"].toBool())
                c.definition += " NOT NULL";
            m_tables[*it].columns.push_back(std::move(c));
        }

        // Primary key columns of each table in key order, joined by commas, for ORDER BY when rows
        // are to be ordered.
        db::Query keys(m_connection, QStringLiteral(
            "SELECT i.indrelid AS id, string_agg(quote_ident(a.attname), ', ' ORDER BY k.ord) AS cols "
            "FROM pg_catalog.pg_index i CROSS JOIN unnest(i.indkey::int2[]) WITH ORDINALITY AS k(att, ord) "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.att "
            "JOIN pg_catalog.pg_class c ON c.oid = i.indrelid %1 AND i.indisprimary GROUP BY i.indrelid")
                                               .arg(inSchema));
        keys.open();
        for (keys.first(); !keys.eof(); keys.next()) {
            const auto it = byOid.constFind(keys["ID"].toLongLong());
            if (it != byOid.constEnd())
                m_tables[*it].orderBy = utf8(keys["COLS"]);
        }

        // Sequences of the schema are recreated from pg_sequences with the same type, bounds,
        // increment, start, cache and cycle setting.
        db::Query sequences(m_connection, QStringLiteral(
            "SELECT quote_ident(s.sequencename) AS quoted, pg_catalog.format_type(s.data_type, NULL) AS type, "
            "s.start_value, s.min_value, s.max_value, s.increment_by, s.cycle, s.cache_size "
            "FROM pg_catalog.pg_sequences s WHERE s.schemaname = current_schema() ORDER BY s.sequencename"));
        sequences.open();
        for (sequences.first(); !sequences.eof(); sequences.next()) {
            const QByteArray name = utf8(sequences["QUOTED"]);
            m_dropSequences.append("DROP SEQUENCE IF EXISTS " + name + " CASCADE;\n");
            m_createSequences.append(
                QStringLiteral("CREATE SEQUENCE %1 AS %2 INCREMENT BY %3 MINVALUE %4 MAXVALUE %5 START WITH %6 CACHE %7 %8;\n")
                    .arg(sequences["QUOTED"].toString(), sequences["TYPE"].toString())
                    .arg(sequences["INCREMENT_BY"].toLongLong())
                    .arg(sequences["MIN_VALUE"].toLongLong())
                    .arg(sequences["MAX_VALUE"].toLongLong())
                    .arg(sequences["START_VALUE"].toLongLong())
                    .arg(sequences["CACHE_SIZE"].toLongLong())
                    .arg(sequences["CYCLE"].toBool() ? QStringLiteral("CYCLE") : QStringLiteral("NO CYCLE"))
                    .toUtf8());
        }

        // Sequences owned by a table column (dependency type "a") get OWNED BY, written at the
        // very end once their tables exist.
        db::Query owners(m_connection, QStringLiteral(
            "SELECT quote_ident(s.relname) AS seq, quote_ident(c.relname) AS tbl, quote_ident(a.attname) AS col "
            "FROM pg_catalog.pg_depend d JOIN pg_catalog.pg_class s ON s.oid = d.objid AND s.relkind = 'S' "
            "JOIN pg_catalog.pg_class c ON c.oid = d.refobjid "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = d.refobjsubid "
            "%1 AND d.classid = 'pg_catalog.pg_class'::regclass AND d.deptype = 'a' ORDER BY s.relname")
                                                 .arg(inSchema));
        owners.open();
        for (owners.first(); !owners.eof(); owners.next())
            m_owners.append("ALTER SEQUENCE " + utf8(owners["SEQ"]) + " OWNED BY " + utf8(owners["TBL"]) + '.'
                            + utf8(owners["COL"]) + ";\n");

        // Foreign keys (contype f) sort after every other constraint, since false sorts before
        // true; a foreign key needs the referenced key to exist.
        db::Query constraints(m_connection, QStringLiteral(
            "SELECT quote_ident(c.relname) AS tbl, quote_ident(k.conname) AS name, "
            "pg_catalog.pg_get_constraintdef(k.oid) AS def FROM pg_catalog.pg_constraint k "
            "JOIN pg_catalog.pg_class c ON c.oid = k.conrelid %1 AND c.relkind = 'r' "
            "ORDER BY (k.contype = 'f'), c.relname, k.conname")
                                                      .arg(inSchema));
        constraints.open();
        for (constraints.first(); !constraints.eof(); constraints.next())
            m_keys.append(oneLine("ALTER TABLE " + utf8(constraints["TBL"]) + " ADD CONSTRAINT "
                                  + utf8(constraints["NAME"]) + ' ' + utf8(constraints["DEF"])));

        // Only indexes that back no constraint; those that do are recreated by the ADD CONSTRAINT
        // statements above.
        db::Query indexes(m_connection, QStringLiteral(
            "SELECT pg_catalog.pg_get_indexdef(i.indexrelid) AS def, quote_ident(n.nspname) AS schema "
            "FROM pg_catalog.pg_index i "
            "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
            "%1 AND c.relkind = 'r' AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k "
            "WHERE k.conindid = i.indexrelid) ORDER BY c.relname, ic.relname")
                                                  .arg(inSchema));
        indexes.open();
        for (indexes.first(); !indexes.eof(); indexes.next()) {
            // The tables are created in the schema in use where the dump is
            // replayed: their indexes follow them there.
            QByteArray def = utf8(indexes["DEF"]);
            // Only the first occurrence is cut, e.g. "… ON public.t USING btree (x)" becomes "… ON
            // t USING btree (x)".
            const QByteArray qualified = " ON " + utf8(indexes["SCHEMA"]) + '.';
            const qsizetype at = def.indexOf(qualified);
            if (at >= 0)
                def.replace(at, qualified.size(), " ON ");
            m_keys.append(oneLine(def));
        }
    }

    // A definition on one line, ended by its semicolon.
    static QByteArray oneLine(QByteArray statement)
    {
        // Line breaks that pg_get_constraintdef or pg_get_indexdef put in, e.g. in a CHECK
        // expression, become spaces so each statement holds one line.
        statement.replace('\n', ' ').replace('\r', ' ');
        return statement + ";\n";
    }

    // Drops come first, CASCADE removing dependants; sequences are created before tables because a
    // column default may call nextval on one.
    void writeDefinitions()
    {
        for (const DumpTable& t : m_tables)
            write("DROP TABLE IF EXISTS " + t.quoted + " CASCADE;\n");
        write(m_dropSequences);
        write(m_createSequences);
        for (const DumpTable& t : m_tables) {
            QByteArray create = "CREATE TABLE " + t.quoted + " (";
            for (size_t i = 0; i < t.columns.size(); ++i) {
                if (i)
                    create += ", ";
                create += t.columns[i].definition;
            }
            write(create + ");\n");
        }
    }

    // Constraints and indexes come after all rows; OWNED BY comes last, when every table and
    // sequence exists.
    void writeKeysAndIndexes()
    {
        write(m_keys);
        write(m_owners);
    }

    // Empties the table, then turns each COPY row into one INSERT with its values as literals. A
    // table with only generated columns gets the DELETE and nothing more.
    void writeRows(const DumpTable& table, int number)
    {
        report(table.name, number);
        write("DELETE FROM " + table.quoted + ";\n");
        QByteArray columnList;
        for (const DumpColumn& c : table.columns) {
            if (c.generated)
                continue;
            if (!columnList.isEmpty())
                columnList += ", ";
            columnList += c.quoted;
        }
        if (columnList.isEmpty())
            return;
        const QByteArray head = "INSERT INTO " + table.quoted + '(' + columnList + ") VALUES (";

        QByteArray sql;
        // With m_orderRows, rows come in primary key order, or else by column positions, e.g.
        // ORDER BY 1, 2, 3 for three columns, so the row order is fixed.
        if (m_orderRows) {
            QByteArray order = table.orderBy;
            if (order.isEmpty()) {
                for (size_t i = 1; i <= table.columns.size(); ++i)
                    order += (i > 1 ? ", " : "") + QByteArray::number(qulonglong(i));
            }
            sql = "COPY (SELECT " + columnList + " FROM " + table.quoted + " ORDER BY " + order + ") TO STDOUT";
        } else {
            sql = "COPY " + table.quoted + " (" + columnList + ") TO STDOUT";
        }
        PGconn* pg = m_connection.handle();
        // PQexec returns once the server enters copy-out mode; a null result or any other status
        // raises the server's error.
        Result started(PQexec(pg, sql.constData()), &PQclear);
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_OUT)
            throw DumpError(started ? resultError(started.get()) : serverError(pg));
        qint64 rows = 0;
        for (;;) {
            char* data = nullptr;
            // Blocking read of one row (async flag 0): -1 ends the copy and lower values are
            // errors; the row buffer comes from libpq and is freed with PQfreemem.
            const int length = PQgetCopyData(pg, &data, 0);
            if (length == -1)
                break;
            if (length < 0)
                throw DumpError(serverError(pg));
            m_buffer.append(head);
            const char* p = data;
            const char* end = data + length;
            // Each COPY text row ends with a newline, dropped before the split on tabs.
            if (end > p && end[-1] == '\n')
                --end;
            bool first = true;
            // Fields are split at tabs; a tab inside a value arrives escaped as \t, so each raw
            // tab is a field boundary.
            while (true) {
                const char* tab = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
                const char* fieldEnd = tab ? tab : end;
                if (!first)
                    m_buffer.append(", ", 2);
                first = false;
                appendLiteral(m_buffer, p, fieldEnd);
                if (!tab)
                    break;
                p = tab + 1;
            }
            m_buffer.append(");\n", 3);
            PQfreemem(data);
            ++rows;
            // Progress every 65536 rows, when the low 16 bits of the count are zero.
            if ((rows & 0xFFFF) == 0)
                report(table.name, number, double(rows));
            flush(false);
        }
        // After -1 the copy's own result tells success; the remaining results are cleared before
        // any throw so none stays pending.
        const Result finished = takeResult(pg);
        const bool ok = finished && PQresultStatus(finished.get()) == PGRES_COMMAND_OK;
        const QString failure = ok ? QString() : (finished ? resultError(finished.get()) : serverError(pg));
        drainResults(pg);
        if (!ok)
            throw DumpError(failure);
        m_stats.rows += rows;
        // Adds the estimate, not the real count, so the finished table's share matches what
        // m_totalWork assumed.
        m_done += table.estimatedRows;
    }

    // Percentage = (estimates of finished tables + rows of this table + tables before it) × 100 /
    // m_totalWork, clamped to 0–100. E.g. with 1002 work, the first table (1000) done and the
    // second starting: 1001 × 100 / 1002 gives 99.
    void report(const QString& name, int number, double rowsOfTable = 0)
    {
        if (!m_progress)
            return;
        const double done = m_done + rowsOfTable + number - 1;
        m_progress(name, number, int(m_tables.size()), std::clamp(int(done * 100.0 / m_totalWork), 0, 100));
    }

    void write(const QByteArray& bytes)
    {
        m_buffer.append(bytes);
        flush(false);
    }

    // Writes only at 2 MiB or when `all` is set; a short write raises DumpError with the device's
    // error text; Stats.bytes counts what was written.
    void flush(bool all)
    {
        if (!all && m_buffer.size() < (2 << 20))
            return;
        if (m_buffer.isEmpty())
            return;
        if (m_out.write(m_buffer) != m_buffer.size())
            throw DumpError(QStringLiteral("Écriture impossible : %1").arg(m_out.errorString()));
        m_stats.bytes += m_buffer.size();
        m_buffer.clear();
    }

    db::Connection& m_connection;
    QIODevice& m_out;
    // Held by reference: the callback object must outlive the writer, as m_onBackup does within
    // backup().
    const PostgresDump::BackupProgress& m_progress;
    bool m_orderRows;
    std::vector<DumpTable> m_tables;
    // Statement text gathered while the catalogue is read and written at fixed points of run().
    QByteArray m_dropSequences, m_createSequences, m_owners, m_keys;
    QByteArray m_buffer;
    // Stays 1 until run() computes the real weight.
    double m_totalWork = 1;
    // Sum of the estimates of finished tables.
    double m_done = 0;
    PostgresDump::Stats m_stats;
};

// ===========================================================================
// Restore: reading statements

// Splits a stream of SQL into statements at the semicolons outside literals,
// quoted names, comments and dollar quotes, counting lines on the way.
class StatementReader {
public:
    // Fills the first chunk to look for a leading UTF-8 byte order mark, which is skipped by
    // starting both positions after its three bytes.
    StatementReader(QIODevice& in, bool standardStrings) : m_in(in), m_standardStrings(standardStrings)
    {
        fill();
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_pos = m_start = 3;
    }

    // The next statement (without its semicolon) and the line it starts on;
    // false at the end of the input.
    bool next(QByteArray& statement, qint64& firstLine)
    {
        // Skips leading blanks, scans to the next semicolon and copies the text; a piece made only
        // of comments is dropped and the loop goes on, unless the input ended inside it.
        for (;;) {
            skipBlanks();
            if (m_pos >= m_buffer.size() && m_eof)
                return false;
            m_start = m_pos;
            firstLine = m_line;
            // `complete` false means the input ended without a semicolon; the text up to the end
            // is still returned, nothing cut off.
            const bool complete = scan();
            // Copied into the caller's buffer, whose room is kept from one
            // statement to the next.
            const qsizetype length = m_pos - m_start - (complete ? 1 : 0);
            statement.resize(length);
            std::memcpy(statement.data(), m_buffer.constData() + m_start, size_t(length));
            m_start = m_pos;
            // E.g. "-- note" then a lone semicolon gives a comment-only piece that is skipped.
            if (!isOnlyComments(statement))
                return true;
            if (!complete)
                return false;
        }
    }

    // Bytes of input passed so far, counting those already dropped from the buffer; used for
    // progress and the byte total.
    qint64 consumed() const { return m_consumedBefore + m_pos; }

private:
    // Keeps at least `ahead` bytes after m_pos in the buffer unless the input ends.
    void ensure(qsizetype ahead)
    {
        // Reads more until the buffer reaches past m_pos + ahead or the input ends, so scanners
        // can peek that far; at() gives '\0' beyond the end.
        while (!m_eof && m_pos + ahead >= m_buffer.size())
            fill();
    }

    void fill()
    {
        if (m_eof)
            return;
        // Drop what the current statement no longer needs.
        if (m_start > (8 << 20)) {
            m_buffer.remove(0, m_start);
            m_consumedBefore += m_start;
            m_pos -= m_start;
            m_start = 0;
        }
        // Reads 4 MiB at a time; an empty read marks the end of input for good.
        const QByteArray chunk = m_in.read(4 << 20);
        if (chunk.isEmpty())
            m_eof = true;
        else
            m_buffer.append(chunk);
    }

    // Reads past the buffer give '\0', which matches no character the scanners look for.
    char at(qsizetype i) const { return i < m_buffer.size() ? m_buffer[i] : '\0'; }

    // Moves past spaces, tabs, CR, FF and LF between statements, counting LFs, so firstLine is the
    // line where the statement's text begins.
    void skipBlanks()
    {
        for (;;) {
            ensure(1);
            if (m_pos >= m_buffer.size())
                return;
            const char c = m_buffer[m_pos];
            if (c == '\n')
                ++m_line;
            else if (c != ' ' && c != '\t' && c != '\r' && c != '\f')
                return;
            ++m_pos;
        }
    }

    // Characters that can continue an unquoted name, bytes from 0x80 up counting as letters.
    static bool identChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
               || c == '$' || static_cast<unsigned char>(c) >= 0x80;
    }

    // Advances to just past the statement's semicolon (true) or to the end
    // of the input (false).
    bool scan()
    {
        for (;;) {
            ensure(2);
            if (m_pos >= m_buffer.size())
                return false;
            const char c = m_buffer[m_pos];
            switch (c) {
            case ';':
                ++m_pos;
                return true;
            case '\n':
                ++m_line;
                ++m_pos;
                break;
            // A quote takes backslash escapes when standard_conforming_strings is off, or when it
            // follows an E or e standing alone, at the statement start or after a non-name
            // character. In E'a\'b' the escaped quote does not end the string; in NAME'x' the E is
            // part of a word.
            case '\'': {
                const bool escapes = !m_standardStrings
                                     || (m_pos > m_start && (at(m_pos - 1) == 'E' || at(m_pos - 1) == 'e')
                                         && (m_pos - 1 == m_start || !identChar(at(m_pos - 2))));
                ++m_pos;
                skipQuoted('\'', escapes);
                break;
            }
            case '"':
                ++m_pos;
                skipQuoted('"', false);
                break;
            // Only a double hyphen opens a comment; a single one is an operator.
            case '-':
                if (at(m_pos + 1) == '-')
                    skipLineComment();
                else
                    ++m_pos;
                break;
            case '/':
                if (at(m_pos + 1) == '*')
                    skipBlockComment();
                else
                    ++m_pos;
                break;
            // A $ that opens no valid dollar quote is an ordinary character, as in a positional
            // parameter $1.
            case '$':
                if (!skipDollarQuote())
                    ++m_pos;
                break;
            default: ++m_pos;
            }
        }
    }

    // Moves past the closing quote; a doubled quote stands for one and does not close, and with
    // backslash escapes the byte after a backslash is passed over. At the end of input it returns
    // with the quote still open.
    void skipQuoted(char quote, bool backslashEscapes)
    {
        for (;;) {
            ensure(2);
            if (m_pos >= m_buffer.size())
                return;
            // Jump to the next character that matters.
            const char* base = m_buffer.constData();
            const char* p = base + m_pos;
            const char* end = base + m_buffer.size();
            const char* stop = p;
            while (stop < end && *stop != quote && *stop != '\n' && !(backslashEscapes && *stop == '\\'))
                ++stop;
            m_pos = stop - base;
            // Reached the buffer's end: ensure() at the loop head reads more, or the next pass
            // finds the input over.
            if (stop >= end)
                continue;
            const char c = *stop;
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == '\\') {
                // The escaped byte may lie in the next chunk.
                ensure(2);
                if (at(m_pos + 1) == '\n')
                    ++m_line;
                m_pos += 2;
            } else if (at(m_pos + 1) == quote) {
                m_pos += 2;
            } else {
                ++m_pos;
                return;
            }
        }
    }

    // Runs to and past the next LF, counting it; a comment at the end of input simply ends there.
    void skipLineComment()
    {
        for (;;) {
            ensure(1);
            if (m_pos >= m_buffer.size())
                return;
            if (m_buffer[m_pos++] == '\n') {
                ++m_line;
                return;
            }
        }
    }

    void skipBlockComment()
    {
        int depth = 0;
        for (;;) {
            ensure(2);
            if (m_pos >= m_buffer.size())
                return;
            const char c = m_buffer[m_pos];
            if (c == '/' && at(m_pos + 1) == '*') {
                ++depth;
                m_pos += 2;
            } else if (c == '*' && at(m_pos + 1) == '/') {
                m_pos += 2;
                if (--depth == 0)
                    return;
            } else {
                if (c == '\n')
                    ++m_line;
                ++m_pos;
            }
        }
    }

    // Reads a tag $name$ (letters, underscore, bytes from 0x80 up, digits after the first
    // character, at most 64 characters; $$ has none), then skips to the same tag. A $ right after
    // a name character belongs to that name and opens nothing.
    bool skipDollarQuote()
    {
        if (m_pos > m_start && identChar(at(m_pos - 1)))
            return false; // part of a name
        // 66 bytes cover the opening $, up to 64 tag characters and the closing $.
        ensure(66);
        qsizetype i = m_pos + 1;
        while (i < m_buffer.size() && i - m_pos < 65 && m_buffer[i] != '$') {
            const char c = m_buffer[i];
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'
                            || static_cast<unsigned char>(c) >= 0x80 || (i > m_pos + 1 && c >= '0' && c <= '9');
            if (!ok)
                return false;
            ++i;
        }
        if (i >= m_buffer.size() || m_buffer[i] != '$')
            return false;
        // The tag includes both dollars, e.g. "$fn$"; the body ends at its first later occurrence.
        const QByteArray tag = m_buffer.mid(m_pos, i - m_pos + 1);
        m_pos = i + 1;
        for (;;) {
            ensure(tag.size() + 1);
            // An unterminated dollar quote runs to the end of input.
            if (m_pos >= m_buffer.size())
                return true;
            if (m_buffer[m_pos] == '$' && QByteArrayView(m_buffer).sliced(m_pos).startsWith(tag)) {
                m_pos += tag.size();
                return true;
            }
            if (m_buffer[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
    }

    // True when the text holds only blanks and comments; an unclosed block comment counts as
    // comment to the end.
    static bool isOnlyComments(const QByteArray& statement)
    {
        qsizetype i = 0;
        const qsizetype n = statement.size();
        while (i < n) {
            const char c = statement[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                ++i;
            } else if (c == '-' && i + 1 < n && statement[i + 1] == '-') {
                while (i < n && statement[i] != '\n')
                    ++i;
            } else if (c == '/' && i + 1 < n && statement[i + 1] == '*') {
                const qsizetype close = statement.indexOf("*/", i + 2);
                if (close < 0)
                    return true;
                i = close + 2;
            } else {
                return false;
            }
        }
        return true;
    }

    QIODevice& m_in;
    bool m_standardStrings;
    QByteArray m_buffer;
    // Scan position in m_buffer.
    qsizetype m_pos = 0;
    // Start of the statement being read; bytes before it may be dropped by fill().
    qsizetype m_start = 0;
    qint64 m_consumedBefore = 0;
    // Line number of m_pos, from 1.
    qint64 m_line = 1;
    bool m_eof = false;
};

// ===========================================================================
// Restore: single-row inserts turned into COPY rows

// Reads "INSERT INTO table(columns) VALUES (literals)" whose values are
// plain literals: `head` gets "table(columns)" as written, `row` the values
// as a line of COPY text. False for any other statement, which then runs
// as it stands.
class InsertParser {
public:
    explicit InsertParser(bool standardStrings) : m_standardStrings(standardStrings) {}

    // Accepts only INSERT INTO name(columns) VALUES with one row of literals: no DEFAULT, casts,
    // expressions or further rows. `head` points into `statement` and stays valid only while that
    // text is unchanged.
    bool parse(const QByteArray& statement, QByteArrayView& head, QByteArray& row)
    {
        m_p = statement.constData();
        m_end = m_p + statement.size();
        row.clear();
        skipSpaces();
        // INSERT and INTO match in any case and need blanks after them.
        if (!keyword("INSERT") || !spaces() || !keyword("INTO") || !spaces())
            return false;
        const char* headStart = m_p;
        // A name, possibly dotted, e.g. s."T".
        if (!qualifiedName())
            return false;
        skipSpaces();
        if (!columnList())
            return false;
        // head keeps the text as written, so two inserts share one COPY only when their table and
        // column text match byte for byte.
        head = QByteArrayView(headStart, m_p);
        skipSpaces();
        if (!keyword("VALUES"))
            return false;
        skipSpaces();
        if (!expect('('))
            return false;
        // Values go into the COPY row separated by tabs.
        for (bool first = true;; first = false) {
            skipSpaces();
            if (!first)
                row.append('\t');
            if (!literal(row))
                return false;
            skipSpaces();
            if (expect(','))
                continue;
            if (expect(')'))
                break;
            return false;
        }
        skipSpaces();
        // Anything after the closing parenthesis, such as RETURNING or a second row, rejects the
        // statement.
        return m_p == m_end;
    }

private:
    // ASCII upper case only, enough for the keywords matched here.
    static char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
    static bool nameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
               || static_cast<unsigned char>(c) >= 0x80;
    }

    void skipSpaces()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n' || *m_p == '\f'))
            ++m_p;
    }
    bool spaces()
    {
        const char* before = m_p;
        skipSpaces();
        return m_p > before;
    }
    bool expect(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Matches a word in any case and refuses it when a name character follows, so VALUESX is not
    // VALUES.
    bool keyword(const char* word)
    {
        const char* q = m_p;
        for (; *word; ++word, ++q)
            if (q >= m_end || upper(*q) != *word)
                return false;
        if (q < m_end && nameChar(*q))
            return false;
        m_p = q;
        return true;
    }
    // A double-quoted name with doubled quotes inside, or an unquoted run of name characters not
    // starting with a digit.
    bool name()
    {
        if (m_p < m_end && *m_p == '"') {
            for (++m_p; m_p < m_end; ++m_p) {
                if (*m_p == '"') {
                    if (m_p + 1 < m_end && m_p[1] == '"') {
                        ++m_p;
                        continue;
                    }
                    ++m_p;
                    return true;
                }
            }
            return false;
        }
        const char* before = m_p;
        while (m_p < m_end && nameChar(*m_p))
            ++m_p;
        return m_p > before && !(*before >= '0' && *before <= '9');
    }
    bool qualifiedName()
    {
        if (!name())
            return false;
        while (expect('.'))
            if (!name())
                return false;
        return true;
    }
    bool columnList()
    {
        if (!expect('('))
            return false;
        for (;;) {
            skipSpaces();
            if (!name())
                return false;
            skipSpaces();
            if (expect(','))
                continue;
            return expect(')');
        }
    }

    // Escapes the bytes COPY text gives meaning to: backslash, LF, CR and tab.
    static void appendCopyByte(QByteArray& row, char c)
    {
        switch (c) {
        case '\\': row.append("\\\\", 2); break;
        case '\n': row.append("\\n", 2); break;
        case '\r': row.append("\\r", 2); break;
        case '\t': row.append("\\t", 2); break;
        default: row.append(c);
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static void appendUtf8(QByteArray& row, char32_t u)
    {
        const QByteArray bytes = QString::fromUcs4(&u, 1).toUtf8();
        for (char c : bytes)
            appendCopyByte(row, c);
    }

    // A quoted text from just after its opening quote.
    bool quoted(QByteArray& row, bool escapes)
    {
        // Decodes the string into COPY text. A NUL byte, an escape giving zero, or a bad hex or
        // Unicode escape rejects the statement, which then runs as it stands for the server to
        // judge.
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c == '\'') {
                // A doubled quote inside the text is one quote.
                if (m_p < m_end && *m_p == '\'') {
                    row.append('\'');
                    ++m_p;
                    continue;
                }
                return true;
            }
            if (c != '\\' || !escapes) {
                if (c == '\0')
                    return false;
                appendCopyByte(row, c);
                continue;
            }
            if (m_p >= m_end)
                return false;
            const char e = *m_p++;
            switch (e) {
            case 'b': appendCopyByte(row, '\b'); break;
            case 'f': appendCopyByte(row, '\f'); break;
            case 'n': appendCopyByte(row, '\n'); break;
            case 'r': appendCopyByte(row, '\r'); break;
            case 't': appendCopyByte(row, '\t'); break;
            case 'x': {
                // \x takes one or two hex digits: \x41 gives one byte 0x41; \x4g gives byte 4 and
                // leaves g as text.
                int v = hexDigit(m_p < m_end ? *m_p : '\0');
                if (v < 0)
                    return false;
                ++m_p;
                if (m_p < m_end && hexDigit(*m_p) >= 0)
                    v = v * 16 + hexDigit(*m_p++);
                if (v == 0)
                    return false;
                appendCopyByte(row, char(v));
                break;
            }
            case 'u':
            case 'U': {
                const int digits = e == 'u' ? 4 : 8;
                char32_t v = 0;
                for (int k = 0; k < digits; ++k) {
                    const int d = hexDigit(m_p < m_end ? *m_p : '\0');
                    if (d < 0)
                        return false;
                    v = v * 16 + char32_t(d);
                    ++m_p;
                }
                // Zero, values past U+10FFFF and surrogates are refused.
                if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                    return false;
                appendUtf8(row, v);
                break;
            }
            default:
                // Octal of up to three digits, low 8 bits kept: \101 gives 0x41, \400 gives 0 and
                // is refused.
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && m_p < m_end && *m_p >= '0' && *m_p <= '7'; ++k)
                        v = v * 8 + (*m_p++ - '0');
                    if ((v & 0xFF) == 0)
                        return false;
                    appendCopyByte(row, char(v & 0xFF));
                } else {
                    // Any other escaped character stands for itself, e.g. backslash-quote gives a
                    // quote.
                    appendCopyByte(row, e);
                }
            }
        }
        return false;
    }

    // An optional sign, digits with an optional fraction and an optional exponent, with at least
    // one digit before or after the point. Written unchanged except for a leading +: "+1.5e3"
    // gives "1.5e3"; "1." and ".5" pass, "1e" fails.
    bool number(QByteArray& row)
    {
        const char* start = m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        const char* digitsStart = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        bool any = m_p > digitsStart;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            const char* frac = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            any = any || m_p > frac;
        }
        if (!any)
            return false;
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char* exp = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == exp)
                return false;
        }
        // A name character right after, as in 12abc, means this is not a bare number.
        if (m_p < m_end && nameChar(*m_p))
            return false;
        if (*start == '+')
            ++start;
        row.append(start, m_p - start);
        return true;
    }

    // A plain quote takes backslash escapes only when standard_conforming_strings is off, while
    // E'…' always does; NULL becomes \N, TRUE t, FALSE f, and anything else must be a number.
    bool literal(QByteArray& row)
    {
        if (m_p >= m_end)
            return false;
        const char c = *m_p;
        if (c == '\'') {
            ++m_p;
            return quoted(row, !m_standardStrings);
        }
        if ((c == 'E' || c == 'e') && m_p + 1 < m_end && m_p[1] == '\'') {
            m_p += 2;
            return quoted(row, true);
        }
        if (keyword("NULL")) {
            row.append("\\N", 2);
            return true;
        }
        if (keyword("TRUE")) {
            row.append('t');
            return true;
        }
        if (keyword("FALSE")) {
            row.append('f');
            return true;
        }
        return number(row);
    }

    bool m_standardStrings;
    // Parse position within the current statement; m_end is one past its last byte.
    const char* m_p = nullptr;
    const char* m_end = nullptr;
};

// Statements that would end or split the restore's transaction.
bool isTransactionControl(const QByteArray& statement)
{
    // Matches transaction statements at the start, in any case. ROLLBACK TO, with WORK or
    // TRANSACTION possibly before TO, rolls back to a savepoint and is not matched, so it still
    // runs.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(BEGIN|START\\s+TRANSACTION|COMMIT|END|ABORT|ROLLBACK(?!\\s+(WORK\\s+|TRANSACTION\\s+)?TO\\b)"
                       "|PREPARE\\s+TRANSACTION|COMMIT\\s+PREPARED|ROLLBACK\\s+PREPARED)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Statements over 200 bytes are not tested and count as ordinary ones.
    if (statement.size() > 200)
        return false;
    return re.match(QString::fromUtf8(statement)).hasMatch();
}

// The rows of consecutive inserts into one table, streamed with COPY.
class CopyStream {
public:
    // Holds the connection while one COPY FROM STDIN may be open; rows gather in a buffer sent in
    // steps of about 1 MiB.
    explicit CopyStream(PGconn* pg) : m_pg(pg) { m_buffer.reserve(1 << 20); }
    // A COPY still open, as when an exception unwinds, is ended with an error message so the
    // server aborts it, and its results are cleared.
    ~CopyStream()
    {
        if (m_active) {
            PQputCopyEnd(m_pg, "restauration interrompue");
            drainResults(m_pg);
        }
    }

    // Same target only while a COPY is open and its head text matches exactly.
    bool isTarget(QByteArrayView head) const { return m_active && head == QByteArrayView(m_head); }

    // Ends any open COPY first, since one connection carries one COPY at a time.
    void start(QByteArrayView head)
    {
        finish();
        m_head = head.toByteArray();
        // The head "t(a, b)" gives "COPY t(a, b) FROM STDIN".
        const QByteArray sql = "COPY " + m_head + " FROM STDIN";
        const Result r(PQexec(m_pg, sql.constData()), &PQclear);
        if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN)
            throw DumpError(r ? resultError(r.get()) : serverError(m_pg));
        m_active = true;
        m_lines.clear();
    }

    // m_lines keeps each row's file line in row order, to map the server's row number back.
    void add(const QByteArray& row, qint64 fileLine)
    {
        m_buffer.append(row);
        m_buffer.append('\n');
        m_lines.push_back(fileLine);
        if (m_buffer.size() >= (1 << 20))
            send();
    }

    // Ends the current COPY; raises the server's error with the file's line
    // of the row it names.
    void finish()
    {
        if (!m_active)
            return;
        send();
        // Cleared before PQputCopyEnd, so the destructor does not end the copy a second time if
        // this throws.
        m_active = false;
        if (PQputCopyEnd(m_pg, nullptr) != 1)
            throw DumpError(serverError(m_pg));
        const Result r = takeResult(m_pg);
        const bool ok = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
        QString message;
        qint64 line = 0;
        if (!ok && r) {
            message = resultError(r.get());
            // The error context names the failed row as "line N"; row 3 maps to m_lines[2], the
            // file line where that INSERT began.
            static const QRegularExpression rowRe(QStringLiteral("\\bline (\\d+)"));
            const auto m = rowRe.match(QString::fromUtf8(PQresultErrorField(r.get(), PG_DIAG_CONTEXT)));
            const qint64 row = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            // A row number outside the rows sent gives no file line, and the message stays as the
            // server wrote it.
            if (row >= 1 && row <= qint64(m_lines.size()))
                line = m_lines[size_t(row - 1)];
        } else if (!ok) {
            message = serverError(m_pg);
        }
        drainResults(m_pg);
        if (!ok)
            throw DumpError(line > 0 ? QStringLiteral("%1 (ligne %2 du fichier)").arg(message).arg(line) : message);
    }

private:
    // Passes the buffer to libpq; any return other than 1 raises the connection's error.
    void send()
    {
        if (m_buffer.isEmpty())
            return;
        if (PQputCopyData(m_pg, m_buffer.constData(), int(m_buffer.size())) != 1)
            throw DumpError(serverError(m_pg));
        m_buffer.clear();
    }

    PGconn* m_pg;
    QByteArray m_head;
    QByteArray m_buffer;
    // File line of each row in the current COPY, indexed by row number minus one.
    std::vector<qint64> m_lines;
    // True between start() and finish(); read by the destructor.
    bool m_active = false;
};

} // namespace

// ===========================================================================
// PostgresDump

PostgresDump::Stats PostgresDump::backup(QIODevice& out)
{
    try {
        // One snapshot for every table; other workstations go on working.
        const bool own = !m_connection.inTransaction();
        // Only when the caller has no transaction open; inside theirs the dump reads their
        // snapshot and commit or rollback stays theirs.
        if (own)
            m_connection.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        try {
            DumpWriter writer(m_connection, out, m_onBackup, m_orderRows);
            const Stats stats = writer.run();
            if (own)
                m_connection.exec(QStringLiteral("COMMIT"));
            return stats;
        } catch (...) {
            if (own) {
                try {
                    m_connection.exec(QStringLiteral("ROLLBACK"));
                } catch (const db::DbError&) {
                }
            }
            throw;
        }
    } catch (const db::DbError& e) {
        // Database errors are rethrown as DumpError with the same message.
        throw DumpError(e.message());
    }
}

// Opens the file for writing, truncated, dumps into it and flushes before closing, so a write
// error raises DumpError.
PostgresDump::Stats PostgresDump::backup(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DumpError(QStringLiteral("Le fichier %1 ne peut pas être créé : %2").arg(fileName, file.errorString()));
    const Stats stats = backup(static_cast<QIODevice&>(file));
    if (!file.flush())
        throw DumpError(QStringLiteral("Écriture impossible : %1").arg(file.errorString()));
    file.close();
    return stats;
}

// Runs every statement of the script inside one db::Transaction, committed after the last
// statement.
PostgresDump::Stats PostgresDump::restore(QIODevice& in)
{
    Stats stats;
    try {
        // The server's standard_conforming_strings decides whether plain quoted strings take
        // backslash escapes, both when splitting statements and when parsing inserts.
        const bool standardStrings =
            m_connection.scalar(QStringLiteral("SHOW standard_conforming_strings")).toString() != QLatin1String("off");
        // At least 1 so the percentage never divides by zero.
        const qint64 total = std::max<qint64>(1, in.size());
        int lastPercent = -1;
        // Calls the callback only when the whole percentage changes: done 512 of 1024 gives 50,
        // reported once however often it is reached.
        auto progress = [&](qint64 done) {
            const int percent = int(std::min<qint64>(100, done * 100 / total));
            if (percent != lastPercent && m_onRestore) {
                lastPercent = percent;
                m_onRestore(percent);
            }
        };
        progress(0);

        db::Transaction transaction(m_connection);
        PGconn* pg = m_connection.handle();
        {
            // CopyStream lives in this block, so its destructor ends any open COPY before the
            // transaction commits or unwinds.
            CopyStream copy(pg);
            StatementReader reader(in, standardStrings);
            InsertParser inserts(standardStrings);
            QByteArray statement;
            QByteArray row;
            qint64 line = 0;
            while (reader.next(statement, line)) {
                QByteArrayView head;
                // Consecutive inserts with the same head share one COPY; another head starts a new
                // one.
                if (inserts.parse(statement, head, row)) {
                    if (!copy.isTarget(head))
                        copy.start(head);
                    copy.add(row, line);
                    ++stats.rows;
                } else {
                    // Any other statement first closes the open COPY, keeping the file's order of
                    // statements.
                    copy.finish();
                    // BEGIN, COMMIT and the like are skipped so the script stays inside this
                    // transaction.
                    if (!isTransactionControl(statement)) {
                        const Result r(PQexec(pg, statement.constData()), &PQclear);
                        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
                        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) {
                            // A COPY of the file's own would wait for data that is not there.
                            PQputCopyEnd(pg, "non pris en charge");
                            drainResults(pg);
                            throw DumpError(QStringLiteral("Instruction COPY non prise en charge (ligne %1 du fichier)")
                                                .arg(line));
                        }
                        // EMPTY_QUERY is accepted for a statement the server finds empty.
                        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
                            throw DumpError(QStringLiteral("%1 (ligne %2 du fichier)")
                                                .arg(r ? resultError(r.get()) : serverError(pg))
                                                .arg(line));
                    }
                }
                // Inserts and other statements count alike; progress every 1024 statements.
                ++stats.statements;
                if ((stats.statements & 0x3FF) == 0)
                    progress(reader.consumed());
            }
            // The last run of inserts is sent before the reader's byte count is taken.
            copy.finish();
            stats.bytes = reader.consumed();
        }
        transaction.commit();
        // Reports 100 once the commit has succeeded.
        progress(total);
    } catch (const db::DbError& e) {
        throw DumpError(e.message());
    }
    return stats;
}

// Opens the file read-only and restores from it; failing to open raises DumpError with Qt's error
// text.
PostgresDump::Stats PostgresDump::restore(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DumpError(QStringLiteral("Le fichier %1 ne peut pas être lu : %2").arg(fileName, file.errorString()));
    return restore(static_cast<QIODevice&>(file));
}

} // namespace quendal
