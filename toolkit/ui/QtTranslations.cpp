#include "toolkit/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quendal {

namespace {

// The few texts of Qt 6 that its French catalogue lacks: the kinds the file
// dialogs show in their "Type" column for folders and drives (Qt 6 moved
// them to a context the catalogue does not know yet).
class CatalogueGaps final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText)
            return QString();
        if (qstrcmp(sourceText, "Folder") == 0 || qstrcmp(sourceText, "File Folder") == 0)
            return QStringLiteral("Dossier");
        if (qstrcmp(sourceText, "Drive") == 0)
            return QStringLiteral("Lecteur");
        return QString();
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool installQtFrenchTranslations(QCoreApplication& application)
{
    // Owned by the application: the catalogue lives as long as it.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(new CatalogueGaps(&application));
    return QCoreApplication::installTranslator(translator);
}

} // namespace quendal
