// Over PostgreSQL, on the recording documents: what the sludge destinations
// report, the annual sludge balance and the collection system's compliance
// write (fields, table rows, page header) for the plant and its collection
// system of SludgeFixture.h, and their data checks.

#include "platform/office/testsupport/RecordingDocuments.h"
#include "reports/core/BilanBoues.h"
#include "reports/core/BilanConformiteRes.h"
#include "reports/core/EditionBoues.h"
#include "reports/tests/ReportsDbTest.h"
#include "reports/tests/SludgeFixture.h"

#include <cmath>

using namespace quendal;
using namespace quendal::reports;
using quendal::office::RecordingText;
using quendal::reportstest::ReportsDbTest;
using quendal::reportstest::grouped;

namespace {

// This plant is also the source of the collection system 060000000099 that the "C" kind reads.
const QString kStep = QStringLiteral("060000000001");
// This plant has only connection 14 and no collection system.
const QString kOther = QStringLiteral("060000000002");

using Rows = QList<QStringList>;

// The fixture reseeds before every test, so updates made by one test (such as the NaN volume) do
// not reach the others.
class SludgeReportsTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, since seedPlant and seedSludge use the connection it
        // provides.
        ReportsDbTest::SetUp();
        seedPlant();
        reportstest::seedSludge(c());
    }

    // The data rows of a recorded table (its title row left out).
    static Rows dataRows(const RecordingText& doc, const QString& table) { return doc.tables.value(table).rows.mid(1); }
    // The recording document keeps the page header under the table name "<en-tête>", as one row of
    // texts.
    static Rows headerRow(const RecordingText& doc) { return doc.tables.value(QStringLiteral("<en-tête>")).rows; }
};

// --- the sludge destinations over a period --------------------------------------------

RecordingText editionTemplate()
{
    // The template declares the two pairs of period date fields, a six-column sludge table and a
    // five-column by-product table.
    RecordingText doc;
    for (const char* f : {"Date_debut_periode", "Date_fin_periode", "DATE_DEBUT_2", "DATE_FIN_2"})
        doc.field(QString::fromLatin1(f));
    // header(2) matches the two texts that every case expects in the page header row.
    doc.table(QStringLiteral("Tableau_1"), 6).table(QStringLiteral("Tableau_2"), 5).header(2);
    return doc;
}

} // namespace

TEST_F(SludgeReportsTest, TheSludgeDestinationsOfAPeriod)
{
    // When nothing is listed, the expected data is the template's own single row of empty cells.
    const Rows empty6 = {QStringList(6)};
    const Rows empty5 = {QStringList(5)};
    const QStringList plantHeader = {QStringLiteral("Code SANDRE de la station : 060000000001"),
                                     QStringLiteral("Nom de la station : Nice Est")};
    struct Case {
        const char* name;
        QString kind;
        QDate from;
        QDate to;
        Rows sludge;
        Rows byProducts;
        QStringList header;
    };
    // In the first case, rows are sorted by date across connections. The 10/02 delivery to type
    // "3" and connection 9's and 10's by-products are left out. The 31/03 15:30 delivery falls
    // inside the 31/03 bound. The by-product volume 7 appears next to the 3,50 quantity of the
    // same date.
    const Case cases[] = {
        {"the plant's first quarter: both bounds, the markers, the lists' labels", QStringLiteral("S"), QDate(2024, 1, 1),
         QDate(2024, 3, 31),
         {{QStringLiteral("01/01/2024"), QStringLiteral("10,00"), QStringLiteral("12,50"), QStringLiteral("2,50"),
           QStringLiteral("Epandage agricole"), QString()},
          {QStringLiteral("11/02/2024"), grouped("1 234,50"), QStringLiteral("7,00"), QStringLiteral("0,00"),
           QStringLiteral("Stockage tampon"), QStringLiteral("X")},
          {QStringLiteral("12/02/2024"), QStringLiteral("0,00"), QStringLiteral("3,00"), QStringLiteral("0,60"),
           QStringLiteral("Epandage agricole"), QString()},
          {QStringLiteral("15/03/2024"), QStringLiteral("8,00"), QStringLiteral("0,00"), QStringLiteral("1,00"),
           QStringLiteral("Usine d'incinération"), QString()},
          {QStringLiteral("31/03/2024"), QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("1,20"),
           QStringLiteral("Usine d'incinération"), QStringLiteral("X")}},
         {{QStringLiteral("15/01/2024"), QStringLiteral("Refus de dégrillage"), QStringLiteral("3,50"), QStringLiteral("7,00"),
           QStringLiteral("Décharge")},
          {QStringLiteral("01/02/2024"), QStringLiteral("Sables"), QStringLiteral("1,25"), QStringLiteral("0,00"),
           QStringLiteral("Usine d'incinération")},
          {QStringLiteral("02/03/2024"), QStringLiteral("Matières de curage"), QStringLiteral("2,00"), QStringLiteral("0,00"),
           QStringLiteral("Transit")}},
         plantHeader},
        {"rows counted but not listed leave the templates' rows", QStringLiteral("S"), QDate(2024, 2, 10), QDate(2024, 2, 10),
         empty6, empty5, plantHeader},
        {"the collection system", QStringLiteral("C"), QDate(2024, 2, 1), QDate(2024, 4, 30),
         {{QStringLiteral("10/03/2024"), QStringLiteral("30,00"), QStringLiteral("25,00"), QStringLiteral("6,00"),
           QStringLiteral("Station d'assainissement"), QString()}},
         {{QStringLiteral("04/04/2024"), QStringLiteral("Matières de curage"), QStringLiteral("6,00"), QStringLiteral("0,00"),
           QStringLiteral("Station d'assainissement")}},
         {QStringLiteral("Code SANDRE du système de collecte : 060000000099"),
          QStringLiteral("Nom du système de collecte : Réseau de Nice Est")}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each case fills a fresh template, so no rows remain from the previous case.
        RecordingText doc = editionTemplate();
        // sludgeWork takes the plant's code for both kinds. "S" reads the plant's own connections,
        // and "C" reads those of its collection system 060000000099.
        fillEditionBoues(doc, sludgeWork(t.kind, kStep), t.from, t.to);
        const QString from = t.from.toString(QStringLiteral("dd/MM/yyyy"));
        const QString to = t.to.toString(QStringLiteral("dd/MM/yyyy"));
        // Both pairs of fields get the same dd/MM/yyyy dates as the period's bounds.
        EXPECT_EQ(doc.fields, (QMap<QString, QString>{{QStringLiteral("Date_debut_periode"), from},
                                                      {QStringLiteral("Date_fin_periode"), to},
                                                      {QStringLiteral("DATE_DEBUT_2"), from},
                                                      {QStringLiteral("DATE_FIN_2"), to}}));
        EXPECT_EQ(dataRows(doc, QStringLiteral("Tableau_1")), t.sludge);
        EXPECT_EQ(dataRows(doc, QStringLiteral("Tableau_2")), t.byProducts);
        EXPECT_EQ(headerRow(doc), Rows{t.header});
        // The last recorded call is expected to be "corps".
        EXPECT_EQ(doc.calls.last(), QStringLiteral("corps"));
        EXPECT_EQ(prompts.messages(), QStringList());
    }
}

TEST_F(SludgeReportsTest, TheDataCheckOfAPeriod)
{
    struct Case {
        const char* name;
        QString kind;
        QString step;
        QDate from;
        QDate to;
        bool data;
    };
    // Each case sets a one-day period or a whole year. Yearly "365" entries and a by-product
    // volume alone do not count. A delivery to a type missing from the list and a by-product of a
    // sludge connection do count. Connection 13 does not belong to the collection system, because
    // its code is the plant's own.
    const Case cases[] = {
        {"a delivery on the last day in the afternoon", QStringLiteral("S"), kStep, QDate(2024, 3, 31), QDate(2024, 3, 31), true},
        {"a delivery on the first day at midnight", QStringLiteral("S"), kStep, QDate(2024, 4, 1), QDate(2024, 4, 1), true},
        {"sludge towards a type the list lacks", QStringLiteral("S"), kStep, QDate(2024, 2, 10), QDate(2024, 2, 10), true},
        {"a by-product of a sludge connection", QStringLiteral("S"), kStep, QDate(2024, 3, 3), QDate(2024, 3, 3), true},
        {"a by-product volume alone", QStringLiteral("S"), kStep, QDate(2024, 3, 1), QDate(2024, 3, 1), false},
        {"yearly sludge alone", QStringLiteral("S"), kStep, QDate(2024, 12, 31), QDate(2024, 12, 31), false},
        {"the collection system", QStringLiteral("C"), kStep, QDate(2024, 3, 10), QDate(2024, 3, 10), true},
        {"the plant's code with the collection system's type", QStringLiteral("C"), kStep, QDate(2024, 2, 1), QDate(2024, 2, 1), false},
        {"the other plant", QStringLiteral("S"), kOther, QDate(2024, 2, 1), QDate(2024, 2, 1), true},
        {"a plant without collection system", QStringLiteral("C"), kOther, QDate(2024, 1, 1), QDate(2024, 12, 31), false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Only Debut and Fin are set; dataCheck of the period report reads those.
        ReportPeriod period;
        period.Debut = t.from;
        period.Fin = t.to;
        // dataCheck returns nullopt when data exists. Otherwise it returns the warning with both
        // dates formatted dd/MM/yyyy.
        const std::optional<QString> warning = editionBouesReport(t.kind, t.step).dataCheck(period);
        if (t.data)
            EXPECT_EQ(warning, std::nullopt);
        else
            EXPECT_EQ(warning, QStringLiteral("Il n'y a pas de données sur les destinations des boues et des sous-produits du %1 au %2 !")
                                   .arg(t.from.toString(QStringLiteral("dd/MM/yyyy")), t.to.toString(QStringLiteral("dd/MM/yyyy"))));
    }
}

// --- the annual sludge balance ---------------------------------------------------------

namespace {

// There is one letter per destination column of the balance, fifteen in all, a to o.
const QStringList kLetters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
// These letters have a yearly dry-matter field, "MS_" + letter + "2".
const QString kYearly = QStringLiteral("bdfhiko");
// These letters have per-destination by-product fields "RG_", "S_" and "HG_".
const QString kByProducts = QStringLiteral("bcdefgijkl");

// The month is padded to two digits: month(3) gives "03".
QString month(int m)
{
    return QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
}

// Every numeric field of the balance with the text of a zero (totals with
// two decimals, means with one), the years, and no share.
QMap<QString, QString> zeroBalance(const QString& year)
{
    QMap<QString, QString> f;
    f.insert(QStringLiteral("Annee_bilan"), year);
    f.insert(QStringLiteral("ANNEE_2"), year);
    // For each of the six prefixes, the fields are the twelve months, the total "tt" with two
    // decimals and the mean "mm" with one.
    for (const char* prefix : {"VB_", "MB_", "MS_", "RD_", "S_", "HG_"}) {
        const QString p = QString::fromLatin1(prefix);
        for (int m = 1; m <= 12; ++m)
            f.insert(p + month(m), QStringLiteral("0,00"));
        f.insert(p + QStringLiteral("tt"), QStringLiteral("0,00"));
        f.insert(p + QStringLiteral("mm"), QStringLiteral("0,0"));
    }
    // "S_" and "HG_" serve both months and letters, while screenings use "RD_" by month and "RG_"
    // by letter.
    for (const QString& l : kLetters) {
        for (const char* prefix : {"VB_", "MB_", "MS_"})
            f.insert(QString::fromLatin1(prefix) + l, QStringLiteral("0,00"));
        if (kYearly.contains(l))
            f.insert(QStringLiteral("MS_") + l + QLatin1Char('2'), QStringLiteral("0,00"));
        if (kByProducts.contains(l))
            for (const char* prefix : {"RG_", "S_", "HG_"})
                f.insert(QString::fromLatin1(prefix) + l, QStringLiteral("0,00"));
    }
    return f;
}

// The template's field names come from the keys of zeroBalance, plus the share fields "PC_MS_". A
// share appears in the filled fields only where a test expects it written.
RecordingText balanceTemplate()
{
    RecordingText doc(QStringLiteral("3.0"));
    QMap<QString, QString> names = zeroBalance(QString());
    for (const QString& l : kLetters) {
        names.insert(QStringLiteral("PC_MS_") + l, QString());
        if (kYearly.contains(l))
            names.insert(QStringLiteral("PC_MS_") + l + QLatin1Char('2'), QString());
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        doc.field(it.key());
    doc.table(QStringLiteral("Tableau_1"), 6).table(QStringLiteral("Tableau_2"), 5).header(2);
    return doc;
}

} // namespace

// The plant's 2024 balance: the fields start from zeroBalance and are overlaid with the non-zero
// values below.
TEST_F(SludgeReportsTest, TheAnnualBalanceOfThePlant)
{
    RecordingText doc = balanceTemplate();
    fillBilanBoues(doc, sludgeWork(QStringLiteral("S"), kStep), 2024);

    QMap<QString, QString> expected = zeroBalance(QStringLiteral("2024"));
    // Connection 1's 31/12/2023 23:59 delivery is outside 2024. Connection 9 has no dated sludge.
    // Connection 5's 01/06 row is screenings, not sludge. For example, MB_02 = 3 + 6 + 7 = 16.
    const QMap<QString, QString> written = {
        // Dated sludge by month: every destination, the types the list lacks
        // or the table leaves out included; not the decoys nor the
        // screenings' connection.
        {QStringLiteral("VB_01"), QStringLiteral("10,00")}, {QStringLiteral("MB_01"), QStringLiteral("12,50")},
        {QStringLiteral("MS_01"), QStringLiteral("2,50")}, {QStringLiteral("VB_02"), grouped("1 239,50")},
        {QStringLiteral("MB_02"), QStringLiteral("16,00")}, {QStringLiteral("MS_02"), QStringLiteral("0,60")},
        {QStringLiteral("VB_03"), QStringLiteral("8,00")}, {QStringLiteral("MS_03"), QStringLiteral("2,20")},
        {QStringLiteral("VB_04"), QStringLiteral("20,00")}, {QStringLiteral("MB_04"), QStringLiteral("20,00")},
        {QStringLiteral("MS_04"), QStringLiteral("4,00")}, {QStringLiteral("MB_05"), QStringLiteral("2,00")},
        {QStringLiteral("MS_05"), QStringLiteral("0,50")}, {QStringLiteral("VB_07"), QStringLiteral("1,00")},
        {QStringLiteral("MB_07"), QStringLiteral("1,00")}, {QStringLiteral("MS_07"), QStringLiteral("0,20")},
        // Totals, and means over twelve months with one decimal.
        {QStringLiteral("VB_tt"), grouped("1 278,50")}, {QStringLiteral("MB_tt"), QStringLiteral("51,50")},
        {QStringLiteral("MS_tt"), QStringLiteral("10,00")}, {QStringLiteral("VB_mm"), QStringLiteral("106,5")},
        {QStringLiteral("MB_mm"), QStringLiteral("4,3")}, {QStringLiteral("MS_mm"), QStringLiteral("0,8")},
        // Per destination: type "3" (letter a) though the list lacks it; the
        // shares of the dry matter of 10, of which 0,2 went to a type outside
        // the fifteen; none for a dry matter of 0.
        {QStringLiteral("VB_a"), QStringLiteral("5,00")}, {QStringLiteral("MB_a"), QStringLiteral("6,00")},
        {QStringLiteral("VB_d"), QStringLiteral("8,00")}, {QStringLiteral("MB_d"), QStringLiteral("2,00")},
        {QStringLiteral("MS_d"), QStringLiteral("2,70")}, {QStringLiteral("PC_MS_d"), QStringLiteral("27,00")},
        {QStringLiteral("VB_h"), QStringLiteral("30,00")}, {QStringLiteral("MB_h"), QStringLiteral("35,50")},
        {QStringLiteral("MS_h"), QStringLiteral("7,10")}, {QStringLiteral("PC_MS_h"), QStringLiteral("71,00")},
        // Yearly dry matter.
        {QStringLiteral("MS_d2"), QStringLiteral("10,00")}, {QStringLiteral("PC_MS_d2"), QStringLiteral("20,00")},
        {QStringLiteral("MS_h2"), QStringLiteral("40,00")}, {QStringLiteral("PC_MS_h2"), QStringLiteral("80,00")},
        // By-products by month: screenings ("RD_") of every destination, the
        // type the list lacks included; sands; grease.
        {QStringLiteral("RD_01"), QStringLiteral("3,50")}, {QStringLiteral("RD_03"), QStringLiteral("1,00")},
        {QStringLiteral("RD_12"), QStringLiteral("0,50")}, {QStringLiteral("S_02"), QStringLiteral("1,25")},
        {QStringLiteral("HG_06"), QStringLiteral("0,80")}, {QStringLiteral("RD_tt"), QStringLiteral("5,00")},
        {QStringLiteral("RD_mm"), QStringLiteral("0,4")}, {QStringLiteral("S_tt"), QStringLiteral("1,25")},
        {QStringLiteral("S_mm"), QStringLiteral("0,1")}, {QStringLiteral("HG_tt"), QStringLiteral("0,80")},
        {QStringLiteral("HG_mm"), QStringLiteral("0,1")},
        // Per destination: screenings "RG_", not "RD_".
        {QStringLiteral("RG_f"), QStringLiteral("4,00")}, {QStringLiteral("S_d"), QStringLiteral("1,25")},
        {QStringLiteral("HG_k"), QStringLiteral("0,80")},
    };
    // insert replaces the zero text of each written field.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        expected.insert(it.key(), it.value());
    EXPECT_EQ(doc.fields, expected);

    // The stored numbers as they are; NULL empty; the marker as in the
    // period's report.
    const auto row = [](const char* date, const char* v, const char* m, const char* ms, const char* dest, const char* mark) {
        return QStringList{QString::fromUtf8(date), QString::fromUtf8(v), QString::fromUtf8(m), QString::fromUtf8(ms),
                           QString::fromUtf8(dest), QString::fromUtf8(mark)};
    };
    // The table lists the rows of connections 1, 2 and 4 across the year, including the 01/07 row
    // to "X9". It does not list connection 3's 10/02 row, although VB_a counts it. Yearly "365"
    // entries are not listed either.
    EXPECT_EQ(dataRows(doc, QStringLiteral("Tableau_1")),
              (Rows{row("01/01/2024", "10", "12,5", "2,5", "Epandage agricole", ""),
                    row("11/02/2024", "1234,5", "7", "0", "Stockage tampon", "X"),
                    row("12/02/2024", "0", "3", "0,6", "Epandage agricole", ""),
                    row("15/03/2024", "8", "0", "1", "Usine d'incinération", ""),
                    row("31/03/2024", "0", "0", "1,2", "Usine d'incinération", "X"),
                    row("01/04/2024", "20", "20", "4", "Epandage agricole", ""),
                    row("05/05/2024", "", "2", "0,5", "Usine d'incinération", ""),
                    row("01/07/2024", "1", "1", "0,2", "Stockage tampon", "")}));
    // The sewer cleanings ("6") are listed though no field counts them.
    EXPECT_EQ(dataRows(doc, QStringLiteral("Tableau_2")),
              (Rows{{QStringLiteral("15/01/2024"), QStringLiteral("Refus de dégrillage"), QStringLiteral("3,50"), QStringLiteral("7,00"),
                     QStringLiteral("Décharge")},
                    {QStringLiteral("01/02/2024"), QStringLiteral("Sables"), QStringLiteral("1,25"), QStringLiteral("0,00"),
                     QStringLiteral("Usine d'incinération")},
                    {QStringLiteral("02/03/2024"), QStringLiteral("Matières de curage"), QStringLiteral("2,00"), QStringLiteral("0,00"),
                     QStringLiteral("Transit")},
                    {QStringLiteral("10/06/2024"), QStringLiteral("Huile et graisse"), QStringLiteral("0,80"), QStringLiteral("0,00"),
                     QStringLiteral("Compostage \"produit\"")},
                    {QStringLiteral("20/12/2024"), QStringLiteral("Refus de dégrillage"), QStringLiteral("0,50"), QStringLiteral("0,00"),
                     QStringLiteral("Décharge")}}));
    // The header names the plant because the kind is "S".
    EXPECT_EQ(headerRow(doc), (Rows{{QStringLiteral("Code SANDRE de la station : 060000000001"),
                                     QStringLiteral("Nom de la station : Nice Est")}}));
    EXPECT_EQ(prompts.messages(), QStringList());
}

TEST_F(SludgeReportsTest, TheAnnualBalanceOfTheCollectionSystemAndOfAYearOfYearlyEntriesOnly)
{
    // The collection system: its own connections (upstream type "3"), the
    // by-products per destination included.
    RecordingText network = balanceTemplate();
    // Only connection 11 counts. Connection 13 carries the plant's code, not the collection
    // system's, so it is left out.
    fillBilanBoues(network, sludgeWork(QStringLiteral("C"), kStep), 2024);
    QMap<QString, QString> expected = zeroBalance(QStringLiteral("2024"));
    // The means are the totals over twelve: 30 / 12 = 2,5; 25 / 12 ≈ 2,08, shown as 2,1; 6 / 12 =
    // 0,5. PC_MS_b is 100 because 6 of 6 went to destination "4".
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"VB_03", "30,00"}, {"MB_03", "25,00"}, {"MS_03", "6,00"}, {"VB_tt", "30,00"}, {"MB_tt", "25,00"},
             {"MS_tt", "6,00"}, {"VB_mm", "2,5"}, {"MB_mm", "2,1"}, {"MS_mm", "0,5"}, {"VB_b", "30,00"}, {"MB_b", "25,00"},
             {"MS_b", "6,00"}, {"PC_MS_b", "100,00"}})
        expected.insert(QString::fromLatin1(name), QString::fromUtf8(text));
    EXPECT_EQ(network.fields, expected);
    EXPECT_EQ(dataRows(network, QStringLiteral("Tableau_1")),
              (Rows{{QStringLiteral("10/03/2024"), QStringLiteral("30"), QStringLiteral("25"), QStringLiteral("6"),
                     QStringLiteral("Station d'assainissement"), QString()}}));
    // Connection 12's sewer cleanings are listed, although no field counts them.
    EXPECT_EQ(dataRows(network, QStringLiteral("Tableau_2")),
              (Rows{{QStringLiteral("04/04/2024"), QStringLiteral("Matières de curage"), QStringLiteral("6,00"),
                     QStringLiteral("0,00"), QStringLiteral("Station d'assainissement")}}));
    EXPECT_EQ(headerRow(network), (Rows{{QStringLiteral("Code SANDRE du système de collecte : 060000000099"),
                                         QStringLiteral("Nom du système de collecte : Réseau de Nice Est")}}));

    // 2025 holds one yearly entry: it passes the data check; the tables keep
    // their templates' rows, the dated figures are zero, the yearly section
    // carries the value.
    ReportPeriod p;
    p.Annee = 2025;
    // The balance's check passes on connection 1's lone "365" entry of 2025. The period report's
    // check does not count such entries.
    EXPECT_EQ(bilanBouesReport(QStringLiteral("S"), kStep).dataCheck(p), std::nullopt);
    RecordingText yearly = balanceTemplate();
    fillBilanBoues(yearly, sludgeWork(QStringLiteral("S"), kStep), 2025);
    expected = zeroBalance(QStringLiteral("2025"));
    // 12 is the whole yearly dry matter of 2025, so its share is 100.
    expected.insert(QStringLiteral("MS_h2"), QStringLiteral("12,00"));
    expected.insert(QStringLiteral("PC_MS_h2"), QStringLiteral("100,00"));
    EXPECT_EQ(yearly.fields, expected);
    EXPECT_EQ(dataRows(yearly, QStringLiteral("Tableau_1")), Rows{QStringList(6)});
    EXPECT_EQ(dataRows(yearly, QStringLiteral("Tableau_2")), Rows{QStringList(5)});

    // A year without anything; the collection system of a plant that has none.
    p.Annee = 2026;
    EXPECT_EQ(bilanBouesReport(QStringLiteral("S"), kStep).dataCheck(p),
              QStringLiteral("Il n'y a pas de données sur les destinations des boues et des sous-produits pour l'année 2026 !"));
    p.Annee = 2024;
    // Plant 060000000002 has no collection system, so the "C" kind finds no rows.
    EXPECT_EQ(bilanBouesReport(QStringLiteral("C"), kOther).dataCheck(p),
              QStringLiteral("Il n'y a pas de données sur les destinations des boues et des sous-produits pour l'année 2024 !"));
    EXPECT_EQ(prompts.messages(), QStringList());
}

// --- the collection system's compliance -----------------------------------------------------

namespace {

// The column counts are 4, 4, 3, 2 and 2, plus 3 for TAB3. TAB3 is declared last and only when
// withTab3 is true.
RecordingText complianceTemplate(bool withTab3 = true)
{
    RecordingText doc;
    doc.field(QStringLiteral("SYSTEME_COLLECTE"));
    doc.table(QStringLiteral("TAB1"), 4).table(QStringLiteral("TAB2"), 4).table(QStringLiteral("TAB4"), 3);
    doc.table(QStringLiteral("TAB5"), 2).table(QStringLiteral("TAB6"), 2);
    if (withTab3)
        doc.table(QStringLiteral("TAB3"), 3);
    return doc;
}

} // namespace

TEST_F(SludgeReportsTest, TheCollectionSystemsCompliance)
{
    RecordingText doc = complianceTemplate();
    // The code and name passed in are joined with a space into SYSTEME_COLLECTE.
    fillBilanConformiteRes(doc, kStep, QStringLiteral("060000000099"), QStringLiteral("Réseau de Nice Est"));
    EXPECT_EQ(doc.fields, (QMap<QString, QString>{{QStringLiteral("SYSTEME_COLLECTE"), QStringLiteral("060000000099 Réseau de Nice Est")}}));
    // row() turns every blank into U+00A0, so texts that keep an ordinary space, such as "Sans
    // objet", must be built without it.
    const auto row = [](std::initializer_list<const char*> cells) {
        QStringList out;
        for (const char* c : cells)
            out.append(grouped(c));
        return out;
    };
    // Newest first; years without a thousands separator; each criterion
    // keeps the years whose own code has a label (2021's flux code has
    // none: it leaves the flux table only; 2023 has no separate-network
    // code).
    const Rows volume = {row({"2023", "Oui", "0,00", "0,00"}), row({"2022", "Non", "12,50", "1 234,50"}), row({"2021", "Oui", "0,00", "3,20"})};
    // The dry-weather discharge: an agglomeration of no size gives no share,
    // a year without settings zeros.
    const Rows discharge = {row({"2023", "800,00", "0,00"}), row({"2022", "1 500,00", "12,50"}), row({"2021", "0,00", "0,00"})};
    const Rows global = {row({"2023", "Oui"}), row({"2022", "Non"}), row({"2021", "Oui"})};
    EXPECT_EQ(dataRows(doc, QStringLiteral("TAB1")), volume);
    // TAB2 holds conform_5f, pourcent_5f (NULL written as 0,00) and valeur_5f. Plant
    // 060000000002's 2023 row does not appear.
    EXPECT_EQ(dataRows(doc, QStringLiteral("TAB2")), (Rows{row({"2023", "Oui", "0,00", "0,00"}), row({"2022", "Oui", "0,00", "0,75"})}));
    // TAB3 holds conform_20j and nb_pt_20j; the counts are written without decimals.
    EXPECT_EQ(dataRows(doc, QStringLiteral("TAB3")), (Rows{row({"2023", "Oui", "0"}), row({"2022", "Non", "2"}), row({"2021", "Oui", "0"})}));
    // 2022: 1500 / 12000 = 12,50%. 2023: an agglomeration of 0 gives 0,00. 2021 has no t_hist_step
    // row.
    EXPECT_EQ(dataRows(doc, QStringLiteral("TAB4")), discharge);
    // 2023's conform_1s is NULL, so TAB5 has no 2023 row.
    EXPECT_EQ(dataRows(doc, QStringLiteral("TAB5")), (Rows{{QStringLiteral("2022"), QStringLiteral("Sans objet")}, row({"2021", "Oui"})}));
    EXPECT_EQ(dataRows(doc, QStringLiteral("TAB6")), global);

    // A template without TAB3 is filled everywhere else.
    RecordingText withoutTab3 = complianceTemplate(false);
    fillBilanConformiteRes(withoutTab3, kStep, QStringLiteral("060000000099"), QStringLiteral("Réseau de Nice Est"));
    // The fill still records a "signet TAB3" call for the missing table, then fills the other
    // tables.
    EXPECT_TRUE(withoutTab3.calls.contains(QStringLiteral("signet TAB3")));
    EXPECT_EQ(dataRows(withoutTab3, QStringLiteral("TAB1")), volume);
    EXPECT_EQ(dataRows(withoutTab3, QStringLiteral("TAB4")), discharge);
    EXPECT_EQ(dataRows(withoutTab3, QStringLiteral("TAB6")), global);

    // A plant without any year nor collection system: the field emptied,
    // every table without its empty row.
    RecordingText none = complianceTemplate();
    // No conformity or settings rows exist for this code, and the empty code and name leave
    // SYSTEME_COLLECTE empty.
    fillBilanConformiteRes(none, QStringLiteral("060000000003"), QString(), QString());
    EXPECT_EQ(none.fields, (QMap<QString, QString>{{QStringLiteral("SYSTEME_COLLECTE"), QString()}}));
    for (const char* table : {"TAB1", "TAB2", "TAB3", "TAB4", "TAB5", "TAB6"}) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(none.tables.contains(QString::fromLatin1(table)));
        // Only the title row remains: the template's empty data row is removed.
        EXPECT_EQ(none.tables.value(QString::fromLatin1(table)).rows.size(), 1); // the titles alone
    }
    EXPECT_EQ(prompts.messages(), QStringList());
}

// The balance's table prints the stored numbers: decimal comma, no
// grouping, fifteen significant digits, nothing for NULL; a value that is
// no number is refused (the report then ends with the reason).
TEST_F(SludgeReportsTest, TheStoredNumbersText)
{
    // 0.1 + 0.2 is not exactly 0,3 in binary, but fifteen significant digits print it as 0,3. 1e20
    // is printed with an exponent, "1E20". A qint64 value is printed like a double.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), QString()},
        {QVariant(1234.5), QStringLiteral("1234,5")},
        {QVariant(0.1 + 0.2), QStringLiteral("0,3")},
        {QVariant(-2.0), QStringLiteral("-2")},
        {QVariant(1e20), QStringLiteral("1E20")},
        {QVariant(qint64(7)), QStringLiteral("7")},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_EQ(storedNumberText(value), text);
    }
    // A NaN value is not a number, so the call throws office::DocumentError.
    EXPECT_THROW(storedNumberText(QVariant(std::nan(""))), office::DocumentError);

    // PostgreSQL accepts 'NaN' as a numeric value, so the stored volume reaches the balance's
    // table as NaN. The date '2024-01-01' matches the '2024-01-01 00:00' row.
    exec(QStringLiteral("UPDATE t_dest_boues SET volume = 'NaN' WHERE code_connexion = 1 AND date_debut = '2024-01-01'"));
    RecordingText doc = balanceTemplate();
    // Filling the balance then throws the same DocumentError instead of printing the value.
    EXPECT_THROW(fillBilanBoues(doc, sludgeWork(QStringLiteral("S"), kStep), 2024), office::DocumentError);
}
