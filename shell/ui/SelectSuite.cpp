/*
 * One radio button is built per item inside the group box, with each button's group id set to its
 * position in the list, and none starts checked. selected() reads the checked id back as that
 * position. SelectSuiteWithWindow hands SelectSuite a chooser that runs this window modally and
 * returns its selection however the window closed.
 */
#include "shell/ui/SelectSuite.h"

#include "shell/core/OfficeSuite.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

TFicheSelectSuite::TFicheSelectSuite(QWidget* owner, const QStringList& items) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Sélection"));
    Bureautique = new QGroupBox(QStringLiteral(" Bureautique "), this);
    m_group = new QButtonGroup(this);
    auto* inner = new QVBoxLayout(Bureautique);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], Bureautique);
        // The id is the item's index, so selected() returns an index into items; for example, with
        // two items and the second one checked, the result is 1.
        m_group->addButton(b, i);
        inner->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bureautique);
}

std::optional<int> TFicheSelectSuite::selected() const
{
    const int id = m_group->checkedId();
    // checkedId() is -1 while nothing is checked, which gives no value.
    if (id < 0)
        return std::nullopt;
    return id;
}

void SelectSuiteWithWindow(QWidget* owner)
{
    SelectSuite([owner](const QStringList& items) {
        TFicheSelectSuite window(owner, items);
        // The result of exec() is ignored; only the checked button counts.
        window.exec();
        return window.selected();
    });
}

} // namespace quendal
