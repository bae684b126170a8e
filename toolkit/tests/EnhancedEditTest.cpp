/*
 * Checks TEnhancedEdit, a line edit that filters keys by kind (text, integer, decimal), reads its
 * text as numbers without throwing, reformats numbers in French when the user leaves it and
 * refuses values at or above a maximum with a warning. enter and leave from the test support play
 * the user entering and leaving the field, so the formatting and checks done at those moments run;
 * scripted prompts collect the warnings. Further tests cover the focus colour and its parsing, the
 * mouse wheel passed on as arrow keys, and Return and Escape reaching the dialog that holds the
 * field.
 */
#include "toolkit/ui/EnhancedEdit.h"

#include "WidgetTestSupport.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using quendal::testing::enter;
using quendal::testing::leave;

namespace {

QString nb(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(EnhancedEdit, StartsAsAPlainTextField)
{
    TEnhancedEdit e;
    EXPECT_EQ(e.EditType(), EtString);
    EXPECT_EQ(e.EditAllowedChar(), AcAll);
    EXPECT_FALSE(e.EditAllowNegative());
    EXPECT_TRUE(e.EditUseColorEnter());
    EXPECT_TRUE(e.EditExitEvent());
    EXPECT_FALSE(e.EditAllowNull());
    // A maximum of 0 means no limit: ExitFormatting accepts 1234567 with maximum 0.
    EXPECT_EQ(e.EditMaxValue(), 0);
    EXPECT_EQ(e.EditPrecision(), 0);
    EXPECT_TRUE(e.EditAlignment() & Qt::AlignLeft);
}

TEST(EnhancedEdit, KeyFilterPerKind)
{
    struct Case {
        TEditType type;
        TAllowedChar allowed;
        bool negative;
        const char* other;
        QString initial;
        bool selectAll;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        // decimal kind: a point or a comma becomes the French comma, once
        {EtFloat, AcAll, false, "", "12", false, ".5", "12,5"},
        {EtFloat, AcAll, false, "", "12,5", false, ",", "12,5"},
        {EtFloat, AcAll, false, "", "12,5", true, ",", ","}, // replaces the selection holding it
        {EtFloat, AcAll, false, "", "", false, "1e+3", "1e+3"},
        {EtFloat, AcAll, false, "", "", false, "-1a", "1"},
        {EtFloat, AcAll, true, "", "", false, "-1", "-1"},
        {EtFloat, AcAll, false, "/", "", false, "1/2", "1/2"},
        // integer kind: digits, and the minus sign when allowed; no other character
        {EtInteger, AcAll, false, "/", "", false, "-1,2/3", "123"},
        {EtInteger, AcAll, true, "", "", false, "-12", "-12"},
        // text kinds
        {EtString, AcChar, false, "-", "", false, "ab1-é", "ab-"},
        {EtString, AcAlpha, false, "", "", false, "a1_é", "a1"},
        {EtString, AcAll, false, "", "", false, "é 1_", "é 1_"},
    };
    // Each case starts from a fresh field with the cursor at the end, or with everything selected,
    // before typing.
    for (const Case& c : cases) {
        TEnhancedEdit e;
        e.SetEditType(c.type);
        e.SetEditAllowedChar(c.allowed);
        e.SetEditAllowNegative(c.negative);
        e.SetEditOtherCaracter(QString::fromLatin1(c.other));
        e.setText(c.initial);
        if (c.selectAll)
            e.selectAll();
        else
            e.end(false);
        // Typed key by key, so each character goes through the filter: "-1a" without negatives
        // gives "1".
        quendal::testing::typeText(&e, c.typed);
        EXPECT_EQ(e.text(), c.expected) << c.type << " " << c.initial.toStdString() << " + "
                                        << c.typed.toStdString();
    }
}

TEST(EnhancedEdit, AccessorsNeverRaise)
{
    struct Case {
        QString text;
        bool isNull;
        qint64 integer;
        double decimal;
    };
    // Only a null QString counts as null, not a space. Text with a space, letters or too many
    // digits reads as integer 0; the decimal reading accepts a point or a comma and the thousands
    // space, and reads twenty nines as 1e20.
    const Case cases[] = {
        {QString(), true, 0, 0},
        {QStringLiteral(" "), false, 0, 0},
        {nb(u"1\u00A0234,5"), false, 0, 1234.5},
        {QStringLiteral("1234.5"), false, 0, 1234.5}, // pasted with a point
        {nb(u"1\u00A0234"), false, 1234, 1234},
        {QStringLiteral("abc"), false, 0, 0},
        {QStringLiteral("99999999999999999999"), false, 0, 1e20},
    };
    for (const Case& c : cases) {
        TEnhancedEdit e;
        e.setText(c.text);
        EXPECT_EQ(e.IsNullT(), c.isNull) << c.text.toStdString();
        EXPECT_EQ(e.IntegerOf(), c.integer) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(e.FloatOf(), c.decimal) << c.text.toStdString();
    }
}

TEST(EnhancedEdit, ExitFormatting)
{
    struct Case {
        TEditType type;
        int precision;
        bool allowNull;
        bool exitEvent;
        qint64 maximum;
        QString before; // text when the user enters the field
        QString typed;  // text when the user leaves it
        QString expected;
        bool refused;
    };
    // Integer with maximum 100: 150 and 100 are both refused and the text goes back to its value
    // on entering, 20, so the maximum is exclusive. Empty numbers become "0" or "0,00" unless null
    // is allowed, and 99,94 at one decimal is rounded to 99,9 and accepted.
    const Case cases[] = {
        {EtString, 0, false, true, 0, "", "  ab c ", "ab c", false},
        {EtInteger, 0, false, true, 100, "20", "99", "99", false},
        {EtInteger, 0, false, true, 100, "20", "150", "20", true},
        {EtInteger, 0, false, true, 100, "20", "100", "20", true},
        {EtInteger, 0, false, true, 0, "", "1234567", nb(u"1\u00A0234\u00A0567"), false},
        {EtInteger, 0, false, true, 0, "", "", "0", false},
        {EtInteger, 0, true, true, 0, "", "", "", false},
        {EtFloat, 2, false, true, 0, "", "", "0,00", false},
        {EtFloat, 2, true, true, 0, "", "", "", false},
        {EtFloat, 2, false, true, 0, "", "1234567,5", nb(u"1\u00A0234\u00A0567,50"), false},
        {EtFloat, 2, false, true, 0, "", "1234.5", nb(u"1\u00A0234,50"), false}, // pasted point
        {EtFloat, 1, false, true, 100, "5,5", "100", "5,5", true},
        {EtFloat, 1, false, true, 100, "5,5", "99,94", "99,9", false},
        {EtFloat, 2, false, false, 100, "", "150", "150,00", false}, // no exit checks: only reformatted
        {EtFloat, 2, false, false, 0, "", "", "", false},
        {EtString, 0, false, false, 0, "", " a ", " a ", false},
    };
    // Fresh prompts for each case, so the warning count belongs to that case only.
    for (const Case& c : cases) {
        ui::ScriptedPrompts prompts;
        ui::PromptsScope scope(prompts);
        TEnhancedEdit e;
        e.SetEditType(c.type);
        e.SetEditPrecision(c.precision);
        e.SetEditAllowNull(c.allowNull);
        e.SetEditExitEvent(c.exitEvent);
        e.SetEditMaxValue(c.maximum);
        e.setText(c.before);
        enter(&e);
        // The text set between enter and leave plays what the user typed.
        e.setText(c.typed);
        leave(&e);
        EXPECT_EQ(e.text(), c.expected) << c.type << " " << c.typed.toStdString();
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), c.refused ? 1 : 0) << c.typed.toStdString();
    }
}

TEST(EnhancedEdit, RefusalNamesTheMaximumAndTheExitHandlerSeesTheRefusedValueGone)
{
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    TEnhancedEdit e;
    e.SetEditType(EtInteger);
    e.SetEditMaxValue(1000);
    QString seenOnExit;
    // Records the field's text at the moment exited is emitted.
    QObject::connect(&e, &TEnhancedEdit::exited, [&] { seenOnExit = e.text(); });
    e.setText(QStringLiteral("12"));
    enter(&e);
    e.setText(QStringLiteral("5000"));
    leave(&e);
    // The refused 5000 is already replaced by 12 when exited fires.
    EXPECT_EQ(seenOnExit, QStringLiteral("12"));
    // The warning writes the maximum with a non-breaking thousands space.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{nb(u"La valeur doit être inférieure à 1\u00A0000.")});
}

TEST(EnhancedEdit, NumbersAreEditedBareAndTheChangeEventIsQuiet)
{
    TEnhancedEdit e;
    e.SetEditType(EtFloat);
    e.SetEditPrecision(2);
    e.setText(nb(u"1\u00A0234,50"));
    int changes = 0;
    QObject::connect(&e, &QLineEdit::textChanged, [&] { ++changes; });
    enter(&e);
    // Entering drops the thousands separator for editing, and leaving puts it back.
    EXPECT_EQ(e.text(), QStringLiteral("1234,50"));
    leave(&e);
    EXPECT_EQ(e.text(), nb(u"1\u00A0234,50"));
    // Neither reformatting emits textChanged.
    EXPECT_EQ(changes, 0);

    e.setReadOnly(true);
    e.setText(QStringLiteral("1 234,5"));
    enter(&e);
    leave(&e);
    EXPECT_EQ(e.text(), QStringLiteral("1 234,5")); // read-only: left alone
}

TEST(EnhancedEdit, FocusColour)
{
    struct Case {
        const char* text;
        std::optional<QColor> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"255", QColor(255, 0, 0)},
        {"$FF0000", QColor(0, 0, 255)}, // $00BBGGRR
        {"0x00FFFF", QColor(255, 255, 0)},
        {"$80000005", std::nullopt}, // a system colour
        {"jaune", std::nullopt},
    };
    // Accepts a decimal number or a "$" or "0x" hex value read in BGR order, so 255 is red and
    // $FF0000 blue; anything else gives no colour.
    for (const Case& c : cases)
        EXPECT_EQ(parseFocusColour(QString::fromLatin1(c.text)), c.expected) << c.text;

    TEnhancedEdit e;
    const QColor window = e.windowColour();
    enter(&e);
    EXPECT_EQ(e.Color(), QColor(Qt::cyan)); // nothing configured: aqua
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(Qt::cyan));
    leave(&e);
    // Leaving restores the window colour read before entering.
    EXPECT_EQ(e.Color(), window);

    // A field the form coloured keeps its colour.
    e.SetColor(Qt::yellow);
    enter(&e);
    EXPECT_EQ(e.Color(), QColor(Qt::yellow));
    leave(&e);
    EXPECT_EQ(e.Color(), QColor(Qt::yellow));

    // A colour changed by the form while the field has the focus stays.
    TEnhancedEdit f;
    enter(&f);
    f.SetColor(Qt::red);
    leave(&f);
    EXPECT_EQ(f.Color(), QColor(Qt::red));

    // Disabled, a field looks like every other disabled field, also one that
    // had the focus or a colour of its own.
    const QColor disabled = QApplication::palette(&f).color(QPalette::Disabled, QPalette::Base);
    ASSERT_NE(disabled, QColor(Qt::red));
    for (TEnhancedEdit* field : {&e, &f}) {
        field->setEnabled(false);
        EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Base), disabled);
        field->setEnabled(true);
    }
    // Re-enabled, f's active background is still red.
    EXPECT_EQ(f.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::red));
}

TEST(EnhancedEdit, WheelTurnsIntoArrowKeys)
{
    TEnhancedEdit e;
    QList<int> keys;
    // The key arrives by reference, so the handler could change it.
    e.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { keys << key; };
    auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(5, 5), e.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&e, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
    };
    turn(-120); // towards the user
    turn(120);
    // A negative delta gives Down and a positive one Up, and each wheel event is accepted.
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Up}));
}

TEST(EnhancedEdit, EnterAndEscapeGoToTheForm)
{
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        QDialog dialog;
        auto* e = new TEnhancedEdit(&dialog);
        e->SetEditType(EtInteger);
        e->setText(QStringLiteral("12"));
        auto* ok = new QPushButton(QStringLiteral("&Ok"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(e);
        layout->addWidget(ok);
        dialog.show();
        // Return reaches the default Ok button and accepts the dialog; Escape rejects it.
        QTest::keyClick(e, Qt::Key(key));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(e->text(), QStringLiteral("12")); // nothing inserted
    }
}
