#pragma once

// "Saisie des mesures pour le système de collecte <code> - <label>": the
// monthly grid of the physical points of a plant's collection system
// (finality "1"), the plant's grid over the collection system's session.
// Its paste menu offers the year series only while the year is free, and a
// double-click opens the collection system's metadata dialog. Closing after
// a save recomputes the system's regulatory points and days over the days
// saved.

#include "entry/ui/SaisieVisiteAS.h"

namespace quendal {

class TFicheSaisieVisiteASRes : public TFicheSaisieVisiteAS {
    Q_OBJECT
public:
    // `aStep` the plant's S_ID; `_Annee` 0: the current year, the year list
    // free. `computations` replace the engine's (tests).
    TFicheSaisieVisiteASRes(QWidget* aOwner, const QString& aStep, int _Annee,
                            entry::EntryComputations computations = entry::networkEntryComputations());

protected:
    std::unique_ptr<TFicheDetailsSaisieAS> metadataDialog(const entry::MetadataInput& input) override;
};

} // namespace quendal
