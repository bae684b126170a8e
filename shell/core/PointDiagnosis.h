#pragma once

// Duplicate measurement points: a plant with two regulatory points at a kind
// of location that may hold only one (L_TYPE_LOCPT.UNICITE "O") has its values
// split between them. The diagnosis lists such pairs in the day's log
// "Diagnostic_Points_YYYYMMDD.log"; the repair asks, pair by pair, which
// point is right, merges the other into it and recomputes the plants.

#include "shell/core/Tools.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace quendal {

// One duplicated location of a plant.
struct Error_Pt {
    int Code_Ptm_1 = 0;
    int Code_Ptm_2 = 0;
    QString Code_Pmo_1;
    QString Code_Pmo_2;
    QString Nom_Pmo_1;
    QString Nom_Pmo_2;
    QString Code_Ouvrage;
    QString Nom_Ouvrage;
    QString Code_Localisation;
    QString Nom_Localisation;
};

// The pairs over all plants, in order of plant, location and point: each
// point at a unique location of a plant is paired with the one before it
// (three points give two pairs). Collection-system points and locations of
// category "P" are not examined. Shows the progress "Vérification points".
std::vector<Error_Pt> findDuplicatePoints();

// The day's diagnosis log in the log folder.
QString diagnosisLogPath(const QDate& day);

// The diagnosis line of a pair.
QString diagnosisLine(const Error_Pt& pair);

// Each run writes its block after what the day's diagnosis log holds (UTF-8,
// CR LF, an empty line between two runs' blocks), holding the log from its
// header line to its end line; while another run holds it, the run writes a
// file apart beside it ("Diagnostic_Points_YYYYMMDD_2.log"), and that is the
// log shown. `Log` true: the block "Vérification des points de mesure : …",
// the pairs, "Fin de la vérification : …"; the log is shown. `Log` false:
// after the header "Correction des points de mesure : …", for each pair the
// user chooses the right point (a pair naming a point already merged away
// takes the point it went to, and is skipped when that leaves one point);
// the other is merged into it (UpdatePt), one transaction per pair, and the
// pair's lines, telling what was done or why it failed, are added to the log
// at once; after "Fin de la correction : …" the log is let go of, the plants
// concerned are recomputed and both the diagnosis log and the calculation
// log are shown. True when no pair was found (nothing written, nothing
// shown but the progress). Raises FileError when the log cannot be written.
bool CheckPointMesureUnique(bool Log, const ToolsHooks& hooks);

// Merges the point `OldPt` (user code `OldPmo`) into `NewPt` (`NewPmo`) in
// one transaction: its measurements move to the kept point, except those
// whose key (day, finality, parameter, fraction) the kept point already has,
// which are deleted (the kept point's value stays); its events move by their
// own key, except those the kept point already has, which are deleted; then
// the point is deleted. Returns the log lines. Raises DbError, nothing
// changed, on failure.
QStringList UpdatePt(int NewPt, int OldPt, const QString& NewPmo, const QString& OldPmo);

} // namespace quendal
