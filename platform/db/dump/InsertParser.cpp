/*
 * Turns one single-row INSERT statement into a head and a line of COPY text, using a cursor over
 * the statement bytes. parse resets the cursor (m_p, m_end) and walks the grammar in order through
 * keyword, qualifiedName, columnList and literal. Each helper advances m_p only on the paths that
 * accept. Literal values go through quoted or number, and every byte they produce passes through
 * appendCopyByte, so the row stays one tab-separated COPY line. m_standardStrings, set by the
 * constructor or setStandardStrings, decides whether backslashes in a plain '...' text are
 * escapes.
 */
#include "platform/db/dump/InsertParser.h"

#include <QString>

namespace quendal::db::dump {

namespace {

// ASCII only. Bytes of 0x80 and above are returned unchanged, so keywords match case-insensitively
// only in their ASCII letters.
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// Bytes of 0x80 and above count as name characters, so UTF-8 identifiers are read whole.
bool nameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
           || static_cast<unsigned char>(c) >= 0x80;
}

// COPY text uses tab between fields and newline at the end of a row. These four bytes are
// therefore written as backslash escapes, and a literal backslash is doubled. Every other byte, \b
// and \f included, goes in raw.
void appendCopyByte(QByteArray& row, char c)
{
    switch (c) {
    case '\\': row.append("\\\\", 2); break;
    case '\n': row.append("\\n", 2); break;
    case '\r': row.append("\\r", 2); break;
    case '\t': row.append("\\t", 2); break;
    default: row.append(c);
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Converts one code point to its UTF-8 bytes. For example, U+00E9 gives C3 A9; each byte then
// passes through the COPY escaping.
void appendUtf8(QByteArray& row, char32_t u)
{
    const QByteArray bytes = QString::fromUcs4(&u, 1).toUtf8();
    for (char c : bytes)
        appendCopyByte(row, c);
}

} // namespace

// `head` points into `statement`, so it is valid only while `statement` lives. The column list is
// required here. Anything after the closing parenthesis, a semicolon included, makes the result
// false.
bool InsertParser::parse(const QByteArray& statement, QByteArrayView& head, QByteArray& row)
{
    m_p = statement.constData();
    m_end = m_p + statement.size();
    row.clear();
    skipSpaces();
    // spaces() must consume at least one byte, so "INSERTINTO" fails. keyword() also refuses a
    // name character right after the word, so "INSERTX" fails.
    if (!keyword("INSERT") || !spaces() || !keyword("INTO") || !spaces())
        return false;
    const char* headStart = m_p;
    if (!qualifiedName())
        return false;
    skipSpaces();
    if (!columnList())
        return false;
    head = QByteArrayView(headStart, m_p);
    skipSpaces();
    if (!keyword("VALUES"))
        return false;
    skipSpaces();
    if (!expect('('))
        return false;
    for (bool first = true;; first = false) {
        skipSpaces();
        // Fields are joined by a tab. For example, VALUES (1, 'a', NULL) gives the row
        // 1<tab>a<tab>\N.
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
    return m_p == m_end;
}

void InsertParser::skipSpaces()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n' || *m_p == '\f'))
        ++m_p;
}

bool InsertParser::spaces()
{
    const char* before = m_p;
    skipSpaces();
    return m_p > before;
}

bool InsertParser::expect(char c)
{
    if (m_p < m_end && *m_p == c) {
        ++m_p;
        return true;
    }
    return false;
}

bool InsertParser::keyword(const char* word)
{
    // `word` must be upper case: each input byte is upper-cased and compared with it.
    const char* q = m_p;
    for (; *word; ++word, ++q)
        if (q >= m_end || upper(*q) != *word)
            return false;
    if (q < m_end && nameChar(*q))
        return false;
    m_p = q;
    return true;
}

bool InsertParser::name()
{
    // A double-quoted name ends at a lone '"'; a doubled "" stays inside it. An unclosed quote
    // fails.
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
    // An unquoted name needs at least one byte and must not start with a digit.
    return m_p > before && !(*before >= '0' && *before <= '9');
}

bool InsertParser::qualifiedName()
{
    if (!name())
        return false;
    while (expect('.'))
        if (!name())
            return false;
    return true;
}

bool InsertParser::columnList()
{
    // At least one column is needed, so "()" fails.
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

// A quoted text from just after its opening quote.
bool InsertParser::quoted(QByteArray& row, bool escapes)
{
    while (m_p < m_end) {
        const char c = *m_p++;
        // A doubled '' stands for one quote. For example, 'it''s' gives it's. A single quote
        // closes the text.
        if (c == '\'') {
            if (m_p < m_end && *m_p == '\'') {
                row.append('\'');
                ++m_p;
                continue;
            }
            return true;
        }
        if (c != '\\' || !escapes) {
            // A NUL byte cannot be carried in the row, so the whole statement is refused.
            if (c == '\0')
                return false;
            appendCopyByte(row, c);
            // The plain characters that follow, copied in one run.
            const char* run = m_p;
            while (m_p < m_end && *m_p != '\'' && *m_p != '\\' && *m_p != '\n' && *m_p != '\r' && *m_p != '\t'
                   && *m_p != '\0')
                ++m_p;
            row.append(run, m_p - run);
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
        // One or two hex digits are read. For example, \x41 gives 'A', and \x4 followed by a
        // non-hex byte gives the byte 4. A zero byte is refused.
        case 'x': {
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
            if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                return false;
            appendUtf8(row, v);
            break;
        }
        default:
            // Up to three octal digits are read, and only the low 8 bits are kept. For example,
            // \101 gives 'A' and \777 gives 0xFF. Any other escaped byte stands for itself, as in
            // \q giving q.
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && m_p < m_end && *m_p >= '0' && *m_p <= '7'; ++k)
                    v = v * 8 + (*m_p++ - '0');
                if ((v & 0xFF) == 0)
                    return false;
                appendCopyByte(row, char(v & 0xFF));
            } else {
                appendCopyByte(row, e);
            }
        }
    }
    return false;
}

bool InsertParser::number(QByteArray& row)
{
    const char* start = m_p;
    if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
        ++m_p;
    const char* digitsStart = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    // At least one digit is needed before or after the point, so ".5" and "5." pass but "." fails.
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
        // An 'e' must be followed by digits, so "1e" fails.
        if (m_p == exp)
            return false;
    }
    // A name character glued to the number, as in "12abc", refuses the literal.
    if (m_p < m_end && nameChar(*m_p))
        return false;
    // A leading '+' is dropped, so "+5" gives 5; a '-' is kept.
    if (*start == '+')
        ++start;
    row.append(start, m_p - start);
    return true;
}

bool InsertParser::literal(QByteArray& row)
{
    if (m_p >= m_end)
        return false;
    const char c = *m_p;
    if (c == '\'') {
        ++m_p;
        // A plain '...' honours backslash escapes only when standard strings are off. E'...'
        // always honours them.
        return quoted(row, !m_standardStrings);
    }
    // E'...' is checked before the keywords, so e' is never read as a name.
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

} // namespace quendal::db::dump
