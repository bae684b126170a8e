#pragma once

// The texts of the local check of an exchange file: the output of the rule
// sheets made into a report, the report's verdict (which line blocks, and
// whether the file may be forced through), and the parser's error text.

#include <QList>
#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

// The text with its leading and trailing characters of code 32 or less
// removed.
QString trimControls(const QString& text);

// The lines of a text, split at CR LF, CR or LF; a final line break adds no
// line and an empty text has none.
QStringList textLines(const QString& text);

// One rule sheet's output normalised: each CR LF becomes a space, each "#"
// a line break (CR LF), and each run of 21 spaces one space.
QString normaliseSheetOutput(const QString& output);

// The report of the two normalised outputs: each trimmed, joined by one
// CR LF, the whole trimmed, then each run of 17 spaces made one space.
QString ruleReportText(const QString& transform1, const QString& transform2);

// One reported line and whether it blocks.
struct RuleLine {
    QString text; // trimmed
    bool blocking = true;
};

struct RuleVerdict {
    QList<RuleLine> lines;
    bool blocking = false; // at least one line blocks
    bool forcingOffered() const { return !blocking; }
};

// The code a report line is looked up with: its text before the first "/",
// empty when it holds none.
QString ruleCode(const QString& line);

// The verdict of a report: a line starting with "A" is a notice that never
// blocks; any other line blocks unless L_REGLES_METIER gives its code a
// BLOQUANT of exactly "N" (one lookup per line). Raises DbError.
RuleVerdict ruleVerdict(db::Connection& connection, const QString& report);

// The sentence under the report; `file` as given (the full path).
QString ruleVerdictMessage(const RuleVerdict& verdict, const QString& file);

// A fault of the parser or of the schema, as the error window shows it.
struct ParserFault {
    QString reason;
    int code = 0;
    int line = 0;
    int column = 0;
    QString content; // the text of the line in fault
};

// Five lines separated by CR LF: the reason, "Code d'erreur : ",
// "Ligne      : ", "Colonne    : ", "Contenu    : ".
QString parserErrorText(const ParserFault& fault);

// The text of line `line` (from 1) of a file, read back without its line
// break; empty when there is no such line.
QString fileLine(const QString& path, int line);
// Lines `first` to `last` (from 1) of a file, as many as there are.
QStringList fileLines(const QString& path, int first, int last);

// The column (from 1) where the start tag of `element` begins in a line,
// 0 when it is not found there.
int elementColumn(const QString& lineText, const QString& element);

// The fault of an element found not valid at `line` of a file (libxml2
// counts an element from the end of its start tag): line, column and text
// of the line where that start tag begins, looked for up to 100 lines
// back; the line itself, column 0, when it is not found.
ParserFault elementFault(const QString& path, int line, const QString& element);

} // namespace quendal::sandre
