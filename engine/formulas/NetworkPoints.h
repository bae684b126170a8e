#pragma once

// The values of the collection systems' regulatory points, computed from the
// systems' physical points by the points' formulas, as for the plants
// (RegulatoryPoints.h) with these differences: the works are the collection
// systems (T_STEP.SY_SANDRE) of the plants given; every concentration formula
// is computed only on the days its point has a flow; the other formulas also
// take general parameters ("[12].[G]", the same parameter and fraction at the
// point), and the remark codes of both substitutions decide together; a value
// keeps the exact fraction it was measured in; a campaign finds no flow in
// self-monitoring; a value computed from one source copies its remark code and
// analysis metadata, from several it takes fixed defaults.
//
// Last, the rainfall of the collection system's plant (the lowest plant code
// when several plants share the system) measured at its points of location
// "2" is copied, as self-monitoring, to the system's points that ask for it
// (PMO_PLUVIO_A3 "O"), unless the point holds a value of that day already.
// The copies made by an earlier run are renewed over the period, so that a
// corrected plant rainfall reaches them.
//
// Each collection system is rebuilt in one transaction. With `DoUpdateMR`,
// the collection systems' day table and conformity are rebuilt afterwards
// (NetworkDays.h) for the plants and dates given.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// `_Step`: plants whose collection systems are computed (empty = every
// system, or the system of the point given); `_Finalite`, `_PtmRL`, `_PtmPhy`,
// `_DateDebut`, `_DateFin`, `Verbose`: as for the plants.
void PtPhysique_To_PtLogique_ReglementaireRes(db::Connection& connection, const results::CodeList& _Step,
                                              const QString& _Finalite, int _PtmRL, int _PtmPhy,
                                              const std::optional<QDateTime>& _DateDebut,
                                              const std::optional<QDateTime>& _DateFin, bool DoUpdateMR,
                                              bool Verbose);

// The same on the data module's connection.
void PtPhysique_To_PtLogique_ReglementaireRes(const results::CodeList& _Step, const QString& _Finalite, int _PtmRL,
                                              int _PtmPhy, const std::optional<QDateTime>& _DateDebut,
                                              const std::optional<QDateTime>& _DateFin, bool DoUpdateMR,
                                              bool Verbose);

} // namespace quendal::formulas
