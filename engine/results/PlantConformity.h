#pragma once

// The yearly conformity of each plant as a whole, T_CONFORM_A: the local
// conformity CONFORM (from the local verdicts of the plant's annual results),
// the European conformity CONFORM_EU (from the European and microbiological
// verdicts) and PERCENT_DEBIT, the share of the year's days that have a flow
// measurement. The administration's decisions and comment on a plant-year
// (CONFORM_ADM, CONFORM_ADM_EU, COMMENTAIRE), entered on the plant card, are
// carried over to the row that replaces it.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <span>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// The first annual row of a parameter of the plant's European obligations:
// its "N" row (every finality) when it has one, else its "O" row.
struct EuropeanParamRow {
    QString param;
    std::optional<QString> confEu;   // nothing: the parameter has no annual row
    QString confMb;
};

// "S" without European obligation; else "O" when every parameter with a row
// has CONF_EU "O" (suspended solids only when the year judges them, DO_MES
// "O") and none has CONF_MB "N"; else "N".
QString conformEu(std::span<const EuropeanParamRow> params, const QString& doMes);

// From the number of local obligations on concentration parameters with a
// limit (`obligations`), of the year's "O" annual rows judged (CONF other
// than "S") and of those judged "N": "S" without obligation, "N" when one is
// not conform or fewer are judged than there are obligations, else "O".
QString conformLocal(int obligations, int judged, int notConform);

// The days with a flow measurement as a percentage of the days of the year,
// rounded half to even.
int percentDebit(int days, int year);

// Rebuilds T_CONFORM_A for the plants (all when empty) over the years from
// the year of `debut` to the year of `fin`, each plant in one transaction.
// Every plant with daily results in those years gets a row for every year
// from the first to the last year of daily results of all of them; every
// plant-year row deleted is written again. Writes the section "CONFORMITE
// STATION" of the calculation log.
void CalculConformA(db::Connection& connection, const CodeList& plants, const QDateTime& debut,
                    const QDateTime& fin);

} // namespace quendal::results
