#pragma once

// The yearly sludge window of a plant (TFicheSaisieBoue365) and of its
// collection system (TFicheSaisieBoue365Res): for a year chosen with the
// up-down (1990 to 2100), the dry matter sent to each of seven destination
// kinds, with its share of the year's total; stored on 31 December of the
// year. The plant's window recomputes the plant's yearly sludge quantities
// when it closes after a change.

#include "journal/core/SludgeJournals.h"
#include "journal/ui/JournalFrame.h"

#include <array>
#include <optional>

namespace quendal {

class TEnhancedEdit;
class TUpDown;

class TFicheSaisieBoue365 : public TJournalWindow<journal::YearlySludgeJournal> {
    Q_OBJECT
public:
    TFicheSaisieBoue365(QWidget* aOwner, const QString& aStep,
                        journal::JournalComputations computations = journal::journalComputations());
    // The same opened on `aAnnee`, the year the plant card shows: the year
    // filter starts on it (see TJournalFrame::openList).
    TFicheSaisieBoue365(QWidget* aOwner, const QString& aStep, int aAnnee,
                        journal::JournalComputations computations = journal::journalComputations());

    struct Line {
        QLabel* label = nullptr;
        TEnhancedEdit* code = nullptr; // none for "U"
        TEnhancedEdit* MatiereSeche = nullptr;
        TEnhancedEdit* ProportionMatiereSeche = nullptr;
    };

    QLabel* LabelAnnee2;
    TEnhancedEdit* SaisieAnnee;
    TUpDown* UpDownAnnee;
    std::array<Line, journal::kYearlySludgeKinds.size()> Lines;

    // The shares from the dry matters (a dry matter was left in the entry
    // state).
    void ValuesExit();

protected:
    TFicheSaisieBoue365(QWidget* aOwner, const QString& aStep, bool collectionSystem, int aAnnee,
                        journal::JournalComputations computations);

    void listOpened() override;
    void Scroll() override;
    void Ajouter() override;
    void Modifier() override;
    void Supprimer() override;
    void BoutonValiderClick() override;

private:
    void buildEntry();
    void ClearField();
    journal::YearlyLines readLines() const;

    // The year of the entry being modified; nothing while adding.
    std::optional<int> m_former;
};

// The collection system's window: the plant's over the collection system's
// connections; it recomputes nothing when it closes.
class TFicheSaisieBoue365Res : public TFicheSaisieBoue365 {
    Q_OBJECT
public:
    TFicheSaisieBoue365Res(QWidget* aOwner, const QString& aStep,
                           journal::JournalComputations computations = journal::journalComputations());
    TFicheSaisieBoue365Res(QWidget* aOwner, const QString& aStep, int aAnnee,
                           journal::JournalComputations computations = journal::journalComputations());
};

} // namespace quendal
