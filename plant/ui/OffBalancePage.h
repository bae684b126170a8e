#pragma once

// The plant card's tab "Conformité hors bilan régl. (F5)" (sibling edition):
// the overflow days at the head bypass (A2) and the in-plant bypass (A5)
// against the local and national obligations outside the regulatory balance
// days, in four count grids and five sentences (plant/core/OffBalance.h).

#include "plant/ui/CardRegistry.h"

class QLabel;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class OffBalancePage : public CardPage {
    Q_OBJECT
public:
    explicit OffBalancePage(TFicheStation& card);
    ~OffBalancePage() override;

    void refresh() override; // DoRefreshOnglet4
    void applyAccess(bool admin, bool holdsLock, bool hasCollectionSystem) override;

    TEnhancedDBGrid* GrilleConformite2;   // A2, local
    TEnhancedDBGrid* GrilleConformiteEU2; // A2, national
    TEnhancedDBGrid* GrilleConformite3;   // A5, local
    TEnhancedDBGrid* GrilleConformiteEU3; // A5, national
    db::MemoryDataset* RequeteHConfA2Local;
    db::MemoryDataset* RequeteHConfA2EU;
    db::MemoryDataset* RequeteHConfA5Local;
    db::MemoryDataset* RequeteHConfA5EU;
    QLabel* LabelDevA2;
    QLabel* LabelDevA2Bil;
    QLabel* LabelDevA2PC95;
    QLabel* LabelDevA5;
    QLabel* LabelDevA5Bil;

private:
    void DoRefreshOnglet4();
};

} // namespace quendal
