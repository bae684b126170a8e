#pragma once

// The statements of the consultation window's lists: every value the user or
// the data chose (plant, collection system, point, parameter, finality,
// destination, nature, dates) is bound, never written into the text. Each
// list also has its default statement (the list without its selectors,
// period and order), which the grid companion falls back on when a sort
// cannot be read.

#include "consultation/core/Frame.h"
#include "platform/db/Connection.h"

#include <QString>

#include <functional>
#include <optional>

namespace quendal::consultation {

struct Statement {
    QString sql;
    db::Params params;
};

// The value of a field of a list's row, by name (NULL: an invalid QVariant).
using RowReader = std::function<QVariant(const QString& field)>;

// The plant's rows (code :S_ID, kind "STEP"/"3") or its collection system's
// (code :SY_SANDRE, any other kind, "2"), on the columns `codeColumn`,
// TYPE_OUVRAGE and TYPE_OUVRAGE_LOC of alias `prefix` ("A." or empty).
QString workCondition(const QString& prefix, const QString& codeColumn);
// :S_ID and :SY_SANDRE; a plant without a collection system binds a NULL
// code, which matches no row.
db::Params workParams(const QString& step, const QString& sySandre);

// --- raw measurements -----------------------------------------------------

enum class Scope { Station, Systeme, Tous };

struct MeasureSelection {
    Scope scope = Scope::Tous;
    std::optional<int> point; // CODE_PTM, none: every point
    QString param;            // empty: every parameter
};

// The measurements of the regulatory points of the plant, of its collection
// system or of both (a union, which lists identical rows once), with their
// analysis metadata; a measurement whose unit, remark, method,
// qualification, status, fraction, laboratory or producer has no row in its
// list is left out.
Statement rawMeasures(const QString& step, const QString& sySandre, const MeasureSelection& selection,
                      const Period& period);
Statement rawMeasuresDefault(const QString& step, const QString& sySandre, Scope scope);
// The fractions analysed in the same selection.
Statement rawMeasureFractions(const QString& step, const QString& sySandre, const MeasureSelection& selection,
                              const Period& period);

// --- sludge and by-products ------------------------------------------------

// The dated sludge deliveries leaving the plant or its collection system, of
// one destination kind (empty: all).
Statement datedSludge(const QString& step, const QString& sySandre, const QString& destination, const Period& period);
// The yearly sludge totals (dated 31 December of their year).
Statement yearlySludge(const QString& step, const QString& sySandre, const Period& period);
// The by-products, of one destination kind and one flow nature (empty: all).
Statement byProducts(const QString& step, const QString& sySandre, const QString& destination, const QString& nature,
                     const Period& period);
Statement datedSludgeDefault(const QString& step, const QString& sySandre);
Statement yearlySludgeDefault(const QString& step, const QString& sySandre);
Statement byProductsDefault(const QString& step, const QString& sySandre);

// --- comments and events ---------------------------------------------------

// The comments of the plant (`network` false, code S_ID) or of its
// collection system (code SY_SANDRE) whose span meets the period.
Statement comments(const QString& code, bool network, const Period& period);
// Their events of the period, with the type's name and nature.
Statement events(const QString& code, bool network, const Period& period);
// The events of the collection system's points, of one point (none: all).
Statement pointEvents(const QString& sySandre, std::optional<int> point, const Period& period);
Statement commentsDefault(const QString& code, bool network);
Statement eventsDefault(const QString& code, bool network);
Statement pointEventsDefault(const QString& sySandre);

// --- daily results ---------------------------------------------------------

struct ResultSelection {
    QString finalite;      // empty: all
    QString param;         // empty: all
    bool national = true;  // the national view keeps the parameters of the
                           // national list, and suspended solids (1305) only
                           // in years whose settings say so (DO_MES "O")
};

Statement dailyResults(const QString& step, const ResultSelection& selection, const Period& period);
Statement dailyResultsDefault(const QString& step);

} // namespace quendal::consultation
