/*
 * Drives the TFicheFiltrerUni dialog on a real query. It checks the layout, how each row's widgets
 * follow the chosen field and operator, how values are cleaned when an edit is left, and what OK
 * produces. The fixture builds t_villes, opens kList and gives four fields display labels and
 * ACTIF an Oui;Non format. It also installs ScriptedPrompts through PromptsScope, so warnings are
 * recorded instead of shown. Each test builds the dialog from the field names, the query and a row
 * count, then works on its public per-row widget arrays; after OK it reads GetRealFilter,
 * GetNewWhere and GetNewParams.
 */
#include "toolkit/ui/FiltrerUni.h"

#include "WidgetTestSupport.h"
#include "platform/db/Query.h"
#include "platform/db/VirtualQuery.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using quendal::testing::enter;
using quendal::testing::leave;
using quendal::testing::whenModal;
using quendal::testsupport::DatabaseTest;

namespace {

const QString kList = QStringLiteral("SELECT NUMERO, NOM, DEP, POP, MAJ, ACTIF FROM T_VILLES ORDER BY NUMERO");

QStringList itemsOf(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// setCurrentIndex emits the combo box's index signals as a user's choice would, so the dialog
// updates the row's other widgets.
void choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

} // namespace

class FiltrerUniTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_villes"));
        // Here actif is a real boolean column, so the dialog offers boolean operators and texts
        // for ACTIF.
        conn().exec(QStringLiteral("CREATE TABLE t_villes (numero varchar(5), nom varchar(50), dep varchar(3), "
                                   "pop integer, maj timestamp, actif boolean)"));
        conn().exec(QString::fromUtf8("INSERT INTO t_villes VALUES "
                                      "('75056', 'Paris', '75', 2100000, '2024-01-15', true),"
                                      "('27229', 'Évreux', '27', 47000, '2023-12-31', false),"
                                      "('59009', 'Villeneuve-d''Ascq', '59', 62000, '2024-06-01', true),"
                                      "('27467', 'Pont-Audemer', '27', 8600, '2024-05-05', false)"));
        query = std::make_unique<db::Query>(conn(), kList);
        query->open();
        // Display labels replace field names in the dialog's lists; DEP and POP keep their names.
        query->setDisplayLabel("NOM", QStringLiteral("Commune"));
        query->setDisplayLabel("NUMERO", QStringLiteral("Code INSEE"));
        query->setDisplayLabel("MAJ", QStringLiteral("Mise à jour"));
        query->setDisplayLabel("ACTIF", QStringLiteral("Actif"));
        // The format supplies the two texts offered for the boolean.
        query->setDisplayFormat("ACTIF", QStringLiteral("Oui;Non"));
    }

    QStringList fields() const { return {"NUMERO", "NOM", "DEP", "POP", "MAJ", "ACTIF"}; }

    // prompts is declared before scope and members are built in declaration order, so scope gets a
    // prompts that already exists.
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
    std::unique_ptr<db::Query> query;
};

TEST_F(FiltrerUniTest, RowsAreLaidOutAndOnlyTheFirstIsActive)
{
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 5);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Filtre"));
    // 30 pixels per row plus 94: with 5 rows the dialog is 244 high, and the width is fixed at
    // 652.
    EXPECT_EQ(dialog.height(), 30 * 5 + 94);
    EXPECT_EQ(dialog.width(), 652);
    ASSERT_EQ(dialog.rowCount(), 5);
    // One link between each pair of neighbouring rows: 5 rows give 4 links.
    EXPECT_EQ(dialog.Logics.size(), 4);
    EXPECT_TRUE(dialog.Valids[0]->isChecked());
    EXPECT_TRUE(dialog.FieldsList[0]->isEnabled());
    EXPECT_FALSE(dialog.Valids[1]->isChecked());
    EXPECT_FALSE(dialog.FieldsList[1]->isEnabled());
    EXPECT_FALSE(dialog.CenterValues[1]->isEnabled());
    // The labels of the fields, sorted; each row shows the first.
    EXPECT_EQ(itemsOf(dialog.FieldsList[0]),
              (QStringList{"Actif", "Code INSEE", "Commune", "DEP", QString::fromUtf8("Mise à jour"), "POP"}));
    // Row 4 also shows the first sorted label, Actif.
    EXPECT_EQ(dialog.FieldsList[3]->currentText(), QStringLiteral("Actif"));
    EXPECT_EQ(dialog.OpenValues[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.CloseValues[2]->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.CheckCasse->text(), QString::fromUtf8("&Différencier majuscule et minuscule"));
    EXPECT_FALSE(dialog.CheckCasse->isChecked());
    EXPECT_TRUE(dialog.OkButton->isDefault());
    EXPECT_EQ(dialog.Titles.size(), 6);
}

TEST_F(FiltrerUniTest, OperatorsAndValueFieldsFollowTheFieldAndTheOperator)
{
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 3);
    QComboBox* field = dialog.FieldsList[0];
    QComboBox* op = dialog.OperatorsList[0];

    // A boolean: "Egal" and "Différent", and its own texts.
    choose(field, "Actif");
    EXPECT_EQ(itemsOf(op), (QStringList{"Egal", QString::fromUtf8("Différent")}));
    EXPECT_TRUE(dialog.BooleanListValues[0]->isVisibleTo(&dialog));
    EXPECT_EQ(itemsOf(dialog.BooleanListValues[0]), (QStringList{"Oui", "Non"}));
    EXPECT_FALSE(dialog.CenterValues[0]->isVisibleTo(&dialog));

    // A date of a query: no text operator, no list.
    choose(field, QString::fromUtf8("Mise à jour"));
    EXPECT_EQ(itemsOf(op), (QStringList{"Egal", QString::fromUtf8("Différent"), "Entre", QString::fromUtf8("Inférieur"),
                                        QString::fromUtf8("Inférieur ou égal"), QString::fromUtf8("Supérieur"),
                                        QString::fromUtf8("Supérieur ou égal")}));
    EXPECT_FALSE(dialog.BooleanListValues[0]->isVisibleTo(&dialog));

    // "Entre" shows two bounds and empties the single value; another
    // operator empties both bounds.
    choose(field, "Commune");
    // Commune is a text field of a query, so its first operator, Contient, becomes current.
    EXPECT_EQ(op->currentText(), QStringLiteral("Contient"));
    dialog.CenterValues[0]->setText("x");
    choose(op, "Entre");
    EXPECT_TRUE(dialog.LeftValues[0]->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.RightValues[0]->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.CenterValues[0]->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.CenterValues[0]->text().isEmpty());
    dialog.LeftValues[0]->setText("a");
    dialog.RightValues[0]->setText("b");
    choose(op, "Egal");
    EXPECT_TRUE(dialog.LeftValues[0]->text().isEmpty());
    EXPECT_TRUE(dialog.RightValues[0]->text().isEmpty());
    EXPECT_TRUE(dialog.CenterValues[0]->isVisibleTo(&dialog));
}

TEST_F(FiltrerUniTest, ListsHeldInMemoryOfferNoTextOperators)
{
    db::VirtualQuery list;
    list.addSource(QStringLiteral("VILLES"), query.get());
    list.setSql(QStringLiteral("SELECT NUMERO, NOM FROM VILLES"));
    list.open();
    // A VirtualQuery gives target Other, so Contient and Parmi are not offered.
    TFicheFiltrerUni dialog(nullptr, {"NUMERO", "NOM"}, list, 2);
    EXPECT_EQ(dialog.target(), FilterTarget::Other);
    EXPECT_EQ(itemsOf(dialog.OperatorsList[0]).first(), QStringLiteral("Egal"));
    EXPECT_FALSE(itemsOf(dialog.OperatorsList[0]).contains("Contient"));
    EXPECT_FALSE(itemsOf(dialog.OperatorsList[0]).contains("Parmi"));
}

TEST_F(FiltrerUniTest, LinksAreOfferedBetweenActiveRowsOnly)
{
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 4);
    // Shown so that mouse clicks reach the check boxes.
    dialog.show();
    QTest::mouseClick(dialog.Valids[2], Qt::LeftButton);
    EXPECT_TRUE(dialog.FieldsList[2]->isEnabled());
    EXPECT_TRUE(dialog.CloseValues[2]->isEnabled());
    EXPECT_FALSE(dialog.Logics[0]->isEnabled()); // row 2 is inactive
    EXPECT_TRUE(dialog.Logics[1]->isEnabled());  // between rows 1 and 3
    EXPECT_FALSE(dialog.Logics[2]->isEnabled());
    // Unchecking row 3 again disables its link and its widgets.
    QTest::mouseClick(dialog.Valids[2], Qt::LeftButton);
    EXPECT_FALSE(dialog.Logics[1]->isEnabled());
    EXPECT_FALSE(dialog.FieldsList[2]->isEnabled());
}

TEST_F(FiltrerUniTest, ValuesAndCountsAreCleanedWhenLeft)
{
    QStringList exits;
    // The callback runs each time a value edit is left, with the field of its row; for DEP it
    // rewrites the text, and the test checks that the rewrite is kept.
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 2,
                            [&](QObject* sender, const QString& field) {
                                exits << field;
                                if (field == QLatin1String("DEP"))
                                    static_cast<TEnhancedEdit*>(sender)->setText(QStringLiteral("Eure"));
                            });
    choose(dialog.FieldsList[0], "Commune");
    choose(dialog.OperatorsList[0], "Parmi");
    TEnhancedEdit* value = dialog.CenterValues[0];
    enter(value);
    value->setText(";;A;;B;");
    // Leaving the edit cleans the Parmi list of its empty items.
    leave(value);
    EXPECT_EQ(value->text(), QStringLiteral("A;B"));
    enter(value);
    value->setText(";");
    leave(value);
    EXPECT_TRUE(value->text().isEmpty());
    choose(dialog.FieldsList[0], "DEP");
    enter(value);
    value->setText("27");
    leave(value);
    EXPECT_EQ(value->text(), QStringLiteral("Eure"));
    // The callback ran on all three exits, each time with the field then current.
    EXPECT_EQ(exits, (QStringList{"NOM", "NOM", "DEP"}));

    TEnhancedEdit* count = dialog.OpenValues[0];
    // Each typed count is clamped on exit: 0 to 1, 25 to 20, empty to 0, and 7 is kept.
    for (const auto& [typed, kept] : {std::pair{"0", "1"}, {"25", "20"}, {"", "0"}, {"7", "7"}}) {
        enter(count);
        count->setText(QString::fromLatin1(typed));
        leave(count);
        EXPECT_EQ(count->text(), QString::fromLatin1(kept)) << typed;
    }
    // The up-down control follows the last kept count.
    EXPECT_EQ(dialog.UpDownOpen[0]->Position(), 7);
}

TEST_F(FiltrerUniTest, OkChecksTheRowsAndBuildsTheResults)
{
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 3);
    dialog.show();

    // Unbalanced parentheses: a warning, the dialog stays open.
    dialog.OpenValues[0]->setText("2");
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QString::fromUtf8("L'expression est mal parenthésée.")});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.isVisible());

    // A number that does not convert.
    prompts.clear();
    // The count goes back to 1 so that only the value fails.
    dialog.OpenValues[0]->setText("1");
    choose(dialog.FieldsList[0], "POP");
    dialog.CenterValues[0]->setText("beaucoup");
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Saisie incorrecte."});
    EXPECT_TRUE(dialog.isVisible());

    // A valid filter of two rows.
    choose(dialog.OperatorsList[0], QString::fromUtf8("Inférieur"));
    dialog.CenterValues[0]->setText("60000");
    QTest::mouseClick(dialog.Valids[1], Qt::LeftButton);
    // Row 2 was made active just before, so the link between rows 1 and 2 is enabled and can be
    // set.
    choose(dialog.Logics[0], "Et");
    choose(dialog.FieldsList[1], "Commune");
    choose(dialog.OperatorsList[1], "Contient");
    dialog.CenterValues[1]->setText(QString::fromUtf8("é"));
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetRealFilter(), QString::fromUtf8("(POP Inférieur 60000)Et(Commune Contient é)"));
    EXPECT_EQ(dialog.GetNewWhere(), QStringLiteral("SELECT NUMERO, NOM, DEP, POP, MAJ, ACTIF FROM T_VILLES "
                                                   "WHERE (POP < :POP1) AND (UPPER(NOM) LIKE :NOM1 ESCAPE '\\') "
                                                   "ORDER BY NUMERO"));
    // Case is not differentiated, so Contient is matched on UPPER(NOM) with the value upper-cased
    // between % signs.
    EXPECT_EQ(dialog.GetNewParams().value("NOM1"), QVariant(QString::fromUtf8("%É%")));
    EXPECT_TRUE(dialog.GetNewFilter().isEmpty());
}

TEST_F(FiltrerUniTest, OkWithoutActiveRowCancels)
{
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 2);
    dialog.show();
    // Unchecking row 1 leaves no active row, and OK then rejects without any warning.
    QTest::mouseClick(dialog.Valids[0], Qt::LeftButton);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.GetRealFilter().isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FiltrerUniTest, EscapeCancels)
{
    TFicheFiltrerUni dialog(nullptr, fields(), *query, 2);
    dialog.show();
    // Escape typed in a value edit reaches the dialog and rejects it.
    QTest::keyClick(dialog.CenterValues[0], Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
