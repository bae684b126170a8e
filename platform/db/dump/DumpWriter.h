#pragma once

// Writes a dump (see DumpFormat.h) of the connection's schema to a device,
// in the transaction the caller opened (one snapshot for every table).

#include "platform/db/Connection.h"
#include "platform/db/dump/DumpFormat.h"

#include <functional>

class QIODevice;

namespace quendal::db::dump {

// The object being written, its number (from 1), the count of objects and a
// percentage of the whole.
using BackupProgress = std::function<void(const QString& objectName, int objectNumber, int objectCount, int percent)>;

struct WriterOptions {
    BackupProgress progress;
    // Rows in the order of their table's primary key (a stable file for the
    // same content) instead of the order they are stored in.
    bool orderRows = false;
};

// Writes the whole dump, opening and closing lines included; returns the
// tables and rows written and the bytes of the file. Raises DbError for the
// database, DumpError when the device refuses a write.
struct WriterResult {
    DumpTotals totals;
    qint64 bytes = 0;
};
WriterResult writeDump(Connection& connection, QIODevice& out, const WriterOptions& options);

// A COPY text field (escapes still in) appended as an SQL literal: NULL for
// "\N", a plain '...' literal when the text holds no escape, else an E'...'
// literal on one line.
void appendLiteral(QByteArray& out, const char* begin, const char* end);

} // namespace quendal::db::dump
