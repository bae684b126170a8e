/*
 * restoreDump reads the file twice through the same pair of readers. StatementReader yields each
 * statement with its line number, InsertParser picks out single-row inserts, and checkStatement
 * classifies everything else. check() goes over the whole file without touching the database.
 * Replay then runs it inside a Transaction, keeping one CopyIn open across a table's consecutive
 * inserts and closing it before any other statement. A setting that changes
 * standard_conforming_strings is passed to both reader and parser, so later literals are split the
 * way the server will read them. Progress gives the first kCheckShare percent to the check and the
 * rest to the replay.
 */
#include "platform/db/dump/DumpRestorer.h"

#include "platform/db/Copy.h"
#include "platform/db/Transaction.h"
#include "platform/db/dump/InsertParser.h"
#include "platform/db/dump/StatementCheck.h"
#include "platform/db/dump/StatementReader.h"

#include <QIODevice>

#include <algorithm>
#include <optional>
#include <vector>

namespace quendal::db::dump {

namespace {

// The share of the progress given to the first reading.
constexpr int kCheckShare = 20;

const QString kClosingLineMissing = QStringLiteral("la ligne qui termine la sauvegarde manque.");

class Progress {
public:
    // A total of at least 1 avoids a division by zero on an empty file.
    Progress(const RestoreProgress& handler, qint64 total) : m_handler(handler), m_total(std::max<qint64>(1, total)) {}

    // `done` bytes of a reading that covers percentages `from` to `to`.
    void report(qint64 done, int from, int to)
    {
        // For example, with a total of 1000 bytes, done at 500, from 20 and to 100, this gives 20
        // + 500 * 80 / 1000 = 60. Clamping done to the total keeps the percentage from passing
        // `to`.
        const int percent = from + int(std::min<qint64>(m_total, done) * (to - from) / m_total);
        // The handler is called only when the percentage changes. Because m_last starts at -1, the
        // first report always goes through.
        if (percent != m_last && m_handler) {
            m_last = percent;
            m_handler(percent);
        }
    }

private:
    // A reference: the handler must outlive the Progress. In restoreDump it is the caller's
    // argument.
    const RestoreProgress& m_handler;
    qint64 m_total;
    int m_last = -1;
};

QString fileLabel(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("Le fichier de sauvegarde")
                          : QStringLiteral("Le fichier de sauvegarde %1").arg(name);
}

DumpError incomplete(const QString& name, const QString& why)
{
    return DumpError(QStringLiteral("%1 est incomplet : %2").arg(fileLabel(name), why));
}

// The start of a statement, on one line, for a message.
QString excerpt(const QByteArray& statement)
{
    // simplified() collapses line breaks and runs of spaces. Longer text is cut to 77 characters
    // plus "...", 80 in all.
    QString text = QString::fromUtf8(statement).simplified();
    if (text.size() > 80)
        text = text.left(77) + QStringLiteral("...");
    return text;
}

DumpError refused(const QString& name, qint64 line, const QByteArray& statement)
{
    return DumpError(QStringLiteral("%1 contient une instruction qui n'a pas sa place dans une sauvegarde "
                                    "(ligne %2) : %3")
                         .arg(fileLabel(name))
                         .arg(line)
                         .arg(excerpt(statement)));
}

DumpError notUtf8(const QString& name, qint64 line)
{
    return DumpError(QStringLiteral("%1 n'est pas écrit en UTF-8 (ligne %2).").arg(fileLabel(name)).arg(line));
}

DumpError failedAt(const QString& message, qint64 line)
{
    return DumpError(line > 0 ? QStringLiteral("%1 (ligne %2 du fichier)").arg(message).arg(line) : message);
}

// Reads the data lines of the COPY of line `copyLine` up to its end line,
// handing each to `row`; data that stop before it make the file incomplete.
template <typename Row>
void readCopyData(StatementReader& reader, const QString& name, qint64 copyLine, const Row& row)
{
    QByteArrayView data;
    qint64 dataLine = 0;
    for (;;) {
        // copyLine fills data and its file line. It returns End on the copy's terminator line and
        // Missing when the input runs out first.
        const auto got = reader.copyLine(data, dataLine);
        if (got == StatementReader::CopyLine::End)
            return;
        if (got == StatementReader::CopyLine::Missing)
            throw incomplete(name, QStringLiteral("les données de la copie de la ligne %1 s'arrêtent avant leur fin.")
                                       .arg(copyLine));
        row(data, dataLine);
    }
}

void rewind(QIODevice& in, const QString& name)
{
    // Each reading must start at byte 0, so a device that cannot seek back fails here, before
    // anything is run.
    if (!in.seek(0))
        throw DumpError(QStringLiteral("%1 ne peut pas être relu : %2").arg(fileLabel(name), in.errorString()));
}

bool opensAsOurs(QIODevice& in)
{
    // At most 4096 bytes are read. The three-byte prefix tested next and any line endings are
    // stripped, and the rest must equal kDumpOpeningLine exactly.
    QByteArray first = in.readLine(4096);
    if (first.startsWith("\xEF\xBB\xBF"))
        first.remove(0, 3);
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    return first == QByteArrayView(kDumpOpeningLine);
}

// The last line of the input that is not blank.
QByteArray lastLine(QIODevice& in)
{
    const qint64 size = in.size();
    // Only the last 4096 bytes are read. A failed seek returns nothing, and nothing never parses
    // as a closing line.
    if (!in.seek(std::max<qint64>(0, size - 4096)))
        return {};
    QByteArray tail = in.readAll();
    while (!tail.isEmpty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ' || tail.back() == '\t'))
        tail.chop(1);
    // With no newline in the tail, lastIndexOf gives -1 and mid(0) returns the whole tail.
    return tail.mid(tail.lastIndexOf('\n') + 1);
}

// ---------------------------------------------------------------------------
// First reading: the check

struct CheckResult {
    // Set when the first line is kDumpOpeningLine. Only then are the totals checked.
    bool ours = false;
    DumpTotals counted;
    // Filled only for a file of ours whose last statement is complete.
    std::optional<DumpTotals> announced;
};

CheckResult check(QIODevice& in, const QString& name, bool standardStrings, Progress& progress)
{
    CheckResult result;
    result.ours = opensAsOurs(in);
    rewind(in, name);

    StatementReader reader(in, standardStrings);
    InsertParser inserts(standardStrings);
    QByteArray statement;
    QByteArray row;
    QByteArrayView head;
    qint64 line = 0;
    qint64 statements = 0;
    while (reader.next(statement, line)) {
        // The mask makes progress be reported once every 1024 statements, which keeps the reports
        // cheap.
        if ((++statements & 0x3FF) == 0)
            progress.report(reader.consumed(), 0, kCheckShare);
        // A single-row insert the parser recognises counts as one row and skips checkStatement.
        if (inserts.parse(statement, head, row)) {
            ++result.counted.rows;
            continue;
        }
        const bool utf8 = QByteArrayView(statement).isValidUtf8();
        const CheckedStatement checked =
            utf8 ? checkStatement(statement, reader.standardStrings()) : CheckedStatement{};
        // A refused statement that the reader marks as cut off at the end of input is reported as
        // truncation rather than refusal. For a file of ours, the message names the missing
        // closing line.
        if (checked.kind == StatementKind::Refused && !reader.lastComplete()) {
            // The file stops in the middle of its last statement.
            if (result.ours)
                throw incomplete(name, kClosingLineMissing);
            throw incomplete(name, QStringLiteral("la dernière instruction (ligne %1) s'arrête avant sa fin.").arg(line));
        }
        if (!utf8)
            throw notUtf8(name, line);
        switch (checked.kind) {
        case StatementKind::Refused: throw refused(name, line, statement);
        // A multi-row insert counts all the rows checkStatement found in it.
        case StatementKind::Insert: result.counted.rows += checked.rows; break;
        case StatementKind::Definition:
            if (checked.createsTable)
                ++result.counted.tables;
            break;
        case StatementKind::CopyData:
            // The data lines are consumed here, so that they are never read as statements.
            readCopyData(reader, name, line, [&](QByteArrayView, qint64) { ++result.counted.rows; });
            break;
        case StatementKind::Setting:
            // The new setting applies to the statements that follow it, in both the reader and the
            // parser.
            if (checked.standardStrings) {
                reader.setStandardStrings(*checked.standardStrings);
                inserts.setStandardStrings(*checked.standardStrings);
            }
            break;
        case StatementKind::Delete:
        case StatementKind::Setval:
        case StatementKind::Transaction:
        case StatementKind::ShellCommand: break;
        }
    }

    // For example, a closing line announcing 95 tables in a file with 94 CREATE TABLE statements
    // fails here, before the replay starts.
    if (result.ours) {
        if (reader.lastComplete())
            result.announced = parseDumpClosingLine(lastLine(in));
        if (!result.announced)
            throw incomplete(name, kClosingLineMissing);
        if (result.counted.tables != result.announced->tables)
            throw incomplete(name, QStringLiteral("il contient %1 tables au lieu des %2 annoncées.")
                                       .arg(result.counted.tables)
                                       .arg(result.announced->tables));
        if (result.counted.rows != result.announced->rows)
            throw incomplete(name, QStringLiteral("il contient %1 lignes de données au lieu des %2 annoncées.")
                                       .arg(result.counted.rows)
                                       .arg(result.announced->rows));
    }
    // The replay reads the file again from its first byte.
    rewind(in, name);
    return result;
}

// ---------------------------------------------------------------------------
// Second reading: the replay

class Replay {
public:
    // m_copy is one CopyIn reused for every stream. m_head is the insert head of the open stream,
    // and m_lines holds the file line of each row sent in it.
    explicit Replay(Connection& connection) : m_connection(connection), m_copy(connection) {}

    // Rows of a table's consecutive inserts, streamed with one COPY.
    void insertRow(QByteArrayView head, const QByteArray& row, qint64 line)
    {
        // A new stream starts when none is open or the table's head changes. The head is placed
        // straight after COPY.
        if (!m_copy.isActive() || head != QByteArrayView(m_head)) {
            finishCopy();
            m_head = head.toByteArray();
            startCopy(QStringLiteral("COPY %1 FROM STDIN").arg(QString::fromUtf8(m_head)), line);
        }
        m_copy.putRow(row);
        m_lines.push_back(line);
    }

    void startCopy(const QString& sql, qint64 line)
    {
        finishCopy();
        try {
            m_copy.start(sql);
        } catch (const DbError& e) {
            throw failedAt(e.message(), line);
        }
        // m_lines is cleared only after the start succeeds, so its indices count the rows of this
        // stream from its first.
        m_lines.clear();
    }

    void copyRow(QByteArrayView row, qint64 line)
    {
        m_copy.putRow(row);
        m_lines.push_back(line);
    }

    // Ends the current COPY; the server's error names the file's line of the
    // row it refused.
    void finishCopy()
    {
        if (!m_copy.isActive())
            return;
        try {
            m_copy.finish();
        } catch (const CopyError& e) {
            const qint64 row = e.row();
            // The server's row number is 1-based. For example, row 3 maps to m_lines[2], and a
            // number out of range gives 0, so no line is named.
            const qint64 line = row >= 1 && row <= qint64(m_lines.size()) ? m_lines[size_t(row - 1)] : 0;
            throw failedAt(e.message(), line);
        } catch (const DbError& e) {
            throw failedAt(e.message(), 0);
        }
        // Clearing the head means a later insert never matches a stream that has already ended.
        m_head.clear();
    }

    void run(const QByteArray& statement, qint64 line)
    {
        // Rows still in the stream must reach the server before any statement that follows them in
        // the file.
        finishCopy();
        const QString sql = QString::fromUtf8(statement);
        try {
            m_connection.execRaw(sql, sql, {});
        } catch (const DbError& e) {
            throw failedAt(e.message(), line);
        }
    }

private:
    Connection& m_connection;
    CopyIn m_copy;
    QByteArray m_head;
    std::vector<qint64> m_lines;
};

} // namespace

RestoreResult restoreDump(Connection& connection, QIODevice& in, const QString& name,
                          const RestoreProgress& progress)
{
    // The two readings need to seek back to the start, so a sequential device is refused before
    // any query.
    if (in.isSequential())
        throw DumpError(QStringLiteral("%1 ne peut pas être relu.").arg(fileLabel(name)));
    RestoreResult result;
    try {
        // The server's current setting decides how literals are split until the file sets its own.
        const bool standardStrings =
            connection.scalar(QStringLiteral("SHOW standard_conforming_strings")).toString() != QLatin1String("off");
        Progress percent(progress, in.size());
        percent.report(0, 0, kCheckShare);

        const CheckResult checked = check(in, name, standardStrings, percent);

        // The transaction opens only after the check, so a file refused by the check changes
        // nothing.
        Transaction transaction(connection);
        {
            Replay replay(connection);
            StatementReader reader(in, standardStrings);
            InsertParser inserts(standardStrings);
            QByteArray statement;
            QByteArray row;
            QByteArrayView head;
            qint64 line = 0;
            while (reader.next(statement, line)) {
                // Single-row inserts are counted here too, so this is the number of statements in
                // the file.
                ++result.statements;
                if ((result.statements & 0x3FF) == 0)
                    percent.report(reader.consumed(), kCheckShare, 100);
                if (inserts.parse(statement, head, row)) {
                    replay.insertRow(head, row, line);
                    ++result.totals.rows;
                    continue;
                }
                if (!QByteArrayView(statement).isValidUtf8())
                    throw notUtf8(name, line);
                // Checked again: the file may have changed since the first reading.
                const CheckedStatement c = checkStatement(statement, reader.standardStrings());
                switch (c.kind) {
                case StatementKind::Refused: throw refused(name, line, statement);
                case StatementKind::Transaction:
                case StatementKind::ShellCommand: break;
                // What is run is c.replay, the text checkStatement gives back, not the statement
                // as read.
                case StatementKind::Setting:
                    replay.run(c.replay, line);
                    if (c.standardStrings) {
                        reader.setStandardStrings(*c.standardStrings);
                        inserts.setStandardStrings(*c.standardStrings);
                    }
                    break;
                case StatementKind::CopyData: {
                    // The stream is finished as soon as its data end, so a server error names a
                    // line of this COPY.
                    replay.startCopy(QString::fromUtf8(statement), line);
                    readCopyData(reader, name, line, [&](QByteArrayView data, qint64 dataLine) {
                        replay.copyRow(data, dataLine);
                        ++result.totals.rows;
                    });
                    replay.finishCopy();
                    break;
                }
                case StatementKind::Insert:
                    result.totals.rows += c.rows;
                    replay.run(statement, line);
                    break;
                case StatementKind::Definition:
                    if (c.createsTable)
                        ++result.totals.tables;
                    replay.run(statement, line);
                    break;
                case StatementKind::Delete:
                case StatementKind::Setval: replay.run(statement, line); break;
                }
            }
            // The block's end destroys the Replay and the reader before the totals are compared
            // and the transaction is committed.
            replay.finishCopy();
            result.bytes = reader.consumed();
        }
        // Only a file of ours has announced totals. A mismatch here throws before the commit.
        if (checked.announced && !(result.totals == *checked.announced))
            throw incomplete(name, QStringLiteral("il a changé pendant sa lecture."));
        transaction.commit();
        percent.report(in.size(), kCheckShare, 100);
    } catch (const DbError& e) {
        throw DumpError(e.message());
    }
    return result;
}

} // namespace quendal::db::dump
