#pragma once

// Small helpers shared by the plant's windows.

#include <QObject>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quendal {

class TEnhancedEdit;
class TFormDefaultListDBUni;

// Discards the character "|" typed anywhere in a window (it separates values
// in the program's keys): installed on every control the window holds when
// called, and on those added later through the returned object's watch().
class BarDiscarder : public QObject {
    Q_OBJECT
public:
    explicit BarDiscarder(QWidget* form);
    // Watches `w` and its children too.
    void watch(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A field that only shows: read-only, the button face colour, out of the
// tab order, no focus colour.
void makeDisplayOnly(TEnhancedEdit* edit);
// A field made read-only by the access rights: read-only, the button face
// colour, no focus colour (it stays in the tab order).
void makeReadOnly(TEnhancedEdit* edit);
// A memo that turns aqua while it is being edited; a read-only one takes the
// button face colour and keeps it.
void setMemoEditable(QPlainTextEdit* memo, bool editable);

// The buttons of a list the user picks a row from, laid out around its grid:
// "Trier", "Filtrer", "Rechercher" (with `search`) and "Supprimer filtres &&
// tris" above it, "Annuler" and "Valider" under it. The first ones sort,
// filter, search and reset the list, "Annuler" closes the window; what
// "Valider" does is the window's.
struct PickerButtons {
    QPushButton* trier = nullptr;
    QPushButton* filtrer = nullptr;
    QPushButton* rechercher = nullptr;   // none without search
    QPushButton* annulation = nullptr;
    QPushButton* annuler = nullptr;
    QPushButton* valider = nullptr;
};
PickerButtons addPickerButtons(TFormDefaultListDBUni* list, bool search);

} // namespace quendal
