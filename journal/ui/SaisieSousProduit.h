#pragma once

// The by-product window of a plant (TFicheSaisieSousProduit) and of its
// collection system (TFicheSaisieSousProduitRes, with the nature "Matières
// de curage"): for a date and a nature, the mass sent to each of eight
// destination kinds with its share of the entry's total. The plant's window
// recomputes the plant's yearly by-product quantity when it closes after a
// change.

#include "journal/core/ByProductJournal.h"
#include "journal/ui/JournalFrame.h"

#include <QTime>

#include <array>
#include <optional>
#include <utility>

class QDateEdit;
class QRadioButton;

namespace quendal {

class TEnhancedEdit;

class TFicheSaisieSousProduit : public TJournalWindow<journal::ByProductJournal> {
    Q_OBJECT
public:
    TFicheSaisieSousProduit(QWidget* aOwner, const QString& aStep,
                            journal::JournalComputations computations = journal::journalComputations());

    struct Line {
        QLabel* label = nullptr;
        TEnhancedEdit* Masse = nullptr;
        TEnhancedEdit* ProportionSolide = nullptr;
    };

    QLabel* LabelDateDebut;
    QDateEdit* DateDebut;
    QRadioButton* HuilleGraisse;
    QRadioButton* Sable;
    QRadioButton* RefusDegrillage;
    QRadioButton* MatiereCurage; // the collection system's only (else null)
    TEnhancedEdit* CodeStationAssainissement;
    std::array<Line, journal::kByProductKinds.size()> Lines;

    // The nature checked: "3", "4", "5" (or "6").
    QString GetNatureFlux() const;
    // The shares from the masses (a mass was left in the entry state).
    void ValuesExit();

protected:
    TFicheSaisieSousProduit(QWidget* aOwner, const QString& aStep, bool collectionSystem,
                            journal::JournalComputations computations);

    void listOpened() override;
    void Scroll() override;
    void Ajouter() override;
    void Modifier() override;
    void Supprimer() override;
    void BoutonValiderClick() override;

private:
    void buildEntry(bool collectionSystem);
    void ClearField();
    void checkNature(const QString& nature);

    // The date and nature of the entry being modified; nothing while adding.
    std::optional<std::pair<QDateTime, QString>> m_former;
    QTime m_time;
};

// The collection system's window: a fourth nature, the collection system's
// connections; it recomputes nothing when it closes.
class TFicheSaisieSousProduitRes : public TFicheSaisieSousProduit {
    Q_OBJECT
public:
    TFicheSaisieSousProduitRes(QWidget* aOwner, const QString& aStep,
                               journal::JournalComputations computations = journal::journalComputations());
};

} // namespace quendal
