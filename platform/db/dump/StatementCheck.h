#pragma once

// What a restore accepts: the statements a dump holds, and nothing else.
//
//   - DROP TABLE / SEQUENCE / INDEX, CREATE TABLE / SEQUENCE / [UNIQUE] INDEX,
//     ALTER TABLE ... ADD [CONSTRAINT] (keys and checks), ALTER TABLE ...
//     ALTER COLUMN ... SET DEFAULT, ALTER SEQUENCE ... OWNED BY / RESTART;
//     the functions they may call are a short list of harmless ones
//     (nextval, now, upper...);
//   - INSERT INTO t [(columns)] VALUES (...), whose values are constants
//     (literals, casts, operators; no function call, no subquery);
//   - COPY t [(columns)] FROM stdin, with its data lines;
//   - DELETE FROM t (without condition);
//   - SELECT pg_catalog.setval('sequence', n[, true|false]);
//   - SET of the session settings a dump writes (run for the restore's
//     transaction only), SELECT pg_catalog.set_config('search_path', ...);
//   - BEGIN, COMMIT and the like, skipped: the restore is one transaction;
//   - the commands "\restrict key" and "\unrestrict key" that pg_dump writes
//     for the SQL shell, skipped.
//
// Anything else (COPY ... TO PROGRAM, ALTER ROLE, CREATE FUNCTION, DO,
// GRANT...) is refused.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quendal::db::dump {

enum class StatementKind {
    Refused,
    Definition,
    Insert,
    CopyData,
    Delete,
    Setval,
    Setting,
    Transaction,
    ShellCommand,
};

struct CheckedStatement {
    StatementKind kind = StatementKind::Refused;
    // Insert: the rows of its VALUES.
    qint64 rows = 0;
    // Definition: a CREATE TABLE.
    bool createsTable = false;
    // Setting: the statement to run in its place, for the transaction only.
    QByteArray replay;
    // Setting: the value of standard_conforming_strings it sets.
    std::optional<bool> standardStrings;
};

// `standardStrings`: how plain '...' literals read at this point of the file.
CheckedStatement checkStatement(QByteArrayView statement, bool standardStrings);

} // namespace quendal::db::dump
