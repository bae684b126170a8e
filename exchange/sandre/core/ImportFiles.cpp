#include "exchange/sandre/core/ImportFiles.h"

#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/Validation.h"
#include "platform/ui/Prompts.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/Services.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/core/HeldLog.h"
#include "toolkit/core/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quendal::sandre {

QString StrReplace(const QString& aString)
{
    QString result = aString.normalized(QString::NormalizationForm_C);
    for (QChar& ch : result) {
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
        const bool kept = ch == QLatin1Char('-') || ch == QLatin1Char('.')
            || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'));
        if (!kept)
            ch = QLatin1Char('_');
    }
    return result;
}

ImportSettings readImportSettings()
{
    const IniFile ini(globals()._Ini);
    const QString section = QStringLiteral("DEBUG");
    ImportSettings s;
    s.Recalcul = ini.readString(section, QStringLiteral("RECALCUL"), QStringLiteral("TRUE")) == QLatin1String("TRUE");
    const QString mode = ini.readString(section, QStringLiteral("MULTIFILES"), QStringLiteral("C"));
    s.RorC = mode == QLatin1String("R") ? mode : QStringLiteral("C");
    s.Confirm = ini.readString(section, QStringLiteral("CONFIRM"));
    return s;
}

ImportFileCheck& importFileCheck()
{
    static ImportFileCheck check;
    return check;
}

QString checkLogPath(const QDate& day, const QString& folder)
{
    return QDir(folder.isEmpty() ? GetJournauxPath() : folder)
        .filePath(QStringLiteral("Import_Erreur_%1.log").arg(day.toString(QStringLiteral("yyyyMMdd"))));
}

std::unique_ptr<WorkingCopy> WorkingCopy::ofXml(const QString& path)
{
    auto copy = std::make_unique<WorkingCopy>();
    copy->xml = copy->m_dir.filePath(StrReplace(QFileInfo(path).fileName()));
    copy->zip = QFileInfo(copy->xml).path() + QLatin1Char('/') + QFileInfo(copy->xml).completeBaseName()
        + QStringLiteral(".zip");
    copy->copyFile(path, copy->xml);
    try {
        zip::ZipWriter archive(copy->zip);
        archive.addFile(QFileInfo(copy->xml).fileName(), copy->xml);
        archive.commit();
    } catch (const zip::ZipError& e) {
        throw CopyFailure{QStringLiteral("L'archive du fichier %1 ne peut pas être écrite (%2) : fichier non importé.")
                              .arg(QDir::toNativeSeparators(path), e.message()),
                          QStringLiteral("l'archive de sa copie de travail ne peut pas être écrite (%1)").arg(e.message())};
    }
    return copy;
}

namespace {

// An archive's file name without its extension.
QString withoutExtension(const QString& archiveName)
{
    const qsizetype dot = archiveName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? archiveName : archiveName.left(dot);
}

// Whether an archive's name without its extension ends with ".xml".
bool keepsXml(const QString& archiveName)
{
    return withoutExtension(archiveName).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

// An archive's file name with "xml" in place of its extension, each letter
// in the case of the extension's letter.
QString withXmlExtension(const QString& archiveName)
{
    const qsizetype dot = archiveName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : archiveName.mid(dot + 1);
    QString extension = QStringLiteral("xml");
    for (qsizetype i = 0; i < extension.size() && i < suffix.size(); ++i)
        if (suffix.at(i).isUpper())
            extension[i] = extension.at(i).toUpper();
    return withoutExtension(archiveName) + QLatin1Char('.') + extension;
}

// The name of an archive's document: its file name without its extension
// when that already ends with ".xml" (the Finder names "Relevé août.xml.zip"
// the archive of "Relevé août.xml"), else with "xml" in place of the
// extension.
QString documentSpelledLike(const QString& archiveName)
{
    return keepsXml(archiveName) ? withoutExtension(archiveName) : withXmlExtension(archiveName);
}

} // namespace

QString WorkingCopy::documentOf(const QString& archive)
{
    return documentSpelledLike(QFileInfo(archive).fileName().normalized(QString::NormalizationForm_C));
}

namespace {

// The steps of an entry's name, "\" counting as a folder separator and
// "." steps left out; nothing for a folder.
QStringList fileSteps(const zip::Entry& entry)
{
    if (entry.isDirectory)
        return {};
    QString name = entry.name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList steps = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    steps.removeAll(QStringLiteral("."));
    return steps;
}

// The name of a file `depth` folders down in an archive (0: at its top), in
// composed form; empty for a folder or a file at another depth.
QString nameAt(const zip::Entry& entry, qsizetype depth)
{
    const QStringList steps = fileSteps(entry);
    return steps.size() == depth + 1 ? steps.last().normalized(QString::NormalizationForm_C) : QString();
}

// The entry an import reads from an archive, among the files `depth`
// folders down: the one stored exactly as `spelled` (the document's name
// spelled like the archive, letter for letter); failing that, the first
// named `document` (that name in composed form) once its own name is
// composed; failing that, one named `xmlName` (the XML copy's name);
// failing that, the first by name whose name sanitises as `xmlName` does
// (the laboratory results import takes it). -1 when there is none.
int entryRead(const zip::ZipReader& reader, const QString& spelled, const QString& document, const QString& xmlName,
              qsizetype depth = 0)
{
    int composed = -1;
    int copyNamed = -1;
    int alike = -1;
    QString alikeName;
    for (int i = 0; i < reader.entries().size(); ++i) {
        const zip::Entry& entry = reader.entries().at(i);
        const QString name = nameAt(entry, depth);
        if (name.isEmpty())
            continue;
        if (depth == 0 && entry.name == spelled)
            return i;
        if (name == document && composed < 0)
            composed = i;
        if (name == xmlName && copyNamed < 0)
            copyNamed = i;
        if (StrReplace(name) == StrReplace(xmlName) && (alike < 0 || name < alikeName)) {
            alike = i;
            alikeName = name;
        }
    }
    return composed >= 0 ? composed : copyNamed >= 0 ? copyNamed : alike;
}

} // namespace

std::unique_ptr<WorkingCopy> WorkingCopy::ofZip(const QString& path)
{
    auto copy = std::make_unique<WorkingCopy>();
    copy->zip = copy->m_dir.filePath(StrReplace(QFileInfo(path).fileName()));
    // The entry read goes to a folder of its own: whatever its name, it
    // cannot take the place of the archive that the check is given. The
    // copy is named like the archive's copy, ".xml" in place of ".zip", or
    // without ".zip" when it ends with ".xml" already (as documentOf).
    const QString extracted = copy->m_dir.filePath(QStringLiteral("contenu"));
    const QString base = QFileInfo(copy->zip).completeBaseName();
    copy->xml = extracted + QLatin1Char('/') + base
        + (base.endsWith(QLatin1String(".XML")) ? QString() : QStringLiteral(".xml"));
    copy->copyFile(path, copy->zip);
    copy->document = documentOf(path);
    const QString archiveName = QFileInfo(path).fileName();
    const QString spelled = documentSpelledLike(archiveName);
    const QString shown = QDir::toNativeSeparators(path);
    try {
        const zip::ZipReader reader(copy->zip);
        for (const zip::Entry& entry : reader.entries())
            if (zip::refusedEntry(entry))
                throw CopyFailure{QStringLiteral("L'archive %1 contient un chemin interdit (%2) : fichier non importé.")
                                      .arg(shown, entry.name),
                                  QStringLiteral("l'archive contient un chemin interdit (%1)").arg(entry.name)};
        // Only the file the import reads is written, under the copy's name:
        // the entry chosen, whatever the case of its name, is the file that
        // the check and the import open.
        const QString xmlName = QFileInfo(copy->xml).fileName();
        // "Bilan.xml.zip" without "Bilan.xml": its entry as it was read
        // before such names were understood, ".zip" replaced by ".xml"
        // ("Bilan.xml.xml"), and named in the log.
        const QString former = withXmlExtension(archiveName);
        const auto formerAt = [&](qsizetype depth) {
            return keepsXml(archiveName) ? entryRead(reader, former, former.normalized(QString::NormalizationForm_C),
                                                     base + QStringLiteral(".xml"), depth)
                                         : -1;
        };
        int index = entryRead(reader, spelled, copy->document, xmlName);
        if (index < 0)
            index = formerAt(0);
        if (index >= 0) {
            zip::extractEntry(reader, index, extracted, xmlName);
            const zip::Entry& entry = reader.entries().at(index);
            copy->entry = entry.name;
            copy->entryLikeArchive = entry.name == spelled;
        } else {
            // A zipped folder: where its document is, for the refusal.
            int below = entryRead(reader, spelled, copy->document, xmlName, 1);
            if (below < 0)
                below = formerAt(1);
            if (below >= 0)
                copy->nested = reader.entries().at(below).name;
        }
    } catch (const zip::ZipError& e) {
        // Said of the archive chosen, not of its copy.
        QString why = e.message();
        why.replace(QDir::toNativeSeparators(copy->zip), shown);
        throw CopyFailure{QStringLiteral("L'archive %1 ne peut pas être lue (%2) : fichier non importé.").arg(shown, why),
                          QStringLiteral("l'archive ne peut pas être lue (%1)").arg(why)};
    }
    return copy;
}

WorkingCopy::WorkingCopy()
    : m_dir(QDir(QDir::tempPath()).filePath(QStringLiteral("quendal-import-XXXXXX")))
{
    if (!m_dir.isValid())
        throw CopyFailure{QStringLiteral("Le dossier temporaire de l'importation ne peut pas être créé (%1) : "
                                         "fichier non importé.")
                              .arg(m_dir.errorString()),
                          QStringLiteral("le dossier temporaire de l'importation ne peut pas être créé (%1)")
                              .arg(m_dir.errorString())};
}

void WorkingCopy::copyFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.copy(to))
        throw CopyFailure{QStringLiteral("Le fichier %1 ne peut pas être copié (%2) : fichier non importé.")
                              .arg(QDir::toNativeSeparators(from), source.errorString()),
                          QStringLiteral("le fichier ne peut pas être copié (%1)").arg(source.errorString())};
}

std::optional<QString> emptyDocument(const WorkingCopy& copy, const QString& chosen)
{
    const QFileInfo document(copy.xml);
    if (!document.isFile() || document.size() != 0)
        return std::nullopt;
    const QString name = QFileInfo(chosen).fileName();
    if (copy.entry.isEmpty())
        return QStringLiteral("le fichier %1 est vide").arg(name);
    return QStringLiteral("le fichier %1 de l'archive %2 est vide").arg(copy.entry, name);
}

namespace {

// `path`: the file chosen, which the check's messages name.
bool check(ImportFilesContext& context, const WorkingCopy& copy, const QString& path, bool verbose)
{
    const ImportFileCheck& fileCheck = importFileCheck();
    return !fileCheck || fileCheck(copy.zip, copy.xml, QFileInfo(path).fileName(), verbose, context.Forced);
}

// The entry read from an archive, for the import log, when it is not
// spelled like the archive.
QString entryNamedInLog(const WorkingCopy& copy)
{
    return copy.entry.isEmpty() || copy.entryLikeArchive ? QString() : copy.entry;
}

// A folder run's block in the day's check log: begun at its first line
// (the log then held until the block ends), ended before the run's last
// message. While another run holds the log, the block goes to a check log
// apart.
class CheckLog {
public:
    // `checking`: a run that checks only (else one that imports), as the
    // block's first and last lines say.
    CheckLog(const QString& path, const QString& folder, bool checking)
        : m_log(path, QStringLiteral("Le journal de contrôle « %1 » ne peut pas être écrit (%2)."))
        , m_folder(folder)
        , m_checking(checking)
    {
    }

    // The log written, or the day's check log before any line.
    const QString& path() const { return m_log.path(); }

    void begin()
    {
        if (m_begun)
            return;
        m_log.begin({(m_checking ? QStringLiteral("Contrôle du dossier %1 : début le %2")
                                 : QStringLiteral("Importation du dossier %1 : début le %2"))
                         .arg(QDir::toNativeSeparators(m_folder), ImportLog::stamp(QDateTime::currentDateTime()))});
        m_begun = true;
    }

    void write(const QString& line)
    {
        begin();
        m_log.write(line);
    }

    // The block's end line, and the log let go.
    void end()
    {
        if (m_begun) {
            m_begun = false;
            m_log.write((m_checking ? QStringLiteral("Fin du contrôle du dossier : %1")
                                    : QStringLiteral("Fin de l'importation du dossier : %1"))
                            .arg(ImportLog::stamp(QDateTime::currentDateTime())));
        }
        m_log.release();
    }

private:
    HeldLog m_log;
    QString m_folder;
    bool m_checking;
    bool m_begun = false;
};

QString importQuestion(const QString& path)
{
    return QStringLiteral("Importation du fichier %1 ?").arg(QDir::toNativeSeparators(path));
}

// Why a file was refused by its check, as the check said it.
QString refusalOfCheck()
{
    const QString reason = checkRefusal();
    return reason.isEmpty() ? QStringLiteral("le contrôle du fichier ne l'a pas accepté") : reason;
}

// What was written of a file not imported: the log written (empty when
// none could be), whether it is a log apart, and what a message says of it.
struct NotImportedLog {
    QString path;
    bool apart = false;
    QString said;
};

// "Fichier non importé : <reason>." written to the file's import log of
// the day (after the entry read, when given), after what the log holds
// already; in a log of its own while another run writes that one.
NotImportedLog writeNotImported(const QString& journals, const QDate& day, const QString& path, const QString& reason,
                                const QString& entryRead)
{
    const QString line = QStringLiteral("Fichier non importé : %1.").arg(reason);
    ImportLog log(journals.isEmpty() ? GetJournauxPath() : journals, path, day);
    try {
        const QDateTime now = QDateTime::currentDateTime();
        log.start(now);
        if (!entryRead.isEmpty())
            log.write(ImportLog::entryReadLine(path, entryRead));
        log.write(line);
        log.finish(now);
        return {log.path(), log.apart(),
                log.apart() ? log.apartNote()
                            : QStringLiteral("Le motif est écrit dans le journal d'importation %1.")
                                  .arg(QDir::toNativeSeparators(log.path()))};
    } catch (const FileError& e) {
        return {log.written() ? log.path() : QString(), log.written() && log.apart(), e.message()};
    }
}

} // namespace

void tellNotImported(const QString& journals, const QDate& day, const QString& path, const QString& reason,
                     const QString& entryRead)
{
    const QString written = writeNotImported(journals, day, path, reason, entryRead).said;
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning,
                          QStringLiteral("Le fichier %1 n'a pas été importé : %2.\n%3")
                              .arg(QDir::toNativeSeparators(path), reason, written));
}

void importFile(ImportFilesContext& context, const QString& path)
{
    // The entry read from an archive, once known, is named in the log.
    QString entryRead;
    const auto notImported = [&](const QString& reason) {
        tellNotImported(context.journals, context.day, path, reason, entryRead);
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("zip")) {
        notImported(QStringLiteral("seuls les fichiers .xml et .zip s'importent"));
        return;
    }
    std::unique_ptr<WorkingCopy> copy;
    try {
        copy = suffix == QLatin1String("xml") ? WorkingCopy::ofXml(path) : WorkingCopy::ofZip(path);
    } catch (const CopyFailure& f) {
        notImported(f.reason);
        return;
    }
    if (!QFileInfo(copy->xml).isFile()) {
        // A zipped folder: where the document is, and what to zip instead.
        const QString lacking = QStringLiteral("l'archive %1 ne contient pas de fichier %2 à sa racine")
                                    .arg(QFileInfo(path).fileName(), copy->document);
        notImported(copy->nested.isEmpty()
                        ? lacking
                        : QStringLiteral("%1, mais %2, un dossier plus bas : c'est le fichier qu'il faut compresser, "
                                         "pas son dossier")
                              .arg(lacking, copy->nested));
        return;
    }
    entryRead = entryNamedInLog(*copy);
    if (const std::optional<QString> empty = emptyDocument(*copy, path)) {
        notImported(*empty);
        return;
    }
    checkRefusal().clear();
    if (!check(context, *copy, path, true)) {
        notImported(refusalOfCheck());
        return;
    }
    const QString& confirm = context.settings.Confirm;
    if (confirm.isEmpty() || confirm == QLatin1String("P")) {
        context.importer(copy->xml, path, entryRead);
    } else if (confirm != QLatin1String("O")) {
        notImported(QStringLiteral("le réglage CONFIRM=%1 de la section DEBUG du fichier INI demande le contrôle seul")
                        .arg(confirm));
    } else if (ui::prompts().confirm(importQuestion(path))) {
        context.importer(copy->xml, path, entryRead);
    } else {
        notImported(QStringLiteral("importation refusée à la question"));
    }
}

namespace {

// A document's name as two files' names are compared: composed and
// without regard to case.
QString documentKey(const QString& file)
{
    return documentBaseName(file).normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace

void importFolder(ImportFilesContext& context, const QString& folder)
{
    const QString& confirm = context.settings.Confirm;
    const QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    // The ".xml" files run, in any case; the archives left aside are named
    // at the end.
    QStringList files, archives;
    for (const QString& entry : entries) {
        const QFileInfo info(dir.filePath(entry));
        if (!info.isFile())
            continue;
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("xml"))
            files << entry;
        else if (suffix == QLatin1String("zip"))
            archives << entry;
    }
    const int M = int(files.size());
    const bool checkOnly = !confirm.isEmpty() && confirm != QLatin1String("P") && confirm != QLatin1String("O");
    // The day's check log: a checking run's block begins now, an importing
    // run's at its first copy that fails.
    CheckLog log(checkLogPath(context.day, context.journals), folder, checkOnly);
    if (checkOnly)
        log.begin();

    int I = 0;
    int imported = 0, notImported = 0, passed = 0, failed = 0;
    bool copyFailures = false;
    QStringList empty;
    // The import logs written, those apart from their file's usual log,
    // the documents imported and the files whose rows the database refused.
    bool logsWritten = false;
    QStringList logsApart, refusedRows;
    QSet<QString> documentsImported;
    const auto wrote = [&](const QString& entry, const QString& written, bool apart) {
        if (written.isEmpty())
            return;
        logsWritten = true;
        if (apart)
            logsApart << QStringLiteral("%1 : %2").arg(entry, QDir::toNativeSeparators(written));
    };
    const auto notImportedLog = [&](const QString& entry, const NotImportedLog& written) {
        wrote(entry, written.path, written.apart);
    };
    for (const QString& entry : files) {
        ++I;
        const QString path = dir.filePath(entry);
        if (context.counter)
            context.counter(I, M);
        if (context.showName)
            context.showName(path);
        std::unique_ptr<WorkingCopy> copy;
        try {
            copy = WorkingCopy::ofXml(path);
        } catch (const CopyFailure& f) {
            log.write(f.message);
            notImportedLog(entry, writeNotImported(context.journals, context.day, path, f.reason, QString()));
            copyFailures = true;
            ++notImported;
            ++failed;
            continue;
        }
        // Neither imported nor checked, nor asked about: its reason in its
        // import log, and its name at the end of the run.
        if (const std::optional<QString> reason = emptyDocument(*copy, path)) {
            notImportedLog(entry, writeNotImported(context.journals, context.day, path, *reason, QString()));
            if (checkOnly)
                log.write(QDir::toNativeSeparators(path) + QStringLiteral(" Fichier non-conforme"));
            empty << entry;
            ++notImported;
            ++failed;
            continue;
        }
        if (confirm.isEmpty() || confirm == QLatin1String("P")
            || (confirm == QLatin1String("O") && ui::prompts().confirm(importQuestion(path)))) {
            const ImportedFile done = context.importer(copy->xml, path, QString());
            wrote(entry, done.log, done.logApart);
            if (done.imported)
                documentsImported.insert(documentKey(entry));
            if (done.rowsRefused > 0)
                refusedRows << refusedRowsLine(entry, done.rowsRefused, done.imported);
            ++(done.imported ? imported : notImported);
        } else if (confirm == QLatin1String("O")) {
            ++notImported;
        } else {
            const bool conforming = check(context, *copy, path, false);
            ++(conforming ? passed : failed);
            log.write(QDir::toNativeSeparators(path)
                      + (conforming ? QStringLiteral(" Fichier conforme") : QStringLiteral(" Fichier non-conforme")));
        }
    }
    // An archive named like a document just imported from its ".xml" file
    // is said apart.
    QStringList aside, importedBeside;
    for (const QString& archive : archives)
        (documentsImported.contains(documentKey(archive)) ? importedBeside : aside) << archive;

    log.end();
    ui::prompts().message(ui::MessageKind::Information,
                          (checkOnly ? folderCheckedText(passed, failed, log.path())
                                     : folderImportedText(imported, notImported,
                                                          context.journals.isEmpty() ? GetJournauxPath() : context.journals,
                                                          copyFailures, log.path(), logsWritten))
                              + refusedRowsText(refusedRows) + logsApartText(logsApart) + emptyFilesText(empty)
                              + archivesImportedBesideText(importedBeside) + archivesAsideText(aside));
    if (confirm == QLatin1String("N")) {
        QString error;
        documentLauncher().open(log.path(), &error);
    }
}

namespace {

// "0 fichier importé", "1 fichier importé", "2 fichiers importés".
QString files(int count, const QString& participle)
{
    return count <= 1 ? QStringLiteral("%1 fichier %2").arg(count).arg(participle)
                      : QStringLiteral("%1 fichiers %2s").arg(count).arg(participle);
}

} // namespace

QString folderImportedText(int imported, int notImported, const QString& journals, bool copyFailures,
                           const QString& checkLog, bool logsWritten)
{
    QString text = QStringLiteral("Importation du dossier terminée : %1, %2.")
                       .arg(files(imported, QStringLiteral("importé")), files(notImported, QStringLiteral("non importé")));
    if (logsWritten)
        text += QStringLiteral("\nLe journal d'importation de chaque fichier (Import_<FICHIER>_<AAAAMMJJ>.log) est dans "
                               "le dossier %1.")
                    .arg(QDir::toNativeSeparators(journals));
    if (copyFailures)
        text += QStringLiteral("\nLes fichiers qui n'ont pas pu être copiés sont indiqués dans le journal de contrôle %1.")
                    .arg(QDir::toNativeSeparators(checkLog));
    return text;
}

namespace {

// A line of the last message and the first ten of its items, each "- "
// on a line of its own.
QString listed(const QString& intro, const QStringList& lines)
{
    constexpr int kNamed = 10;
    QString text = QLatin1Char('\n') + intro;
    for (qsizetype i = 0; i < lines.size() && i < kNamed; ++i)
        text += QStringLiteral("\n- ") + lines.at(i);
    if (lines.size() > kNamed)
        text += QStringLiteral("\n- et %1 autre(s)").arg(lines.size() - kNamed);
    return text;
}

} // namespace

QString logsApartText(const QStringList& lines)
{
    if (lines.isEmpty())
        return QString();
    return listed(lines.size() == 1 ? QStringLiteral("Le journal d'importation de ce fichier est à part, celui de son nom "
                                                     "étant en cours d'écriture par une autre importation :")
                                    : QStringLiteral("Les journaux d'importation de ces fichiers sont à part, ceux de "
                                                     "leur nom étant en cours d'écriture par une autre importation :"),
                  lines);
}

QString refusedRowsLine(const QString& file, qint64 refused, bool imported)
{
    if (!imported)
        return QStringLiteral("%1 : toutes ses lignes (%2), fichier non importé").arg(file).arg(refused);
    return refused == 1 ? QStringLiteral("%1 : 1 ligne").arg(file) : QStringLiteral("%1 : %2 lignes").arg(file).arg(refused);
}

QString refusedRowsText(const QStringList& lines)
{
    if (lines.isEmpty())
        return QString();
    return listed(lines.size() == 1 ? QStringLiteral("La base de données a refusé des lignes de ce fichier, chacune "
                                                     "indiquée dans son journal d'importation :")
                                    : QStringLiteral("La base de données a refusé des lignes de ces fichiers, chacune "
                                                     "indiquée dans le journal d'importation du fichier :"),
                  lines);
}

QString emptyFilesText(const QStringList& names)
{
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return QStringLiteral("\nLe fichier %1 est vide.").arg(names.first());
    return QStringLiteral("\nLes fichiers %1 sont vides.").arg(names.join(QStringLiteral(", ")));
}

QString archivesAsideText(const QStringList& names)
{
    constexpr int kNamed = 5;
    const QString why = QStringLiteral("une importation de dossier ne lit que les fichiers .xml ; une archive "
                                       "s'importe seule, en mode fichier.");
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return QStringLiteral("\nL'archive %1 n'a pas été importée : %2").arg(names.first(), why);
    if (names.size() <= kNamed)
        return QStringLiteral("\nLes archives %1 n'ont pas été importées : %2").arg(names.join(QStringLiteral(", ")), why);
    return QStringLiteral("\nLes %1 archives du dossier n'ont pas été importées : %2").arg(names.size()).arg(why);
}

QString archivesImportedBesideText(const QStringList& names)
{
    constexpr int kNamed = 5;
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return QStringLiteral("\nL'archive %1 n'a pas été importée : elle porte le nom d'un document que ce dossier "
                              "vient d'importer depuis son fichier .xml, mais ce qu'elle contient n'a pas été lu (une "
                              "archive s'importe seule, en mode fichier).")
            .arg(names.first());
    if (names.size() <= kNamed)
        return QStringLiteral("\nLes archives %1 n'ont pas été importées : elles portent le nom de documents que ce "
                              "dossier vient d'importer depuis leur fichier .xml, mais ce qu'elles contiennent n'a pas "
                              "été lu (une archive s'importe seule, en mode fichier).")
            .arg(names.join(QStringLiteral(", ")));
    return QStringLiteral("\nLes %1 archives qui portent le nom de documents que ce dossier vient d'importer depuis "
                          "leur fichier .xml n'ont pas été importées : ce qu'elles contiennent n'a pas été lu (une "
                          "archive s'importe seule, en mode fichier).")
        .arg(names.size());
}

QString folderCheckedText(int passed, int failed, const QString& checkLog)
{
    return QStringLiteral("Contrôle du dossier terminé, aucun fichier importé : %1, %2.\n"
                          "Le verdict de chaque fichier est dans le journal de contrôle %3.")
        .arg(files(passed, QStringLiteral("conforme")), files(failed, QStringLiteral("non conforme")),
             QDir::toNativeSeparators(checkLog));
}

} // namespace quendal::sandre
