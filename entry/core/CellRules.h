#pragma once

// What happens to a cell of the monthly grid when the user leaves it: an
// emptied cell loses its metadata, the coded parameters and remark codes
// are checked, total nitrogen and parameter 1039 are derived from their
// parts in the same day, and contradictory values of a day are pointed out.
// Also the moves of the arrow keys between cells.

#include "platform/ui/Prompts.h"

#include <QList>
#include <QString>

#include <utility>

namespace quendal::entry {

class MonthModel;

// A box to show, after a beep.
struct Notice {
    ui::MessageKind kind = ui::MessageKind::Warning;
    QString text;
    bool operator==(const Notice&) const = default;
};

struct ExitOutcome {
    QList<Notice> notices;
    // The cell left gets the focus again (the user decides what to do).
    bool focusBack = false;
};

// The rules of leaving cell (`day`, `col`) of a point whose location's
// L_TYPE_LOCPT.FILE is `file`, in their order. Values and records are
// changed in the model; rounding works on the numbers (remark "4" to a
// whole number, the remark "10" limit, total nitrogen and 1039 to three
// decimals).
ExitOutcome leaveCell(MonthModel& model, int day, int col, const QString& file);

// The cell an arrow key moves to from (`day`, `col`) in a month of `days`
// days and `columns` columns, wrapping at the edges; the cell itself for
// any other key.
std::pair<int, int> arrowTarget(int key, int day, int col, int days, int columns);

// The texts of the checks.
namespace texts {
inline const QString kPresenceAbsence =
    QStringLiteral("Les valeurs doivent être 1 ou 2 (Présence ou Absence) pour le code Remarque 4.");
inline const QString kIbgn =
    QStringLiteral("Les valeurs autorisées pour le paramètre : Indice Biologique Global Normalisé (I.B.G.N.) sont : "
                   "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]");
inline const QString kMeteo = QStringLiteral(
    "Les valeurs autorisées pour le paramètre : Conditions météorologiques pendant le prélèvement sont :\n"
    "1 : Temps sec ensoleillé\n2 : Temps sec faiblement nuageux\n3 : Temps humide\n4 : Pluie fine\n"
    "5 : Orage - Pluie forte\n6 : Neige\n7 : Gel\n8 : Temps sec fortement nuageux\n9 : Conditions crépusculaires");
inline const QString kNglNtk = QStringLiteral("La valeur en NGL doit être supérieure ou égale à la valeur en NTK.");
inline const QString kPh = QStringLiteral("La valeur du PH doit être comprise entre 2 et 12,3.");
inline const QString kDcoDbo =
    QStringLiteral("La valeur en DCO doit être strictement supérieure à la valeur en DBO5.");
inline const QString kNtkNh4 = QStringLiteral("La valeur en NTK doit être supérieure ou égale à la valeur en NNH4.");
inline const QString kPtPo4 = QStringLiteral("La valeur en PT doit être supérieure ou égale à la valeur en PPO4.");
} // namespace texts

} // namespace quendal::entry
