#pragma once

// The office suite the reports and grid exports go through.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal {

// The two items of the suite chooser: Microsoft Office first, LibreOffice
// second, each saying whether it is installed.
QStringList suiteChoices();

// Sets DoOpenOffice from the instance's OFFICE value; when there is none,
// asks `choose` (the index of the item chosen, nullopt when closed without a
// choice, which counts as LibreOffice) and writes OFFICE ("MS" or "OPEN") to
// the instance section in use.
void SelectSuite(const std::function<std::optional<int>(const QStringList& items)>& choose);

} // namespace quendal
