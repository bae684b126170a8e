#pragma once

// Fixture of an area's database tests: one database holding the base schema
// per suite, the program's data module connected to it, the process-wide
// settings with the executable's folder (and the INI file there) in a
// temporary folder, scripted prompts; and the readings the tests make.

#include "platform/db/Connection.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quendal::schematest {

class AreaDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static db::Connection& c() { return s_db->conn(); }
    static std::unique_ptr<db::Connection> secondConnection() { return s_db->connect(); }
    // Runs each statement of a script.
    static void exec(const QString& script);
    // The rows of a query as "a|b|c" texts ("∅" for NULL).
    static QStringList rows(const QString& sql, const db::Params& params = {});

    testsupport::ConnectedModule module;
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<ui::PromptsScope> promptsScope;

private:
    static std::unique_ptr<SchemaDatabase> s_db;
};

} // namespace quendal::schematest
