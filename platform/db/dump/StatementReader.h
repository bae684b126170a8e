#pragma once

// Splits a stream of SQL into statements at the semicolons outside literals,
// quoted names, comments and dollar quotes, counting lines on the way. After
// a "COPY ... FROM stdin" statement, the caller reads its data lines, up to
// the line "\.", with copyLine().

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace quendal::db::dump {

class StatementReader {
public:
    // `standardStrings`: the server's standard_conforming_strings (a plain
    // '...' literal then takes backslashes as they stand).
    StatementReader(QIODevice& in, bool standardStrings);

    // The next statement (without its semicolon) and the line it starts on;
    // false at the end of the input. Comments between statements are
    // skipped. A line that starts with a backslash is a command of the SQL
    // shell ("\restrict key"), returned whole as a statement.
    bool next(QByteArray& statement, qint64& firstLine);
    // False when the last statement returned ran to the end of the input
    // without its semicolon.
    bool lastComplete() const { return m_lastComplete; }

    enum class CopyLine { Data, End, Missing };
    // The next data line of a COPY (without its line end) and its line
    // number: Data; the end marker "\." was read: End; the input ended
    // before it: Missing. The view is valid until the next call.
    CopyLine copyLine(QByteArrayView& line, qint64& lineNumber);

    // A "SET standard_conforming_strings" of the input changes how the
    // following literals read.
    void setStandardStrings(bool on) { m_standardStrings = on; }
    bool standardStrings() const { return m_standardStrings; }

    // Bytes of the input read so far.
    qint64 consumed() const { return m_consumedBefore + m_pos; }

private:
    void ensure(qsizetype ahead);
    void fill();
    char at(qsizetype i) const { return i < m_buffer.size() ? m_buffer[i] : '\0'; }
    void skipBlanks();
    void skipToLineEnd();
    bool scan();
    void skipQuoted(char quote, bool backslashEscapes);
    void skipLineComment();
    void skipBlockComment();
    bool skipDollarQuote();
    static bool isOnlyComments(const QByteArray& statement);

    QIODevice& m_in;
    bool m_standardStrings;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_start = 0;
    qint64 m_consumedBefore = 0;
    qint64 m_line = 1;
    bool m_eof = false;
    bool m_lastComplete = true;
    bool m_inCopy = false;
};

} // namespace quendal::db::dump
