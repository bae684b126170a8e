/*
 * Splits SQL text from a device into statements by scanning a growing byte buffer. m_start marks
 * where the current statement began and m_pos how far the scan has read. fill() only discards
 * bytes before m_start, so a statement's text stays in one piece until next() copies it out.
 * next() skips blanks and comments, then either takes a backslash line whole or runs scan(), which
 * hands literals, quoted names, comments and dollar quotes to their own skip routines so that
 * semicolons inside them are passed over. copyLine() shares the same buffer and line counter to
 * read the data lines after a COPY statement.
 */
#include "platform/db/dump/StatementReader.h"

#include <QIODevice>

#include <cstring>

namespace quendal::db::dump {

namespace {

// The characters at which the statement scan has something to decide.
struct SpecialCharacters {
    // Indexed by unsigned byte value and built at compile time; a byte not set here lets scan()
    // pass over it in a tight run.
    bool table[256] = {};
    constexpr SpecialCharacters()
    {
        for (unsigned char c : {';', '\n', '\'', '"', '-', '/', '$'})
            table[c] = true;
    }
};
constexpr SpecialCharacters kSpecial;

// ASCII letters, digits, '_', '$' and every byte of 0x80 or above count as name characters, so
// multibyte UTF-8 names are treated as names; used to tell an E'...' prefix or a dollar quote from
// the tail of a name.
bool identChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
           || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

StatementReader::StatementReader(QIODevice& in, bool standardStrings) : m_in(in), m_standardStrings(standardStrings)
{
    fill();
    // A leading UTF-8 byte order mark is stepped over; consumed() still counts its three bytes
    // because m_pos starts past them.
    if (m_buffer.startsWith("\xEF\xBB\xBF"))
        m_pos = m_start = 3;
}

bool StatementReader::next(QByteArray& statement, qint64& firstLine)
{
    // Calling next() ends any COPY data reading, so a later copyLine() again first skips to the
    // line after the new statement.
    m_inCopy = false;
    for (;;) {
        skipBlanks();
        if (m_pos >= m_buffer.size() && m_eof)
            return false;
        m_start = m_pos;
        // Taken after the blanks, so this is the line of the statement's first character, not of
        // the comments before it.
        firstLine = m_line;
        const bool command = m_buffer[m_pos] == '\\';
        bool complete = true;
        if (command)
            skipToLineEnd();
        else
            complete = scan();
        // Copied into the caller's buffer, whose room is kept from one
        // statement to the next.
        const qsizetype length = m_pos - m_start - (complete && !command ? 1 : 0);
        // The length drops the semicolon of a complete statement; a shell command and an
        // unterminated last statement are kept whole.
        statement.resize(length);
        std::memcpy(statement.data(), m_buffer.constData() + m_start, size_t(length));
        m_start = m_pos;
        // An empty statement, such as the gap in ";;", copies to zero bytes and is skipped; if it
        // is also the unterminated end of the input, nothing is left to return.
        if (!isOnlyComments(statement)) {
            m_lastComplete = complete;
            return true;
        }
        if (!complete)
            return false;
    }
}

StatementReader::CopyLine StatementReader::copyLine(QByteArrayView& line, qint64& lineNumber)
{
    if (!m_inCopy) {
        // The data starts on the line after the statement.
        m_inCopy = true;
        // Skips the rest of the COPY statement's own line, including its line end; if the input
        // ends first, there is no data.
        for (;;) {
            ensure(1);
            if (m_pos >= m_buffer.size())
                return CopyLine::Missing;
            const char c = m_buffer[m_pos++];
            if (c == '\n') {
                ++m_line;
                break;
            }
        }
        m_start = m_pos;
    }
    qsizetype end = -1;
    for (;;) {
        end = m_buffer.indexOf('\n', m_pos);
        if (end >= 0 || m_eof)
            break;
        const qsizetype before = m_pos - m_start;
        fill();
        // fill() may drop the bytes before m_start and shift the buffer, so m_pos is rebuilt from
        // its offset to m_start.
        m_pos = m_start + before;
    }
    if (end < 0) {
        // A last line without its line end.
        if (m_pos >= m_buffer.size())
            return CopyLine::Missing;
        end = m_buffer.size();
    }
    lineNumber = m_line;
    QByteArrayView text(m_buffer.constData() + m_pos, end - m_pos);
    m_pos = end < m_buffer.size() ? end + 1 : end;
    m_start = m_pos;
    ++m_line;
    // The end marker is also accepted with a trailing carriage return for CRLF input; data lines
    // keep their '\r'.
    if (text == QByteArrayView("\\.") || text == QByteArrayView("\\.\r")) {
        m_inCopy = false;
        return CopyLine::End;
    }
    // The view points into m_buffer, which the next fill() may move or trim.
    line = text;
    return CopyLine::Data;
}

void StatementReader::ensure(qsizetype ahead)
{
    // Reads until the byte at m_pos + ahead is buffered or the input ends; callers then look ahead
    // with at(), which yields '\0' past the end.
    while (!m_eof && m_pos + ahead >= m_buffer.size())
        fill();
}

void StatementReader::fill()
{
    if (m_eof)
        return;
    // Drop what the current statement no longer needs.
    if (m_start > (8 << 20)) {
        // The buffer is trimmed only once more than 8 MiB lie behind m_start, which keeps the move
        // rare; m_consumedBefore keeps consumed() an absolute offset after the shift.
        m_buffer.remove(0, m_start);
        m_consumedBefore += m_start;
        m_pos -= m_start;
        m_start = 0;
    }
    const QByteArray chunk = m_in.read(4 << 20);
    if (chunk.isEmpty())
        m_eof = true;
    else
        m_buffer.append(chunk);
}

void StatementReader::skipBlanks()
{
    for (;;) {
        ensure(2);
        if (m_pos >= m_buffer.size())
            return;
        const char c = m_buffer[m_pos];
        if (c == '-' && at(m_pos + 1) == '-') {
            skipLineComment();
            continue;
        }
        if (c == '/' && at(m_pos + 1) == '*') {
            skipBlockComment();
            continue;
        }
        if (c == '\n')
            ++m_line;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\f')
            return;
        ++m_pos;
    }
}

// A command of the SQL shell ("\restrict key"): the rest of its line.
void StatementReader::skipToLineEnd()
{
    for (;;) {
        ensure(1);
        // The line end is left unread so that the following skipBlanks() counts it.
        if (m_pos >= m_buffer.size() || m_buffer[m_pos] == '\n')
            return;
        ++m_pos;
    }
}

// Advances to just past the statement's semicolon (true) or to the end of
// the input (false).
bool StatementReader::scan()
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
        case '\'': {
            // Backslashes escape when standard strings are off, or when an E/e prefix begins a
            // token. In "x = E'a\'b'" the E follows a space, so \' is skipped as an escape. In
            // "nameE'...'" the E is part of a name, so the literal keeps its backslashes as they
            // stand.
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
        case '$':
            if (!skipDollarQuote())
                ++m_pos;
            break;
        default: {
            // Plain characters, skipped in one run.
            const char* base = m_buffer.constData();
            const qsizetype size = m_buffer.size();
            qsizetype i = m_pos + 1;
            // The line end is in the table, so this run never steps over a line that must be
            // counted.
            while (i < size && !kSpecial.table[static_cast<unsigned char>(base[i])])
                ++i;
            m_pos = i;
        }
        }
    }
}

void StatementReader::skipQuoted(char quote, bool backslashEscapes)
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
        if (stop >= end)
            continue;
        const char c = *stop;
        if (c == '\n') {
            ++m_line;
            ++m_pos;
        } else if (c == '\\') {
            // The escaped character is skipped along with its backslash, so \' does not close the
            // literal; an escaped line end still counts as a line.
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

void StatementReader::skipLineComment()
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

void StatementReader::skipBlockComment()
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

bool StatementReader::skipDollarQuote()
{
    if (m_pos > m_start && identChar(at(m_pos - 1)))
        return false; // part of a name
    // Look-ahead for a '$', a tag of up to 64 characters and its closing '$'. A tag cannot start
    // with a digit, so "$1" is refused, and "$$" gives an empty tag.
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
    const QByteArray tag = m_buffer.mid(m_pos, i - m_pos + 1);
    m_pos = i + 1;
    for (;;) {
        ensure(tag.size() + 1);
        // An unterminated dollar quote runs to the end of the input; scan() then reports the
        // statement as incomplete.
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

bool StatementReader::isOnlyComments(const QByteArray& statement)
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

} // namespace quendal::db::dump
