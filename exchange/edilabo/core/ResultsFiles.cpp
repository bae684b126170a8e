#include "exchange/edilabo/core/ResultsFiles.h"

#include "exchange/edilabo/core/ResultsImport.h"
#include "exchange/sandre/core/ImportFiles.h"
#include "exchange/sandre/core/Validation.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace quendal::edilabo {

ResultsFileCheck& resultsFileCheck()
{
    static ResultsFileCheck check = [](const QString& zip, const QString& xml, const QString& shown,
                                       const QString& version, bool verbose, bool& forced) {
        return sandre::TestXMLFile(zip, xml, QStringLiteral("LABO_DEST"), version, verbose, forced, shown);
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

// The results file of the working copy: for an archive, the entry named
// like the archive (WorkingCopy::documentOf), its name compared as the
// working copies name files (letter case and the characters the copies
// replace aside), which the working copy extracted as its XML copy.
bool findResultsFile(const sandre::WorkingCopy& copy)
{
    return QFileInfo(copy.xml).isFile();
}

// A file not imported (empty, or refused by the check): the reason said in
// a warning and written, with the moment, as a block of its own in the
// file's results log in the journals folder (in a log apart beside it while
// a run writes that one), which the warning names.
void tellNotImported(const QString& path, const QString& reason)
{
    const QString line = QStringLiteral("%1 Fichier non importé : %2.")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), reason);
    ResultsLog log(resultsLogPath(path));
    QString said;
    try {
        log.start(QDir::toNativeSeparators(path));
        log.WriteLog(line);
        log.end();
        said = QStringLiteral("Le motif est écrit dans le journal d'importation %1.")
                   .arg(QDir::toNativeSeparators(log.path()));
    } catch (const FileError&) {
        said = QStringLiteral("Le journal d'importation %1 ne peut pas être écrit (%2).")
                   .arg(QDir::toNativeSeparators(log.path()), log.errorString());
        log.release();
    }
    warn(QStringLiteral("Le fichier %1 n'a pas été importé : %2.\n%3").arg(QDir::toNativeSeparators(path), reason, said));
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
        warn(QStringLiteral("Le fichier %1 est absent de l'archive.").arg(copy->document));
        return false;
    }
    if (const std::optional<QString> empty = sandre::emptyDocument(*copy, path)) {
        tellNotImported(path, *empty);
        return false;
    }
    bool Forced = true;
    const QString version = sandre::GetXmlScenario(copy->xml, QStringLiteral("LABO_DEST"));
    const ResultsFileCheck& check = resultsFileCheck();
    sandre::checkRefusal().clear();
    if (check && !check(copy->zip, copy->xml, QFileInfo(path).fileName(), version, true, Forced)) {
        const QString reason = sandre::checkRefusal();
        tellNotImported(path, reason.isEmpty() ? QStringLiteral("le contrôle du fichier ne l'a pas accepté") : reason);
        return false;
    }
    importer(copy->xml, path);
    return true;
}

} // namespace quendal::edilabo
