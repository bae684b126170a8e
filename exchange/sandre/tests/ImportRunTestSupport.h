/*
 * Gives the tests of a whole file import a fixture built on the import database fixture. SetUp
 * installs, for the fixture's lifetime, import steps whose computations only append one line each
 * to `recomputed`. import() writes a document to a copy and builds an ImportRequest as if the user
 * had chosen a file under choisi/. It then runs ImportXML and returns the report together with
 * only the log lines this run added. The static helpers build document fragments and cut one
 * transfer out of a log. `recalcul` and `clock` are read when import() is called, so tests set
 * them first.
 */
#pragma once

// Fixture of the tests of the import of a file: the import fixture database
// with recording computations (each call a line of `recomputed`, the
// coherence check finding "constat"), an import of a document as a file the
// user chose, and the documents' parts the tests share.

#include "exchange/sandre/core/ImportSteps.h"
#include "exchange/sandre/core/ImportXml.h"
#include "exchange/sandre/tests/ImportTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace quendal::sandretest {

using sandre::ImportHooks;
using sandre::ImportReport;
using sandre::ImportRequest;
using sandre::ImportSteps;
using sandre::ImportStepsScope;

class ImportRunTest : public ImportDbTest {
protected:
    void SetUp() override
    {
        ImportDbTest::SetUp();
        ImportSteps steps;
        // Records the plant and the days of its range, then leaves "constat" in the memo it was
        // given, so a later diagnostic line shows what that memo held.
        steps.CalculCoherence = [this](db::Connection&, const QString& plant, const QDateTime& from,
                                       const QDateTime& to, QStringList& memo) {
            recomputed << QStringLiteral("coherence %1 %2 %3").arg(plant, day(from), day(to));
            memo << QStringLiteral("constat");
        };
        steps.Diagnostic = [this](int Annee, QStringList& aMemo) {
            // Records the year and the memo joined with commas, then empties the memo it was
            // given.
            recomputed << QStringLiteral("diagnostic %1 %2").arg(Annee).arg(aMemo.join(QLatin1Char(',')));
            aMemo.clear();
        };
        // Always returns true, so the import never sees the global computation fail.
        steps.CalculGlobal = [this](db::Connection&, const QString& plant, const QDateTime& from, const QDateTime& to) {
            recomputed << QStringLiteral("global %1 %2 %3").arg(plant, day(from), day(to));
            return true;
        };
        steps.UpdateTMESURESRESEAU = [this](db::Connection&, const QStringList& plants, const QDateTime& from,
                                            const QDateTime& to) {
            // The plants arrive as one list and are recorded comma-joined, e.g. "reseau A,B
            // 01/03/2023 31/03/2023".
            recomputed << QStringLiteral("reseau %1 %2 %3").arg(plants.join(QLatin1Char(',')), day(from), day(to));
        };
        // Kept in a member so the recording steps stay installed until the fixture object is
        // destroyed.
        stepsScope = std::make_unique<ImportStepsScope>(steps);
    }

    // Days as the recorded lines show them: 15 March 2024 gives "15/03/2024".
    static QString day(const QDateTime& dt) { return dt.toString(QStringLiteral("dd/MM/yyyy")); }

    // A refusal's box in a folder run: it names its file.
    static QString inFolder(const QString& file, const QString& text)
    {
        return QStringLiteral("Le fichier %1 n'a pas été importé :\n%2").arg(file, text);
    }
    // The file chosen by import().
    QString chosenEssai() const { return dir.filePath(QStringLiteral("choisi/Essai.xml")); }

    struct Imported {
        ImportReport report;
        QStringList log;
    };
    // Imports a document as the file `name` chosen by the user.
    Imported import(const QByteArray& document, bool folderMode = true, const QString& RorC = QStringLiteral("C"),
                    const QString& name = QStringLiteral("Essai.xml"), const ImportHooks& hooks = {})
    {
        // The document goes to copie.xml, truncated on each call. The request reads that copy
        // while naming choisi/<name> as the user's choice, a path this helper does not create.
        const QString copy = dir.filePath(QStringLiteral("copie.xml"));
        QFile f(copy);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(document);
        f.close();
        ImportRequest request;
        request.aFileName = copy;
        request.chosenFile = dir.filePath(QStringLiteral("choisi/") + name);
        request.folderMode = folderMode;
        request.RorC = RorC;
        // `recalcul` and `clock` are copied at each call, so a test sets them before calling
        // import().
        request.Recalcul = recalcul;
        request.workstation = QStringLiteral("POSTE1");
        request.logFolder = dir.path();
        // A fixed day keeps the log name, which fileName builds from the chosen file and the day,
        // the same across runs.
        request.day = QDate(2024, 3, 15);
        request.clock = clock;
        // This run's block: what the log holds after what it held.
        const QString usual = dir.filePath(sandre::ImportLog::fileName(request.chosenFile, request.day));
        // QFileInfo gives 0 for a log not yet written, so the first run of a test reads the whole
        // file.
        const qint64 before = QFileInfo(usual).size();
        Imported result;
        result.report = sandre::ImportXML(c(), request, hooks);
        // Lines before `before` belong to earlier imports of the same test. A log at another path
        // is read from its start.
        result.log = fileLines(result.report.logPath, result.report.logPath == usual ? before : 0);
        return result;
    }

    // The log lines of one transfer (from its count line to its closing one).
    static QStringList linesOf(const QStringList& log, const QString& first, const QString& last)
    {
        // The match covers the whole line, so `first` must begin it; the escape keeps its dots and
        // brackets literal. `last` is sought from `from` on. E.g. "count" and "end" in ["a","count
        // 3","x","end"] give the last three lines.
        const qsizetype from = log.indexOf(QRegularExpression(QRegularExpression::escape(first) + QStringLiteral(".*")));
        const qsizetype to = log.indexOf(QRegularExpression(QRegularExpression::escape(last) + QStringLiteral(".*")), from);
        // A missing opening or closing line gives an empty list rather than a partial block.
        return from < 0 || to < 0 ? QStringList() : log.mid(from, to - from + 1);
    }

    // Placeholders are filled in number order. The seventh, the CdOuvrageAval element, is written
    // only when a code is given.
    static QString sludgeValue(const QString& date, const QString& param, const QString& value,
                               const QString& support = QStringLiteral("6"), const QString& aval = QStringLiteral("U"),
                               const QString& code = {}, const QString& periode = QStringLiteral("1"))
    {
        return QStringLiteral("<ValeurCaracteristiqueRejet><DateFinPeriodeReference>%1</DateFinPeriodeReference>"
                              "<PeriodeCalcul>%6</PeriodeCalcul><Parametre><CdParametre>%2</CdParametre></Parametre>"
                              "<Support><CdSupport>%4</CdSupport></Support><Destination><TypeOuvrageAval>%5"
                              "</TypeOuvrageAval>%7</Destination><ValeurCaracteristique>%3</ValeurCaracteristique>"
                              "</ValeurCaracteristiqueRejet>")
            .arg(date, param, value, support, aval, periode,
                 code.isEmpty() ? QString() : QStringLiteral("<CdOuvrageAval>%1</CdOuvrageAval>").arg(code));
    }
    // Every event built here has the description "Fichier".
    static QString event(const QString& date, const QString& type, const QString& finalite = QStringLiteral("1"))
    {
        return QStringLiteral("<EvenOuvrageAssainissement><DateEvenOuvrageAssainissement>%1"
                              "</DateEvenOuvrageAssainissement><TypeEvenOuvrageAssainissement>%2"
                              "</TypeEvenOuvrageAssainissement><DsEvenOuvrageAssainissement>Fichier"
                              "</DsEvenOuvrageAssainissement><Finalite>%3</Finalite></EvenOuvrageAssainissement>")
            .arg(date, type, finalite);
    }

    // One line per recorded computation, in call order.
    QStringList recomputed;
    bool recalcul = true;
    // The clock of the import (the current time when empty).
    std::function<QDateTime()> clock;
    std::unique_ptr<ImportStepsScope> stepsScope;
};

} // namespace quendal::sandretest
