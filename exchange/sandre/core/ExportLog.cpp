/*
 * Collects the lines of one export log in memory and writes them out at the end. The recording
 * methods append French lines. Lines carrying a rule code look up that code's label in
 * L_REGLES_METIER once and cache it per code. save removes the previous log when no line was
 * recorded; otherwise it writes all lines through SaveFile, and any failure raises FileError.
 */
#include "exchange/sandre/core/ExportLog.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/system/SaveFile.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>

namespace quendal::sandre {

QString logDate(const QDate& date)
{
    // An invalid date leaves the date blank in the line.
    if (!date.isValid())
        return QString();
    return QString::asprintf("%02d/%02d/%04d", date.day(), date.month(), date.year());
}

ExportLog::ExportLog(db::Connection& connection) : m_connection(connection) {}

QString ExportLog::description(const QString& code)
{
    // A cached code skips the query.
    const auto found = m_descriptions.constFind(code);
    if (found != m_descriptions.constEnd())
        return *found;
    db::Query q(m_connection, QStringLiteral("SELECT LIBELLE FROM L_REGLES_METIER WHERE (CODE_ERR = :CODE)"));
    q.bind(QStringLiteral("CODE"), code);
    q.open();
    const QString text = q.isEmpty() ? QString() : q.field(0).toString();
    // A code without a label is cached as empty text, so it is not queried again.
    m_descriptions.insert(code, text);
    return text;
}

void ExportLog::WriteLogSteps(const QString& plant, const QString& name)
{
    m_lines.append(QStringLiteral("Station : %1 %2").arg(plant, name));
}

void ExportLog::WriteLogRes(const QString& plant)
{
    // Reads the same T_STEP row as ExportChecks::collectionSystem (ordered by S_TYPE); with no row
    // the line carries an empty code and label.
    db::Query q(m_connection, QStringLiteral("SELECT SY_SANDRE,SY_LIBELLE FROM T_STEP WHERE (S_ID = :S_ID) ORDER BY S_TYPE"));
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    const QString code = q.isEmpty() ? QString() : q.field(QStringLiteral("SY_SANDRE")).toString();
    const QString label = q.isEmpty() ? QString() : q.field(QStringLiteral("SY_LIBELLE")).toString();
    m_lines.append(QStringLiteral("Système de collecte : %1 %2").arg(code, label));
}

void ExportLog::WriteLogPtmXML(const QString& CodeErreur, const QDate& Date_Mesure, const QString& Finalite,
                               const QString& PMO_Code, const QString& S_ID, const QString& workLocation)
{
    // Location "3" words the line for a plant, any other location for a collection system.
    const QString format = workLocation == QLatin1String("3")
                               ? QStringLiteral("Données non exportées code %1, pour la station %2, pour le point %3, "
                                                "pour la date %4, pour la finalité %5 (%6)")
                               : QStringLiteral("Données non exportées code %1, pour le système de collecte %2, pour "
                                                "le point %3, pour la date %4, pour la finalité %5 (%6)");
    m_lines.append(
        format.arg(CodeErreur, S_ID, PMO_Code, logDate(Date_Mesure), Finalite, description(CodeErreur)));
}

void ExportLog::WriteLogVlcXML(const QString& CodeErreur, const QDate& Date_Mesure, const QString& S_ID)
{
    m_lines.append(QStringLiteral("Erreur %1, pour la station %2, pour la date %3 (%4)")
                       .arg(CodeErreur, S_ID, logDate(Date_Mesure), description(CodeErreur)));
}

void ExportLog::missingUnit(const QString& parameter, const QString& storedUnit)
{
    m_lines.append(QStringLiteral("Unité de référence absente pour le paramètre %1 : valeur exportée dans son unité (%2)")
                       .arg(parameter, storedUnit));
}

void ExportLog::nonFinite(const QString& parameter, const QString& work, const QString& point, const QDate& date)
{
    QString line = QStringLiteral("Valeur infinie ou indéterminée non exportée pour le paramètre %1, pour l'ouvrage %2").arg(parameter, work);
    // The point part is left out when no point is given.
    if (!point.isEmpty())
        line += QStringLiteral(", pour le point %1").arg(point);
    m_lines.append(line + QStringLiteral(", pour la date %1").arg(logDate(date)));
}

void ExportLog::save(const QString& path) const
{
    if (m_lines.isEmpty()) {
        // An earlier log is removed so that it cannot stand beside a document it no longer
        // describes; a failed removal raises.
        if (QFile::exists(path) && !QFile::remove(path))
            throw FileError(QStringLiteral("Impossible de supprimer le journal %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    system::SaveFile file(path);
    // The checks short-circuit: a failed open skips the write, and a short write skips the commit,
    // so each failure raises before the next step.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Impossible d'écrire le journal %1 : %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace quendal::sandre
