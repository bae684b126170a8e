#pragma once

// The card's reuse indicators tab: for the year chosen on the card, the
// mean daily treated volumes at A4 and A8, the share of the treated water
// that is reused, and the volume and share of each use.

#include "plant/ui/CardRegistry.h"

#include <array>

class QLabel;

namespace quendal {

class TPageReut : public CardPage {
    Q_OBJECT
public:
    explicit TPageReut(TFicheStation& card);

    QLabel* VolumeMoyenA4;
    QLabel* VolumeMoyenA8;
    QLabel* PourcentageReut;
    // By use: AGRI, ARRO, GOLF, INDU, NATU, AUTR.
    std::array<QLabel*, 6> Volumes;
    std::array<QLabel*, 6> Pourcentages;

    // Fills the tab for the card's year; blank for "Toutes".
    void DoRefreshOnglet6();
    void refresh() override { DoRefreshOnglet6(); }
};

} // namespace quendal
