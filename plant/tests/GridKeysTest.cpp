// The keys the card's grids share.

#include "plant/ui/GridKeys.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quendal;

// Each case sets the Add and Delete buttons' enabled and visible flags, presses one key and counts
// what ran. Enter and keypad Enter run the double-click action even with both buttons off. Insert
// and Delete click their button only when it is both enabled and visible, yet report the key as
// taken either way. Only the unlisted key comes back untaken.
TEST(GridKeysTest, EachKeyRunsItsActionOnlyWhenItsButtonIsOffered)
{
    struct Case {
        const char* name;
        int key;
        bool addEnabled, addVisible, removeEnabled, removeVisible;
        bool taken;
        int doubleClicks, adds, removes;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, true, true, true, true, true, 1, 0, 0},
        {"keypad Enter", Qt::Key_Enter, false, false, false, false, true, 1, 0, 0},
        {"Insert", Qt::Key_Insert, true, true, true, true, true, 0, 1, 0},
        {"Insert, Add disabled", Qt::Key_Insert, false, true, true, true, true, 0, 0, 0},
        {"Insert, Add hidden", Qt::Key_Insert, true, false, true, true, true, 0, 0, 0},
        {"Delete", Qt::Key_Delete, true, true, true, true, true, 0, 0, 1},
        {"Delete, Delete disabled", Qt::Key_Delete, true, true, false, true, true, 0, 0, 0},
        {"Delete, Delete hidden", Qt::Key_Delete, true, true, true, false, true, 0, 0, 0},
        {"another key", Qt::Key_A, true, true, true, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QWidget form;
        QPushButton add(&form), remove(&form);
        // The form is shown so that each button's own visible flag decides whether it is visible;
        // under a hidden parent both buttons would read as hidden in every case.
        form.show();
        add.setEnabled(c.addEnabled);
        add.setVisible(c.addVisible);
        remove.setEnabled(c.removeEnabled);
        remove.setVisible(c.removeVisible);
        int doubleClicks = 0, adds = 0, removes = 0;
        // Counting clicked() shows that the action runs through the button's click, not only
        // through the return value.
        QObject::connect(&add, &QPushButton::clicked, [&] { ++adds; });
        QObject::connect(&remove, &QPushButton::clicked, [&] { ++removes; });
        EXPECT_EQ(GridKeyDown(c.key, [&] { ++doubleClicks; }, &add, &remove), c.taken) << c.name;
        EXPECT_EQ(doubleClicks, c.doubleClicks) << c.name;
        EXPECT_EQ(adds, c.adds) << c.name;
        EXPECT_EQ(removes, c.removes) << c.name;
    }
}
