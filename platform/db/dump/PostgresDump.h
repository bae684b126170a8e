#pragma once

// The dump component: backup of the whole schema in use to one plain-SQL
// file, and its restore (see DumpFormat.h for the file, StatementCheck.h for
// what a restore accepts).

#include "platform/db/Connection.h"
#include "platform/db/dump/DumpFormat.h"

#include <QString>

#include <functional>

class QIODevice;

namespace quendal::db {

class PostgresDump {
public:
    explicit PostgresDump(Connection& connection) : m_connection(connection) {}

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
    // the database. The file is replaced only once whole: a failed backup
    // leaves a former file as it was. Raises DumpError.
    Stats backup(const QString& fileName);
    Stats backup(QIODevice& out);

    // Checks the dump, then replays it in one transaction (a savepoint when
    // the connection is already in one). Raises DumpError with a French
    // message; the database is then as before.
    Stats restore(const QString& fileName);
    // `in` must allow going back to its start; `name` names it in messages.
    Stats restore(QIODevice& in, const QString& name = {});

private:
    Connection& m_connection;
    BackupProgress m_onBackup;
    RestoreProgress m_onRestore;
    bool m_orderRows = false;
};

} // namespace quendal::db
