#include "shell/core/OwedRecalculations.h"

#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"

namespace quendal {

namespace {

const QString kSection = QStringLiteral("RECALCUL");

std::optional<OwedRecalculation> parse(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return std::nullopt;
    OwedRecalculation owed;
    owed.first = QDate::fromString(parts[0], Qt::ISODate);
    owed.last = QDate::fromString(parts[1], Qt::ISODate);
    if (!owed.first.isValid() || !owed.last.isValid())
        return std::nullopt;
    const QString what = parts.value(2);
    owed.regulatoryPoints = what.contains(QLatin1Char('P'));
    owed.regulatoryPointsRes = what.contains(QLatin1Char('R'));
    return owed;
}

} // namespace

std::optional<OwedRecalculation> owedRecalculation(const QString& plant)
{
    const QString path = globals()._Ini;
    if (path.isEmpty() || plant.isEmpty())
        return std::nullopt;
    return parse(IniFile(path).readString(kSection, plant));
}

void oweRecalculation(const QString& plant, const OwedRecalculation& owed)
{
    OwedRecalculation all = owed;
    if (const std::optional<OwedRecalculation> before = owedRecalculation(plant)) {
        all.first = std::min(all.first, before->first);
        all.last = std::max(all.last, before->last);
        all.regulatoryPoints = all.regulatoryPoints || before->regulatoryPoints;
        all.regulatoryPointsRes = all.regulatoryPointsRes || before->regulatoryPointsRes;
    }
    QString what;
    if (all.regulatoryPoints)
        what += QLatin1Char('P');
    if (all.regulatoryPointsRes)
        what += QLatin1Char('R');
    IniFile(globals()._Ini)
        .writeString(kSection, plant,
                     all.first.toString(Qt::ISODate) + QLatin1Char(';') + all.last.toString(Qt::ISODate)
                         + QLatin1Char(';') + what);
}

void clearOwedRecalculation(const QString& plant)
{
    if (globals()._Ini.isEmpty())
        return;
    IniFile(globals()._Ini).deleteKey(kSection, plant);
}

QStringList plantsOwedRecalculation()
{
    if (globals()._Ini.isEmpty())
        return {};
    return IniFile(globals()._Ini).keys(kSection);
}

} // namespace quendal
