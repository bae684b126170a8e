#pragma once

// Fixture of the reports' database tests: the areas' database fixture (a
// database per suite, the data module, the working folders beside a
// temporary executable folder, scripted prompts), with templates in
// "Modeles/" and reports in "Etats/", and a plant to report on.

#include "reports/core/ReportRun.h"
#include "shell/schema/tests/AreaDbTest.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

namespace quendal::reportstest {

// The bytes of a file (none when it cannot be read).
QByteArray contents(const QString& path);
// Writes a file, its folder made when missing.
void writeFile(const QString& path, const QByteArray& bytes);

class ReportsDbTest : public schematest::AreaDbTest {
protected:
    void SetUp() override;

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

    RecordingDocumentLauncher launcher;
    std::optional<int> year = 2024;
    std::optional<std::pair<int, int>> yearMonth = std::make_pair(2024, 3);
    QList<bool> senderStates;
    QDate today = QDate(2025, 2, 7);
};

} // namespace quendal::reportstest
