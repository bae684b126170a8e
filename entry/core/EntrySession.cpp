/*
 * Drives one entry window: holds the month model of the selected measurement point, the years and
 * points offered, whether there are unsaved edits, and the span of dates saved so far. The plant
 * constructor and the network factory both go through the private constructor, set m_work and the
 * caption, and only then call open(), which needs m_work. Switching point, year or month saves
 * pending edits first and refuses the switch if that save fails. pasteSeries writes several months
 * in one transaction. close() saves or asks, then runs the computations once over the saved span.
 */
#include "entry/core/EntrySession.h"

#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/RegulatoryPoints.h"
#include "engine/results/CalculGlobal.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "toolkit/core/FrenchFormat.h"

#include <algorithm>
#include <exception>

namespace quendal::entry {

namespace {

// Grows [first, last] to cover [from, to]; an absent bound leaves its side unchanged. With first =
// 5 March and from = 1 March, first becomes 1 March.
void widen(std::optional<QDate>& first, std::optional<QDate>& last, const std::optional<QDate>& from,
           const std::optional<QDate>& to)
{
    if (from && (!first || *from < *first))
        first = from;
    if (to && (!last || *to > *last))
        last = to;
}

// A Yes answer means replace; any other answer means complete.
PasteMode askMode()
{
    ui::Question q;
    q.text = kReplaceOrComplete;
    return ui::prompts().ask(q) == ui::Answer::Yes ? PasteMode::Replace : PasteMode::Complete;
}

void warnUser(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

} // namespace

EntryComputations& plantEntryComputations()
{
    // A function-local static built once; every caller gets the same instance by reference.
    static EntryComputations computations{
        [](const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to) {
            formulas::PtPhysique_To_PtLogique_Reglementaire(results::CodeList{step}, finalite, 0, 0, from, to, true);
        },
        [](const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to) {
            results::CalculGlobal(results::CodeList{step}, {}, finalite, from, to, true, true);
        },
    };
    return computations;
}

EntryComputations& networkEntryComputations()
{
    // The plant's collection system, its regulatory points of every formula
    // over the span, then its days; the messages shown.
    static EntryComputations computations{
        [](const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to) {
            // The network set has no calculGlobal, so close() runs only this computation for a
            // network grid.
            formulas::PtPhysique_To_PtLogique_ReglementaireRes(results::CodeList{step}, finalite, 0, 0, from, to, true,
                                                               true);
        },
        {},
    };
    return computations;
}

bool EntrySession::recalcSetting()
{
    // With no ini path, recalculation is on. Otherwise only the exact text "TRUE" under
    // DEBUG/RECALCAS turns it on, and an absent key defaults to it.
    const QString& ini = globals()._Ini;
    if (ini.isEmpty())
        return true;
    return IniFile(ini).readString(QStringLiteral("DEBUG"), QStringLiteral("RECALCAS"), QStringLiteral("TRUE")) ==
           QLatin1String("TRUE");
}

EntrySession::EntrySession(db::Connection& connection, const QString& step, int annee, const QString& finalite,
                           bool recalc, EntryComputations computations, const QDate& today)
    : EntrySession(connection, GridKind::Plant, step, finalite, recalc, std::move(computations))
{
    // m_work is set before open(), which reads m_work.code.
    m_work = Work::plant(step);
    m_caption = QStringLiteral("Saisie des mesures pour la station %1 - %2 %3")
                    .arg(step, plantName(connection, step),
                         finalite == kFinaliteAS ? QStringLiteral("(AS)") : QStringLiteral("(Micro)"));
    open(annee, today);
}

std::unique_ptr<EntrySession> EntrySession::network(db::Connection& connection, const QString& step, int annee,
                                                    bool recalc, EntryComputations computations, const QDate& today)
{
    std::unique_ptr<EntrySession> s(
        new EntrySession(connection, GridKind::Network, step, kFinaliteAS, recalc, std::move(computations)));
    const CollectionSystem system = collectionSystemOf(connection, step);
    s->m_work = Work::collectionSystem(system.code);
    s->m_caption =
        QStringLiteral("Saisie des mesures pour le système de collecte %1 - %2").arg(system.code, system.libelle);
    s->open(annee, today);
    return s;
}

EntrySession::EntrySession(db::Connection& connection, GridKind kind, const QString& step, const QString& finalite,
                           bool recalc, EntryComputations computations)
    : m_connection(connection)
    , m_kind(kind)
    , m_step(step)
    , m_finalite(finalite)
    , m_recalc(recalc)
    , m_computations(std::move(computations))
{
}

void EntrySession::open(int annee, const QDate& today)
{
    m_organisations = plantOrganisations(m_connection, m_step);
    // A plant without collection system has no point to show.
    if (!m_work.code.isEmpty()) {
        // Years and points come from the database only when the work has a code. Otherwise ten
        // years around today are offered (2019 to 2029 in 2024), and with no points changePoint
        // reads point 0.
        m_years = offeredYears(m_connection, m_work, m_finalite, today);
        m_points = physicalPoints(m_connection, m_work);
    } else {
        for (int y = today.year() - 5; y <= today.year() + 5; ++y)
            m_years.append(y);
    }

    // An annee of 0 means today's year and leaves the year unlocked. A given year is added in
    // order if it is not offered.
    const int year = annee != 0 ? annee : today.year();
    if (!m_years.contains(year)) {
        m_years.append(year);
        std::sort(m_years.begin(), m_years.end());
    }
    m_yearLocked = annee != 0;

    // The change hook is attached before the first load. m_modified is then cleared, so whatever
    // that load may have marked as changed does not count as a user edit.
    m_model.onChange = [this](int day, int col) { cellEdited(day, col); };
    m_pointIndex = 0;
    changePoint();
    load(year, today.month());
    m_modified = false;
}

void EntrySession::changePoint()
{
    // An index outside the list reads point 0.
    const int codePtm = m_pointIndex >= 0 && m_pointIndex < m_points.size() ? m_points[m_pointIndex].codePtm : 0;
    m_point = readPointSetup(m_connection, codePtm, m_kind);
    m_model.setColumns(m_point.columns);
}

void EntrySession::load(int y, int mo)
{
    // On success, the view is told through reloaded and then the rows without a column are warned
    // one box at a time. On failure the model is reset to the kind's defaults and marked loaded,
    // the view is told, and the error is rethrown.
    QList<HiddenRow> hidden;
    try {
        hidden = loadMonth(m_connection, m_model, m_point, m_finalite, m_organisations, y, mo);
    } catch (...) {
        // Nothing half loaded stays: the month shows empty, and only what
        // is typed in it would be written.
        m_model.reset(y, mo,
                      m_kind == GridKind::Network
                          ? PointDefaults::ofNetwork(m_point.fraction, m_point.support, m_organisations)
                          : PointDefaults::of(m_finalite, m_point.fraction, m_point.support, m_organisations));
        m_model.markLoaded();
        if (reloaded)
            reloaded();
        throw;
    }
    if (reloaded)
        reloaded();
    showHiddenRows(hidden);
}

void EntrySession::showHiddenRows(const QList<HiddenRow>& hidden)
{
    for (const HiddenRow& row : hidden)
        warnUser(row.message);
}

void EntrySession::cellEdited(int day, int col)
{
    // Every edit marks the session modified and widens the min and max date range to the day's
    // date when the date is valid.
    m_modified = true;
    const QDate date = m_model.dateOf(day);
    if (date.isValid()) {
        if (date < m_minDate)
            m_minDate = date;
        if (date > m_maxDate)
            m_maxDate = date;
    }
    if (cellChanged)
        cellChanged(day, col);
}

bool EntrySession::saveMonths(const QList<MonthToSave>& months)
{
    QString failure;
    try {
        // Success widens the saved span used by close() and clears both flags. A failure keeps
        // them, shows the message and returns false, leaving the edits in the model.
        const SaveSummary summary = entry::saveMonths(m_connection, months);
        widen(m_savedFirst, m_savedLast, summary.first, summary.last);
        m_modified = false;
        m_saveFailed = false;
        return true;
    } catch (const db::DbError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    warnUser(kSaveError.arg(failure));
    return false;
}

bool EntrySession::save()
{
    return saveMonths({{m_point.codePtm, &m_model}});
}

bool EntrySession::selectPoint(int index)
{
    // Choosing the current point or an index outside the list does nothing and counts as success.
    if (index == m_pointIndex || index < 0 || index >= m_points.size())
        return true;
    // A failed save keeps the current point, and false tells the caller to undo the selection.
    if (m_modified && !save())
        return false;
    m_pointIndex = index;
    const int y = m_model.year();
    const int mo = m_model.month();
    changePoint();
    // The new point is loaded at the same year and month.
    load(y, mo);
    return true;
}

bool EntrySession::selectYear(int year)
{
    if (year == m_model.year())
        return true;
    if (m_modified && !save())
        return false;
    load(year, m_model.month());
    return true;
}

bool EntrySession::selectMonth(int month)
{
    if (month == m_model.month())
        return true;
    if (m_modified && !save())
        return false;
    load(m_model.year(), month);
    return true;
}

void EntrySession::typeCell(int day, int col, const QString& text)
{
    if (!m_model.isCell(day, col))
        return;
    // Blank or whitespace-only input empties the cell.
    const QString t = text.trimmed();
    m_model.setValue(day, col, t.isEmpty() ? std::nullopt : readDecimal(t));
}

bool EntrySession::leaveCell(int day, int col)
{
    // Each notice is shown with a beep, in the order the rules produced them. The returned flag
    // asks the caller to give the cell the focus again.
    const ExitOutcome outcome = entry::leaveCell(m_model, day, col, m_point.file);
    for (const Notice& notice : outcome.notices) {
        ui::prompts().beep();
        ui::prompts().message(notice.kind, notice.text);
    }
    return outcome.focusBack;
}

void EntrySession::applyMetadata(int day, int col, const MetadataResult& result)
{
    if (!m_model.isCell(day, col))
        return;
    // The dialog's record is taken, but the cell keeps its own VALEUR and OF_ANALYSEE. The value
    // is replaced only when the dialog returned one.
    _T_MESURES_STEP r = result.record;
    r.VALEUR = m_model.record(day, col).VALEUR;
    r.OF_ANALYSEE = m_model.record(day, col).OF_ANALYSEE;
    m_model.setRecord(day, col, r);
    if (result.value)
        m_model.setValue(day, col, result.value);
    // Accepting the dialog counts as a change of the cell.
    cellEdited(day, col);
}

bool EntrySession::pasteBlock(int day, int col, const QString& clipboard)
{
    // An empty clipboard warns and returns before asking for the mode.
    if (!hasPasteData(clipboard)) {
        warnUser(kNothingToPaste);
        return false;
    }
    const PasteMode mode = askMode();
    // The session is marked modified before the paste, whatever it ends up changing.
    m_modified = true;
    entry::pasteBlock(m_model, day, col, clipboard, mode);
    return true;
}

bool EntrySession::hasFlowColumn() const
{
    return m_model.columnOf(flowParameter()) >= 0;
}

bool EntrySession::hasRainfallColumn() const
{
    return m_model.columnOf(QStringLiteral("1553")) >= 0;
}

QString EntrySession::flowParameter() const
{
    // A network grid uses parameter 1552; a plant grid takes its flow parameter from the point's
    // file.
    return m_kind == GridKind::Network ? QStringLiteral("1552") : entry::flowParameter(m_point.file);
}

bool EntrySession::flowSeriesOffered() const
{
    // A plant always offers the series when the column exists; a network offers it only when the
    // year is not locked.
    return hasFlowColumn() && (m_kind == GridKind::Plant || !m_yearLocked);
}

bool EntrySession::rainfallSeriesOffered() const
{
    return hasRainfallColumn() && (m_kind == GridKind::Plant || !m_yearLocked);
}

void EntrySession::pasteSeries(const QString& param, const QString& clipboard)
{
    // The session is marked modified even when it returns early below.
    m_modified = true;
    const int col = m_model.columnOf(param);
    if (col < 0) {
        warnUser(QStringLiteral("Le paramètre %1 n'est pas dans la liste à mesurer !").arg(param));
        return;
    }
    if (!hasPasteData(clipboard)) {
        warnUser(kNothingToPaste);
        return;
    }
    const PasteMode mode = askMode();
    const SeriesPlan plan = parseSeries(clipboard, [this](int year) { return m_years.contains(year); });

    // The month shown is saved as it stands with the months of the series,
    // all in one transaction; it changes only once that has committed. The
    // rows the months read have no column for are pointed out once the
    // transaction is over: no box is shown while it holds their rows.
    MonthModel shown = m_model;
    // The copy has no hook, so writing into it does not mark the session or notify the view.
    shown.onChange = nullptr;
    std::optional<QDate> first;
    std::optional<QDate> last;
    QString failure;
    QList<HiddenRow> hidden;
    try {
        db::Transaction transaction(m_connection);
        // One scratch model, with the point's columns, is reloaded for each month of the series
        // other than the one shown.
        MonthModel scratch;
        scratch.setColumns(m_point.columns);
        for (const auto& [year, month] : plan.months()) {
            MonthModel* target = &shown;
            // The month shown is written into its copy, so the live model stays as it was until
            // the commit succeeds.
            if (year != shown.year() || month != shown.month()) {
                hidden += loadMonth(m_connection, scratch, m_point, m_finalite, m_organisations, year, month);
                target = &scratch;
            }
            for (const SeriesLine& line : plan.lines)
                if (line.date.year() == year && line.date.month() == month)
                    writePastedField(*target, line.date.day(), col, line.value, mode);
            if (target == &scratch) {
                const SaveSummary s = entry::saveMonths(m_connection, {{m_point.codePtm, &scratch}});
                widen(first, last, s.first, s.last);
            }
        }
        // The shown month is saved last, inside the same transaction as the other months.
        const SaveSummary s = entry::saveMonths(m_connection, {{m_point.codePtm, &shown}});
        widen(first, last, s.first, s.last);
        transaction.commit();
    } catch (const db::DbError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Rows without a column are shown whether or not the transaction committed.
    showHiddenRows(hidden);
    if (!failure.isEmpty()) {
        warnUser(kSaveError.arg(failure));
        return;
    }
    // Only after a commit: the saved span grows, both flags clear and the shown month is reloaded
    // from the database.
    widen(m_savedFirst, m_savedLast, first, last);
    m_modified = false;
    m_saveFailed = false;
    load(shown.year(), shown.month());
    // Lines of the series that were not pasted are reported after the reload.
    if (plan.skipped > 0)
        ui::prompts().message(ui::MessageKind::Information, kLinesNotPasted.arg(plan.skipped));
}

bool EntrySession::close()
{
    // After a failed save, closing asks whether to leave without saving instead of trying again. A
    // first failure sets m_saveFailed and keeps the window open, so the next close asks.
    if (m_modified) {
        if (m_saveFailed) {
            if (!ui::prompts().confirm(kQuitWithoutSaving))
                return false;
        } else if (!save()) {
            m_saveFailed = true;
            return false;
        }
    }
    // The computations run only when recalculation is on and something was saved during the
    // session.
    if (m_recalc && m_savedFirst && m_savedLast) {
        const QDateTime from = db::naiveDateTime(*m_savedFirst);
        const QDateTime to = db::naiveDateTime(*m_savedLast);
        // Run once: when a computation fails, the next close leaves.
        m_savedFirst.reset();
        m_savedLast.reset();
        // Each computation is optional; an empty one is skipped.
        if (m_computations.regulatoryPoints)
            m_computations.regulatoryPoints(m_step, m_finalite, from, to);
        if (m_computations.calculGlobal)
            m_computations.calculGlobal(m_step, m_finalite, from, to);
    }
    return true;
}

} // namespace quendal::entry
