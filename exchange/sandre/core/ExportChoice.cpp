/*
 * Derives from the user's choice the export period, the finality filter for statements, the
 * half-open datetime bounds and the names of a document's files.
 */
#include "exchange/sandre/core/ExportChoice.h"

#include "platform/db/Value.h"
#include "toolkit/core/DefaultCommonLibrary.h"

namespace quendal::sandre {

int defaultExportYear(const QDate& today)
{
    // Example: 15 March 2024 gives 2023; 1 April 2024 gives 2024.
    return today.month() <= 3 ? today.year() - 1 : today.year();
}

ExportPeriod periodOfYearMonth(int year, int monthIndex)
{
    // Any index outside 1 to 12 yields the whole year.
    if (monthIndex <= 0 || monthIndex > 12)
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    const QDate first(year, monthIndex, 1);
    // daysInMonth gives the last day, so February 2024 ends on the 29th.
    return {first, QDate(year, monthIndex, first.daysInMonth())};
}

ExportPeriod periodOfDates(const QDate& a, const QDate& b)
{
    return a <= b ? ExportPeriod{a, b} : ExportPeriod{b, a};
}

QString ExportChoice::typeSuffix() const
{
    if (!exportsPlants())
        return QStringLiteral("SCL");
    // With "Stations", "Autosurveillance" alone decides the suffix: it gives AS even when RSDE is
    // also checked.
    return autosurveillance ? QStringLiteral("AS") : QStringLiteral("RSDE");
}

QString ExportChoice::plantFinalityCondition(const QString& column) const
{
    // Both finalities need no filter; with neither, the code falls to "= '11'".
    if (autosurveillance && rsde)
        return QString();
    if (autosurveillance)
        return QStringLiteral(" AND (%1 <> '11')").arg(column);
    return QStringLiteral(" AND (%1 = '11')").arg(column);
}

QDateTime ExportChoice::from() const
{
    return db::naiveDateTime(period.start);
}

QDateTime ExportChoice::until() const
{
    // The bound is the day after the end, so a timestamp late on the last day still passes the <
    // :FIN test.
    return db::naiveDateTime(period.end.addDays(1));
}

QString fileDate(const QDate& date)
{
    return QString::asprintf("%02d%02d%04d", date.day(), date.month(), date.year());
}

QString documentStem(const QString& siret, const ExportPeriod& period, const QString& plant)
{
    QString stem = siret + QLatin1Char('-') + fileDate(period.start) + QLatin1Char('-') + fileDate(period.end);
    // An empty plant code leaves the stem as SIRET-start-end.
    if (!plant.isEmpty())
        stem += QLatin1Char('-') + ReplaceSpecialInFilename(plant);
    return stem;
}

QString documentPath(const QString& exportFolder, const QString& stem, const QString& suffix)
{
    // The folder is concatenated as is, so it must already end with a separator.
    return exportFolder + stem + suffix + QStringLiteral(".xml");
}

QString logPath(const QString& logFolder, const QString& stem)
{
    return logFolder + QStringLiteral("Export_") + stem + QStringLiteral(".log");
}

} // namespace quendal::sandre
