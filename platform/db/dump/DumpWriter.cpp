/*
 * writeDump reads the catalogue, then writes the dump in the layout described in DumpFormat.h
 * through one in-memory buffer. The buffer is written to the device once it reaches 2 MiB, and at
 * the end. Each table's rows come from COPY TO STDOUT in text form and are turned into one INSERT
 * per row, field by field, through appendLiteral. Progress weighs each table as one unit plus its
 * row estimate.
 */
#include "platform/db/dump/DumpWriter.h"

#include "platform/db/Copy.h"
#include "platform/db/dump/DumpCatalogue.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace quendal::db::dump {

// [p, end) is one field of COPY text output. A field of exactly \N becomes NULL. Without a
// backslash, the text is quoted with each quote doubled, so O'Neil becomes 'O''Neil'.
void appendLiteral(QByteArray& out, const char* p, const char* end)
{
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N') {
        out.append("NULL", 4);
        return;
    }
    const bool escaped = std::memchr(p, '\\', size_t(end - p)) != nullptr;
    if (!escaped) {
        // The common case: the text as it stands, quotes doubled.
        out.append('\'');
        for (const char* q = p; q < end;) {
            const char* quote = static_cast<const char*>(std::memchr(q, '\'', size_t(end - q)));
            const char* stop = quote ? quote + 1 : end;
            out.append(q, stop - q);
            if (quote)
                out.append('\'');
            q = stop;
        }
        out.append('\'');
        return;
    }
    QByteArray value;
    value.reserve(end - p);
    for (const char* q = p; q < end; ++q) {
        // A backslash that is the field's last byte is kept as it is.
        if (*q != '\\' || q + 1 >= end) {
            value.append(*q);
            continue;
        }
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
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '\'': out.append("''", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default:
            // Any other control byte is written as \x with two hex digits, so 0x1B becomes \x1B,
            // and the literal stays on one line.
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

namespace {

class Writer {
public:
    Writer(Connection& connection, QIODevice& out, const WriterOptions& options)
        : m_connection(connection), m_out(out), m_options(options)
    {
        // The 4 MiB reserved is twice the 2 MiB flush threshold, so the buffer rarely grows.
        m_buffer.reserve(4 << 20);
    }

    WriterResult run()
    {
        m_catalogue = readCatalogue(m_connection);
        const auto& tables = m_catalogue.tables;
        // For example, two tables estimated at 100 and 300 rows give a total of 2 + 400 = 402.
        double totalWork = double(tables.size());
        for (const CatalogueTable& t : tables)
            totalWork += t.estimatedRows;
        m_totalWork = std::max(totalWork, 1.0);

        write(QByteArray(kDumpOpeningLine) + '\n');
        writeDefinitions();
        // Tables are numbered from 1 in the progress reports.
        for (size_t i = 0; i < tables.size(); ++i)
            writeRows(tables[i], int(i) + 1);
        write(m_catalogue.keys);
        write(m_catalogue.owners);
        // The table count is set before the closing line is built. The rows were added up by
        // writeRows.
        m_result.totals.tables = qint64(tables.size());
        write(dumpClosingLine(m_result.totals) + '\n');
        flush(true);
        return m_result;
    }

private:
    void writeDefinitions()
    {
        // Every table is dropped with CASCADE before any is created, so a CREATE never meets a
        // table of the same name. Sequences are made again before the tables, whose defaults may
        // name them.
        for (const CatalogueTable& t : m_catalogue.tables)
            write("DROP TABLE IF EXISTS " + t.quoted + " CASCADE;\n");
        write(m_catalogue.dropSequences);
        write(m_catalogue.createSequences);
        for (const CatalogueTable& t : m_catalogue.tables) {
            QByteArray create = "CREATE TABLE " + t.quoted + " (";
            for (size_t i = 0; i < t.columns.size(); ++i) {
                if (i)
                    create += ", ";
                create += t.columns[i].definition;
            }
            write(create + ");\n");
        }
    }

    void writeRows(const CatalogueTable& table, int number)
    {
        report(table.name, number);
        // DELETE is written even for a table that gets no inserts.
        write("DELETE FROM " + table.quoted + ";\n");
        QByteArray columnList;
        for (const CatalogueColumn& c : table.columns) {
            if (c.generated)
                continue;
            if (!columnList.isEmpty())
                columnList += ", ";
            columnList += c.quoted;
        }
        // A table with no columns, or only generated ones, gets no INSERT and no COPY.
        if (columnList.isEmpty())
            return;
        const QByteArray head = "INSERT INTO " + table.quoted + '(' + columnList + ") VALUES (";

        QByteArray sql;
        if (m_options.orderRows) {
            QByteArray order = table.primaryKey;
            if (order.isEmpty()) {
                // Without a primary key, rows are ordered by positions 1 to the table's column
                // count. For example, 3 columns give "1, 2, 3".
                for (size_t i = 1; i <= table.columns.size(); ++i)
                    order += (i > 1 ? ", " : "") + QByteArray::number(qulonglong(i));
            }
            sql = "COPY (SELECT " + columnList + " FROM " + table.quoted + " ORDER BY " + order + ") TO STDOUT";
        } else {
            sql = "COPY " + table.quoted + " (" + columnList + ") TO STDOUT";
        }
        CopyOut copy(m_connection, QString::fromUtf8(sql));
        qint64 rows = 0;
        QByteArrayView row;
        while (copy.next(row)) {
            m_buffer.append(head);
            const char* p = row.data();
            const char* end = p + row.size();
            bool first = true;
            while (true) {
                // In COPY text output, a tab inside a value is escaped, so each raw tab separates
                // two fields.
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
            ++rows;
            // Progress is reported once every 65536 rows of a table.
            if ((rows & 0xFFFF) == 0)
                report(table.name, number, double(rows));
            // A flush check after each row keeps the buffer near its threshold however big the
            // table is.
            flush(false);
        }
        m_result.totals.rows += rows;
        // The estimate, not the real row count, is added, so done stays measured on the same scale
        // as m_totalWork.
        m_done += table.estimatedRows;
    }

    void report(const QString& name, int number, double rowsOfTable = 0)
    {
        if (!m_options.progress)
            return;
        // For example, with m_done at 100 after table 1 and table 2 just starting, done = 100 + 0
        // + 1 = 101 of 402, which reports 25 percent.
        const double done = m_done + rowsOfTable + number - 1;
        m_options.progress(name, number, int(m_catalogue.tables.size()),
                           std::clamp(int(done * 100.0 / m_totalWork), 0, 100));
    }

    void write(const QByteArray& bytes)
    {
        m_buffer.append(bytes);
        flush(false);
    }

    void flush(bool all)
    {
        if (!all && m_buffer.size() < (2 << 20))
            return;
        if (m_buffer.isEmpty())
            return;
        // A short write throws. bytes counts only what the device accepted in full.
        if (m_out.write(m_buffer) != m_buffer.size())
            throw DumpError(QStringLiteral("Écriture impossible : %1").arg(m_out.errorString()));
        m_result.bytes += m_buffer.size();
        m_buffer.clear();
    }

    Connection& m_connection;
    QIODevice& m_out;
    // A reference: the options must outlive the Writer, which writeDump ensures by using it within
    // one call.
    const WriterOptions& m_options;
    Catalogue m_catalogue;
    QByteArray m_buffer;
    double m_totalWork = 1;
    double m_done = 0;
    WriterResult m_result;
};

} // namespace

WriterResult writeDump(Connection& connection, QIODevice& out, const WriterOptions& options)
{
    return Writer(connection, out, options).run();
}

} // namespace quendal::db::dump
