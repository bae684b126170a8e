#pragma once

// The run every report follows, from the click on its button to the offer
// to open the document made:
//
//   the button disabled; the period asked (cancel: the end); the data
//   checked (none: the builder's warning); the output named in the plant's
//   folder of the reports folder (a text document asks before replacing an
//   existing one); the template found in the templates folder (the
//   program's own copied there when missing, never over a user's file),
//   copied into a work folder of the run's own; the output checked free;
//   the copy opened and its version checked; the builder's fill; saved,
//   converted by LibreOffice when Microsoft Office formats were chosen,
//   and put in place of the output at once (a failed copy leaves the former
//   output whole); the work folder removed; the offer to open the output;
//   the button enabled again, whatever happened.
//
// It runs without any window: what it asks and shows goes through the
// process-wide prompts (platform/ui) and a ReportContext that the windows
// provide (the period dialogs, the button, the hourglass, the office
// suite's run with its progress and cancel, the opener of documents).

#include "reports/core/LibEdition.h"

#include "platform/office/OfficeRun.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quendal {
class DocumentLauncher;
}

namespace quendal::reports {

enum class DocumentKind { Spreadsheet, Text }; // "E", "W"

// What a report's run asks of the window that started it. Every member may
// be left empty: the run then does without (no button, no hourglass), asks
// nothing (a period not chosen ends the run) and waits for the office suite
// without a window.
struct ReportContext {
    // The clicked button, disabled for the run.
    std::function<void(bool enabled)> setSenderEnabled;
    // The dialogs "Sélection de l'année", "Sélection de l'année et du mois"
    // and "Sélection de la période"; nothing when cancelled.
    std::function<std::optional<int>()> chooseYear;
    std::function<std::optional<std::pair<int, int>>()> chooseYearMonth;
    std::function<std::optional<std::pair<QDate, QDate>>()> choosePeriod;
    // Lets the pending window messages be processed once.
    std::function<void()> processEvents;
    // The hourglass on (true) and off.
    std::function<void(bool busy)> setBusy;
    // Brings the calling window to the front before a message.
    std::function<void()> bringToFront;
    // Runs the office suite (a conversion) and returns its outcome once it
    // is over, the window kept responsive meanwhile with its progress and
    // cancel.
    std::function<office::OfficeOutcome(office::OfficeRun& run, const QString& text)> runOffice;
    // The office suite's program for conversions.
    QString officeProgram = QStringLiteral("soffice");
    // Opens the document made; nullptr: the process-wide launcher.
    DocumentLauncher* launcher = nullptr;
    // The day that names the outputs; invalid: today.
    QDate today;
};

// The period a report was asked for.
struct ReportPeriod {
    QDate today; // the day of the run, which names the outputs
    int Annee = -1;
    int Mois = -1; // 1 to 12
    QDate Debut;
    QDate Fin;
};

enum class PeriodKind { None, Year, YearMonth, Dates };

// A report: its run parameters and its fill.
struct ReportSpec {
    DocumentKind kind = DocumentKind::Spreadsheet;
    PeriodKind period = PeriodKind::None;
    // The window messages processed once after the period dialog.
    bool processEventsAfterPeriod = false;
    // The button disabled while the report runs.
    bool disableSender = true;
    // The data check: the warning to show when there is nothing to report,
    // nothing when there is. Run after the period, or once the output is
    // named and its replacement accepted.
    std::function<std::optional<QString>(const ReportPeriod&)> dataCheck;
    bool dataCheckAfterOutputName = false;
    // The template's base name in the templates folder, the short name of
    // the first save, the version expected ("1.0").
    QString templateName;
    QString tempFile;
    QString version;
    // The output's name without its extension, from the period and the
    // plant's code made safe for a file name (empty for an output in the
    // reports folder).
    std::function<QString(const ReportPeriod&, const QString& step)> outputName;
    // The output in the reports folder itself rather than in the plant's
    // folder: a report of no plant (the plant's code is not read).
    bool inReportsFolder = false;
    // An existing spreadsheet output replaced only after the question that
    // text documents always ask.
    bool askBeforeReplacing = false;
    // The offer to open the output.
    QString question;
    // The fill of the document, after its version was accepted.
    std::function<void(SpreadsheetDoc&, const ReportPeriod&)> fillSheet;
    std::function<void(TextDoc&, const ReportPeriod&)> fillText;
};

// The usual output names: `format` ("Tableau_T1_%1_%2") given the plant's
// code made safe, then the day of the run (yyyyMMdd) or the report's year.
std::function<QString(const ReportPeriod&, const QString& step)> namedByDay(const QString& format);
std::function<QString(const ReportPeriod&, const QString& step)> namedByYear(const QString& format);

// How a run ended, for its callers' tests.
struct ReportOutcome {
    // 1 the output written, -1 its copy failed, 0 nothing written.
    int CpFile = 0;
    QString FinalFileName;
};

// Runs the report of the plant `step`. A database error of the data check
// reaches the caller (the button is enabled again all the same); every other
// failure is told to the user and ends the run.
ReportOutcome runReport(ReportContext& ctx, const QString& step, const ReportSpec& spec);

// --- the document layer's rules -------------------------------------------------

// "L" (LibreOffice) or "M" (Microsoft Office), as the workstation chose.
QString editionSoftware();
// The extension of an output: ".ods" and ".odt" for LibreOffice, ".xlsx"
// and ".docx" (converted by LibreOffice) for Microsoft Office.
QString GetFileExt(const QString& EditionSoftware, DocumentKind kind);
// The extension of the program's templates: ".ods" or ".odt".
QString templateExtension(DocumentKind kind);
// The version rule: an empty expected version accepts anything; otherwise
// the Subject up to its second "." must equal it ("2.0" takes "2.0" and
// "2.0.7", refuses "2.01", "20" and "").
bool versionAccepted(const QString& Numero, const QString& _Version);

// The text that ends a report after a failure of its document
// ("Impossible de lancer Libre Office (...) !").
QString documentFailure(const QString& EditionSoftware, const QString& reason);

} // namespace quendal::reports
