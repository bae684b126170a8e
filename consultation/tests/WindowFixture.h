#pragma once

// What the consultation window tests share over their database fixture:
// administrator mode with both rights, the window's tab registry emptied
// around each test (a test registers the tabs it shows), and the window on
// plant P1 shown and active.

#include "consultation/tests/ConsultationDbTest.h"
#include "consultation/ui/ConsultationAnalyse.h"
#include "shell/core/Globals.h"

#include <QTest>

#include <memory>

namespace quendal::consultationtest {

// No tab registered beyond the window's own.
inline void clearConsultationTabs()
{
    consultationTabs() = ConsultationTabRegistry{};
}

template <class DbFixture>
class WindowFixture : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        setAdministrator(true);
        clearConsultationTabs();
    }
    void TearDown() override
    {
        clearConsultationTabs();
        DbFixture::TearDown();
    }

    // Administrator mode and both administrator rights, on or off.
    static void setAdministrator(bool on)
    {
        globals().AdministratorMode = on;
        globals()._Admin = on;
        globals()._Admin2 = on;
    }

    // The window on P1 for `annee`, today being 31 March 2025, shown and
    // active.
    static std::unique_ptr<TFicheConsultationAnalyse> openWindow(bool mainEdition = true,
                                                                 const QString& annee = QStringLiteral("2024"))
    {
        auto w = std::make_unique<TFicheConsultationAnalyse>(nullptr, QStringLiteral("P1"), annee, kToday,
                                                             mainEdition);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
};

} // namespace quendal::consultationtest
