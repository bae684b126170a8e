#pragma once

// "Détails des calculs pour le système de collecte": for a plant's
// collection system and a year, each overflow point of the combined network
// with its state and, for the year and the four before, the days with an
// overflow volume or an exceptional event (a filled-in year shows the year
// it was copied from). The window fills this workstation's scratch tables as
// the conformity does, under their lock (plant/core/OverflowDetail.h).

#include <QDialog>

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

class TFicheDetailCalculDo : public QDialog {
    Q_OBJECT
public:
    // A database error raises and nothing is shown.
    TFicheDetailCalculDo(QWidget* aOwner, int A, const QString& SY_SANDRE, const QString& S_ID);
    ~TFicheDetailCalculDo() override;

    TEnhancedDBGrid* LaGrille;
    db::MemoryDataset* LaRequete;
};

} // namespace quendal
