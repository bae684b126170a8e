// The sludge destinations report, the annual sludge balance and the
// collection system's compliance made end to end from the templates the
// program ships, then opened and saved again by LibreOffice (one run for
// all), and read back: the tables' rows and markers, the page header's
// lines, the numbers' and years' texts, no empty row left.

#include "platform/office/OdtText.h"
#include "platform/office/testsupport/LibreOfficeCheck.h"
#include "reports/core/BilanBoues.h"
#include "reports/core/BilanConformiteRes.h"
#include "reports/core/EditionBoues.h"
#include "reports/tests/ReportsDbTest.h"
#include "reports/tests/SludgeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quendal;
using namespace quendal::reports;
using quendal::reportstest::ReportsDbTest;
using quendal::reportstest::grouped;

namespace {

// This plant gets all the sludge, by-product and conformity rows of seedSludge.
const QString kStep = QStringLiteral("060000000001");
// This plant is inserted by this test alone. It has no conformity, settings or collection-system
// rows, so it yields the compliance report's empty case.
const QString kBare = QStringLiteral("060000000003");

using Rows = QList<QStringList>;

// The fixture adds nothing to ReportsDbTest. The test uses its seedPlant, c(), exec, context(),
// prompts, year, dir and runReport as they are.
class SludgeLibreOfficeTest : public ReportsDbTest {};

} // namespace

TEST_F(SludgeLibreOfficeTest, TheThreeReportsOpenInLibreOffice)
{
    // seedPlant must come first: seedSludge's UPDATE and its settings rows refer to the plant it
    // creates.
    seedPlant();
    reportstest::seedSludge(c());
    exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom) VALUES ('060000000003', 'Sans réseau')"));
    ReportContext ctx = context();
    // choosePeriod always returns 01/01–31/03/2024. The edition's expected rows and date bookmarks
    // below are those of that quarter.
    ctx.choosePeriod = [] { return std::make_pair(QDate(2024, 1, 1), QDate(2024, 3, 31)); };
    // The balance's expected fields below (VB_02, VB_tt and the rest) are the 2024 figures.
    year = 2024;

    // Each report's output is copied under its own name into "lecture", so the four files can be
    // converted together in a single LibreOffice call.
    const QString copies = dir.filePath(QStringLiteral("lecture")) + QLatin1Char('/');
    QDir().mkpath(copies);
    QStringList made;
    // The lambda clears the recorded prompts and sets the confirmation reply to false before each
    // run. It requires CpFile to be 1, printing the prompts' messages if it is not, then copies
    // the final file. An ASSERT inside the lambda only returns from the lambda, so a failed run
    // would still let the test continue.
    const auto run = [&](const QString& step, const ReportSpec& spec, const QString& copy) {
        prompts.clear();
        prompts.replyConfirm(false);
        const ReportOutcome out = runReport(ctx, step, spec);
        ASSERT_EQ(out.CpFile, 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(QFile::copy(out.FinalFileName, copies + copy));
        made.append(copies + copy);
    };
    run(kStep, editionBouesReport(QStringLiteral("S"), kStep), QStringLiteral("edition.odt"));
    run(kStep, bilanBouesReport(QStringLiteral("S"), kStep), QStringLiteral("bilan.odt"));
    run(kStep, bilanConformiteResReport(kStep), QStringLiteral("conformite.odt"));
    run(kBare, bilanConformiteResReport(kBare), QStringLiteral("conformite-vide.odt"));
    // This check stops the test if any run failed inside the lambda, since that run did not append
    // its copy.
    ASSERT_EQ(made.size(), 4);

    // The profile directory is created under the test's own dir and passed to convertAll.
    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    const QString resaved = dir.filePath(QStringLiteral("relu"));
    // All four files are converted to odt into "relu". reread then opens each result under the
    // name it was copied with.
    const office::OfficeOutcome ran = office::check::convertAll(made, QStringLiteral("odt"), resaved, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    const auto reread = [&](const char* name) { return office::OdtText(QDir(resaved).filePath(QString::fromLatin1(name))); };

    // The sludge destinations: five deliveries under the titles, the
    // markers, grouped numbers; three by-products; the plant in the header.
    const office::OdtText edition = reread("edition.odt");
    // Six rows means the title plus the quarter's five deliveries. The 10/02 delivery to type "3"
    // (missing from the list), the 31/12/2023 row and the 01/04 row are not there.
    const Rows sludge = edition.tableTexts(QStringLiteral("Tableau_boues"));
    ASSERT_EQ(sludge.size(), 6);
    EXPECT_EQ(sludge[0].value(0), QStringLiteral("Date"));
    EXPECT_EQ(sludge[1], (QStringList{QStringLiteral("01/01/2024"), QStringLiteral("10,00"), QStringLiteral("12,50"), QStringLiteral("2,50"),
                                      QStringLiteral("Epandage agricole"), QString()}));
    // The no-break space in 1 234,50 must survive LibreOffice's re-save.
    EXPECT_EQ(sludge[2], (QStringList{QStringLiteral("11/02/2024"), grouped("1 234,50"), QStringLiteral("7,00"), QStringLiteral("0,00"),
                                      QStringLiteral("Stockage tampon"), QStringLiteral("X")}));
    // The last row is the 31/03 15:30 delivery, so the end date covers the whole day. It carries
    // the "X" marker.
    EXPECT_EQ(sludge[5].value(0), QStringLiteral("31/03/2024"));
    EXPECT_EQ(sludge[5].value(5), QStringLiteral("X"));
    const Rows byProducts = edition.tableTexts(QStringLiteral("Tableau_sous_produits"));
    // Four rows means the title plus three by-products. Connection 9's, connection 10's and
    // connection 7's volume-only rows are not listed.
    ASSERT_EQ(byProducts.size(), 4);
    EXPECT_EQ(byProducts[1], (QStringList{QStringLiteral("15/01/2024"), QStringLiteral("Refus de dégrillage"), QStringLiteral("3,50"),
                                          QStringLiteral("7,00"), QStringLiteral("Décharge")}));
    EXPECT_EQ(edition.tableTexts(QStringLiteral("Entete")).value(0),
              (QStringList{QStringLiteral("Code SANDRE de la station : 060000000001"), QStringLiteral("Nom de la station : Nice Est")}));
    EXPECT_EQ(edition.bookmarkText(QStringLiteral("Date_debut_periode")), QStringLiteral("01/01/2024"));
    EXPECT_EQ(edition.bookmarkText(QStringLiteral("DATE_FIN_2")), QStringLiteral("31/03/2024"));

    // The balance: the year without a separator, totals, means, shares
    // (none where the dry matter is 0), the stored numbers as they are.
    const office::OdtText balance = reread("bilan.odt");
    // VB_02 = 5 + 0 + 1234,5 = 1239,5. VB_mm = 1278,5 / 12 ≈ 106,54, shown as 106,5. PC_MS_a stays
    // empty because connection 3's dry matter is 0.
    for (const auto& [field, text] : std::initializer_list<std::pair<const char*, QString>>{
             {"Annee_bilan", QStringLiteral("2024")}, {"ANNEE_2", QStringLiteral("2024")}, {"VB_02", grouped("1 239,50")},
             {"VB_tt", grouped("1 278,50")}, {"VB_mm", QStringLiteral("106,5")}, {"PC_MS_h", QStringLiteral("71,00")},
             {"PC_MS_a", QString()}, {"PC_MS_h2", QStringLiteral("80,00")}, {"RD_tt", QStringLiteral("5,00")},
             {"RG_f", QStringLiteral("4,00")}}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(balance.bookmarkText(QString::fromLatin1(field)), text);
    }
    const Rows deliveries = balance.tableTexts(QStringLiteral("Tableau_boues"));
    // Nine rows means the title plus the eight dated 2024 deliveries of connections 1, 2 and 4.
    ASSERT_EQ(deliveries.size(), 9);
    // The stored value 1234,5 is printed as stored: no grouping and no added decimals.
    EXPECT_EQ(deliveries[2].mid(1, 3), (QStringList{QStringLiteral("1234,5"), QStringLiteral("7"), QStringLiteral("0")}));
    // The 05/05 delivery has a NULL volume, so its cell is empty.
    EXPECT_EQ(deliveries[7].mid(1, 3), (QStringList{QString(), QStringLiteral("2"), QStringLiteral("0,5")}));
    // Six rows means the title plus the five by-products of 2024 listed by the balance.
    EXPECT_EQ(balance.tableTexts(QStringLiteral("Tableau_sous_produits")).size(), 6);
    EXPECT_EQ(balance.tableTexts(QStringLiteral("Entete")).value(0).value(1), QStringLiteral("Nom de la station : Nice Est"));

    // The compliance, newest first, and a plant without any year: every
    // table keeps its titles only.
    const office::OdtText compliance = reread("conformite.odt");
    // The collection system's name is the one seedSludge's UPDATE sets.
    EXPECT_EQ(compliance.bookmarkText(QStringLiteral("SYSTEME_COLLECTE")), QStringLiteral("060000000099 Réseau de Nice Est"));
    // mid(1) drops the title row. The years run from newest to oldest.
    EXPECT_EQ(compliance.tableTexts(QStringLiteral("Critere_volume")).mid(1),
              (Rows{{QStringLiteral("2023"), QStringLiteral("Oui"), QStringLiteral("0,00"), QStringLiteral("0,00")},
                    {QStringLiteral("2022"), QStringLiteral("Non"), QStringLiteral("12,50"), grouped("1 234,50")},
                    {QStringLiteral("2021"), QStringLiteral("Oui"), QStringLiteral("0,00"), QStringLiteral("3,20")}}));
    // value(2) is the second data row, 2022: 1500 of an agglomeration of 12000 gives 12,50.
    EXPECT_EQ(compliance.tableTexts(QStringLiteral("Rejets_temps_sec")).value(2),
              (QStringList{QStringLiteral("2022"), grouped("1 500,00"), QStringLiteral("12,50")}));
    const office::OdtText bare = reread("conformite-vide.odt");
    // A plant without a collection system leaves the bookmark empty.
    EXPECT_EQ(bare.bookmarkText(QStringLiteral("SYSTEME_COLLECTE")), QString());
    for (const char* table : {"Critere_volume", "Critere_flux", "Critere_20_jours", "Rejets_temps_sec", "Critere_separatif",
                              "Conformite_globale"}) {
        SCOPED_TRACE(table);
        // The expected single row is the title row, whose first cell is "Année".
        const Rows rows = bare.tableTexts(QString::fromLatin1(table));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value(0), QStringLiteral("Année"));
    }
}
