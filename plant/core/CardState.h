#pragma once

// The state of an open plant card, without its window: the plant, the year
// shown, which tabs must be read again before they are shown, and the
// deferred recalculation.
//
// The card never recomputes while the user edits. An edit that changes data
// the computation reads marks the card (DoCalc) and widens the span of dates
// to recompute; the recomputation runs once, over that span, when the user
// changes tab or year, opens the consultation window, or closes the card.
// The span is only ever widened: a later recomputation covers at least the
// dates already covered.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace quendal::plant {

// The tabs of the card, by page index (the index the keys and refreshers use).
enum CardPageIndex : int {
    PageGeneral = 0,          // "Général (F1)"
    PageValeurObligation = 1, // dimensions and local obligations (F2)
    PagePointMesure = 2,      // measurement points (F3)
    PageConformite = 3,       // conformity (F4)
    PageConformite2 = 4,      // conformity outside balance days (sibling edition)
    PageSIA = 5,              // annual indicators
    PageReut = 6,             // reuse indicators
    PageMesure = 7,           // measurement entry (main edition)
    PageMesureI = 8,          // surprise inspections (sibling edition)
    PageTBS6 = 9,             // S6 indicators (only with the S6 switch)
    PageCount = 10,
};

// The edition the card runs in, and the build switch of the S6 tab (off in
// this build).
struct CardEdition {
    bool vantorel = true;
    bool tbs6 = false;
};

// Whether the edition shows the page at all.
bool pageInEdition(int page, const CardEdition& edition);

// The caption of a page's tab in the edition.
QString pageCaption(int page, const CardEdition& edition);

// The page a function key selects in the edition (Qt::Key_F1 ...), or -1
// when the key selects none.
int pageForKey(int key, const CardEdition& edition);

// The refresher that reads a page (1 to 8), or 0 for the pages that have
// none (general, entry).
int refresherOfPage(int page);

// True for the pages read again every time they are shown (points,
// surprise inspections, S6); the others are read only when marked.
bool refreshedOnEveryShowing(int page);

// The year list's entry to select when the card opens: the target year is
// this calendar year from September on, else the year before; when it is
// listed it is chosen, otherwise the most recent year (entry 1) when there is
// one, else "Toutes" (entry 0). `entries` are the list's texts: "Toutes" then
// the years, most recent first.
int defaultYearIndex(const QStringList& entries, const QDate& today);

// The year of a selection of the list: -1 for "Toutes" or no selection.
int yearOfSelection(int index, const QString& text);

// The computations the recalculation runs, each over one plant and a span of
// days. Unset ones are skipped.
struct CardComputations {
    // The plant's regulatory points from its physical points.
    std::function<void(const QString& step, const QDateTime& from, const QDateTime& to)> regulatoryPoints;
    // The collection system's regulatory points (its own part of the engine).
    std::function<void(const QString& step, const QDateTime& from, const QDateTime& to)> regulatoryPointsRes;
    // Everything derived for the plant, collection system included: true
    // when it reached its end (a run cut short has told the user why).
    std::function<bool(const QString& step, const QDateTime& from, const QDateTime& to)> calculGlobal;
};

// The computations of the program: the first and the last are the engine's,
// set by default; the collection-system one is registered by the program
// once that part of the engine exists.
CardComputations& cardComputations();

// What the state asks of the card it belongs to.
class CardHost {
public:
    virtual ~CardHost() = default;
    // Writes the general tab (administrator mode only; the state checks).
    // A failure raises (a db::DbError, or any std::exception with a French
    // text): nothing is written then.
    virtual void saveGeneral() = 0;
    // Saves the administration's conformity decision of the year shown
    // until now (conformity tab).
    virtual void saveAdministrationDecision() {}
    // Cancels an edit in progress on the surprise-inspection tab.
    virtual void cancelInspectionEdit() {}
    // Reads the tab of refresher 1 to 8 again (nothing when the tab is not
    // there).
    virtual void refresh(int refresher) = 0;
    // Tells the user that the save failed ("Erreur d'enregistrement (...)").
    virtual void saveFailed(const QString& message) = 0;
};

inline const QString kQuitCardWithoutSaving = QStringLiteral("Quitter sans enregistrer les modifications de la fiche ?");

class CardState {
public:
    static QDate emptySpanFirst() { return QDate(2100, 12, 31); }
    static QDate emptySpanLast() { return QDate(1950, 1, 1); }

    CardState(const QString& step, bool admin, CardHost& host, CardComputations computations = cardComputations());

    const QString& step() const { return m_step; }
    bool admin() const { return m_admin; }

    // The year shown: the selected year, -1 for "Toutes".
    int AnneeCourante = -1;
    bool DoCalc = false;
    bool DoCalcPtStep = false;
    bool DoCalcPtRes = false;
    QDate MinDateCalcul = emptySpanFirst();
    QDate MaxDateCalcul = emptySpanLast();
    // RefreshOnglet[n] for n = 1, 3, 4, 5, 6, 8 (the others unused).
    std::array<bool, 9> RefreshOnglet{};

    // The state once the card is loaded: every flagged tab marked, no
    // recalculation pending, the span empty.
    void reset();

    // Marks a recalculation over first .. last (widening the span).
    void widen(const QDate& first, const QDate& last);
    // Marks a recalculation over all dates (1950-01-01 .. 2100-12-31): the
    // change handler of the fields the computation reads.
    void FieldsChange();
    // Marks a recalculation over all dates that first recomputes the plant's
    // (or the collection system's) regulatory points: a physical point was
    // deleted with its measurements or formula references.
    void physicalPointDeleted(bool collectionSystem);

    // Saves the general tab: the administration decision first, then, in
    // administrator mode only, the plant and its discharge. False when the
    // save failed (the user was told).
    bool SaveToDataBase();
    // Saves, then runs the pending recalculation and clears the three flags.
    // False when the save failed: nothing is computed and the flags stay.
    // A computation's failure raises; a run cut short keeps the flags, as a
    // failure does, for the next change of tab or the close.
    bool DoRecalcul();

    // The page control shows `page` (a tab change, or a key).
    void ClasseurChange(int page);
    // The year list selects another entry while `page` is shown.
    void AnneeStationChange(int index, const QString& text, int page);

    // Before the consultation window: recomputes or saves. False when the
    // save failed.
    bool beforeConsultation();
    // After it: when it recomputed, the tabs showing its results are marked
    // and the page shown is read again if it needs it.
    void afterConsultation(bool recalcul, int page);

    // The card is being closed: saves, then runs the pending recalculation.
    // True when it may close. Every close tries the save again: the first
    // failure keeps the card open (the user was told); a later one asks
    // kQuitCardWithoutSaving, No keeping the card open, Yes leaving without
    // the general tab's changes but with the recalculation owed for what is
    // stored. A computation's failure raises and keeps the card open once
    // (a run cut short keeps it open too, its reason already told); the
    // next close computes again, and when that fails too the card
    // leaves all the same: the failure is written to the calculation log,
    // the recalculation stays owed to the plant (shell/core/
    // OwedRecalculations.h) for its next opening or the general
    // recalculation, and the user is told once.
    bool FormClose();

    // The card has opened with write access: runs what the plant was left
    // owed (by an earlier card or an import, on any workstation), over its
    // span, and clears the mark. A failure, or a run cut short, is written
    // to the calculation log and told; the mark then stays. True when the
    // owed recalculation was done.
    bool runOwedRecalculation();

private:
    void runRefresher(int refresher);
    // The pending computations over the span; the three flags cleared once
    // they reached their end. False when the general computation was cut
    // short (the flags then stay).
    bool recompute();
    // A recalculation of the plant failed for good: the calculation log
    // gets it, the plant keeps it owed, and `told` is shown once.
    void owe(const QString& failure, const QString& told);

    QString m_step;
    bool m_admin;
    CardHost& m_host;
    CardComputations m_computations;
    bool m_saveFailed = false;    // the save of the last close failed
    bool m_computeFailed = false; // a computation raised on closing
};

} // namespace quendal::plant
