#pragma once

// Lexical helpers over SQL text: named parameters and statement splitting.
// Both skip what lies inside string literals ('...', E'...', $tag$...$tag$),
// quoted identifiers ("...") and comments (-- and /* */).

#include <QString>
#include <QStringList>

namespace quendal::db {

// A statement whose ":NAME" parameters were replaced by "$1", "$2", ...
// A name used several times is one parameter. Names are compared without
// regard to case and kept in upper case. "::type" casts are not parameters.
struct ParsedSql {
    QString text;          // with $n placeholders
    QStringList names;     // upper-cased, names[i] is $ (i + 1)
};

ParsedSql parseNamedParameters(const QString& sql);

// Splits a script into its statements at the semicolons that end them.
// Statements are trimmed; empty ones (and those holding only comments) are
// dropped. The terminating semicolon is not part of a statement.
QStringList splitStatements(const QString& script);

// The key of a parameter value: its name in capitals, without its colon.
QString parameterKey(const QString& name);

// A quoted SQL identifier: "name" with inner double quotes doubled.
QString quoteIdentifier(const QString& name);

} // namespace quendal::db
