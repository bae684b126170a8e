// The metadata of computed measures: copy from one source, merge over
// several, defaults; without a database.

#include "engine/formulas/ComputedMeasures.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

using namespace quendal;
using namespace quendal::formulas;

namespace {

// Exercises the in-memory builder of computed measure rows, with no database. A SourceRows
// collection holds source measures and their metadata records, ReferenceLists holds location,
// parameter and unit references, and plantRow turns an InsertRequest into an optional ComputedRow.
// The tests fill sources through add and flow; request calls sources.index() before building, so
// it must come after every add. Each test checks which metadata fields are copied from a single
// source, merged across several by agreement or by the larger flux (value times flow), or replaced
// by defaults.
const QDateTime kDay = db::naiveDateTime(QDate(2024, 3, 1));

using Fields = std::map<Meta, QString>;

// SetUp gives the reference lists locations A3 and A7, and gives parameter 1313 a Water unit of
// 175 and an Other unit of 176; the defaults read these, for example 175 at A3 and 176 for the A7
// campaign.
class ComputedMeasuresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ref.setLocation(QStringLiteral("A3"), {QStringLiteral("R"), QStringLiteral("E"), QStringLiteral("23"), QStringLiteral("3")});
        ref.setLocation(QStringLiteral("A7"), {QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("23"), QStringLiteral("4")});
        ref.setParam(QStringLiteral("1313"), QStringLiteral("C"), QStringLiteral("2"));
        ref.setUnit(QStringLiteral("1313"), UnitColumn::Water, QStringLiteral("175"));
        ref.setUnit(QStringLiteral("1313"), UnitColumn::Other, QStringLiteral("176"));
    }

    // A source row; metadata not given are NULL.
    void add(int ptm, double value, const Fields& fields = {}, const char* codeRem = "1",
             const char* param = "1313", const char* fraction = "23", const char* finalite = "1")
    {
        // Each given field goes to its Meta index; the others stay unset, which means NULL.
        MetaFields m;
        for (const auto& [field, text] : fields)
            m[size_t(field)] = text;
        SourceRow r;
        r.ptm = ptm;
        r.param = QString::fromLatin1(param);
        r.fraction = QString::fromLatin1(fraction);
        r.value = value;
        // A null codeRem leaves the source without a remark code, which the no-row test relies on.
        if (codeRem)
            r.codeRem = QString::fromLatin1(codeRem);
        // The metadata is stored in sources and the row keeps only what addMeta returns.
        r.meta = sources.addMeta(m);
        sources.add(QString::fromLatin1(finalite), kDay, r);
    }
    // A flow is a 1552 source on the same point, day and fraction; the tests weight a point's 1313
    // value by it.
    void flow(int ptm, double value, const char* finalite = "1")
    {
        add(ptm, value, {}, "1", "1552", "23", finalite);
    }

    // Builds a request for computed point 99 with parameter 1313, fraction 23, value 12.5 and
    // remark 1; sourcePoints are the points the formula cites.
    InsertRequest request(std::set<int> points, const char* finalite = "1", const char* location = "A3")
    {
        sources.index();
        InsertRequest r;
        r.sources = &sources;
        r.reference = &ref;
        r.ptm = 99;
        r.location = QString::fromLatin1(location);
        r.finalite = QString::fromLatin1(finalite);
        r.day = kDay;
        r.param = QStringLiteral("1313");
        r.fraction = QStringLiteral("23");
        r.sourcePoints = std::move(points);
        r.value = 12.5;
        r.codeRem = QStringLiteral("1");
        return r;
    }

    // Spells an unset field as NULL so that an empty text and a NULL can be told apart.
    static QString text(const ComputedRow& row, Meta field)
    {
        const Text& t = row[field];
        return t ? *t : QStringLiteral("NULL");
    }

    SourceRows sources;
    ReferenceLists ref;
};

TEST_F(ComputedMeasuresTest, LargestFluxPoint)
{
    // Fluxes 10, 30 and 20: the second point.
    add(1, 10);
    add(2, 30);
    add(3, 20);
    flow(1, 1);
    flow(2, 1);
    flow(3, 1);
    sources.index();
    const auto f = GetCodePtmMaxFlux(sources, {1, 2, 3}, QStringLiteral("1313"), QStringLiteral("23"), kDay,
                                     QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(f.ptm, 2);
    EXPECT_EQ(f.flux, 30);
    // Points outside the set do not count; equal fluxes go to the lowest point.
    const auto g = GetCodePtmMaxFlux(sources, {1, 3}, QStringLiteral("1313"), QStringLiteral("23"), kDay,
                                     QStringLiteral("1"), QStringLiteral("1"));
    // Between points 1 and 3 the larger flux is 20, at point 3.
    EXPECT_EQ(g.ptm, 3);
}

// Without 1552 flows every flux is 0, so the tie goes to the lowest cited point, 2 before 4; a set
// of points with no sources gives point -1.
TEST_F(ComputedMeasuresTest, LargestFluxWithoutFlowsIsTheFirstPointAtZero)
{
    add(4, 10);
    add(2, 30);
    sources.index();
    const auto f = GetCodePtmMaxFlux(sources, {2, 4}, QStringLiteral("1313"), QStringLiteral("23"), kDay,
                                     QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(f.ptm, 2);
    EXPECT_EQ(f.flux, 0);
    const auto none = GetCodePtmMaxFlux(sources, {7}, QStringLiteral("1313"), QStringLiteral("23"), kDay,
                                        QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(none.ptm, -1);
    EXPECT_EQ(none.flux, 0);
}

TEST_F(ComputedMeasuresTest, OneSourceIsCopied)
{
    add(1, 7,
        {{Meta::CODE_U, "175"},
         {Meta::METHODE, "M1"},
         {Meta::QUALIF, "1"},
         {Meta::STATUT, "B"},
         {Meta::ACCREANA, "0"},
         {Meta::COMANA, "vu"},
         {Meta::DHANALYSE, "2024-03-02 10:00:00"},
         {Meta::INSITUANALYSE, "2"},
         {Meta::LABORATOIRE, "11"},
         {Meta::LDANA, "0.1"},
         {Meta::LQANA, "0.3"},
         {Meta::PRODUCTEUR, "5"},
         {Meta::SUPPORT, "6"},
         {Meta::DUREEPRLVT, "24:00:00"},
         {Meta::INCERTANA, "3"}},
        "10");
    // A single cited source is copied field by field, but the value is the request's 12.5.
    const auto row = plantRow(request({1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->codeRem, QStringLiteral("10")); // the source's, not the substitution's
    EXPECT_EQ(row->fraction, QStringLiteral("23"));
    EXPECT_EQ(row->day, kDay);
    EXPECT_EQ(row->value, 12.5);
    const std::pair<Meta, const char*> expected[] = {
        {Meta::CODE_U, "175"},     {Meta::METHODE, "M1"},   {Meta::QUALIF, "1"},    {Meta::STATUT, "B"},
        {Meta::ACCREANA, "0"},     {Meta::COMANA, "vu"},    {Meta::DHANALYSE, "2024-03-02 10:00:00"},
        {Meta::INSITUANALYSE, "2"}, {Meta::LABORATOIRE, "11"}, {Meta::LDANA, "0.1"}, {Meta::LQANA, "0.3"},
        {Meta::LSANA, "NULL"},     {Meta::PRODUCTEUR, "5"}, {Meta::SUPPORT, "6"},
        // Sampling columns are for campaigns only.
        {Meta::DHPRLVT, "NULL"},   {Meta::DUREEPRLVT, "NULL"}, {Meta::PRELEVEUR, "NULL"}, {Meta::INCERTANA, "NULL"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(text(*row, field), QString::fromLatin1(value)) << columnOf(field).toStdString();
}

// Fields never given come back as listed: CODE_U and AGREANA empty, the missing sampling date as
// the day at midnight, and the given duration kept.
TEST_F(ComputedMeasuresTest, CopyRulesForBlankAndNullFields)
{
    // A campaign row: blank dates and limits are absent, blank codes are 0,
    // a missing sampling date is the day, a missing uncertainty 0.
    add(1, 7, {{Meta::DHANALYSE, " "}, {Meta::LABORATOIRE, ""}, {Meta::DUREEPRLVT, "01:00:00"}}, "1", "1313", "23",
        "11");
    const auto row = plantRow(request({1}, "11"));
    ASSERT_TRUE(row);
    const std::pair<Meta, const char*> expected[] = {
        {Meta::CODE_U, ""},       {Meta::DHANALYSE, "NULL"}, {Meta::LABORATOIRE, "0"}, {Meta::PRODUCTEUR, "0"},
        {Meta::LDANA, "NULL"},    {Meta::DHPRLVT, "2024-03-01 00:00:00"},          {Meta::DUREEPRLVT, "01:00:00"},
        {Meta::PRELEVEUR, "0"},   {Meta::DHRECHANT, "NULL"}, {Meta::INCERTANA, "0"}, {Meta::AGREANA, ""},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(text(*row, field), QString::fromLatin1(value)) << columnOf(field).toStdString();
}

// Point 1 holds only parameter 1314, not the requested 1313, and point 2 has no remark code; in
// both cases plantRow returns nothing.
TEST_F(ComputedMeasuresTest, OneSourceWithoutItsRowOrRemarkGivesNoRow)
{
    add(1, 7, {}, "1", "1314");
    EXPECT_FALSE(plantRow(request({1})));
    add(2, 7, {}, nullptr);
    EXPECT_FALSE(plantRow(request({2})));
}

// Only point 1 has a 1313 row, so the two-point request copies that row whole, remark 5 included,
// instead of merging.
TEST_F(ComputedMeasuresTest, TwoSourcesOnlyOneWithARowIsACopy)
{
    add(1, 7, {{Meta::METHODE, "M1"}}, "5");
    add(2, 8, {{Meta::METHODE, "M2"}}, "1", "1314");
    const auto row = plantRow(request({1, 2}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->codeRem, QStringLiteral("5"));
    EXPECT_EQ(text(*row, Meta::METHODE), QStringLiteral("M1"));
}

// LABORATOIRE and CODE_U agree and are kept; METHODE differs and goes to point 2, whose flux of 30
// × 300 = 9000 beats 10 × 100 = 1000.
TEST_F(ComputedMeasuresTest, MergeTakesTheAgreedValueElseTheLargerFlux)
{
    add(1, 10, {{Meta::LABORATOIRE, "11"}, {Meta::METHODE, "M1"}, {Meta::CODE_U, "175"}}, "10");
    add(2, 30, {{Meta::LABORATOIRE, "11"}, {Meta::METHODE, "M2"}, {Meta::CODE_U, "175"}}, "1");
    flow(1, 100);
    flow(2, 300);
    const auto row = plantRow(request({1, 2}));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(*row, Meta::LABORATOIRE), QStringLiteral("11"));
    EXPECT_EQ(text(*row, Meta::METHODE), QStringLiteral("M2"));
    EXPECT_EQ(text(*row, Meta::CODE_U), QStringLiteral("175"));
    // The remark code stays the substitution's.
    EXPECT_EQ(row->codeRem, QStringLiteral("1"));
}

// Without flows there is no flux to choose by, so the differing fields take defaults: CODE_U
// becomes the A3 water unit 175, codes become 0 and LQANA becomes the value 12.5, with the
// request's remark set to 10.
TEST_F(ComputedMeasuresTest, MergeWithoutFlowsTakesTheDefaults)
{
    add(1, 10, {{Meta::LABORATOIRE, "11"}, {Meta::METHODE, "M1"}, {Meta::CODE_U, "170"}, {Meta::LQANA, "0.3"}});
    add(2, 30, {{Meta::LABORATOIRE, "12"}, {Meta::METHODE, "M2"}, {Meta::CODE_U, "171"}, {Meta::LQANA, "0.4"}});
    auto r = request({1, 2});
    r.codeRem = QStringLiteral("10");
    const auto row = plantRow(r);
    ASSERT_TRUE(row);
    const std::pair<Meta, const char*> expected[] = {
        {Meta::CODE_U, "175"}, {Meta::METHODE, "0"},        {Meta::QUALIF, "NULL"}, {Meta::LABORATOIRE, "0"},
        {Meta::LQANA, "12.5"}, {Meta::LDANA, "NULL"},       {Meta::INSITUANALYSE, "NULL"},
        {Meta::DHANALYSE, "NULL"}, {Meta::COMANA, "NULL"},
    };
    // Fields on which both sources agree (both NULL) keep that value: NULL
    // texts are written empty, NULL dates and limits stay NULL.
    for (const auto& [field, value] : expected) {
        const QString want = QString::fromLatin1(value);
        EXPECT_EQ(text(*row, field), want == QLatin1String("NULL") && familyOf(field) == Family::S ? QString() : want)
            << columnOf(field).toStdString();
    }
}

// The flows are recorded under finality 1 only, yet they weight the finality-11 merge.
TEST_F(ComputedMeasuresTest, MergeOfCampaignValuesUsesTheSelfMonitoringFlows)
{
    add(1, 10, {{Meta::METHODE, "M1"}}, "1", "1313", "23", "11");
    add(2, 30, {{Meta::METHODE, "M2"}}, "1", "1313", "23", "11");
    flow(1, 500, "1");
    flow(2, 10, "1");
    const auto row = plantRow(request({1, 2}, "11"));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(*row, Meta::METHODE), QStringLiteral("M1")); // 10 x 500 > 30 x 10
}

// Every listed field differs between the two campaign sources, so each takes its default. The
// analysis and re-sampling dates become the day after kDay, the sampling date becomes kDay, the
// duration becomes zero, CONFORMPRLVT and INCERTANA become 1, and SUPPORT becomes 3.
TEST_F(ComputedMeasuresTest, CampaignDefaults)
{
    const Fields one{{Meta::METHODE, "M1"}, {Meta::CODE_U, "1"}, {Meta::DHANALYSE, "2024-03-05 00:00:00"}, {Meta::DUREEPRLVT, "1"},
                     {Meta::CONFORMPRLVT, "2"}, {Meta::INCERTANA, "5"}, {Meta::DHPRLVT, "2024-03-01 08:00:00"},
                     {Meta::DHRECHANT, "2024-03-03 00:00:00"}};
    const Fields two{{Meta::METHODE, "M2"}, {Meta::CODE_U, "2"}, {Meta::DHANALYSE, "2024-03-06 00:00:00"}, {Meta::DUREEPRLVT, "2"},
                     {Meta::CONFORMPRLVT, "3"}, {Meta::INCERTANA, "6"}, {Meta::DHPRLVT, "2024-03-01 09:00:00"},
                     {Meta::DHRECHANT, "2024-03-04 00:00:00"}};
    add(1, 10, one, "1", "1313", "23", "11");
    add(2, 30, two, "1", "1313", "23", "11");
    const auto row = plantRow(request({1, 2}, "11", "A7"));
    ASSERT_TRUE(row);
    const std::pair<Meta, const char*> expected[] = {
        {Meta::METHODE, "0"},
        {Meta::DHANALYSE, "2024-03-02 00:00:00"},
        {Meta::DHRECHANT, "2024-03-02 00:00:00"},
        {Meta::DHPRLVT, "2024-03-01 00:00:00"},
        {Meta::DUREEPRLVT, "00:00:00"},
        {Meta::CONFORMPRLVT, "1"},
        {Meta::INCERTANA, "1"},
        {Meta::CODE_U, "176"}, // the "other" unit column of the A7 family
        {Meta::SUPPORT, "3"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(text(*row, field), QString::fromLatin1(value)) << columnOf(field).toStdString();
}

TEST_F(ComputedMeasuresTest, CommentsAgreeOnTheirFirst500Characters)
{
    // Comments longer than 500 characters that share their first 500 merge to that common part.
    const QString common(500, QLatin1Char('x'));
    add(1, 10, {{Meta::COMANA, common + QStringLiteral("AAAAA")}});
    add(2, 30, {{Meta::COMANA, common + QStringLiteral("BBBBB")}});
    const auto row = plantRow(request({1, 2}));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(*row, Meta::COMANA), common);
}

// At A7 a fraction-161 source still serves a fraction-23 request; the row keeps fraction 23 and
// remark 2 and copies METHODE, but SUPPORT becomes 3 instead of the source's 6.
TEST_F(ComputedMeasuresTest, ExternalInputsReadAnyRawWaterFraction)
{
    add(1, 10, {{Meta::METHODE, "M7"}, {Meta::SUPPORT, "6"}}, "2", "1313", "161");
    const auto row = plantRow(request({1}, "1", "A7"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fraction, QStringLiteral("23"));
    EXPECT_EQ(row->codeRem, QStringLiteral("2"));
    EXPECT_EQ(text(*row, Meta::METHODE), QStringLiteral("M7"));
    EXPECT_EQ(text(*row, Meta::SUPPORT), QStringLiteral("3"));
    // Elsewhere the fraction must match.
    EXPECT_FALSE(plantRow(request({1}, "1", "A3")));
}

// With no cited point every field comes from the defaults, and the remark is the request's 1.
TEST_F(ComputedMeasuresTest, AFormulaCitingNoPointTakesTheDefaults)
{
    const auto row = plantRow(request({}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->codeRem, QStringLiteral("1"));
    EXPECT_EQ(text(*row, Meta::CODE_U), QStringLiteral("175"));
    EXPECT_EQ(text(*row, Meta::INSITUANALYSE), QStringLiteral("2"));
    EXPECT_EQ(text(*row, Meta::SUPPORT), QStringLiteral("3"));
    EXPECT_EQ(text(*row, Meta::STATUT), QStringLiteral("A"));
    EXPECT_EQ(text(*row, Meta::ACCREANA), QStringLiteral("1"));
    EXPECT_EQ(text(*row, Meta::COMANA), QStringLiteral("1"));
    EXPECT_EQ(text(*row, Meta::QUALIF), QStringLiteral("4"));
    EXPECT_EQ(text(*row, Meta::LQANA), QStringLiteral("NULL"));
}

} // namespace
