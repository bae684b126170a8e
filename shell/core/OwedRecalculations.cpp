#include "shell/core/OwedRecalculations.h"

#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "toolkit/core/TextFile.h"

#include <algorithm>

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
    if (globals()._Ini.isEmpty())
        return; // no INI file: nowhere to keep marks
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

QString RunOwedRecalculations::owe(const QString& plant, const OwedRecalculation& owed)
{
    if (!m_before.contains(plant))
        m_before.insert(plant, owedRecalculation(plant));
    try {
        oweRecalculation(plant, owed);
        if (!globals()._Ini.isEmpty())
            m_marked.insert(plant);
    } catch (const FileError& e) {
        return e.message();
    }
    return QString();
}

void RunOwedRecalculations::recomputed(const QString& plant, const std::optional<OwedRecalculation>& covers)
{
    m_recomputed.insert(plant);
    if (covers)
        m_covered[plant].append(*covers);
}

void RunOwedRecalculations::failed(const QString& plant)
{
    m_failed.insert(plant);
}

QStringList RunOwedRecalculations::settle()
{
    const auto covers = [](const OwedRecalculation& done, const OwedRecalculation& owed) {
        return done.first <= owed.first && owed.last <= done.last && (done.regulatoryPoints || !owed.regulatoryPoints)
            && (done.regulatoryPointsRes || !owed.regulatoryPointsRes);
    };
    QStringList errors;
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
        const QString& plant = it.key();
        if (m_failed.contains(plant) || !m_recomputed.contains(plant))
            continue;
        if (const std::optional<OwedRecalculation>& before = it.value()) {
            const QList<OwedRecalculation> done = m_covered.value(plant);
            if (std::none_of(done.cbegin(), done.cend(), [&](const OwedRecalculation& d) { return covers(d, *before); }))
                continue; // owed more than this run computed
        }
        try {
            clearOwedRecalculation(plant);
        } catch (const FileError& e) {
            errors.append(e.message());
        }
    }
    return errors;
}

} // namespace quendal
