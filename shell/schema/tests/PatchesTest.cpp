/*
 * Checks the version patch table and the schema's resource scripts without a database: each
 * patch's number and version strings, the statement counts of script patches, parameter name
 * lengths against the column sizes in force before the widening, templated steps binding their
 * values, the shape of the base script, and the edition taken from the executable's file name.
 */
#include "platform/db/SqlText.h"
#include "platform/testsupport/QtPrinters.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Edition.h"
#include "shell/schema/Patches.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quendal;
using namespace quendal::schema;

namespace {

TEST(Patches, AreNumberedTwoToTwentyEightWithTheirVersions)
{
    const auto& all = versionPatches();
    // Patches 2 to 28 inclusive make 27 entries.
    ASSERT_EQ(all.size(), 27u);
    for (int n = 2; n <= kCurrentVersion; ++n) {
        const auto& p = versionPatch(n);
        EXPECT_EQ(p.number, n);
        // Patch n moves from 1.0.(n-2) to 1.0.(n-1); e.g. patch 2 goes from 1.0.0 to 1.0.1.
        EXPECT_EQ(p.fromVersion(), QStringLiteral("1.0.%1").arg(n - 2));
        EXPECT_EQ(p.toVersion(), QStringLiteral("1.0.%1").arg(n - 1));
    }
    EXPECT_EQ(versionPatch(28).toVersion(), QStringLiteral("1.0.27"));
    // Numbers outside 2 to 28 throw instead of returning a patch.
    EXPECT_THROW(versionPatch(1), std::out_of_range);
    EXPECT_THROW(versionPatch(29), std::out_of_range);
    EXPECT_EQ(versionPatch(9).progress, 4);
    EXPECT_EQ(versionPatch(13).progress, 7);
    EXPECT_EQ(versionPatch(19).progress, 3);
}

TEST(Patches, ScriptsHaveTheirStatements)
{
    const struct {
        int patch;
        const char* script;
        int statements;
    } scripts[] = {{4, "L_PARAM_AS", 55},    {10, "L_PARAM_AS2", 10},  {14, "T_REUT", 14},
                   {15, "L_PARAM_AS3", 260}, {17, "L_PARAM_AS4", 65},  {18, "L_PARAM_AS5", 15},
                   {20, "L_PARAM_AS6", 9},   {22, "L_PARAM_AS7", 6},   {23, "L_PARAM_AS8", 240},
                   {24, "L_PARAM_AS9", 5},   {25, "L_PARAM_AS10", 15}, {26, "L_PARAM_AS11", 45}};
    int scriptPatches = 0;
    for (const auto& p : versionPatches())
        scriptPatches += p.isScript() ? 1 : 0;
    // Twelve script patches, the same count as the table above.
    EXPECT_EQ(scriptPatches, 12);
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.script);
        EXPECT_EQ(versionPatch(s.patch).script, QString::fromLatin1(s.script));
        EXPECT_EQ(db::splitStatements(schemaResource(QString::fromLatin1(s.script))).size(), s.statements);
    }
}

TEST(Patches, ParameterNamesInsertedBeforeTheWideningFitTheirColumns)
{
    // Before patch 23, LIB_LONG is varchar(25); LIB_COURT is varchar(10).
    // A text may hold a quote, written twice.
    const QRegularExpression insert(QStringLiteral(
        "^INSERT INTO L_PARAM_AS \\(CODE,NOM,STATUT,LIB_COURT,LIB_LONG,[^)]*\\) VALUES "
        "\\('(\\d+)','((?:[^']|'')*)','[^']*','((?:[^']|'')*)','((?:[^']|'')*)'"));
    // A doubled quote counts as one character, e.g. "l''eau" has length 5.
    const auto length = [](QString text) { return text.replace(QStringLiteral("''"), QStringLiteral("'")).size(); };
    int rows = 0;
    for (const char* script : {"L_PARAM_AS", "L_PARAM_AS2", "L_PARAM_AS3", "L_PARAM_AS4", "L_PARAM_AS5", "L_PARAM_AS6"}) {
        for (const QString& st : db::splitStatements(schemaResource(QString::fromLatin1(script)))) {
            const auto m = insert.match(st);
            // Statements that do not match the pattern are skipped, but the total below catches a
            // pattern that misses rows.
            if (!m.hasMatch())
                continue;
            ++rows;
            EXPECT_LE(length(m.captured(3)), 10) << st.toStdString();
            EXPECT_LE(length(m.captured(4)), 25) << st.toStdString();
            EXPECT_FALSE(m.captured(2).isEmpty());
        }
    }
    // 171 matching rows in all across the six scripts.
    EXPECT_EQ(rows, 26 + 2 + 105 + 31 + 6 + 1);
}

// The statements of the patches hold no value written in by the program: a
// statement built from a template binds what changes from one run to the next.
TEST(Patches, TemplatedStatementsBindTheirValues)
{
    std::vector<const PatchStep*> bound;
    for (const auto& p : versionPatches())
        for (const PatchStep& step : p.steps)
            if (!step.params.isEmpty())
                bound.push_back(&step);
    // Only steps with bound parameters are collected; every other step is plain SQL text.
    ASSERT_EQ(bound.size(), 6u); // the six reuse types of patch 13
    QStringList codes;
    for (const PatchStep* step : bound) {
        EXPECT_EQ(step->sql, QStringLiteral("INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE,LIBELLE,GELE)"
                                            " VALUES (:CODE_TYPE_OUVRAGE,:LIBELLE,'N')"));
        // Bound values are raw text, so a quote in a label must not be doubled as it would be
        // inside SQL.
        EXPECT_FALSE(step->params.value(QStringLiteral("LIBELLE")).toString().contains(QStringLiteral("''")));
        codes << step->params.value(QStringLiteral("CODE_TYPE_OUVRAGE")).toString();
    }
    // The codes are expected in the order the patch steps list them.
    EXPECT_EQ(codes, (QStringList{"AGRI", "ARRO", "GOLF", "INDU", "NATU", "AUTR"}));
}

// The statement without the comment lines that stand before it.
QString withoutComments(const QString& statement)
{
    QStringList lines = statement.split('\n');
    // Only the leading lines that are empty or start with "--" are removed; comment lines later in
    // the statement stay.
    while (!lines.isEmpty() && (lines.first().startsWith(QStringLiteral("--")) || lines.first().isEmpty()))
        lines.removeFirst();
    return lines.join('\n');
}

TEST(BaseScript, HoldsNoRowsAndDropsBeforeItCreates)
{
    QStringList statements;
    for (const QString& s : baseSchemaStatements())
        statements << withoutComments(s);
    // With comments stripped, no statement may start with a data change, so the script holds no
    // rows.
    EXPECT_TRUE(statements.filter(QRegularExpression(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                                     QRegularExpression::CaseInsensitiveOption))
                    .isEmpty());
    const QStringList creates = statements.filter(QRegularExpression(QStringLiteral("^CREATE TABLE ")));
    ASSERT_EQ(creates.size(), 96);
    // The first and last tables of the script's order.
    EXPECT_TRUE(creates.first().startsWith(QStringLiteral("CREATE TABLE base_statut (")));
    EXPECT_TRUE(creates.last().startsWith(QStringLiteral("CREATE TABLE t_recalcul_du (")));
    // Each table is dropped just before it is created; three without CASCADE.
    QStringList withoutCascade;
    for (int i = 0; i < statements.size(); ++i) {
        if (!statements[i].startsWith(QStringLiteral("CREATE TABLE ")))
            continue;
        // Takes the third space-separated word, e.g. "CREATE TABLE p_do (" gives "p_do".
        const QString table = statements[i].section(' ', 2, 2);
        int j = i - 1;
        // A table's sequences are created between its drop and its create, so they are stepped
        // over.
        while (j >= 0 && statements[j].startsWith(QStringLiteral("CREATE SEQUENCE ")))
            --j;
        ASSERT_GE(j, 0);
        EXPECT_TRUE(statements[j].startsWith(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table))) << table.toStdString();
        if (!statements[j].endsWith(QStringLiteral(" CASCADE")))
            withoutCascade << table;
    }
    // These three drops have no CASCADE, which is why a dependent view can make one of them fail.
    EXPECT_EQ(withoutCascade, (QStringList{"p_do", "p_conca3n1", "p_do_an"}));
}

TEST(Edition, ComesFromTheExecutableFileName)
{
    EXPECT_TRUE(isVantorelFileName(QStringLiteral("/opt/app/Vantorel5.exe")));
    EXPECT_TRUE(isVantorelFileName(QStringLiteral("vantorel5-test")));
    // A matching folder name does not count; only the file name is judged, and case is ignored.
    EXPECT_FALSE(isVantorelFileName(QStringLiteral("/opt/vantorel5/quendal")));
    EXPECT_FALSE(isVantorelFileName(QStringLiteral("Vantorel 5")));
    EXPECT_EQ(editionCaption(true), QStringLiteral("Vantorel 5"));
    EXPECT_EQ(editionCaption(false), QStringLiteral("Quendal 5"));
}

} // namespace
