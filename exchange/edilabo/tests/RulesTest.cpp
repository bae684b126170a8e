// Without a database: the order's items and groups, the fraction rule, the
// file name, the converters of the results and the reader of a results file.

#include "exchange/edilabo/core/OrderFile.h"
#include "exchange/edilabo/core/OrderItems.h"
#include "exchange/edilabo/core/Results.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal;
using namespace quendal::edilabo;

TEST(OrderItemsTest, ItemsSplitBackAsWritten)
{
    EXPECT_EQ(itemText({QStringLiteral("1313"), QStringLiteral("162"), QStringLiteral("23")}),
              QStringLiteral("P1313U162F23"));
    const struct {
        const char* text;
        const char* parametre;
        const char* unite;
        const char* fraction;
    } cases[] = {
        {"P1313U162F23", "1313", "162", "23"},
        {"P1305U302F31", "1305", "302", "31"},
        {"P1388U133F3", "1388", "133", "3"},
        {"P1313U162", "1313", "162", ""},
        {"", "", "", ""},
    };
    // Each failure names its row through the text streamed after the check.
    for (const auto& c : cases) {
        const OrderItem item = parseItem(QString::fromUtf8(c.text));
        EXPECT_EQ(item.parametre, QString::fromUtf8(c.parametre)) << c.text;
        EXPECT_EQ(item.unite, QString::fromUtf8(c.unite)) << c.text;
        EXPECT_EQ(item.fraction, QString::fromUtf8(c.fraction)) << c.text;
    }
    // groupText followed by groupItems must give the items back in their order; an empty group
    // text gives no items.
    EXPECT_EQ(groupItems(groupText({QStringLiteral("P1313U162F23"), QStringLiteral("P1314U162F23")})),
              (QStringList{QStringLiteral("P1313U162F23"), QStringLiteral("P1314U162F23")}));
    EXPECT_TRUE(groupItems(QString()).isEmpty());
}

// fractionFor compares the whole value: "3" and "23" become "23" for unfiltered water and "3" for
// filtered water. Every other fraction, even one holding the digit 3, and the empty one come back
// unchanged.
TEST(OrderItemsTest, FractionRuleChangesRawAndFilteredWaterOnly)
{
    const struct {
        const char* fraction;
        bool filtered;
        const char* expected;
    } cases[] = {
        {"3", false, "23"}, {"23", false, "23"}, {"3", true, "3"}, {"23", true, "3"},
        // A fraction holding "3" without being the raw or filtered water stays.
        {"31", false, "31"}, {"31", true, "31"}, {"32", true, "32"}, {"", true, ""}, {"123", false, "123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fractionFor(QString::fromUtf8(c.fraction), c.filtered), QString::fromUtf8(c.expected))
            << c.fraction << " " << c.filtered;
    // fractionChoice holds for parameters 1313 and 1314 and not for 1305.
    EXPECT_TRUE(fractionChoice(QStringLiteral("1313")));
    EXPECT_TRUE(fractionChoice(QStringLiteral("1314")));
    EXPECT_FALSE(fractionChoice(QStringLiteral("1305")));
}

TEST(OrderItemsTest, LabelsUnitColumnsAndFileNames)
{
    // groupLabel joins "VANTOREL", the lab code, "G" and the number padded to four digits, so 7
    // gives G0007, while 12345 is written whole.
    EXPECT_EQ(groupLabel(QStringLiteral("LAB33"), 7), QStringLiteral("VANTORELLAB33G0007"));
    EXPECT_EQ(groupLabel(QStringLiteral("S"), 1), QStringLiteral("VANTORELSG0001"));
    EXPECT_EQ(groupLabel(QStringLiteral("S"), 12345), QStringLiteral("VANTORELSG12345"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("E")), QStringLiteral("CODE_UNITE_T"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("R")), QStringLiteral("CODE_UNITE_T"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("B")), QStringLiteral("CODE_UNITE_TB"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("I")), QStringLiteral("CODE_UNITE_TM"));
    // Type 0 gives "AS", and the other types tried, 1 and 7, give "R".
    EXPECT_EQ(finalityOfType(0), QStringLiteral("AS"));
    EXPECT_EQ(finalityOfType(1), QStringLiteral("R"));
    EXPECT_EQ(finalityOfType(7), QStringLiteral("R"));

    const QDate day(2024, 3, 15);
    // The name is Commande_, the day as yyyyMMdd, the plant and the number, joined by underscores.
    // An empty or blank lab name adds no part, so the result is the same for both.
    EXPECT_EQ(orderFileName(QString(), day, QStringLiteral("033000000001"), 42),
              QStringLiteral("Commande_20240315_033000000001_42.xml"));
    EXPECT_EQ(orderFileName(QStringLiteral("   "), day, QStringLiteral("033000000001"), 42),
              QStringLiteral("Commande_20240315_033000000001_42.xml"));
    // 40 characters with a "/": the first 30 kept, the "/" written "_".
    EXPECT_EQ(orderFileName(QStringLiteral("LABO/DEP 33 - ANALYSES DES EAUX 0123456"), day, QStringLiteral("S1"), 7),
              QStringLiteral("Commande_LABO_DEP 33 - ANALYSES DES EAU_20240315_S1_7.xml"));
    // A plant code never leaves the folder.
    EXPECT_EQ(orderFileName(QString(), day, QStringLiteral("../x"), 1), QStringLiteral("Commande_20240315_.._x_1.xml"));
}

// identityOf trims every input. A non-blank SANDRE code wins, then a non-blank SIRET, and
// otherwise scheme and code are both "NONE"; the name comes back trimmed.
TEST(OrderIdentityTest, SandreCodeWinsOverSiret)
{
    const struct {
        const char* sandre;
        const char* siret;
        const char* scheme;
        const char* code;
    } cases[] = {
        {"  LAB33 ", "32929901900012", "SANDRE", "LAB33"},
        {"", " 32929901900012 ", "SIRET", "32929901900012"},
        {"   ", "32929901900012", "SIRET", "32929901900012"},
        {"", "  ", "NONE", "NONE"},
    };
    for (const auto& c : cases) {
        // The same padded name is given on every row, so only the two codes vary.
        const OrderIdentity id =
            identityOf(QString::fromUtf8(c.sandre), QString::fromUtf8(c.siret), QStringLiteral(" Nom "));
        EXPECT_EQ(id.scheme, QString::fromUtf8(c.scheme)) << c.sandre << "/" << c.siret;
        EXPECT_EQ(id.code, QString::fromUtf8(c.code)) << c.sandre << "/" << c.siret;
        EXPECT_EQ(id.name, QStringLiteral("Nom"));
    }
}

// XML_To_Float takes one decimal separator, either a point or a comma, with outer spaces allowed.
// Both separators together, two points, an inner space, nan, inf or an exponent beyond double
// range all give 0, so 0 also means unreadable.
TEST(ResultsConvertersTest, NumbersTakeAPointOrACommaAlone)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {" 12,5 ", 12.5}, {"-0.25", -0.25}, {"7", 7}, {",5", 0.5}, {"1e3", 1000},
        {"1.234,5", 0}, {"1,234.5", 0}, {"1.2.3", 0}, {"", 0}, {"abc", 0}, {"12 5", 0}, {"nan", 0}, {"inf", 0},
        {"1e400", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XML_To_Float(QString::fromUtf8(c.text)), c.value) << c.text;
    // readFloat separates a failed read from a real zero: "0" gives a value, and unreadable or
    // empty text gives none.
    EXPECT_FALSE(readFloat(QStringLiteral("1.234,5")));
    EXPECT_FALSE(readFloat(QString()));
    EXPECT_TRUE(readFloat(QStringLiteral("0")));

    // A decimal point, empty text, letters or a number beyond int range all make XML_To_Integer
    // return 0.
    const struct {
        const char* text;
        int value;
    } integers[] = {{"1", 1}, {"-3", -3}, {" 2 ", 2}, {"1.0", 0}, {"", 0}, {"x", 0}, {"99999999999", 0}};
    for (const auto& c : integers)
        EXPECT_EQ(XML_To_Integer(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Dates are read by position as year, month and day split by '-' or '/'. A time after the date is
// ignored. Day-first text, unpadded fields and impossible days give no date, while a leap day in a
// leap year is accepted.
TEST(ResultsConvertersTest, DatesByPositionTimesWithColons)
{
    const struct {
        const char* text;
        QDate date;
    } dates[] = {
        {"2023-05-04", QDate(2023, 5, 4)},
        {"2023/05/04", QDate(2023, 5, 4)},
        {"2023-05-04T10:00:00", QDate(2023, 5, 4)},
        {"04/05/2023", QDate()},
        {"2023-5-4", QDate()},
        {"2023-02-30", QDate()},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"", QDate()},
    };
    // Checking has_value against validity shows that the reader never wraps an invalid date.
    for (const auto& c : dates) {
        const std::optional<QDate> read = XML_To_Date(QString::fromUtf8(c.text));
        EXPECT_EQ(read.value_or(QDate()), c.date) << c.text;
        EXPECT_EQ(read.has_value(), c.date.isValid()) << c.text;
    }
    // Times take hours, minutes, optional seconds and milliseconds after a point, and a one-digit
    // hour is accepted. An hour or minute out of range, text without colons and empty text all
    // give midnight.
    const struct {
        const char* text;
        QTime time;
    } times[] = {
        {"14:30:00", QTime(14, 30)}, {"14:30", QTime(14, 30)}, {"8:05:09", QTime(8, 5, 9)},
        {"14:30:00.250", QTime(14, 30, 0, 250)}, {"25:00:00", QTime(0, 0)}, {"14:60", QTime(0, 0)},
        {"1430", QTime(0, 0)}, {"", QTime(0, 0)},
    };
    for (const auto& c : times)
        EXPECT_EQ(XML_To_Time(QString::fromUtf8(c.text)), c.time) << c.text;
}

namespace {

// Wraps `body` in a declaration and a bare root element, LABO_DEST by default and without a
// namespace; another root lets a check use a different document type.
xml::Document document(const QByteArray& body, const QByteArray& root = "LABO_DEST")
{
    return xml::Document::fromMemory("<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + ">" + body + "</" + root
                                     + ">");
}

// Each RsAna holds its index, so many analyses can be built to reach the reader's limits.
QByteArray analyses(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "<Analyse><RsAna>" + QByteArray::number(i) + "</RsAna></Analyse>";
    return out;
}

} // namespace

TEST(ResultsReaderTest, SamplesAndAnalysesAsTheFileGivesThem)
{
    // The document holds one full Prelevement, one empty one, and a second Demande whose only
    // sample has a lower-case finality.
    const Reponse_EDILABO r = readResults(document(R"(
<Scenario><VersionScenario>1</VersionScenario></Scenario>
<Demande>
  <CdDemandeCommanditaire>D1</CdDemandeCommanditaire>
  <Prelevement>
    <CdPrelevement schemeAgencyID="X">P1</CdPrelevement>
    <DatePrel>2024-03-20</DatePrel><HeurePrel>08:00:00</HeurePrel><DureePrel></DureePrel>
    <FinalitePrel>R</FinalitePrel>
    <StationPrelevement><CdStationPrelevement schemeAgencyID="5">033000000001</CdStationPrelevement></StationPrelevement>
    <LocalPrelevement><CdLocalPrelevement>101</CdLocalPrelevement><LbLocalPrelevement>x</LbLocalPrelevement></LocalPrelevement>
    <Preleveur><CdIntervenant schemeAgencyID="SIRET">44306184100047</CdIntervenant><NomIntervenant>Préleveurs</NomIntervenant></Preleveur>
    <Echantillon>
      <DateReceptionEchant>2024-03-21</DateReceptionEchant>
      <Laboratoire><CdIntervenant schemeAgencyID="SANDRE">LAB33</CdIntervenant><NomIntervenant>L</NomIntervenant></Laboratoire>
      <Analyse>
        <RsAna>12,5</RsAna><RsAna></RsAna><rsana>99</rsana>
        <RqAna>1</RqAna><LQAna>2</LQAna><LDAna>1</LDAna><LSAna>9</LSAna>
        <Parametre><CdParametre>1313</CdParametre><NomParametre>DBO5</NomParametre></Parametre>
        <FractionAnalysee><CdFractionAnalysee>23</CdFractionAnalysee></FractionAnalysee>
        <Methode><CdMethode>129</CdMethode></Methode>
        <UniteReference><CdUniteReference>162</CdUniteReference></UniteReference>
        <Laboratoire><CdIntervenant>32929901900012</CdIntervenant></Laboratoire>
        <DateAna>2024-03-22</DateAna><HeureAna>10:00</HeureAna><AccreAna>2</AccreAna><AgreAna>0</AgreAna>
        <IncertAna>5</IncertAna><CommentairesAna>vu</CommentairesAna>
      </Analyse>
    </Echantillon>
    <Echantillon>
      <HeureReceptionEchant>09:00:00</HeureReceptionEchant>
      <Analyse><RsAna>1</RsAna><RsAna>2</RsAna></Analyse>
      <Analyse/>
    </Echantillon>
  </Prelevement>
  <Prelevement/>
</Demande>
<Demande><CdDemandeCommanditaire></CdDemandeCommanditaire><Prelevement><FinalitePrel>as</FinalitePrel></Prelevement></Demande>
)"));
    // The samples of both Demande are counted together, three in all, and the second Demande's
    // empty code leaves "D1".
    EXPECT_FALSE(r.overCapacity);
    EXPECT_EQ(r.CdDemandeCommanditaire, QStringLiteral("D1"));
    ASSERT_EQ(r.samples.size(), 3);
    const Prelevement& p = r.samples[0];
    EXPECT_EQ(p.CdPrelevement, QStringLiteral("P1"));
    EXPECT_EQ(p.DatePrel, QStringLiteral("2024-03-20"));
    EXPECT_EQ(p.HeurePrel, QStringLiteral("08:00:00"));
    // An empty DureePrel does not overwrite the reset value "00:00:00".
    EXPECT_EQ(p.DureePrel, QStringLiteral("00:00:00")) << "an empty element keeps the reset value";
    // "R" in the file is stored as "11".
    EXPECT_EQ(p.FinalitePrel, QStringLiteral("11"));
    EXPECT_EQ(p.CdStationPrelevement, QStringLiteral("033000000001"));
    EXPECT_EQ(p.CdLocalPrelevement, QStringLiteral("101"));
    EXPECT_EQ(p.Preleveur.code, QStringLiteral("44306184100047"));
    EXPECT_EQ(p.Preleveur.scheme, QStringLiteral("SIRET"));
    EXPECT_EQ(p.NPreleveur, QStringLiteral("Préleveurs"));
    EXPECT_EQ(p.Laboratoire.code, QStringLiteral("LAB33"));
    EXPECT_EQ(p.Laboratoire.scheme, QStringLiteral("SANDRE"));
    // Two Echantillon: one sample, the analyses one after the other, the
    // reception date and time of the last one that has each.
    EXPECT_EQ(p.DateReceptionEchantillon, QStringLiteral("2024-03-21"));
    EXPECT_EQ(p.HeureReceptionEchantillon, QStringLiteral("09:00:00"));
    ASSERT_EQ(p.analyses.size(), 3);
    const Analyse& a = p.analyses[0];
    EXPECT_EQ(a.RsAna, QStringLiteral("12,5")) << "an empty repeat keeps the value, another case is another name";
    EXPECT_EQ(a.RqAna, QStringLiteral("1"));
    EXPECT_EQ(a.LqAna, QStringLiteral("2"));
    EXPECT_EQ(a.LdAna, QStringLiteral("1"));
    EXPECT_EQ(a.LsAna, QStringLiteral("9"));
    EXPECT_EQ(a.CdParametre, QStringLiteral("1313"));
    EXPECT_EQ(a.CdFractionAnalysee, QStringLiteral("23"));
    EXPECT_EQ(a.CdMethode, QStringLiteral("129"));
    EXPECT_EQ(a.CdUniteReference, QStringLiteral("162"));
    // This Laboratoire has no schemeAgencyID, so its scheme stays empty while the sample's lab
    // keeps "SANDRE".
    EXPECT_EQ(a.Laboratoire.code, QStringLiteral("32929901900012"));
    EXPECT_EQ(a.Laboratoire.scheme, QString());
    EXPECT_EQ(a.DateAnalyse, QStringLiteral("2024-03-22"));
    EXPECT_EQ(a.HeureAnalyse, QStringLiteral("10:00"));
    EXPECT_EQ(a.AccreAna, QStringLiteral("2"));
    EXPECT_EQ(a.AgreAna, QStringLiteral("1")) << "no element fills it";
    EXPECT_EQ(a.IncertAna, QStringLiteral("5"));
    EXPECT_EQ(a.CommentairesAna, QStringLiteral("vu"));
    EXPECT_EQ(p.analyses[1].RsAna, QStringLiteral("2")) << "two texts: the second wins";
    // An empty <Analyse/> still adds an analysis, with AccreAna at "1" and no result.
    EXPECT_EQ(p.analyses[2].AccreAna, QStringLiteral("1"));
    EXPECT_EQ(p.analyses[2].RsAna, QString());
    // A Prelevement without children; a lower-case "as" leaves "1".
    EXPECT_TRUE(r.samples[1].analyses.isEmpty());
    EXPECT_EQ(r.samples[1].FinalitePrel, QStringLiteral("1"));
    EXPECT_EQ(r.samples[2].FinalitePrel, QStringLiteral("1"));
}

// Only "R" and "11" become "11"; "AS", "as", "9" and empty text all give "1".
TEST(ResultsReaderTest, FinalitiesAndForeignNames)
{
    const struct {
        const char* text;
        const char* finalite;
    } cases[] = {{"R", "11"}, {"11", "11"}, {"AS", "1"}, {"as", "1"}, {"9", "1"}, {"", "1"}};
    for (const auto& c : cases) {
        const Reponse_EDILABO r = readResults(document(
            "<Demande><Prelevement><FinalitePrel>" + QByteArray(c.text) + "</FinalitePrel></Prelevement></Demande>"));
        ASSERT_EQ(r.samples.size(), 1);
        EXPECT_EQ(r.samples[0].FinalitePrel, QString::fromUtf8(c.finalite)) << c.text;
    }

    // Any prefix and namespace; another root reads nothing.
    const Reponse_EDILABO prefixed = readResults(xml::Document::fromMemory(
        R"(<x:LABO_DEST xmlns:x="http://xml.sandre.eaufrance.fr/scenario/labo_dest/1"><x:Demande><x:Prelevement>
           <x:CdPrelevement>P9</x:CdPrelevement><x:Echantillon><x:Analyse><x:RsAna>3</x:RsAna></x:Analyse></x:Echantillon>
           </x:Prelevement></x:Demande></x:LABO_DEST>)"));
    ASSERT_EQ(prefixed.samples.size(), 1);
    EXPECT_EQ(prefixed.samples[0].CdPrelevement, QStringLiteral("P9"));
    ASSERT_EQ(prefixed.samples[0].analyses.size(), 1);
    EXPECT_EQ(prefixed.samples[0].analyses[0].RsAna, QStringLiteral("3"));
    EXPECT_TRUE(readResults(document("<Demande><Prelevement/></Demande>", "COM_LABO")).samples.isEmpty());

    // A value read where the element holds elements stops the reading.
    EXPECT_THROW(readResults(document("<Demande><Prelevement><DatePrel><x/></DatePrel></Prelevement></Demande>")),
                 xml::XmlError);
}

// 101 samples set overCapacity and keep kMaxSamples, while exactly 100 stay within the limit.
TEST(ResultsReaderTest, NeverBeyondTheRecord)
{
    QByteArray samples;
    for (int i = 0; i < 101; ++i)
        samples += "<Prelevement><CdPrelevement>" + QByteArray::number(i) + "</CdPrelevement></Prelevement>";
    const Reponse_EDILABO many = readResults(document("<Demande>" + samples + "</Demande>"));
    EXPECT_TRUE(many.overCapacity);
    EXPECT_EQ(many.samples.size(), kMaxSamples);

    // Cutting at the last opening Prelevement tag drops the 101st sample.
    const Reponse_EDILABO hundred = readResults(document("<Demande>" + samples.left(samples.lastIndexOf("<Prelevement>"))
                                                         + "</Demande>"));
    EXPECT_FALSE(hundred.overCapacity);
    EXPECT_EQ(hundred.samples.size(), 100);

    // The progress callback gets the position and the maximum. After 1000 analyses in one sample
    // its last call reports (1000, 1000), and none of them is over capacity.
    int steps = 0, maximum = -1;
    const Reponse_EDILABO full = readResults(
        document("<Demande><Prelevement><Echantillon>" + analyses(1000) + "</Echantillon></Prelevement></Demande>"),
        [&](int position, int max) {
            steps = position;
            maximum = max;
        });
    EXPECT_FALSE(full.overCapacity);
    EXPECT_EQ(full.samples[0].analyses.size(), 1000);
    EXPECT_EQ(steps, 1000);
    EXPECT_EQ(maximum, 1000);

    // 600 and 401 analyses in two Echantillon of one Prelevement count together as 1001, which
    // sets overCapacity and cuts the list to kMaxAnalyses.
    const Reponse_EDILABO over = readResults(document("<Demande><Prelevement><Echantillon>" + analyses(600)
                                                      + "</Echantillon><Echantillon>" + analyses(401)
                                                      + "</Echantillon></Prelevement></Demande>"));
    EXPECT_TRUE(over.overCapacity);
    EXPECT_EQ(over.samples[0].analyses.size(), kMaxAnalyses);
}
