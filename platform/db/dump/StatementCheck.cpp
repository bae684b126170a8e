/*
 * Decides whether one statement of a dump may be replayed, and how. The statement is first split
 * into tokens, with comments dropped. A Reader then matches it against a narrow set of shapes:
 * transaction control, INSERT of constant tuples, COPY FROM STDIN, DELETE of a whole table, DROP,
 * CREATE and ALTER of tables, sequences and indexes, dump settings, and setval/set_config calls.
 * Definitions also pass safeDefinitionTail, which allows no query and no call beyond a short list
 * of functions. Settings are given a replay text that keeps them local to the transaction. Any
 * other statement is Refused.
 */
#include "platform/db/dump/StatementCheck.h"

#include <QSet>

#include <cstring>

#include <vector>

namespace quendal::db::dump {

namespace {

// ---------------------------------------------------------------------------
// Tokens

struct Token {
    // String covers every literal form: plain, E, B, X, N, U& and dollar-quoted. Other marks a
    // byte the tokenizer does not know; most checks refuse on it.
    enum Type { Word, Quoted, String, Number, Symbol, Other } type = Other;
    QByteArray text; // Word: upper case; Quoted: the name; Symbol: the operator
    // A view into the statement, valid only while the statement's bytes live. setStatement and
    // selectStatement rebuild replay text from it.
    QByteArrayView raw;
};

using Tokens = std::vector<Token>;

// Digits and '$' may follow the first character but cannot start a word.
bool wordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool wordChar(char c)
{
    return wordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

bool operatorChar(char c)
{
    return std::strchr("+-*/<>=~!@#%^&|`?", c) != nullptr;
}

// ASCII only. Bytes of 0x80 and above keep their value, so Word text can hold UTF-8 as written.
QByteArray upper(QByteArrayView v)
{
    QByteArray out(v.data(), v.size());
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

// Splits a statement into tokens, comments dropped. False when a literal,
// a quoted name or a comment is not closed.
bool tokenize(QByteArrayView s, bool standardStrings, Tokens& out)
{
    const char* p = s.data();
    const char* end = p + s.size();
    // With escapes on, a backslash hides the next byte, so \' does not close the text. A doubled
    // '' never closes it. Reaching the end first returns false.
    auto skipString = [&](const char*& q, bool escapes) {
        // q is just after the opening quote.
        while (q < end) {
            const char c = *q++;
            if (c == '\\' && escapes) {
                if (q >= end)
                    return false;
                ++q;
            } else if (c == '\'') {
                if (q < end && *q == '\'') {
                    ++q;
                    continue;
                }
                return true;
            }
        }
        return false;
    };
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            ++p;
            continue;
        }
        // The comment runs to the end of the line; the newline is then skipped as a space.
        if (c == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '*') {
            int depth = 0;
            do {
                if (p + 1 < end && p[0] == '/' && p[1] == '*') {
                    ++depth;
                    p += 2;
                } else if (p + 1 < end && p[0] == '*' && p[1] == '/') {
                    --depth;
                    p += 2;
                } else {
                    ++p;
                }
            } while (depth > 0 && p < end);
            if (depth > 0)
                return false;
            continue;
        }
        const char* start = p;
        Token t;
        if (c == '\'') {
            ++p;
            if (!skipString(p, !standardStrings))
                return false;
            t.type = Token::String;
        } else if (wordStart(c)) {
            while (p < end && wordChar(*p))
                ++p;
            const QByteArray word = upper(QByteArrayView(start, p));
            // A prefix letter glued to a quote starts a literal. E'..' always honours backslashes,
            // N'..' honours them like a plain text, and B'..' and X'..' never do.
            if (p < end && *p == '\'' && (word == "E" || word == "B" || word == "X" || word == "N")) {
                ++p;
                if (!skipString(p, word == "E" || (!standardStrings && word == "N")))
                    return false;
                t.type = Token::String;
            } else if (word == "U" && p + 1 < end && p[0] == '&' && p[1] == '\'') {
                p += 2;
                if (!skipString(p, false))
                    return false;
                t.type = Token::String;
            } else {
                t.type = Token::Word;
                t.text = word;
            }
        } else if (c == '"') {
            ++p;
            for (;;) {
                if (p >= end)
                    return false;
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        t.text.append('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                t.text.append(*p++);
            }
            t.type = Token::Quoted;
        } else if (digit(c) || (c == '.' && p + 1 < end && digit(p[1]))) {
            // Digits and dots are read as one run, so "1.2.3" is one Number. An exponent is taken
            // only when digits follow it. Otherwise the 'e' is left glued to the number, and the
            // check below refuses it.
            while (p < end && (digit(*p) || *p == '.'))
                ++p;
            if (p < end && (*p == 'e' || *p == 'E')) {
                const char* q = p + 1;
                if (q < end && (*q == '+' || *q == '-'))
                    ++q;
                if (q < end && digit(*q)) {
                    p = q;
                    while (p < end && digit(*p))
                        ++p;
                }
            }
            if (p < end && wordChar(*p))
                return false;
            t.type = Token::Number;
        } else if (c == '$') {
            // A dollar-quoted text; "$1" and the like are no part of a dump.
            const char* q = p + 1;
            // A tag holds letters and, after its first byte, digits. "$1" stops at once on '1', so
            // the '$' becomes an Other token and "1" a Number.
            while (q < end && *q != '$' && (wordStart(*q) || (q > p + 1 && digit(*q))))
                ++q;
            if (q >= end || *q != '$') {
                t.type = Token::Other;
                // Advances by at least one byte, so the loop always moves on.
                p = q > p + 1 ? q : p + 1;
            } else {
                const QByteArrayView tag(p, q + 1);
                const QByteArrayView rest(q + 1, end);
                // The body runs up to the next copy of the same tag. For example, $f$ a $$ b $f$
                // ends at the second $f$, and "$$" uses the tag "$$".
                const qsizetype close = rest.indexOf(tag);
                if (close < 0)
                    return false;
                p = q + 1 + close + tag.size();
                t.type = Token::String;
            }
        } else if (c == ':' && p + 1 < end && p[1] == ':') {
            p += 2;
            t.type = Token::Symbol;
            t.text = "::";
        } else if (std::strchr("(),.[];:", c)) {
            ++p;
            t.type = Token::Symbol;
            t.text = QByteArray(1, c);
        } else if (operatorChar(c)) {
            while (p < end && operatorChar(*p) && !(p[0] == '-' && p + 1 < end && p[1] == '-')
                   && !(p[0] == '/' && p + 1 < end && p[1] == '*'))
                ++p;
            t.type = Token::Symbol;
            t.text = QByteArray(start, p - start);
        } else {
            // Any other byte, such as a backslash or '{', becomes a one-byte Other token.
            ++p;
            t.type = Token::Other;
        }
        t.raw = QByteArrayView(start, p);
        out.push_back(std::move(t));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading tokens

class Reader {
public:
    // Keeps a reference to `tokens`, which must outlive the reader. m_i is the index of the next
    // token.
    explicit Reader(const Tokens& tokens) : m_t(tokens) {}

    bool atEnd() const { return m_i >= m_t.size(); }
    size_t position() const { return m_i; }
    // Returns null past the end, so callers test it before reading the token.
    const Token* peek(size_t ahead = 0) const { return m_i + ahead < m_t.size() ? &m_t[m_i + ahead] : nullptr; }
    const Token* previous() const { return m_i > 0 ? &m_t[m_i - 1] : nullptr; }

    // The token `ahead` is of `type` and reads `text`.
    bool is(Token::Type type, const char* text, size_t ahead = 0) const
    {
        const Token* t = peek(ahead);
        return t && t->type == type && t->text == text;
    }
    // Takes the next token when it is of `type` and reads `text`.
    bool accept(Token::Type type, const char* text)
    {
        if (!is(type, text))
            return false;
        ++m_i;
        return true;
    }
    bool word(const char* w) { return accept(Token::Word, w); }
    bool isWord(const char* w, size_t ahead = 0) const { return is(Token::Word, w, ahead); }
    bool symbol(const char* s) { return accept(Token::Symbol, s); }
    bool isSymbol(const char* s, size_t ahead = 0) const { return is(Token::Symbol, s, ahead); }
    const Token* take(Token::Type type)
    {
        const Token* t = peek();
        if (t && t->type == type) {
            ++m_i;
            return t;
        }
        return nullptr;
    }
    // Any Word counts, keywords included.
    bool name()
    {
        const Token* t = peek();
        if (t && (t->type == Token::Word || t->type == Token::Quoted)) {
            ++m_i;
            return true;
        }
        return false;
    }
    // name [. name]*
    bool qualifiedName()
    {
        if (!name())
            return false;
        while (isSymbol(".")) {
            ++m_i;
            if (!name())
                return false;
        }
        return true;
    }
    // ( name [, name]* )
    bool nameList()
    {
        if (!symbol("("))
            return false;
        do {
            if (!name())
                return false;
        } while (symbol(","));
        return symbol(")");
    }
    // Skips a balanced parenthesised group starting at "(".
    bool group()
    {
        if (!isSymbol("("))
            return false;
        int depth = 0;
        while (!atEnd()) {
            if (isSymbol("("))
                ++depth;
            else if (isSymbol(")") && --depth == 0) {
                ++m_i;
                return true;
            }
            ++m_i;
        }
        return false;
    }
    // Callers skip only tokens they have already peeked. Past the end, atEnd is true and peek
    // returns null.
    void skip(size_t n = 1) { m_i += n; }

private:
    const Tokens& m_t;
    size_t m_i = 0;
};

// ---------------------------------------------------------------------------
// Values

// A type name after "::" or before a typed literal: a name (qualified or
// quoted), the further words of the types written in several ("double
// precision", "timestamp without time zone"), modifiers of numbers after a
// type that takes them, array brackets.
bool typeName(Reader& r)
{
    // Words that begin a query or a value cannot be taken as a type name. This keeps "::" or a
    // typed literal from swallowing SELECT, ARRAY and the like.
    static const QSet<QByteArray> notTypes = {"SELECT", "VALUES", "TABLE", "WITH", "ARRAY", "ROW", "EXISTS",
                                              "CASE", "NOT", "NULL", "TRUE", "FALSE", "DEFAULT"};
    static const QSet<QByteArray> moreWords = {"PRECISION", "VARYING", "WITH", "WITHOUT", "TIME", "ZONE"};
    static const QSet<QByteArray> withModifiers = {"VARCHAR", "VARYING", "CHAR", "CHARACTER", "BPCHAR",
                                                   "NUMERIC", "DECIMAL", "DEC", "BIT", "VARBIT", "TIMESTAMP",
                                                   "TIMESTAMPTZ", "TIME", "TIMETZ", "INTERVAL", "FLOAT"};
    const Token* first = r.peek();
    if (first && first->type == Token::Word && notTypes.contains(first->text))
        return false;
    if (!r.qualifiedName())
        return false;
    auto moreWordsOf = [&] {
        while (r.peek() && r.peek()->type == Token::Word && moreWords.contains(r.peek()->text))
            r.skip();
    };
    moreWordsOf();
    // Modifiers are accepted only after a type listed in withModifiers, checked against the last
    // word read. For example, "character varying(10)" checks VARYING, "numeric(10,2)" passes, and
    // "now(1)" fails. This keeps a function call from passing as a type.
    if (r.isSymbol("(")) {
        const Token* before = r.previous();
        if (!before || before->type != Token::Word || !withModifiers.contains(before->text))
            return false;
        r.skip();
        do {
            if (!r.take(Token::Number))
                return false;
        } while (r.symbol(","));
        if (!r.symbol(")"))
            return false;
        moreWordsOf(); // "timestamp(0) without time zone"
    }
    // Array brackets may repeat, each with an optional size, as in "int[]" or "int[3]".
    while (r.symbol("[")) {
        r.take(Token::Number);
        if (!r.symbol("]"))
            return false;
    }
    return true;
}

// A constant value: literals, NULL, TRUE, FALSE, DEFAULT, typed literals
// (interval '1 day'), casts and operators, grouped by parentheses. Stops
// before the "," or ")" that ends it.
bool constantValue(Reader& r)
{
    // `depth` counts parentheses opened inside the value. A ")" at depth zero belongs to the
    // enclosing tuple and ends the value; a "," ends it only at depth zero. A comma inside
    // parentheses, as in a row "(1, 2)", refuses the value.
    int depth = 0;
    bool any = false;
    while (!r.atEnd()) {
        // peek() is not null here because the loop checks atEnd.
        const Token& t = *r.peek();
        switch (t.type) {
        case Token::String:
        case Token::Number:
            r.skip();
            any = true;
            break;
        case Token::Word:
            if (t.text == "NULL" || t.text == "TRUE" || t.text == "FALSE" || t.text == "DEFAULT") {
                r.skip();
                any = true;
                break;
            }
            [[fallthrough]];
        // A name that is not followed by a text, such as a column or a call like now(), refuses
        // the value. For example, interval '1 day' passes, while "foo" alone does not.
        case Token::Quoted: {
            // Only a typed literal: a type name directly followed by a text.
            if (!typeName(r) || !r.take(Token::String))
                return false;
            any = true;
            break;
        }
        case Token::Symbol:
            if (t.text == "(") {
                ++depth;
                r.skip();
            } else if (t.text == ")") {
                if (depth == 0)
                    return any;
                --depth;
                r.skip();
            } else if (t.text == ",") {
                return depth == 0 && any;
            } else if (t.text == "::") {
                r.skip();
                if (!typeName(r))
                    return false;
            } else if (t.text == "[" || t.text == "]" || t.text == "." || t.text == ";" || t.text == ":") {
                return false;
            } else {
                r.skip(); // an operator between constants
            }
            break;
        case Token::Other:
            return false;
        }
    }
    // The tokens ran out before the "," or ")" that must end a value inside a tuple.
    return false;
}

// ( value [, value]* )
bool valueTuple(Reader& r)
{
    // "()" is refused, because constantValue needs at least one constant.
    if (!r.symbol("("))
        return false;
    do {
        if (!constantValue(r))
            return false;
    } while (r.symbol(","));
    return r.symbol(")");
}

// ---------------------------------------------------------------------------
// Definitions

QByteArray lower(const QByteArray& v)
{
    return v.toLower();
}

// Words that may stand before "(" in a definition without calling anything.
const QSet<QByteArray>& keywordsBeforeParenthesis()
{
    // Constraint and expression keywords, and the types that take modifiers. A "(" after one of
    // these opens a group or a list rather than a call.
    static const QSet<QByteArray> words = {
        "KEY", "UNIQUE", "CHECK", "AS", "INCLUDE", "EXCLUDE", "DEFAULT", "IN", "AND", "OR", "NOT", "WHERE",
        "ANY", "ALL", "SOME", "THEN", "ELSE", "WHEN", "CASE", "IS", "ON", "WITH", "BY", "BETWEEN", "LIKE",
        "ILIKE", "NULLS", "TO", "DISTINCT",
        // types with modifiers
        "VARCHAR", "VARYING", "CHAR", "CHARACTER", "BPCHAR", "NUMERIC", "DECIMAL", "DEC", "BIT", "VARBIT",
        "TIMESTAMP", "TIMESTAMPTZ", "TIME", "TIMETZ", "INTERVAL", "FLOAT",
    };
    return words;
}

// Functions a definition may call (defaults, checks, index expressions).
const QSet<QByteArray>& harmlessFunctions()
{
    // Unquoted names are compared in lower case, and quoted names exactly as written, so a quoted
    // "NOW" does not match.
    static const QSet<QByteArray> names = {
        "nextval", "now", "lower", "upper", "length", "char_length", "character_length", "btrim", "ltrim",
        "rtrim", "trim", "substr", "substring", "coalesce", "nullif", "greatest", "least", "round", "trunc",
        "abs", "date_trunc", "date_part", "extract", "to_char", "to_date", "to_number", "to_timestamp",
    };
    return names;
}

// The tokens from the reader's position to the end: no query, and every
// "(" opens a group, a key's columns, a type's modifiers, a referenced
// table's columns or a call of a harmless function.
bool safeDefinitionTail(const Tokens& tokens, size_t from)
{
    // Other, SELECT, EXISTS and ";" refuse the statement anywhere in the scanned tokens. A "(" at
    // the first index has no name before it and is skipped.
    for (size_t k = from; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.type == Token::Other)
            return false;
        if (t.type == Token::Word && (t.text == "SELECT" || t.text == "EXISTS"))
            return false;
        if (t.type == Token::Symbol && t.text == ";")
            return false;
        if (t.type != Token::Symbol || t.text != "(" || k == 0)
            continue;
        const Token& prev = tokens[k - 1];
        if (prev.type != Token::Word && prev.type != Token::Quoted)
            continue; // a group
        // The start of a qualified name ending just before "(".
        size_t j = k - 1;
        // Walks back over ". name" pairs. For example, for "pg_catalog . now (" the walk ends on
        // pg_catalog.
        while (j >= 2 && tokens[j - 1].type == Token::Symbol && tokens[j - 1].text == "."
               && (tokens[j - 2].type == Token::Word || tokens[j - 2].type == Token::Quoted))
            j -= 2;
        const Token* before = j > 0 ? &tokens[j - 1] : nullptr;
        // For example, "REFERENCES other(id)" and "USING btree(col)" pass, whatever the table or
        // method is called.
        if (before && before->type == Token::Word && (before->text == "REFERENCES" || before->text == "USING"))
            continue; // a referenced table's columns, an index method's columns
        const bool qualified = j < k - 1;
        const QByteArray name = prev.type == Token::Word ? lower(prev.text) : prev.text;
        if (!qualified && prev.type == Token::Word && keywordsBeforeParenthesis().contains(prev.text))
            continue;
        const QByteArray qualifier = qualified
                                         ? (tokens[j].type == Token::Word ? lower(tokens[j].text) : tokens[j].text)
                                         : QByteArray();
        // A harmless function may be unqualified, or qualified by pg_catalog alone: exactly one
        // qualifier, hence j == k - 3. "public.now(" and any other qualifier are refused.
        if ((!qualified || (j == k - 3 && qualifier == "pg_catalog")) && harmlessFunctions().contains(name))
            continue;
        return false;
    }
    return true;
}

bool dropStatement(Reader& r)
{
    // Only tables, sequences and indexes may be dropped. After IF, EXISTS is required.
    if (!r.word("TABLE") && !r.word("SEQUENCE") && !r.word("INDEX"))
        return false;
    if (r.word("IF") && !r.word("EXISTS"))
        return false;
    do {
        if (!r.qualifiedName())
            return false;
    } while (r.symbol(","));
    if (!r.word("CASCADE"))
        r.word("RESTRICT");
    return r.atEnd();
}

// Consumes nothing when IF is absent.
bool ifNotExists(Reader& r)
{
    if (!r.isWord("IF"))
        return true;
    r.skip();
    return r.word("NOT") && r.word("EXISTS");
}

bool createTable(Reader& r, const Tokens& tokens)
{
    if (!ifNotExists(r) || !r.qualifiedName())
        return false;
    // `body` is the index of the "(" of the column list; `after` is the index just past its
    // matching ")".
    const size_t body = r.position();
    if (!r.group())
        return false;
    const size_t after = r.position();
    // Table options of older dumps: WITHOUT OIDS, WITH (name = value, ...).
    if (r.word("WITHOUT")) {
        if (!r.word("OIDS"))
            return false;
    } else if (r.word("WITH")) {
        if (!r.symbol("("))
            return false;
        do {
            if (!r.name() || !r.symbol("="))
                return false;
            if (!r.take(Token::Word) && !r.take(Token::Number) && !r.take(Token::String))
                return false;
        } while (r.symbol(","));
        if (!r.symbol(")"))
            return false;
    }
    // Nothing else may follow the options, so forms such as AS, INHERITS or PARTITION are refused.
    if (!r.atEnd())
        return false;
    // Only the column list is scanned for calls and queries, on a copy of its tokens. Its first
    // "(" sits at index zero and is skipped.
    Tokens inside(tokens.begin() + qsizetype(body), tokens.begin() + qsizetype(after));
    return safeDefinitionTail(inside, 0);
}

bool createSequence(Reader& r, const Tokens& tokens)
{
    if (!ifNotExists(r) || !r.qualifiedName())
        return false;
    // After the name, only words, numbers, "." and "-" may follow. For example, "START WITH 1
    // INCREMENT BY 1 NO MINVALUE" passes, while any text or parenthesis fails.
    for (size_t k = r.position(); k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.type == Token::String || t.type == Token::Other)
            return false;
        if (t.type == Token::Symbol && t.text != "." && t.text != "-")
            return false;
    }
    return true;
}

bool createIndex(Reader& r, const Tokens& tokens)
{
    if (!r.word("INDEX"))
        return false;
    if (!ifNotExists(r))
        return false;
    // The index name is optional. When ON comes directly, no name is read.
    if (!r.isWord("ON") && !r.qualifiedName())
        return false;
    if (!r.word("ON"))
        return false;
    r.word("ONLY");
    if (!r.qualifiedName())
        return false;
    if (r.word("USING") && !r.name())
        return false;
    if (!r.isSymbol("("))
        return false;
    // Everything from the column list onwards, WHERE predicate included, goes through
    // safeDefinitionTail.
    return safeDefinitionTail(tokens, r.position());
}

bool alterTable(Reader& r, const Tokens& tokens)
{
    if (r.word("IF") && !r.word("EXISTS"))
        return false;
    r.word("ONLY");
    if (!r.qualifiedName())
        return false;
    // Only constraints may be added, and their whole tail is scanned.
    if (r.word("ADD")) {
        if (r.word("CONSTRAINT") && !r.name())
            return false;
        if (!r.isWord("PRIMARY") && !r.isWord("UNIQUE") && !r.isWord("FOREIGN") && !r.isWord("CHECK")
            && !r.isWord("EXCLUDE"))
            return false;
        return safeDefinitionTail(tokens, r.position());
    }
    if (r.word("ALTER")) {
        r.word("COLUMN");
        if (!r.name() || !r.word("SET") || !r.word("DEFAULT"))
            return false;
        // SET DEFAULT needs an expression, and that expression is scanned like a definition.
        return !r.atEnd() && safeDefinitionTail(tokens, r.position());
    }
    return false;
}

bool alterSequence(Reader& r, const Tokens& tokens)
{
    if (r.word("IF") && !r.word("EXISTS"))
        return false;
    if (!r.qualifiedName())
        return false;
    static const QSet<QByteArray> options = {"OWNED", "RESTART", "INCREMENT", "MINVALUE", "MAXVALUE",
                                             "NO",    "START",   "CACHE",     "CYCLE",    "AS"};
    const Token* first = r.peek();
    if (!first || first->type != Token::Word || !options.contains(first->text))
        return false;
    // Same token rule as createSequence. OWNER, RENAME and SET are also refused anywhere, so
    // "OWNED BY t.id" passes.
    for (size_t k = r.position(); k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.type == Token::String || t.type == Token::Other)
            return false;
        if (t.type == Token::Symbol && t.text != "." && t.text != "-")
            return false;
        if (t.type == Token::Word && (t.text == "OWNER" || t.text == "RENAME" || t.text == "SET"))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Data and settings

bool insertStatement(Reader& r, qint64& rows)
{
    if (!r.word("INTO") || !r.qualifiedName())
        return false;
    // The column list is optional here.
    if (r.isSymbol("(") && !r.nameList())
        return false;
    if (r.word("OVERRIDING")) {
        if (!r.word("SYSTEM") && !r.word("USER"))
            return false;
        if (!r.word("VALUE"))
            return false;
    }
    if (!r.word("VALUES"))
        return false;
    // Counts the tuples. For example, "VALUES (1,'a'),(2,'b')" gives rows = 2. Nothing may follow
    // the last tuple, so RETURNING and ON CONFLICT are refused.
    rows = 0;
    do {
        if (!valueTuple(r))
            return false;
        ++rows;
    } while (r.symbol(","));
    return r.atEnd();
}

bool copyStatement(Reader& r)
{
    if (!r.qualifiedName())
        return false;
    if (r.isSymbol("(") && !r.nameList())
        return false;
    // Only the bare form is accepted; no option may follow STDIN.
    return r.word("FROM") && r.word("STDIN") && r.atEnd();
}

bool deleteStatement(Reader& r)
{
    if (!r.word("FROM"))
        return false;
    r.word("ONLY");
    // No WHERE is accepted, so the statement always names a whole table.
    return r.qualifiedName() && r.atEnd();
}

// The settings a dump writes at its start.
const QSet<QByteArray>& dumpSettings()
{
    // Upper case, because the names are compared with Word text.
    static const QSet<QByteArray> names = {
        "STATEMENT_TIMEOUT",     "LOCK_TIMEOUT",  "IDLE_IN_TRANSACTION_SESSION_TIMEOUT",
        "CLIENT_ENCODING",       "STANDARD_CONFORMING_STRINGS", "CHECK_FUNCTION_BODIES",
        "XMLOPTION",             "CLIENT_MIN_MESSAGES",         "ROW_SECURITY",
        "DEFAULT_TABLESPACE",    "DEFAULT_TABLE_ACCESS_METHOD", "DEFAULT_WITH_OIDS",
        "SEARCH_PATH",           "ESCAPE_STRING_WARNING",       "DATESTYLE",
        "EXTRA_FLOAT_DIGITS",    "SYNCHRONOUS_COMMIT",
    };
    return names;
}

std::optional<bool> onOff(QByteArrayView value)
{
    QByteArray v = upper(value);
    // A value quoted whole is unquoted first, so 'on' gives true and 'maybe' gives nothing.
    if (v.startsWith('\'') && v.endsWith('\'') && v.size() >= 2)
        v = v.mid(1, v.size() - 2);
    if (v == "ON" || v == "TRUE" || v == "YES" || v == "1")
        return true;
    if (v == "OFF" || v == "FALSE" || v == "NO" || v == "0")
        return false;
    return std::nullopt;
}

bool setStatement(Reader& r, CheckedStatement& out)
{
    if (!r.word("SESSION"))
        r.word("LOCAL");
    const Token* name = r.take(Token::Word);
    if (!name || !dumpSettings().contains(name->text))
        return false;
    if (!r.word("TO") && !r.symbol("="))
        return false;
    QByteArray values;
    do {
        QByteArray value;
        // A leading "-" is kept as part of the value, as in -3.
        if (r.symbol("-"))
            value = "-";
        const Token* v = r.peek();
        if (!v || (v->type != Token::String && v->type != Token::Number && v->type != Token::Word
                   && v->type != Token::Quoted))
            return false;
        r.skip();
        value += v->raw.toByteArray();
        if (!values.isEmpty())
            values += ", ";
        values += value;
    } while (r.symbol(","));
    if (!r.atEnd())
        return false;
    // The replay is built from the raw texts as written and always uses SET LOCAL. For example,
    // "SET search_path = public, pg_catalog" replays as "SET LOCAL search_path = public,
    // pg_catalog". It is filled before the checks below, which may still refuse.
    out.replay = "SET LOCAL " + name->raw.toByteArray() + " = " + values;
    if (name->text == "CLIENT_ENCODING") {
        // A dump is read as UTF-8.
        QByteArray v = upper(values);
        // Quotes, hyphens and underscores are removed before comparing. For example, 'utf-8' gives
        // UTF8 and is accepted; 'LATIN1' is refused.
        v.replace('\'', "").replace('-', "").replace('_', "");
        if (v != "UTF8" && v != "UNICODE")
            return false;
    }
    if (name->text == "STANDARD_CONFORMING_STRINGS") {
        // The parsed value is recorded in out.standardStrings. A value that is neither on nor off
        // refuses the statement.
        out.standardStrings = onOff(values);
        if (!out.standardStrings)
            return false;
    }
    return true;
}

// SELECT [pg_catalog.]setval('sequence'[::regclass], n[, true|false])
// SELECT [pg_catalog.]set_config('setting', 'value', false|true)
bool selectStatement(Reader& r, CheckedStatement& out)
{
    // The pg_catalog qualifier is optional for both functions.
    if (r.isWord("PG_CATALOG") && r.isSymbol(".", 1))
        r.skip(2);
    if (r.word("SETVAL")) {
        if (!r.symbol("(") || !r.take(Token::String))
            return false;
        if (r.symbol("::") && !r.word("REGCLASS"))
            return false;
        if (!r.symbol(","))
            return false;
        r.symbol("-");
        if (!r.take(Token::Number))
            return false;
        if (r.symbol(",") && !r.word("TRUE") && !r.word("FALSE"))
            return false;
        if (!r.symbol(")") || !r.atEnd())
            return false;
        // A setval gets no replay text; only its kind is reported.
        out.kind = StatementKind::Setval;
        return true;
    }
    if (r.word("SET_CONFIG")) {
        const Token* name = nullptr;
        const Token* value = nullptr;
        if (!r.symbol("(") || !(name = r.take(Token::String)) || !r.symbol(",") || !(value = r.take(Token::String))
            || !r.symbol(",") || !(r.word("FALSE") || r.word("TRUE")) || !r.symbol(")") || !r.atEnd())
            return false;
        QByteArray setting = upper(name->raw);
        // The name must be a plain '...' literal. E'search_path' starts with E and is refused.
        if (setting.size() < 2 || !setting.startsWith('\'') || !setting.endsWith('\''))
            return false;
        setting = setting.mid(1, setting.size() - 2);
        // standard_conforming_strings is refused here, so only SET records its value.
        if (!dumpSettings().contains(setting) || setting == "STANDARD_CONFORMING_STRINGS")
            return false;
        out.kind = StatementKind::Setting;
        // The third argument is always replayed as true, keeping the setting local to the
        // transaction whatever the dump wrote.
        out.replay = "SELECT pg_catalog.set_config(" + name->raw.toByteArray() + ", " + value->raw.toByteArray()
                     + ", true)";
        return true;
    }
    return false;
}

bool transactionControl(Reader& r)
{
    // Only the first words are read, so for example "BEGIN ISOLATION LEVEL ..." is reported as
    // Transaction without the rest being checked.
    if (r.word("BEGIN") || r.word("COMMIT") || r.word("END") || r.word("ABORT"))
        return true;
    if (r.word("START"))
        return r.word("TRANSACTION");
    if (r.word("ROLLBACK")) {
        // ROLLBACK TO SAVEPOINT goes back inside the transaction: refused.
        if (!r.word("WORK"))
            r.word("TRANSACTION");
        return !r.isWord("TO");
    }
    return false;
}

} // namespace

CheckedStatement checkStatement(QByteArrayView statement, bool standardStrings)
{
    CheckedStatement out;
    if (statement.startsWith('\\')) {
        // Of the SQL shell's commands, only those that guard its own replay.
        const QList<QByteArray> words = statement.toByteArray().simplified().split(' ');
        if (words.size() == 2 && (words[0] == "\\restrict" || words[0] == "\\unrestrict"))
            out.kind = StatementKind::ShellCommand;
        return out;
    }
    Tokens tokens;
    // A statement that fails to tokenize, or holds only spaces and comments, keeps the default
    // result.
    if (!tokenize(statement, standardStrings, tokens) || tokens.empty())
        return out;
    Reader r(tokens);
    {
        // A separate reader, so `r` still starts at the first token for the checks below.
        Reader control(tokens);
        if (transactionControl(control)) {
            out.kind = StatementKind::Transaction;
            return out;
        }
    }
    bool ok = false;
    StatementKind kind = StatementKind::Refused;
    if (r.word("INSERT")) {
        ok = insertStatement(r, out.rows);
        kind = StatementKind::Insert;
    } else if (r.word("COPY")) {
        ok = copyStatement(r);
        kind = StatementKind::CopyData;
    } else if (r.word("DELETE")) {
        ok = deleteStatement(r);
        kind = StatementKind::Delete;
    } else if (r.word("DROP")) {
        ok = dropStatement(r);
        kind = StatementKind::Definition;
    } else if (r.word("CREATE")) {
        kind = StatementKind::Definition;
        if (r.word("TABLE")) {
            ok = createTable(r, tokens);
            // Reported only for a CREATE TABLE that is accepted.
            out.createsTable = ok;
        }
        else if (r.word("SEQUENCE"))
            ok = createSequence(r, tokens);
        else {
            r.word("UNIQUE");
            // Any other CREATE form also lands here; createIndex refuses it unless INDEX comes
            // next.
            ok = createIndex(r, tokens);
        }
    } else if (r.word("ALTER")) {
        kind = StatementKind::Definition;
        if (r.word("TABLE"))
            ok = alterTable(r, tokens);
        else if (r.word("SEQUENCE"))
            ok = alterSequence(r, tokens);
    } else if (r.word("SET")) {
        ok = setStatement(r, out);
        kind = StatementKind::Setting;
    } else if (r.word("SELECT")) {
        ok = selectStatement(r, out);
        // selectStatement sets Setval or Setting itself.
        kind = out.kind;
    }
    out.kind = ok ? kind : StatementKind::Refused;
    // A refused statement carries no partial result. For example, a SET with a wrong
    // client_encoding has already filled `replay`, and that is cleared here.
    if (!ok) {
        out.rows = 0;
        out.replay.clear();
        out.standardStrings.reset();
    }
    return out;
}

} // namespace quendal::db::dump
