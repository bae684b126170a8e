#pragma once

// A regulatory point's formula in the exchange form of the parametrisation
// files: a reference names the physical point by its code within the work,
// "[PP1].[D]", where the database keeps its key, "[12].[D]". The import
// turns the formulas already stored into the exchange form before it loads a
// file, and every formula back into the stored form once the points have
// their keys.
//
// Both directions read the formula reference by reference: only a whole
// "[x].[letter]" changes, so that a code made of digits, or one code that
// begins another, never touches the rest of the text. A reference to a point
// the list does not hold is kept as it is; a blank formula becomes empty.

#include <QList>
#include <QString>

namespace quendal::entry {

// A physical point of the work: its key and its code.
struct ExchangePoint {
    int codePtm = 0;
    QString pmoCode;
};

// "[CODE_PTM].[x]" becomes "[PMO_CODE].[x]".
QString storedToExchange(const QString& stored, const QList<ExchangePoint>& points);
// "[PMO_CODE].[x]" becomes "[CODE_PTM].[x]"; codes compare ignoring case,
// the first of the list (by code) winning.
QString exchangeToStored(const QString& exchange, const QList<ExchangePoint>& points);

} // namespace quendal::entry
