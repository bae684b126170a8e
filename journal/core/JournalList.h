#pragma once

// What every journal window shares, without its window: the list above the
// entry, filtered by a year and ordered, with its caption; and the changes
// the window made, for the work it runs when it closes.
//
// The list's statement is the window's base statement (`Query`), the
// window's own further conditions, the bounds of the selected year (bound
// as values, never written into the text) and the window's order
// (`OrderBy`): setting it again brings the default order back after a sort
// by a title click.

#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace quendal::journal {

// How the year of a row is stored: a timestamp (the year's bounds are 1
// January and 31 December at midnight) or a year number.
enum class YearColumn { Timestamp, Number };

class JournalList {
public:
    JournalList() = default;
    // `query`: the base statement with its ":NAME" parameters, given in
    // `params`; `yearColumn`: the column the year filter bounds ("A.DATE_DEBUT").
    JournalList(QString query, QString orderBy, db::Params params, QString yearColumn, YearColumn kind);

    const QString& Query() const { return m_query; }
    const QString& OrderBy() const { return m_orderBy; }

    // The years offered, newest first, each once; no year is selected
    // afterwards.
    void setYears(const QList<int>& years);
    const QList<int>& years() const { return m_years; }
    bool offers(int year) const { return m_years.contains(year); }

    // The year selected; nothing means every year.
    std::optional<int> selectedYear() const { return m_selected; }
    // Selects a year offered (a year not offered selects none).
    void selectYear(std::optional<int> year);

    // The list's statement: Query, `extra` as it stands, the bounds of the
    // selected year, OrderBy.
    QString sql(const QString& extra = {}) const;
    // Its parameters: the base ones and the year's bounds.
    db::Params params() const;

    // The year a window opens on: the newest year offered. A journal that
    // holds no year yet offers `start` (the year the plant card shows) alone
    // and opens on it, rather than on no year at all. Without `start`, an
    // empty journal opens on none.
    void openOn(std::optional<int> start);

    // After a save, the years refilled: when a year was selected before and
    // is still offered, the saved entry's year is selected; otherwise none.
    void afterSave(std::optional<int> before, int savedYear);
    // After a deletion, the years refilled: the year selected before when it
    // is still offered, otherwise none.
    void afterDelete(std::optional<int> before);

private:
    QString m_query;
    QString m_orderBy;
    db::Params m_params;
    QString m_yearColumn;
    YearColumn m_kind = YearColumn::Timestamp;
    QList<int> m_years;
    std::optional<int> m_selected;
};

// The years the statement `sql` gives in its column `column`, in its order
// (the years a window offers).
QList<int> readYearList(db::Connection& connection, const QString& sql, const db::Params& params,
                        const QString& column);

// A caption with the number of rows listed: "<title> (0 Enregistrement)",
// "(1 Enregistrement)", "(2 Enregistrements)"...: the singular below two.
QString countCaption(const QString& title, int count, const QString& singular, const QString& plural);
// The same counting "Enregistrement(s)".
QString recordCaption(const QString& title, int count);

// The days (or years) a window changed since it opened; read once, when it
// closes, for the work it runs then.
class ChangeSpan {
public:
    void widen(const QDate& day);
    // A year as its 31 December.
    void widenYear(int year) { widen(QDate(year, 12, 31)); }
    bool modified() const { return m_first.isValid(); }
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    int firstYear() const { return m_first.year(); }
    int lastYear() const { return m_last.year(); }

private:
    QDate m_first;
    QDate m_last;
};

} // namespace quendal::journal
