#pragma once

// Fixture of the plant area's database tests: one database holding the base
// schema per suite, the program's data module connected to it, the folders
// beside a temporary executable folder, scripted prompts.

#include "platform/db/Connection.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quendal::planttest {

class PlantDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static db::Connection& c() { return s_db->conn(); }
    static std::unique_ptr<db::Connection> secondConnection() { return s_db->connect(); }
    // Runs each statement of a script.
    static void exec(const QString& script);
    // A row as column -> text ("∅" for NULL), or an empty map when absent.
    static QMap<QString, QString> row(const QString& sql, const db::Params& params = {});
    // The rows of a query as "a|b|c" texts ("∅" for NULL).
    static QStringList rows(const QString& sql, const db::Params& params = {});

    testsupport::ConnectedModule module;
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<ui::PromptsScope> promptsScope;

private:
    static std::unique_ptr<schematest::SchemaDatabase> s_db;
};

} // namespace quendal::planttest
