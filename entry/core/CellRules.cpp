/*
 * Applies the rules that run when the user leaves a cell of the monthly grid, changing values and
 * records in the model in place and gathering the notices into an ExitOutcome for the caller to
 * show. leaveCell runs a fixed order of steps: restore defaults on an emptied cell, then the
 * remark "4" and "10" rules, then the micropollutant limit, then the coded-parameter ranges, and
 * last the per-parameter derivations and consistency checks of derivedAndChecks. Checks read other
 * cells of the same day through dayValue, which treats a missing column, an empty cell and -1
 * alike. arrowTarget is separate and pure.
 */
#include "entry/core/CellRules.h"

#include "entry/core/MonthModel.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QtGlobal>

#include <cmath>
#include <optional>

namespace quendal::entry {

namespace {

using ui::MessageKind;

// The value of a parameter in the day row: nothing when the point has no
// column for it, the cell is empty or holds -1 (the "not given" mark).
std::optional<double> dayValue(const MonthModel& m, int day, const char* code)
{
    // When the point has no column for the code, col is -1 and the result is nothing, before any
    // cell is read.
    const int col = m.columnOf(QString::fromLatin1(code));
    if (col < 0)
        return std::nullopt;
    const std::optional<double>& v = m.value(day, col);
    if (!v || *v == -1)
        return std::nullopt;
    return v;
}

// A value of the M file is converted by its coefficient.
std::optional<double> converted(std::optional<double> v, bool fileM, double divisor)
{
    // Values are divided by the given coefficient only when the point's file is "M"; otherwise
    // they pass unchanged.
    if (v && fileM)
        *v /= divisor;
    return v;
}

void warn(ExitOutcome& out, const QString& text)
{
    // Every warning also returns the focus to the cell.
    out.notices.append({MessageKind::Warning, text});
    out.focusBack = true;
}

// A coded parameter holds a whole number of a range: the value is cut to
// its whole part; out of the range the cell is emptied.
void wholeNumberIn(MonthModel& m, int day, int col, int low, int high, const QString& text, ExitOutcome& out)
{
    const std::optional<double> v = m.value(day, col);
    if (!v)
        return;
    // The whole part is cut toward zero: 21.4 becomes 21, which is above 20 for the first coded
    // parameter, so the cell is first set to 21 and then emptied with an information notice.
    const double whole = std::trunc(*v);
    m.setValue(day, col, whole);
    if (whole < low || whole > high) {
        out.notices.append({MessageKind::Information, text});
        m.setValue(day, col, std::nullopt);
        out.focusBack = true;
    }
}

void derivedAndChecks(MonthModel& m, int day, const QString& param, bool fileM, ExitOutcome& out)
{
    // has() tests whether the point has the column, not whether the day holds a value.
    const auto has = [&](const char* code) { return m.columnOf(QString::fromLatin1(code)) >= 0; };
    const auto is = [&](std::initializer_list<const char*> codes) {
        for (const char* c : codes)
            if (param == QLatin1String(c))
                return true;
        return false;
    };

    // Editing any of the three parts recomputes 1551. Without a 1551 column nothing is derived or
    // checked here. Example with a file other than M: ntk 10, no2 1 and no3 empty give 11.000.
    if (is({"1319", "1339", "1340"})) {
        if (!has("1551"))
            return;
        const std::optional<double> ntk = dayValue(m, day, "1319");
        const std::optional<double> no2 = converted(dayValue(m, day, "1339"), fileM, 3.285);
        const std::optional<double> no3 = converted(dayValue(m, day, "1340"), fileM, 4.427);
        const int ngl = m.columnOf(QStringLiteral("1551"));
        // A part that is empty, -1 or not positive is left out of the sum. When ntk itself is
        // empty or not positive, 1551 is emptied even if the other parts hold values.
        if (ntk && *ntk > 0) {
            double total = *ntk;
            if (no2 && *no2 > 0)
                total += *no2;
            if (no3 && *no3 > 0)
                total += *no3;
            m.setValue(day, ngl, Arrondi(total, 3));
        } else {
            m.setValue(day, ngl, std::nullopt);
        }
        const std::optional<double> nglValue = dayValue(m, day, "1551");
        if (nglValue && ntk && *nglValue < *ntk)
            warn(out, texts::kNglNtk);
        return;
    }
    if (is({"1302"})) {
        // The raw cell is read here, so -1 counts as a value and warns. The bounds are strict: 2
        // and 12.3 themselves warn.
        const std::optional<double> ph = m.value(day, m.columnOf(param));
        if (ph && !(*ph > 2 && *ph < 12.3))
            warn(out, texts::kPh);
        return;
    }
    if (is({"1313", "1314"})) {
        const std::optional<double> dco = dayValue(m, day, "1314");
        const std::optional<double> dbo = dayValue(m, day, "1313");
        // Equal values warn, since dco must be strictly greater than dbo.
        if (dco && dbo && !(*dco > *dbo))
            warn(out, texts::kDcoDbo);
        return;
    }
    if (is({"1335", "1551"})) {
        const std::optional<double> ntk = dayValue(m, day, "1319");
        const std::optional<double> nh4 = converted(dayValue(m, day, "1335"), fileM, 1.288);
        const std::optional<double> ngl = dayValue(m, day, "1551");
        // nh4 is converted by its coefficient for file M before it is compared with ntk.
        if (ntk && nh4 && *ntk < *nh4)
            warn(out, texts::kNtkNh4);
        if (ngl && ntk && *ngl < *ntk)
            warn(out, texts::kNglNtk);
        return;
    }
    if (is({"1433", "1350"})) {
        const std::optional<double> po4 = converted(dayValue(m, day, "1433"), fileM, 3.066);
        const std::optional<double> pt = dayValue(m, day, "1350");
        if (po4 && pt && *pt < *po4)
            warn(out, texts::kPtPo4);
        return;
    }
    // 1039 is derived as (2 * b + a) / 3 only when both parts hold values: b = 3 and a = 6 give
    // 4.000. Otherwise 1039 keeps what it had.
    if (is({"1095", "1096"})) {
        if (!has("1039"))
            return;
        const std::optional<double> a = dayValue(m, day, "1096");
        const std::optional<double> b = dayValue(m, day, "1095");
        if (a && b)
            m.setValue(day, m.columnOf(QStringLiteral("1039")), Arrondi((2 * *b + *a) / 3, 3));
    }
}

} // namespace

ExitOutcome leaveCell(MonthModel& m, int day, int col, const QString& file)
{
    ExitOutcome out;
    // Leaving a position outside the grid changes nothing and returns no notice.
    if (!m.isCell(day, col))
        return out;
    const QString param = m.column(col).code;
    // The remark is read again at each step, because restoreDefaults can change the record.
    const auto remark = [&] { return m.record(day, col).CODE_REM; };
    // Whether the cell is "not measured" is taken before the defaults are restored, so remarks "0"
    // and "5" keep their metadata on an emptied cell.
    const bool notMeasured = [&] {
        const QString r = remark();
        return r == QLatin1String("0") || r == QLatin1String("5");
    }();

    // An emptied cell loses its metadata, unless it says "not measured".
    if (m.isEmpty(day, col) && !notMeasured)
        m.restoreDefaults(day, col);

    // Presence or absence: 1 or 2.
    if (remark() == QLatin1String("4")) {
        // An empty cell reads as 0, so under remark "4" it too raises the notice; its value stays
        // empty.
        const double rounded = Arrondi(m.value(day, col).value_or(0), 0);
        if (rounded != 1 && rounded != 2) {
            out.notices.append({MessageKind::Information, texts::kPresenceAbsence});
            m.setValue(day, col, std::nullopt);
            out.focusBack = true;
        }
    }

    // Below the quantification limit: the value is the limit.
    if (remark() == QLatin1String("10")) {
        // The cell's value rounded to three decimals becomes LQANA; an empty cell gives a limit of
        // 0. The record is written only when it differs, which avoids a needless change
        // notification.
        const double limit = Arrondi(m.value(day, col).value_or(0), 3);
        if (m.record(day, col).LQANA != limit) {
            _T_MESURES_STEP r = m.record(day, col);
            r.LQANA = limit;
            m.setRecord(day, col, r);
        }
    }

    // A micropollutant value without limit gives its own. An empty cell
    // gives none: a limit of 0 would stay when a value is typed later.
    if (m.record(day, col).FINALITE == kFinaliteRSDE && !m.record(day, col).LQANA && m.value(day, col)) {
        _T_MESURES_STEP r = m.record(day, col);
        r.LQANA = *m.value(day, col);
        m.setRecord(day, col, r);
    }

    // The two coded parameters are restricted to whole numbers, 0 to 20 and 1 to 9.
    if (param == QLatin1String("1000"))
        wholeNumberIn(m, day, col, 0, 20, texts::kIbgn, out);
    else if (param == QLatin1String("1425"))
        wholeNumberIn(m, day, col, 1, 9, texts::kMeteo, out);

    // Only file "M" turns on the coefficient conversions.
    derivedAndChecks(m, day, param, file == QLatin1String("M"), out);
    return out;
}

// Days count from 1 and columns from 0. Each edge wraps: Left from column 0 goes to columns - 1,
// and Down from day 30 of a 30-day month goes to day 1.
std::pair<int, int> arrowTarget(int key, int day, int col, int days, int columns)
{
    switch (key) {
    case Qt::Key_Left: return {day, col > 0 ? col - 1 : columns - 1};
    case Qt::Key_Right: return {day, col < columns - 1 ? col + 1 : 0};
    case Qt::Key_Up: return {day > 1 ? day - 1 : days, col};
    case Qt::Key_Down: return {day < days ? day + 1 : 1, col};
    default: return {day, col};
    }
}

} // namespace quendal::entry
