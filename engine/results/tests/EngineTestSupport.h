#pragma once

// Fixture of the engine's database tests: a suite database holding the base
// schema, emptied before each test; the calculation log in a temporary
// folder with a fixed clock; scripted prompts; every other step "not yet
// available"; a log opener that only records.

#include "engine/results/CalcLog.h"
#include "engine/results/ResultSteps.h"

#include "platform/db/Query.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

namespace quendal::enginetest {

// The fixed clock of the tests: Saturday 1 March 2025, 10:20:30.
QDateTime testNow();

QDateTime day(int y, int m, int d);

// A measurement of T_MESURES_STEP.
struct Measure {
    int ptm = 0;
    QDate date;
    QString param;
    double value = 0;
    QString finalite = QStringLiteral("11");
    QString codeRem = QStringLiteral("1");
    double lq = 0;
    QString unit = QStringLiteral("133");
    QString statut = QStringLiteral("A");
    QString qualif = QStringLiteral("1");
    QString fraction = QStringLiteral("23");
};

class EngineTest : public testsupport::DatabaseTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // --- fixtures --------------------------------------------------------
    void exec(const QString& sql, const db::Params& params = {});
    // A plant of T_STEP with its commune (and département) in L_COMMUNES.
    void addPlant(const QString& sId, const QString& dep = QStringLiteral("33"));
    // A point of the plant at a location; returns CODE_PTM.
    int addPoint(const QString& plant, const QString& location, const QString& typeOuvrage = QStringLiteral("STEP"),
                 const QString& typeLoc = QStringLiteral("3"));
    void addMeasure(const Measure& m);
    // A daily flow (parameter 1552).
    void addFlow(int ptm, const QDate& date, double value, const QString& finalite = QStringLiteral("1"));
    // The unit "133" (µg/L, divisor 1000) and the unit "0" with no divisor.
    void addUnits();

    // --- reading ---------------------------------------------------------
    // Rows of a query as "a|b|c" texts (NULL as "∅").
    QStringList rows(const QString& sql, const db::Params& params = {});
    QVariant value(const QString& sql, const db::Params& params = {});
    // Lines of today's calculation log.
    QStringList logLines() const;
    QString logPath() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    ui::ScriptedPrompts m_prompts;
    QStringList m_opened;

private:
    std::unique_ptr<ui::PromptsScope> m_promptsScope;
    std::unique_ptr<results::CalcLogSettingsScope> m_logScope;
    std::unique_ptr<results::ResultStepsScope> m_stepsScope;
    std::unique_ptr<results::LogOpenerScope> m_openerScope;
};

} // namespace quendal::enginetest
