/*
 * Reads the scenario version declared in an exchange file, falling back to a default for its type.
 * scenarioRoot maps the type to the root element the file must have. GetXmlScenario takes the
 * first non-empty VersionScenario text found under the Scenario elements, in order.
 */
#include "exchange/sandre/core/Validation.h"

#include "platform/xml/Document.h"

namespace quendal::sandre {

QString scenarioRoot(const QString& aType)
{
    // Only these two types are known; any other gives an empty root, and so the default version.
    if (aType == QLatin1String("FCT_ASSAIN"))
        return QStringLiteral("FctAssain");
    if (aType == QLatin1String("LABO_DEST"))
        return QStringLiteral("LABO_DEST");
    return QString();
}

QString GetXmlScenario(const QString& aFilename, const QString& aType)
{
    QString result;
    const QString root = scenarioRoot(aType);
    try {
        const xml::Document doc = xml::Document::fromFile(aFilename);
        // The root name must match exactly; a different root gives the default.
        if (!root.isEmpty() && doc.root().name() == root) {
            // The outer loop stops once a version is found. A Scenario with no usable version lets
            // the next Scenario be tried.
            for (xml::Element scenario = doc.root().firstChild(); scenario && result.isEmpty();
                 scenario = scenario.nextSibling()) {
                if (!scenario.hasName("Scenario"))
                    continue;
                for (xml::Element version = scenario.firstChild(); version; version = version.nextSibling()) {
                    // An empty version, or one holding elements, is passed over.
                    if (!version.hasName("VersionScenario") || version.holdsElements())
                        continue;
                    const QString text = version.text();
                    if (!text.isEmpty()) {
                        result = text;
                        break;
                    }
                }
            }
        }
    } catch (const xml::XmlError&) {
        // A file that cannot be read gives the default version.
    }
    // "3" for FCT_ASSAIN and "1" for every other type, also used for an unreadable file or an
    // unknown type.
    if (result.isEmpty())
        result = aType == QLatin1String("FCT_ASSAIN") ? QStringLiteral("3") : QStringLiteral("1");
    return result;
}

} // namespace quendal::sandre
