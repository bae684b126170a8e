/*
 * Holds the state of an open plant card apart from its window. The free functions map pages to
 * editions, captions, function keys and refreshers, and choose the year selected when the card
 * opens. CardState records edits that the computation reads as a pending recalculation over a
 * widening span of dates. It runs that recalculation before a tab or year change, before the
 * consultation window and on close, then marks and re-reads the tabs through the CardHost. A
 * recalculation that fails for good on closing, or during an owed run at opening, is logged and
 * stored as owed to the plant.
 */
#include "plant/core/CardState.h"

#include "engine/formulas/RegulatoryPoints.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "platform/db/Error.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "toolkit/core/TextFile.h"

#include <QObject>

#include <exception>

namespace quendal::plant {

// Conformity outside balance days and surprise inspections exist only outside the vantorel
// edition, measurement entry only inside it, and S6 only with its switch. Any other index from 0
// to PageCount - 1 is shown in every edition.
bool pageInEdition(int page, const CardEdition& edition)
{
    switch (page) {
    case PageConformite2:
    case PageMesureI: return !edition.vantorel;
    case PageMesure: return edition.vantorel;
    case PageTBS6: return edition.tbs6;
    default: return page >= 0 && page < PageCount;
    }
}

// The key shown in a caption shifts by one in the vantorel edition, because page 4 is absent
// there; it matches pageForKey. "&&" shows a single ampersand in a Qt tab caption.
QString pageCaption(int page, const CardEdition& edition)
{
    switch (page) {
    case PageGeneral: return QStringLiteral("Général (F1)");
    case PageValeurObligation: return QStringLiteral("Obligations locales && Dimensions (F2)");
    case PagePointMesure: return QStringLiteral("Points de mesure (F3)");
    case PageConformite: return QStringLiteral("Conformité (F4)");
    case PageConformite2: return QStringLiteral("Conformité hors bilan régl. (F5)");
    case PageSIA:
        return edition.vantorel ? QStringLiteral("Indicateurs annuels (F5)") : QStringLiteral("Indicateurs annuels (F6)");
    case PageReut:
        return edition.vantorel ? QStringLiteral("Indicateurs REUT (F6)") : QStringLiteral("Indicateurs REUT (F7)");
    case PageMesure:
        return edition.vantorel ? QStringLiteral("Saisie des mesures (F7)") : QStringLiteral("Saisie des mesures (F8)");
    case PageMesureI: return QStringLiteral("Saisie ctrles inopinés (F8)");
    case PageTBS6: return QStringLiteral("Indicateurs S6 (F8)");
    default: return QString();
    }
}

// F5 to F7 move with the edition because page 4 exists only outside vantorel. In the vantorel
// edition, F8 selects S6 only when tbs6 is on, else no page.
int pageForKey(int key, const CardEdition& edition)
{
    switch (key) {
    case Qt::Key_F1: return PageGeneral;
    case Qt::Key_F2: return PageValeurObligation;
    case Qt::Key_F3: return PagePointMesure;
    case Qt::Key_F4: return PageConformite;
    case Qt::Key_F5: return edition.vantorel ? PageSIA : PageConformite2;
    case Qt::Key_F6: return edition.vantorel ? PageReut : PageSIA;
    case Qt::Key_F7: return edition.vantorel ? PageMesure : PageReut;
    case Qt::Key_F8:
        if (!edition.vantorel)
            return PageMesureI;
        return edition.tbs6 ? PageTBS6 : -1;
    default: return -1;
    }
}

// Pages 1 to 6 use the refresher with their own number; surprise inspections (page 8) use 7 and S6
// (page 9) uses 8. General, entry and out-of-range pages get 0, which runRefresher ignores.
int refresherOfPage(int page)
{
    switch (page) {
    case PageValeurObligation: return 1;
    case PagePointMesure: return 2;
    case PageConformite: return 3;
    case PageConformite2: return 4;
    case PageSIA: return 5;
    case PageReut: return 6;
    case PageMesureI: return 7;
    case PageTBS6: return 8;
    default: return 0;
    }
}

bool refreshedOnEveryShowing(int page)
{
    return page == PagePointMesure || page == PageMesureI || page == PageTBS6;
}

// Example: on 2024-10-03 the target is 2024 and on 2024-03-15 it is 2023. `found > 0` rejects both
// a missing year (-1) and entry 0. With only "Toutes" listed the result is 0.
int defaultYearIndex(const QStringList& entries, const QDate& today)
{
    const int target = today.month() >= 9 ? today.year() : today.year() - 1;
    const int found = entries.indexOf(QString::number(target));
    if (found > 0)
        return found;
    return entries.size() > 1 ? 1 : 0;
}

// Indices below 1 cover both "Toutes" (0) and no selection (-1); a text that is not a number also
// gives -1.
int yearOfSelection(int index, const QString& text)
{
    if (index < 1)
        return -1;
    bool ok = false;
    const int year = text.toInt(&ok);
    return ok ? year : -1;
}

// Built once as a function-local static and handed out by reference, so registering the
// collection-system computation changes it for later cards. The constructor's default argument
// copies it by value, so a card built before registration keeps an empty middle entry.
CardComputations& cardComputations()
{
    static CardComputations computations{
        [](const QString& step, const QDateTime& from, const QDateTime& to) {
            formulas::PtPhysique_To_PtLogique_Reglementaire(results::CodeList{step}, QString(), 0, 0, from, to, false);
        },
        {},
        [](const QString& step, const QDateTime& from, const QDateTime& to) {
            return results::CalculGlobal(results::CodeList{step}, {}, QString(), from, to, false, true);
        },
    };
    return computations;
}

// Only a reference to the host is stored, so the host must outlive the state.
CardState::CardState(const QString& step, bool admin, CardHost& host, CardComputations computations)
    : m_step(step)
    , m_admin(admin)
    , m_host(host)
    , m_computations(std::move(computations))
{
    reset();
}

// Indices 0, 2 and 7 stay unmarked: refresher 0 does not exist, and points (2) and surprise
// inspections (7) are read on every showing regardless of a mark.
void CardState::reset()
{
    RefreshOnglet.fill(false);
    for (int n : {1, 3, 4, 5, 6, 8})
        RefreshOnglet[n] = true;
    DoCalc = DoCalcPtStep = DoCalcPtRes = false;
    // The empty span has its first day after its last day, so the first widen with valid dates
    // replaces both ends.
    MinDateCalcul = emptySpanFirst();
    MaxDateCalcul = emptySpanLast();
}

// Example: from the empty span, widen(2023-03-01, 2023-03-31) sets both ends; widen(2023-02-10,
// 2023-03-05) then moves only the first day to 2023-02-10. An invalid date leaves its end alone,
// but DoCalc is set even then.
void CardState::widen(const QDate& first, const QDate& last)
{
    DoCalc = true;
    if (first.isValid() && first < MinDateCalcul)
        MinDateCalcul = first;
    if (last.isValid() && last > MaxDateCalcul)
        MaxDateCalcul = last;
}

// Widens to the full 1950..2100 range, the same two dates as the empty span but in reverse order.
void CardState::FieldsChange()
{
    widen(QDate(1950, 1, 1), QDate(2100, 12, 31));
}

// Only one of the two point flags is set; the full-range widen then marks the whole recalculation.
void CardState::physicalPointDeleted(bool collectionSystem)
{
    if (collectionSystem)
        DoCalcPtRes = true;
    else
        DoCalcPtStep = true;
    FieldsChange();
}

// The administration decision is saved in every mode, before the mode check and outside the try,
// so an exception from it reaches the caller. m_saveFailed is cleared only by a successful
// administrator save.
bool CardState::SaveToDataBase()
{
    m_host.saveAdministrationDecision();
    if (!m_admin)
        return true;
    QString failure;
    try {
        m_host.saveGeneral();
        m_saveFailed = false;
        return true;
    } catch (const db::DbError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    m_host.saveFailed(QStringLiteral("Erreur d'enregistrement (%1)").arg(failure));
    return false;
}

// The result reports only the save: it is true even when recompute was cut short and kept the
// flags.
bool CardState::DoRecalcul()
{
    if (!SaveToDataBase())
        return false;
    // A run cut short keeps the flags: the next change or the close runs it
    // again.
    recompute();
    return true;
}

// Runs in order: plant points, collection-system points, then the global computation, each only
// when set. The flags are cleared last, so an exception from any of them, or a cut-short global
// run, leaves the flags and the span in place.
bool CardState::recompute()
{
    const QDateTime from = db::naiveDateTime(MinDateCalcul);
    const QDateTime to = db::naiveDateTime(MaxDateCalcul);
    if (DoCalcPtStep && m_computations.regulatoryPoints)
        m_computations.regulatoryPoints(m_step, from, to);
    if (DoCalcPtRes && m_computations.regulatoryPointsRes)
        m_computations.regulatoryPointsRes(m_step, from, to);
    if (m_computations.calculGlobal && !m_computations.calculGlobal(m_step, from, to))
        return false;
    DoCalc = DoCalcPtStep = DoCalcPtRes = false;
    return true;
}

// The mark is cleared only after the host refresh returns, so a refresh that raises stays marked
// for the next showing.
void CardState::runRefresher(int refresher)
{
    if (refresher < 1 || refresher > 8)
        return;
    m_host.refresh(refresher);
    RefreshOnglet[refresher] = false;
}

// The pending recalculation runs before any tab is read, so the refreshed tab shows recomputed
// data. Example: showing page 5 while RefreshOnglet[5] is false reads nothing, but page 2 is
// always read.
void CardState::ClasseurChange(int page)
{
    m_host.cancelInspectionEdit();
    if (DoCalc)
        DoRecalcul();
    const int refresher = refresherOfPage(page);
    if (refresher == 0)
        return;
    if (refreshedOnEveryShowing(page) || RefreshOnglet[refresher])
        runRefresher(refresher);
}

// The decision of the year shown until now is saved before the marks are reset and AnneeCourante
// changes.
void CardState::AnneeStationChange(int index, const QString& text, int page)
{
    m_host.cancelInspectionEdit();
    m_host.saveAdministrationDecision();
    if (DoCalc)
        DoRecalcul();
    for (int n : {1, 3, 4, 5, 6, 8})
        RefreshOnglet[n] = true;
    // The page shown is read at once (its refresher clears its own mark);
    // the points tab and the two without refresher wait for their showing.
    if (page != PagePointMesure)
        runRefresher(refresherOfPage(page));
    AnneeCourante = yearOfSelection(index, text);
}

// When a recalculation is pending, DoRecalcul saves first, so either way the stored data is
// current before the consultation window opens.
bool CardState::beforeConsultation()
{
    return DoCalc ? DoRecalcul() : SaveToDataBase();
}

void CardState::afterConsultation(bool recalcul, int page)
{
    if (!recalcul)
        return;
    // Conformity, conformity outside balance days and annual indicators are marked; ClasseurChange
    // then runs any pending recalculation and re-reads the shown page if it is one of them.
    RefreshOnglet[3] = RefreshOnglet[4] = RefreshOnglet[5] = true;
    ClasseurChange(page);
}

namespace {

// Takes the message of the two database and file error types, else the what() text; only errors
// derived from std::exception reach it.
QString failureText(const std::exception& e)
{
    if (const auto* database = dynamic_cast<const db::DbError*>(&e))
        return database->message();
    if (const auto* file = dynamic_cast<const FileError*>(&e))
        return file->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// The span reads, for example, "du 01/03/2023 au 31/03/2023". The log write and the owed mark are
// attempted independently: a FileError or DbError from one is added to the warning and does not
// stop the other. `told` receives the plant, the span and the failure as %1, %2 and %3.
void CardState::owe(const QString& failure, const QString& told)
{
    const QString span = QStringLiteral("du %1 au %2")
                             .arg(MinDateCalcul.toString(QStringLiteral("dd/MM/yyyy")),
                                  MaxDateCalcul.toString(QStringLiteral("dd/MM/yyyy")));
    QStringList unsaid;
    try {
        results::CalcLogSection log(results::SectionShape{false, 30, {}, QStringLiteral("FICHE STATION"), 28});
        log.add(QStringLiteral("Station %1 : le recalcul %2 a échoué (%3).").arg(m_step, span, failure));
        log.add(QStringLiteral("Il reste à faire : il sera repris à la prochaine ouverture de la fiche de la station "
                               "ou par le recalcul général."));
        log.close();
    } catch (const FileError& e) {
        unsaid.append(e.message());
    }
    try {
        oweRecalculation(dataConnection(), m_step,
                         OwedRecalculation{MinDateCalcul, MaxDateCalcul, DoCalcPtStep, DoCalcPtRes});
    } catch (const db::DbError& e) {
        unsaid.append(e.message());
    }
    QString text = told.arg(m_step, span, failure);
    if (!unsaid.isEmpty())
        text += QLatin1Char('\n') + unsaid.join(QLatin1Char('\n'));
    ui::prompts().message(ui::MessageKind::Warning, text);
}

// A failure to read the mark is shown and returns false; no mark returns false silently. The owed
// flags and span replace whatever this card had pending.
bool CardState::runOwedRecalculation()
{
    std::optional<OwedMark> mark;
    try {
        mark = owedMark(dataConnection(), m_step);
    } catch (const db::DbError& e) {
        ui::prompts().message(ui::MessageKind::Warning, e.message());
        return false;
    }
    if (!mark)
        return false;
    // The owed span alone: what this card marks afterwards starts afresh.
    DoCalc = true;
    DoCalcPtStep = mark->owed.regulatoryPoints;
    DoCalcPtRes = mark->owed.regulatoryPointsRes;
    MinDateCalcul = mark->owed.first;
    MaxDateCalcul = mark->owed.last;
    bool done = false;
    try {
        // A cut-short run is turned into an exception, so it takes the same owe path as a failure
        // and the mark stays.
        if (!recompute())
            throw results::CalculationCutShort();
        // Set before the mark is cleared, so a failure to clear it is only shown, not owed again.
        done = true;
        // The mark as it was read: one another workstation widened since
        // stays for the next opening.
        clearOwedRecalculation(dataConnection(), *mark);
    } catch (const std::exception& e) {
        if (!done)
            owe(failureText(e), QStringLiteral("Le recalcul de la station %1 %2, resté à faire, a encore échoué (%3). "
                                               "Il sera repris à la prochaine ouverture de la fiche."));
        else
            ui::prompts().message(ui::MessageKind::Warning, failureText(e));
    }
    // Reset after every outcome, success, owed or shown failure, so the card starts with an empty
    // span.
    DoCalc = DoCalcPtStep = DoCalcPtRes = false;
    MinDateCalcul = emptySpanFirst();
    MaxDateCalcul = emptySpanLast();
    return done;
}

// Trace: the first failed save sets m_saveFailed and returns false without asking. The next failed
// close asks kQuitCardWithoutSaving; No returns false and Yes goes on to the recalculation. A
// successful administrator save clears the mark.
bool CardState::FormClose()
{
    const bool failedBefore = m_saveFailed;
    if (!SaveToDataBase()) {
        m_saveFailed = true;
        // Told once: the card stays open for the user to put it right.
        if (!failedBefore || !ui::prompts().confirm(kQuitCardWithoutSaving))
            return false;
        // Leaving without the general tab: what other tabs and windows
        // stored is still recomputed below.
    }
    // A computation that raises on closing keeps the card open once (the
    // user sees the error); the next close computes again, and leaves
    // whatever happens: a second failure is owed to the plant.
    if (DoCalc) {
        // Its %1, %2 and %3 are filled by owe with the plant, the span and the failure text.
        const QString failedAgain = QStringLiteral(
            "Le recalcul de la station %1 %2 a de nouveau échoué (%3). Il est noté dans le journal des calculs et sera "
            "repris à la prochaine ouverture de la fiche de la station ou par le recalcul général.");
        try {
            // The first cut-short run sets m_computeFailed and keeps the card open. Any later one
            // is owed, with the text of a CalculationCutShort, and the card closes.
            if (!recompute()) {
                // Cut short: the user has been told why. As after a failure,
                // the card stays open once, then the plant keeps it owed.
                if (!m_computeFailed) {
                    m_computeFailed = true;
                    return false;
                }
                owe(failureText(results::CalculationCutShort()), failedAgain);
            }
        } catch (const std::exception& e) {
            if (!m_computeFailed) {
                m_computeFailed = true;
                // Rethrows the original exception so the caller shows it. m_computeFailed is never
                // cleared, so every later failure on this card is owed instead of raised.
                throw;
            }
            owe(failureText(e), failedAgain);
        }
    }
    return true;
}

} // namespace quendal::plant
