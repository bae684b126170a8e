/*
 * Implements the import log, the reference lookups and parts of ImportRun. The log's file name
 * comes from the chosen file and the day. Its writes go through `logged`, so that a write failure
 * reaches the run as a LogError. The lookups are loaded from four reference queries before
 * reading. ImportRun keeps each work's date range and forwards progress to optional callbacks. It
 * queues boxes while a transaction is open or holding is set, until dropMessages or
 * releaseMessages.
 */
#include "exchange/sandre/core/ImportRun.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Services.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace quendal::sandre {

// ------------------------------------------------------------------ the log

QString documentBaseName(const QString& chosenFile)
{
    const QFileInfo file(chosenFile);
    // completeBaseName drops only the last suffix: "Relevé août.xml.zip" gives "Relevé août.xml",
    // then the chop gives "Relevé août". The size test keeps ".xml.zip" from becoming an empty
    // name.
    QString base = file.completeBaseName();
    // An archive named after its document with ".zip" added.
    if (file.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0
        && base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && base.size() > 4)
        base.chop(4);
    return base;
}

// The log path is `folder` joined with fileName. The second argument is a French message template
// with two placeholders, handed to the log file.
ImportLog::ImportLog(const QString& folder, const QString& chosenFile, const QDate& day)
    : m_chosenFile(chosenFile)
    , m_log(QDir(folder).filePath(fileName(chosenFile, day)),
            QStringLiteral("Le journal d'importation « %1 » ne peut pas être écrit (%2)."))
{
}

ImportLog::~ImportLog() = default;

// Gives the date in formatDateTime's "dddddd" form, then " à " and the 24-hour time, as in "… à
// 14:05:09".
QString ImportLog::stamp(const QDateTime& now)
{
    return formatDateTime(now, QStringLiteral("dddddd")) + QStringLiteral(" à ")
        + now.time().toString(QStringLiteral("HH:mm:ss"));
}

// The base name is upper-cased with Unicode rules: "Relevé août.xml.zip" gives "Import_RELEVÉ
// AOÛT_<yyyyMMdd>.log".
QString ImportLog::fileName(const QString& chosenFile, const QDate& day)
{
    return QStringLiteral("Import_%1_%2.log")
        .arg(documentBaseName(chosenFile).toUpper(), day.toString(QStringLiteral("yyyyMMdd")));
}

namespace {

// A failure of the import log, raised as such: the run tells it apart from
// a failure of the file it reads.
template <typename Write>
void logged(Write&& write)
{
    // A LogError is rethrown as it is. Any other FileError becomes a LogError with the same
    // message. Other exceptions pass through untouched.
    try {
        write();
    } catch (const LogError&) {
        throw;
    } catch (const FileError& e) {
        throw LogError(e.message());
    }
}

} // namespace

void ImportLog::claim()
{
    logged([this] { m_log.claim(); });
}

QStringList ImportLog::header(const QDateTime& now) const
{
    // Eight lines: a 51-star banner around the title, a blank line, the upper-cased base name, the
    // chosen file's folder and the start stamp, then a blank line.
    const QString stars(51, QLatin1Char('*'));
    QString folder = QFileInfo(m_chosenFile).path();
    // Ends the folder with "/": "/imports/Envoi mars.zip" gives "/imports/", and a bare file name
    // gives "./".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return {
        stars,
        QStringLiteral("* QUENDAL - IMPORTATION DE FICHIER AU FORMAT XML *"),
        stars,
        QString(),
        QStringLiteral("Fichier : ") + documentBaseName(m_chosenFile).toUpper(),
        QStringLiteral("Répertoire : ") + folder,
        QStringLiteral("Début de l'importation : ") + stamp(now),
        QString(),
    };
}

void ImportLog::start(const QDateTime& now)
{
    // Both flags are set only after begin succeeds, so a failed start leaves them as they were.
    logged([&] { m_log.begin(header(now)); });
    m_written = true;
    m_open = true;
}

void ImportLog::finish(const QDateTime& now)
{
    write(QString());
    write(QStringLiteral("'FIN DE L'IMPORTATION : ") + stamp(now));
    write(QString(60, QLatin1Char('*')));
    // Cleared after the three writes; if one of them throws, the log still counts as open.
    m_open = false;
}

void ImportLog::write(const QString& line)
{
    logged([&] { m_log.write(line); });
    // Set only after the line is written; a failed write leaves m_written unchanged.
    m_written = true;
}

QString ImportLog::entryReadLine(const QString& chosenFile, const QString& entry)
{
    // Only the archive's file name is given, e.g. "Fichier lu dans l'archive Envoi mars.zip :
    // Envoi mars/Envoi mars.xml".
    return QStringLiteral("Fichier lu dans l'archive %1 : %2").arg(QFileInfo(chosenFile).fileName(), entry);
}

QString ImportLog::apartNote() const
{
    if (!apart())
        return QString();
    // Names the usual log by file name, and the log written apart by its full path with native
    // separators.
    return QStringLiteral("Le journal d'importation %1 étant en cours d'écriture par une autre importation, ce qui "
                          "concerne ce fichier est écrit dans le journal %2.")
        .arg(QFileInfo(m_log.usual()).fileName(), QDir::toNativeSeparators(m_log.path()));
}

// ---------------------------------------------------------------- lookups

void ImportLookups::load(db::Connection& connection)
{
    // Clearing first means a second load keeps no rows from the first. One query object is reused
    // for each statement.
    m_substances.clear();
    m_natures.clear();
    m_files.clear();
    m_systems.clear();
    db::Query q(connection, QStringLiteral("SELECT CODE,SUBSTANCES FROM L_PARAM_AS"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_substances.insert(q[QStringLiteral("CODE")].toString(), q[QStringLiteral("SUBSTANCES")].toString());
    q.setSql(QStringLiteral("SELECT CODE_FLUX,SUPPORT FROM L_TYPE_FLUX ORDER BY CODE_FLUX"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_natures.append({q[QStringLiteral("SUPPORT")].toString(), q[QStringLiteral("CODE_FLUX")].toString()});
    q.setSql(QStringLiteral("SELECT CODE,FILE FROM L_TYPE_LOCPT"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_files.insert(q[QStringLiteral("CODE")].toString(), q[QStringLiteral("FILE")].toString());
    q.setSql(QStringLiteral("SELECT DISTINCT SY_SANDRE FROM T_STEP WHERE SY_SANDRE IS NOT NULL"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_systems.insert(q[QStringLiteral("SY_SANDRE")].toString());
}

std::optional<QString> ImportLookups::nature(const QString& support) const
{
    // A linear scan in CODE_FLUX order: when several flux share a support, the lowest code wins.
    for (const auto& [supportCode, flux] : m_natures)
        if (supportCode == support)
            return flux;
    return std::nullopt;
}

QString ImportLookups::fileType(const QString& location) const
{
    const auto it = m_files.constFind(location);
    // A location code missing from L_TYPE_LOCPT gives "I".
    return it == m_files.cend() ? QStringLiteral("I") : it.value();
}

// -------------------------------------------------------------------- run

ImportRun::ImportRun(db::Connection& connection, const QString& chosenFile, bool folderMode,
                     const QString& logFolder, const QDate& day)
    : m_connection(connection)
    , m_chosenFile(chosenFile)
    , m_folderMode(folderMode)
    , m_log(logFolder.isEmpty() ? GetJournauxPath() : logFolder, chosenFile, day)
{
}

void ImportRun::UpdateTabOuvrage(const QString& CODE_OUVRAGE, const QString& TYPE_OUVR_LOC,
                                 const QDateTime& DATE_MESURE)
{
    // Keys on the pair of type and code. The first date seen for a work sets both bounds: dates on
    // the 5th, 2nd and 9th leave DateMin on the 2nd and DateMax on the 9th.
    for (StepOrColl& work : SOrC) {
        if (work.TypeOuvr == TYPE_OUVR_LOC && work.CodeOuvr == CODE_OUVRAGE) {
            if (DATE_MESURE < work.DateMin)
                work.DateMin = DATE_MESURE;
            if (DATE_MESURE > work.DateMax)
                work.DateMax = DATE_MESURE;
            return;
        }
    }
    SOrC.append({TYPE_OUVR_LOC, CODE_OUVRAGE, DATE_MESURE, DATE_MESURE});
}

void ImportRun::UpdateMessage(const QString& aMessage)
{
    // Each progress call does nothing while its callback is unset.
    if (onProgress)
        onProgress(aMessage);
}

void ImportRun::moveBar(int position, int maximum)
{
    if (onBar)
        onBar(position, maximum);
}

void ImportRun::showVersion(const QString& text)
{
    if (onVersion)
        onVersion(text);
}

void ImportRun::inform(const QString& text)
{
    show(false, text);
}

void ImportRun::warnLater(const QString& text)
{
    show(true, text);
}

void ImportRun::show(bool warning, const QString& text)
{
    // Folder mode neither shows nor queues anything. Otherwise a box is queued while holding or
    // inside a transaction, and shown at once outside.
    if (m_folderMode)
        return;
    if (m_holding || m_connection.inTransaction())
        m_waiting.append({warning, text});
    else
        ui::prompts().message(warning ? ui::MessageKind::Warning : ui::MessageKind::Information, text);
}

void ImportRun::refusedRow(const QString& line)
{
    // The count rises before the line is written, so a LogError from WriteLog still leaves the row
    // counted.
    ++rowsRefused;
    WriteLog(line);
}

void ImportRun::dropMessages()
{
    m_holding = false;
    m_waiting.clear();
}

void ImportRun::releaseMessages()
{
    m_holding = false;
    // The queue is taken out before any box is shown, so the loop runs over its own list. Boxes
    // appear in the order they were queued.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& [warning, text] : waiting)
        ui::prompts().message(warning ? ui::MessageKind::Warning : ui::MessageKind::Information, text);
}

} // namespace quendal::sandre
