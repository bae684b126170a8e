#pragma once

// The event journals (TFicheSaisieEvenement): one window for the events of a
// plant, of its collection system (TFicheSaisieEvenementRes) and of one point
// of that collection system (TFicheSaisieEvenementResPt), over the journal
// frame. Filters by year and by type ("Tous" clears the type), an entry of
// day, type and comment; the popup copies the current event over a period
// (not in a point's journal). The list's Insert key adds only while the list
// is empty, its Delete key deletes; the character "|" never reaches a
// control; Escape closes the window, an entry in progress dropped. Closing
// after a change recomputes over the days changed
// (journal/core/EventJournal.h).

#include "journal/core/EventJournal.h"
#include "journal/ui/JournalFrame.h"

#include <optional>

class QDateEdit;
class QPlainTextEdit;

namespace quendal {

class TFicheSaisieEvenement : public TJournalWindow<journal::EventJournal> {
    Q_OBJECT
public:
    // The journal of a plant (`work` Plant) or of its collection system
    // (`work` Network), for the plant's S_ID.
    TFicheSaisieEvenement(QWidget* aOwner, const QString& aStep, journal::EventWork work = journal::EventWork::Plant,
                          journal::EventComputations computations = journal::eventComputations());
    // The journal of a collection-system point.
    TFicheSaisieEvenement(QWidget* aOwner, int aPtm,
                          journal::EventComputations computations = journal::eventComputations());

    QLabel* LabelEvenement;
    QComboBox* Evenement;
    QPushButton* BoutonEvenement;
    QLabel* LabelDate;
    QDateEdit* DateEvenement;
    QLabel* LabelEvenementS;
    QComboBox* EvenementS;
    QLabel* LabelCommentaire;
    QPlainTextEdit* Commentaire;
    // "&Copier sur une période" (Ctrl+V); none in a point's journal.
    QAction* MenuCopier = nullptr;

protected:
    void listOpened() override;
    QString extraConditions() const override;
    db::Params extraParams() const override;
    void Scroll() override;
    void Ajouter() override;
    void Modifier() override;
    void Supprimer() override;
    void BoutonValiderClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildEntry();
    void MenuCopierClick();
    // The type code of an item of the type lists ("" for none).
    QString codeAt(int index) const;
    int indexOf(const QString& code) const;
    journal::EventKey currentKey() const;

    QList<journal::EventType> m_types;
    // The event being modified; nothing while adding.
    std::optional<journal::EventKey> m_former;
};

// The journal of a plant's collection system.
class TFicheSaisieEvenementRes : public TFicheSaisieEvenement {
    Q_OBJECT
public:
    TFicheSaisieEvenementRes(QWidget* aOwner, const QString& aStep,
                             journal::EventComputations computations = journal::eventComputations())
        : TFicheSaisieEvenement(aOwner, aStep, journal::EventWork::Network, std::move(computations))
    {
    }
};

// The journal of one point of a collection system.
class TFicheSaisieEvenementResPt : public TFicheSaisieEvenement {
    Q_OBJECT
public:
    TFicheSaisieEvenementResPt(QWidget* aOwner, int aPtm,
                               journal::EventComputations computations = journal::eventComputations())
        : TFicheSaisieEvenement(aOwner, aPtm, std::move(computations))
    {
    }
};

} // namespace quendal
