#pragma once

// The dump: one plain-SQL file, one statement per line, written and replayed
// by the program over its own connection.
//
// Layout of a file written by the backup:
//   1. the opening line kDumpOpeningLine, naming the program that wrote it;
//   2. "DROP TABLE IF EXISTS t CASCADE;" for every table, then the sequences
//      dropped and created again;
//   3. "CREATE TABLE" of every table (columns, types, defaults, not null);
//   4. for every table in name order, "DELETE FROM t;" then one complete
//      insert per row, every value quoted:
//        INSERT INTO base_statut(id, base_version, base_com, base_date) VALUES ('26', '1.0.25', NULL, '2026-06-03 00:00:00');
//   5. keys, constraints and indexes, then the sequences' owners;
//   6. the closing line "-- Fin de la sauvegarde : <tables> tables, <rows> lignes."
// Texts holding a line break, a control character or a backslash are
// written as E'...' literals, so that a statement never spans two lines.
// Values of sequences are not saved: callers restart them after a restore.
//
// A file that opens with kDumpOpeningLine is whole only when it ends with
// its closing line and holds as many tables and rows as that line says.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quendal::db {

// Every failure of a backup or a restore, with its French message.
class DumpError : public std::runtime_error {
public:
    explicit DumpError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The first line of every dump the program writes.
inline constexpr char kDumpOpeningLine[] = "-- Quendal : sauvegarde de la base de données (dump)";

struct DumpTotals {
    qint64 tables = 0;
    qint64 rows = 0;
    friend bool operator==(const DumpTotals&, const DumpTotals&) = default;
};

// "-- Fin de la sauvegarde : 95 tables, 1234 lignes."
QByteArray dumpClosingLine(const DumpTotals& totals);
// The totals of a closing line (line end excluded); nothing for any other line.
std::optional<DumpTotals> parseDumpClosingLine(QByteArrayView line);

} // namespace quendal::db
