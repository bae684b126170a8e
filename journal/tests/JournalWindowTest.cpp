// The journal frame offscreen, on the plant's dated sludge window: adding
// and validating, modifying, the keypad keys, Escape cancelling an entry
// then closing, an imported row that cannot be modified, a validation
// refused by the database that keeps the entry.

#include "journal/tests/JournalDbTest.h"

#include "journal/ui/SaisieBoue.h"

#include "platform/db/Query.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::JournalDbTest;

namespace {

class JournalWindowTest : public JournalDbTest {
protected:
    void SetUp() override
    {
        JournalDbTest::SetUp();
        // An imported delivery.
        const int imported = connection(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("I"),
                                        QStringLiteral("2"), QStringLiteral("INC"));
        exec(QStringLiteral("INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MASSE, SICCITE, MS, SAISIE)"
                            " VALUES (%1, '2019-03-01', 8, 50, 4, 'N')")
                 .arg(imported));
    }

    // Types a value in a field as the user does: enters it, types, leaves it.
    static void type(TEnhancedEdit* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        quendal::testing::enter(field);
        field->selectAll();
        quendal::testing::typeText(field, text);
        quendal::testing::leave(field);
    }
    static TEnhancedEdit* field(QWidget& w, const char* name)
    {
        return w.findChild<TEnhancedEdit*>(QLatin1String(name));
    }
    static bool inEntry(TFicheSaisieBoue& w)
    {
        return w.GroupeSaisie->isEnabled() && w.BoutonValider->isVisible() && !w.BoutonAjouter->isVisible();
    }
};

} // namespace

TEST_F(JournalWindowTest, DatedSludgeWindow)
{
    TFicheSaisieBoue w(nullptr, QStringLiteral("P1"), recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des boues pour la station P1 - Louis Fargue (1 Enregistrement)"));
    EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2019"));
    EXPECT_FALSE(inEntry(w));
    // The imported row is shown but can be neither modified nor deleted.
    EXPECT_EQ(field(w, "MasseUsineIncineration")->text(), QStringLiteral("8,00"));
    EXPECT_EQ(field(w, "CodeUsineIncineration")->text(), QStringLiteral("INC"));
    EXPECT_FALSE(w.BoutonModifier->isEnabled());
    EXPECT_FALSE(w.BoutonSupprimer->isEnabled());
    QTest::keyClick(w.GrilleMesure, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(w.GrilleMesure, Qt::Key_Return);
    QTest::mouseDClick(w.GrilleMesure->viewport(), Qt::LeftButton, {},
                       w.GrilleMesure->visualRect(w.GrilleMesure->model()->index(0, 1)).center());
    w.MenuModifier->trigger();
    EXPECT_FALSE(inEntry(w));
    EXPECT_TRUE(prompts.questions().isEmpty());

    // Adding with the keypad plus: today, every field at 0.
    QTest::keyClick(w.GrilleMesure, Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_TRUE(inEntry(w));
    EXPECT_EQ(w.DateDebut->date(), QDate::currentDate());
    EXPECT_EQ(field(w, "MasseUsineIncineration")->text(), QStringLiteral("0,00"));
    EXPECT_EQ(field(w, "CodeUsineIncineration")->text(), QStringLiteral("INC")); // the kind's last code
    w.DateDebut->setDate(QDate(2021, 3, 1));
    type(field(w, "CodeStationAssainissement"), QStringLiteral("STEP01"));
    type(field(w, "MasseStationAssainissement"), QStringLiteral("2"));
    type(field(w, "SicciteStationAssainissement"), QStringLiteral("25"));
    type(field(w, "VolumeStationAssainissement"), QStringLiteral("10"));
    type(field(w, "ConcentrationStationAssainissement"), QStringLiteral("20"));
    EXPECT_EQ(field(w, "MatiereSecheStationAssainissement")->text(), QStringLiteral("0,70"));
    EXPECT_EQ(field(w, "ProportionSolideStationAssainissement")->text(), QStringLiteral("11,76"));
    EXPECT_EQ(field(w, "ProportionLiquideStationAssainissement")->text(), QStringLiteral("88,24"));
    EXPECT_EQ(field(w, "ProportionMatiereSecheStationAssainissement")->text(), QStringLiteral("100,00"));
    // The keypad keys do nothing while typing.
    QTest::keyClick(w.GrilleMesure, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_TRUE(inEntry(w));

    w.BoutonValider->click();
    ASSERT_FALSE(inEntry(w)) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")),
              (QStringList{QStringLiteral("2019-03-01|I|INC|4|0|N"), QStringLiteral("2021-03-01|4|STEP01|0.7|100|O")}));
    // A year was selected: the saved date's year is.
    EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2021"));
    EXPECT_EQ(w.Annee->count(), 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des boues pour la station P1 - Louis Fargue (1 Enregistrement)"));
    ASSERT_TRUE(w.BoutonModifier->isEnabled());

    // Modifying the date's entry.
    w.BoutonModifier->click();
    ASSERT_TRUE(inEntry(w));
    type(field(w, "MasseStationAssainissement"), QStringLiteral("4"));
    EXPECT_EQ(field(w, "MatiereSecheStationAssainissement")->text(), QStringLiteral("1,20"));
    w.BoutonValider->click();
    ASSERT_FALSE(inEntry(w));
    EXPECT_EQ(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")).last(),
              QStringLiteral("2021-03-01|4|STEP01|1.2|100|O"));
    EXPECT_EQ(field(w, "MasseStationAssainissement")->text(), QStringLiteral("4,00"));

    // Escape cancels a modification and shows the stored values again.
    QTest::keyClick(w.GrilleMesure, Qt::Key_Return);
    ASSERT_TRUE(inEntry(w));
    type(field(w, "MasseStationAssainissement"), QStringLiteral("9"));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(inEntry(w));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(field(w, "MasseStationAssainissement")->text(), QStringLiteral("4,00"));

    // The keypad minus deletes the date, once confirmed.
    prompts.replyConfirm(false).replyConfirm(true);
    QTest::keyClick(w.GrilleMesure, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")).size(), 2);
    QTest::keyClick(w.GrilleMesure, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(prompts.questions(), (QStringList{QStringLiteral("Suppression à la date du 01/03/2021 ?"),
                                                QStringLiteral("Suppression à la date du 01/03/2021 ?")}));
    EXPECT_EQ(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")),
              QStringList{QStringLiteral("2019-03-01|I|INC|4|0|N")});
    // The deleted year left the list: every year is shown.
    EXPECT_EQ(w.Annee->currentIndex(), -1);
    EXPECT_EQ(w.Annee->count(), 1);

    // In the list state Escape closes, and the plant's quantities follow.
    EXPECT_TRUE(computed.isEmpty());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(computed, QStringList{QStringLiteral("MS P1 2021 2021")});
}

// Opened from the card, the year filter starts on the newest year the
// journal holds, or, in a journal still empty, on the card's year alone,
// which the first delivery of that year then keeps.
TEST_F(JournalWindowTest, TheYearFilterStartsOnAYearEvenInAnEmptyJournal)
{
    {
        TFicheSaisieBoue w(nullptr, QStringLiteral("P1"), 2019, recording());
        EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2019"));
    }
    {
        // A year the journal does not hold: the newest held.
        TFicheSaisieBoue w(nullptr, QStringLiteral("P1"), 2024, recording());
        EXPECT_EQ(w.Annee->count(), 1);
        EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2019"));
    }
    exec(QStringLiteral("DELETE FROM T_DEST_BOUES"));
    TFicheSaisieBoue w(nullptr, QStringLiteral("P1"), 2024, recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.Annee->count(), 1);
    EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(w.GrilleMesure->model()->rowCount(), 0);
    // Escape in a field being typed in cancels the entry: nothing written.
    w.BoutonAjouter->click();
    ASSERT_TRUE(inEntry(w));
    TEnhancedEdit* masse = field(w, "MasseUsineIncineration");
    quendal::testing::enter(masse);
    masse->selectAll();
    quendal::testing::typeText(masse, QStringLiteral("5"));
    QTest::keyClick(masse, Qt::Key_Escape);
    EXPECT_FALSE(inEntry(w));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_DEST_BOUES")), QStringList{QStringLiteral("0")});
    w.BoutonAjouter->click();
    ASSERT_TRUE(inEntry(w));
    w.DateDebut->setDate(QDate(2024, 6, 3));
    type(field(w, "MasseUsineIncineration"), QStringLiteral("2"));
    type(field(w, "SicciteUsineIncineration"), QStringLiteral("50"));
    w.BoutonValider->click();
    ASSERT_FALSE(inEntry(w)) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(w.GrilleMesure->model()->rowCount(), 1);
    // Every year shown on the card ("Toutes"): the newest year held.
    w.close();
    TFicheSaisieBoue all(nullptr, QStringLiteral("P1"), -1, recording());
    EXPECT_EQ(all.Annee->currentText(), QStringLiteral("2024"));
}

// A validation the database refuses keeps the window in the entry state
// with everything typed, and writes nothing.
TEST_F(JournalWindowTest, ARefusedValidationKeepsTheEntry)
{
    refuseRowsOf(13);
    TFicheSaisieBoue w(nullptr, QStringLiteral("P1"), recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QStringList before = sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1"));
    w.BoutonAjouter->click();
    w.DateDebut->setDate(QDate(2022, 5, 4));
    type(field(w, "MasseDecharge"), QStringLiteral("13"));
    type(field(w, "SicciteDecharge"), QStringLiteral("100"));
    type(field(w, "MasseTransit"), QStringLiteral("1"));
    type(field(w, "SicciteTransit"), QStringLiteral("100"));
    w.BoutonValider->click();
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().startsWith(QStringLiteral("Erreur d'enregistrement (")))
        << prompts.messages().first().toStdString();
    EXPECT_TRUE(prompts.messages().first().contains(QStringLiteral("refus de test")));
    EXPECT_TRUE(inEntry(w));
    EXPECT_EQ(w.DateDebut->date(), QDate(2022, 5, 4));
    EXPECT_EQ(field(w, "MasseDecharge")->text(), QStringLiteral("13,00"));
    EXPECT_EQ(field(w, "MatiereSecheTransit")->text(), QStringLiteral("1,00"));
    EXPECT_EQ(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")), before);
    EXPECT_EQ(connections(QStringLiteral("P1"), QStringLiteral("4")), QStringList{QStringLiteral("I|2|INC")});

    // The typed entry can be corrected and saved.
    type(field(w, "MasseDecharge"), QStringLiteral("12"));
    w.BoutonValider->click();
    EXPECT_FALSE(inEntry(w));
    EXPECT_EQ(sludge(QStringLiteral("P1"), QStringLiteral("4"), QStringLiteral("1")).size(), 3);
    // The entry's checks, in the entry state.
    w.BoutonAjouter->click();
    w.BoutonValider->click();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Vous devez saisir au moins une valeur"));
    w.DateDebut->setDate(QDate(2022, 5, 4));
    type(field(w, "MasseUsineIncineration"), QStringLiteral("1"));
    type(field(w, "SicciteUsineIncineration"), QStringLiteral("10"));
    w.BoutonValider->click();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Il existe déjà des enregistrements pour cette date"));
    EXPECT_TRUE(inEntry(w));
    // Escape cancels, a second one closes.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(computed, QStringList{QStringLiteral("MS P1 2022 2022")});
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
