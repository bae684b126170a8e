/*
 * Turns clipboard text into cell writes. pasteLines splits the text into lines, and pasteBlock
 * walks them as a grid of tab-separated fields from one cell, writing each field through
 * writePastedField. parseSeries reads date and value lines into a SeriesPlan whose months() lists
 * the months those lines touch.
 */
#include "entry/core/Paste.h"

#include "entry/core/MonthModel.h"
#include "toolkit/core/FrenchFormat.h"

#include <QRegularExpression>

namespace quendal::entry {

bool hasPasteData(const QString& text)
{
    return !text.trimmed().isEmpty();
}

QStringList pasteLines(const QString& text)
{
    QString normalised = text;
    // CR LF is replaced before a lone CR; otherwise "a\r\nb" would give an empty line between a
    // and b.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // Only one trailing empty line goes: "a\nb\n" gives a and b, while "a\n\n" gives a and an
    // empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writePastedField(MonthModel& m, int day, int col, const QString& field, PasteMode mode)
{
    if (!m.isCell(day, col))
        return;
    // In complete mode a filled cell is left alone, non-number fields included, so only Replace
    // can empty a filled cell.
    const bool writable = mode == PasteMode::Replace || m.isEmpty(day, col);
    if (!writable)
        return;
    const std::optional<double> number = readDecimal(field.trimmed());
    if (number) {
        m.setValue(day, col, number);
        m.restoreDefaults(day, col);
    } else {
        m.setValue(day, col, std::nullopt);
    }
}

int pasteBlock(MonthModel& m, int day, int col, const QString& text, PasteMode mode)
{
    int written = 0;
    const QStringList lines = pasteLines(text);
    for (int k = 0; k < lines.size(); ++k) {
        const int d = day + k;
        if (d > m.days())
            break;
        const QStringList fields = lines[k].split(QLatin1Char('\t'));
        for (int n = 0; n < fields.size(); ++n) {
            const int c = col + n;
            if (c >= m.columnCount())
                break;
            writePastedField(m, d, c, fields[n], mode);
            // Counts every field that falls inside the month and the columns, including those
            // writePastedField skips (no cell, or a filled cell in complete mode).
            ++written;
        }
    }
    return written;
}

QDate readSeriesDate(const QString& field)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(field);
    if (!m.hasMatch())
        return QDate();
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return QDate();
    // Captures 4 and 5 come together, so index 5 means a time was typed: "15/03/2024 14:30" checks
    // 14, 30 and second 0. "31/02/2024" already failed at isValid.
    if (m.lastCapturedIndex() >= 5) {
        const int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        const int second = m.lastCapturedIndex() >= 6 ? m.captured(6).toInt() : 0;
        if (hour > 23 || minute > 59 || second > 59)
            return QDate();
    }
    return date;
}

QList<std::pair<int, int>> SeriesPlan::months() const
{
    QList<std::pair<int, int>> months;
    for (const SeriesLine& line : lines) {
        const std::pair<int, int> ym{line.date.year(), line.date.month()};
        if (!months.contains(ym))
            months.append(ym);
    }
    return months;
}

SeriesPlan parseSeries(const QString& text, const std::function<bool(int year)>& yearOffered)
{
    SeriesPlan plan;
    for (const QString& line : pasteLines(text)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // An empty line splits into one empty field and is skipped; a line of three or more fields
        // is skipped without its date being read.
        const QDate date = fields.size() <= 2 ? readSeriesDate(fields[0]) : QDate();
        if (!date.isValid() || (yearOffered && !yearOffered(date.year()))) {
            ++plan.skipped;
            continue;
        }
        plan.lines.append({date, fields.size() > 1 ? fields[1] : QString()});
    }
    return plan;
}

} // namespace quendal::entry
