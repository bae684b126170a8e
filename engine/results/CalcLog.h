#pragma once

// The calculation log: one text file per day in the log folder,
// "Calcul_YYYYMMDD.log", UTF-8 with CR LF line ends, newest section on top.
//
// Each computation writes its section whole to a temporary file of its own
// (unique name, readable by the user only), then puts it in front of the day
// file. When the day file already exists at that moment, the section ends with
// a block of "#" lines, so that in the day file every section except the
// oldest is followed by one.
//
//     CalcLogSection log(CalcSection::RsdeJournaliers, periodLine(debut, fin));
//     log.add(QStringLiteral("..."));
//     log.close();
//
// A section that is never closed (its computation failed) is dropped.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;

namespace quendal::results {

// Where and when the log is written. The program keeps the defaults (the log
// folder of the folders dialog, the user's temporary folder, the clock);
// tests point them at a temporary folder and a fixed clock.
struct CalcLogSettings {
    std::function<QString()> folder;      // ends with "/"
    std::function<QString()> tempFolder;  // ends with "/"
    std::function<QDateTime()> now;
};

CalcLogSettings& calcLogSettings();

// Replaces the settings for a scope.
class CalcLogSettingsScope {
public:
    explicit CalcLogSettingsScope(CalcLogSettings settings);
    ~CalcLogSettingsScope();
    CalcLogSettingsScope(const CalcLogSettingsScope&) = delete;
    CalcLogSettingsScope& operator=(const CalcLogSettingsScope&) = delete;

private:
    CalcLogSettings m_previous;
};

// "Calcul_20250301.log".
QString calcLogFileName(const QDate& day);
// The full path of today's day file.
QString calcLogPath();

// A date as the log writes it: the French long date ("samedi 1 mars 2025").
QString logDate(const QDate& date);
// "Période du <long date> au <long date>".
QString periodLine(const QDateTime& debut, const QDateTime& fin);
// "Période de 2023 au 2024".
QString yearsPeriodLine(int firstYear, int lastYear);

// The sections written along CalculGlobal's road, each with its shape.
enum class CalcSection {
    ObligationsNationales,   // national obligations
    RsdeJournaliers,         // daily micropollutants (T_RSDE_J)
    RsdeAnnuels,             // annual micropollutants (T_RSDE_A)
    ResultatsJournaliers,    // daily results (T_RESULT_J)
    DeversementsStation,     // plant overflows (T_DEVERS_J)
    MesuresReseau,           // collection-system days (T_MESURES_RESEAU)
    ConformiteReseau,        // collection-system conformity (T_CONF_RES_A)
    Depassements,            // exceedances and day conformity
    ResultatsMensuels,       // monthly results
    ResultatsAnnuels,        // annual results
    ConformiteStation,       // plant conformity
};

// The shape of a section. Titled: a rule of `openingRule` "*", the title,
// the same rule, an empty line, the start line, an empty line, the period
// line, an empty line, the body, an empty line, the end line and a rule of
// `closingRule` "*". Untitled: an empty line, the opening rule, the start
// line, the body, the end line, the closing rule.
struct SectionShape {
    bool titled = false;
    int openingRule = 0;
    QString title;
    QString label;   // in the start and end lines, "&&" included; none when empty
    int closingRule = 0;
    // The words of the start and end lines, before the label: "<words>
    // (<label>) : <long date> à hh:mm:ss", or "<words> : ..." without label.
    QString startWords = QStringLiteral("DEBUT DES CALCULS");
    QString endWords = QStringLiteral("FIN DES CALCULS");
};

SectionShape sectionShape(CalcSection section);

class CalcLogSection {
public:
    // Opens the section and writes its opening lines (the period line is used
    // by titled sections only). Raises FileError when the temporary file
    // cannot be written.
    CalcLogSection(const SectionShape& shape, const QString& periodLine = {});
    explicit CalcLogSection(CalcSection section, const QString& periodLine = {});
    ~CalcLogSection();
    CalcLogSection(const CalcLogSection&) = delete;
    CalcLogSection& operator=(const CalcLogSection&) = delete;

    // A body line.
    void add(const QString& line);
    // Writes the closing lines and puts the section on top of the day file.
    // Raises FileError when a file cannot be read or written.
    void close();
    bool isOpen() const { return bool(m_file); }

private:
    void write(const QString& line);
    QString stamp(const QString& words) const;

    SectionShape m_shape;
    QString m_dayFile;
    std::unique_ptr<QFile> m_file;
};

} // namespace quendal::results
