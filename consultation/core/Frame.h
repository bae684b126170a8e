#pragma once

// The consultation window of a plant without its widgets: its ten tabs and
// their keys, the period list of its top bar, the year it opens on, the
// refresh flags of its lazy tabs, its edition and the period every tab and
// action works on.
//
// A tab is rebuilt only when it is shown and marked stale. Every rebuild of
// the visible tab (at opening, on a period change, when a date is left)
// marks all the others stale; a tab shown while stale is rebuilt; every
// recomputation marks stale the tabs that did not just rebuild.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quendal::consultation {

// The tabs, by page index.
enum Tab : int {
    TabMesures = 0,          // "Mesures brutes (F1)"
    TabBoues = 1,            // "Boues && s. prod. (F2)"
    TabCommentaires = 2,     // "Com. && Evts - Step (F3)"
    TabCommentairesRes = 3,  // "Com. && Evts - Réseau (F4)"
    TabResultats = 4,        // "Conc., rend. && flux (F5)"
    TabGraphes = 5,          // "Graphes (F6)"
    TabEditions = 6,         // "Editions (F7)"
    TabDeversementA2 = 7,    // "Dév. A2 && A5 (F8)"
    TabDeversementA1 = 8,    // "Syst. Coll. (F9)"
    TabRSDE = 9,             // "RSDE (F10)"
    TabCount = 10,
};

// The caption of a tab, a doubled "&" showing as one.
QString tabCaption(int tab);

// The tab a function key shows (Qt::Key_F1 shows tab 0 ... Qt::Key_F10 tab
// 9), -1 for any other key.
int tabForKey(int key);

// The refresh flags: one per tab that has a refresh routine, three for the
// three views of the micropollutant tab.
enum Flag : int {
    RefreshOnglet0 = 0,
    RefreshOnglet1,
    RefreshOnglet2,
    RefreshOnglet3,
    RefreshOnglet4,
    RefreshOnglet5,
    RefreshOnglet7,
    RefreshOnglet8,
    RefreshOnglet9_1,
    RefreshOnglet9_2,
    RefreshOnglet9_3,
    FlagCount,
};

// The flag of what a tab rebuilds: its own, or for the micropollutant tab
// the one of its checked view (1, 2 or 3); none for the reports tab.
std::optional<Flag> flagOfTab(int tab, int rsdeView = 1);

class RefreshFlags {
public:
    // All set: every tab is built when first shown.
    RefreshFlags() { setAll(); }

    bool isSet(Flag flag) const { return m_flags[size_t(flag)]; }
    void set(Flag flag) { m_flags[size_t(flag)] = true; }
    void clear(Flag flag) { m_flags[size_t(flag)] = false; }
    void setAll() { m_flags.fill(true); }
    // Every flag but one.
    void setAllExcept(Flag flag);
    // After the window rebuilt the visible tab, whose refresh cleared
    // `rebuilt`: every other tab is stale. Without a rebuilt flag (the
    // reports tab) every tab is.
    void afterWindowRefresh(std::optional<Flag> rebuilt);

    bool operator==(const RefreshFlags&) const = default;

private:
    std::array<bool, FlagCount> m_flags{};
};

// The entries of the period list.
inline constexpr int kPeriodToutes = 0;
inline constexpr int kPeriodDouzeMois = 1;
inline constexpr int kPeriodAnneeEnCours = 2;
inline constexpr int kPeriodPremiereAnnee = 3; // "Année %d" of the year before, then four more
inline constexpr int kPeriodPremierMois = 8;   // the current month, then the eleven before it
inline constexpr int kPeriodPersonnalisee = 20;
inline constexpr int kPeriodCount = 21;

// The 21 labels of the period list on `today`, the first one with the first
// and last day of the plant's data: "Toutes (01/01/2020 - 31/12/2024)",
// "Douze derniers mois", "Année en cours", "Année 2024" ... "Année 2020",
// "Mars 2025" ... "Avril 2024", "Personnalisée".
QStringList periodLabels(const QDate& today, const QDate& min, const QDate& max);

// The first and last day an entry puts into the date pickers on `today`;
// nothing for "Personnalisée" (the pickers keep their dates) or an index
// outside the list.
std::optional<std::pair<QDate, QDate>> periodDates(int index, const QDate& today, const QDate& min, const QDate& max);

// The entry selected when the window opens for the card's year text, with
// its dates: the year's entry when it is one of the five years before
// today's, else "Année en cours". A text that is neither "Toutes" nor a year
// reads as "Toutes".
struct Preselection {
    int index = kPeriodAnneeEnCours;
    QDate debut;
    QDate fin;
    bool operator==(const Preselection&) const = default;
};
Preselection preselection(const QString& annee, const QDate& today);

// The period the tabs and actions work on: the earlier of the two pickers'
// days as its start, the later as its end (naive timestamps at midnight).
struct Period {
    QDateTime debut;
    QDateTime fin;
    bool operator==(const Period&) const = default;
};
Period orderedPeriod(const QDate& a, const QDate& b);

// True for the main edition as this window sees it: the executable's file
// name (without its folder), in capitals, begins with "VANTOREL5".
bool isMainEditionFileName(const QString& path);

// The window's caption: "Station d'épuration : <code> <name>".
QString windowCaption(const QString& step, const QString& name);

// " Liste des mesures (Aucune mesure) ", " Liste des mesures (1 mesure) ",
// " Liste des mesures (%d mesures) ".
QString measureCountCaption(int rows);

} // namespace quendal::consultation
