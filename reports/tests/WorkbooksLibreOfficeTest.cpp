// The plant's workbooks made end to end from the shipped templates, then
// opened by LibreOffice the way a user's suite opens them: every sheet
// converted to CSV (one run of the suite for all of them) and the values
// read at their named cells; the workbooks saved again by LibreOffice and
// their hidden sheets and columns and the page headers read back. The
// plant's name holds "<" and "&".

#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/testsupport/LibreOfficeCheck.h"
#include "reports/core/BilanAnnuel.h"
#include "reports/core/BilanConformite.h"
#include "reports/core/BilanFluxAnnuel.h"
#include "reports/core/BilanInterAnnuel.h"
#include "reports/core/BilanMensuel.h"
#include "reports/tests/PlantYear.h"
#include "shell/core/Globals.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

using namespace quendal;
using namespace quendal::reports;
using quendal::reportstest::kPlantYearStep;
using quendal::reportstest::PlantYearTest;
using quendal::reportstest::TemplateLayout;

namespace {

// Makes the plant's monthly (two months), annual, inter-annual, annual flux and compliance
// workbooks from the shipped templates, converts them all to CSV in one LibreOffice run, and reads
// values back at the named cells of each template's layout. make answers the viewing question with
// "no" and pairs the output path with its template's layout. at turns a named cell plus an offset
// into a row and column, and cell loads each sheet's CSV once into the sheets cache; csv must be
// set before either is called. The workbooks are then converted again to ods and reopened with
// OdsSpreadsheet to check hidden sheets, hidden columns and page headers.
const QString kStep = kPlantYearStep;
// The expected name is the stored 'Nice <Est> & Co' followed by a bracketed part; the < and & must
// come back unchanged from every cell and header.
const QString kStation = QStringLiteral("Nice <Est> & Co (Nice)");

class WorkbooksLibreOfficeTest : public PlantYearTest {
protected:
    // A workbook made and the layout of its template.
    struct Made {
        QString path;
        TemplateLayout layout;
    };

    // Queues one "no" before the run so the viewing question is answered without opening anything;
    // on failure every prompt message is printed.
    Made make(const ReportSpec& spec, const QString& templateFile)
    {
        ReportContext ctx = context();
        prompts.replyConfirm(false);
        const ReportOutcome out = runReport(ctx, kStep, spec);
        EXPECT_EQ(out.CpFile, 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        // The layout comes from the shipped template, not from the made file, so at finds each
        // cell where the template placed its name.
        return {out.FinalFileName, reportstest::shippedLayout(templateFile)};
    }

    // The text LibreOffice gives for the cell at a named cell moved dy, dx.
    QString at(const Made& made, const QString& name, int dy = 0, int dx = 0)
    {
        const reportstest::TemplateName* n = made.layout.find(name);
        // A missing name fails the test but returns an empty string, so the remaining checks still
        // run and report their own results.
        if (!n) {
            ADD_FAILURE() << "no named cell " << name.toStdString();
            return QString();
        }
        // Offsets are added to the named cell's 1-based row and column; for example A3_1552 with
        // dy 14 in January reads the cell 14 rows below the name.
        return cell(made, n->sheet, n->row + dy, n->column + dx);
    }
    QString cell(const Made& made, const QString& sheet, int row, int column)
    {
        // The sheet's CSV is looked up in csv under the workbook's base name, a dash and the
        // sheet's name.
        const QString file = QDir(csv).filePath(QFileInfo(made.path).completeBaseName() + QLatin1Char('-') + sheet + QStringLiteral(".csv"));
        // Each CSV is parsed once and kept in sheets, so many lookups on one sheet read the file
        // only once.
        if (!sheets.contains(file))
            sheets.insert(file, office::check::readCsv(file));
        const QList<QStringList>& rows = sheets[file];
        EXPECT_FALSE(rows.isEmpty()) << file.toStdString();
        // Rows and columns are 1-based; value() turns a cell past the end of the CSV into an empty
        // string instead of failing.
        return rows.value(row - 1).value(column - 1);
    }
    // A number of the CSV: the cells' French formats give it a decimal
    // comma.
    static double number(QString text)
    {
        bool ok = false;
        // "12,5" becomes "12.5" and parses as 12.5; text that is not a number gives NaN, which
        // equals no expected value, so the check fails.
        const double v = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? v : std::nan("");
    }

    QString csv;
    QMap<QString, QList<QStringList>> sheets;
};

} // namespace

TEST_F(WorkbooksLibreOfficeTest, TheFiveWorkbooksOpenWithTheirValues)
{
    // The stored name carries < and &, so every place it is written must keep them for the text to
    // read back as kStation.
    exec(QStringLiteral("UPDATE t_step SET s_nom = 'Nice <Est> & Co'"));
    globals().DoOpenOffice = true;
    yearMonth = std::make_pair(2024, 3);
    const Made march = make(bilanMensuelReport(kStep), QStringLiteral("Modele_bilan_mensuel_3.ods"));
    // January: no flow at A2 nor A5.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, finalite)"
                        " VALUES (102, '2024-01-15', '1552', 1700, '1', '1')"));
    // Set after the January measure was inserted, so the January workbook holds the 1700 checked
    // at A3_1552 moved 14 rows.
    yearMonth = std::make_pair(2024, 1);
    const Made january = make(bilanMensuelReport(kStep), QStringLiteral("Modele_bilan_mensuel_3.ods"));
    year = 2024;
    const Made annual = make(bilanAnnuelReport(kStep), QStringLiteral("Modele_bilan_annuel_4.ods"));
    const Made inter = make(bilanInterAnnuelReport(kStep), QStringLiteral("Modele_bilan_interannuel_1.ods"));
    const Made flux = make(bilanFluxAnnuelReport(kStep), QStringLiteral("Modele_bilan_Flux_annuel_1.ods"));
    const Made compliance = make(bilanConformiteReport(kStep), QStringLiteral("Modele_conformite_1.ods"));
    // All six paths go to one conversion, so the suite starts once for every sheet of every
    // workbook.
    const QStringList made = {march.path, january.path, annual.path, inter.path, flux.path, compliance.path};
    for (const QString& path : made)
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    // Set before the first at or cell call, which reads the converted files from this folder.
    csv = dir.filePath(QStringLiteral("csv"));
    office::OfficeOutcome ran = office::check::convertAll(made, office::check::csvEverySheet(), csv, profile);
    // ASSERT, so no lookup runs against CSV files that were never written.
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();

    // The monthly workbook.
    EXPECT_EQ(cell(march, march.layout.sheets[0], 1, 1), QStringLiteral("Département : 06"));
    EXPECT_EQ(at(march, QStringLiteral("Station")), kStation);
    EXPECT_EQ(at(march, QStringLiteral("Mois")), QStringLiteral("3/2024"));
    EXPECT_EQ(number(at(march, QStringLiteral("nb_de_jours"))), 31);
    EXPECT_EQ(number(at(march, QStringLiteral("A3_1552"))), 1500);
    EXPECT_EQ(number(at(march, QStringLiteral("A3_1552"), 1)), 1e-20);
    // An empty string is expected both for a blank cell and for one beyond the CSV's last row or
    // column, since cell returns empty in both cases.
    EXPECT_EQ(at(march, QStringLiteral("A3_1552"), 2), QString());
    EXPECT_EQ(at(march, QStringLiteral("A3_1350"), 1), QStringLiteral("<"));
    EXPECT_EQ(number(at(march, QStringLiteral("A3_1350"), 1, 1)), 0.5);
    EXPECT_EQ(number(at(march, QStringLiteral("A3_1314"), 0, 1)), 600);
    EXPECT_EQ(number(at(march, QStringLiteral("A3_1553"), 1)), 12.5);
    EXPECT_EQ(at(march, QStringLiteral("TITRE_PARAM1")), QStringLiteral("NO3-"));
    EXPECT_EQ(at(march, QStringLiteral("TITRE_PARAM2"), 1, 2), QStringLiteral("n/j"));
    EXPECT_EQ(at(march, QStringLiteral("A4_COMMENT"), 3), QStringLiteral("Orage & crue"));
    EXPECT_EQ(number(at(march, QStringLiteral("A2_1552"), 1)), 35);
    EXPECT_EQ(number(at(march, QStringLiteral("B1_1313"), 0, 1)), 96.8);
    EXPECT_EQ(at(march, QStringLiteral("B1_1313"), 1, 1), QString());
    EXPECT_EQ(number(at(march, QStringLiteral("CMAX_1314"))), 150);
    EXPECT_EQ(number(at(january, QStringLiteral("CMAX_1313"))), 35);
    EXPECT_EQ(number(at(january, QStringLiteral("A3_1552"), 14)), 1700);

    // The annual workbook.
    EXPECT_EQ(at(annual, QStringLiteral("Station")), kStation);
    EXPECT_EQ(number(at(annual, QStringLiteral("Annee"))), 2024);
    EXPECT_EQ(number(at(annual, QStringLiteral("Pluvio_c"), 6)), 12.5);
    EXPECT_EQ(number(at(annual, QStringLiteral("Pluvio_c"), 40)), 12.5);
    // January's flow counts in the year.
    EXPECT_EQ(number(at(annual, QStringLiteral("A3_1552"), 37)), 1200);
    EXPECT_EQ(number(at(annual, QStringLiteral("B1_1313"), 8, 2)), 2);
    EXPECT_EQ(number(at(annual, QStringLiteral("DEP_1314"), 2)), 60);
    EXPECT_EQ(at(annual, QStringLiteral("MAX_CP2")), QStringLiteral("Période 2 (de début Novembre à fin Février)"));
    EXPECT_EQ(number(at(annual, QStringLiteral("MAX_1313"), 2)), 35);
    EXPECT_EQ(number(at(annual, QStringLiteral("RHE_1314"), 1)), 300);
    EXPECT_EQ(at(annual, QStringLiteral("TITRE_PARAM1"), 1, 1), QStringLiteral("Conc.\nmg/L"));
    EXPECT_EQ(number(at(annual, QStringLiteral("IND_1313"), 4)), 12.5);
    EXPECT_EQ(number(at(annual, QStringLiteral("Epandage"))), 60);
    EXPECT_EQ(at(annual, QStringLiteral("Decharge")), QString());

    // The inter-annual workbook.
    EXPECT_EQ(number(at(inter, QStringLiteral("B1_ANNEE"))), 2020);
    EXPECT_EQ(number(at(inter, QStringLiteral("B1_ANNEE"), 4)), 2022);
    EXPECT_EQ(at(inter, QStringLiteral("B1_1313"), 4), QString());
    EXPECT_EQ(number(at(inter, QStringLiteral("B1_1313"), 9, 1)), 90);
    EXPECT_EQ(number(at(inter, QStringLiteral("B1_PARAM1"), 6)), 11);

    // The annual flux workbook.
    EXPECT_EQ(at(flux, QStringLiteral("Station")), kStation);
    EXPECT_EQ(number(at(flux, QStringLiteral("ANNEE"))), 2024);
    EXPECT_EQ(number(at(flux, QStringLiteral("DREF"))), 2500);
    EXPECT_EQ(number(at(flux, QStringLiteral("B1_1313"), 0, 1)), 320);
    EXPECT_EQ(number(at(flux, QStringLiteral("B1_1350"), 2, 2)), 85);

    // The compliance workbook: the fields at their anchors moved by the
    // shipped layouts.
    EXPECT_EQ(at(compliance, QStringLiteral("CNOMINALE")), QStringLiteral("720,5"));
    EXPECT_EQ(at(compliance, QStringLiteral("T1_1314"), 10), QStringLiteral("Non"));
    EXPECT_EQ(number(at(compliance, QStringLiteral("T1_1314"), 5)), 30);
    EXPECT_EQ(at(compliance, QStringLiteral("T2_MICROB"), 9), QStringLiteral("Non"));
    EXPECT_EQ(at(compliance, QStringLiteral("CAS_PART_2")), QStringLiteral("De début Novembre à fin Février"));
    EXPECT_EQ(number(at(compliance, QStringLiteral("T3_1314"), 2, 1)), 150);
    EXPECT_EQ(at(compliance, QStringLiteral("T3_1305"), 19), QStringLiteral("Inconnu"));
    EXPECT_EQ(at(compliance, QStringLiteral("T4_PARAM3")), QStringLiteral("NH4+"));
    EXPECT_EQ(at(compliance, QStringLiteral("T6_PARAM1"), 1), QStringLiteral("OUI"));
    EXPECT_EQ(number(at(compliance, QStringLiteral("PERCENT_DEBITS"))), 97);

    // Saved again by LibreOffice: what is hidden stays hidden, the headers
    // read as written.
    const QString resaved = dir.filePath(QStringLiteral("ods"));
    // The same workbooks converted again, this time to ods into their own folder, with the same
    // profile.
    ran = office::check::convertAll(made, QStringLiteral("ods"), resaved, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    // Each call opens a new OdsSpreadsheet on the resaved copy, found by the made file's name.
    const auto reopened = [&](const Made& m) { return std::make_unique<office::OdsSpreadsheet>(QDir(resaved).filePath(QFileInfo(m.path).fileName())); };
    // The column handed to isColumnHidden is the second member of the layout's position for the
    // name, plus dx.
    const auto column = [](const Made& m, const QString& name, int dx) { return m.layout.at(name).second + dx; };

    const auto m = reopened(march);
    // All seven sheets of March's workbook must stay visible, while January's has sheets 3 and 5
    // hidden.
    for (int sheet = 1; sheet <= 7; ++sheet)
        EXPECT_FALSE(m->isSheetHidden(sheet)) << sheet;
    for (int dx = 0; dx < 3; ++dx)
        EXPECT_TRUE(m->isColumnHidden(1, column(march, QStringLiteral("A3_PARAM3"), dx)));
    EXPECT_TRUE(m->isColumnHidden(6, column(march, QStringLiteral("B1_PARAM2"), 2)));
    EXPECT_FALSE(m->isColumnHidden(6, column(march, QStringLiteral("B1_PARAM2"), 1)));
    EXPECT_FALSE(m->isColumnHidden(1, column(march, QStringLiteral("A3_PARAM1"), 2)));

    const auto j = reopened(january);
    EXPECT_TRUE(j->isSheetHidden(3));
    EXPECT_TRUE(j->isSheetHidden(5));
    EXPECT_FALSE(j->isSheetHidden(1));

    const auto a = reopened(annual);
    EXPECT_TRUE(a->isColumnHidden(1, column(annual, QStringLiteral("B1_PARAM3"), 0)));
    EXPECT_TRUE(a->isColumnHidden(1, column(annual, QStringLiteral("B1_PARAM2"), 2)));
    EXPECT_FALSE(a->isColumnHidden(1, column(annual, QStringLiteral("B1_PARAM1"), 2)));

    const auto c = reopened(compliance);
    for (int sheet = 1; sheet <= 7; ++sheet)
        EXPECT_FALSE(c->isSheetHidden(sheet)) << sheet;
    const auto headers = c->headers();
    // ASSERT, so the loop below cannot pass by checking nothing.
    ASSERT_FALSE(headers.isEmpty());
    // Every header pair must read the department on the left and the plant's name, with its < and
    // &, on the right.
    for (const auto& [left, right] : headers) {
        EXPECT_EQ(left, QStringLiteral("Département : 06"));
        EXPECT_EQ(right, kStation);
    }
}

// A limit never entered (NULL) is an empty cell of both workbooks, never a
// 0; a limit entered as 0 keeps its 0.
TEST_F(WorkbooksLibreOfficeTest, LimitsNeverEnteredAreEmptyCellsAndZerosEnteredStay)
{
    // BOD5's load limits were never entered; ammonium's yield limit was
    // entered as 0.
    exec(QStringLiteral("UPDATE t_oblig_l SET f_max_s = NULL, f_max_s_ex2 = NULL WHERE code_param = '1313'"));
    // Only the 1313 rows have their two load-limit columns set to NULL; every other limit keeps
    // its seeded value.
    globals().DoOpenOffice = true;
    yearMonth = std::make_pair(2024, 3);
    const Made march = make(bilanMensuelReport(kStep), QStringLiteral("Modele_bilan_mensuel_3.ods"));
    year = 2024;
    const Made annual = make(bilanAnnuelReport(kStep), QStringLiteral("Modele_bilan_annuel_4.ods"));

    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    csv = dir.filePath(QStringLiteral("csv"));
    // Only the two workbooks made here are converted.
    const office::OfficeOutcome ran =
        office::check::convertAll({march.path, annual.path}, office::check::csvEverySheet(), csv, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();

    // The month: concentration and yield limits written, the load limit
    // empty.
    EXPECT_EQ(number(at(march, QStringLiteral("CMAX_1313"))), 25);
    EXPECT_EQ(number(at(march, QStringLiteral("CMAX_1313"), 0, 1)), 80);
    EXPECT_EQ(at(march, QStringLiteral("CMAX_1313"), 0, 2), QString());
    // 1335's yield limit was entered as 0 and reads back as 0, not as an empty cell.
    EXPECT_EQ(number(at(march, QStringLiteral("CMAX_1335"), 0, 1)), 0);
    EXPECT_EQ(number(at(march, QStringLiteral("CMAX_1335"), 0, 2)), 8);

    // The year: the general row, the first period's row (general norms,
    // BOD5 having no first special case) and the second special case.
    for (int row = 0; row < 3; ++row) {
        // For each of rows 0 to 2, the named cell holds text while the cell two columns to the
        // right is empty.
        SCOPED_TRACE(row);
        EXPECT_FALSE(at(annual, QStringLiteral("MAX_1313"), row).isEmpty());
        EXPECT_EQ(at(annual, QStringLiteral("MAX_1313"), row, 2), QString());
    }
    // Row 2 still holds 70 one column to the right, so only the NULL column comes out empty.
    EXPECT_EQ(number(at(annual, QStringLiteral("MAX_1313"), 2, 1)), 70);
    EXPECT_EQ(number(at(annual, QStringLiteral("MAX_1335"), 0, 1)), 0);
    EXPECT_EQ(number(at(annual, QStringLiteral("MAX_1314"), 0, 2)), 300);
}
