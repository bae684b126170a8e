#pragma once

// The values of the plants' regulatory points, computed from the physical
// points' measurements by the points' four formulas (flow, concentration,
// other, quantity), and the general parameters measured at the plant's
// points of location "2" copied to its inflow point (location "A3").
//
// Callers run it after writing measurements and before CalculGlobal, which
// never runs it itself:
//
//     PtPhysique_To_PtLogique_Reglementaire({plant}, finalite, 0, 0, debut, fin, true);
//     results::CalculGlobal({plant}, {}, finalite, debut, fin, true, true);
//
// For each plant, in one transaction: the computed rows (PAR_CALCUL "O") of
// the plant's regulatory points over the period and finalities are deleted
// (those of finality "9", the surprise inspections entered as computed rows,
// never are), then every formula is evaluated for every day its cited points
// have data, and each value whose key holds no row yet is written with the
// remark code and analysis metadata of the measurements it came from. A value
// below 0, or a formula the evaluator cannot evaluate, writes nothing; with
// `Verbose` the user is warned of each. No log is written.
//
// Database failures other than a refused row end the run and reach the
// caller; the plants already done keep what they committed.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// `_Step`: plants (empty = every plant, or the plant of the point given);
// `_Finalite`: one finality, empty = every finality of the data; `_PtmRL`: one
// regulatory point alone (0 = all); `_PtmPhy`: only the regulatory points
// whose formulas cite this physical point (0 = all); `_DateDebut`, `_DateFin`:
// the period in either order, a missing date = the span of the measurements
// of the points the formulas cite; `Verbose`: warn of each value left out.
// With a point given, only the regulatory points computed lose their former
// computed rows.
void PtPhysique_To_PtLogique_Reglementaire(db::Connection& connection, const results::CodeList& _Step,
                                           const QString& _Finalite, int _PtmRL, int _PtmPhy,
                                           const std::optional<QDateTime>& _DateDebut,
                                           const std::optional<QDateTime>& _DateFin, bool Verbose);

// The same on the data module's connection.
void PtPhysique_To_PtLogique_Reglementaire(const results::CodeList& _Step, const QString& _Finalite, int _PtmRL,
                                           int _PtmPhy, const std::optional<QDateTime>& _DateDebut,
                                           const std::optional<QDateTime>& _DateFin, bool Verbose);

} // namespace quendal::formulas
