#pragma once

// The collection system's overflow days as the consultation window shows
// them: the days of T_MESURES_RESEAU at the system's overflow points A1 and
// R1, filtered by size class, point, structure type, weather and overflow
// state; the summary of the period under the list; an administrator's
// changes of a day (its weather, its declassification and the cancellation
// of it), each in one transaction; and the rain of the three days before.

#include "consultation/core/Actions.h"
#include "consultation/core/Queries.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

// The filters of the list. The items of the three lists are their index:
//   weather: 0 "Tous", 1 "Temps sec", 2 "Temps de pluie", 3 "Temps Sec (Calculé)",
//     4 "Temps de pluie (Calculé)", 5 "Temps Sec (Utilisateur)", 6 "Temps de pluie (Utilisateur)";
//   typeDo: 0 "Tous", 1 "Unitaire/mixte", 2 "Séparatif" (ignored when a point is chosen);
//   devers: 0 "Tous", 1 "Oui", 2 "Non", 3 "Déclassé (Oui)", 4 "Déclassé (Non)".
struct CollectionFilter {
    bool classA = false; // "< 120 kg DBO5/j"
    bool classB = true;  // "Entre 120 et 600 kg DBO5/j"
    bool classC = true;  // "> 600 kg DBO5/j"
    std::optional<int> point;
    int weather = 0;
    int typeDo = 0;
    int devers = 0;
};

// True for the weather items that keep only dry days (1, 3 and 5).
bool dryWeatherItem(int weather);

// The days of the collection system `sySandre` over the period, with the
// point's label and the labels of the finality and of both day codes, by
// point label and date.
Statement collectionDays(const QString& sySandre, const CollectionFilter& filter, const Period& period);
// The days of every point, without filter, period or order.
Statement collectionDaysDefault(const QString& sySandre);

// The summary of the period under the list.
struct CollectionSummary {
    int annee = 0;             // 1: the latest year listed
    int annees = 0;            // 2: the number of years listed (N)
    double volume = 0;         // 3: overflowed volume (V)
    std::optional<double> volumeShare; // 4: V / (V + A2 + A3) %
    double flux = 0;           // 5: overflowed BOD5 load (L)
    std::optional<double> fluxShare;   // 6: L / (L + A2 + A3) %
    int pointsOver20 = 0;      // 7: points overflowing 20 days a year or more
    int pointsUnder20 = 0;     // 8: the others
    int dryDays = 0;           // 9: distinct dry-weather overflow days
    int rainDays = 0;          // 10: rain-weather overflow point-days without an exceptional event
    // The plant's side: volumes and loads at its bypass A2 and inflow A3.
    double SA2 = 0, SA3 = 0, LA2 = 0, LA3 = 0;
};

// The summary of the days listed with `filter` (the plant `step` gives the
// volumes and loads of its own side). The overflowed volume and load count
// the overflow days ("O") whatever the overflow-state choice; the days of
// the period are counted both ends included; the plant's volumes are read
// whatever the overflowed load.
CollectionSummary collectionSummary(db::Connection& connection, const QString& step, const QString& sySandre,
                                    const CollectionFilter& filter, const Period& period);

// The texts of the ten value boxes: all empty when nothing is listed
// (`summary.annees` 0); box 4 only with a volume share, box 6 only with a
// load share outside the dry-weather items.
std::array<QString, 10> summaryTexts(const CollectionSummary& summary, int weather);

// --- a day's changes --------------------------------------------------------

// A day of a point, as T_MESURES_RESEAU keys it.
struct CollectionDayKey {
    int codePtm = 0;
    QDateTime date;
    QString finalite;
};

// The rain flag a day takes when an administrator changes its weather: a
// rainy day ("O" computed, "P" set) becomes dry as set ("Q"); any other
// becomes rainy as set ("P").
QString toggledRain(const QString& stored);
// The overflow flag a declassification writes over the one shown: "O"
// becomes "D", anything else "R"; and the one its cancellation gives back:
// "D" becomes "O", "R" becomes "N".
QString declassified(const QString& devers);
QString undeclassified(const QString& devers);
// True when the day is declassified ("D" or "R"): the button cancels.
bool isDeclassified(const QString& devers);

// What a change did.
struct DayChangeOutcome {
    bool written = false;    // the day's flag was changed
    bool recomputed = false; // the collection system's days then rebuilt (when the change asks it)
    QString error;           // why either failed, empty when both went well
};

// Each change reads the day's stored flags under a row lock and writes in
// one transaction: a day gone, or whose overflow flag is no longer the one
// shown (`shownDevers`), is a failure and nothing is written. The weather
// change and the cancellation then rebuild the plant's collection-system
// days over the period keeping the days users changed; the declassification
// rebuilds nothing.
DayChangeOutcome changeRain(db::Connection& connection, const CollectionDayKey& day, const QString& step,
                            const Period& period, const ConsultationComputations& computations);
DayChangeOutcome declassifyDay(db::Connection& connection, const CollectionDayKey& day, const QString& shownDevers,
                               const QString& comment);
DayChangeOutcome cancelDeclassification(db::Connection& connection, const CollectionDayKey& day,
                                        const QString& shownDevers, const QString& step, const Period& period,
                                        const ConsultationComputations& computations);

// --- the rain of the three days before ---------------------------------------

// True when the plant leaves the rain of two days before out of its rain
// days that year (T_HIST_STEP.S_J2 "O").
bool excludesJ2(db::Connection& connection, const QString& step, int year);
// The BOD5, flow and rainfall values (not 0) of the point from 72 hours
// before the day to the day, both ends included.
Statement rainDetail(int codePtm, const QDateTime& day);

} // namespace quendal::consultation
