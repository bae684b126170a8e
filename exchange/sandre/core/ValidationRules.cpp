/*
 * Turns the output of the local rule sheets into a report and its verdict, and builds the texts of
 * parser and schema faults. normaliseSheetOutput and ruleReportText shape the sheets' output.
 * textLines and ruleCode then cut the report into lines and codes, which ruleVerdict looks up in
 * L_REGLES_METIER; ruleVerdictMessage words the result. fileLines, elementColumn and elementFault
 * read the checked file back to find where a faulty element's start tag begins.
 */
#include "exchange/sandre/core/ValidationRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QRegularExpression>

namespace quendal::sandre {

QString trimControls(const QString& text)
{
    // Example: "\t ab \n" gives first 2 and last 3, so the result is "ab". An empty or all-blank
    // text ends with first past last, and mid of length 0 gives an empty string.
    qsizetype first = 0;
    qsizetype last = text.size() - 1;
    while (first <= last && text.at(first).unicode() <= 32)
        ++first;
    while (last >= first && text.at(last).unicode() <= 32)
        --last;
    return text.mid(first, last - first + 1);
}

QStringList textLines(const QString& text)
{
    // Static so that it is built once. CR LF is listed first so that it counts as one break, not
    // two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(breaks);
    // Only one trailing empty piece is dropped: "a\n\n" gives "a" and "".
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString normaliseSheetOutput(const QString& output)
{
    QString text = output;
    // Existing CR LF become spaces before "#" becomes CR LF, so only the "#" breaks survive.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('#'), QStringLiteral("\r\n"));
    // Replacement runs left to right without overlap: 42 spaces become 2 spaces, while a run of 20
    // stays as it is.
    text.replace(QString(21, QLatin1Char(' ')), QStringLiteral(" "));
    return text;
}

QString ruleReportText(const QString& transform1, const QString& transform2)
{
    // The inner trims leave the joining CR LF as the only break between the outputs. The outer
    // trim drops it when one output is empty, so "x" and "" give "x".
    QString text = trimControls(trimControls(transform1) + QStringLiteral("\r\n") + trimControls(transform2));
    // Runs left to right without overlap, like the 21-space replacement of each sheet's output.
    text.replace(QString(17, QLatin1Char(' ')), QStringLiteral(" "));
    return text;
}

QString ruleCode(const QString& line)
{
    const qsizetype slash = line.indexOf(QLatin1Char('/'));
    // "E12/texte" gives "E12". A line without "/" is looked up with an empty code.
    return slash < 0 ? QString() : line.left(slash);
}

RuleVerdict ruleVerdict(db::Connection& connection, const QString& report)
{
    RuleVerdict verdict;
    for (const QString& raw : textLines(report)) {
        RuleLine line;
        line.text = trimControls(raw);
        // Notice lines skip the database lookup.
        if (line.text.startsWith(QLatin1Char('A'))) {
            line.blocking = false;
        } else {
            db::Query q(connection, QStringLiteral("SELECT BLOQUANT FROM L_REGLES_METIER WHERE (CODE_ERR = :CODE_ERR)"));
            q.bind(QStringLiteral("CODE_ERR"), ruleCode(line.text));
            q.open();
            q.first();
            // A code that is missing from the table, or a BLOQUANT other than exactly "N"
            // (case-sensitive), makes the line blocking.
            const QString bloquant = q.isEmpty() ? QString() : q.field(QStringLiteral("BLOQUANT")).toString();
            line.blocking = bloquant != QLatin1String("N");
        }
        // Once a line blocks, the verdict stays blocking. An empty report has no lines, does not
        // block, and so offers forcing.
        verdict.blocking = verdict.blocking || line.blocking;
        verdict.lines.append(line);
    }
    return verdict;
}

QString ruleVerdictMessage(const RuleVerdict& verdict, const QString& file)
{
    return verdict.blocking
        ? QStringLiteral("Le fichier %1 contient au moins une erreur bloquante (Lignes en rouge).").arg(file)
        : QStringLiteral("Le fichier %1 ne contient que des erreurs non bloquantes.").arg(file);
}

QString parserErrorText(const ParserFault& fault)
{
    return QStringList{fault.reason, QStringLiteral("Code d'erreur : %1").arg(fault.code),
                       QStringLiteral("Ligne      : %1").arg(fault.line),
                       QStringLiteral("Colonne    : %1").arg(fault.column),
                       QStringLiteral("Contenu    : %1").arg(fault.content)}
        .join(QStringLiteral("\r\n"));
}

QStringList fileLines(const QString& path, int first, int last)
{
    QStringList lines;
    QFile file(path);
    // A `last` below 1, or a file that cannot be opened, gives no lines.
    if (last < 1 || !file.open(QIODevice::ReadOnly))
        return lines;
    // Lines before `first` are read and dropped. Reading stops at the end of the file, so fewer
    // lines than asked can come back; a `first` above `last` gives none.
    for (int number = 1; number <= last && !file.atEnd(); ++number) {
        QByteArray text = file.readLine();
        if (number < first)
            continue;
        // Drops every trailing CR and LF, so CR LF and LF endings read the same. The text is
        // decoded as UTF-8.
        while (text.endsWith('\n') || text.endsWith('\r'))
            text.chop(1);
        lines.append(QString::fromUtf8(text));
    }
    return lines;
}

QString fileLine(const QString& path, int line)
{
    // value(0) gives an empty string when the file has no such line.
    return line > 0 ? fileLines(path, line, line).value(0) : QString();
}

int elementColumn(const QString& lineText, const QString& element)
{
    if (element.isEmpty())
        return 0;
    const QString tag = QLatin1Char('<') + element;
    // "<Code" matches only when followed by the end of the line, a blank, ">" or "/", so it never
    // matches "<CodeX". The first match wins: "  <A>" gives column 3.
    for (qsizetype at = lineText.indexOf(tag); at >= 0; at = lineText.indexOf(tag, at + 1)) {
        const qsizetype after = at + tag.size();
        if (after == lineText.size() || lineText.at(after).isSpace() || lineText.at(after) == QLatin1Char('>')
            || lineText.at(after) == QLatin1Char('/'))
            return int(at + 1);
    }
    return 0;
}

ParserFault elementFault(const QString& path, int line, const QString& element)
{
    ParserFault fault;
    fault.line = line;
    const int first = std::max(1, line - 100);
    const QStringList lines = fileLines(path, first, line);
    // Fewer lines than asked means the file ended before `line`. The fault then keeps the line,
    // column 0 and no content.
    if (line < 1 || lines.size() != line - first + 1)
        return fault;
    fault.content = lines.last();
    // Searching backward from the faulting line makes the nearest start tag win.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (const int column = elementColumn(lines[i], element)) {
            fault.line = first + int(i);
            fault.column = column;
            fault.content = lines[i];
            break;
        }
    }
    return fault;
}

} // namespace quendal::sandre
