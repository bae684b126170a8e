// The plant card opened on its points tab, offscreen, over a database
// fixture: administrator mode, an empty window registry and the card's
// recalculation hooks set aside for each test.

#pragma once

#include "entry/ui/PointWindows.h"
#include "plant/core/CardState.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/PagePointMesure.h"
#include "plant/ui/Station.h"

#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace quendal::entrytest {

// Double-clicks a row of a grid: the row becomes current, the grid reports
// the double click.
inline void doubleClickRow(TEnhancedDBGrid* grid, int row)
{
    const int column = grid->VisibleColumns().value(0, 0);
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    emit grid->doubleClicked(index);
}

// The rows of a column of a dataset.
inline QStringList column(db::Dataset* data, const QString& field)
{
    QStringList out;
    for (int row = 0; row < data->rowCount(); ++row)
        out.append(db::toText(data->value(row, field)));
    return out;
}

// Administrator mode, no window registered, the card's recalculation hooks
// kept in `saved` and emptied; and back.
inline void enterPointTab(plant::CardComputations& saved)
{
    globals().AdministratorMode = true;
    globals()._Admin = true;
    globals()._Admin2 = true;
    cardWindows() = CardWindowRegistry{};
    saved = plant::cardComputations();
    plant::cardComputations() = plant::CardComputations{};
}

inline void leavePointTab(const plant::CardComputations& saved)
{
    plant::cardComputations() = saved;
    cardWindows() = CardWindowRegistry{};
}

template <typename DbTest>
class PointTabTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        enterPointTab(savedComputations);
    }
    void TearDown() override
    {
        leavePointTab(savedComputations);
        DbTest::TearDown();
    }
    // The card of P1 on its points tab, with the point windows the program
    // registers and whatever `registerMore` adds.
    std::unique_ptr<TFicheStation> openCard(const std::function<void()>& registerMore = {})
    {
        cardWindows().pages[plant::PagePointMesure] = makePagePointMesure;
        registerPointWindows();
        if (registerMore)
            registerMore();
        auto card = std::make_unique<TFicheStation>(nullptr, QStringLiteral("P1"), 0, plant::CardEdition{true, false});
        card->show();
        card->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(card.get()));
        QTest::keyClick(card.get(), Qt::Key_F3);
        return card;
    }
    static TPagePointMesure* pageOf(TFicheStation& card)
    {
        return static_cast<TPagePointMesure*>(card.page(plant::PagePointMesure));
    }
    static void selectPoint(TPagePointMesure* page, int codePtm)
    {
        ASSERT_TRUE(page->RequetePointMesure->locate({QStringLiteral("CODE_PTM")}, {codePtm}));
    }
    // The points the tab lists, as "code label", sorted.
    static QStringList listedCodes(TPagePointMesure* page)
    {
        QStringList codes;
        for (const plant::ListedPoint& p : page->listedPoints())
            codes.append(QStringLiteral("%1 %2").arg(p.pmoCode, p.libelle));
        codes.sort();
        return codes;
    }

    plant::CardComputations savedComputations;
};

} // namespace quendal::entrytest
