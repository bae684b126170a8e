#pragma once

// One value of a reference list. Each lookup runs one query on the data
// module's connection and returns a text: empty when nothing is found.
// Database errors go to the caller.

#include <QString>

namespace quendal {

// Of the parameter's row in L_J_PARAM_UNITE joined to L_UNITES on the unit
// column `aField` (CODE_UNITE_S, _T, _SB, _TB, _SM or _TM): the unit's label
// for R = "L", its code for "C", otherwise the coefficient of the column's set
// (COEF, COEF_B or COEF_M) in French number format. Another column name is
// refused with a DbError.
QString GetUnite(const QString& aParam, const QString& aField, const QString& R);
// The same over L_J_PARAM_UNITE_VLC (coefficient COEF).
QString GetUniteVLC(const QString& aParam, const QString& aField, const QString& R);
// The load unit of a concentration unit's label: "Kg/j", "n/j" or "?".
QString GetUniteFlux(const QString& aUnite);
QString GetFractionAnalyse(const QString& CodeLoc);
QString GetSupport(const QString& CodeLoc);
QString GetInSitu(const QString& aParam);
QString GetDep(const QString& aCode);

// A coefficient as the lookups give it: French decimal comma, no grouping.
QString formatCoefficient(double value);

} // namespace quendal
