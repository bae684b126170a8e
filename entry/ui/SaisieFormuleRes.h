#pragma once

// "Mise à jour de la formule de calcul" of a collection system's regulatory
// point: the plant's formula editor over the system's physical points. The
// flow, concentration and quantity formulas take the types of the plant's;
// any other letter takes the other parameters "A" and the general ones "G".

#include "entry/ui/SaisieFormule.h"

namespace quendal {

class TFicheSaisieFormuleRes : public TFicheSaisieFormule {
    Q_OBJECT
public:
    // `aRes` the collection system (SY_SANDRE), `aFormule` the formula in
    // stored form, `aType` its letter, `PMO_LOC_GLOBALE` the regulatory
    // point's localisation.
    TFicheSaisieFormuleRes(QWidget* aOwner, const QString& aRes, const QString& aFormule, const QString& aType,
                           const QString& PMO_LOC_GLOBALE);
};

} // namespace quendal
