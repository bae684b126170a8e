/*
 * Holds the pieces of a journal list's statement and its year selection, and builds the final SQL
 * text and bound parameters from them. setYears() fills the offered years and clears the
 * selection. openOn(), afterSave(), afterDelete() or selectYear() then choose the year that sql()
 * and params() bound. ChangeSpan collects the earliest and latest changed day.
 */
#include "journal/core/JournalList.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <utility>

namespace quendal::journal {

JournalList::JournalList(QString query, QString orderBy, db::Params params, QString yearColumn, YearColumn kind)
    : m_query(std::move(query))
    , m_orderBy(std::move(orderBy))
    , m_params(std::move(params))
    , m_yearColumn(std::move(yearColumn))
    , m_kind(kind)
{
}

void JournalList::setYears(const QList<int>& years)
{
    // Duplicates are dropped but the first order is kept; for example, [2024, 2023, 2024] becomes
    // [2024, 2023].
    m_years.clear();
    for (int y : years)
        if (!m_years.contains(y))
            m_years.append(y);
    m_selected.reset();
}

void JournalList::selectYear(std::optional<int> year)
{
    // A nullopt or a year not offered clears the selection, so the list shows every year.
    m_selected = year && m_years.contains(*year) ? year : std::nullopt;
}

QString JournalList::sql(const QString& extra) const
{
    QString text = m_query + extra;
    if (m_selected)
        text += QStringLiteral(" AND (%1 BETWEEN :DEBUT AND :FIN) ").arg(m_yearColumn);
    else
        text += QLatin1Char(' ');
    return text + m_orderBy;
}

db::Params JournalList::params() const
{
    db::Params p = m_params;
    if (m_selected) {
        const int y = *m_selected;
        // Timestamp years bind their first and last day at midnight; Number years bind the year
        // itself as both bounds.
        if (m_kind == YearColumn::Timestamp) {
            p.insert(QStringLiteral("DEBUT"), db::naiveDateTime(QDate(y, 1, 1)));
            p.insert(QStringLiteral("FIN"), db::naiveDateTime(QDate(y, 12, 31)));
        } else {
            p.insert(QStringLiteral("DEBUT"), y);
            p.insert(QStringLiteral("FIN"), y);
        }
    }
    return p;
}

void JournalList::openOn(std::optional<int> start)
{
    // `start` is offered only when the journal has no year at all, and it is not added next to
    // existing years.
    if (start && m_years.isEmpty())
        m_years.append(*start);
    if (!m_years.isEmpty())
        m_selected = m_years.first();
    else
        m_selected.reset();
}

void JournalList::afterSave(std::optional<int> before, int savedYear)
{
    // The saved year is selected only if it is offered, because selectYear() clears an unknown
    // year.
    if (before && m_years.contains(*before))
        selectYear(savedYear);
    else
        m_selected.reset();
}

void JournalList::afterDelete(std::optional<int> before)
{
    selectYear(before);
}

QList<int> readYearList(db::Connection& connection, const QString& sql, const db::Params& params,
                        const QString& column)
{
    db::Query q(connection, sql);
    q.bind(params);
    q.open();
    QList<int> years;
    for (q.first(); !q.eof(); q.next())
        years.append(q[column].toInt());
    return years;
}

QString recordCaption(const QString& title, int count)
{
    return countCaption(title, count, QStringLiteral("Enregistrement"), QStringLiteral("Enregistrements"));
}

QString countCaption(const QString& title, int count, const QString& singular, const QString& plural)
{
    // Counts below two take the singular, so 0 and 1 both read "Enregistrement".
    return QStringLiteral("%1 (%2 %3)").arg(title).arg(count).arg(count < 2 ? singular : plural);
}

void ChangeSpan::widen(const QDate& day)
{
    // An invalid day is ignored; the first valid day sets both bounds.
    if (!day.isValid())
        return;
    if (!m_first.isValid() || day < m_first)
        m_first = day;
    if (!m_last.isValid() || day > m_last)
        m_last = day;
}

} // namespace quendal::journal
