#pragma once

// The rules of the small period dialogs: the special-case periods of a
// plant's local obligations, the period of a purge or a report, and the pair
// of years of a copy.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The twelve month names, January first.
const QStringList& monthNames();

// Why the special-case periods cannot be kept, and the field to go back to.
struct SpecialCaseRefusal {
    QString message;
    bool secondCase = false; // focus on the start of case 2, else of case 1
};

// Checks the special-case periods, each month a list index from 0 (January)
// to 11 (December), -1 for none. Case 1 must have a period, case 2 may have
// none; a period lies within the year (start not after end), is never the
// whole year, and the two share no month. Nothing when they are valid.
std::optional<SpecialCaseRefusal> checkSpecialCases(int s1, int e1, int s2, int e2);

// How many of the plant's stored local obligations of the year use special
// case 1 or 2 (`which`): a case in use cannot be cleared.
int specialCaseUses(db::Connection& c, const QString& step, int year, int which);

// The period dialog's opening period: today .. the same day of the next
// month (the month's last day when it is shorter).
std::pair<QDate, QDate> defaultPeriod(const QDate& today);
// The period in order: a reversed period is turned round.
std::pair<QDate, QDate> orderedPeriod(const QDate& from, const QDate& to);

// Why a pair of years cannot be a copy's source and target, or nothing.
std::optional<QString> checkYearPair(int from, int to);

} // namespace quendal::plant
