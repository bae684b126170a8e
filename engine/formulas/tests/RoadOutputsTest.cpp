// Every table CalculGlobal's road writes, on the generated plant of the
// results benchmark, compared with the rows the road wrote when these
// digests were taken: any change of a value, a row more or a row less fails.
// Each table is read back whole, its rows as text in order, and digested.
//
// When a change of results is intended, the failure message gives the new
// table to paste below.

#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/testsupport/RoadFixture.h"

#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/ResultSteps.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/schema/BaseSchema.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace quendal::formulatest {
namespace {

// The tables the road writes (the scratch tables are emptied again).
const char* const kTables[] = {"t_oblig_e",        "t_oblig_e_m",  "t_rsde_j",   "t_rsde_a",
                               "t_result_j",       "t_devers_j",   "t_conf_res_a", "t_mesures_reseau",
                               "t_result_m",       "t_result_a",   "t_conform_a", "t_hist_step",
                               "p_do",             "p_do_an",      "p_conca3n1"};

struct Digest {
    const char* table;
    qint64 rows;
    const char* md5;
};

// A run of the road: its first and last years.
using Span = std::pair<int, int>;

struct RoadCase {
    const char* name;
    std::vector<Span> runs;
    std::vector<Digest> expected;
    bool everyPlant = false; // the road of every plant, as the general recalculation runs it
};

std::string digestTable(const std::vector<Digest>& digests)
{
    std::string text;
    for (const Digest& d : digests)
        text += "{\"" + std::string(d.table) + "\", " + std::to_string(d.rows) + ", \"" + d.md5 + "\"},\n";
    return text;
}

class RoadOutputsTest : public testsupport::DatabaseTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        auto c = database().connect();
        ui::ScriptedPrompts prompts;
        ui::PromptsScope scope(prompts);
        ASSERT_TRUE(schema::RunBaseSchemaScript(*c).ok()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        testsupport::generateRoadFixture(*c, 1);
        // The yearly settings as generated, which the road updates.
        c->exec(QStringLiteral("CREATE TABLE generated_hist AS SELECT * FROM t_hist_step"));
    }

    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        const QString root = m_folder.path() + QLatin1Char('/');
        m_logScope = std::make_unique<results::CalcLogSettingsScope>(results::CalcLogSettings{
            [root] { return root; }, [root] { return root; },
            [] { return db::naiveDateTime(QDate(2025, 3, 1), QTime(10, 20, 30)); }});
        m_promptsScope = std::make_unique<ui::PromptsScope>(m_prompts);
        // Every step, as the program installs them.
        m_stepsScope = std::make_unique<results::ResultStepsScope>(results::resultSteps());
        results::installDailyAndMonthlySteps();
        results::installAnnualSteps();
        formulas::installNetworkSteps();
        QStringList tables;
        for (const char* table : kTables)
            tables << QString::fromLatin1(table);
        conn().exec(QStringLiteral("TRUNCATE ") + tables.join(QStringLiteral(", ")));
        conn().exec(QStringLiteral("INSERT INTO t_hist_step SELECT * FROM generated_hist"));
    }

    void TearDown() override
    {
        m_stepsScope.reset();
        m_promptsScope.reset();
        m_logScope.reset();
        DatabaseTest::TearDown();
    }

    void road(const Span& span, bool everyPlant)
    {
        results::CalculGlobal(conn(), everyPlant ? results::CodeList{} : results::CodeList{testsupport::roadPlant(1)},
                              {}, QString(),
                              db::naiveDateTime(QDate(span.first, 1, 1)), db::naiveDateTime(QDate(span.second, 12, 31)),
                              false, true);
    }

    // The rows' count and the digest of their texts in order; the scratch
    // tables' rows without the workstation's name.
    Digest digest(const char* table)
    {
        const QString row = table[0] == 'p' ? QStringLiteral("(to_jsonb(t) - 'nom_poste')::text")
                                            : QStringLiteral("t::text");
        db::Query q(conn(), QStringLiteral("SELECT COUNT(*) AS n, md5(COALESCE(string_agg(%1, E'\\n'"
                                           " ORDER BY %1), '')) AS d FROM %2 t")
                                .arg(row, QLatin1String(table)));
        q.open();
        q.first();
        m_texts.push_back(q["D"].toString().toStdString());
        return Digest{table, q["N"].toLongLong(), m_texts.back().c_str()};
    }

    QTemporaryDir m_folder;
    ui::ScriptedPrompts m_prompts;
    std::unique_ptr<results::CalcLogSettingsScope> m_logScope;
    std::unique_ptr<ui::PromptsScope> m_promptsScope;
    std::unique_ptr<results::ResultStepsScope> m_stepsScope;
    std::vector<std::string> m_texts;
};

// The tables after the road of 2019 to 2023, and after the road of 2023.
const std::vector<Digest> kFiveYears{
    {"t_oblig_e", 20, "9e82e441a1615426a54ab2e081da32b0"},
    {"t_oblig_e_m", 5, "81f77075e77996100f73247d94e52195"},
    {"t_rsde_j", 54780, "6ddd2b860477a5549a6c74ad8f7abf5a"},
    {"t_rsde_a", 150, "b485320034a0cea515c98eb548053e92"},
    {"t_result_j", 26346, "1a17e106e7b009259a021628ee4c4b86"},
    {"t_devers_j", 3132, "49f8c9057dd06cc9c193a30636dd54fe"},
    {"t_conf_res_a", 5, "a677784ccbee9d4c5f070ca2b74a02ce"},
    {"t_mesures_reseau", 18260, "965cae3bce0c8c39b8df2a9586d45ce9"},
    {"t_result_m", 900, "f0e33be334f6a7071b2633709ea01310"},
    {"t_result_a", 75, "6cc8531d5f95d0f50f598d1616db2434"},
    {"t_conform_a", 5, "b33c59292ed20bdb9ee0fa87fc85ad8e"},
    {"t_hist_step", 9, "383427d21f05c1b7c690b80f063f0b07"},
    {"p_do", 730, "ad591b157e5cd08e450c5fb65f8b7aa6"},
    {"p_do_an", 0, "d41d8cd98f00b204e9800998ecf8427e"},
    {"p_conca3n1", 0, "d41d8cd98f00b204e9800998ecf8427e"},
};
const std::vector<Digest> kOneYear{
    {"t_oblig_e", 4, "7fb57065753bed17ffca82a9f82aeb6a"},
    {"t_oblig_e_m", 1, "362ca3214cad97eb21df4b17210bac59"},
    {"t_rsde_j", 10950, "3066f4708a1e41634ec49e27d70f3ddf"},
    {"t_rsde_a", 30, "f6df37e3480abb90ac0f9b9856b25791"},
    {"t_result_j", 5267, "2d2b90fe1024fdc33ba4d63eb3c444c7"},
    {"t_devers_j", 626, "4bc04d72ef8d29be36768127cf0de306"},
    {"t_conf_res_a", 1, "caedb3073e7f074430e8fd3f4bc3379a"},
    {"t_mesures_reseau", 3650, "c8cf0796cc49c2deb00316efb2258f11"},
    {"t_result_m", 180, "9921e67e27430e01eb21921b9e4eb23b"},
    {"t_result_a", 15, "c2998db9089cf2c4a56fbf4c6c562f54"},
    {"t_conform_a", 1, "e9ddc10d3b55b56f5f2d41ae1e932dd5"},
    {"t_hist_step", 9, "f1a8e07f7ff73895cdf9f931566f7fb2"},
    {"p_do", 730, "ad591b157e5cd08e450c5fb65f8b7aa6"},
    {"p_do_an", 0, "d41d8cd98f00b204e9800998ecf8427e"},
    {"p_conca3n1", 0, "d41d8cd98f00b204e9800998ecf8427e"},
};

const RoadCase kCases[] = {
    {"FiveYears", {{2019, 2023}}, kFiveYears},
    {"OneYear", {{2023, 2023}}, kOneYear},
    // Every plant (the only one) and every collection system: the same rows.
    {"OneYearEveryPlant", {{2023, 2023}}, kOneYear, true},
    // The rows of the year rebuilt replace those of the first run.
    {"OneYearAfterFive", {{2019, 2023}, {2023, 2023}}, kFiveYears},
};

TEST_P(RoadOutputsTest, EveryOutputTableAsWhenTheDigestsWereTaken)
{
    const RoadCase& c = GetParam();
    for (const Span& span : c.runs)
        road(span, c.everyPlant);
    EXPECT_TRUE(m_prompts.messages().isEmpty()) << m_prompts.messages().join(QLatin1Char('\n')).toStdString();
    m_texts.reserve(std::size(kTables));
    std::vector<Digest> actual;
    for (const char* table : kTables)
        actual.push_back(digest(table));
    ASSERT_EQ(actual.size(), c.expected.size()) << "the tables now:\n" << digestTable(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_STREQ(actual[i].table, c.expected[i].table);
        EXPECT_EQ(actual[i].rows, c.expected[i].rows) << actual[i].table;
        EXPECT_STREQ(actual[i].md5, c.expected[i].md5) << actual[i].table;
    }
    if (HasFailure())
        ADD_FAILURE() << "the tables now:\n" << digestTable(actual);
}

INSTANTIATE_TEST_SUITE_P(Spans, RoadOutputsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendal::formulatest
