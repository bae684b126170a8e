#pragma once

// What the consultation window reads once, when it opens: the plant, its
// collection system, its département, the span of its data over the last
// seven years, and the items of the window's selectors (each drawn in two
// columns, code then label, split at "|"). The selectors keep their items
// for the life of the window.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

// The items of a selector ("code|label") and the code behind each, at the
// same index.
struct Selector {
    QStringList items;
    QStringList codes;
    bool operator==(const Selector&) const = default;
};

// An extra parameter of the reports: its code and label (empty when none).
struct ExtraParameter {
    QString code;
    QString label;
    bool operator==(const ExtraParameter&) const = default;
};

struct PlantHeader {
    QString step;      // S_ID
    QString sySandre;  // the collection system's code, empty when none
    QString name;      // S_NOM
    QString dep;       // the département of the plant's commune
    QDate min;         // first and last day of the plant's data (period "Toutes")
    QDate max;

    // The regulatory points of the plant and of its collection system that
    // have measurements ("A3|Entrée"), and the parameters measured on them.
    Selector points;
    Selector parametres;
    // The destination kinds of the dated sludge and of the other flows, and
    // the natures of the other flows, leaving the plant or its collection
    // system.
    Selector destinationBoue;
    Selector destinationSP;
    Selector natureFlux;
    // The collection system's regulatory points that have point events.
    Selector pointsEvt;
    // The parameters and finalities of the plant's daily results.
    Selector parametreResultat;
    Selector finaliteResultat;
    // The collection system's overflow points A1 and R1 of size B or C that
    // have overflow days.
    Selector pointsA1;
    // The reference documents (labels alone).
    Selector documents;
    // The plant's three extra report parameters.
    std::array<ExtraParameter, 3> autresParams;
};

// How far back the period "Toutes" looks, in months.
inline constexpr int kToutesMonths = 84;

// Reads everything for plant `step` on `today`. Without data in the last 84
// months, `min` and `max` are the first and last day of today's year.
// Database errors are raised.
PlantHeader readPlantHeader(db::Connection& connection, const QString& step, const QDate& today);

// The first and last day of the plant's data after today minus 84 months:
// its daily results, its and its collection system's measurements, events,
// point events and comments, and the sludge and by-products leaving either.
std::pair<QDate, QDate> dataSpan(db::Connection& connection, const QString& step, const QString& sySandre,
                                 const QDate& today);

} // namespace quendal::consultation
