/*
 * Sends Return key clicks to a shown dialog and checks where focus ends up and whether the default
 * OK button fires. Each test builds a fresh Form. Its constructor lays the widgets out, shows the
 * dialog and waits for it to become active; pressEnterIn then focuses one widget and sends Return
 * to it. The clicks counter rises on the button's clicked signal, so it shows whether a Return
 * reached the button instead of moving focus on.
 */
#include "toolkit/ui/EnterAsTab.h"

#include "platform/db/Dataset.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

// A form: two edits, the OK button, a third edit and a grid, in Tab order.
struct Form {
    QDialog dialog;
    TEnhancedEdit* first = new TEnhancedEdit(&dialog);
    TEnhancedEdit* second = new TEnhancedEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("&Ok"), &dialog);
    TEnhancedEdit* third = new TEnhancedEdit(&dialog);
    TEnhancedDBGrid* grid = new TEnhancedDBGrid(&dialog);
    // Parented to the dialog, so it lives as long as the form; the last test switches it off
    // through this pointer.
    TkEnterAsTab* enterAsTab = new TkEnterAsTab(&dialog);
    int clicks = 0;

    Form()
    {
        auto* layout = new QVBoxLayout(&dialog);
        // The layout repeats the declaration order, so the widgets appear top to bottom in the
        // order they were created above.
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second),
                           static_cast<QWidget*>(ok), static_cast<QWidget*>(third), static_cast<QWidget*>(grid)})
            layout->addWidget(w);
        // OK becomes the default button, so a Return that is let through to the dialog would click
        // it, and clicks would show it.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
        dialog.show();
        dialog.activateWindow();
        // Key clicks are sent only once the dialog is the active window, so that focus changes
        // take effect.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    void pressEnterIn(QWidget* w)
    {
        // Focus is set first so that the Return lands on w, whatever had focus before.
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w, Qt::Key_Return);
    }
};

} // namespace

TEST(EnterAsTab, EnterMovesToTheNextControlSkippingButtons)
{
    Form f;
    f.pressEnterIn(f.first);
    EXPECT_EQ(f.dialog.focusWidget(), f.second);
    f.pressEnterIn(f.second);
    EXPECT_EQ(f.dialog.focusWidget(), f.third); // past the OK button
    // No click and the dialog still visible: Return neither fired the default button nor closed
    // the dialog.
    EXPECT_EQ(f.clicks, 0);
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(EnterAsTab, EnterOnAButtonClicksIt)
{
    Form f;
    // Return on the focused button clicks it once instead of moving on.
    f.pressEnterIn(f.ok);
    EXPECT_EQ(f.clicks, 1);
}

TEST(EnterAsTab, AGridTaggedToKeepEnterKeepsIt)
{
    Form f;
    int gridEnters = 0;
    QObject::connect(f.grid, &TEnhancedDBGrid::enterPressed, [&] { ++gridEnters; });
    // With KeepEnterTag, Return is left to the grid, which emits enterPressed and keeps focus.
    SetTag(f.grid, KeepEnterTag);
    f.pressEnterIn(f.grid);
    EXPECT_EQ(f.dialog.focusWidget(), f.grid);
    EXPECT_EQ(gridEnters, 1);
    EXPECT_EQ(f.clicks, 0);
    EXPECT_TRUE(f.dialog.isVisible());

    // Untagged, Enter leaves the grid like any other control.
    SetTag(f.grid, 0);
    f.pressEnterIn(f.grid);
    EXPECT_NE(f.dialog.focusWidget(), f.grid);
}

TEST(EnterAsTab, SwitchedOffEnterIsTheFormsAgain)
{
    Form f;
    // With the behaviour off, Return in an edit reaches the dialog and fires the default OK
    // button.
    f.enterAsTab->SetEnterAsTab(false);
    f.pressEnterIn(f.first);
    EXPECT_EQ(f.clicks, 1); // the default button
}
