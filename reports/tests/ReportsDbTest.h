#pragma once

// Fixture of the reports' database tests: one database holding the base
// schema per suite, the program's data module connected to it, the working
// folders beside a temporary executable folder (templates in "Modeles/",
// reports in "Etats/"), scripted prompts, and a plant to report on.

#include "platform/db/Connection.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "reports/core/ReportRun.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quendal::reportstest {

// The bytes of a file (none when it cannot be read).
QByteArray contents(const QString& path);
// Writes a file, its folder made when missing.
void writeFile(const QString& path, const QByteArray& bytes);

class ReportsDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static db::Connection& c() { return s_db->conn(); }
    // Runs each statement of a script.
    static void exec(const QString& script);
    // The rows of a query as "a|b|c" texts ("∅" for NULL).
    static QStringList rows(const QString& sql, const db::Params& params = {});

    // Empties every table the reports' tests fill.
    static void resetTables();
    // The plant "060000000001" "Nice Est" in commune 06088 (Nice), with its
    // five organisations and its discharge into "Le Var" (a river).
    static void seedPlant();

    QString templates() const { return dir.filePath(QStringLiteral("Modeles")) + QLatin1Char('/'); }
    QString reports() const { return dir.filePath(QStringLiteral("Etats")) + QLatin1Char('/'); }

    // A context that answers the period dialogs as told, records the
    // button's states and opens nothing.
    reports::ReportContext context();

    testsupport::ConnectedModule module;
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<ui::PromptsScope> promptsScope;
    RecordingDocumentLauncher launcher;
    std::optional<int> year = 2024;
    std::optional<std::pair<int, int>> yearMonth = std::make_pair(2024, 3);
    QList<bool> senderStates;
    QDate today = QDate(2025, 2, 7);

private:
    static std::unique_ptr<schematest::SchemaDatabase> s_db;
};

} // namespace quendal::reportstest
