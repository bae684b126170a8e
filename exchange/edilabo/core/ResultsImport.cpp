/*
 * Imports a laboratory's results file into the measures. The file is read into memory, and a file
 * over capacity is refused before anything is locked. The plants it names are locked, the
 * references loaded and organisations resolved. Each analysis is then checked, and the valid rows,
 * with their owed recomputation marks, are written in one transaction. Each plant and finality
 * that received rows is recomputed, then the log's block is ended and the plants unlocked.
 * Messages for the user wait until the run holds neither the log nor the locks. The recomputation
 * steps can be swapped through resultsSteps and ResultsStepsScope.
 */
#include "exchange/edilabo/core/ResultsImport.h"

#include "engine/formulas/RegulatoryPoints.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "exchange/edilabo/core/ResultsChecks.h"
#include "exchange/edilabo/core/ResultsWriteBack.h"
#include "exchange/sandre/core/ImportRun.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "platform/xml/Document.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"
#include "shell/core/Services.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

namespace quendal::edilabo {

// ------------------------------------------------------------------ steps

namespace {

// Both steps take one plant and finality over the span's dates. calculGlobal returns whether the
// computation ran to its end.
ResultsSteps defaultSteps()
{
    ResultsSteps steps;
    steps.regulatory = [](db::Connection& c, const Recomputation& r) {
        formulas::PtPhysique_To_PtLogique_Reglementaire(c, {r.plant}, r.finalite, 0, 0, r.from, r.to, true);
    };
    steps.calculGlobal = [](db::Connection& c, const Recomputation& r) {
        return results::CalculGlobal(c, {r.plant}, {}, r.finalite, r.from, r.to, false, true);
    };
    return steps;
}

} // namespace

ResultsSteps& resultsSteps()
{
    // Built on the first call; later calls and the scopes share this one object.
    static ResultsSteps steps = defaultSteps();
    return steps;
}

// The steps given replace the current ones, which are kept and put back on destruction, so nested
// scopes unwind in reverse order.
ResultsStepsScope::ResultsStepsScope(ResultsSteps steps)
    : m_previous(std::exchange(resultsSteps(), std::move(steps)))
{
}

ResultsStepsScope::~ResultsStepsScope()
{
    resultsSteps() = std::move(m_previous);
}

QString resultsLogPath(const QString& aRealFileName, const QString& folder)
{
    // Backslashes become slashes so a Windows path gives its file name on any platform. For
    // example, "C:\\in\\lab.xml" gives "lab.xml"; its base name from documentBaseName, with ".log"
    // added, goes in the journals folder unless a folder is given.
    const QString name = QFileInfo(QString(aRealFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return QDir(folder.isEmpty() ? GetJournauxPath() : folder)
        .filePath(sandre::documentBaseName(name) + QStringLiteral(".log"));
}

// -------------------------------------------------------------------- log

ResultsLog::ResultsLog(const QString& path)
    : m_log(path, QStringLiteral("Le journal « %1 » ne peut pas être écrit (%2)."))
{
}

void ResultsLog::start(const QString& aRealFileName)
{
    m_log.begin({QStringLiteral("************************************"),
                 QStringLiteral("* VANTOREL - IMPORTATION EDILABO *"),
                 QStringLiteral("************************************"), QString(),
                 QStringLiteral("FICHIER : %1").arg(aRealFileName), QString()});
}

void ResultsLog::end()
{
    // The guard lets go of the log even when the closing write throws.
    const auto letGo = qScopeGuard([this] { m_log.release(); });
    m_log.write({QString(), QStringLiteral("* VANTOREL - FIN IMPORTATION EDILABO *"),
                 QStringLiteral("****************************************")});
}

// -------------------------------------------------------------------- run

namespace {

const QString kTooLarge = QStringLiteral("Le fichier dépasse 100 prélèvements ou 1000 analyses par prélèvement.");
const QString kNothingSaved = QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée.");

// The text of a failure: the server's message, a file's, or what() of any
// other.
QString errorText(const std::exception& e)
{
    // A database error gives the server's message and a file error its own; any other exception
    // gives what(), read as UTF-8.
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->message();
    if (const auto* f = dynamic_cast<const FileError*>(&e))
        return f->message();
    return QString::fromUtf8(e.what());
}

QString frenchDate(const QDate& d)
{
    static const QLocale french(QLocale::French, QLocale::France);
    return french.toString(d, QStringLiteral("dd/MM/yyyy"));
}

class Run {
public:
    // The log path is put in the report at once, so a run refused before its block starts still
    // reports it.
    Run(db::Connection& c, const ResultsRequest& request, const ResultsHooks& hooks)
        : c(c)
        , request(request)
        , hooks(hooks)
        , log(resultsLogPath(request.aRealFileName, request.logFolder))
        , owed(request.workstation)
    {
        report.logPath = log.path();
    }

    ResultsReport go();

private:
    void stage(const QString& text)
    {
        if (hooks.progress)
            hooks.progress(text);
    }
    void bar(int position, int maximum)
    {
        if (hooks.bar)
            hooks.bar(position, maximum);
    }
    // A refusal: its block in the log, then, the log let go of, its box.
    void refuse(ResultsOutcome outcome, const QString& text);
    // A box of the run's end, shown once the run holds nothing.
    void later(ui::MessageKind kind, const QString& text, bool beep = false) { boxes.append({kind, text, beep}); }
    QStringList plantsToLock() const;
    void resolveOrganisations();
    void check();
    // The write-back, which sets the outcome; false when nothing was stored
    // (it failed, or the database refused every row).
    bool writeBack();
    // Each plant receiving rows marked as owed its recomputation, in the
    // write-back's transaction: the marks commit with the rows, and a
    // workstation dying before the recomputation leaves them owed.
    void markOwed(const QList<Recomputation>& spans);
    void recompute();
    // The counts and the end of the log's block; the log let go of.
    void finish();
    // A run cut short by `failure` (empty: unknown): its block ended as far
    // as the log can be written, the log let go of.
    void abandon(const QString& failure);
    void unlock(const QStringList& plants, const QString& workstation);
    // The run's end boxes, in order; "Afficher le journal ?" when `ask`.
    void tell(bool ask);

    struct Box {
        ui::MessageKind kind;
        QString text;
        bool beep;
    };

    db::Connection& c;
    const ResultsRequest& request;
    const ResultsHooks& hooks;
    Reponse_EDILABO results;
    ResultsReferences references;
    ResultsLog log;
    ResultsReport report;
    int analyses = 0;
    RunOwedRecalculations owed;
    QList<Box> boxes;
    bool calcLogToOpen = false;
    QString unlockFailure;
};

// Refusals happen before any plant is locked, so the box is shown at once instead of being
// deferred. A log that cannot be written is let go of, and its error is added to the box text.
void Run::refuse(ResultsOutcome outcome, const QString& text)
{
    report.outcome = outcome;
    report.error = text;
    QString said = text;
    try {
        log.start(request.aRealFileName);
        log.WriteLog(text);
        log.end();
    } catch (const FileError& e) {
        log.release();
        said += QLatin1Char('\n') + e.message();
    }
    report.logPath = log.path();
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, said);
}

QStringList Run::plantsToLock() const
{
    // A code longer than the plant codes can be neither a plant nor locked.
    QStringList codes;
    // A plant code is kept once, in the order the samples give it.
    for (const Prelevement& p : results.samples)
        if (p.CdStationPrelevement.size() <= 12 && !codes.contains(p.CdStationPrelevement))
            codes << p.CdStationPrelevement;
    return codes;
}

void Run::resolveOrganisations()
{
    // Organisations are resolved before the checks and the write-back; one not found gives 0.
    for (Prelevement& p : results.samples) {
        p.LABO_REP = references.organisation(p.Laboratoire);
        for (Analyse& a : p.analyses)
            a.CdIntervenant = references.organisation(a.Laboratoire);
    }
}

void Run::check()
{
    stage(QStringLiteral("Vérification des données..."));
    int position = 0;
    bar(0, analyses);
    for (Prelevement& p : results.samples) {
        // The flags and messages are sized to the analyses, so the write-back reads them by the
        // same index.
        p.Prelevement_Valide.resize(p.analyses.size());
        p.logs.resize(p.analyses.size());
        for (int i = 0; i < p.analyses.size(); ++i) {
            p.Prelevement_Valide[i] = checkAnalysis(references, p, p.analyses[i], p.logs[i]);
            if (!p.Prelevement_Valide[i])
                ++report.refused;
            // The bar moves every 100 analyses and is set full at the end.
            if (++position % 100 == 0)
                bar(position, analyses);
        }
    }
    bar(analyses, analyses);
}

bool Run::writeBack()
{
    stage(QStringLiteral("Importation des données..."));
    bar(0, analyses);
    // Only the exact text "OUI" turns on a log line for each row written.
    const bool perRow = request.Edilabo == QLatin1String("OUI");
    // The plant of each point of the file, for the log of a row the
    // database refuses.
    QHash<int, QString> plantOfPoint;
    QList<Recomputation> spans;
    bool allRejected = false;
    try {
        db::Transaction tx(c);
        // Called for each row the database refuses. Its point, date, finality and parameter are
        // read from positions 0 to 3 of the row, and the plant from the file's own points.
        MeasureWriter writer(c, [&](const QVariantList& row, const QString& message, bool update) {
            ++report.rejected;
            const int ptm = row.value(0).toInt();
            const QString plant = plantOfPoint.value(ptm);
            const std::optional<ResultsPoint> point = references.point(ptm, plant);
            log.WriteLog(QStringLiteral("T_MESURES_STEP : Erreur lors du batch %1 1 [%2] pour la station %3, le point "
                                        "%4, le paramètre %5, la finalité %6, le %7.")
                             .arg(update ? QStringLiteral("update") : QStringLiteral("insert"), message, plant,
                                  point ? point->PMO_CODE : QString::number(ptm), row.value(3).toString(),
                                  row.value(2).toString(), frenchDate(row.value(1).toDateTime().date())));
        });
        Samplers samplers(c, references, [&](const FileOrganisation& o, const QString& name, const QString& message) {
            log.WriteLog(QStringLiteral("Le préleveur %1 (%2) ne peut pas être ajouté aux intervenants [%3] : "
                                        "ses prélèvements sont enregistrés sans préleveur.")
                             .arg(o.code, name, message));
        });

        QList<int> points;
        QList<QDate> days;
        for (const Prelevement& p : results.samples) {
            // Every point and day of the file is gathered, so that one read of the stored keys
            // lets isStored choose between update and insert. A point that does not read becomes
            // 0.
            const int ptm = readInteger(p.CdLocalPrelevement).value_or(0);
            const std::optional<QDate> day = XML_To_Date(p.DatePrel);
            if (!points.contains(ptm))
                points << ptm;
            if (day && !days.contains(*day))
                days << *day;
            // A point named by several plants keeps the last plant read.
            plantOfPoint.insert(ptm, p.CdStationPrelevement);
        }
        writer.readStoredKeys(points, days);

        QSet<QString> placed;
        int position = 0;
        for (const Prelevement& p : results.samples) {
            QVariant PRELEVEUR;
            bool samplerKnown = false;
            for (int i = 0; i < p.analyses.size(); ++i) {
                // A refused analysis logs only its non-empty messages, which checkAnalysis limits
                // to the failed check.
                if (!p.Prelevement_Valide[i]) {
                    for (const QString& message : p.logs[i])
                        if (!message.isEmpty())
                            log.WriteLog(message);
                    continue;
                }
                if (++position % 100 == 0)
                    bar(position, analyses);
                const Analyse& a = p.analyses[i];
                const int ptm = readInteger(p.CdLocalPrelevement).value_or(0);
                // The date reads, since checkAnalysis passed Log_Date for every valid analysis.
                const QDate day = *XML_To_Date(p.DatePrel);
                const QString key = measurementKey(ptm, day, p.FinalitePrel, a.CdParametre, a.CdFractionAnalysee);
                // A later analysis with the same key is neither written, logged nor counted as
                // refused.
                if (placed.contains(key))
                    continue; // the first occurrence of a key wins
                placed.insert(key);
                // The sampler is looked up once per sample, and only when the sample has a row to
                // write.
                if (!samplerKnown) {
                    PRELEVEUR = samplers.of(p);
                    samplerKnown = true;
                }
                const QVariantList values = rowValues(references, p, a, PRELEVEUR);
                const bool stored = writer.isStored(key);
                if (stored)
                    writer.update(values);
                else
                    writer.insert(values);
                if (perRow)
                    log.WriteLog((stored ? QStringLiteral("Mise à jour le %1 pour la station %2, le point %3, le "
                                                          "paramètre %4, la finalité %5.")
                                         : QStringLiteral("Ajout le %1 pour la station %2, le point %3, le paramètre "
                                                          "%4, la finalité %5."))
                                     .arg(frenchDate(day), p.CdStationPrelevement,
                                          references.point(ptm, p.CdStationPrelevement)->PMO_CODE, a.CdParametre,
                                          p.FinalitePrel));
                // The span of each plant and finality that receives rows.
                const QDateTime at = db::naiveDateTime(day);
                auto span = std::find_if(spans.begin(), spans.end(), [&](const Recomputation& r) {
                    return r.plant == p.CdStationPrelevement && r.finalite == p.FinalitePrel;
                });
                // For example, rows of plant A, finality "1", on the 3rd and the 10th give one
                // span from the 3rd to the 10th.
                if (span == spans.end())
                    spans.append({p.CdStationPrelevement, p.FinalitePrel, at, at});
                else {
                    span->from = std::min(span->from, at);
                    span->to = std::max(span->to, at);
                }
            }
        }
        writer.finish();
        report.inserted = writer.inserted();
        report.updated = writer.updated();
        // A file with no valid row has nothing refused, so it is committed with no span and its
        // outcome is Imported.
        allRejected = report.rejected > 0 && report.inserted == 0 && report.updated == 0;
        if (allRejected) {
            // Every row sent refused: nothing of the file is stored (nor the
            // samplers added for it), no plant is owed anything.
            tx.rollback();
        } else {
            // The marks are written before the commit, so a failing mark throws and the commit
            // never happens.
            markOwed(spans);
            tx.commit();
        }
    } catch (const std::exception& e) {
        const QString what = errorText(e);
        report.outcome = ResultsOutcome::Failed;
        report.error = what;
        // The counts are cleared because the box and the log say that nothing was saved.
        report.inserted = report.updated = report.rejected = 0;
        const QString text = QStringLiteral("Erreur lors de l'enregistrement des résultats (%1)").arg(what);
        try {
            log.WriteLog(text);
            log.WriteLog(kNothingSaved);
        } catch (const FileError&) {
            // Told in the box.
        }
        // Deferred, since the log and the locks are still held here.
        later(ui::MessageKind::Warning, text + QLatin1Char('\n') + kNothingSaved, true);
        return false;
    }
    bar(analyses, analyses);
    stage(QString());
    if (allRejected) {
        report.outcome = ResultsOutcome::EveryRowRefused;
        // Written once the transaction is rolled back.
        log.WriteLog(kNothingSaved);
        return false;
    }
    report.outcome = ResultsOutcome::Imported;
    report.recomputed = spans;
    return true;
}

namespace {

// What the recomputation of a span computes, in the terms of a mark: the
// regulatory points first, then the plant's results.
OwedRecalculation owedOf(const Recomputation& r)
{
    return OwedRecalculation{r.from.date(), r.to.date(), true, false};
}

const QString kOwedLater = QStringLiteral("La station %1 sera recalculée à la prochaine ouverture de sa fiche ou par "
                                          "le recalcul général.");

} // namespace

void Run::markOwed(const QList<Recomputation>& spans)
{
    // A mark that cannot be written fails the write-back: rows without their
    // mark would be left for results computed before them.
    for (const Recomputation& r : spans)
        owed.owe(c, r.plant, owedOf(r));
}

void Run::recompute()
{
    const ResultsSteps& steps = resultsSteps();
    for (const Recomputation& r : report.recomputed) {
        try {
            // A step left empty is skipped.
            if (steps.regulatory)
                steps.regulatory(c, r);
            // A run cut short is a failed recomputation: the plant stays
            // owed it.
            if (steps.calculGlobal && !steps.calculGlobal(c, r))
                throw results::CalculationCutShort();
            owed.recomputed(r.plant, owedOf(r));
        } catch (const std::exception& e) {
            // The plant stays owed; kOwedLater is logged only while its mark remains.
            owed.failed(r.plant);
            const QString text = QStringLiteral("Erreur lors du recalcul de la station %1, finalité %2 (%3) : les "
                                                "résultats importés sont enregistrés.")
                                     .arg(r.plant, r.finalite, errorText(e));
            log.WriteLog(text);
            if (owed.marked(r.plant))
                log.WriteLog(kOwedLater.arg(r.plant));
            later(ui::MessageKind::Warning, text);
        }
    }
    // Each error that settling reports is logged.
    for (const QString& error : owed.settle(c))
        log.WriteLog(error);
    // Set whenever a span was attempted, even a failed one.
    calcLogToOpen = !report.recomputed.isEmpty();
}

void Run::finish()
{
    log.WriteLog(QString());
    log.WriteLog(QStringLiteral("Mesures ajoutées : %1").arg(report.inserted));
    log.WriteLog(QStringLiteral("Mesures mises à jour : %1").arg(report.updated));
    // The total counts both the analyses the checks refused and the rows the database refused.
    log.WriteLog(QStringLiteral("Analyses refusées : %1").arg(report.refused + report.rejected));
    log.WriteLog(QStringLiteral("dont refusées par la base de données : %1").arg(report.rejected));
    log.end();
}

void Run::abandon(const QString& failure)
{
    // A log never started, or already let go of, is left alone.
    if (!log.isHeld())
        return;
    try {
        if (!failure.isEmpty())
            log.WriteLog(failure);
        log.end();
    } catch (const FileError&) {
        log.release(); // the failure that cut the run short is told
    }
}

void Run::unlock(const QStringList& plants, const QString& workstation)
{
    try {
        // Only a database error is kept, to be told last as information; any other exception
        // propagates.
        unlockImport(c, plants, workstation);
    } catch (const db::DbError& e) {
        unlockFailure = e.message();
    }
}

namespace {

// The rows of a run that the database refused, said at its end.
QString rejectedText(const ResultsReport& r)
{
    const QString log = QDir::toNativeSeparators(r.logPath);
    // For example, one row refused with one row stored reads "l'autre l'est"; with two stored it
    // reads "les autres le sont".
    const bool one = r.rejected == 1;
    if (r.outcome == ResultsOutcome::EveryRowRefused)
        return (one ? QStringLiteral("La base de données a refusé le seul résultat de ce fichier à enregistrer : il est "
                                     "indiqué dans le journal d'importation %1.")
                          .arg(log)
                    : QStringLiteral("La base de données a refusé les %1 résultats de ce fichier à enregistrer : "
                                     "chacun est indiqué dans le journal d'importation %2.")
                          .arg(QString::number(r.rejected), log))
            + QLatin1Char('\n') + kNothingSaved;
    const QString others = r.inserted + r.updated == 1 ? QStringLiteral("l'autre l'est")
                                                       : QStringLiteral("les autres le sont");
    return one ? QStringLiteral("La base de données a refusé 1 résultat de ce fichier : il n'est pas enregistré, %1. "
                                "Il est indiqué dans le journal d'importation %2.")
                     .arg(others, log)
               : QStringLiteral("La base de données a refusé %1 résultats de ce fichier : ils ne sont pas enregistrés, "
                                "%2. Chacun est indiqué dans le journal d'importation %3.")
                     .arg(QString::number(r.rejected), others, log);
}

} // namespace

void Run::tell(bool ask)
{
    // The order is: deferred boxes, then the calculation log, the refused rows, the offer to show
    // the log, and the unlock failure.
    for (const Box& box : boxes) {
        if (box.beep)
            ui::prompts().beep();
        ui::prompts().message(box.kind, box.text);
    }
    if (calcLogToOpen && QFile::exists(results::calcLogPath())) {
        QString error;
        documentLauncher().open(results::calcLogPath(), &error);
    }
    if (report.rejected > 0) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, rejectedText(report));
    }
    if (ask && ui::prompts().confirm(QStringLiteral("Afficher le journal ?"))) {
        QString error;
        documentLauncher().open(log.path(), &error);
    }
    if (!unlockFailure.isEmpty())
        ui::prompts().message(ui::MessageKind::Information, unlockFailure);
}

ResultsReport Run::go()
{
    bool working = false;
    // The hook is reset to false only if it was set to true, on every way out.
    const auto restore = qScopeGuard([&] {
        if (working && hooks.working)
            hooks.working(false);
    });
    stage(QStringLiteral("Initialisations..."));
    if (hooks.working) {
        hooks.working(true);
        working = true;
    }
    {
        // The document lives only in this block, so it is released once it has been read.
        const xml::Document document = xml::Document::fromFile(request.aTempFileName);
        stage(QStringLiteral("Lecture XML..."));
        results = readResults(document, [this](int position, int maximum) {
            if (position % 100 == 0 || position == maximum)
                bar(position, maximum);
        });
    }
    // Refused before any lock and before the analyses are counted.
    if (results.overCapacity) {
        refuse(ResultsOutcome::TooLarge, kTooLarge);
        return report;
    }
    for (const Prelevement& p : results.samples)
        analyses += int(p.analyses.size());

    stage(QStringLiteral("Vérification droits..."));
    const QString workstation = request.workstation.isEmpty() ? _GetComputerName() : request.workstation;
    const QStringList locked = plantsToLock();
    // When the lock is refused, nothing is locked, so there is nothing to unlock.
    if (const std::optional<QString> refusal = lockPlantsForImport(c, locked, workstation)) {
        refuse(ResultsOutcome::Refused, *refusal);
        return report;
    }

    // Whatever happens now, the log's block is ended and the rows this
    // import took go, before any box.
    try {
        log.start(request.aRealFileName);
        report.logPath = log.path();
        references.load(c, results);
        resolveOrganisations();
        check();
        if (writeBack())
            recompute();
        finish();
    } catch (const std::exception& e) {
        abandon(errorText(e));
        unlock(locked, workstation);
        tell(false);
        throw;
    } catch (...) {
        abandon(QString());
        unlock(locked, workstation);
        tell(false);
        throw;
    }
    unlock(locked, workstation);
    tell(true);
    return report;
}

} // namespace

ResultsReport ImportXML(db::Connection& connection, const ResultsRequest& request, const ResultsHooks& hooks)
{
    // A fresh Run for each import, so no state carries over between files.
    return Run(connection, request, hooks).go();
}

} // namespace quendal::edilabo
