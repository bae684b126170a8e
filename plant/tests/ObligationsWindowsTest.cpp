// The card's dimensions and local obligations tab and the two editors it
// opens, offscreen, over PostgreSQL.

#include "plant/tests/ObligationsTestSupport.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/CasParticulier.h"
#include "plant/ui/ObligationLocale.h"
#include "plant/ui/ObligationsPage.h"
#include "plant/ui/PeriodDialogs.h"
#include "plant/ui/PollutionProduite.h"
#include "plant/ui/Station.h"

#include "plant/core/ObligationsTab.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/ui/Protection.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/UpDown.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::ObligationsDbTest;
using quendal::testing::enter;
using quendal::testing::leave;
using quendal::testing::whenModal;
using A = quendal::ui::Answer;

namespace {

// Opens the real station card offscreen on the obligations page, with admin rights. It swaps the
// recomputation hook for one that only logs its arguments, so tests can check what a save would
// recompute.
class ObligationsWindowTest : public ObligationsDbTest {
protected:
    void SetUp() override
    {
        ObligationsDbTest::SetUp();
        // Lookup rows the card's combo boxes read on top of the obligations fixture.
        exec(QStringLiteral("INSERT INTO L_TYPE_CONF (CODE, LIBELLE) VALUES ('V', 'Volume'), ('F', 'Flux');"
                            "INSERT INTO L_NATURE_STEP (TYPE_NATURE, LIBELLE) VALUES ('1', 'Nature 1');"
                            "INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('0', 'Non défini')"));
        // Admin flags on, so the tab's buttons are enabled; ReadOnlyTheTabWritesNothing turns
        // `_Admin` off again.
        globals().AdministratorMode = true;
        globals()._Admin = true;
        globals()._Admin2 = true;
        // Fresh registries per test, so windows and pages from one test do not reach the next.
        windows() = WindowRegistry{};
        cardWindows() = CardWindowRegistry{};
        // Only the obligations page is registered; the card builds it through this factory.
        cardWindows().pages[PageValeurObligation] = [](TFicheStation& card) { return new TObligationsPage(card); };
        // The global hooks are saved here and put back in TearDown.
        savedComputations = cardComputations();
        cardComputations() = CardComputations{
            {},
            {},
            [this](const QString& step, const QDateTime& from, const QDateTime& to) {
                // Each recomputation request appends one line such as "calcul P1 2020-01-01
                // 2022-12-31". The log's size counts the recomputations and its text gives their
                // span.
                log.append(QStringLiteral("calcul %1 %2 %3")
                               .arg(step, from.date().toString(Qt::ISODate), to.date().toString(Qt::ISODate)));
                // Reports success, so the card goes on as if the computation ran.
                return true;
            },
        };
    }
    void TearDown() override
    {
        // Restores the hooks before the registries and the database are reset.
        cardComputations() = savedComputations;
        cardWindows() = CardWindowRegistry{};
        windows() = WindowRegistry{};
        ObligationsDbTest::TearDown();
    }

    // The card of P1 on its F2 tab, every year shown.
    std::unique_ptr<TFicheStation> openCard(CardEdition edition = CardEdition{true, false})
    {
        auto card = std::make_unique<TFicheStation>(nullptr, QStringLiteral("P1"), 0, edition);
        card->show();
        card->activateWindow();
        // The F2 shortcut needs the card to be the active window; otherwise the key would reach no
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(card.get()));
        QTest::keyClick(card.get(), Qt::Key_F2);
        EXPECT_EQ(card->currentPage(), PageValeurObligation);
        // Index 0 of the year list means every year: the grids then list all years' rows, newest
        // first (2024 on row 0, 2023 on row 1).
        card->AnneeStation->setCurrentIndex(0);
        return card;
    }
    static TObligationsPage* pageOf(TFicheStation& card)
    {
        // Returns null if the registered page is not a TObligationsPage; each test asserts on
        // this.
        return qobject_cast<TObligationsPage*>(card.page(PageValeurObligation));
    }
    static QStringList titles(TEnhancedDBGrid* grid)
    {
        QStringList out;
        // Only the visible columns count, so hidden key columns do not enter the compared titles.
        for (int column : grid->VisibleColumns())
            out << grid->model()->headerData(column, Qt::Horizontal).toString();
        return out;
    }
    static void doubleClickRow(TEnhancedDBGrid* grid, int row)
    {
        // Targets the first visible column, because a hidden column has no on-screen rect to
        // click.
        const QModelIndex index = grid->model()->index(row, grid->VisibleColumns().first());
        // The single click first makes the row current, so the double-click edits that row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    // Types a value into a field as the user does: in, the text, out.
    static void type(TEnhancedEdit* e, const QString& text)
    {
        enter(e);
        e->setText(text);
        leave(e);
    }
    QString span(const TFicheStation& card) const
    {
        // state() is not const, hence the cast. The result is the span of the pending
        // recomputation, e.g. "2020-01-01 2022-12-31" after adding years 2020 to 2022.
        auto& s = const_cast<TFicheStation&>(card).state();
        return s.MinDateCalcul.toString(Qt::ISODate) + QLatin1Char(' ') + s.MaxDateCalcul.toString(Qt::ISODate);
    }

    // Filled by the recomputation hook installed in SetUp.
    QStringList log;
    CardComputations savedComputations;
};

} // namespace

TEST_F(ObligationsWindowTest, F2ShowsTheYearsAndTheObligations)
{
    // 90 kg/day at 60 g of BOD5 per EH gives 1500 EH, shown formatted as "1 500,00" in the CBPO
    // column of the 2024 row.
    setDailyLoad(2024, 90); // 1500 EH
    // Two years with different orders: 2024 uses the inactive order 7, 2023 uses order 9, whose
    // label is checked on row 1.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_KG, S_AR_NAT) VALUES "
                        "('P1', 2023, 1000, 60, '9'), ('P1', 2024, 1234567, 90.5, '7');"
                        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, R_ELIM_MIN, C_MAX_S, NB_MES_AN) VALUES "
                        "('P1', '1313', 2024, 70, 25, 12)"));
    auto card = openCard();
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(card->Classeur->tabText(1), QStringLiteral("Obligations locales && Dimensions (F2)"));
    EXPECT_EQ(titles(page->GrilleHistStep),
              (QStringList{"Année de validité", "Taille de l'agglo (EH)", "CBPO (EH)", "Rejet direct temps sec (EH)",
                           "Capacité nominale (Kg de DBO5)", "Capacité nominale (EH)", "Débit nominal (m3/j)",
                           "PC 95 (m3/j)", "Arrêté national"}));
    EXPECT_EQ(titles(page->GrilleObligationLocale),
              (QStringList{"Code SANDRE", "Paramètre", "Année de validité", "Rend. d'élimin. min. (%)",
                           "Concent. max. en sortie (mg/l)", "Concent. rédh. en sortie (mg/l)", "Nombre de mesures"}));
    // With every year shown, both years are listed.
    ASSERT_EQ(page->RequeteHistStep->rowCount(), 2);
    auto cell = [](TEnhancedDBGrid* grid, int row, const QString& field) {
        return grid->model()->index(row, grid->columnOfField(field)).data().toString();
    };
    EXPECT_EQ(cell(page->GrilleHistStep, 0, "annee_validite"), QStringLiteral("2024"));
    // The grids format in French (non-breaking group separator, decimal comma) even though main
    // sets the C locale.
    EXPECT_EQ(cell(page->GrilleHistStep, 0, "a_pol_p"), QStringLiteral("1\u00a0234\u00a0567"));
    EXPECT_EQ(cell(page->GrilleHistStep, 0, "s_cap_kg"), QStringLiteral("90,50"));
    EXPECT_EQ(cell(page->GrilleHistStep, 0, "CBPO"), QStringLiteral("1\u00a0500,00"));
    EXPECT_EQ(cell(page->GrilleHistStep, 1, "ar_libelle"), QStringLiteral("Arrêté 2015 (9)"));
    EXPECT_EQ(cell(page->GrilleObligationLocale, 0, "lib_long"), QStringLiteral("DBO5"));
    EXPECT_EQ(cell(page->GrilleObligationLocale, 0, "r_elim_min"), QStringLiteral("70,00"));
    for (QPushButton* b : {page->BoutonAjouteHistStep, page->BoutonModifieHistStep, page->BoutonSupprimeHistStep,
                           page->BoutonCopieHistStep, page->BoutonModifieObligationLocale})
        EXPECT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
    // The norms come with the sibling edition only.
    EXPECT_TRUE(page->BoutonNormeObligationLocale->isHidden());
    // Nothing read marks a recalculation.
    EXPECT_FALSE(card->state().DoCalc);

    // Read on another tab, the computed columns stay empty; a year shows
    // its own rows.
    QTest::keyClick(card.get(), Qt::Key_F1);
    // Refreshed while another tab is current, the computed CBPO column is not filled.
    page->RequeteHistStep->refresh();
    EXPECT_TRUE(page->RequeteHistStep->value(0, QStringLiteral("CBPO")).isNull());
    QTest::keyClick(card.get(), Qt::Key_F2);
    // Picking 2023 filters both grids to that year; its hist row exists but it has no local
    // obligation.
    card->AnneeStation->setCurrentIndex(card->AnneeStation->findText(QStringLiteral("2023")));
    EXPECT_EQ(page->RequeteHistStep->rowCount(), 1);
    EXPECT_EQ(page->RequeteObligationLocale->rowCount(), 0);
    // An empty grid offers neither modify, delete nor copy; adding stays.
    EXPECT_FALSE(page->BoutonModifieObligationLocale->isEnabled());
    EXPECT_FALSE(page->BoutonSupprimeObligationLocale->isEnabled());
    EXPECT_FALSE(page->BoutonCopieObligationLocale->isEnabled());
    EXPECT_TRUE(page->BoutonAjouteObligationLocale->isEnabled());
}

TEST_F(ObligationsWindowTest, EachEditorOpensByDoubleClickAndByTheKeys)
{
    // The 2023 row stores both capacities (60 kg and 1000 EH). The COD obligation carries
    // TYPE_ALGO 'E'.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_KG, S_CAP_EH, S_AR_NAT) VALUES "
                        "('P1', 2023, 1000, 60, 1000, '9');"
                        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, TYPE_ALGO) VALUES "
                        "('P1', '1314', 2023, 125, 'E')"));
    auto card = openCard();
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);

    bool dimensions = false;
    // Each whenModal handler is armed before the action that opens the dialog, and it closes that
    // dialog itself.
    whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<TFichePollutionProduite*>(d);
        ASSERT_NE(editor, nullptr);
        dimensions = true;
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Dimensions et réglementation"));
        EXPECT_EQ(editor->Annee->text(), QStringLiteral("2023"));
        // An existing row keeps its year: both year spinners are locked.
        EXPECT_FALSE(editor->UpDownAnnee->isEnabled());
        EXPECT_FALSE(editor->UpDownAnneeFin->isEnabled());
        EXPECT_EQ(editor->QuantiteDBO5->text(), QStringLiteral("1\u00a0000"));
        EXPECT_EQ(editor->CapDBO5Kg->text(), QStringLiteral("60,00"));
        EXPECT_EQ(editor->ArreteNational->currentText(), QStringLiteral("Arrêté 2015 (9)"));
        editor->BoutonAnnuler->click();
    });
    doubleClickRow(page->GrilleHistStep, 0);
    EXPECT_TRUE(dimensions);

    bool local = false;
    whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<TFicheObligationLocale*>(d);
        ASSERT_NE(editor, nullptr);
        local = true;
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Obligation locale"));
        EXPECT_EQ(editor->CodeParametre->text(), QStringLiteral("1314"));
        EXPECT_EQ(editor->Parametre->text(), QStringLiteral("DCO"));
        EXPECT_EQ(editor->ConcentrationMaxG->text(), QStringLiteral("125,00"));
        // An existing obligation keeps its parameter and year.
        EXPECT_FALSE(editor->BoutonParametre->isEnabled());
        EXPECT_FALSE(editor->UpDownAnnee->isEnabled());
        // COD is judged on every sample: the annual mean is not offered.
        EXPECT_FALSE(editor->GroupeConformiteItems->button(0)->isEnabled());
        EXPECT_TRUE(editor->GroupeConformiteItems->button(1)->isChecked());
        editor->BoutonAnnuler->click();
    });
    doubleClickRow(page->GrilleObligationLocale, 0);
    EXPECT_TRUE(local);

    // Enter modifies, Insert adds, Delete asks.
    QStringList opened;
    // Return on the hist grid opens the dimensions editor for the current row; its class name is
    // logged.
    whenModal([&](QDialog* d) {
        opened << d->metaObject()->className();
        d->reject();
    });
    page->GrilleHistStep->setFocus();
    QTest::keyClick(page->GrilleHistStep, Qt::Key_Return);
    whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<TFichePollutionProduite*>(d);
        ASSERT_NE(editor, nullptr);
        // Insert opens the same editor for a new row, which is told apart by its year spinner
        // being enabled.
        opened << (editor->UpDownAnnee->isEnabled() ? "new" : "existing");
        d->reject();
    });
    QTest::keyClick(page->GrilleHistStep, Qt::Key_Insert);
    // The confirmation to the delete question is answered no, so the 2023 row stays (count 1) and
    // no recomputation is marked.
    prompts.replyConfirm(false);
    QTest::keyClick(page->GrilleHistStep, Qt::Key_Delete);
    EXPECT_EQ(opened, (QStringList{"quendal::TFichePollutionProduite", "new"}));
    EXPECT_EQ(prompts.questions(), QStringList{"Voulez vous supprimer les valeurs pour l'année 2023 ?"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_HIST_STEP")), QStringList{"1"});
    EXPECT_FALSE(card->state().DoCalc);
}

// The administrator adds three years of dimensions, sees their national
// obligations, and closing the card recomputes over them.
TEST_F(ObligationsWindowTest, ARangeOfYearlyDimensionsWithTheirNationalObligations)
{
    // Makes the zone phosphorus-sensitive as well; the 2021 row already exists, so the range below
    // hits it.
    exec(QStringLiteral("UPDATE L_ZS SET ZS_TRAIT_P = 'O', ZS_AR_P = '2010-01-01';"
                        "INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P) VALUES ('P1', 2021, 111)"));
    auto card = openCard();
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    // Answers yes to the question about replacing 2021.
    prompts.reply(A::Yes);
    QStringList shown;
    whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<TFichePollutionProduite*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->UpDownAnnee->isEnabled());
        EXPECT_EQ(editor->ArreteNational->currentText(), QStringLiteral("Arrêté 2015 (9)"));
        // A range 2020 to 2022 writes one row per year.
        editor->UpDownAnnee->SetPosition(2020);
        editor->UpDownAnneeFin->SetPosition(2022);
        EXPECT_TRUE(editor->Azote->isChecked());
        EXPECT_TRUE(editor->Phosphore->isChecked());
        // Typed capacity 90 kg converts to 1500 EH, as 90 / 0.06.
        type(editor->QuantiteDBO5, QStringLiteral("1500"));
        type(editor->CapDBO5Kg, QStringLiteral("90"));
        EXPECT_EQ(editor->CapDBO5EH->text(), QStringLiteral("1\u00a0500"));
        // Shows, for each national row, the rate, concentration and sample count. With 1500 EH and
        // N and P sensitivity, order 9 gives its N/P row: BOD5 70|25 with 2 samples (1313,
        // 0–1999), COD 75|125 with 3, N 70|15 with 6 (1319, 'N'), P 80|2 with 12 (1350, 'P'), and
        // suspended solids 90|35 with no count row.
        for (int i = 0; i < NationalRowCount; ++i)
            shown << editor->Poucent[size_t(i)]->text() + "|" + editor->Concentration[size_t(i)]->text() + "|" +
                         editor->Nb[size_t(i)]->text();
        EXPECT_TRUE(editor->Nb[NationalDBO5]->isReadOnly()); // counts are never typed
        editor->BoutonOk->click();
    });
    page->BoutonAjouteHistStep->click();
    // One line per national row, in editor order.
    EXPECT_EQ(shown, (QStringList{"70|25|2", "75|125|3", "70|15|6", "80|2|12", "90|35|"}));
    EXPECT_EQ(prompts.questions(),
              QStringList{"Les valeurs existent déjà pour l'année : 2021. Faut-il le remplacer ?"});
    // 2021's old value 111 is replaced; the zone's flags are copied as S_SENS_N and S_SENS_P.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, A_POL_P, S_CAP_EH, S_SENS_N, S_SENS_P FROM T_HIST_STEP ORDER BY 1")),
              (QStringList{"2020|1500|1500|O|O", "2021|1500|1500|O|O", "2022|1500|1500|O|O"}));
    // The national obligations of the years written.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, COUNT(*) FROM T_OBLIG_E GROUP BY 1 ORDER BY 1")),
              (QStringList{"2020|5", "2021|5", "2022|5"}));
    // The card is still on every year, so all three rows show. The recomputation is only marked,
    // over the years written, and runs on close.
    EXPECT_EQ(page->RequeteHistStep->rowCount(), 3);
    EXPECT_TRUE(card->state().DoCalc);
    EXPECT_EQ(span(*card), QStringLiteral("2020-01-01 2022-12-31"));
    EXPECT_EQ(card->AnneeStation->currentIndex(), 0);
    EXPECT_TRUE(log.isEmpty());
    card->close();
    EXPECT_EQ(log, QStringList{"calcul P1 2020-01-01 2022-12-31"});
}

TEST_F(ObligationsWindowTest, ALocalObligationWithTwoSpecialCases)
{
    auto card = openCard();
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    whenModal([&](QDialog* d) {
        auto* editor = qobject_cast<TFicheObligationLocale*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->CodeParametre->text(), QStringLiteral("1313"));
        EXPECT_TRUE(editor->GroupeConformiteItems->button(0)->isChecked()); // BOD5: the annual mean
        EXPECT_TRUE(editor->ConcentrationRhedibG->isReadOnly());
        EXPECT_EQ(editor->UniteConcentrationMax[CaseGeneral]->text(), QStringLiteral("mg(O2)/L"));
        editor->UpDownAnnee->SetPosition(2024);
        editor->UpDownAnneeFin->SetPosition(2024);
        type(editor->RendementMinG, QStringLiteral("70"));
        type(editor->ConcentrationMaxG, QStringLiteral("25"));
        // No period yet: the case is refused and its box stays clear.
        editor->CasParticulier1->click();
        EXPECT_FALSE(editor->CasParticulier1->isChecked());
        EXPECT_FALSE(editor->GroupeCasParticulier1->isEnabled());
        whenModal([](QDialog* periods) {
            auto* p = qobject_cast<TFicheCasParticulier*>(periods);
            ASSERT_NE(p, nullptr);
            // Month combos count from January at index 0: indexes 5, 7, 9 and 10 are stored as
            // months 6, 8, 10 and 11.
            p->Debut1->setCurrentIndex(5);
            p->Fin1->setCurrentIndex(7);
            p->Debut2->setCurrentIndex(9);
            p->Fin2->setCurrentIndex(10);
            p->BoutonOk->click();
        });
        editor->BoutonCasParticulier->click();
        EXPECT_EQ(editor->Debut1->text(), QStringLiteral("Juin"));
        EXPECT_EQ(editor->Fin2->text(), QStringLiteral("Novembre"));
        // Case 2 before case 1 raises the second warning.
        editor->CasParticulier2->click(); // before case 1: refused
        EXPECT_FALSE(editor->CasParticulier2->isChecked());
        editor->CasParticulier1->click();
        EXPECT_TRUE(editor->GroupeCasParticulier1->isEnabled());
        type(editor->RendementMin[Case1], QStringLiteral("60"));
        editor->CasParticulier2->click();
        EXPECT_TRUE(editor->GroupeCasParticulier2->isEnabled());
        type(editor->ConcentrationMax[Case2], QStringLiteral("30"));
        // "Et" in the general case goes to both special cases.
        editor->EtOu->setCurrentIndex(editor->EtOu->findText(QStringLiteral("Ou")));
        EXPECT_EQ(editor->EtOuCas[Case2]->currentText(), QStringLiteral("Ou"));
        editor->BoutonOk->click();
    });
    page->BoutonAjouteObligationLocale->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{"Aucune période pour le cas particulier 1 n'a été défini",
                           "Pour pouvoir valider le cas particulier 2, le cas particulier 1 doit être renseigné"}));
    // The general row and both special cases are written to T_OBLIG_L, and the periods go to
    // T_OBLIG_L_CP.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, ANNEE_VALIDITE, TYPE_ALGO, R_ELIM_MIN, C_MAX_S, ETOU, CAS_PARTICULIER1, "
                                  "R_ELIM_MIN_EX1, ETOU_EX1, CAS_PARTICULIER2, C_MAX_S_EX2, ETOU_EX2 FROM T_OBLIG_L")),
              QStringList{"1313|2024|M|70|25|Ou|O|60|Ou|O|30|Ou"});
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1, MOIS_DEBUT_EX2, MOIS_FIN_EX2 "
                                  "FROM T_OBLIG_L_CP")),
              QStringList{"2024|6|8|10|11"});
    EXPECT_EQ(page->RequeteObligationLocale->rowCount(), 1);
    EXPECT_EQ(span(*card), QStringLiteral("2024-01-01 2024-12-31"));
    // 2024 is now listed after the every-year entry, because the local obligation added it.
    EXPECT_EQ(card->AnneeStation->findText(QStringLiteral("2024")), 1);
}

TEST_F(ObligationsWindowTest, CopyingAndDeletingAYear)
{
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_AR_NAT) VALUES ('P1', 2023, 1500, '9');"
                        "INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2023);"
                        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2023)"));
    auto card = openCard();
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    whenModal([](QDialog* d) {
        auto* years = qobject_cast<TFicheSaisieReconduction*>(d);
        ASSERT_NE(years, nullptr);
        // The dialog proposes copying from the selected row's year to the next one.
        EXPECT_EQ(years->UpDownDe->Position(), 2023);
        EXPECT_EQ(years->UpDownA->Position(), 2024);
        years->BoutonOk->click();
    });
    page->BoutonCopieHistStep->click();
    // Copying a year copies its national obligations (T_OBLIG_E) as well, but not its local ones.
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_HIST_STEP ORDER BY 1")), (QStringList{"2023", "2024"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_E ORDER BY 1")), (QStringList{"2023", "2024"}));
    EXPECT_EQ(card->AnneeStation->itemText(1), QStringLiteral("2024"));
    // The list gains 2024 and the card stays on every year.
    EXPECT_EQ(card->AnneeStation->currentIndex(), 0);
    EXPECT_EQ(page->RequeteHistStep->rowCount(), 2);
    EXPECT_EQ(span(*card), QStringLiteral("2023-01-01 2024-12-31"));

    // The year just copied goes, its local obligations stay.
    ASSERT_TRUE(page->RequeteHistStep->locate({QStringLiteral("annee_validite")}, {2024}));
    prompts.replyConfirm(true);
    // Deleting 2024 also removes its T_OBLIG_E rows.
    page->BoutonSupprimeHistStep->click();
    EXPECT_EQ(prompts.questions().last(), QStringLiteral("Voulez vous supprimer les valeurs pour l'année 2024 ?"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_HIST_STEP")), QStringList{"2023"});
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_E")), QStringList{"2023"});
    EXPECT_EQ(page->RequeteHistStep->rowCount(), 1);
    // The local obligations copied to 2024 keep the year listed.
    whenModal([](QDialog* d) { static_cast<TFicheSaisieReconduction*>(d)->BoutonOk->click(); });
    ASSERT_TRUE(page->RequeteObligationLocale->locate({QStringLiteral("annee_validite")}, {2023}));
    page->BoutonCopieObligationLocale->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT ANNEE_VALIDITE FROM T_OBLIG_L ORDER BY 1")), (QStringList{"2023", "2024"}));
    EXPECT_EQ(card->AnneeStation->itemText(1), QStringLiteral("2024"));

    // Deleting the row that alone lists the year shown: the card moves to
    // the latest year and reads it.
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES ('P1', 2022)"));
    // Rereads the year list so that the 2022 row inserted directly becomes selectable.
    card->UpdateListeAnneeStation();
    card->AnneeStation->setCurrentIndex(card->AnneeStation->findText(QStringLiteral("2022")));
    ASSERT_EQ(page->RequeteHistStep->rowCount(), 1);
    prompts.replyConfirm(true);
    // 2022 is listed only by this row. After deleting it, the list drops 2022 and the card selects
    // 2024, which now has no hist row and one copied local obligation. The span widens to
    // 2022–2024.
    page->BoutonSupprimeHistStep->click();
    EXPECT_EQ(card->AnneeStation->findText(QStringLiteral("2022")), -1);
    EXPECT_EQ(card->AnneeStation->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(page->RequeteHistStep->rowCount(), 0);
    EXPECT_EQ(page->RequeteObligationLocale->rowCount(), 1);
    EXPECT_EQ(span(*card), QStringLiteral("2022-01-01 2024-12-31"));
}

// A plant that measures the inflow of its head bypass cannot keep the A2
// certification: the tab unticks it, which saves and recomputes at once.
TEST_F(ObligationsWindowTest, TheA2CertificationIsUntickedWhenA2IsMeasured)
{
    // The step is A2-certified, and a flow value (1552) is stored at its measuring point located
    // at A2.
    exec(QStringLiteral("UPDATE T_STEP SET S_A2 = 'O' WHERE S_ID = 'P1';"
                        "INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE) "
                        "VALUES (1, 'P1', 'STEP', '3', 'A2');"
                        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, VALEUR) VALUES "
                        "(1, '2024-03-01', '1', '1552', 800)"));
    // The card is not shown: the page is built with it and first reflects the stored S_A2 'O'.
    auto card = std::make_unique<TFicheStation>(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CheckA2->isChecked());
    EXPECT_TRUE(page->CheckA2->isEnabled());
    // Opening the page sees the A2 measure, unticks and locks the box, and saves 'N' at once. It
    // recomputes over 1950–2100 right away, so nothing is left marked.
    card->selectPage(PageValeurObligation);
    EXPECT_FALSE(page->CheckA2->isChecked());
    EXPECT_FALSE(page->CheckA2->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_A2 FROM T_STEP WHERE S_ID = 'P1'")), QStringList{"N"});
    EXPECT_EQ(log, QStringList{"calcul P1 1950-01-01 2100-12-31"});
    EXPECT_FALSE(card->state().DoCalc);

    // Without such values the box is the user's, and each change recomputes.
    exec(QStringLiteral("DELETE FROM T_MESURES_STEP"));
    auto other = std::make_unique<TFicheStation>(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    TObligationsPage* free = pageOf(*other);
    other->selectPage(PageValeurObligation);
    EXPECT_TRUE(free->CheckA2->isEnabled());
    free->CheckA2->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT S_A2 FROM T_STEP WHERE S_ID = 'P1'")), QStringList{"O"});
    EXPECT_EQ(log.size(), 2);
}

TEST_F(ObligationsWindowTest, TheConformityTypeLockNeedsTheAccessCode)
{
    exec(QStringLiteral("UPDATE T_STEP SET S_CALC_VAL = 'O', S_CALC_CONF = 'F' WHERE S_ID = 'P1'"));
    auto card = openCard();
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    // S_CALC_VAL 'O' shows as "Déverrouillé" with the calculation type frozen.
    EXPECT_EQ(page->BoutonCALC_VAL->text(), QStringLiteral("Déverrouillé"));
    EXPECT_TRUE(page->BoutonCALC_VAL->isEnabled());
    EXPECT_FALSE(page->TypeCalcul->isEnabled());
    EXPECT_EQ(page->TypeCalcul->currentText(), QStringLiteral("Flux"));

    // A wrong code is refused, Escape leaves the lock.
    whenModal([](QDialog* d) {
        auto* p = qobject_cast<TFicheProtectionLocal*>(d);
        ASSERT_NE(p, nullptr);
        p->SaisieMotDePasse->setText(QStringLiteral("FAUX"));
        // Return with a wrong code keeps the dialog open and shows the warning; Escape then closes
        // it without change.
        QTest::keyClick(p->SaisieMotDePasse, Qt::Key_Return);
        EXPECT_TRUE(p->isVisible());
        QTest::keyClick(p->SaisieMotDePasse, Qt::Key_Escape);
    });
    page->BoutonCALC_VAL->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Mot de passe incorrect !"});
    EXPECT_EQ(page->BoutonCALC_VAL->text(), QStringLiteral("Déverrouillé"));
    EXPECT_FALSE(page->TypeCalcul->isEnabled());

    whenModal([](QDialog* d) {
        auto* p = qobject_cast<TFicheProtectionLocal*>(d);
        ASSERT_NE(p, nullptr);
        // The accepted code flips the button to "Verrouillé" and frees the type combo.
        p->SaisieMotDePasse->setText(QStringLiteral("rzkq"));
        QTest::keyClick(p->SaisieMotDePasse, Qt::Key_Return);
    });
    page->BoutonCALC_VAL->click();
    EXPECT_EQ(page->BoutonCALC_VAL->text(), QStringLiteral("Verrouillé"));
    EXPECT_TRUE(page->TypeCalcul->isEnabled());
    EXPECT_FALSE(card->state().DoCalc); // the lock alone recomputes nothing
    // Changing the type marks a recomputation; saving stores S_CALC_VAL 'N' and 'V'.
    page->TypeCalcul->setCurrentIndex(page->TypeCalcul->findText(QStringLiteral("Volume")));
    EXPECT_TRUE(card->state().DoCalc);
    ASSERT_TRUE(card->SaveToDataBase());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_CALC_VAL, S_CALC_CONF FROM T_STEP WHERE S_ID = 'P1'")), QStringList{"N|V"});

    // Freezing it again asks nothing.
    page->BoutonCALC_VAL->click();
    EXPECT_EQ(page->BoutonCALC_VAL->text(), QStringLiteral("Déverrouillé"));
    EXPECT_FALSE(page->TypeCalcul->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(card->SaveToDataBase());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_CALC_VAL FROM T_STEP WHERE S_ID = 'P1'")), QStringList{"O"});
}

TEST_F(ObligationsWindowTest, ReadOnlyTheTabWritesNothing)
{
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES ('P1', 2023);"
                        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2023)"));
    globals()._Admin = false;
    // Without admin rights and in read-only edition, the norms button is visible but every control
    // is disabled.
    auto card = openCard(CardEdition{false, false});
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->BoutonNormeObligationLocale->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{
             page->BoutonAjouteHistStep, page->BoutonModifieHistStep, page->BoutonSupprimeHistStep,
             page->BoutonCopieHistStep, page->BoutonAjouteObligationLocale, page->BoutonModifieObligationLocale,
             page->BoutonSupprimeObligationLocale, page->BoutonCopieObligationLocale, page->BoutonNormeObligationLocale,
             page->CheckA2, page->TypeCalcul, page->BoutonCALC_VAL})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " " << w->toolTip().toStdString();
    // Keys and double-clicks do nothing.
    page->GrilleHistStep->setFocus();
    // The grid keys are ignored: no dialog and no question.
    QTest::keyClick(page->GrilleHistStep, Qt::Key_Insert);
    QTest::keyClick(page->GrilleHistStep, Qt::Key_Delete);
    QTest::keyClick(page->GrilleHistStep, Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(prompts.questions().isEmpty());
}

TEST_F(ObligationsWindowTest, TheNormsOfThe2015OrderForTheYearShown)
{
    exec(QStringLiteral("INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, A_POL_P, S_CAP_EH, S_AR_NAT, S_SENS_N, S_SENS_P, "
                        "S_SENS_M) VALUES ('P1', 2016, 1000, 1500, '9', 'N', 'N', 'N')"));
    // Puts every parameter on the obligation list.
    exec(QStringLiteral("UPDATE L_PARAM_AS SET LISTE_OBLIG = 'O'"));
    auto card = openCard(CardEdition{false, false});
    TObligationsPage* page = pageOf(*card);
    ASSERT_NE(page, nullptr);
    // With every year shown there is no year to apply norms to, so only the message appears and
    // nothing is written.
    page->BoutonNormeObligationLocale->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information), QStringList{"Veuillez sélectionner une année."});
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_OBLIG_L")).isEmpty());
    EXPECT_FALSE(card->state().DoCalc);

    card->AnneeStation->setCurrentIndex(card->AnneeStation->findText(QStringLiteral("2016")));
    // 2016, order 9, no sensitivity: both 1000 and 1500 EH lie in the 0–2000 bracket, so BOD5 gets
    // 60 % and 35 mg/l. Only that year is marked for recomputation.
    page->BoutonNormeObligationLocale->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM, R_ELIM_MIN, C_MAX_S FROM T_OBLIG_L WHERE CODE_PARAM = '1313'")),
              QStringList{"1313|60|35"});
    EXPECT_GE(page->RequeteObligationLocale->rowCount(), 1);
    EXPECT_EQ(span(*card), QStringLiteral("2016-01-01 2016-12-31"));
}

int main(int argc, char** argv)
{
    // Widgets need the application object before any test builds a window.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
