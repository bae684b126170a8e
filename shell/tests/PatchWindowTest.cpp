/*
 * Drives the patch window over a real test database. The schema is created and a version is
 * written into BASE_STATUT. A version chain, either the real one or one with a scripted fill, then
 * runs inside the window while the tests check its widgets, its log, its refusal to close mid-run
 * and the result it reports. main creates the QApplication these widgets and the clipboard need.
 */
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Patches.h"
#include "shell/schema/VersionChain.h"
#include "shell/ui/Patch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quendal;

namespace {

class PatchWindowTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The scope is held by pointer so TearDown can end it before the database is torn down.
        scope = std::make_unique<ui::PromptsScope>(prompts);
        ASSERT_TRUE(schema::RunBaseSchemaScript(conn()).ok());
    }
    void TearDown() override
    {
        scope.reset();
        DatabaseTest::TearDown();
    }
    void setVersion(int n)
    {
        // Inserts rows with IDs 1 through n, each carrying versionOf(i); setVersion(20) writes 20
        // rows.
        for (int i = 1; i <= n; ++i)
            conn().exec(QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION) VALUES (:ID,:V)"),
                        {{"ID", i}, {"V", schema::versionOf(i)}});
    }

    ui::ScriptedPrompts prompts;
    std::unique_ptr<ui::PromptsScope> scope;
};

TEST_F(PatchWindowTest, ShowsTheRunAndCanBeClosedAtItsEnd)
{
    setVersion(20);
    schema::VersionChain chain(conn());
    // Passing false gives the title Quendal 5 checked below, while true gives Vantorel 5 in the
    // next test.
    TFichePatch window(chain, false);
    EXPECT_EQ(window.size(), QSize(496, 366));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.BoutonFermer->isEnabled());
    EXPECT_FALSE(window.BoutonCopier->isEnabled());
    EXPECT_EQ(window.BoutonFermer->text(), QStringLiteral("Fermer"));
    EXPECT_EQ(window.BoutonCopier->text(), QStringLiteral("Copier"));
    EXPECT_EQ(window.GroupeDetail->title(), QStringLiteral(" Détails "));
    EXPECT_TRUE(window.Details->isReadOnly());
    EXPECT_EQ(window.TimerPatch->interval(), 1000);

    window.show();
    // Before the run, the window does not close either.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    // QTRY_VERIFY_WITH_TIMEOUT keeps processing events until the window reports it finished or 20
    // s pass.
    QTRY_VERIFY_WITH_TIMEOUT(window.isFinished(), 20000);
    EXPECT_TRUE(window.GetState());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quendal 5"));
    EXPECT_TRUE(window.BoutonFermer->isEnabled());
    EXPECT_TRUE(window.BoutonCopier->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    // The label shows only the last step. Details logs all eight steps, from 1.0.19 to 1.0.20 up
    // to 1.0.26 to 1.0.27, followed by the success line.
    EXPECT_EQ(window.LabelInformation->text(), QStringLiteral("Passage de la version 1.0.26 à la version 1.0.27"));
    EXPECT_EQ(window.BarreProgression->value(), window.BarreProgression->maximum());

    const QStringList lines = window.Details->toPlainText().split('\n');
    EXPECT_EQ(lines.first(), QStringLiteral("Passage de la version 1.0.19 à la version 1.0.20"));
    EXPECT_EQ(lines.filter(QStringLiteral("Passage de la version")).size(), 8);
    EXPECT_EQ(lines.last(), QStringLiteral("Mise à jour terminée avec succès"));

    window.BoutonCopier->click();
    // Copier puts the whole log text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), window.Details->toPlainText());

    QSignalSpy rejected(&window, &QDialog::rejected);
    window.BoutonFermer->click();
    // Fermer closes the window by rejecting the dialog, once the run is over.
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(schema::VersionChain::readVersion(conn()), schema::kCurrentVersion);
}

TEST_F(PatchWindowTest, CannotBeClosedWhileTheChainRuns)
{
    // The first fill stands for a long patch: while it runs, the window
    // refuses to close and its buttons stay disabled.
    TFichePatch* window = nullptr;
    bool fermerEnabled = true, visibleAfterClose = false, visibleAfterEscape = false;
    // The chain calls this fill during the run. It records the window's state at that moment and
    // returns false, which the window reports as a failed update.
    schema::VersionChain chain(conn(), [&](schema::PatchContext& ctx) {
        ctx.StartPatch(1, QStringLiteral("0.0.0"), QStringLiteral("1.0.0"));
        fermerEnabled = window->BoutonFermer->isEnabled();
        window->close();
        visibleAfterClose = window->isVisible();
        QTest::keyClick(window, Qt::Key_Escape);
        visibleAfterEscape = window->isVisible();
        ctx.EndPatch(false, QStringLiteral("0.0.0"), QStringLiteral("1.0.0"));
        return false;
    });
    // The fill dereferences window, so the pointer is set right after construction and before
    // show().
    TFichePatch w(chain, true);
    window = &w;
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.isFinished(), 10000);
    EXPECT_FALSE(fermerEnabled);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(visibleAfterEscape);
    // A failed patch gives GetState false, an error line naming both versions, and no success
    // line.
    EXPECT_FALSE(w.GetState());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vantorel 5"));
    EXPECT_TRUE(w.Details->toPlainText().contains(
        QStringLiteral("Une erreur est survenue pendant le passage de la version 0.0.0 à la version 1.0.0")));
    EXPECT_FALSE(w.Details->toPlainText().contains(QStringLiteral("Mise à jour terminée avec succès")));
    // Once the chain has ended, the window closes.
    w.close();
    EXPECT_FALSE(w.isVisible());
}

} // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget or the clipboard is used, so it is created
    // before the tests run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
