#include "engine/results/StepSupport.h"

#include "engine/results/CalcLog.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"

#include <QDate>

#include <cmath>

namespace quendal::results {

StepProgress::StepProgress(const QString& caption, int maximum, const QString& text)
    : m_progress(ui::prompts().progress())
    , m_maximum(maximum)
    , m_stride(std::max(1, maximum / 100))
{
    m_progress->begin(caption, maximum, text);
}

StepProgress::~StepProgress()
{
    end();
}

void StepProgress::step()
{
    ++m_position;
    if (m_position - m_shown >= m_stride || m_position >= m_maximum) {
        m_shown = m_position;
        m_progress->setPosition(m_position);
    }
}

void StepProgress::end()
{
    if (m_progress)
        m_progress->end();
    m_progress.reset();
}

QStringList plantsToRebuild(const std::set<QString>& found, const CodeList& selection)
{
    QStringList plants;
    for (const QString& plant : found)
        if (selection.isEmpty() || selection.contains(plant))
            plants.append(plant);
    return plants;
}

bool rebuildPlant(db::Connection& connection, CalcLogSection& log, const QString& table, const QString& plant,
                  const std::function<void()>& clear, const std::function<void()>& write)
{
    db::Transaction transaction(connection);
    try {
        clear();
    } catch (const db::DbError& e) {
        transaction.rollback();
        log.add(errorLine(QStringLiteral("Erreur lors de la suppression dans ") + table, {plant}, e.message()));
        return false;
    }
    write();
    transaction.commit();
    return true;
}

QString errorLine(const QString& what, const QStringList& key, const QString& message)
{
    return QStringLiteral("%1 (%2) [%3]").arg(what, key.join(QStringLiteral(", ")), message);
}

std::function<void(const db::RejectedRow&)> logRejects(CalcLogSection& log, const QString& table,
                                                       const QList<int>& keyColumns)
{
    return [&log, table, keyColumns](const db::RejectedRow& row) {
        QStringList key;
        for (int column : keyColumns) {
            const QString value = row.values.value(column).toString();
            const QDateTime dt = QDateTime::fromString(value.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            key.append(dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : value);
        }
        log.add(errorLine(QStringLiteral("Erreur lors de l'insertion dans ") + table, key, row.message));
    };
}

void DailyFlows::read(db::Connection& connection, const CodeList& plants, const QStringList& locations,
                      const QDateTime& debut, const QDateTime& fin)
{
    // One row per point location and timestamp: the campaign flow first, then
    // the point code so that the choice never depends on the server's mood.
    QString sql = QStringLiteral(
        "SELECT DISTINCT ON (B.CODE_OUVRAGE,B.PMO_LOC_GLOBALE,A.DATE_MESURE) "
        "B.CODE_OUVRAGE,B.PMO_LOC_GLOBALE,A.DATE_MESURE,A.VALEUR "
        "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.QUALIF <> '2') "
        "AND (A.CODE_PARAM = '1552') AND (A.CODE_REM NOT IN ('0','5')) AND (A.FINALITE IN ('11','1')) "
        "AND (A.F_ANALYSEE = '23') AND (B.PMO_LOC_GLOBALE = ANY(:LOCS)) "
        "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
        "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3')");
    if (!plants.isEmpty())
        sql += QStringLiteral(" AND (B.CODE_OUVRAGE = ANY(:STEPS))");
    sql += QStringLiteral(" ORDER BY B.CODE_OUVRAGE,B.PMO_LOC_GLOBALE,A.DATE_MESURE,"
                          "TO_NUMBER(A.FINALITE,'00') DESC,A.CODE_PTM");
    db::Query q(connection, sql);
    q.bind(QStringLiteral("LOCS"), QVariant(locations));
    q.bind(QStringLiteral("DEBUT"), debut);
    q.bind(QStringLiteral("FIN"), fin);
    if (!plants.isEmpty())
        q.bind(QStringLiteral("STEPS"), codesParam(plants));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString key = q["CODE_OUVRAGE"].toString() + QLatin1Char('\n') + q["PMO_LOC_GLOBALE"].toString();
        m_flows[key].emplace(timeKey(q["DATE_MESURE"].toDateTime()), q["VALEUR"].toDouble());
    }
}

double DailyFlows::at(const QString& plant, const QString& location, const QDateTime& day) const
{
    const auto it = m_flows.constFind(plant + QLatin1Char('\n') + location);
    if (it == m_flows.constEnd())
        return 0;
    const auto f = it->find(timeKey(day));
    return f == it->end() ? 0 : f->second;
}

double DailyFlows::sumDays(const QString& plant, const QString& location, const QDateTime& first,
                           const QDateTime& last) const
{
    const auto it = m_flows.constFind(plant + QLatin1Char('\n') + location);
    if (it == m_flows.constEnd())
        return 0;
    // Only the timestamps one whole number of days after `first` are days of
    // the walk (flows stored at another time of day are not).
    constexpr qint64 day = 24LL * 3600 * 1000;
    const qint64 from = timeKey(first);
    double total = 0;
    for (auto f = it->lower_bound(from), end = it->upper_bound(timeKey(last)); f != end; ++f)
        if ((f->first - from) % day == 0)
            total += f->second;
    return total;
}

bool isOverseas(const QString& dep)
{
    return dep == QLatin1String("971") || dep == QLatin1String("972") || dep == QLatin1String("973")
        || dep == QLatin1String("974");
}

double roundHalfEven(double x)
{
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

int daysInYear(int year)
{
    return QDate::isLeapYear(year) ? 366 : 365;
}

bool monthInSeason(int month, int firstMonth, int lastMonth)
{
    if (firstMonth < 1 || firstMonth > 12 || lastMonth < 1 || lastMonth > 12)
        return false;
    if (firstMonth <= lastMonth)
        return firstMonth <= month && month <= lastMonth;
    return month >= firstMonth || month <= lastMonth;
}

} // namespace quendal::results
