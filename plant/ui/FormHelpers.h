#pragma once

// Small helpers shared by the plant's windows.

#include <QObject>

class QPlainTextEdit;
class QWidget;

namespace quendal {

class TEnhancedEdit;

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

} // namespace quendal
