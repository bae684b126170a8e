/*
 * Writes the sections of the calculation log. Each CalcLogSection buffers its lines in a temporary
 * file of its own: the constructor writes the header, add() the body, and close() the footer
 * before the whole file is appended to the day's log. A section destroyed without close() leaves
 * the day's log untouched. Folders and clock come from the process-wide calcLogSettings(), which
 * CalcLogSettingsScope replaces for its lifetime and then restores.
 */
#include "engine/results/CalcLog.h"

#include "shell/core/Services.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

namespace quendal::results {

namespace {

CalcLogSettings defaultSettings()
{
    // Lambdas, so the folders and the time are read at each use rather than once.
    return CalcLogSettings{
        [] { return GetJournauxPath(); },
        [] { return _GetWindowsTemp(); },
        [] { return QDateTime::currentDateTime(); },
    };
}

QString withSlash(QString folder)
{
    return AddFinalSlash(folder);
}

QString rule(int n, char c = '*')
{
    return QString(n, QLatin1Char(c));
}

const QString kTitlePrefix = QStringLiteral("* QUENDAL - CALCUL DE LA TABLE ");

SectionShape titled(int n, const char* table, const char* label, int m)
{
    return SectionShape{true, n, kTitlePrefix + QString::fromLatin1(table) + QStringLiteral(" *"),
                        QString::fromUtf8(label), m};
}

SectionShape untitled(int n, const char* label, int m)
{
    return SectionShape{false, n, {}, QString::fromUtf8(label), m};
}

} // namespace

CalcLogSettings& calcLogSettings()
{
    // Created on first use; every path and stamp reads through this one object.
    static CalcLogSettings settings = defaultSettings();
    return settings;
}

// Each scope keeps the settings it replaced, so nested scopes unwind correctly when destroyed
// innermost first.
CalcLogSettingsScope::CalcLogSettingsScope(CalcLogSettings settings) : m_previous(calcLogSettings())
{
    calcLogSettings() = std::move(settings);
}

CalcLogSettingsScope::~CalcLogSettingsScope()
{
    calcLogSettings() = std::move(m_previous);
}

QString calcLogFileName(const QDate& day)
{
    return QStringLiteral("Calcul_%1.log").arg(day.toString(QStringLiteral("yyyyMMdd")));
}

QString calcLogPath()
{
    // Folder and date both come from the current settings, so a scope active at the call decides
    // which file is used.
    return withSlash(calcLogSettings().folder()) + calcLogFileName(calcLogSettings().now().date());
}

QString logDate(const QDate& date)
{
    // The long date of a French workstation, whatever the process locale.
    static const QLocale french(QLocale::French, QLocale::France);
    // Day and month are spelled out in French: weekday name, day number without a leading zero,
    // month name and four-digit year.
    return french.toString(date, QStringLiteral("dddd d MMMM yyyy"));
}

QString periodLine(const QDateTime& debut, const QDateTime& fin)
{
    return QStringLiteral("Période du %1 au %2").arg(logDate(debut.date()), logDate(fin.date()));
}

QString yearsPeriodLine(int firstYear, int lastYear)
{
    return QStringLiteral("Période de %1 au %2").arg(firstYear).arg(lastYear);
}

SectionShape sectionShape(CalcSection section)
{
    // Titled shapes get a title line naming the table and a period line; untitled ones only get a
    // rule and a stamp.
    switch (section) {
    case CalcSection::ObligationsNationales: return untitled(39, "CONFORMITE NATIONALE", 37);
    case CalcSection::RsdeJournaliers: return titled(42, "T_RSDE_J", "RSDE JOURNALIERS", 60);
    case CalcSection::RsdeAnnuels: return titled(42, "T_RSDE_A", "RSDE ANNUELS", 60);
    case CalcSection::ResultatsJournaliers: return titled(44, "T_RESULT_J", "CONCENTRATION & RENDEMENT", 60);
    case CalcSection::DeversementsStation: return titled(44, "T_DEVERS_J", "DEVERSEMENT SUR A2 && A5", 60);
    case CalcSection::MesuresReseau:
        return titled(50, "T_MESURES_RESEAU", "DEVERSEMENT ET PLUVIO SUR A1 && R1", 53);
    case CalcSection::ConformiteReseau: return titled(46, "T_CONF_RES_A", "CONFORMITE GLOBALE RESEAU", 46);
    case CalcSection::Depassements:
        return untitled(85, "CONDITIONS NORMALES DE FONCTIONNEMENT, DEPASSEMENTS && CONFORMITE", 83);
    case CalcSection::ResultatsMensuels: return untitled(36, "RESULTAT MENSUEL", 34);
    case CalcSection::ResultatsAnnuels: return untitled(35, "RESULTAT ANNUEL", 33);
    case CalcSection::ConformiteStation: return untitled(36, "CONFORMITE STATION", 36);
    }
    // Reached only for a value outside the enumeration, which gets an empty shape.
    return {};
}

CalcLogSection::CalcLogSection(CalcSection section, const QString& periodLine)
    : CalcLogSection(sectionShape(section), periodLine)
{
}

CalcLogSection::CalcLogSection(const SectionShape& shape, const QString& periodLine) : m_shape(shape)
{
    // Fixed at construction, so a section started before midnight and closed after it still goes
    // into the log of the day it began.
    m_dayFile = calcLogPath();

    // A file of our own for the section: two sessions (or two users of one
    // workstation) never write into each other's section.
    auto file = std::make_unique<QTemporaryFile>(withSlash(calcLogSettings().tempFolder())
                                                 + QStringLiteral("Temp_Calcul_XXXXXX.log"));
    // Failing to open throws before any line is written, so no partial section exists.
    if (!file->open())
        throw FileError(QStringLiteral("Impossible de créer le fichier temporaire du journal de calcul : %1")
                            .arg(file->errorString()));
    m_file = std::move(file);

    if (m_shape.titled) {
        write(rule(m_shape.openingRule));
        write(m_shape.title);
        write(rule(m_shape.openingRule));
        write({});
        write(stamp(m_shape.startWords));
        write({});
        // The period line is written only for titled sections; an untitled section ignores it.
        write(periodLine);
        write({});
    } else {
        write({});
        write(rule(m_shape.openingRule));
        write(stamp(m_shape.startWords));
    }
}

CalcLogSection::~CalcLogSection() = default; // an unclosed section goes with its file

void CalcLogSection::add(const QString& line)
{
    write(line);
}

void CalcLogSection::close()
{
    // A second close does nothing, since the first one released the file.
    if (!m_file)
        return;
    if (m_shape.titled)
        write({});
    write(stamp(m_shape.endWords));
    write(rule(m_shape.closingRule));
    // The day file exists only once an earlier section has been appended, so the first section of
    // a day ends without the three "#" rules.
    if (QFileInfo::exists(m_dayFile)) {
        write({});
        write({});
        for (int i = 0; i < 3; ++i)
            write(rule(44, '#'));
        write({});
        write({});
    }
    // Flushed first so that ConcatFile reads every buffered line.
    if (!m_file->flush())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                            .arg(m_file->fileName(), m_file->errorString()));
    ConcatFile(m_dayFile, m_file->fileName());
    // Releasing the temporary file deletes it from the temp folder.
    m_file.reset();
}

void CalcLogSection::write(const QString& line)
{
    // Each line is written as UTF-8 ending in CR LF; a short write throws with the temporary
    // file's name.
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (m_file->write(bytes) != bytes.size())
        throw FileError(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                            .arg(m_file->fileName(), m_file->errorString()));
}

QString CalcLogSection::stamp(const QString& words) const
{
    const QDateTime now = calcLogSettings().now();
    // An empty label drops the brackets, giving "words : date à 14:05:09" instead of "words
    // (label) : date à 14:05:09".
    const QString head = m_shape.label.isEmpty() ? words : QStringLiteral("%1 (%2)").arg(words, m_shape.label);
    return QStringLiteral("%1 : %2 à %3").arg(head, logDate(now.date()), now.time().toString(QStringLiteral("hh:mm:ss")));
}

} // namespace quendal::results
