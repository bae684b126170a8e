/*
 * Carries out the run of one report described by a ReportSpec: runReport asks the period, checks
 * the data, names the output, installs and copies the template, then fills, saves, converts and
 * copies the document before offering to open it. Each step that stops the run tells the user and
 * returns a ReportOutcome that is still default or holds only the output name. RAII guards
 * (SenderGuard, Busy, the WorkFiles temporary folder) re-enable the button, drop the hourglass and
 * delete the work files on every return and on exceptions. Windows are reached only through
 * ReportContext callbacks, each tested for emptiness before use.
 */
#include "reports/core/ReportRun.h"

#include "platform/db/Error.h"
#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/OdtText.h"
#include "platform/ui/Prompts.h"
#include "reports/core/Templates.h"
#include "shell/core/Globals.h"
#include "shell/core/PlantMaintenance.h"
#include "shell/core/Services.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/DocumentLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace quendal::reports {

// The choice follows the global DoOpenOffice flag, read again on each call.
QString editionSoftware()
{
    return globals().DoOpenOffice ? QStringLiteral("L") : QStringLiteral("M");
}

// Only "L" keeps the template formats; any other value, "M" included, gives the Microsoft ones,
// e.g. ("M", Text) gives ".docx".
QString GetFileExt(const QString& EditionSoftware, DocumentKind kind)
{
    if (EditionSoftware == QLatin1String("L"))
        return templateExtension(kind);
    return kind == DocumentKind::Text ? QStringLiteral(".docx") : QStringLiteral(".xlsx");
}

QString templateExtension(DocumentKind kind)
{
    return kind == DocumentKind::Text ? QStringLiteral(".odt") : QStringLiteral(".ods");
}

bool versionAccepted(const QString& Numero, const QString& _Version)
{
    if (Numero.isEmpty())
        return true;
    const qsizetype first = _Version.indexOf(QLatin1Char('.'));
    // The second dot is searched only after the first; with no dot or one dot the whole Subject is
    // compared. Worked: in "2.0.7" the dots sit at 1 and 3, so left(3) = "2.0" is compared; "2.01"
    // has one dot and is compared whole, so "2.0" refuses it.
    const qsizetype second = first < 0 ? -1 : _Version.indexOf(QLatin1Char('.'), first + 1);
    return (second < 0 ? _Version : _Version.left(second)) == Numero;
}

QString documentFailure(const QString& EditionSoftware, const QString& reason)
{
    return EditionSoftware == QLatin1String("L") ? QStringLiteral("Impossible de lancer Libre Office (%1) !").arg(reason)
                                                 : QStringLiteral("Impossible de lancer Microsoft Office (%1) !").arg(reason);
}

namespace {

// The button enabled again however the run ends.
class SenderGuard {
public:
    // The guard acts only when the spec asks for it and the window gave a callback, so the
    // destructor re-enables exactly what the constructor disabled.
    SenderGuard(const ReportContext& ctx, bool disable) : m_ctx(ctx), m_disabled(disable && ctx.setSenderEnabled)
    {
        if (m_disabled)
            m_ctx.setSenderEnabled(false);
    }
    ~SenderGuard()
    {
        if (m_disabled)
            m_ctx.setSenderEnabled(true);
    }
    SenderGuard(const SenderGuard&) = delete;
    SenderGuard& operator=(const SenderGuard&) = delete;

private:
    const ReportContext& m_ctx;
    bool m_disabled;
};

// The hourglass, taken away however the document work ends.
class Busy {
public:
    explicit Busy(const ReportContext& ctx) : m_ctx(ctx)
    {
        if (m_ctx.setBusy)
            m_ctx.setBusy(true);
    }
    ~Busy() { end(); }
    // May be called early so the hourglass is off while a warning is on screen; clearing m_on
    // makes the destructor's later call do nothing.
    void end()
    {
        if (m_on && m_ctx.setBusy)
            m_ctx.setBusy(false);
        m_on = false;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    const ReportContext& m_ctx;
    bool m_on = true;
};

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The layer's message: the calling window to the front, a beep, a warning.
void MessageToFront(const ReportContext& ctx, const QString& aMessage)
{
    if (ctx.bringToFront)
        ctx.bringToFront();
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, aMessage);
}

// An empty chooser counts as a cancel, so a period report ends when the window supplies no dialog;
// only the fields of the chosen kind are written, the rest keep their defaults.
bool askPeriod(const ReportContext& ctx, PeriodKind kind, ReportPeriod& period)
{
    switch (kind) {
    case PeriodKind::None:
        return true;
    case PeriodKind::Year:
        if (const auto year = ctx.chooseYear ? ctx.chooseYear() : std::nullopt) {
            period.Annee = *year;
            return true;
        }
        return false;
    case PeriodKind::YearMonth:
        if (const auto ym = ctx.chooseYearMonth ? ctx.chooseYearMonth() : std::nullopt) {
            period.Annee = ym->first;
            period.Mois = ym->second;
            return true;
        }
        return false;
    case PeriodKind::Dates:
        if (const auto dates = ctx.choosePeriod ? ctx.choosePeriod() : std::nullopt) {
            period.Debut = dates->first;
            period.Fin = dates->second;
            return true;
        }
        return false;
    }
    // Reached only for a PeriodKind value outside its enumerators.
    return false;
}

// True when there is something to report; the builder's warning otherwise.
bool dataFound(const ReportSpec& spec, const ReportPeriod& period)
{
    // A spec without a check always proceeds.
    if (!spec.dataCheck)
        return true;
    const std::optional<QString> warning = spec.dataCheck(period);
    if (!warning)
        return true;
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, *warning);
    return false;
}

// The template found in the templates folder (the program's own copied
// there when missing); `DocumentName` gets its extension.
bool CheckDocument(const ReportContext& ctx, QString& DocumentName, const QString& DocumentDirectory, DocumentKind kind)
{
    // The name is extended in place, so the caller's `Modele` carries the extension into
    // DefineNamesAndCopyFile: "Modele_Synth_ar_1" becomes "Modele_Synth_ar_1.odt".
    DocumentName += templateExtension(kind);
    // The shipped template is installed before the existence test, so a missing file can be
    // supplied first; the test still fails when neither exists.
    installShippedTemplate(DocumentDirectory, DocumentName);
    if (QFileInfo(DocumentDirectory + DocumentName).isFile())
        return true;
    MessageToFront(ctx, QStringLiteral("Le fichier %1 n'est pas dans le dossier %2 !").arg(DocumentName, native(DocumentDirectory)));
    return false;
}

// The work files of one run, in a folder of the run's own, removed with it.
struct WorkFiles {
    std::unique_ptr<QTemporaryDir> folder;
    QString ModeleTemp;
    QString SaveFileName;
};

bool DefineNamesAndCopyFile(const ReportContext& ctx, WorkFiles& work, const QString& Directory,
                            const QString& FileName, const QString& _TempFile)
{
    // QTemporaryDir replaces the XXXXXX with a unique suffix and deletes the folder with its
    // contents when destroyed.
    work.folder = std::make_unique<QTemporaryDir>(_GetWindowsTemp() + QStringLiteral("quendal-etat-XXXXXX"));
    const QString base = work.folder->isValid() ? work.folder->path() + QLatin1Char('/') : _GetWindowsTemp();
    work.ModeleTemp = base + FileName;
    // The first save takes the template's suffix under the spec's short name: "Arrete" with
    // "Modele_Synth_ar_1.odt" gives "Arrete.odt" in the work folder.
    work.SaveFileName = base + _TempFile + QLatin1Char('.') + QFileInfo(FileName).suffix();
    // An invalid folder fails here as well, so the fallback base only serves the message's path.
    if (work.folder->isValid() && _CopyFile(Directory + FileName, work.ModeleTemp)) {
        SetReadOnly(work.ModeleTemp, false);
        return true;
    }
    MessageToFront(ctx, QStringLiteral("Impossible de copier le fichier en local %1 !").arg(native(work.ModeleTemp)));
    return false;
}

bool CheckDocumentVersion(const ReportContext& ctx, const QString& Numero, const QString& _Version)
{
    if (versionAccepted(Numero, _Version))
        return true;
    MessageToFront(ctx, QStringLiteral("Le modèle n'a pas la bonne version, [attendue : %1,modèle : %2] !").arg(Numero, _Version));
    return false;
}

// Without a window callback the conversion blocks the calling thread until the office process
// ends.
office::OfficeOutcome runOffice(const ReportContext& ctx, office::OfficeRun& run, const QString& text)
{
    if (ctx.runOffice)
        return ctx.runOffice(run, text);
    run.start();
    run.wait();
    return run.outcome();
}

// The filled document saved as the first save, converted when the
// Microsoft formats were chosen, and put in place of the output. 1 copied,
// -1 the copy failed, 0 nothing to copy (the conversion cancelled).
// Raises what the save or the conversion met.
template <typename Doc>
int SaveDocument(const ReportContext& ctx, Doc& doc, WorkFiles& work, const QString& EditionSoftware,
                 DocumentKind kind, const QString& FinalFileName)
{
    // The first save is in the template format; when converting, SaveFileName is then replaced by
    // the converted file so the copy below takes it.
    doc.save(work.SaveFileName);
    if (EditionSoftware != QLatin1String("L")) {
        // mid(1) drops the dot: ".xlsx" becomes "xlsx".
        const QString format = GetFileExt(EditionSoftware, kind).mid(1);
        office::OfficeRun run(office::OfficeJob::convert(work.SaveFileName, format, QFileInfo(work.SaveFileName).path(),
                                                         ctx.officeProgram));
        const office::OfficeOutcome outcome = runOffice(ctx, run, QStringLiteral("Conversion en cours…"));
        // A cancel returns 0, so the caller neither shows a failure nor offers to open anything.
        if (outcome.status == office::OfficeOutcome::Status::Cancelled)
            return 0;
        if (!outcome.ok())
            throw office::DocumentError(outcome.message);
        work.SaveFileName = run.job().expectedOutput;
    }
    if (FinalFileName.isEmpty())
        return 0;
    // The output's folder is created before copying; a failed copy returns -1.
    QDir().mkpath(QFileInfo(FinalFileName).path());
    return _CopyFile(work.SaveFileName, FinalFileName) ? 1 : -1;
}

QString messageOf(const std::exception& e)
{
    // Typed errors carry their own message; any other std::exception falls back to what(), read as
    // UTF-8.
    if (const auto* d = dynamic_cast<const office::DocumentError*>(&e))
        return d->message();
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// CpFile follows SaveDocument: 0 does nothing, -1 shows the copy message with the first save's
// name, 1 leads to the open offer.
void OpenDocument(const ReportContext& ctx, int CpFile, const QString& SaveFileName, const QString& FinalFileName,
                  const QString& ConfirmMessage, bool CheckOpen)
{
    if (CpFile == 0)
        return;
    if (CpFile < 0) {
        QString folder = QFileInfo(FinalFileName).path();
        MessageToFront(ctx, QStringLiteral("Impossible de copier le fichier %1 dans %2 !")
                                .arg(QFileInfo(SaveFileName).fileName(), native(AddFinalSlash(folder))));
        return;
    }
    if (ctx.bringToFront)
        ctx.bringToFront();
    // A missing output ends silently, after the window came forward.
    if (!QFileInfo::exists(FinalFileName))
        return;
    if (CheckOpen && !ui::prompts().confirm(ConfirmMessage))
        return;
    // An injected launcher wins over the process-wide one.
    DocumentLauncher& launcher = ctx.launcher ? *ctx.launcher : documentLauncher();
    QString error;
    if (!launcher.open(FinalFileName, &error))
        MessageToFront(ctx, QStringLiteral("Impossible d'ouvrir le fichier %1 (%2) !").arg(native(FinalFileName), error));
}

} // namespace

std::function<QString(const ReportPeriod&, const QString& step)> namedByDay(const QString& format)
{
    // The lambda owns a copy of the format, so it outlives the caller's string; "Fiche_AP_%1_%2"
    // with a safe step "ABC" yields "Fiche_AP_ABC_" followed by the run day as yyyyMMdd.
    return [format](const ReportPeriod& p, const QString& safeStep) {
        return format.arg(safeStep, p.today.toString(QStringLiteral("yyyyMMdd")));
    };
}

std::function<QString(const ReportPeriod&, const QString& step)> namedByYear(const QString& format)
{
    // arg() is chained: the step fills %1, then the year fills the next lowest marker, %2 in
    // "%1_%2".
    return [format](const ReportPeriod& p, const QString& safeStep) { return format.arg(safeStep).arg(p.Annee); };
}

ReportOutcome runReport(ReportContext& ctx, const QString& step, const ReportSpec& spec)
{
    ReportOutcome out;
    // Built first so it is destroyed last, re-enabling the button on every return below and when
    // the data check throws.
    const SenderGuard sender(ctx, spec.disableSender);
    const QString EditionSoftware = editionSoftware();

    ReportPeriod period;
    // An injected day keeps output names repeatable; otherwise the system date is used.
    period.today = ctx.today.isValid() ? ctx.today : QDate::currentDate();
    if (!askPeriod(ctx, spec.period, period))
        return out;
    if (spec.processEventsAfterPeriod && ctx.processEvents)
        ctx.processEvents();
    // The data check runs here or only after the output is named, as the spec says; it is outside
    // the try below, so its exceptions reach the caller.
    if (!spec.dataCheckAfterOutputName && !dataFound(spec, period))
        return out;

    // The plant's folder: its code made safe, and refused when it cannot
    // name a folder of its own.
    QString outputBase;
    if (spec.inReportsFolder) {
        // A report of no plant gets an empty step in its name.
        outputBase = GetEtatPath() + spec.outputName(period, QString());
    } else {
        const std::optional<QString> folder = plantFolder(step);
        if (!folder) {
            MessageToFront(ctx, QStringLiteral("Le code de station « %1 » ne peut pas nommer un dossier d'états !").arg(step));
            return out;
        }
        // The name uses the plant folder's last component, so the file name carries the same safe
        // form as the folder.
        const QString safeStep = QFileInfo(*folder).fileName();
        outputBase = *folder + QLatin1Char('/') + spec.outputName(period, safeStep);
    }

    // Text outputs, and spreadsheets that ask for it, are named now so the replace question comes
    // before any template work; declining ends the run with CpFile 0.
    if (spec.kind == DocumentKind::Text || spec.askBeforeReplacing) {
        out.FinalFileName = outputBase + GetFileExt(EditionSoftware, spec.kind);
        if (QFileInfo::exists(out.FinalFileName)
            && !ui::prompts().confirm(QStringLiteral("Le fichier %1 existe déjà voulez-vous le remplacer ?").arg(native(out.FinalFileName))))
            return out;
    }
    if (spec.dataCheckAfterOutputName && !dataFound(spec, period))
        return out;

    const QString templates = GetModelePath();
    QString Modele = spec.templateName;
    if (!CheckDocument(ctx, Modele, templates, spec.kind))
        return out;
    WorkFiles work;
    if (!DefineNamesAndCopyFile(ctx, work, templates, Modele, spec.tempFile))
        return out;
    // Other spreadsheets are named only here, with no question, and an existing output is
    // overwritten by the copy.
    if (spec.kind == DocumentKind::Spreadsheet)
        out.FinalFileName = outputBase + GetFileExt(EditionSoftware, DocumentKind::Spreadsheet);

    const QString inUse = QStringLiteral("Le fichier %1 est déjà en cours d'utilisation !");
    // Both the first save and the output are checked, and the run stops at the first one reported
    // in use.
    for (const QString& file : {work.SaveFileName, out.FinalFileName}) {
        if (ctx.bringToFront)
            ctx.bringToFront();
        if (IsFileInUse(file, inUse.arg(native(file))))
            return out;
    }

    QString failure;
    {
        // The hourglass covers opening, filling, saving and converting; leaving the scope turns it
        // off before any failure message.
        Busy busy(ctx);
        try {
            if (spec.kind == DocumentKind::Spreadsheet) {
                office::OdsSpreadsheet doc(work.ModeleTemp);
                // The version is read from the document's subject; a refused version skips the
                // fill and leaves CpFile 0.
                if (versionAccepted(spec.version, doc.subject())) {
                    if (spec.fillSheet)
                        spec.fillSheet(doc, period);
                    out.CpFile = SaveDocument(ctx, doc, work, EditionSoftware, spec.kind, out.FinalFileName);
                } else {
                    busy.end();
                    CheckDocumentVersion(ctx, spec.version, doc.subject());
                }
            } else {
                office::OdtText doc(work.ModeleTemp);
                if (versionAccepted(spec.version, doc.subject())) {
                    if (spec.fillText)
                        spec.fillText(doc, period);
                    out.CpFile = SaveDocument(ctx, doc, work, EditionSoftware, spec.kind, out.FinalFileName);
                } else {
                    busy.end();
                    CheckDocumentVersion(ctx, spec.version, doc.subject());
                }
            }
        } catch (const std::exception& e) {
            // Any exception from opening, filling, saving or converting leaves nothing to open.
            out.CpFile = 0;
            failure = messageOf(e);
        }
    }
    // Non-null only after an exception was caught; shown once the hourglass is off.
    if (!failure.isNull())
        MessageToFront(ctx, documentFailure(EditionSoftware, failure));

    // The path is kept for the copy-failure message, because the next line deletes the folder and
    // its files.
    const QString firstSave = work.SaveFileName;
    work.folder.reset(); // the work copy and the first save go with their folder
    // OpenDocument only reads the final output, so the work folder can be gone by now.
    OpenDocument(ctx, out.CpFile, firstSave, out.FinalFileName, spec.question, true);
    return out;
}

} // namespace quendal::reports
