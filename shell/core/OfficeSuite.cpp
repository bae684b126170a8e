/*
 * Settles which office suite the program drives and stores that choice in the INI file's instance
 * section. An OFFICE value already loaded into the globals wins; otherwise the user picks from two
 * labelled items.
 */
#include "shell/core/OfficeSuite.h"

#include "platform/office/OfficeVersion.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"

namespace quendal {

QStringList suiteChoices()
{
    QStringList items;
    QString description;
    if (GetOfficeVersion(&description) == -1)
        items.append(QStringLiteral("Microsoft Office non-installé"));
    else
        items.append(description);
    const QString libre = GetLibreOfficeVersion();
    items.append(libre.isEmpty() ? QStringLiteral("LibreOffice non-installé") : QStringLiteral("LibreOffice ") + libre);
    return items;
}

void SelectSuite(const std::function<std::optional<int>(const QStringList& items)>& choose)
{
    Globals& g = globals();
    if (!g.Suite.isEmpty()) {
        g.DoOpenOffice = g.Suite != QLatin1String("MS");
        return;
    }
    const std::optional<int> chosen = choose ? choose(suiteChoices()) : std::nullopt;
    // Only index 0 (Microsoft Office) gives MS; index 1, a closed chooser or no chooser at all
    // give LibreOffice.
    g.DoOpenOffice = chosen.value_or(-1) != 0;
    g.Suite = g.DoOpenOffice ? QStringLiteral("OPEN") : QStringLiteral("MS");
    IniFile(g._Ini).writeString(g.instanceSection(), QStringLiteral("OFFICE"), g.Suite);
}

} // namespace quendal
