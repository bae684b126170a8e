/*
 * Builds the shared fixture for area database tests. One SchemaDatabase is created per suite and
 * reached through c(). Each test gets fresh process-wide settings that point into its own
 * temporary folder, plus a scripted prompts scope. rows() flattens query results into text.
 */
#include "shell/schema/tests/AreaDbTest.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "shell/core/Globals.h"

namespace quendal::schematest {

std::unique_ptr<SchemaDatabase> AreaDbTest::s_db;

void AreaDbTest::SetUpTestSuite()
{
    s_db = std::make_unique<SchemaDatabase>();
}

void AreaDbTest::TearDownTestSuite()
{
    s_db.reset();
}

void AreaDbTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    module.connect(c().params());
    // Replacing the settings wholesale means no value set by an earlier test reaches this one.
    globals() = Globals{};
    globals().ExeFolder = dir.path() + QLatin1Char('/');
    globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    prompts.clear();
    promptsScope = std::make_unique<ui::PromptsScope>(prompts);
}

void AreaDbTest::TearDown()
{
    promptsScope.reset();
}

void AreaDbTest::exec(const QString& script)
{
    for (const QString& statement : db::splitStatements(script))
        c().exec(statement);
}

QStringList AreaDbTest::rows(const QString& sql, const db::Params& params)
{
    db::Query q(c(), sql);
    q.bind(params);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells.append(q.field(i).isNull() ? QStringLiteral("∅") : q.field(i).toString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace quendal::schematest
