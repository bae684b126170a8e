/*
 * Scans SQL text while skipping literals, quoted identifiers and comments, to rewrite named
 * parameters as numbered placeholders and to cut scripts at their semicolons. Both parsers ask
 * SqlScanner at each position whether non-code starts there and copy or jump over what it returns,
 * so colons and semicolons inside strings or comments are left alone.
 */
#include "platform/db/SqlText.h"

#include <QHash>

namespace quendal::db {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Lexer over SQL text. `skipNonCode` consumes one literal, quoted identifier
// or comment starting at `i` and returns the index just after it, or `i` when
// nothing of the kind starts there.
class SqlScanner {
public:
    explicit SqlScanner(const QString& s) : m_s(s) {}

    qsizetype skipNonCode(qsizetype i) const
    {
        const qsizetype n = m_s.size();
        const QChar c = m_s[i];
        const QChar next = i + 1 < n ? m_s[i + 1] : QChar();

        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype j = i + 2;
            while (j < n && m_s[j] != QLatin1Char('\n'))
                ++j;
            // The newline is not consumed, so it stays with the text that follows.
            return j;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1;
            qsizetype j = i + 2;
            while (j < n && depth > 0) {
                if (m_s[j] == QLatin1Char('/') && j + 1 < n && m_s[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (m_s[j] == QLatin1Char('*') && j + 1 < n && m_s[j + 1] == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            return j;
        }
        if (c == QLatin1Char('\'')) {
            // E'...' strings allow backslash escapes.
            const bool escapes = i > 0 && (m_s[i - 1] == QLatin1Char('E') || m_s[i - 1] == QLatin1Char('e'))
                && (i < 2 || !isIdentPart(m_s[i - 2]));
            // The E counts only when no identifier character precedes it, so in "name'x'" the e of
            // name gives no escapes.
            return skipQuoted(i, QLatin1Char('\''), escapes);
        }
        if (c == QLatin1Char('"'))
            return skipQuoted(i, QLatin1Char('"'), false);
        // A $ just after an identifier character is not a quote start, and "$1" has no closing $
        // after its tag, so both stay code.
        if (c == QLatin1Char('$') && (i == 0 || !isIdentPart(m_s[i - 1]))) {
            // Dollar quoting: $$...$$ or $tag$...$tag$.
            qsizetype j = i + 1;
            if (j < n && isIdentStart(m_s[j]))
                while (j < n && isIdentPart(m_s[j]))
                    ++j;
            if (j < n && m_s[j] == QLatin1Char('$')) {
                const QString tag = m_s.mid(i, j - i + 1);
                const qsizetype end = m_s.indexOf(tag, j + 1);
                // For "$fn$ body $fn$" the tag is "$fn$" and scanning resumes after its second
                // copy; an unmatched tag runs to the end.
                return end < 0 ? n : end + tag.size();
            }
        }
        return i;
    }

private:
    qsizetype skipQuoted(qsizetype i, QChar quote, bool backslashEscapes) const
    {
        const qsizetype n = m_s.size();
        qsizetype j = i + 1;
        while (j < n) {
            if (backslashEscapes && m_s[j] == QLatin1Char('\\')) {
                // A backslash skips the next character, so E'\'' does not end at its middle quote.
                j += 2;
                continue;
            }
            if (m_s[j] == quote) {
                // A doubled quote is an escaped quote: 'it''s' is one literal.
                if (j + 1 < n && m_s[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }

    const QString& m_s;
};

} // namespace

ParsedSql parseNamedParameters(const QString& sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    QHash<QString, int> index;
    SqlScanner scanner(sql);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = scanner.skipNonCode(i);
        if (skipped != i) {
            out.text += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char(':')) {
            // Copying "::" as a pair keeps "x::text" from becoming a parameter named TEXT.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out.text += QLatin1String("::");
                i += 2;
                continue;
            }
            if (i + 1 < n && isIdentStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && isIdentPart(sql[j]))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1).toUpper();
                // Positions start at 1 so that value()'s default 0 means unseen: ":a = :b OR :A"
                // becomes "$1 = $2 OR $1" with names A, B.
                int pos = index.value(name, 0);
                if (pos == 0) {
                    out.names.append(name);
                    pos = int(out.names.size());
                    index.insert(name, pos);
                }
                out.text += QLatin1Char('$') + QString::number(pos);
                i = j;
                continue;
            }
        }
        // A colon not followed by an identifier start, as in ":=", is copied as it is.
        out.text += c;
        ++i;
    }
    return out;
}

QStringList splitStatements(const QString& script)
{
    QStringList out;
    SqlScanner scanner(script);
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;
    bool hasCode = false;
    auto flush = [&](qsizetype end) {
        if (hasCode) {
            // The statement runs from just after the previous semicolon, so a leading comment
            // stays part of it: "-- c" then "SELECT 1;" gives both lines, without the semicolon.
            const QString stmt = script.mid(start, end - start).trimmed();
            if (!stmt.isEmpty())
                out.append(stmt);
        }
        hasCode = false;
    };
    while (i < n) {
        const qsizetype skipped = scanner.skipNonCode(i);
        if (skipped != i) {
            // A literal or quoted identifier is code; a comment is not.
            const QChar c = script[i];
            if (c != QLatin1Char('-') && c != QLatin1Char('/'))
                hasCode = true;
            i = skipped;
            continue;
        }
        if (script[i] == QLatin1Char(';')) {
            flush(i);
            start = i + 1;
        } else if (!script[i].isSpace()) {
            hasCode = true;
        }
        ++i;
    }
    // Text after the last semicolon is a final statement when it holds code.
    flush(n);
    return out;
}

QString parameterKey(const QString& name)
{
    QString key = name.toUpper();
    // Only one leading colon is removed.
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    return key;
}

QString quoteIdentifier(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace quendal::db
