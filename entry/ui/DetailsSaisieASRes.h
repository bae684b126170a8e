#pragma once

// "Métadonnées de la mesure" of a value of the collection system's monthly
// grid: the plant grid's dialog without the sampling, reception and
// approval panels, over the same form in its collection-system kind (its
// finality "11" asks for the laboratory, the analysis date and the limit).

#include "entry/ui/DetailsSaisieAS.h"

namespace quendal {

class TFicheDetailsSaisieASRes : public TFicheDetailsSaisieAS {
    Q_OBJECT
public:
    // `input` of a cell of the collection system's grid, its `plant` the
    // grid's plant (the defaults' organisations).
    TFicheDetailsSaisieASRes(QWidget* aOwner, entry::MetadataInput input);
};

} // namespace quendal
