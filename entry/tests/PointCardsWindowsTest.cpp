// The point cards offscreen, over PostgreSQL: opened from the plant card's
// points tab as the program registers them, or on their own.

#include "entry/tests/PointCardsDbTest.h"
#include "entry/tests/PointTabTest.h"
#include "entry/ui/DetailPTM.h"
#include "entry/ui/LibellePoint.h"
#include "entry/ui/PointMesurePhysiqueRes.h"
#include "entry/ui/PointMesureReglementaire.h"
#include "entry/ui/PointWindows.h"
#include "entry/ui/SaisieFormule.h"
#include "entry/ui/SaisieFormuleAutre.h"
#include "entry/ui/SaisieFormuleRes.h"
#include "entry/ui/SelectionType.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/PagePointMesure.h"
#include "plant/ui/Station.h"

#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <tuple>

using namespace quendal;
using quendal::entrytest::PointCardsDbTest;
using quendal::entrytest::column;
using quendal::entrytest::doubleClickRow;
using quendal::testing::whenModal;

namespace {

// Makes a row current by setting the current index on the grid's first visible column, or column 0
// if no visible column is listed. Unlike doubleClickRow it emits no doubleClicked, so only
// reactions to the current row run.
void clickRow(TEnhancedDBGrid* grid, int row)
{
    grid->setCurrentIndex(grid->model()->index(row, grid->VisibleColumns().value(0, 0)));
}

// Looks the field up by name and returns the label the dataset shows for it. The pickers' tests
// use this to check the header "Identifiant" over PMO_CODE.
QString titleOf(db::Dataset* data, const QString& field)
{
    return data->fieldInfo(data->fieldIndex(field)).displayLabel;
}

// The user picks an entry of a list.
void pick(QComboBox* combo, const QString& startsWith)
{
    // Entries are scanned in order and the first whose text begins with the prefix is taken.
    // setCurrentIndex alone does not emit activated, because Qt sends that only on a user choice.
    // So emitting it by hand is what runs the window's handlers that react to a user pick, such as
    // emptying the formulas when the localisation changes.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(startsWith)) {
            combo->setCurrentIndex(i);
            emit combo->activated(i);
            return;
        }
    // With no matching entry the test is marked failed but goes on, and the list keeps its current
    // entry.
    ADD_FAILURE() << "no entry " << startsWith.toStdString();
}

// PointTabTest's SetUp and TearDown wrap every test here. It sets the administrator flags, empties
// the window registry and saves the recalculation hooks, then puts them back afterwards.
class PointCardsWindowsTest : public entrytest::PointTabTest<PointCardsDbTest> {
protected:
    // The card of P1 on its points tab, with the point cards too.
    std::unique_ptr<TFicheStation> openCard() { return PointTabTest::openCard(registerPointCards); }

    // Returns the whole T_PT_MESURE row of one key as the first string rows() gives, or an empty
    // string if there is none. ReadOnlyWritesNothing compares this row before and after a session.
    static QString pointRow(int codePtm)
    {
        return rows(QStringLiteral("SELECT * FROM T_PT_MESURE WHERE CODE_PTM = :K"), {{QStringLiteral("K"), codePtm}})
            .value(0);
    }
};

} // namespace

// --- from the points tab -------------------------------------------------------

TEST_F(PointCardsWindowsTest, AnOverflowPointOfTheCollectionSystemCreatedFromTheTab)
{
    // openCard registers the point windows and the point cards, opens P1 and presses F3 to reach
    // the points tab.
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    // The handlers nest in the order the dialogs open: type chooser, regulatory card, then flow
    // editor. Each handler is installed before the click that opens its dialog, and the outermost
    // one before the add button at the end.
    whenModal([](QDialog* d) {
        auto* type = qobject_cast<TFicheSelectionType*>(d);
        ASSERT_NE(type, nullptr);
        // From the tab, every kind in the type chooser can be chosen.
        for (QRadioButton* item : type->Items)
            EXPECT_TRUE(item->isEnabled());
        // Item 3 leads to the regulatory card, as the cast below checks; item 2 leads to the
        // physical card in a later test.
        type->SetItemIndex(3);
        whenModal([](QDialog* e) {
            auto* point = qobject_cast<TFichePointMesureReglementaireRes*>(e);
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->windowTitle(), QStringLiteral("Point de mesure logique ou réglementaire"));
            // The first localisation, the first free code of its category.
            EXPECT_EQ(point->selectedLocalisation(), QStringLiteral("A1"));
            // PR1 is already point 60, as the next test shows, so the first free code of the
            // category is PR2.
            EXPECT_EQ(point->Identifiant->text(), QStringLiteral("PR2"));
            // An overflow of size "B", unitary: DO120 counted and locked, the
            // rainfall offered; "Actif" shown in this (sibling) edition.
            EXPECT_TRUE(point->GroupeCaract->isVisible());
            EXPECT_EQ(point->TypeDO->currentText(), QStringLiteral("Taille B"));
            EXPECT_EQ(point->TypeDO2->currentText(), QStringLiteral("Unitaire/Mixe"));
            EXPECT_TRUE(point->DO120->isVisible());
            EXPECT_TRUE(point->DO120->isChecked());
            EXPECT_FALSE(point->DO120->isEnabled());
            EXPECT_TRUE(point->PluvioA3->isEnabled());
            EXPECT_FALSE(point->PluvioA3->isChecked());
            EXPECT_TRUE(point->Actif->isVisible());
            EXPECT_FALSE(point->Actif->isChecked());

            // The flow formula, by double-clicks and operators.
            whenModal([](QDialog* f) {
                auto* editor = qobject_cast<TFicheSaisieFormuleRes*>(f);
                ASSERT_NE(editor, nullptr);
                // Only PPS1 and PPS2 are offered as physical points to build the flow formula
                // from.
                EXPECT_EQ(column(editor->RequetePointPhysique, QStringLiteral("PMO_CODE")),
                          (QStringList{"PPS1", "PPS2"}));
                // A double-click inserts the row's bracketed reference. The operator and digit
                // buttons append their character, giving "[PPS1 Amont].[Débit]" then "-", the
                // second point, "*", "0", "," and "5".
                doubleClickRow(editor->PointPhysique, 0);
                editor->BoutonMoins->click();
                doubleClickRow(editor->PointPhysique, 1);
                for (QPushButton* b : {editor->BoutonMulti, editor->BoutonChiffres[0], editor->BoutonVirgule,
                                       editor->BoutonChiffres[5]})
                    b->click();
                EXPECT_EQ(editor->Formule->toPlainText(),
                          QStringLiteral("[PPS1 Amont].[Débit]-[PPS2 Aval].[Débit]*0,5"));
                editor->BoutonOk->click();
            });
            // BoutonDebit opens the editor handled above; DebitA then shows the formula with codes
            // and labels, not keys.
            point->BoutonDebit->click();
            EXPECT_EQ(point->DebitA->text(), QStringLiteral("[PPS1 Amont].[Débit]-[PPS2 Aval].[Débit]*0,5"));
            point->Libelle->setText(QStringLiteral("Déversoir sud"));
            // Actif starts unchecked (see above), so this click checks it and it is stored as 'O'.
            point->Actif->click();
            point->BoutonOk->click();
        });
        // The chooser's OK is what opens the regulatory card whose handler is nested above.
        type->BoutonOk->click();
    });
    page->BoutonAjoutePointMesure->click();
    // An empty message list means no validation warning and no save error came up during the whole
    // chain.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
    EXPECT_TRUE(listedCodes(page).contains(QStringLiteral("PR2 Déversoir sud")));
    // rows() joins columns with "|", and "∅" fills the concentration formula that was never
    // entered. The stored flow formula names points by key and type letter ("[50].[D]"), not by
    // the displayed codes. PMO_120 is 'O' because size B locked DO120 checked.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_CALC_DEBIT,"
                                  " PMO_CALC_CON, PMO_TAILLE, PMO_TYPE_DO, PMO_PLUVIO_A3, PMO_ACTIF, PMO_120"
                                  " FROM T_PT_MESURE WHERE PMO_CODE = 'PR2'")),
              QStringList{"SY1|COLL|2|A1|[50].[D]-[51].[D]*0,5|∅|B|U|N|O|O"});
    // A new point recomputes nothing.
    EXPECT_FALSE(card->state().DoCalc);
}

TEST_F(PointCardsWindowsTest, ChangingAnOverflowPointMarksTheRecalculation)
{
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    // Makes point 60 the current row of the tab's dataset, which is what the modify button and the
    // Return key act on.
    selectPoint(page, 60);
    EXPECT_TRUE(page->BoutonModifiePointMesure->isEnabled());
    whenModal([](QDialog* d) {
        auto* point = qobject_cast<TFichePointMesureReglementaireRes*>(d);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->Identifiant->text(), QStringLiteral("PR1"));
        EXPECT_EQ(point->DebitA->text(), QStringLiteral("[PPS1 Amont].[Débit]"));
        EXPECT_EQ(point->AutreA->text(), QStringLiteral("[PPS4 Pluvio].[Général]"));
        // As stored: the first size leaves DO120 free and unchecked.
        EXPECT_EQ(point->TypeDO->currentText(), QStringLiteral("Taille A"));
        EXPECT_EQ(point->TypeDO2->currentText(), QStringLiteral("Séparatif"));
        EXPECT_TRUE(point->PluvioA3->isChecked());
        EXPECT_TRUE(point->DO120->isEnabled());
        EXPECT_FALSE(point->DO120->isChecked());
        // Another size checks and locks DO120; the first frees it again.
        pick(point->TypeDO, QStringLiteral("Taille C"));
        // Size C checks DO120 and disables it.
        EXPECT_TRUE(point->DO120->isChecked());
        EXPECT_FALSE(point->DO120->isEnabled());
        // Going back to size A enables DO120 again but leaves it checked, which is why 'O' is
        // stored below.
        pick(point->TypeDO, QStringLiteral("Taille A"));
        EXPECT_TRUE(point->DO120->isEnabled());
        EXPECT_TRUE(point->DO120->isChecked());

        // The other formula is erased in its picker.
        whenModal([](QDialog* e) {
            // The picker for the other formula offers PPS2 and PPS4 under the "Identifiant"
            // header; Effacer empties the formula instead of picking a row.
            auto* picker = qobject_cast<TFicheSaisieFormuleAutreRes*>(e);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(titleOf(picker->RequetePointPhysique, QStringLiteral("PMO_CODE")),
                      QStringLiteral("Identifiant"));
            EXPECT_EQ(column(picker->RequetePointPhysique, QStringLiteral("PMO_CODE")), (QStringList{"PPS2", "PPS4"}));
            picker->BoutonEffacer->click();
        });
        point->BoutonAutre->click();
        EXPECT_EQ(point->AutreA->text(), QString());
        point->BoutonOk->click();
    });
    // Return on the grid opens the same edit window as the modify button used later.
    QTest::keyClick(page->GrillePointMesure, Qt::Key_Return);
    // The flow formula is kept as stored, the other formula is now empty, and size A is stored
    // with DO120 still 'O'.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CALC_DEBIT, PMO_CALC_AUTRE, PMO_TAILLE, PMO_120 FROM T_PT_MESURE"
                                  " WHERE CODE_PTM = 60")),
              QStringList{"[50].[D]|∅|A|O"});
    // The system's regulatory points are computed again, over all dates.
    EXPECT_TRUE(card->state().DoCalc);
    // Changing formulas or size sets all three flags as checked here, and the date range is set to
    // the bounds asserted below.
    EXPECT_TRUE(card->state().DoCalcPtRes);
    EXPECT_FALSE(card->state().DoCalcPtStep);
    EXPECT_EQ(card->state().MinDateCalcul, QDate(1950, 1, 1));
    EXPECT_EQ(card->state().MaxDateCalcul, QDate(2100, 12, 31));

    // The rainfall alone: no recomputation.
    card->state().reset();
    // The flags were cleared just above so that this second edit is judged alone.
    selectPoint(page, 60);
    whenModal([](QDialog* d) {
        // A plain cast is enough because the first session already checked the window's type.
        auto* point = static_cast<TFichePointMesureReglementaireRes*>(d);
        // PluvioA3 was checked when the card opened, so this click unchecks it; only that column
        // changes, to 'N', and no recalculation is flagged.
        point->PluvioA3->click();
        point->BoutonOk->click();
    });
    page->BoutonModifiePointMesure->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_PLUVIO_A3 FROM T_PT_MESURE WHERE CODE_PTM = 60")), QStringList{"N"});
    EXPECT_FALSE(card->state().DoCalc);
}

TEST_F(PointCardsWindowsTest, APhysicalPointOfTheCollectionSystemFromTheTab)
{
    const auto card = openCard();
    TPagePointMesure* page = pageOf(*card);
    whenModal([](QDialog* d) {
        auto* type = static_cast<TFicheSelectionType*>(d);
        // Item 2 leads to the physical card.
        type->SetItemIndex(2);
        whenModal([](QDialog* e) {
            auto* point = qobject_cast<TFichePointMesurePhysiqueRes*>(e);
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->windowTitle(), QStringLiteral("Point de mesure physique"));
            // PPS1, PPS2 and PPS4 already exist in the system, so the first free code is PPS3.
            EXPECT_EQ(point->Identifiant->text(), QStringLiteral("PPS3"));
            EXPECT_EQ(point->selectedLocalisation(), QStringLiteral("R3"));
            EXPECT_FALSE(point->BoutonUnM->isEnabled());
            // BoutonSysteme fills the measured parameters with three codes, listed in the order
            // shown.
            point->BoutonSysteme->click();
            EXPECT_EQ(column(point->RequeteParametre, QStringLiteral("CODE_PARAM")),
                      (QStringList{"1313", "1552", "1553"})); // by name
            point->Libelle->setText(QStringLiteral("Regard 7"));
            point->BoutonOk->click();
        });
        type->BoutonOk->click();
    });
    page->BoutonAjoutePointMesure->click();
    EXPECT_TRUE(listedCodes(page).contains(QStringLiteral("PPS3 Regard 7")));
    EXPECT_FALSE(card->state().DoCalc);

    // A parameter of PPS1 taken off: its values go, the card recomputes the
    // system's regulatory points first.
    selectPoint(page, 50);
    // Editing point 50 (PPS1) shows its stored comment.
    whenModal([](QDialog* d) {
        auto* point = qobject_cast<TFichePointMesurePhysiqueRes*>(d);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->Commentaire->toPlainText(), QStringLiteral("Regard 12"));
        // find gives the row of parameter 1313 in the measured list. Selecting that row and
        // pressing BoutonUnM takes it off the point.
        const int row = point->RequeteParametre->find({QStringLiteral("CODE_PARAM")}, {QStringLiteral("1313")}, {});
        point->GrilleParametre->selectRow(row);
        point->BoutonUnM->click();
        point->BoutonOk->click();
    });
    // After the save, only 1552 is left among the values of point 50, so the removed parameter's
    // values were deleted; the flags show a recalculation was marked.
    QTest::keyClick(page->GrillePointMesure, Qt::Key_Return);
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT CODE_PARAM FROM T_MESURES_STEP WHERE CODE_PTM = 50")),
              QStringList{"1552"});
    EXPECT_TRUE(card->state().DoCalc);
    EXPECT_TRUE(card->state().DoCalcPtRes);

    // Duplicated under a new label: the first free "PP" code of the system.
    selectPoint(page, 52);
    // The copy button first asks for a label, prefilled with the source point's.
    whenModal([](QDialog* d) {
        auto* prompt = qobject_cast<TFicheLibellePoint*>(d);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->Libelle->text(), QStringLiteral("Pluvio"));
        prompt->Libelle->setText(QStringLiteral("Pluvio bis"));
        prompt->BoutonOk->click();
    });
    page->BoutonCopiePointMesure->click();
    // The copy of point 52 gets the system code SY1, code PP1, the source's localisation R3 and
    // its parameter 1301 through J_PMO_PARAM.
    EXPECT_EQ(rows(QStringLiteral("SELECT A.CODE_OUVRAGE, A.PMO_LOC_GLOBALE, B.CODE_PARAM FROM T_PT_MESURE A"
                                  " JOIN J_PMO_PARAM B USING (CODE_PTM) WHERE A.PMO_CODE = 'PP1' AND A.TYPE_OUVRAGE = 'COLL'")),
              QStringList{"SY1|R3|1301"});
}

TEST_F(PointCardsWindowsTest, ThePhysicalCardsChecksAndAFailedSave)
{
    // Key 0 opens a blank physical card for P1, outside any tab.
    TFichePointMesurePhysiqueRes point(nullptr, QStringLiteral("P1"), 0);
    point.show();
    // Each OK click meets the first check that still fails, so five clicks with one fix between
    // them produce the five warnings in order. The checks are: empty code, existing code PR1, no
    // label, no parameter, no localisation.
    point.Identifiant->clear();
    point.BoutonOk->click();
    point.Identifiant->setText(QStringLiteral("PR1"));
    point.BoutonOk->click();
    point.Identifiant->setText(QStringLiteral("PPS3"));
    point.BoutonOk->click();
    point.Libelle->setText(QStringLiteral("Nouveau"));
    point.BoutonOk->click();
    // The available parameter is both made current and selected before BoutonUnA moves it into the
    // measured list.
    clickRow(point.GrilleParametreDispo, 0);
    point.GrilleParametreDispo->selectRow(0);
    point.BoutonUnA->click();
    // Index -1 leaves the localisation list with no selection.
    point.Localisation->setCurrentIndex(-1);
    point.BoutonOk->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{"Veuillez saisir un code pour le point de mesure", "Ce code existe déjà",
                           "Veuillez saisir un libellé pour le point de mesure", "Il n'y a aucun paramètre à mesurer",
                           "Veuillez sélectionner une localisation"}));
    // Warnings leave the window open and write nothing.
    EXPECT_TRUE(point.isVisible());

    // A refused parameter row: the error, nothing written, the window and
    // its list as they were.
    c().exec(QStringLiteral("CREATE FUNCTION refuse_all() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " RAISE EXCEPTION 'refusé'; END $$"));
    // The trigger raises an error on every insert into J_PMO_PARAM, so the parameter rows of the
    // save fail.
    c().exec(QStringLiteral("CREATE TRIGGER refuse_all BEFORE INSERT ON J_PMO_PARAM FOR EACH ROW"
                            " EXECUTE FUNCTION refuse_all()"));
    // A localisation is chosen so that every check passes and the save itself is reached.
    point.Localisation->setCurrentIndex(0);
    prompts.clear();
    point.BoutonOk->click();
    // One error message comes up. The window stays open, its one measured parameter stays listed,
    // and no PPS3 row was kept in T_PT_MESURE either.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().at(0).startsWith(QStringLiteral("Erreur d'enregistrement (")))
        << prompts.messages().at(0).toStdString();
    EXPECT_TRUE(point.isVisible());
    EXPECT_EQ(point.RequeteParametre->rowCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE WHERE PMO_CODE = 'PPS3'")), QStringList{"0"});
    // Once the trigger is dropped, the same OK succeeds: the window hides with Accepted and the
    // point is written once.
    c().exec(QStringLiteral("DROP TRIGGER refuse_all ON J_PMO_PARAM"));
    point.BoutonOk->click();
    EXPECT_FALSE(point.isVisible());
    EXPECT_EQ(point.result(), QDialog::Accepted);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_PT_MESURE WHERE PMO_CODE = 'PPS3'")), QStringList{"1"});
}

// --- the regulatory cards on their own ----------------------------------------

TEST_F(PointCardsWindowsTest, ALocalisationPickedInTheListEmptiesTheFormulas)
{
    // Stored point 60 is opened with the fourth argument false, the same value the tab's edition
    // gives.
    TFichePointMesureReglementaireRes point(nullptr, QStringLiteral("P1"), 60, false);
    point.show();
    // Chosen with "...", the localisation keeps the formulas.
    whenModal([](QDialog* d) {
        // Choosing through the "..." picker locates R1 in its dataset and confirms it; this path
        // leaves the formulas untouched.
        auto* picker = qobject_cast<TFicheDetailPTM*>(d);
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->LaRequete->locate({QStringLiteral("CODE")}, {QStringLiteral("R1")}));
        picker->BoutonOk->click();
    });
    // After BoutonPTM the localisation is R1 and the flow formula is still there.
    point.BoutonPTM->click();
    EXPECT_EQ(point.selectedLocalisation(), QStringLiteral("R1"));
    EXPECT_EQ(point.DebitA->text(), QStringLiteral("[PPS1 Amont].[Débit]"));
    // R1: neither DO120 nor the rainfall.
    EXPECT_TRUE(point.GroupeCaract->isVisible());
    EXPECT_FALSE(point.DO120->isVisible());
    EXPECT_FALSE(point.PluvioA3->isEnabled());
    EXPECT_FALSE(point.PluvioA3->isChecked());
    EXPECT_FALSE(point.Actif->isVisible());
    // Picked in the list, another localisation empties them all and hides
    // the characterisation: the second size, unitary, DO120 checked.
    pick(point.Localisation, QStringLiteral("L9"));
    // Choosing L9 in the list clears both formulas and hides the characterisation group. The
    // defaults become Taille B and Unitaire/Mixe.
    EXPECT_EQ(point.DebitA->text(), QString());
    EXPECT_EQ(point.AutreA->text(), QString());
    EXPECT_FALSE(point.GroupeCaract->isVisible());
    EXPECT_EQ(point.TypeDO->currentText(), QStringLiteral("Taille B"));
    EXPECT_EQ(point.TypeDO2->currentText(), QStringLiteral("Unitaire/Mixe"));
    // A stored point keeps its code.
    EXPECT_EQ(point.Identifiant->text(), QStringLiteral("PR1"));
    // Saving marks a recalculation. The row below shows L9, both formulas empty, size B, type U,
    // no rainfall and DO120 'O'.
    point.BoutonOk->click();
    EXPECT_TRUE(point.DoCalcul());
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_LOC_GLOBALE, PMO_CALC_DEBIT, PMO_CALC_AUTRE, PMO_TAILLE, PMO_TYPE_DO,"
                                  " PMO_PLUVIO_A3, PMO_120 FROM T_PT_MESURE WHERE CODE_PTM = 60")),
              QStringList{"L9|∅|∅|B|U|N|O"});
}

TEST_F(PointCardsWindowsTest, ThePlantsCardAndItsPicker)
{
    // The plant's own class, not the Res one, edits point 30 (inflow at A3). This class has no
    // characterisation group at all.
    TFichePointMesureReglementaire point(nullptr, QStringLiteral("P1"), 30);
    point.show();
    EXPECT_EQ(point.GroupeCaract, nullptr);
    // No physical point of the plant measures another parameter.
    point.BoutonAutre->click();
    // With no eligible physical point, BoutonAutre only shows an information and opens no dialog.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{"Il n'y a aucun point physique de type autre."});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // BoutonQuantite likewise gives a second information, about quantity.
    point.BoutonQuantite->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information).value(1),
              QStringLiteral("Il n'y a aucun point physique de type quantité."));

    // Linking parameter 1553 to point 17 (PP1) is what gives the picker its one row.
    exec(QStringLiteral("INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (17, '1553')"));
    whenModal([](QDialog* d) {
        auto* picker = qobject_cast<TFicheSaisieFormuleAutre*>(d);
        ASSERT_NE(picker, nullptr);
        // The picker is the plant's class and not its Res subclass.
        EXPECT_EQ(qobject_cast<TFicheSaisieFormuleAutreRes*>(d), nullptr);
        EXPECT_EQ(titleOf(picker->RequetePointPhysique, QStringLiteral("PMO_CODE")), QStringLiteral("Identifiant"));
        clickRow(picker->PointPhysique, 0);
        picker->BoutonOk->click();
    });
    point.BoutonAutre->click();
    EXPECT_EQ(point.AutreA->text(), QStringLiteral("[PP1 Entrée].[Autre]"));
    // The card shows codes and labels ("[PP1 Entrée].[Autre]"), while formula() gives the stored
    // form with point key 17 and type letter A.
    EXPECT_EQ(point.formula(entry::FormulaKind::Autre), QStringLiteral("[17].[A]"));
    // The flow editor is the plant's.
    whenModal([](QDialog* d) {
        auto* editor = qobject_cast<TFicheSaisieFormule*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(qobject_cast<TFicheSaisieFormuleRes*>(d), nullptr);
        // The plant's flow editor offers PP1 and PP2. Annuler leaves DebitA as it was.
        EXPECT_EQ(column(editor->RequetePointPhysique, QStringLiteral("PMO_CODE")), (QStringList{"PP1", "PP2"}));
        editor->BoutonAnnuler->click();
    });
    // Only the other formula changed, and saving still marks a recalculation.
    point.BoutonDebit->click();
    point.BoutonOk->click();
    EXPECT_TRUE(point.DoCalcul());
    // The new other formula is stored, and size B is unchanged.
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_CALC_AUTRE, PMO_TAILLE FROM T_PT_MESURE WHERE CODE_PTM = 30")),
              QStringList{"[17].[A]|B"});
}

TEST_F(PointCardsWindowsTest, ANewPlantPointAndTheChecks)
{
    // Key 0 opens a blank plant regulatory card.
    TFichePointMesureReglementaire point(nullptr, QStringLiteral("P1"), 0);
    point.show();
    // A new point starts on A4 with the first free code PR1.
    EXPECT_EQ(point.selectedLocalisation(), QStringLiteral("A4"));
    EXPECT_EQ(point.Identifiant->text(), QStringLiteral("PR1"));
    // Another category replaces an automatic code, not the user's own.
    pick(point.Localisation, QStringLiteral("S15"));
    // S15 belongs to another category, so its automatic code PL2 replaces PR1.
    EXPECT_EQ(point.Identifiant->text(), QStringLiteral("PL2"));
    // A code typed by the user counts as its own, so changing to A7 keeps "ABC".
    point.Identifiant->setText(QStringLiteral("ABC"));
    pick(point.Localisation, QStringLiteral("A7"));
    EXPECT_EQ(point.Identifiant->text(), QStringLiteral("ABC"));
    // PP1 is an existing code of P1, so it gives the duplicate warning; PE1 is free.
    point.Identifiant->setText(QStringLiteral("PP1"));
    point.BoutonOk->click();
    point.Identifiant->setText(QStringLiteral("PE1"));
    point.BoutonOk->click();
    point.Libelle->setText(QStringLiteral("Apports"));
    // Index -1 causes the last of the three warnings.
    point.Localisation->setCurrentIndex(-1);
    point.BoutonOk->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{"Ce code existe déjà", "Veuillez saisir un libellé pour le point de mesure",
                           "Veuillez sélectionner une localisation"}));
    // localisationIndex maps A7 to its place in the list. With all checks met, the next OK
    // accepts.
    point.Localisation->setCurrentIndex(point.point().localisationIndex(QStringLiteral("A7")));
    point.BoutonOk->click();
    EXPECT_EQ(point.result(), QDialog::Accepted);
    // The new point belongs to P1 as STEP at A7, with size B and active 'O'.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_OUVRAGE, TYPE_OUVRAGE, PMO_LOC_GLOBALE, PMO_TAILLE, PMO_ACTIF"
                                  " FROM T_PT_MESURE WHERE PMO_CODE = 'PE1'")),
              QStringList{"P1|STEP|A7|B|O"});
}

TEST_F(PointCardsWindowsTest, ANewOverflowPointOfTheMainEditionIsActive)
{
    // With the fourth argument true, Actif is hidden and a new point is saved active. It also gets
    // the default code PR2 and DO120 'O'.
    TFichePointMesureReglementaireRes point(nullptr, QStringLiteral("P1"), 0, true);
    point.show();
    EXPECT_FALSE(point.Actif->isVisible());
    point.Libelle->setText(QStringLiteral("Déversoir"));
    point.BoutonOk->click();
    EXPECT_EQ(point.result(), QDialog::Accepted);
    EXPECT_EQ(rows(QStringLiteral("SELECT PMO_ACTIF, PMO_120 FROM T_PT_MESURE WHERE PMO_CODE = 'PR2'")),
              QStringList{"O|O"});
}

TEST_F(PointCardsWindowsTest, ReadOnlyWritesNothing)
{
    // Without _Admin both cards open read-only. Rows 60 and 50 are captured here to be compared at
    // the end.
    globals()._Admin = false;
    const QString before60 = pointRow(60);
    const QString before50 = pointRow(50);
    {
        TFichePointMesureReglementaireRes point(nullptr, QStringLiteral("P1"), 60, false);
        point.show();
        EXPECT_TRUE(point.Identifiant->isReadOnly());
        EXPECT_TRUE(point.Libelle->isReadOnly());
        EXPECT_TRUE(point.Commentaire->isReadOnly());
        EXPECT_FALSE(point.Localisation->isEnabled());
        EXPECT_FALSE(point.BoutonPTM->isVisible());
        // std::initializer_list<QWidget*> is written out because the braced list mixes combo box
        // and check box pointers, whose common type cannot be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{point.TypeDO, point.TypeDO2, point.PluvioA3, point.Actif})
            EXPECT_FALSE(w->isEnabled());
        // The editor only shows the formula; its "Valider" cancels.
        whenModal([](QDialog* d) {
            // The read-only editor disables the operators. Its OK does not change the formula, as
            // DebitA shows afterwards.
            auto* editor = static_cast<TFicheSaisieFormuleRes*>(d);
            EXPECT_FALSE(editor->BoutonPlus->isEnabled());
            doubleClickRow(editor->PointPhysique, 1);
            editor->BoutonOk->click();
        });
        // Opens the formula handled above; the double-click and OK it makes leave DebitA
        // unchanged.
        point.BoutonDebit->click();
        EXPECT_EQ(point.DebitA->text(), QStringLiteral("[PPS1 Amont].[Débit]"));
        whenModal([](QDialog* d) {
            auto* picker = static_cast<TFicheSaisieFormuleAutre*>(d);
            EXPECT_FALSE(picker->BoutonOk->isEnabled());
            EXPECT_FALSE(picker->BoutonEffacer->isEnabled());
            picker->BoutonAnnuler->click();
        });
        point.BoutonAutre->click();
        // Clicking DO120 and accepting still leaves row 60 as it was (checked at the end), and no
        // recalculation is marked.
        point.DO120->click();
        point.BoutonOk->click();
        EXPECT_EQ(point.result(), QDialog::Accepted);
        EXPECT_FALSE(point.DoCalcul());
    }
    {
        // The read-only physical card hides every button that edits the parameters or the
        // localisation.
        TFichePointMesurePhysiqueRes point(nullptr, QStringLiteral("P1"), 50);
        point.show();
        EXPECT_TRUE(point.Identifiant->isReadOnly());
        for (QPushButton* b : {point.BoutonTous, point.BoutonSysteme, point.BoutonUnA, point.BoutonUnM,
                               point.BoutonAucun, point.BoutonPTM})
            EXPECT_FALSE(b->isVisible());
        point.BoutonOk->click();
        EXPECT_EQ(point.result(), QDialog::Accepted);
        EXPECT_FALSE(point.DoCalcul());
    }
    // Both rows and the two parameter links of point 50 are byte-for-byte as before.
    EXPECT_EQ(pointRow(60), before60);
    EXPECT_EQ(pointRow(50), before50);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM J_PMO_PARAM WHERE CODE_PTM = 50")), QStringList{"2"});
}

TEST_F(PointCardsWindowsTest, TheBarIsNeverTyped)
{
    // Both kinds of card are open at once, new (key 0), so the same typing can be checked on each.
    TFichePointMesurePhysiqueRes physical(nullptr, QStringLiteral("P1"), 0);
    physical.show();
    TFichePointMesureReglementaireRes regulatory(nullptr, QStringLiteral("P1"), 0, false);
    regulatory.show();
    // Each helper clears the field and gives it focus first, so the typed keys land in an empty
    // field.
    const auto typeEdit = [](QLineEdit* edit) {
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("a|b"));
        return edit->text();
    };
    const auto typeMemo = [](QPlainTextEdit* memo) {
        memo->clear();
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("a|b"));
        return memo->toPlainText();
    };
    // Each tuple holds one card's code, label and comment fields.
    for (auto [identifiant, libelle, commentaire] :
         {std::tuple{physical.Identifiant, physical.Libelle, physical.Commentaire},
          std::tuple{regulatory.Identifiant, regulatory.Libelle, regulatory.Commentaire}}) {
        // The code field upper-cases and drops the bar ("a|b" gives "AB"). Label and comment keep
        // the case but also drop the bar.
        EXPECT_EQ(typeEdit(identifiant), QStringLiteral("AB"));
        EXPECT_EQ(typeEdit(libelle), QStringLiteral("ab"));
        EXPECT_EQ(typeMemo(commentaire), QStringLiteral("ab"));
    }
}

int main(int argc, char** argv)
{
    // QApplication must exist before any widget. It also takes its own options out of argc/argv
    // before gtest reads the rest.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
