// The measurement-point windows and the plant card's points tab, offscreen,
// over PostgreSQL.

#include "entry/tests/PointDbTest.h"
#include "entry/tests/PointTabTest.h"
#include "entry/ui/DetailPTM.h"
#include "entry/ui/LibellePoint.h"
#include "entry/ui/PointMesurePhysique.h"
#include "entry/ui/PointWindows.h"
#include "entry/ui/SaisieFormule.h"
#include "entry/ui/SelectionType.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/PagePointMesure.h"
#include "plant/ui/Station.h"

#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/ui/Protection.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace quendal;
using quendal::entrytest::PointDbTest;
using quendal::entrytest::column;
using quendal::entrytest::doubleClickRow;
using quendal::testing::whenModal;

namespace {

// Types the local access code into its prompt (or refuses it with Escape).
void answerAccessCode(QDialog* prompt, bool give)
{
    // The helper answers only the local access-code prompt. ASSERT_NE returns from this void
    // helper if the dialog is of another type.
    auto* p = qobject_cast<TFicheProtectionLocal*>(prompt);
    ASSERT_NE(p, nullptr);
    if (!give) {
        // Escape refuses the code, and the protected action that raised the prompt must then be
        // abandoned.
        QTest::keyClick(p, Qt::Key_Escape);
        return;
    }
    // The access code is typed into the password field, and Return is pressed there to validate
    // it.
    p->SaisieMotDePasse->setText(QStringLiteral("rzkq"));
    QTest::keyClick(p->SaisieMotDePasse, Qt::Key_Return);
}

using PointWindowsTest = entrytest::PointTabTest<PointDbTest>;

} // namespace

// --- the formula editor ------------------------------------------------------

TEST_F(PointWindowsTest, TheFormulaEditor)
{
    // Seeds four points on plant P1 that share localisation 3 and parameter 1552 and differ in
    // their global localisation. The "external inputs" case expects M1–M3 listed for localisation
    // A7, so M4, whose global localisation is M9, is left out.
    exec(QStringLiteral(
        "INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
        " PMO_LOC_GLOBALE) VALUES (40, 'M1', 'Eau', 'P1', 'STEP', '3', 'M3'), (41, 'M2', 'Vidange', 'P1', 'STEP', '3',"
        " 'M34'), (42, 'M3', 'Curage', 'P1', 'STEP', '3', 'M36'), (43, 'M4', 'Autre', 'P1', 'STEP', '3', 'M9');"
        "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (40, '1552'), (41, '1552'), (42, '1552'), (43, '1552')"));
    using Editor = TFicheSaisieFormule;
    // One editor run per case. Each case gives the localisation, the stored formula, the
    // administrator flag and the action to perform. It then gives the expected displayed text,
    // whether the window closed and was accepted, GetFormule's value, the messages shown and the
    // PMO_CODE column listed.
    struct Case {
        const char* name;
        const char* localisation;
        const char* stored;
        bool admin;
        std::function<void(Editor&)> act;
        const char* display;
        bool closed;
        bool accepted;
        const char* result;
        QStringList messages;
        QStringList listed;
    };
    // PP1 and PP2 are the plant's physical points, listed for localisation A3.
    const QStringList plantPoints{"PP1", "PP2"};
    const auto ok = [](Editor& e) { e.BoutonOk->click(); };
    // Stored formulas cite "[code].[letter]", while the editor displays "[code
    // label].[parameter]". For example, "[17].[D]" appears as "[PP1 Entrée].[Débit]", and OK
    // converts it back.
    const Case cases[] = {
        {"round trip", "A3", "[17].[D]+[18].[D]", true, ok, "[PP1 Entrée].[Débit]+[PP2 Sortie].[Débit]", true, true,
         "[17].[D]+[18].[D]", {}, plantPoints},
        {"two rows side by side", "A3", "", true,
         [](Editor& e) {
             // Two references inserted one after the other show side by side. The expected display
             // after OK has a "*" between them, and the stored result "[17].[D]*[18].[D]" does
             // too.
             doubleClickRow(e.PointPhysique, 0);
             doubleClickRow(e.PointPhysique, 1);
             EXPECT_EQ(e.Formule->toPlainText(), QStringLiteral("[PP1 Entrée].[Débit][PP2 Sortie].[Débit]"));
             e.BoutonOk->click();
         },
         "[PP1 Entrée].[Débit]*[PP2 Sortie].[Débit]", true, true, "[17].[D]*[18].[D]", {}, plantPoints},
        {"a decimal number", "A3", "", true,
         [](Editor& e) {
             // The digit 2, the comma, the digit 5 and the times sign build "2,5*" before the
             // reference. The decimal separator is kept as a comma in both display and storage.
             for (QPushButton* b : {e.BoutonChiffres[2], e.BoutonVirgule, e.BoutonChiffres[5], e.BoutonMulti})
                 b->click();
             doubleClickRow(e.PointPhysique, 0);
             e.BoutonOk->click();
         },
         "2,5*[PP1 Entrée].[Débit]", true, true, "2,5*[17].[D]", {}, plantPoints},
        {"an unclosed parenthesis", "A3", "", true,
         [](Editor& e) {
             // An unmatched opening parenthesis makes OK show the error message. The window stays
             // open, and GetFormule stays empty.
             e.BoutonParentheseO->click();
             doubleClickRow(e.PointPhysique, 0);
             e.BoutonOk->click();
         },
         "([PP1 Entrée].[Débit]", false, false, "", {"La formule comporte une erreur !"}, plantPoints},
        {"a point outside the list", "A3", "[99].[D]*2", true, ok, "[99].[Débit]*2", false, false, "",
         {"La formule comporte une erreur !"}, plantPoints},
        {"external inputs", "A7", "[40].[D]+[41].[D]+[42].[D]", true, ok,
         "[M1 Eau].[Débit]+[M2 Vidange].[Débit]+[M3 Curage].[Débit]", true, true, "[40].[D]+[41].[D]+[42].[D]", {},
         {"M1", "M2", "M3"}},
        {"erasing a reference", "A3", "[17].[D]+[18].[D]", true, [](Editor& e) { e.BoutonEffacement->click(); },
         "[PP1 Entrée].[Débit]+", false, false, "", {}, plantPoints},
        {"erasing a character", "A3", "", true,
         [](Editor& e) {
             // After "3+", erase removes only the "+". In the case above, erase after a whole
             // reference removes all of "[PP2 Sortie].[Débit]".
             e.BoutonChiffres[3]->click();
             e.BoutonPlus->click();
             e.BoutonEffacement->click();
         },
         "3", false, false, "", {}, plantPoints},
        {"an empty formula", "A3", "", true, ok, "", true, true, "", {}, plantPoints},
        {"nothing qualifies", "A1", "[17].[D]", true, [](Editor&) {}, "[17].[D]", false, false, "", {}, {}},
        {"without administrator mode", "A3", "[17].[D]", false,
         [](Editor& e) {
             // Without administrator mode only OK and Annuler are enabled. The double click then
             // adds nothing, and OK closes the window without accepting it.
             for (QPushButton* b : e.findChildren<QPushButton*>())
                 EXPECT_EQ(b->isEnabled(), b == e.BoutonOk || b == e.BoutonAnnuler) << b->text().toStdString();
             doubleClickRow(e.PointPhysique, 1);
             e.BoutonOk->click();
         },
         "[PP1 Entrée].[Débit]", true, false, "", {}, plantPoints},
    };
    // Each case resets the administrator flag and the recorded prompts, so no message carries over
    // from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globals()._Admin = c.admin;
        prompts.clear();
        // The arguments are plant P1, the stored formula, parameter letter D and the case's
        // localisation.
        Editor editor(nullptr, QStringLiteral("P1"), QString::fromUtf8(c.stored), QStringLiteral("D"),
                      QString::fromLatin1(c.localisation));
        editor.show();
        // The candidate points are read straight after showing, before the action can change
        // anything.
        EXPECT_EQ(column(editor.RequetePointPhysique, QStringLiteral("PMO_CODE")), c.listed);
        c.act(editor);
        EXPECT_EQ(editor.Formule->toPlainText(), QString::fromUtf8(c.display));
        // "Closed" means hidden. The dialog result is checked only then, since an open dialog has
        // no final result.
        EXPECT_EQ(!editor.isVisible(), c.closed);
        if (c.closed) {
            EXPECT_EQ(editor.result() == QDialog::Accepted, c.accepted);
        }
        // GetFormule is empty in every case that is not accepted, including the case that closes
        // without accepting.
        EXPECT_EQ(editor.GetFormule(), QString::fromUtf8(c.result));
        EXPECT_EQ(prompts.messages(), c.messages);
    }
    // main() sets the C locale as default, yet the decimal button still shows a comma.
    EXPECT_EQ(TFicheSaisieFormule(nullptr, QStringLiteral("P1"), QString(), QStringLiteral("D"), QStringLiteral("A3"))
                  .BoutonVirgule->text(),
              QStringLiteral(","));
}

// --- the physical point editor ---------------------------------------------

TEST_F(PointWindowsTest, TakingOffAParameterWithMeasurementsAsksForTheAccessCode)
{
    // Point 17 has measurements for parameters 1552 and 1313, so removing either one must be
    // confirmed.
    exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM) VALUES"
                        " (17, '2024-01-01', '1552'), (17, '2024-01-01', '1313')"));
    const QString question = QStringLiteral(
        "Il y a des mesures sur les paramètres retirés du point de mesure PP1 - Entrée. Continuer ?");
    // Opens the existing point 17, PP1, for editing.
    TFichePointMesurePhysique editor(nullptr, QStringLiteral("P1"), 17);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Point de mesure physique"));
    EXPECT_EQ(editor.selectedLocalisation(), QStringLiteral("2V"));
    EXPECT_EQ(column(editor.RequeteParametre, QStringLiteral("CODE_PARAM")),
              (QStringList{"1313", "1552", "1301"})); // by name: DBO5, Débit, Température
    // Finds the row of parameter 1313 and removes it with BoutonUnM. Only the list shrinks;
    // nothing is written yet.
    const int row = editor.RequeteParametre->find({QStringLiteral("CODE_PARAM")}, {QStringLiteral("1313")}, {});
    editor.GrilleParametre->selectRow(row);
    editor.BoutonUnM->click();
    EXPECT_EQ(column(editor.RequeteParametre, QStringLiteral("CODE_PARAM")), (QStringList{"1552", "1301"}));

    // No: nothing is written, the window stays.
    prompts.replyConfirm(false);
    // OK asks the question because the removed parameter, 1313, has measurements.
    editor.BoutonOk->click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(prompts.questions(), QStringList{question});
    // Yes, and the access code refused: the same.
    prompts.replyConfirm(true);
    // Yes is followed by the access-code prompt, which the handler refuses with Escape.
    whenModal([](QDialog* prompt) { answerAccessCode(prompt, false); });
    editor.BoutonOk->click();
    EXPECT_TRUE(editor.isVisible());
    // Both counts are unchanged: 2 measurements and 3 parameter links.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP WHERE CODE_PTM = 17")), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM J_PMO_PARAM WHERE CODE_PTM = 17")), QStringList{"3"});
    // Yes and the code: the parameter and its measurements go.
    prompts.replyConfirm(true);
    whenModal([](QDialog* prompt) { answerAccessCode(prompt, true); });
    editor.BoutonOk->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // DoCalcul is true because measurements were deleted. A new point, in the next test, leaves it
    // false.
    EXPECT_TRUE(editor.DoCalcul());
    // Only the measurement for 1313 goes; the one for 1552 is kept.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM FROM T_MESURES_STEP WHERE CODE_PTM = 17")), QStringList{"1552"});
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM FROM J_PMO_PARAM WHERE CODE_PTM = 17 ORDER BY 1")),
              (QStringList{"1301", "1552"}));
}

TEST_F(PointWindowsTest, ThePhysicalEditorsLocalisationAndChecks)
{
    // Code 0 opens the editor on a new point.
    TFichePointMesurePhysique editor(nullptr, QStringLiteral("P1"), 0);
    editor.show();
    // A new point: the first localisation, the first free code.
    EXPECT_EQ(editor.Identifiant->text(), QStringLiteral("PP3"));
    EXPECT_EQ(editor.selectedLocalisation(), QStringLiteral("2"));
    EXPECT_TRUE(editor.RadioEau->isChecked());
    EXPECT_TRUE(editor.BoutonEau->isEnabled());
    EXPECT_FALSE(editor.BoutonBoue->isEnabled());
    // For a water localisation, the available parameters start with 1313, 1552 and 1314.
    EXPECT_EQ(column(editor.RequeteParametreDispo, QStringLiteral("CODE")).mid(0, 3),
              (QStringList{"1313", "1552", "1314"}));
    // A sludge localisation orders the list for sludge.
    editor.Localisation->setCurrentIndex(int(editor.Localisation->findText(QStringLiteral("2B|Boue"))));
    // setCurrentIndex does not emit activated, so the test emits it by hand to run the editor's
    // handler as a user choice would.
    emit editor.Localisation->activated(editor.Localisation->currentIndex());
    EXPECT_TRUE(editor.RadioBoue->isChecked());
    EXPECT_FALSE(editor.BoutonEau->isEnabled());
    EXPECT_TRUE(editor.BoutonBoue->isEnabled());
    EXPECT_EQ(column(editor.RequeteParametreDispo, QStringLiteral("CODE")).mid(0, 3),
              (QStringList{"1314", "1799", "1313"}));

    // The checks, in order.
    editor.Libelle->clear();
    // An empty label is the first check.
    editor.BoutonOk->click();
    EXPECT_EQ(prompts.messages(), QStringList{"Veuillez saisir un libellé pour le point de mesure"});
    editor.Libelle->setText(QStringLiteral("Boues"));
    editor.BoutonOk->click();
    // The second check: no parameter is selected.
    EXPECT_EQ(prompts.messages().value(1), QStringLiteral("Il n'y a aucun paramètre à mesurer"));
    // BoutonBoue adds the sludge parameters that are written below: 1313, 1314 and 1799.
    editor.BoutonBoue->click();
    // The code is typed in capitals.
    editor.Identifiant->clear();
    // Lowercase keystrokes are turned into capitals as they are typed.
    QTest::keyClicks(editor.Identifiant, QStringLiteral("pp1"));
    EXPECT_EQ(editor.Identifiant->text(), QStringLiteral("PP1"));
    editor.BoutonOk->click();
    // PP1 is taken, so OK refuses it and the window stays open.
    EXPECT_EQ(prompts.messages().value(2), QStringLiteral("Ce code existe déjà"));
    EXPECT_TRUE(editor.isVisible());
    editor.Identifiant->setText(QStringLiteral("PP3"));
    editor.BoutonOk->click();
    EXPECT_FALSE(editor.isVisible());
    // A new point has no measurements, so nothing needs recomputing.
    EXPECT_FALSE(editor.DoCalcul());
    // The new point gets internal code 1, with its label and its global localisation 2B.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CODE, PMO_LIBELLE, PMO_LOC_GLOBALE FROM T_PT_MESURE WHERE CODE_PTM = 1")),
              QStringList{"PP3|Boues|2B"});
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM FROM J_PMO_PARAM WHERE CODE_PTM = 1 ORDER BY 1")),
              (QStringList{"1313", "1314", "1799"}));
}

TEST_F(PointWindowsTest, ThePhysicalEditorWithoutAdministratorMode)
{
    // Without administrator mode the point is shown read-only.
    globals()._Admin = false;
    TFichePointMesurePhysique editor(nullptr, QStringLiteral("P1"), 17);
    editor.show();
    EXPECT_TRUE(editor.Identifiant->isReadOnly());
    EXPECT_TRUE(editor.Libelle->isReadOnly());
    EXPECT_FALSE(editor.Localisation->isEnabled());
    // These buttons are hidden, not merely disabled.
    for (QPushButton* b : {editor.BoutonTous, editor.BoutonEau, editor.BoutonUnA, editor.BoutonAucun, editor.BoutonPTM})
        EXPECT_FALSE(b->isVisible());
    // OK still accepts, but nothing changed, so DoCalcul is false.
    editor.BoutonOk->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(editor.DoCalcul());
}

TEST_F(PointWindowsTest, TheLocalisationPicker)
{
    // Opens point 18, PP2, whose localisation is then changed through the picker.
    TFichePointMesurePhysique editor(nullptr, QStringLiteral("P1"), 18);
    editor.show();
    // BoutonPTM opens the picker as a modal dialog; the handler checks it and then validates with
    // OK.
    whenModal([](QDialog* d) {
        auto* picker = qobject_cast<TFicheDetailPTM*>(d);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Sélection du point de mesure"));
        // The definition follows the current row.
        ASSERT_TRUE(picker->LaRequete->locate({QStringLiteral("CODE")}, {QStringLiteral("2B")}));
        EXPECT_EQ(picker->Commentaire->toPlainText(), QStringLiteral("Point de boue"));
        picker->BoutonOk->click();
    });
    // After OK the editor takes the picker's code and, because 2B is a sludge localisation,
    // selects the sludge radio.
    editor.BoutonPTM->click();
    EXPECT_EQ(editor.selectedLocalisation(), QStringLiteral("2B"));
    EXPECT_TRUE(editor.RadioBoue->isChecked());
}

// --- the small dialogs -------------------------------------------------------

TEST_F(PointWindowsTest, TheLabelPrompt)
{
    {
        // A label made only of spaces counts as empty and is refused.
        TFicheLibellePoint prompt(nullptr, QStringLiteral("   "));
        prompt.show();
        prompt.BoutonOk->click();
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_EQ(prompts.messages(), QStringList{"Veuillez saisir un libellé non vide !"});
        // The accepted label keeps its surrounding spaces; it is not trimmed.
        prompt.Libelle->setText(QStringLiteral(" Bord "));
        prompt.BoutonOk->click();
        EXPECT_EQ(prompt.result(), QDialog::Accepted);
        EXPECT_EQ(prompt.Libelle->text(), QStringLiteral(" Bord "));
    }
    {
        // A longer proposal stays whole; typing adds nothing to it.
        const QString longer = QStringLiteral("Un libellé de plus de vingt-cinq");
        // A proposal over 25 characters is shown whole. Typing at its end adds nothing, and 30
        // typed characters keep the first 25, "a" to "y".
        TFicheLibellePoint prompt(nullptr, longer);
        prompt.show();
        EXPECT_EQ(prompt.Libelle->text(), longer);
        prompt.Libelle->setFocus();
        // Puts the cursor at the end without selecting, so the typed keys would append.
        prompt.Libelle->end(false);
        QTest::keyClicks(prompt.Libelle, QStringLiteral("xy"));
        EXPECT_EQ(prompt.Libelle->text(), longer);
        prompt.Libelle->clear();
        QTest::keyClicks(prompt.Libelle, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
        EXPECT_EQ(prompt.Libelle->text(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    }
    // Escape cancels.
    registerPointWindows();
    whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Cancelled through the registered windows, libellePoint returns no value.
    EXPECT_EQ(cardWindows().libellePoint(nullptr, QStringLiteral("Entrée")), std::nullopt);
}

TEST_F(PointWindowsTest, TheTypeOfANewPoint)
{
    // Without a system code, the first two kinds are offered; with SY1, all four are.
    TFicheSelectionType without(nullptr, QString());
    without.show();
    EXPECT_EQ(without.windowTitle(), QStringLiteral("Type de point"));
    EXPECT_EQ(without.ItemIndex(), 0);
    EXPECT_TRUE(without.Items[0]->isEnabled());
    EXPECT_TRUE(without.Items[1]->isEnabled());
    EXPECT_FALSE(without.Items[2]->isEnabled());
    EXPECT_FALSE(without.Items[3]->isEnabled());
    TFicheSelectionType with(nullptr, QStringLiteral("SY1"));
    with.show();
    for (QRadioButton* item : with.Items)
        EXPECT_TRUE(item->isEnabled());

    // Registered, the dialog offers the kinds the program has editors for.
    registerPointWindows();
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheSelectionType*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->Items[0]->isEnabled());
        EXPECT_FALSE(dialog->Items[1]->isEnabled());
        EXPECT_FALSE(dialog->Items[2]->isEnabled());
        dialog->BoutonOk->click();
    });
    // OK returns the chosen index, here 0; Annuler returns no value.
    EXPECT_EQ(cardWindows().selectionType(nullptr, QStringLiteral("SY1")), std::optional<int>(0));
    // The cast is unchecked; the handler above already showed that this modal dialog is the type
    // picker.
    whenModal([](QDialog* d) { static_cast<TFicheSelectionType*>(d)->BoutonAnnuler->click(); });
    EXPECT_EQ(cardWindows().selectionType(nullptr, QStringLiteral("SY1")), std::nullopt);
}

// --- the card's points tab ---------------------------------------------------

TEST_F(PointWindowsTest, APhysicalPointAddedFromF3AppearsInTheList)
{
    // The card opens on its measurement-points page.
    const auto card = openCard();
    ASSERT_EQ(card->currentPage(), plant::PagePointMesure);
    TPagePointMesure* page = pageOf(*card);
    // Each listed entry is the point's code followed by its label.
    EXPECT_EQ(listedCodes(page), (QStringList{"E Entrée station", "PP1 Entrée", "PP2 Sortie"}));
    EXPECT_TRUE(page->BoutonAjoutePointMesure->isEnabled());

    // The inner handler is registered from inside the outer one, so it answers the point editor
    // that opens after the type dialog's OK.
    whenModal([](QDialog* d) {
        auto* type = qobject_cast<TFicheSelectionType*>(d);
        ASSERT_NE(type, nullptr);
        whenModal([](QDialog* e) {
            auto* editor = qobject_cast<TFichePointMesurePhysique*>(e);
            ASSERT_NE(editor, nullptr);
            editor->Libelle->setText(QStringLiteral("Nouveau"));
            // BoutonEau selects the water parameters, written below as 1313, 1314 and 1552.
            editor->BoutonEau->click();
            editor->BoutonOk->click();
        });
        type->BoutonOk->click();
    });
    page->BoutonAjoutePointMesure->click();
    // The new point, PP3, is appended to the list.
    EXPECT_EQ(listedCodes(page), (QStringList{"E Entrée station", "PP1 Entrée", "PP2 Sortie", "PP3 Nouveau"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT B.CODE_PARAM FROM T_PT_MESURE A JOIN J_PMO_PARAM B USING (CODE_PTM)"
                                  " WHERE A.PMO_CODE = 'PP3' ORDER BY 1")),
              (QStringList{"1313", "1314", "1552"}));
    // A new point recomputes nothing.
    EXPECT_FALSE(card->state().DoCalc);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
}

TEST_F(PointWindowsTest, TheTabsButtonsFollowTheRow)
{
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    // A physical point: every button; the inflow point has no editor yet.
    selectPoint(page, 17);
    EXPECT_TRUE(page->BoutonModifiePointMesure->isEnabled());
    EXPECT_TRUE(page->BoutonSupprimePointMesure->isEnabled());
    EXPECT_TRUE(page->BoutonCopiePointMesure->isEnabled());
    // Point 30, E, is the inflow point: it can be deleted but not edited or copied.
    selectPoint(page, 30);
    EXPECT_FALSE(page->BoutonModifiePointMesure->isEnabled());
    EXPECT_TRUE(page->BoutonSupprimePointMesure->isEnabled());
    EXPECT_FALSE(page->BoutonCopiePointMesure->isEnabled());
    // The filters.
    page->RadioSyst->click();
    EXPECT_TRUE(page->listedPoints().isEmpty());
    EXPECT_FALSE(page->BoutonModifiePointMesure->isEnabled());
    // The station filter brings back the three points.
    page->RadioStation->click();
    EXPECT_EQ(page->listedPoints().size(), 3);

    // Enter opens the physical editor; Escape leaves it.
    selectPoint(page, 17);
    whenModal([](QDialog* d) {
        EXPECT_NE(qobject_cast<TFichePointMesurePhysique*>(d), nullptr);
        d->reject();
    });
    // Return in the grid opens the physical editor; the handler rejects it, and no modal window is
    // left open.
    QTest::keyClick(page->GrillePointMesure, Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PointWindowsTest, TheTabWithoutAdministratorMode)
{
    // Without administrator mode only edit and check remain available.
    globals()._Admin = false;
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    selectPoint(page, 17);
    EXPECT_FALSE(page->BoutonAjoutePointMesure->isEnabled());
    EXPECT_FALSE(page->BoutonSupprimePointMesure->isEnabled());
    EXPECT_FALSE(page->BoutonCopiePointMesure->isEnabled());
    EXPECT_TRUE(page->BoutonModifiePointMesure->isEnabled());
    EXPECT_TRUE(page->BoutonControle->isEnabled());
    // Ctrl+W and Delete do nothing.
    QTest::keyClick(page->GrillePointMesure, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(page->GrillePointMesure, Qt::Key_Delete);
    // Neither Ctrl+W nor Delete removed or renumbered point 17.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE WHERE CODE_PTM = 17")), QStringList{"1"});
}

TEST_F(PointWindowsTest, DuplicatingFromTheTab)
{
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    // Copying point 17 first asks for a label, proposing the current one.
    selectPoint(page, 17);
    whenModal([](QDialog* d) {
        auto* prompt = qobject_cast<TFicheLibellePoint*>(d);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->Libelle->text(), QStringLiteral("Entrée"));
        prompt->Libelle->setText(QStringLiteral("L'entrée"));
        prompt->BoutonOk->click();
    });
    page->BoutonCopiePointMesure->click();
    EXPECT_EQ(listedCodes(page), (QStringList{"E Entrée station", "PP1 Entrée", "PP2 Sortie", "PP3 L'entrée"}));
    // The copy carries over each parameter's state: 1301 N, 1313 O and 1552 O.
    EXPECT_EQ(rows(QStringLiteral("SELECT B.CODE_PARAM, B.ETAT FROM T_PT_MESURE A JOIN J_PMO_PARAM B USING (CODE_PTM)"
                                  " WHERE A.PMO_CODE = 'PP3' ORDER BY 1")),
              (QStringList{"1301|N", "1313|O", "1552|O"}));
    // A copy, like a new point, marks nothing to recompute.
    EXPECT_FALSE(card->state().DoCalc);
}

TEST_F(PointWindowsTest, DeletingFromTheTab)
{
    // Point 30's flow formula cites 17 and its concentration formula cites 18, so deleting either
    // point must be confirmed.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CALC_DEBIT = '[17].[D]', PMO_CALC_CON = '[18].[C]'"
                        " WHERE CODE_PTM = 30"));
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    selectPoint(page, 17);
    const QString question =
        QStringLiteral("Le point de mesure PP1 - Entrée, est utilisé dans au moins une formule de calcul. Continuer ?");
    // The access code refused: nothing deleted, nothing marked.
    prompts.replyConfirm(true);
    whenModal([](QDialog* prompt) { answerAccessCode(prompt, false); });
    // Delete asks the formula question and then the access code, which is refused.
    QTest::keyClick(page->GrillePointMesure, Qt::Key_Delete);
    EXPECT_EQ(prompts.questions(), QStringList{question});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE WHERE CODE_PTM = 17")), QStringList{"1"});
    EXPECT_FALSE(card->state().DoCalc);
    // Given: the point goes, the flow formula citing it is emptied.
    selectPoint(page, 17);
    prompts.replyConfirm(true);
    whenModal([](QDialog* prompt) { answerAccessCode(prompt, true); });
    page->BoutonSupprimePointMesure->click();
    EXPECT_EQ(listedCodes(page), (QStringList{"E Entrée station", "PP2 Sortie"}));
    // Only the formula that cited 17 is emptied; the concentration formula citing 18 stays.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CALC_DEBIT, PMO_CALC_CON FROM T_PT_MESURE WHERE CODE_PTM = 30")),
              QStringList{"∅|[18].[C]"});
    // The deletion sets both recompute marks and the minimum calculation date that the test
    // expects.
    EXPECT_TRUE(card->state().DoCalc);
    EXPECT_TRUE(card->state().DoCalcPtStep);
    EXPECT_EQ(card->state().MinDateCalcul, QDate(1950, 1, 1));

    // A point without data nor citation: one question, no code, no mark.
    card->state().reset();
    // With its citation removed, point 18 has no data and is not cited.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CALC_CON = NULL WHERE CODE_PTM = 30"));
    selectPoint(page, 18);
    prompts.clear();
    prompts.replyConfirm(true);
    page->BoutonSupprimePointMesure->click();
    // Only the plain deletion question is asked; no formula question and no access code.
    EXPECT_EQ(prompts.questions(), QStringList{"Voulez vous supprimer le point de mesure PP2 - Sortie ?"});
    EXPECT_EQ(listedCodes(page), QStringList{"E Entrée station"});
    EXPECT_FALSE(card->state().DoCalc);
}

TEST_F(PointWindowsTest, RenumberingFromTheTab)
{
    // Point 30's flow formula cites 17, so renumbering 17 must rewrite that formula.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CALC_DEBIT = '[17].[D]' WHERE CODE_PTM = 30"));
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    // A key in use is refused.
    selectPoint(page, 17);
    // The box proposes the current code, 17. The test then types 18, which is already in use.
    whenModal([](QDialog* d) {
        auto* box = qobject_cast<QInputDialog*>(d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Point de mesure"));
        EXPECT_EQ(box->labelText(), QStringLiteral("Nouveau code interne du point de mesure"));
        EXPECT_EQ(box->textValue(), QStringLiteral("17"));
        EXPECT_EQ(box->cancelButtonText(), QStringLiteral("Annuler"));
        box->setTextValue(QStringLiteral("18"));
        box->accept();
    });
    QTest::keyClick(page->GrillePointMesure, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(prompts.messages(), QStringList{"Le code interne [18] existe déjà !,"});
    // Ctrl+Shift+W with a free key.
    selectPoint(page, 17);
    whenModal([](QDialog* d) {
        // The spaces around 250 are trimmed, so the new code is taken as 250.
        static_cast<QInputDialog*>(d)->setTextValue(QStringLiteral(" 250 "));
        static_cast<QInputDialog*>(d)->accept();
    });
    QTest::keyClick(page->GrillePointMesure, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE PMO_CODE = 'PP1'")), QStringList{"250"});
    // The citing formula is rewritten from [17] to [250].
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CALC_DEBIT FROM T_PT_MESURE WHERE CODE_PTM = 30")),
              QStringList{"[250].[D]"});
    // The renumbered point can be located in the list under its new code.
    EXPECT_TRUE(page->RequetePointMesure->locate({QStringLiteral("CODE_PTM")}, {250}));
    // A regulatory row is not renumbered.
    selectPoint(page, 30);
    QTest::keyClick(page->GrillePointMesure, Qt::Key_W, Qt::ControlModifier);
    // No input box opens for point 30.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PointWindowsTest, TheCheckFromTheTab)
{
    // Point 30 now has a concentration formula but no flow formula, which the check reports.
    exec(QStringLiteral("UPDATE T_PT_MESURE SET PMO_CALC_CON = '[17].[C]' WHERE CODE_PTM = 30"));
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    page->BoutonControle->click();
    // Each finding comes as an Information message, in the order shown, followed by the closing
    // message.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              (QStringList{"Le point physique PP2 - Sortie n'est utilisé dans aucune des formules de calcul des points"
                           " logique ou réglementaire.",
                           "Le point réglementaire ou logique E - Entrée station posséde un formule pour la"
                           " concentration mais pas pour le débit.",
                           "Il n'existe aucun point réglementaire en sortie",
                           // The end of the check, whatever it found.
                           "Opération terminée."}));
    // After the check the list is back on its first row.
    EXPECT_EQ(page->RequetePointMesure->currentRow(), 0);
}

int main(int argc, char** argv)
{
    // The widgets need a QApplication before any test builds them.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
