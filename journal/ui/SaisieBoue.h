#pragma once

// The dated sludge window of a plant (TFicheSaisieBoue) and of its
// collection system (TFicheSaisieBoueRes): for a delivery
// date, twelve destination kinds of eight fields each, solid (mass, dryness
// and share), liquid (volume, concentration and share) and dry matter (and
// share); the list of the stored rows above, filtered by year.
//
// The computed fields follow each field the user leaves in the entry state
// (ValuesExit). A
// validation is atomic (journal/core/SludgeJournals.h): a refusal leaves the
// window in the entry state with everything typed. The plant's window
// recomputes the plant's yearly sludge quantities when it closes after a
// change.

#include "journal/core/SludgeJournals.h"
#include "journal/ui/JournalFrame.h"

#include <QTime>

#include <array>
#include <optional>

class QDateEdit;

namespace quendal {

class TEnhancedEdit;

class TFicheSaisieBoue : public TJournalWindow<journal::DatedSludgeJournal> {
    Q_OBJECT
public:
    // The plant `aStep`'s window.
    TFicheSaisieBoue(QWidget* aOwner, const QString& aStep,
                     journal::JournalComputations computations = journal::journalComputations());
    // The same opened on `aAnnee`, the year the plant card shows: the year
    // filter starts on it (see TJournalFrame::openList).
    TFicheSaisieBoue(QWidget* aOwner, const QString& aStep, int aAnnee,
                     journal::JournalComputations computations = journal::journalComputations());

    // The fields of a destination line, named by their prefix and the
    // kind's suffix (MasseStationAssainissement...).
    struct Line {
        QLabel* label = nullptr;
        TEnhancedEdit* code = nullptr; // none for "U"
        TEnhancedEdit* Masse = nullptr;
        TEnhancedEdit* Siccite = nullptr;
        TEnhancedEdit* ProportionSolide = nullptr;
        TEnhancedEdit* Volume = nullptr;
        TEnhancedEdit* Concentration = nullptr;
        TEnhancedEdit* ProportionLiquide = nullptr;
        TEnhancedEdit* MatiereSeche = nullptr;
        TEnhancedEdit* ProportionMatiereSeche = nullptr;
    };

    QLabel* LabelDateDebut;
    QDateEdit* DateDebut;
    std::array<Line, journal::kDatedSludgeKinds.size()> Lines;

    // The computed fields from the entered ones (a field was left).
    void ValuesExit();

protected:
    TFicheSaisieBoue(QWidget* aOwner, const QString& aStep, bool collectionSystem, int aAnnee,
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
    journal::DatedLines readLines() const;
    void showLines(const journal::DatedLines& lines);
    QDateTime entryDate() const;

    // The date of the entry being modified; nothing while adding.
    std::optional<QDateTime> m_former;
    // The time of day of the date shown (a stored date keeps its own).
    QTime m_time;
};

// The collection system's window: the plant's over the collection system's
// connections (TYPE_OUVRAGE_AMONT "3", its SY_SANDRE), its code of a
// receiving plant used as typed; it recomputes nothing when it closes.
class TFicheSaisieBoueRes : public TFicheSaisieBoue {
    Q_OBJECT
public:
    // The collection system of the plant `aStep`.
    TFicheSaisieBoueRes(QWidget* aOwner, const QString& aStep,
                        journal::JournalComputations computations = journal::journalComputations());
    TFicheSaisieBoueRes(QWidget* aOwner, const QString& aStep, int aAnnee,
                        journal::JournalComputations computations = journal::journalComputations());
};

} // namespace quendal
