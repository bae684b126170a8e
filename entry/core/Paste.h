#pragma once

// Measurements pasted from a spreadsheet: tab-separated text, either a
// block of the month written from a cell, or a series of "date <tab>
// value" lines spread over the months. Numbers are read with a comma or a
// point, thousands separated by blanks (plain, U+00A0, U+202F) or not;
// dates the French way (15/03/2024, a time may follow).

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendal::entry {

class MonthModel;

enum class PasteMode {
    Replace,  // a pasted field overwrites the cell
    Complete, // a pasted field fills only an empty cell
};

inline const QString kNothingToPaste = QStringLiteral("Il n'y a rien à coller dans le presse-papier !");
inline const QString kReplaceOrComplete = QStringLiteral("Remplacer ou compléter les données sur la période ");
// "%d ligne(s)..." with the number of series lines left out.
inline const QString kLinesNotPasted = QStringLiteral("%1 ligne(s) du presse-papier non collée(s).");

// True when the clipboard holds something else than blanks.
bool hasPasteData(const QString& text);

// The lines of a clipboard text (CR LF, LF or CR), without the empty line
// that a final line break leaves.
QStringList pasteLines(const QString& text);

// Writes one pasted field into a cell. A number (replace, or an empty cell
// in complete mode) becomes the value and the cell's record its defaults,
// the loaded fraction kept; a field that is not a number empties the cell
// (its record unchanged), except a filled cell in complete mode, left
// alone.
void writePastedField(MonthModel& model, int day, int col, const QString& field, PasteMode mode);

// A block of lines from cell (`day`, `col`): line k fills day `day` + k,
// field n column `col` + n; what falls past the month's last day or the
// last column is left out. Returns the number of fields written.
int pasteBlock(MonthModel& model, int day, int col, const QString& text, PasteMode mode);

// A date field of a series line: "d/M/yyyy" with an optional time
// ("H:mm" or "H:mm:ss"); invalid when it is not one.
QDate readSeriesDate(const QString& field);

struct SeriesLine {
    QDate date;
    QString value;
};

struct SeriesPlan {
    QList<SeriesLine> lines; // in the clipboard's order
    int skipped = 0;         // lines left out
    // The months the lines fall in, in the order they first appear.
    QList<std::pair<int, int>> months() const;
};

// The lines of a year series: a line with more than two fields, whose first
// field is no date, or whose year `yearOffered` refuses, is left out.
SeriesPlan parseSeries(const QString& text, const std::function<bool(int year)>& yearOffered);

} // namespace quendal::entry
