#include "exchange/edilabo/core/ResultsFiles.h"

#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/Validation.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace quendal::edilabo {

ResultsFileCheck& resultsFileCheck()
{
    static ResultsFileCheck check = [](const QString& zip, const QString& xml, const QString& version, bool verbose,
                                       bool& forced) {
        return sandre::TestXMLFile(zip, xml, QStringLiteral("LABO_DEST"), version, verbose, forced);
    };
    return check;
}

ResultsFileCheckScope::ResultsFileCheckScope(ResultsFileCheck check)
    : m_previous(std::exchange(resultsFileCheck(), std::move(check)))
{
}

ResultsFileCheckScope::~ResultsFileCheckScope()
{
    resultsFileCheck() = std::move(m_previous);
}

namespace {

void warn(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

// The results file extracted from an archive: the entry named like the
// archive with ".xml", its name compared as the working copies name files
// (letter case and the characters the copies replace aside).
bool findResultsFile(sandre::WorkingCopy& copy)
{
    if (QFileInfo(copy.xml).isFile())
        return true;
    const QString wanted = sandre::StrReplace(QFileInfo(copy.xml).fileName());
    const QFileInfoList files = QDir(copy.folder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.absoluteFilePath() != QFileInfo(copy.zip).absoluteFilePath()
            && sandre::StrReplace(file.fileName()) == wanted) {
            copy.xml = file.absoluteFilePath();
            return true;
        }
    }
    return false;
}

} // namespace

bool importResultsFile(const QString& path, const std::function<void(const QString&, const QString&)>& importer)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("zip")) {
        warn(QStringLiteral("Le fichier doit être de type .zip ou .xml !"));
        return false;
    }
    std::unique_ptr<sandre::WorkingCopy> copy;
    try {
        copy = suffix == QLatin1String("xml") ? sandre::WorkingCopy::ofXml(path) : sandre::WorkingCopy::ofZip(path);
    } catch (const sandre::CopyFailure& f) {
        warn(f.message);
        return false;
    }
    if (!findResultsFile(*copy)) {
        warn(QStringLiteral("Le fichier %1 est absent de l'archive.")
                 .arg(QFileInfo(path).completeBaseName() + QStringLiteral(".xml")));
        return false;
    }
    bool Forced = true;
    const QString version = sandre::GetXmlScenario(copy->xml, QStringLiteral("LABO_DEST"));
    const ResultsFileCheck& check = resultsFileCheck();
    if (check && !check(copy->zip, copy->xml, version, true, Forced))
        return false;
    importer(copy->xml, path);
    return true;
}

} // namespace quendal::edilabo
