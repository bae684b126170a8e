#pragma once

// The frame of every journal window of a plant or of its collection system
// (sludge, by-products, reuse; events and comments): a list group above an
// entry group, and a bar of picture buttons.
//
// The list group holds the year filter (the years present, newest first; no
// selection means every year; "Toutes" clears it) and a read-only grid
// sorted by a title click; the list's statement is rebuilt by UpdateFiltres
// from the window's base statement, its own conditions, the bounds of the
// year chosen and its order (journal/core/JournalList.h), which brings the
// default order back. SetState switches between the list state (list usable,
// the entry group disabled and showing the current row, "Ajouter",
// "Modifier" and "Supprimer" shown) and the entry state (the entry group
// usable, "Valider" the default button and "Annuler" in their place).
//
// Commands: the buttons, the grid's popup menu ("&Modifier" Ctrl+M,
// "&Ajouter" Ctrl+A, "&Supprimer" Ctrl+S), Enter and a double click in the
// grid (modify), the keypad plus (add) and minus (delete) keys anywhere in
// the window, in the list state only. A row the program did not enter
// (SAISIE other than "O") can be neither modified nor deleted where the
// window says so. Escape and the close box cancel an entry in progress in
// the sludge, by-product and reuse windows (a second one closes); the event
// and comment journals close at once. Every command runs under the window
// guard.

#include "journal/core/JournalList.h"
#include "journal/core/Validation.h"

#include <QDialog>
#include <QMetaObject>

#include <optional>
#include <utility>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace quendal {

namespace db {
class Query;
}
class TDBToolsUni;
class TEnhancedDBGrid;

class TJournalFrame : public QDialog {
    Q_OBJECT
public:
    struct Options {
        // Escape and the close box cancel an entry in progress (otherwise
        // they close the window whatever its state).
        bool closeCancelsEntry = true;
        // Only rows whose SAISIE is "O" can be modified or deleted.
        bool onlyEnteredRows = true;
        // The "Supprimer" button (the popup and the keypad delete anyway).
        bool deleteButton = true;
    };

    TJournalFrame(QWidget* parent, Options options);
    ~TJournalFrame() override;

    QGroupBox* GroupeListe;
    QLabel* LabelAnnee;
    QComboBox* Annee;
    QPushButton* BoutonAnnee;
    TEnhancedDBGrid* GrilleMesure;
    db::Query* LaRequete;
    TDBToolsUni* DBTools;
    QGroupBox* GroupeSaisie;
    QWidget* Panneau;
    QPushButton* BoutonAjouter;
    QPushButton* BoutonModifier;
    QPushButton* BoutonSupprimer;
    QPushButton* BoutonValider;
    QPushButton* BoutonAnnuler;
    QMenu* MenuListe;
    QAction* MenuModifier;
    QAction* MenuAjouter;
    QAction* MenuSupprimer;

    // True: the list state; false: the entry state.
    void SetState(bool liste);
    bool listState() const { return m_listState; }
    // The list has a current row; that row may be modified and deleted.
    bool hasRow() const;
    bool rowEditable() const;
    const journal::JournalList& list() const { return m_list; }

    // Fills the year filter again from the database (no year selected).
    void FillListAnnee();
    // Opens the list again for the year chosen, in its default order, and
    // shows its current row in the entry group.
    void UpdateFiltres();

protected:
    // Opens the window on its list, once the entry group is built (at the
    // end of the window's constructor): the years, `start` selected when the
    // journal holds it (or holds no year at all), the newest otherwise, the
    // list opened and its current row shown.
    void openList(journal::JournalList list, std::optional<int> start = std::nullopt);
    // After a save: the years filled again, the saved entry's year selected
    // when a year was, the list opened again and, for a modification, moved
    // to the first row whose `fields` hold `values`.
    void showSaved(int savedYear, const QStringList& fields = {}, const QVariantList& values = {});
    // A refused validation: its message shown, the focus on the first value
    // (no value), on the receiving plant's code or on the key (the date or
    // the year taken); true when refused.
    bool refused(const journal::Validation& v, QWidget* value, QWidget* code, QWidget* key);
    // After a deletion: the years filled again, the year selected before
    // kept when it is still there, the list opened again.
    void showDeleted();
    // A modification whose row another workstation deleted meanwhile: the
    // message shown, the list read again as it now stands, the entry kept in
    // the window for the user to cancel or save otherwise.
    void showGone(const QString& message);

    // What each window provides.
    virtual QList<int> readYears() = 0;
    virtual QString captionFor(int count) const = 0;
    // The columns of the list, once it is open.
    virtual void listOpened() {}
    // Conditions added to the list's base statement, and their values.
    virtual QString extraConditions() const { return {}; }
    virtual db::Params extraParams() const { return {}; }
    // Shows the current row (or, for an empty list, a blank entry).
    virtual void Scroll() = 0;
    virtual void Ajouter() = 0;
    virtual void Modifier() = 0;
    virtual void Supprimer() = 0;
    virtual void BoutonValiderClick() = 0;
    // The entry is dropped: the list state, the current row shown again.
    virtual void Annuler();
    // The work of the window when it closes.
    virtual void FormClose() {}

    void reject() override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList();
    // The year filter shows the years of the list, none selected.
    void showYears();
    void buildButtons();
    void buildMenu();
    void connectCommands();
    void showYearSelection();
    void updateButtons();
    void yearChosen();

    Options m_options;
    journal::JournalList m_list;
    bool m_listState = true;
    bool m_reopening = false;
    bool m_closed = false;
    QMetaObject::Connection m_yearConnection;
};

// The frame over the headless journal of a window (journal/core): the years
// it offers, its caption (its own, or its title counting
// "Enregistrement(s)") and, for a journal that has any, its work on closing.
template <class Journal>
class TJournalWindow : public TJournalFrame {
public:
    Journal& journal() { return m_journal; }

protected:
    template <class... Args>
    TJournalWindow(QWidget* parent, Options options, Args&&... journalArgs)
        : TJournalFrame(parent, options), m_journal(std::forward<Args>(journalArgs)...)
    {
    }

    QList<int> readYears() override { return m_journal.readYears(); }
    QString captionFor(int count) const override
    {
        if constexpr (requires { m_journal.caption(count); })
            return m_journal.caption(count);
        else
            return journal::recordCaption(m_journal.title(), count);
    }
    void FormClose() override
    {
        if constexpr (requires { m_journal.close(); })
            m_journal.close();
    }

    Journal m_journal;
};

} // namespace quendal
