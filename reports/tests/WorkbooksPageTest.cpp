// Offscreen: the five workbooks made from the reports tab as a user makes
// them, each button clicked, its period dialog answered, its offer to open
// the workbook declined; the button disabled meanwhile and enabled again.

#include "plant/ui/PeriodDialogs.h"
#include "reports/core/BilanAnnuel.h"
#include "reports/core/BilanConformite.h"
#include "reports/core/BilanFluxAnnuel.h"
#include "reports/core/BilanInterAnnuel.h"
#include "reports/core/BilanMensuel.h"
#include "reports/tests/PlantYear.h"
#include "reports/ui/PageEdition.h"
#include "shell/core/Globals.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/SmallDialogs.h"
#include "toolkit/ui/UpDown.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>

using namespace quendal;
using namespace quendal::reports;
using quendal::reportstest::kPlantYearStep;
using quendal::reportstest::PlantYearTest;
using quendal::testing::whenModal;

namespace {

// Fixture on top of the plant-year one: it points the five report builders at the real workbook
// builders and installs the test launcher. TearDown restores what SetUp changed, in reverse order,
// so later tests find the registry and launcher as they were.
class WorkbooksPageTest : public PlantYearTest {
protected:
    void SetUp() override
    {
        PlantYearTest::SetUp();
        // The builder registry is shared, so a copy is kept before its five entries are
        // overwritten; TearDown assigns it back whole.
        saved = reportBuilders();
        reportBuilders()[Report::BilanMensuel] = BilanMensuel;
        reportBuilders()[Report::BilanAnnuel] = BilanAnnuel;
        reportBuilders()[Report::BilanInterAnnuel] = BilanInterAnnuel;
        reportBuilders()[Report::BilanConformite] = BilanConformite;
        reportBuilders()[Report::BilanFluxAnnuel] = BilanFluxAnnuel;
        // Held as a member so the launcher scope lasts the whole test and ends only when TearDown
        // resets it.
        launcherScope = std::make_unique<DocumentLauncherScope>(launcher);
        globals().DoOpenOffice = true;
    }
    void TearDown() override
    {
        // The registry is restored before the scope is dropped and the base fixture torn down, the
        // reverse of SetUp's order.
        reportBuilders() = saved;
        launcherScope.reset();
        PlantYearTest::TearDown();
    }

    ReportBuilders saved;
    std::unique_ptr<DocumentLauncherScope> launcherScope;
};

} // namespace

// Each case clicks one button and lets the modal handler answer the period dialog. It then checks
// four things: the button state while the dialog was up, the state after the click, the prompts,
// and the file written under the plant's reports folder.
TEST_F(WorkbooksPageTest, TheFiveButtonsMakeTheirWorkbooks)
{
    TPageEdition page(nullptr, kPlantYearStep, QString(), true);
    // month chooses which period dialog the handler expects; output is the file name the run must
    // leave in the reports folder.
    struct Case {
        Report report;
        bool month;
        QString output;
    };
    const Case cases[] = {
        {Report::BilanMensuel, true, QStringLiteral("Bilan_Mensuel_060000000001_202403.ods")},
        {Report::BilanAnnuel, false, QStringLiteral("Bilan_Annuel_060000000001_2024.ods")},
        {Report::BilanInterAnnuel, false, QStringLiteral("Bilan_InterAnnuel_060000000001_20202024.ods")},
        {Report::BilanConformite, false, QStringLiteral("Bilan_Conformite_060000000001_2024.ods")},
        {Report::BilanFluxAnnuel, false, QStringLiteral("Bilan_Flux_Annel_060000000001_2024.ods")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.output.toStdString());
        QPushButton* button = page.button(k.report);
        // A disabled button ignores clicks, so the case stops here rather than report misleading
        // results further down.
        ASSERT_TRUE(button->isEnabled());
        bool disabled = false;
        // The handler runs while the dialog is open, inside the click below, so the state it
        // records is the one the button has during the run.
        whenModal([&](QDialog* dialog) {
            disabled = !button->isEnabled();
            if (k.month) {
                // The casts assume the monthly report opens the year-and-month dialog and the
                // other four the year-only dialog.
                auto* d = static_cast<TFicheSaisieAnneeMois*>(dialog);
                d->UpDownAnnee->SetPosition(2024);
                // Index 2 is the third month, which gives the 202403 in the expected monthly file
                // name.
                d->Mois->setCurrentIndex(2);
                d->BoutonOk->click();
            } else {
                auto* d = static_cast<TFicheSaisieAnnee*>(dialog);
                d->UpDownAnnee->SetPosition(2024);
                d->BoutonOk->click();
            }
        });
        // Each case starts from an empty prompt log, with a refusal queued for the offer to open
        // the workbook.
        prompts.clear();
        prompts.replyConfirm(false);
        button->click();
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(button->isEnabled());
        // No warning, and exactly one question: the offer to open the workbook, refused above.
        EXPECT_EQ(prompts.messages(), QStringList());
        EXPECT_EQ(prompts.questions().size(), 1);
        EXPECT_TRUE(QFileInfo::exists(reports() + kPlantYearStep + QLatin1Char('/') + k.output));
    }
    // Declined: nothing opened.
    EXPECT_TRUE(launcher.opened.isEmpty());
}

int main(int argc, char** argv)
{
    // The application object must exist before any widget is built by the tests.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
