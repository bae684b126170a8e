#pragma once

// Laboratory results files written for the tests, element by element, and a
// run of the import with recorded computations.

#include "exchange/edilabo/core/ResultsImport.h"
#include "exchange/edilabo/testsupport/EdilaboTestSupport.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace quendal::edilabotest {

// An Analyse: parameter, result, remark code, fraction, method, unit, and
// further children.
QByteArray analyse(const QByteArray& param = "1313", const QByteArray& rs = "12,5", const QByteArray& rq = "1",
                   const QByteArray& fraction = "23", const QByteArray& methode = "129",
                   const QByteArray& unite = "162", const QByteArray& more = {});
// A Prelevement of the plant `plant` at `point` on `date`.
QByteArray prelevement(const QByteArray& code, const QByteArray& point, const QByteArray& date,
                       const QByteArray& finalite, const QList<QByteArray>& analyses, const QByteArray& more = {},
                       const QByteArray& plant = "033000000001");
// A whole LABO_DEST document in the scenario's namespace.
QByteArray laboDest(const QList<QByteArray>& samples, const QByteArray& version = "1");

class ResultsDbTest : public EdilaboDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Imports `file` as the results file `name` of the test's folder,
    // "Afficher le journal ?" answered `showLog`.
    edilabo::ResultsReport run(const QByteArray& file, const QString& Edilabo = QStringLiteral("OUI"),
                               bool showLog = false, const QString& name = QStringLiteral("LABO_0415.XML"));
    // The local check's control files of the results (a simplified schema,
    // sheets that report nothing) in an EDILABO folder of the test's, the
    // online check off.
    void installControlFiles();
    // The lines of the run's log.
    QStringList logLines(const QString& name = QStringLiteral("LABO_0415.log")) const;
    // The blocks of a log, each from its header to its end, without the
    // empty line before the next one.
    QList<QStringList> logBlocks(const QString& name = QStringLiteral("LABO_0415.log")) const;
    // The block of the last run that wrote the log.
    QStringList lastBlock(const QString& name = QStringLiteral("LABO_0415.log")) const;
    // The header of a run's block for the file `chosen`, and its end lines.
    static QStringList blockHeader(const QString& chosen);
    static QStringList blockEnd();

    QString workstation = QStringLiteral("POSTE-LABO");
    // The window's hooks that run() hands to the import.
    edilabo::ResultsHooks hooks;
    // The computations run: "regulatory|plant|finality|from|to" and
    // "calcul|...".
    QStringList computations;

private:
    std::unique_ptr<edilabo::ResultsStepsScope> m_steps;
};

} // namespace quendal::edilabotest
