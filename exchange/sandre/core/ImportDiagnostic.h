#pragma once

// The diagnostic section of an import: the coherence findings of a plant
// that received data, written as a section of the day's calculation log
// (engine/results/CalcLog.h), right before the sections of the plant's
// computations:
//
//     **************************
//     * QUENDAL - DIAGNOSTICS *
//     **************************
//
//     Début des calculs : <long date> à hh:mm:ss
//
//     Période du 1 janvier <Annee> au 31 décembre <Annee> (long dates)
//
//     <the findings, one a line>
//
//
//     FIN DES CALCULS : <long date> à hh:mm:ss
//     ************************************************************ (60)
//
// followed by the separator block when the day file exists already.

#include <QStringList>

namespace quendal::sandre {

// Writes the section for the findings of `aMemo`, then empties it; nothing
// at all when it holds none. The period is the whole year `Annee`. Raises
// FileError when the log cannot be written.
void Diagnostic(int Annee, QStringList& aMemo);

} // namespace quendal::sandre
