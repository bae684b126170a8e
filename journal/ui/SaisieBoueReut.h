#pragma once

// The treated-water reuse window of a plant (TFicheSaisieReut): for a year
// chosen with the up-down (1990 to 2100), the volume handed over for each of
// six uses. A year is validated and deleted as a whole; nothing is
// recomputed.

#include "journal/core/ReuseJournal.h"
#include "journal/ui/JournalFrame.h"

#include <array>
#include <optional>

namespace quendal {

class TEnhancedEdit;
class TUpDown;

class TFicheSaisieReut : public TJournalWindow<journal::ReuseJournal> {
    Q_OBJECT
public:
    TFicheSaisieReut(QWidget* aOwner, const QString& aStep);

    QLabel* LabelAnnee2;
    TEnhancedEdit* SaisieAnnee;
    TUpDown* UpDownAnnee;
    QLabel* LabelVolume;
    // AGRI, ARRO, GOLF, INDU, NATU, AUTR (named so).
    std::array<TEnhancedEdit*, journal::kReuseUses.size()> Volumes{};

protected:
    void listOpened() override;
    void Scroll() override;
    void Ajouter() override;
    void Modifier() override;
    void Supprimer() override;
    void BoutonValiderClick() override;

private:
    void buildEntry();
    void ClearField();

    // The year being modified; nothing while adding.
    std::optional<int> m_former;
};

} // namespace quendal
