#include "exchange/sandre/core/ImportXml.h"

#include "engine/formulas/Coherence.h"
#include "engine/formulas/NetworkDays.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportDiagnostic.h"
#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportStaging.h"
#include "exchange/sandre/core/ImportSteps.h"
#include "exchange/sandre/core/ImportTransfers.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "platform/xml/Document.h"
#include "platform/xml/ElementStream.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace quendal::sandre {

// ------------------------------------------------------------------- steps

namespace {

ImportSteps defaultSteps()
{
    ImportSteps steps;
    steps.CalculCoherence = [](db::Connection& c, const QString& plant, const QDateTime& from, const QDateTime& to,
                               QStringList& memo) { formulas::CalculCoherence(c, {plant}, QString(), from, to, memo); };
    steps.Diagnostic = [](int Annee, QStringList& aMemo) { Diagnostic(Annee, aMemo); };
    steps.CalculGlobal = [](db::Connection& c, const QString& plant, const QDateTime& from, const QDateTime& to) {
        return results::CalculGlobal(c, {plant}, {}, QString(), from, to, false, true);
    };
    steps.UpdateTMESURESRESEAU = [](db::Connection& c, const QStringList& plants, const QDateTime& from,
                                    const QDateTime& to) {
        formulas::UpdateTMESURESRESEAU(c, plants, from, to, true, true);
    };
    return steps;
}

} // namespace

ImportSteps& importSteps()
{
    static ImportSteps steps = defaultSteps();
    return steps;
}

ImportStepsScope::ImportStepsScope(ImportSteps steps)
    : m_previous(std::exchange(importSteps(), std::move(steps)))
{
}

ImportStepsScope::~ImportStepsScope()
{
    importSteps() = std::move(m_previous);
}

// --------------------------------------------------------------------- run

namespace {

// What is known of a document before anything is locked or staged: read to
// its end (so that a document that is not well formed stops the file
// first), whether its root is FctAssain, its plant codes and the codes of
// its collection systems (each in file order, once).
struct Outline {
    bool fctAssain = false;
    QStringList plants;
    QStringList systems;
};

Outline outlineOf(xml::ElementStream& stream)
{
    using Take = xml::ElementStream::Take;
    Outline outline;
    stream.setChooser([&](const xml::ElementStream::Tag& tag) {
        if (tag.depth == 0) {
            outline.fctAssain = tag.localName == "FctAssain";
            return outline.fctAssain ? Take::Open : Take::Skip;
        }
        // The parent, the root, a plant or a collection system, is in the
        // root's namespace.
        const bool ours = tag.parent.inNamespace(tag.namespaceUri);
        if (tag.depth == 1)
            return ours && (tag.localName == "OuvrageDepollution" || tag.localName == "SystemeCollecte") ? Take::Open
                                                                                                         : Take::Skip;
        const bool code = tag.parent.hasLocalName("OuvrageDepollution") ? tag.localName == "CdOuvrageDepollution"
                                                                         : tag.localName == "CdSystemeCollecte";
        return ours && code ? Take::Whole : Take::Skip;
    });
    QStringList codes;
    while (stream.next()) {
        if (stream.event() != xml::ElementStream::Event::Whole)
            continue;
        const xml::Element element = stream.element();
        if (element.hasLocalName("CdOuvrageDepollution")) {
            codes << GetValue(element);
        } else {
            const QString system = GetValue(element);
            if (!system.isEmpty() && !outline.systems.contains(system))
                outline.systems << system;
        }
    }
    std::stable_sort(codes.begin(), codes.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& code : codes)
        if (!code.isEmpty()
            && (outline.plants.isEmpty() || outline.plants.last().compare(code, Qt::CaseInsensitive) != 0))
            outline.plants << code;
    return outline;
}

} // namespace

QStringList plantCodesOf(const xml::Document& document)
{
    xml::ElementStream stream = xml::ElementStream::over(document);
    return outlineOf(stream).plants;
}

namespace {

const QString kUnreadable = QStringLiteral("Erreur de lecture du fichier XML (%1)");
const QString kNothingSaved = QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée.");

class Run {
public:
    Run(db::Connection& c, const ImportRequest& request, const ImportHooks& hooks)
        : c(c)
        , request(request)
        , hooks(hooks)
        , run(c, request.chosenFile, request.folderMode, request.logFolder, request.day)
        , owed(request.workstation)
    {
        run.onProgress = hooks.progress;
        run.onBar = hooks.bar;
        run.onVersion = hooks.version;
    }

    ImportReport go();

private:
    // The run's work, from the document read to the works recomputed. What
    // it holds (the staging tables, the plants' marks, the window's working
    // layout) is let go when it returns; it shows nothing, what it has to
    // say waits for the run's end.
    void goThrough();
    bool fileMode() const { return !request.folderMode; }
    QDateTime now() const { return request.clock ? request.clock() : QDateTime::currentDateTime(); }
    // A box of the run's end, shown once the run holds nothing (`shown`
    // false: the beep alone). `noted`: where its log is when that is a log
    // apart is added.
    void tellAtEnd(const QString& text, bool shown, bool beep, bool noted = false);
    void refuse(ImportOutcome outcome, const QString& text);
    // The root is not FctAssain: nothing locked, nothing staged.
    void wrongScenario();
    // `text` says what failed: nothing of the file is stored.
    void fail(const QString& text);
    // The run's block begun in its log.
    void startLog();
    // The run's block ended, and the log let go.
    void endLog();
    // A message of the run, and where its log is when it is a log apart.
    QString withLogNote(const QString& text) const;
    // A refusal said in a folder run names its file.
    QString ofFile(const QString& text) const;
    // Step 12: true when a staged point contradicts a stored one.
    bool pointsConflict();
    void settleMode();
    // False when the database refused every row of the file: nothing is
    // stored (the transaction rolled back).
    bool merge();
    void journal();
    // The plants of the file's works marked as owed their recomputation,
    // in the merge's transaction: the marks commit with the data, and a
    // workstation dying before the recomputation leaves them owed.
    void markOwed();
    void recompute();
    // The boxes of the run, once it holds nothing.
    void tell();
    void showLogs();

    struct Box {
        QString text;
        bool shown;
        bool beep;
        bool noted;
    };

    db::Connection& c;
    const ImportRequest& request;
    const ImportHooks& hooks;
    ImportRun run;
    ImportReport report;
    RunOwedRecalculations owed;
    // The plants each work of run.SOrC recomputes, as marked.
    QList<QStringList> owedPlants;
    QList<Box> ending;
};

void Run::tellAtEnd(const QString& text, bool shown, bool beep, bool noted)
{
    ending.append({text, shown, beep, noted});
}

QString Run::ofFile(const QString& text) const
{
    if (fileMode())
        return text;
    return QStringLiteral("Le fichier %1 n'a pas été importé :\n%2")
        .arg(QDir::toNativeSeparators(request.chosenFile), text);
}

void Run::refuse(ImportOutcome outcome, const QString& text)
{
    report.outcome = outcome;
    report.error = text;
    // Written to the file's import log as every other refusal: in a folder
    // run it is what stays of it.
    try {
        run.WriteLog(text);
    } catch (const LogError&) {
        // Told in the box all the same.
    }
    tellAtEnd(ofFile(text), true, true, true);
}

void Run::wrongScenario()
{
    report.outcome = ImportOutcome::WrongScenario;
    report.error = QStringLiteral("Ce fichier ne correspond pas au bon scénario d'échange !");
    try {
        run.WriteLog(report.error);
    } catch (const LogError&) {
        // Told in the box; in folder mode the log was the only witness.
    }
    tellAtEnd(report.error, fileMode(), true, true);
}

void Run::startLog()
{
    run.log().start(now());
    if (!request.entryRead.isEmpty())
        run.WriteLog(ImportLog::entryReadLine(request.chosenFile, request.entryRead));
}

void Run::endLog()
{
    try {
        if (run.log().open())
            run.log().finish(now());
    } catch (const LogError&) {
        // The boxes say how the run ended.
    }
    run.log().release();
}

QString Run::withLogNote(const QString& text) const
{
    const QString note = run.log().written() ? run.log().apartNote() : QString();
    return note.isEmpty() ? text : text + QStringLiteral("\n\n") + note;
}

void Run::fail(const QString& text)
{
    report.outcome = ImportOutcome::Failed;
    report.error = text;
    try {
        run.WriteLog(QString());
        run.WriteLog(text);
        run.WriteLog(kNothingSaved);
    } catch (const LogError&) {
        // Told in the box; in folder mode the log was the only witness.
    }
    tellAtEnd(text + QLatin1Char('\n') + kNothingSaved, fileMode(), true, true);
}

bool Run::pointsConflict()
{
    bool stop = false;
    db::Query staged(c, QStringLiteral("SELECT A.PMO_CODE,A.CODE_OUVRAGE,A.TYPE_OUVRAGE_LOC,A.PMO_LOC_GLOBALE FROM "
                                       "P_PT_MESURE A,L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND "
                                       "(B.UNICITE = 'O') ORDER BY A.CODE_OUVRAGE,A.PMO_CODE"));
    staged.open();
    for (int row = 0; row < staged.rowCount(); ++row) {
        const QString PMO_CODE = staged.value(row, 0).toString();
        const QString CODE_OUVRAGE = staged.value(row, 1).toString();
        const QString TYPE_OUVRAGE_LOC = staged.value(row, 2).toString();
        const QString PMO_LOC_GLOBALE = staged.value(row, 3).toString();
        const db::Params params{{QStringLiteral("PMO_CODE"), PMO_CODE},
                                {QStringLiteral("CODE_OUVRAGE"), CODE_OUVRAGE},
                                {QStringLiteral("TYPE_OUVRAGE_LOC"), TYPE_OUVRAGE_LOC},
                                {QStringLiteral("PMO_LOC_GLOBALE"), PMO_LOC_GLOBALE}};
        QStringList found;
        db::Query q(c, QStringLiteral("SELECT PMO_CODE FROM T_PT_MESURE WHERE (PMO_LOC_GLOBALE = :PMO_LOC_GLOBALE) AND "
                                      "(CODE_OUVRAGE = :CODE_OUVRAGE) AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) "
                                      "ORDER BY CODE_PTM LIMIT 1"));
        q.bind(params);
        q.open();
        if (!q.isEmpty() && q.value(0, 0).toString() != PMO_CODE)
            found << QStringLiteral("Le point de mesure sur la localisation %1 pour l'ouvrage %2, existe déjà avec un "
                                    "code différent [Base : %3,Import : %4] !")
                         .arg(PMO_LOC_GLOBALE, CODE_OUVRAGE, q.value(0, 0).toString(), PMO_CODE);
        q.setSql(QStringLiteral("SELECT PMO_LOC_GLOBALE FROM T_PT_MESURE WHERE (PMO_CODE = :PMO_CODE) AND "
                                "(CODE_OUVRAGE = :CODE_OUVRAGE) AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC) "
                                "ORDER BY CODE_PTM LIMIT 1"));
        q.open();
        if (!q.isEmpty() && q.value(0, 0).toString() != PMO_LOC_GLOBALE)
            found << QStringLiteral("Le point de mesure %1 pour l'ouvrage %2, existe déjà avec sur une localisation "
                                    "différente [Base : %3,Import : %4] !")
                         .arg(PMO_CODE, CODE_OUVRAGE, q.value(0, 0).toString(), PMO_LOC_GLOBALE);
        for (const QString& line : found) {
            stop = true;
            run.WriteLog(line);
            run.WriteLog(QStringLiteral("L'importation ne peut pas continuer."));
            tellAtEnd(line + QLatin1Char('\n') + QStringLiteral("L'importation ne peut pas continuer."), fileMode(),
                      false);
        }
    }
    return stop;
}

void Run::settleMode()
{
    db::Query period(c, QStringLiteral(
                            "SELECT MIN(A.DATE_MESURE) AS MIN_DATE,MAX(A.DATE_MESURE) AS MAX_DATE FROM "
                            "(SELECT DISTINCT DATE_EV AS DATE_MESURE FROM P_EVENEMENT"
                            " UNION SELECT DISTINCT DATE_MESURE FROM P_MESURES_STEP"
                            " UNION SELECT DISTINCT DATE_EV AS DATE_MESURE FROM P_EVT_PTM"
                            " UNION SELECT DISTINCT MAKE_DATE(ANNEE,12,31)::timestamp AS DATE_MESURE FROM P_REUT "
                            "WHERE ANNEE > 0"
                            " UNION SELECT DISTINCT DATE_DEBUT AS DATE_MESURE FROM P_VLC) A"));
    period.open();
    std::optional<QDate> DateMinG, DateMaxG;
    if (!period.value(0, 0).isNull()) {
        DateMinG = period.value(0, 0).toDateTime().date();
        DateMaxG = period.value(0, 1).toDateTime().date();
    }
    const qint64 StepExists =
        c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_STEP WHERE (S_ID IN (SELECT DISTINCT S_ID FROM P_ODP_SCL))"
                                " OR (SY_SANDRE IN (SELECT DISTINCT S_ID FROM P_ODP_SCL))"))
            .toLongLong();

    if (StepExists < 1) {
        run.ImportState = QStringLiteral("REMPLACER");
    } else if (!DateMinG) {
        run.ImportState = QStringLiteral("COMPLETER");
    } else if (request.folderMode) {
        run.ImportState = request.RorC == QLatin1String("R") ? QStringLiteral("REMPLACER") : QStringLiteral("COMPLETER");
    } else {
        if (run.LOG_IMP_DEB) {
            DateMinG = run.LOG_IMP_DEB;
            DateMaxG = run.LOG_IMP_FIN;
        }
        ui::Question question;
        question.text = QStringLiteral("Remplacer ou compléter les données sur la période [%1 - %2] ?")
                            .arg(importDate(DateMinG), importDate(DateMaxG));
        run.ImportState = ui::prompts().ask(question) == ui::Answer::Yes ? QStringLiteral("REMPLACER")
                                                                         : QStringLiteral("COMPLETER");
    }
    report.ImportState = run.ImportState;
}

bool Run::merge()
{
    db::Transaction tx(c);
    if (run.ImportState == QLatin1String("REMPLACER")) {
        db::Query works(c, QStringLiteral("SELECT S_ID,TYPE_OUVR_1 FROM P_ODP_SCL ORDER BY TYPE_OUVR_1 DESC,S_ID"));
        works.open();
        for (int row = 0; row < works.rowCount(); ++row)
            DeleteBeforeImport(run, works.value(row, 0).toString(), works.value(row, 1).toString());
    }
    Organisations organisations(run);
    Import_EMT(run);
    Import_ODP(run, organisations);
    Import_PMO(run);
    Import_001_and_002(run, organisations);
    PointIndex points;
    points.load(run);
    Import_EVO_PTM(run, points);
    Import_VLC(run);
    Import_REUT(run);
    Import_OPE(run);
    Import_EVO(run);
    if (run.everyRowRefused()) {
        // Nothing of the file is stored: the Replace deletion is undone
        // with the rest, and no journal row says that it was imported.
        run.WriteLog(QString());
        run.WriteLog(QStringLiteral("Aucune donnée de ce fichier n'a été enregistrée : la base de données a refusé "
                                    "toutes ses lignes (%1).")
                         .arg(run.rowsRefused));
        return false;
    }
    if (run.rowsRefused > 0) {
        run.WriteLog(QString());
        run.WriteLog(QStringLiteral("Lignes refusées par la base de données : %1").arg(run.rowsRefused));
    }
    journal();
    markOwed();
    tx.commit();
    return true;
}

void Run::journal()
{
    const auto date = [](const std::optional<QDate>& d) {
        return d ? QVariant(QDateTime(*d, QTime(0, 0))) : db::nullOf(db::FieldType::DateTime);
    };
    QString error;
    if (!db::trySavepoint(
            c,
            [&] {
                c.exec(QStringLiteral("INSERT INTO T_LOG_IMPORTS (DATE_IMPORT,NOM_FICHIER,NOM_EMT,DATE_DEBUT_PERIODE,"
                                      "DATE_FIN_PERIODE) VALUES (:DATE_IMPORT,:NOM_FICHIER,:NOM_EMT,:DATE_DEBUT_PERIODE,"
                                      ":DATE_FIN_PERIODE)"),
                       {{QStringLiteral("DATE_IMPORT"), now()},
                        {QStringLiteral("NOM_FICHIER"),
                         documentBaseName(request.chosenFile).toUpper().left(50)},
                        {QStringLiteral("NOM_EMT"), run.LOG_IMP_EMT.left(115)},
                        {QStringLiteral("DATE_DEBUT_PERIODE"), date(run.LOG_IMP_DEB)},
                        {QStringLiteral("DATE_FIN_PERIODE"), date(run.LOG_IMP_FIN)}});
            },
            &error))
        run.WriteLog(QStringLiteral("Erreur lors de l'ajout au journal des importations [%1]").arg(error));
}

namespace {

// The plants a collection system feeds.
QStringList fedPlants(db::Connection& c, const QString& system)
{
    db::Query plants(c, QStringLiteral("SELECT S_ID FROM T_STEP WHERE (SY_SANDRE = :CODE) ORDER BY S_ID"));
    plants.bind({{QStringLiteral("CODE"), system}});
    plants.open();
    QStringList codes;
    for (int row = 0; row < plants.rowCount(); ++row)
        codes << plants.value(row, 0).toString();
    return codes;
}

// What a work's recomputation computes, in the terms of a mark: the plant's
// results over the work's span (a collection system's days are rebuilt by
// the plant's recalculation too).
OwedRecalculation owedOf(const StepOrColl& work)
{
    const QDate first = work.DateMin.date().isValid() ? work.DateMin.date() : QDate(1950, 1, 1);
    const QDate last = work.DateMax.date().isValid() ? work.DateMax.date() : QDate(2100, 12, 31);
    return OwedRecalculation{first, last, false, false};
}

const QString kOwedLater = QStringLiteral("La station %1 sera recalculée à la prochaine ouverture de sa fiche ou par "
                                          "le recalcul général.");

} // namespace

void Run::markOwed()
{
    owedPlants.clear();
    for (const StepOrColl& work : run.SOrC) {
        QStringList plants;
        if (request.Recalcul)
            plants = work.TypeOuvr == QLatin1String("3") ? QStringList{work.CodeOuvr} : fedPlants(c, work.CodeOuvr);
        // A mark that cannot be written fails the merge: data without its
        // mark would be left for results computed before them.
        for (const QString& plant : plants)
            owed.owe(c, plant, owedOf(work));
        owedPlants.append(plants);
    }
}

void Run::recompute()
{
    const ImportSteps& steps = importSteps();
    QStringList& aMemo = globals().aMemo;
    for (qsizetype i = 0; i < run.SOrC.size(); ++i) {
        const StepOrColl& work = run.SOrC[i];
        const QStringList plants = owedPlants.value(i);
        try {
            if (work.TypeOuvr == QLatin1String("3")) {
                aMemo.clear();
                if (steps.CalculCoherence)
                    steps.CalculCoherence(c, work.CodeOuvr, work.DateMin, work.DateMax, aMemo);
                if (steps.Diagnostic)
                    steps.Diagnostic(work.DateMax.date().year(), aMemo);
                // A run cut short is a failed recomputation: the plant stays
                // owed it.
                if (request.Recalcul && steps.CalculGlobal
                    && !steps.CalculGlobal(c, work.CodeOuvr, work.DateMin, work.DateMax))
                    throw results::CalculationCutShort();
            } else if (request.Recalcul && steps.UpdateTMESURESRESEAU) {
                // Every plant the collection system feeds.
                const QStringList codes = fedPlants(c, work.CodeOuvr);
                if (!codes.isEmpty())
                    steps.UpdateTMESURESRESEAU(c, codes, work.DateMin, work.DateMax);
            }
            // A plant's own work recomputes what a mark asks; a collection
            // system's only the days of the plants it feeds.
            for (const QString& plant : plants)
                owed.recomputed(plant, work.TypeOuvr == QLatin1String("3") ? std::optional(owedOf(work)) : std::nullopt);
        } catch (const std::exception& e) {
            QString what = QString::fromUtf8(e.what());
            if (const auto* dbError = dynamic_cast<const db::DbError*>(&e))
                what = dbError->message();
            else if (const auto* fileError = dynamic_cast<const FileError*>(&e))
                what = fileError->message();
            const QString text = QStringLiteral("Erreur lors du recalcul de l'ouvrage %1 (%2) : les données importées "
                                                "sont enregistrées.")
                                     .arg(work.CodeOuvr, what);
            for (const QString& plant : plants)
                owed.failed(plant);
            try {
                run.WriteLog(text);
                for (const QString& plant : plants)
                    if (owed.marked(plant))
                        run.WriteLog(kOwedLater.arg(plant));
            } catch (const FileError&) {
            }
            tellAtEnd(text, fileMode(), false);
        }
    }
    aMemo.clear();
    try {
        for (const QString& error : owed.settle(c))
            run.WriteLog(error);
    } catch (const FileError&) {
    }
}

void Run::showLogs()
{
    if (!fileMode())
        return;
    QString error;
    if (run.log().written() && QFile::exists(run.log().path()))
        documentLauncher().open(run.log().path(), &error);
    const QString calcLog = results::calcLogPath();
    if (request.Recalcul && QFile::exists(calcLog))
        documentLauncher().open(calcLog, &error);
}

namespace {

// What a run whose rows the database partly refused says at its end.
QString rowsRefusedText(qint64 refused)
{
    return refused == 1 ? QStringLiteral("La base de données a refusé 1 ligne de ce fichier : elle n'est pas "
                                         "enregistrée, les autres le sont. Elle est indiquée dans le journal "
                                         "d'importation.")
                        : QStringLiteral("La base de données a refusé %1 lignes de ce fichier : elles ne sont pas "
                                         "enregistrées, les autres le sont. Chacune est indiquée dans le journal "
                                         "d'importation.")
                              .arg(refused);
}

// ... and one whose every row it refused.
QString everyRowRefusedText(qint64 refused)
{
    return QStringLiteral("La base de données a refusé toutes les lignes de ce fichier (%1) : aucune donnée de ce "
                          "fichier n'a été enregistrée.\nChaque ligne refusée est indiquée dans le journal "
                          "d'importation.")
        .arg(refused);
}

} // namespace

void Run::tell()
{
    // What the reading and the merge had to say, unless nothing of the
    // file was stored.
    if (report.outcome == ImportOutcome::Failed || report.outcome == ImportOutcome::EveryRowRefused)
        run.dropMessages();
    else
        run.releaseMessages();
    for (const Box& box : ending) {
        if (box.beep)
            ui::prompts().beep();
        if (box.shown)
            ui::prompts().message(ui::MessageKind::Warning, box.noted ? withLogNote(box.text) : box.text);
    }
}

ImportReport Run::go()
{
    // The run's boxes wait for its end, when it holds nothing. The log is
    // this run's from the start: a run that begins later, or is refused
    // meanwhile, writes in a log apart.
    run.holdMessages();
    try {
        startLog();
    } catch (const LogError& e) {
        // A log that cannot be written: nothing is done without it.
        fail(e.message());
    }
    if (run.log().open())
        goThrough();
    report.rowsRefused = run.rowsRefused;
    endLog();
    tell();
    if (report.outcome == ImportOutcome::Imported || report.outcome == ImportOutcome::Stopped
        || report.outcome == ImportOutcome::EveryRowRefused)
        showLogs();
    report.logPath = run.log().written() ? run.log().path() : QString();
    report.logApart = run.log().written() && run.log().apart();
    return report;
}

void Run::goThrough()
{
    Outline outline;
    try {
        xml::ElementStream scan = xml::ElementStream::fromFile(request.aFileName);
        outline = outlineOf(scan);
    } catch (const xml::XmlError& e) {
        fail(kUnreadable.arg(e.message()));
        return;
    }
    // A document of another exchange is refused before anything is locked
    // or staged.
    if (!outline.fctAssain) {
        wrongScenario();
        return;
    }

    const QString workstation = request.workstation.isEmpty() ? _GetComputerName() : request.workstation;
    std::optional<StagingGuard> guard;
    try {
        guard.emplace(c);
    } catch (const StagingBusy& busy) {
        refuse(ImportOutcome::Busy, busy.message(workstation));
        return;
    } catch (const db::DbError& e) {
        fail(kUnreadable.arg(e.message()));
        return;
    }

    // The plants this run has locked, unlocked however it ends, before
    // anything is said.
    QStringList locked;
    const auto unlock = qScopeGuard([&] {
        if (locked.isEmpty())
            return;
        try {
            unlockImport(c, locked, workstation);
        } catch (const db::DbError&) {
            // They lock nothing once this copy of the program has ended.
        }
    });
    bool working = false;
    const auto restore = qScopeGuard([&] {
        if (working && hooks.working)
            hooks.working(false);
    });

    try {
        // The plants of the file, and those that carry one of its collection
        // systems: the system's rows are theirs.
        QStringList plants = outline.plants;
        for (const QString& system : outline.systems)
            for (const QString& plant : fedPlants(c, system))
                if (!plants.contains(plant))
                    plants << plant;
        if (const std::optional<QString> refusal = lockPlantsForImport(c, plants, workstation)) {
            refuse(ImportOutcome::Refused, *refusal);
            return;
        }
        locked = plants;

        // The file staged: the tables emptied, the window at work, the
        // document read.
        {
            db::Transaction tx(c);
            emptyStagingTables(c, *guard);
            working = true;
            if (hooks.working)
                hooks.working(true);
            xml::ElementStream stream = xml::ElementStream::fromFile(request.aFileName);
            ReadDocument(run, stream);
            tx.commit();
        }

        if (pointsConflict()) {
            report.outcome = ImportOutcome::Stopped;
        } else {
            settleMode();
            report.outcome = merge() ? ImportOutcome::Imported : ImportOutcome::EveryRowRefused;
        }
    } catch (const LogError& e) {
        // Told as what it is: the file itself may be sound.
        fail(e.message());
    } catch (const db::DbError& e) {
        fail(kUnreadable.arg(e.message()));
    } catch (const xml::XmlError& e) {
        fail(kUnreadable.arg(e.message()));
    } catch (const FileError& e) {
        fail(kUnreadable.arg(e.message()));
    }
    guard.reset();
    if (working && hooks.working)
        hooks.working(false);
    working = false;

    if (report.outcome == ImportOutcome::EveryRowRefused) {
        report.error = everyRowRefusedText(run.rowsRefused);
        tellAtEnd(report.error, fileMode(), true);
        return;
    }
    if (report.outcome != ImportOutcome::Imported)
        return;
    report.works = run.SOrC;
    recompute();
    if (run.rowsRefused > 0)
        tellAtEnd(rowsRefusedText(run.rowsRefused), fileMode(), false);
}

} // namespace

ImportReport ImportXML(db::Connection& connection, const ImportRequest& request, const ImportHooks& hooks)
{
    return Run(connection, request, hooks).go();
}

ImportReport ImportXML(const ImportRequest& request, const ImportHooks& hooks)
{
    return ImportXML(dataConnection(), request, hooks);
}

} // namespace quendal::sandre
