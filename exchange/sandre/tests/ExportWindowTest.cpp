// The export window offscreen: its state at opening, the period and type
// controls, "Tous" and "Aucun", a refusal that keeps it open, and one run.

#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include "exchange/sandre/tests/XmlReadBack.h"
#include "exchange/sandre/ui/Exportation.h"
#include "platform/db/Query.h"
#include "shell/core/Services.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/UpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace quendal;
using namespace quendal::sandretest;

namespace {

// Each test opens its windows over the golden fixture's plants, so the codes and counts the tests
// expect, such as the four listed plants, come from that fixture.
class ExportWindowTest : public SandreDbTest {
protected:
    void SetUp() override
    {
        // The base class's setup runs before the fixture is loaded, so each test starts from the
        // fixture's rows alone.
        SandreDbTest::SetUp();
        loadGoldenFixture();
    }
    // Maps each selected grid row to the S_ID of that row in the window's query, in the order
    // SelectedRows gives them.
    static QStringList selectedCodes(TFicheExportation& w)
    {
        QStringList codes;
        for (int row : w.GrilleStep->SelectedRows())
            codes << w.LaRequete->value(row, QStringLiteral("S_ID")).toString();
        return codes;
    }
    // A click on a box's label, as a user clicks it.
    static void click(QAbstractButton* box)
    {
        // QTest::mouseClick with no point clicks the widget's centre; this one lands 6 pixels in
        // from the left edge, at half the height, e.g. (6, 10) on a box 20 pixels high.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // Every row the query holds, in the query's current order, whether selected or not; the sort
    // test reads the order from here.
    static QStringList listed(TFicheExportation& w)
    {
        QStringList codes;
        for (int row = 0; row < w.LaRequete->rowCount(); ++row)
            codes << w.LaRequete->value(row, QStringLiteral("S_ID")).toString();
        return codes;
    }
};

} // namespace

TEST_F(ExportWindowTest, StateAtOpening)
{
    // No plant code, and a day in March, which decides the default period.
    TFicheExportation w(nullptr, QString(), QDate(2025, 3, 31));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Exportation au format SANDRE"));
    // Opened in March: the previous year, whole.
    EXPECT_EQ(w.CurrentYear->text(), QStringLiteral("2024"));
    EXPECT_EQ(w.UpDownYear->Position(), 2024);
    EXPECT_EQ(w.Mois->currentText(), QStringLiteral("Tous"));
    // "Tous" at index 0 and the twelve months after it, so index 2 is February.
    EXPECT_EQ(w.Mois->count(), 13);
    EXPECT_TRUE(w.PeriodeMoisAnnee->isChecked());
    EXPECT_TRUE(w.Mois->isEnabled());
    EXPECT_FALSE(w.DateDebut->isEnabled());
    EXPECT_EQ(w.DateDebut->date(), QDate(2024, 1, 1));
    EXPECT_EQ(w.DateFin->date(), QDate(2024, 12, 31));
    EXPECT_EQ(w.GetStartDate(), QDate(2024, 1, 1));
    EXPECT_EQ(w.GetEndDate(), QDate(2024, 12, 31));
    EXPECT_TRUE(w.ExpStep->isChecked());
    EXPECT_TRUE(w.F1a10->isChecked());
    EXPECT_FALSE(w.F11->isChecked());
    EXPECT_FALSE(w.ExpRes->isChecked());
    EXPECT_TRUE(w.Version3->isChecked());
    EXPECT_TRUE(w.Auteur->text().isEmpty());
    EXPECT_EQ(w.Auteur->maxLength(), 35);
    // The list by name, nothing selected, titled in French.
    EXPECT_EQ(listed(w), (QStringList{kPlantFargue, kPlantClos, kPlantNoCommune, kPlantEmpty}));
    EXPECT_TRUE(w.GrilleStep->SelectedRows().isEmpty());
    EXPECT_EQ(w.GrilleStep->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code Sandre"));
    EXPECT_EQ(w.GrilleStep->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom Station"));

    // Opened in April, on a plant: that year, that plant selected.
    TFicheExportation on(nullptr, kPlantClos, QDate(2025, 4, 1));
    EXPECT_EQ(on.UpDownYear->Position(), 2025);
    EXPECT_EQ(selectedCodes(on), QStringList{kPlantClos});
    // A code absent from the list selects no row.
    TFicheExportation unknown(nullptr, QStringLiteral("033"), QDate(2025, 4, 1));
    EXPECT_TRUE(unknown.GrilleStep->SelectedRows().isEmpty());
}

TEST_F(ExportWindowTest, PeriodControls)
{
    TFicheExportation w(nullptr, QString(), QDate(2025, 3, 31));
    w.show();
    // February with the year moved up to 2025 gives 28 days; moved back to 2024, a leap year, it
    // gives 29.
    w.Mois->setCurrentIndex(2); // Février
    QTest::mouseClick(w.UpDownYear->UpButton, Qt::LeftButton);
    EXPECT_EQ(w.UpDownYear->Position(), 2025);
    EXPECT_EQ(w.GetStartDate(), QDate(2025, 2, 1));
    EXPECT_EQ(w.GetEndDate(), QDate(2025, 2, 28));
    QTest::mouseClick(w.UpDownYear->DownButton, Qt::LeftButton);
    EXPECT_EQ(w.GetEndDate(), QDate(2024, 2, 29));
    // The date mode starts from the month shown; reversed dates are put right.
    click(w.PeriodeDate);
    EXPECT_TRUE(w.PeriodeDate->isChecked());
    EXPECT_FALSE(w.Mois->isEnabled());
    EXPECT_FALSE(w.UpDownYear->isEnabled());
    EXPECT_TRUE(w.DateDebut->isEnabled());
    // The date edits take the period the month controls showed, February 2024, not the whole year.
    EXPECT_EQ(w.DateDebut->date(), QDate(2024, 2, 1));
    EXPECT_EQ(w.DateFin->date(), QDate(2024, 2, 29));
    // Start after end: the getters return the two dates ordered, March 1 to March 31.
    w.DateDebut->setDate(QDate(2024, 3, 31));
    w.DateFin->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(w.GetStartDate(), QDate(2024, 3, 1));
    EXPECT_EQ(w.GetEndDate(), QDate(2024, 3, 31));
    click(w.PeriodeMoisAnnee);
    EXPECT_TRUE(w.Mois->isEnabled());
    EXPECT_FALSE(w.DateFin->isEnabled());
    // Back in month mode the period comes from the month and year again; the March dates typed in
    // the edits no longer count.
    EXPECT_EQ(w.GetStartDate(), QDate(2024, 2, 1));
}

TEST_F(ExportWindowTest, FinalityBoxes)
{
    TFicheExportation w(nullptr, QString(), QDate(2025, 3, 31));
    w.show();
    // The two finality boxes exclude each other, like radio buttons, yet unlike radio buttons both
    // may be left unchecked.
    click(w.F11);
    EXPECT_TRUE(w.F11->isChecked());
    EXPECT_FALSE(w.F1a10->isChecked());
    click(w.F1a10);
    EXPECT_TRUE(w.F1a10->isChecked());
    EXPECT_FALSE(w.F11->isChecked());
    click(w.F1a10); // unchecking one leaves the other unchecked
    EXPECT_FALSE(w.F1a10->isChecked());
    EXPECT_FALSE(w.F11->isChecked());
    click(w.F11);
    // Unchecking ExpStep disables both finality boxes and clears F11; checking it again enables
    // them but checks neither, not even F1a10, which was checked at opening.
    click(w.ExpStep);
    EXPECT_FALSE(w.ExpStep->isChecked());
    EXPECT_FALSE(w.F1a10->isEnabled());
    EXPECT_FALSE(w.F11->isEnabled());
    EXPECT_FALSE(w.F11->isChecked());
    click(w.ExpStep);
    EXPECT_TRUE(w.F1a10->isEnabled());
    EXPECT_TRUE(w.F11->isEnabled());
    EXPECT_FALSE(w.F1a10->isChecked());
    EXPECT_FALSE(w.F11->isChecked());
    // What the run is asked.
    click(w.ExpRes);
    click(w.Version4);
    const sandre::ExportRequest r = w.request();
    // "Stations" without a finality, beside "Systèmes de collecte": the
    // plants' micropollutant campaign.
    EXPECT_TRUE(r.choice.stations);
    EXPECT_TRUE(r.choice.typeChosen());
    EXPECT_TRUE(r.choice.exportsPlants());
    EXPECT_TRUE(r.choice.networks);
    EXPECT_EQ(r.choice.version, 4);
    EXPECT_EQ(r.choice.typeSuffix(), QStringLiteral("RSDE"));
    // The request holds all four listed plants although none is selected.
    EXPECT_EQ(r.plants.size(), 4);
}

TEST_F(ExportWindowTest, AllAndNone)
{
    TFicheExportation w(nullptr, QString(), QDate(2025, 3, 31));
    w.show();
    // The current row is moved off the first row so the test can see "Tous" and "Aucun" bring it
    // back to row 0.
    w.LaRequete->moveTo(2);
    QTest::mouseClick(w.BoutonTous, Qt::LeftButton);
    EXPECT_EQ(selectedCodes(w), (QStringList{kPlantFargue, kPlantClos, kPlantNoCommune, kPlantEmpty}));
    EXPECT_EQ(w.LaRequete->currentRow(), 0);
    // The request's selection is the row indices, 0 to 3 here, not the codes.
    EXPECT_EQ(w.request().selected, (QList<int>{0, 1, 2, 3}));
    w.LaRequete->moveTo(3);
    QTest::mouseClick(w.BoutonAucun, Qt::LeftButton);
    EXPECT_TRUE(selectedCodes(w).isEmpty());
    EXPECT_EQ(w.LaRequete->currentRow(), 0);
    // Sorted by a title click, the selection follows the rows.
    QTest::mouseClick(w.BoutonTous, Qt::LeftButton);
    // Emitted directly instead of clicked on the header; the list was already ordered by column 1,
    // the name, so the four codes come back in reverse order.
    emit w.GrilleStep->titleClicked(1);
    EXPECT_EQ(listed(w), (QStringList{kPlantEmpty, kPlantNoCommune, kPlantClos, kPlantFargue}));
}

TEST_F(ExportWindowTest, ARefusalKeepsTheWindowOpenAndARunClosesIt)
{
    TFicheExportation w(nullptr, QString(), QDate(2025, 3, 31));
    w.show();
    // With nothing selected, the export stops at a warning and the window stays shown and usable.
    QTest::mouseClick(w.ExportButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{QStringLiteral("Veuillez sélectionner au moins une station !")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());

    // Cleared so the next check sees only the messages of the run itself.
    prompts.clear();
    // With the month left at "Tous", year 2023 makes the period January 1 to December 31, 2023,
    // which appears in the file name below.
    w.UpDownYear->SetPosition(2023);
    click(w.ExpRes);
    click(w.Version4);
    quendal::testing::enter(w.Auteur);
    quendal::testing::typeText(w.Auteur, QStringLiteral("  Jeanne Martin  "));
    quendal::testing::leave(w.Auteur); // trimmed when left
    EXPECT_EQ(w.Auteur->text(), QStringLiteral("Jeanne Martin"));
    w.GrilleStep->selectRow(0);
    // selectRow makes row 0 current; SelectCurrentRow then marks that row as selected.
    w.GrilleStep->SelectCurrentRow();
    EXPECT_EQ(selectedCodes(w), QStringList{kPlantFargue});
    QTest::mouseClick(w.ExportButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Exportation correctement terminée.")});
    // A run that ends well accepts the dialog, which hides it and leaves it enabled again.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.Panel1->text().isEmpty());
    // The name is the export path, the SIRET, "-01012023-31122023-" (the period as ddMMyyyy), the
    // plant code, then "AS.xml".
    const QString xml = GetExportPath() + kGoldenSiret + QStringLiteral("-01012023-31122023-") + kPlantFargue
                        + QStringLiteral("AS.xml");
    const XmlReadBack doc(readBytes(xml));
    ASSERT_TRUE(doc.wellFormed()) << xml.toStdString();
    EXPECT_EQ(doc.values(QStringLiteral("//s:Scenario/s:VersionScenario")), QStringList{QStringLiteral("4")});
    // The name is stored as it was after leaving the field, without the spaces around it.
    EXPECT_EQ(doc.values(QStringLiteral("//s:Contact/s:NomContact")), QStringList{QStringLiteral("Jeanne Martin")});
    EXPECT_EQ(doc.count(QStringLiteral("//s:SystemeCollecte")), 1);
    EXPECT_EQ(launcher.opened.size(), 1);
}

int main(int argc, char** argv)
{
    // The windows are widgets, so a QApplication must exist before any test builds one.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
