#pragma once

// What the user chose in the export window, and what follows from it: the
// period, the kind of data (the plants' own data of some finalities, their
// collection systems' data), the scenario version, the author; the names of
// the files of a document.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace quendal::sandre {

// The first and last day of the exported period.
struct ExportPeriod {
    QDate start;
    QDate end;
    bool operator==(const ExportPeriod&) const = default;
};

// The year the window opens on: this year from April on, the previous year
// in January, February and March.
int defaultExportYear(const QDate& today);
// A whole year (month index 0, "Tous") or one month (index 1 to 12).
ExportPeriod periodOfYearMonth(int year, int monthIndex);
// Two dates in either order.
ExportPeriod periodOfDates(const QDate& a, const QDate& b);

struct ExportChoice {
    ExportPeriod period;
    bool stations = true;          // "Stations"
    bool autosurveillance = true;  // "Autosurveillance": finalities other than "11"
    bool rsde = false;             // "RSDE": finality "11"
    bool networks = false;         // "Systèmes de collecte"
    int version = 3;               // scenario 3 or 4
    QString author;                // the emitter's contact person
    QDate today;                   // the day of the export (date of the file)

    // A kind of data is chosen: "Stations" with at least one finality, or
    // "Systèmes de collecte".
    bool typeChosen() const { return (stations && (autosurveillance || rsde)) || networks; }
    // The plants' own data is exported: "Stations" is checked. Without
    // "Autosurveillance" that is the micropollutant campaign's data (with
    // no finality at all, beside "Systèmes de collecte").
    bool exportsPlants() const { return stations; }
    // "AS" ("Stations" with "Autosurveillance"), "RSDE" ("Stations" without
    // it) or "SCL" (no "Stations") at the end of the document's name.
    QString typeSuffix() const;
    // The condition on the finality of a plant's rows, appended to a
    // statement: empty with both finalities, "<> '11'" on `column` with
    // "Autosurveillance" alone, else "= '11'".
    QString plantFinalityCondition(const QString& column) const;
    // Bounds of the statements: the first day at 00:00, and the day after
    // the last at 00:00 (excluded), so that the whole last day counts.
    QDateTime from() const;
    QDateTime until() const;
    // "3" or "4".
    QString versionText() const { return version == 4 ? QStringLiteral("4") : QStringLiteral("3"); }
};

// "DDMMYYYY".
QString fileDate(const QDate& date);
// The name of a document's files without folder nor extension:
// SIRET-start-end[-plant]; the plant code with the characters a file name
// cannot hold replaced.
QString documentStem(const QString& siret, const ExportPeriod& period, const QString& plant);
// The exchange document "<stem><suffix>.xml" in `exportFolder` and its log
// "Export_<stem>.log" in `logFolder` (both ending with "/").
QString documentPath(const QString& exportFolder, const QString& stem, const QString& suffix);
QString logPath(const QString& logFolder, const QString& stem);

} // namespace quendal::sandre
