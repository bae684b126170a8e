#pragma once

#include <QDialog>

#include <optional>

class QButtonGroup;
class QGroupBox;

namespace quendal {

// The office suite chooser of the first run: two radio items, none selected;
// the user selects one and closes the window.
class TFicheSelectSuite : public QDialog {
    Q_OBJECT
public:
    explicit TFicheSelectSuite(QWidget* owner, const QStringList& items);
    // The selected item, or nothing.
    std::optional<int> selected() const;

    QGroupBox* Bureautique;

private:
    QButtonGroup* m_group;
};

// SelectSuite with the chooser window.
void SelectSuiteWithWindow(QWidget* owner);

} // namespace quendal
