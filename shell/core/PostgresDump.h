#pragma once

// The dump of a database: one plain-SQL file, one statement per line,
// written and replayed by the program over its own connection.
//
// Layout of a file written by backup():
//   1. "DROP TABLE IF EXISTS t CASCADE;" for every table, then the sequences
//      dropped and created again;
//   2. "CREATE TABLE" of every table (columns, types, defaults, not null);
//   3. for every table in name order, "DELETE FROM t;" then one complete
//      insert per row, every value quoted:
//        INSERT INTO base_statut(id, base_version, base_com, base_date) VALUES ('26', '1.0.25', NULL, '2026-06-03 00:00:00');
//      base_statut comes first and c_chemin second, so the line
//      "DELETE FROM c_chemin;" follows every version row;
//   4. keys, constraints and indexes, then the sequences' owners.
// Texts holding a line break, a control character or a backslash are
// written as E'...' literals, so that a statement never spans two lines.
// Values of sequences are not saved: callers restart them after a restore.
//
// restore() replays such a file, or any plain-SQL file of statements, in one
// transaction: either the whole file applies or nothing does.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <stdexcept>

class QIODevice;

namespace quendal {

class DumpError : public std::runtime_error {
public:
    explicit DumpError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The start of every row of BASE_STATUT in a dump (72 characters), directly
// followed by the row's ID.
inline constexpr char kDumpVersionPrefix[] = "INSERT INTO base_statut(id, base_version, base_com, base_date) VALUES ('";
// The line that starts the rows of C_CHEMIN; it follows every version row.
inline constexpr char kDumpVersionScanEnd[] = "DELETE FROM c_chemin;";

// The version a line gives: the integer read from the three characters
// after the prefix, else from two, else from one; -1 when the line does not
// start with the prefix or none of them reads.
int dumpVersionOfLine(QByteArrayView line);
// The dump's version: the highest that its lines give, read from the start
// up to the line "DELETE FROM c_chemin;" included; -1 when none does.
int scanDumpVersion(QIODevice& in);
// Raises DumpError when the file cannot be read.
int scanDumpVersion(const QString& fileName);

class PostgresDump {
public:
    explicit PostgresDump(db::Connection& connection) : m_connection(connection) {}

    // Backup progress: the object being written, its number (from 1), the
    // count of objects and a percentage of the whole.
    using BackupProgress = std::function<void(const QString& objectName, int objectNumber, int objectCount, int percent)>;
    using RestoreProgress = std::function<void(int percent)>;
    void setBackupProgress(BackupProgress handler) { m_onBackup = std::move(handler); }
    void setRestoreProgress(RestoreProgress handler) { m_onRestore = std::move(handler); }

    // Writes rows in the order of their table's primary key (a stable file
    // for the same content) instead of the order they are stored in.
    void setOrderRows(bool ordered) { m_orderRows = ordered; }

    struct Stats {
        int tables = 0;
        qint64 rows = 0;        // rows written or inserted
        qint64 statements = 0;  // statements run by a restore, rows included
        qint64 bytes = 0;       // bytes written or read
    };

    // Writes every table of the connection's schema, from one snapshot of
    // the database. Raises DumpError.
    Stats backup(const QString& fileName);
    Stats backup(QIODevice& out);

    // Replays a dump in one transaction (a savepoint when the connection is
    // already in one). Transaction statements of the file (BEGIN, COMMIT...)
    // are skipped so that they cannot split it. Raises DumpError with the
    // server's message and the file's line; the database is then as before.
    Stats restore(const QString& fileName);
    Stats restore(QIODevice& in);

private:
    db::Connection& m_connection;
    BackupProgress m_onBackup;
    RestoreProgress m_onRestore;
    bool m_orderRows = false;
};

} // namespace quendal
