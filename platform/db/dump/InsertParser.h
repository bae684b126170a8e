#pragma once

// Single-row inserts turned into COPY rows, so that a restore streams the
// rows of a table instead of running one statement per row.

#include <QByteArray>
#include <QByteArrayView>

namespace quendal::db::dump {

class InsertParser {
public:
    explicit InsertParser(bool standardStrings) : m_standardStrings(standardStrings) {}
    void setStandardStrings(bool on) { m_standardStrings = on; }

    // Reads "INSERT INTO table(columns) VALUES (literals)" whose values are
    // plain literals (quoted texts, numbers, NULL, TRUE, FALSE): `head` gets
    // "table(columns)" as written, `row` the values as a line of COPY text.
    // False for any other statement.
    bool parse(const QByteArray& statement, QByteArrayView& head, QByteArray& row);

private:
    void skipSpaces();
    bool spaces();
    bool expect(char c);
    bool keyword(const char* word);
    bool name();
    bool qualifiedName();
    bool columnList();
    bool quoted(QByteArray& row, bool escapes);
    bool number(QByteArray& row);
    bool literal(QByteArray& row);

    bool m_standardStrings;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
};

} // namespace quendal::db::dump
