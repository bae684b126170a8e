// The plant card on the smallest screen the program runs on, 1280 x 1024
// (offscreen): every tab's caption can be read, the last one included.

#include "plant/tests/PlantDbTest.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/Station.h"

#include "shell/core/Globals.h"
#include "shell/ui/WindowRegistry.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdlib>

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

namespace {

class CardScreenTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('P1', 'Louis Fargue', '00000')"));
        globals().AdministratorMode = true;
        globals()._Admin = true;
        globals()._Admin2 = true;
        cardWindows() = CardWindowRegistry{};
        // Every tab of the card, as the program registers them.
        for (int index = PageGeneral + 1; index < PageCount; ++index)
            cardWindows().pages[index] = [](TFicheStation& card) { return new CardPage(card); };
    }
    void TearDown() override
    {
        cardWindows() = CardWindowRegistry{};
        PlantDbTest::TearDown();
    }
};

} // namespace

TEST_F(CardScreenTest, EveryTabCanBeReadAt1280By1024)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
    struct Case {
        const char* what;
        CardEdition edition;
        int tabs;
        const char* last;
    };
    const Case cases[] = {
        {"main edition", CardEdition{true, false}, 7, "Saisie des mesures (F7)"},
        {"main edition with S6", CardEdition{true, true}, 8, "Indicateurs S6 (F8)"},
        {"sibling edition", CardEdition{false, false}, 8, "Saisie ctrles inopinés (F8)"},
    };
    for (const Case& c : cases) {
        TFicheStation card(nullptr, QStringLiteral("P1"), 0, c.edition);
        card.show();
        QTabBar* bar = card.Classeur->tabBar();
        ASSERT_EQ(bar->count(), c.tabs) << c.what;
        const int last = bar->count() - 1;
        EXPECT_EQ(bar->tabText(last), QString::fromUtf8(c.last)) << c.what;
        EXPECT_EQ(bar->elideMode(), Qt::ElideNone) << c.what;
        // The card stays on the screen.
        EXPECT_LE(card.frameGeometry().width(), 1280) << c.what;
        EXPECT_EQ(card.height(), 718) << c.what;
        // The last tab, once chosen, is shown whole in the tab bar.
        card.Classeur->setCurrentIndex(last);
        QApplication::processEvents();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(last))) << c.what << ": tab " << bar->tabRect(last).x() << "+"
                                                               << bar->tabRect(last).width() << " in a bar of "
                                                               << bar->width();
        EXPECT_GE(bar->tabRect(last).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(last))) << c.what;
    }
    // The main edition's tabs all show at once, without scrolling.
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    QApplication::processEvents();
    QTabBar* bar = card.Classeur->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
}

int main(int argc, char** argv)
{
    // The offscreen platform with one screen of 1280 x 1024.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly))
        return EXIT_FAILURE;
    f.write(R"({"screens":[{"name":"ecran","x":0,"y":0,"width":1280,"height":1024,"logicalDpi":96,)"
            R"("logicalBaseDpi":96,"dpr":1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
