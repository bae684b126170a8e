#pragma once

// The day table of the collection systems' overflow points, T_MESURES_RESEAU:
// for every overflow point (location "A1" or "R1"), day and finality with a
// measured overflow volume (parameter 1552) or only an overflow duration
// (1782), one row with the volume, the BOD5 concentration retained, the BOD5
// flux, the duration, the rain flag PLUIE and the overflow flag DEVERS. The
// collection systems' annual conformity is judged again at the end.
//
// Only usable measurements count (QUALIF other than "2", remark code other
// than "0" and "5"). The BOD5 concentration is the point's own of the day,
// else the plant's inflow BOD5 of the day, else the plant's flux-weighted
// inflow BOD5 of the year before, else 0. A day is rainy when it rained that
// day or the day before, or two days before unless the plant's settings of
// the year leave that day out (S_J2 "O"); rain is read at the overflow point
// itself, in the volume's analysed fraction.
//
// A collection system shared by several plants is computed once, with the
// settings and inflow of its plant of lowest code. Each collection system is
// rebuilt in one transaction. With `Protect`, a day a user reclassified in
// the consultation window (PLUIE "P" or "Q", DEVERS "D" or "R") keeps its row
// as it is and is not written again; a row the server refuses is logged in the
// section "DEVERSEMENT ET PLUVIO SUR A1 && R1" of the calculation log.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// The rain flag of a day from the rain of the day (J), the day before (J1)
// and two days before (J2) and the plant's S_J2 of the year.
QString rainFlag(double J, double J1, double J2, const QString& S_J2);

// `_Step`: plants (empty = every plant); `_DateDebut`, `_DateFin`: the days
// rebuilt, both included; with neither, every day (a missing date is the "0"
// date); `Protect`: keep the days a user reclassified; `_Log`: accepted, the
// section is always written. The conformity is then judged over the years of
// the period, or over every year without `_DateDebut`.
void UpdateTMESURESRESEAU(db::Connection& connection, const results::CodeList& _Step,
                          const std::optional<QDateTime>& _DateDebut, const std::optional<QDateTime>& _DateFin,
                          bool Protect, bool _Log);

// The same on the data module's connection.
void UpdateTMESURESRESEAU(const results::CodeList& _Step, const std::optional<QDateTime>& _DateDebut,
                          const std::optional<QDateTime>& _DateFin, bool Protect, bool _Log);

} // namespace quendal::formulas
