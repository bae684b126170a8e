/*
 * Runs the export: the refusals in order, then one or more Document objects, each filled by its
 * FctAssainWriter plant by plant and then saved. A Document writes its .xml through a SaveFile, so
 * the former file is only replaced at commit. Just before that commit a FormerFile keeps the
 * former .xml beside it, so that a failing archive can put it back. The INI file mode chooses
 * between one document per selected plant and one document for all of them, but a single plant or
 * a single selection always gives one document.
 */
#include "exchange/sandre/core/ExportRun.h"

#include "exchange/sandre/core/ExportLog.h"
#include "exchange/sandre/core/ExportRules.h"
#include "exchange/sandre/core/FctAssainWriter.h"
#include "platform/db/Query.h"
#include "platform/system/SaveFile.h"
#include "platform/ui/Prompts.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace quendal::sandre {

namespace {

// Uses the same bytes Qt uses for the name (QFile::encodeName), so std::filesystem and QFile see
// one and the same file.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The file that stood at a path before it is replaced, kept under a name of
// its own beside it (a second link to it, or a copy) until the replacement
// is final: put back, or, when there was none, the new file removed.
class FormerFile {
public:
    explicit FormerFile(const QString& path) : m_path(path)
    {
        // With no file at the path, m_kept stays empty and no error is raised; restore() will then
        // remove the new file instead of putting one back.
        const QFileInfo info(path);
        if (!info.isFile())
            return;
        // Each attempt uses a hidden name in the same folder with a random base-36 suffix. A name
        // that already exists is tried again, up to 100 times. Any other link error falls back to
        // a copy.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString kept = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
                                 + QString::number(QRandomGenerator::global()->generate(), 36);
            std::error_code error;
            std::filesystem::create_hard_link(fsPath(path), fsPath(kept), error);
            if (error == std::errc::file_exists)
                continue;
            // A file system without links: a copy.
            if (!error || QFile::copy(path, kept))
                m_kept = kept;
            break;
        }
        // Reached after 100 name clashes or a failed link and copy: nothing is replaced while
        // there is no way back.
        if (m_kept.isEmpty())
            throw FileError(QStringLiteral("Impossible de garder le fichier %1 le temps de le remplacer.")
                                .arg(QDir::toNativeSeparators(path)));
    }
    // Once save() returns without calling restore(), the replacement is final and the kept link or
    // copy is dropped. After a successful restore() m_kept is empty, so nothing is removed.
    ~FormerFile()
    {
        if (!m_kept.isEmpty())
            QFile::remove(m_kept);
    }
    FormerFile(const FormerFile&) = delete;
    FormerFile& operator=(const FormerFile&) = delete;

    // The former file back in its place (no file, when there was none).
    void restore()
    {
        std::error_code error;
        if (m_kept.isEmpty()) {
            std::filesystem::remove(fsPath(m_path), error);
            return;
        }
        // The rename puts the kept file over the new one. Errors go into `error` and are not
        // raised. m_kept is cleared only when the rename succeeded.
        std::filesystem::rename(fsPath(m_kept), fsPath(m_path), error);
        if (!error)
            m_kept.clear();
    }

private:
    QString m_path;
    QString m_kept;
};

// One document being written: its .xml file (replaced only once complete),
// the text writer over it, its log and its content writers.
class Document {
public:
    // Members are built in declaration order: m_file before m_writer takes its address, and
    // m_writer and m_log before m_content, which is built over both.
    Document(db::Connection& connection, const ExportChoice& choice, const QString& xmlPath, const QString& logPath,
             const ExportHooks& hooks)
        : m_xmlPath(xmlPath), m_logPath(logPath), m_file(xmlPath), m_writer(&m_file), m_log(connection),
          m_content(connection, choice, m_writer, m_log)
    {
        if (!m_file.open())
            throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                .arg(QDir::toNativeSeparators(xmlPath), m_file.errorString()));
        if (hooks.progress)
            m_writer.setProgress(hooks.progress, hooks.progressIntervalMs);
        // The UTF-8 byte-order mark goes in raw, before anything XMLInit writes.
        m_writer.writeRaw(QByteArrayLiteral("\xEF\xBB\xBF"));
        m_content.XMLInit();
    }

    FctAssainWriter& content() { return m_content; }
    ExportLog& log() { return m_log; }

    // Closes the root element and puts the .xml, then the .zip, then the log
    // in place of the former ones. A document that cannot be put in place
    // leaves the former document and archive; an archive that cannot, the
    // former document back beside the former archive.
    ExportedDocument save()
    {
        m_content.XMLEnd();
        m_writer.flush();
        ExportedDocument done;
        done.xml = m_xmlPath;
        // Same folder and complete base name: "out/doc.v4.xml" gives "out/doc.v4.zip".
        done.zip = QFileInfo(m_xmlPath).path() + QLatin1Char('/') + QFileInfo(m_xmlPath).completeBaseName()
                   + QStringLiteral(".zip");
        // Must come before commit(), while the former .xml is still in place. A failed commit
        // throws before any archive is touched.
        FormerFile former(m_file.fileName());
        if (!m_file.commit())
            throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                .arg(QDir::toNativeSeparators(m_xmlPath), m_file.errorString()));
        try {
            zip::ZipWriter archive(done.zip);
            archive.addFile(QFileInfo(m_xmlPath).fileName(), m_file.fileName());
            archive.commit();
        } catch (...) {
            // The former .xml comes back, or the new one is removed when there was none, and the
            // error still reaches runExport's caller.
            former.restore();
            throw;
        }
        // The log is written even when empty, but done.log names it only when there was something
        // to log.
        m_log.save(m_logPath);
        if (!m_log.isEmpty())
            done.log = m_logPath;
        done.analyses = m_content.analyses();
        done.lines = m_writer.lines();
        return done;
    }

private:
    QString m_xmlPath;
    QString m_logPath;
    system::SaveFile m_file;
    XmlLineWriter m_writer;
    ExportLog m_log;
    FctAssainWriter m_content;
};

// runExport returns right after each refusal, so the result keeps done false and has no documents.
void refuse(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

// The SIRET number of the installation's own organisation.
QString emitterSiret(db::Connection& connection)
{
    // Configuration rows of type 'S' joined to their organisation, ordered by CODE_INTERVENANT so
    // the row read does not depend on the database's order.
    return connection
        .scalar(QStringLiteral("SELECT B.CODE_SIRET FROM T_CONFIGURATION A,L_INTERVENANT B WHERE (A.CODE_INTERVENANT ="
                               " B.CODE_INTERVENANT) AND (A.TYPE_CONFIG = 'S') ORDER BY A.CODE_INTERVENANT"))
        .toString();
}

} // namespace

ExportFileCheck& exportFileCheck()
{
    // One check for the whole process. It stays an empty std::function until a validation installs
    // one, and runExport tests it before calling.
    static ExportFileCheck check;
    return check;
}

QString exportFileMode()
{
    const QString mode = IniFile(globals()._Ini).readString(QStringLiteral("DEBUG"), QStringLiteral("EXPORT"),
                                                            QStringLiteral("0"));
    // Only an exact "1" is kept: "2", "" or " 1" all give "0".
    return mode == QLatin1String("1") ? mode : QStringLiteral("0");
}

ExportResult runExport(const ExportRequest& request, const ExportHooks& hooks)
{
    return runExport(dataConnection(), request, hooks);
}

ExportResult runExport(db::Connection& connection, const ExportRequest& request, const ExportHooks& hooks)
{
    const QList<ExportPlant>& plants = request.plants;
    const QList<int>& selected = request.selected;
    const ExportChoice& choice = request.choice;
    ExportResult result;
    QString ExportF = exportFileMode();

    // With several plants at least one must be selected. With a single plant an empty selection is
    // accepted.
    if (plants.size() > 1 && selected.isEmpty()) {
        refuse(QStringLiteral("Veuillez sélectionner au moins une station !"));
        return result;
    }
    if (!choice.typeChosen()) {
        refuse(QStringLiteral("Veuillez sélectionner le type d'export : Station (Finalités) ou Système de collecte !"));
        return result;
    }
    ExportChecks checks(connection, choice);
    if (!checks.CheckInsee(plants, selected)) {
        refuse(QStringLiteral("Il n'y a aucune commune d'implantation de défini sur les stations !"));
        return result;
    }
    if (!checks.CheckData(plants, selected)) {
        refuse(QStringLiteral("Il n'a rien à exporter pour la période sélectionné !"));
        return result;
    }
    if (hooks.started)
        hooks.started();
    // One plant or one selected plant forces a single document whatever the INI says, so
    // onePerPlant can only be true with two or more selected plants.
    if (plants.size() == 1 || selected.size() == 1)
        ExportF = QStringLiteral("0");
    const QString XML_SIRET = emitterSiret(connection);
    if (const auto refusal = emitterRefusal(XML_SIRET, choice.author)) {
        refuse(*refusal);
        return result;
    }

    const QString exportFolder = GetExportPath();
    const QString logFolder = GetJournauxPath();
    const QString suffix = choice.typeSuffix();
    // Each document is named from the emitter's SIRET, the period and a plant code.
    const auto open = [&](const QString& plant) {
        const QString stem = documentStem(XML_SIRET, choice.period, plant);
        return std::make_unique<Document>(connection, choice, documentPath(exportFolder, stem, suffix),
                                          logPath(logFolder, stem), hooks);
    };
    // The blocks of one plant: its own, then its collection system's.
    const auto writePlant = [&](Document& document, const ExportPlant& plant, bool own, bool network) {
        // A plant without a municipality gets no block at all, neither its own nor its collection
        // system's.
        if (!checks.CheckaInsee(plant.code))
            return;
        if (own && checks.CheckaData(plant.code)) {
            document.log().WriteLogSteps(plant.code, plant.name);
            document.content().WriteXMLOuvrageDepollution(plant.code);
        }
        if (network && checks.CheckaDataRes(plant.code)) {
            document.log().WriteLogRes(plant.code);
            document.content().WriteXMLSystemeCollecte(plant.code);
        }
    };

    result.onePerPlant = ExportF == QLatin1String("1");
    if (plants.size() == 1) {
        auto document = open(plants.first().code);
        writePlant(*document, plants.first(), true, true);
        result.documents.append(document->save());
    } else if (result.onePerPlant) {
        for (int i : selected) {
            auto document = open(plants.at(i).code);
            writePlant(*document, plants.at(i), true, true);
            result.documents.append(document->save());
        }
    } else {
        // Several plants share one document, so no plant code goes into its name.
        auto document = open(selected.size() == 1 ? plants.at(selected.first()).code : QString());
        // Every plant block first, then every collection-system block.
        for (int i : selected)
            writePlant(*document, plants.at(i), true, false);
        for (int i : selected)
            writePlant(*document, plants.at(i), false, true);
        result.documents.append(document->save());
    }
    result.done = true;

    if (hooks.finished)
        hooks.finished();
    ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Exportation correctement terminée."));
    // In one-document mode exactly one document was appended by the branches above, so first()
    // exists.
    if (!result.onePerPlant) {
        const ExportedDocument& document = result.documents.first();
        if (!document.log.isEmpty()) {
            QString error;
            documentLauncher().open(document.log, &error);
        }
        if (globals().DoTestExp && exportFileCheck())
            exportFileCheck()(document.zip, document.xml, choice.versionText());
    }
    return result;
}

} // namespace quendal::sandre
