// The plant card and the editors it opens, offscreen, over PostgreSQL.

#include "plant/tests/PlantDbTest.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/DeclassRejet.h"
#include "plant/ui/Intervenant.h"
#include "plant/ui/ListeZS.h"
#include "plant/ui/Station.h"
#include "plant/ui/SystemeCollecte.h"

#include "engine/results/CalcLog.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/Services.h"
#include "shell/ui/Principale.h"
#include "shell/ui/Protection.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "shell/testsupport/OtherCopy.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/ListeCommune.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;
using quendal::testing::whenModal;

namespace {

// Seed rows for every test. Plants P1 and P2 share a commune. P1 has owner organisation 5, a
// discharge of type '2', class 3, flow 12.5 and zone Z1, plus history rows for 2019 and 2021. P2
// has no owner and an empty discharge. Organisations 6 and 7 differ only in ACCREANA, which the
// laboratory picker test relies on. Systems A1 and B1 belong to P1 and P2, and the
// collection-system tests move B1 between them.
const char* kPlants = R"SQL(
INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('05', 'Adour-Garonne', 'AG');
INSERT INTO L_REGIONS (R_ID, R_NOM) VALUES ('75', 'Nouvelle-Aquitaine');
INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION) VALUES ('33', 'Gironde', '75');
INSERT INTO L_COMMUNES (NUMERO, NOM, DEP, REG, BASSIN, NOMMIN) VALUES ('33063', 'BORDEAUX', '33', '75', '05', 'Bordeaux'),
  ('33281', 'MERIGNAC', '33', '75', '05', 'Mérignac');
INSERT INTO L_NATURE_STEP (TYPE_NATURE, LIBELLE) VALUES ('1', 'Nature 1');
INSERT INTO L_TYPE_CONF (CODE, LIBELLE) VALUES ('V', 'Volume'), ('F', 'Flux');
INSERT INTO L_TYPE_REJ (TR_ID, TR_LIBELLE) VALUES ('0', 'Non défini'), ('2', 'Eau douce');
INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, CODE_SIRET, ACCREANA) VALUES (5, 'Métropole', '73282932000074', '2'),
  (6, 'Laboratoire inconnu', NULL, '0'), (7, 'Laboratoire accrédité', NULL, '1');
INSERT INTO L_ZS (ZS_ID, ZS_NOM_C, ZS_NOM_L) VALUES ('Z1', 'Garonne', 'Bassin de la Garonne');
INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_CODE_INTERVENANT_MO, SY_SANDRE, SY_LIBELLE) VALUES
  ('P1', 'Louis Fargue', '33063', 5, 'A1', 'Réseau A'), ('P2', 'Clos de Hilde', '33063', NULL, 'B1', 'Réseau B');
INSERT INTO T_REJET (S_ID, R_TYPE, CLASSE, FLUX, ZS_ID) VALUES ('P1', '2', 3, 12.5, 'Z1'), ('P2', '0', 0, 0, NULL);
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES ('P1', 2019), ('P1', 2021);
)SQL";

// A tab page that records its readings.
class RecordingPage : public CardPage {
public:
    // Test page that writes each call the card makes on it into the fixture's log as one line.
    // Tests can then compare the order and count of refreshes, access changes and system changes
    // per page index.
    RecordingPage(TFicheStation& card, int index, QStringList& log) : CardPage(card), m_index(index), m_log(log) {}
    // The index is the one the page was registered under, so "refresh 2" in the log means the page
    // built for index 2 was read.
    void refresh() override { m_log.append(QStringLiteral("refresh %1").arg(m_index)); }
    void applyAccess(bool admin, bool holdsLock, bool hasSystem) override
    {
        // The booleans go through the integer overload of arg and print as 1 or 0. For example,
        // "access 2 1 1 1" means page 2 was told admin, lock holder and with a system.
        m_log.append(QStringLiteral("access %1 %2 %3 %4").arg(m_index).arg(admin).arg(holdsLock).arg(hasSystem));
    }
    // Only the first flag is logged and the second is ignored. "system 3 1" means page 3 was told
    // a collection system code is now set.
    void collectionSystemChanged(bool hasCode, bool) override
    {
        m_log.append(QStringLiteral("system %1 %2").arg(m_index).arg(hasCode));
    }

private:
    // Page constant the factory was registered for, written into every log line.
    int m_index;
    // Reference to the fixture's log, so a page must not outlive the CardTest that created it.
    QStringList& m_log;
};

// Fixture for the card tests. Each test starts from the seed rows with all three administrator
// flags on and empty window and card registries. The global calculation is replaced by one that
// only logs "calcul <plant> <from> <to>" with ISO dates. TearDown restores the saved computations
// and empties both registries, so no closure leaks into the next test.
class CardTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the database connection exists before the seed rows are
        // inserted.
        PlantDbTest::SetUp();
        exec(QString::fromUtf8(kPlants));
        // All three flags give the card write access. Tests that need a read-only or
        // non-administrator card clear one of them after SetUp.
        globals().AdministratorMode = true;
        globals()._Admin = true;
        globals()._Admin2 = true;
        // Fresh registries: no main-window opener and no page factory exist until a test registers
        // them.
        windows() = WindowRegistry{};
        cardWindows() = CardWindowRegistry{};
        // Kept so TearDown can put the real computations back. Here the first two members are only
        // default-constructed.
        savedComputations = cardComputations();
        cardComputations() = CardComputations{
            {},
            {},
            [this](const QString& step, const QDateTime& from, const QDateTime& to) {
                log.append(QStringLiteral("calcul %1 %2 %3")
                               .arg(step, from.date().toString(Qt::ISODate), to.date().toString(Qt::ISODate)));
                return true;
            },
        };
    }
    void TearDown() override
    {
        // Restoring here also drops any wrapper a test installed over calculGlobal, such as the
        // recalculation test's one that captures a local flag by reference.
        cardComputations() = savedComputations;
        cardWindows() = CardWindowRegistry{};
        windows() = WindowRegistry{};
        // The base TearDown comes last, once no registry still holds a closure that uses this
        // fixture.
        PlantDbTest::TearDown();
    }
    // Registers one RecordingPage factory per index. The tab tests show the card builds a page
    // only when it has a factory and the page belongs to the card's edition.
    void registerPages(std::initializer_list<int> indexes)
    {
        for (int index : indexes)
            cardWindows().pages[index] = [this, index](TFicheStation& card) {
                // Each call gives a new page tied to the card passed in, logging into this
                // fixture's log.
                return new RecordingPage(card, index, log);
            };
    }
    // The card as the program opens it from the main window.
    static void registerCard()
    {
        // Opener the main window calls. It builds the card in the main edition and runs it modally
        // on the stack, so saving and releasing the lock are done before the click that opened it
        // returns.
        windows().plantCard = [](QWidget* owner, const QString& plant, int page) {
            TFicheStation card(owner, plant, page, CardEdition{true, false});
            card.exec();
        };
    }
    QString nameOf(const QString& plant)
    {
        // Reads the stored name through the fixture's own connection, so a test sees what the card
        // wrote rather than what it displays.
        return db::toText(c().scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE S_ID = :S"),
                                     {{QStringLiteral("S"), plant}}));
    }

    // Shared by the pages and the logging computation. Tests clear it before the part whose calls
    // they compare.
    QStringList log;
    // Computations in force before SetUp replaced them, restored by TearDown.
    CardComputations savedComputations;
};

} // namespace

TEST_F(CardTest, LoadsThePlantIntoTheGeneralTab)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    // The title joins the plant code and its stored name.
    EXPECT_EQ(card.windowTitle(), QStringLiteral("Station d'épuration : P1 Louis Fargue"));
    EXPECT_EQ(card.size(), QSize(1000, 718));
    EXPECT_EQ(card.NomStation->text(), QStringLiteral("Louis Fargue"));
    // Field lengths are limited on the widgets, 60 for the plant name and 30 for the discharge
    // name.
    EXPECT_EQ(card.NomStation->maxLength(), 60);
    EXPECT_EQ(card.NomRejet->maxLength(), 30);
    EXPECT_EQ(card.CodeSysteme->text(), QStringLiteral("A1"));
    EXPECT_EQ(card.Commune->text(), QStringLiteral("Bordeaux"));
    EXPECT_EQ(card.MaitreOuvrage->text(), QStringLiteral("Métropole"));
    // The stakeholder buttons carry the organisation code as their tag, here 5 from
    // S_CODE_INTERVENANT_MO.
    EXPECT_EQ(TagOf(card.StakeholderButtons[RoleOwner]), 5);
    EXPECT_EQ(TagOf(card.StakeholderButtons[RoleService]), 0); // the column's default
    EXPECT_EQ(TagOf(card.StakeholderButtons[RoleOperator]), -1);
    EXPECT_EQ(card.TypeRejet->currentText(), QStringLiteral("Eau douce"));
    // The stored 12.5 shows as "12,50", with two decimals and a decimal comma.
    EXPECT_EQ(card.FluxTheo->text(), QStringLiteral("12,50"));
    // Class 3 from T_REJET checks the button whose id in the group is 3.
    EXPECT_TRUE(card.ClasseItems->button(3)->isChecked());
    EXPECT_EQ(card.BoutonZs->text(), QStringLiteral("Garonne"));
    EXPECT_EQ(card.MemoZS->toPlainText(), QStringLiteral("Bassin de la Garonne"));
    // Eight stakeholder rows without the optional laboratories.
    EXPECT_TRUE(card.Laboratoire3->isHidden());
    EXPECT_EQ(card.StakeholderLabels[RoleLabo]->text(), QStringLiteral("Labo. (Macro)"));
    // The years, the default one, the marker of the name.
    EXPECT_EQ(card.AnneeStation->count(), 3);
    EXPECT_EQ(card.AnneeStation->itemText(0), QStringLiteral("Toutes"));
    // Opening writes a marker file in a folder named after the plant, called "$NOM-" followed by
    // the name in upper case.
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1/$NOM-LOUIS FARGUE")));
    // Nothing pending, nothing read; no page but the general one; the
    // consultation is not registered.
    EXPECT_FALSE(card.state().DoCalc);
    // Only the general tab exists, because SetUp registered no page factory.
    EXPECT_EQ(card.Classeur->count(), 1);
    EXPECT_FALSE(card.BoutonConsultationAnalyse->isEnabled());
    EXPECT_TRUE(log.isEmpty());
}

// The main window opens the card under the plant's lock, which another
// workstation sees; Escape saves and the lock goes.
TEST_F(CardTest, OpensFromTheMainWindowUnderItsLock)
{
    registerCard();
    TFichePrincipale w;
    globals()._Admin = true; // administrator mode, as its button gives it
    // The main list shows both seeded plants.
    ASSERT_EQ(w.LaRequete->rowCount(), 2);
    // Selecting P1 makes the modify button open that plant's card.
    w.LaRequete->locate({QStringLiteral("S_ID")}, {QStringLiteral("P1")});
    // A separate connection sees only committed rows, so what it reads while the card is open
    // shows the lock row is already committed.
    const auto other = secondConnection();
    QStringList seen;
    bool shown = false;
    // The handler runs when the next modal dialog appears, which here is the card the button
    // opens.
    whenModal([&](QDialog* d) {
        auto* card = qobject_cast<TFicheStation*>(d);
        ASSERT_NE(card, nullptr);
        shown = true;
        db::Query q(*other, QStringLiteral("SELECT S_ID, NOM_POSTE, ETAT FROM T_GEST_STEP"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            seen << q[QStringLiteral("S_ID")].toString() + "|" + q[QStringLiteral("NOM_POSTE")].toString() + "|"
                        + q[QStringLiteral("ETAT")].toString();
        EXPECT_EQ(card->currentPage(), 0);
        EXPECT_FALSE(card->NomStation->isReadOnly());
        card->NomStation->setText(QStringLiteral("Louis Fargue II"));
        // Escape closes the card, and closing saves the rename and removes the lock row.
        QTest::keyClick(card, Qt::Key_Escape);
    });
    w.BoutonModifieStation->click();
    ASSERT_TRUE(shown);
    // Exactly one lock row while open: the plant, this computer's name and state "C".
    EXPECT_EQ(seen, QStringList{"P1|" + _GetComputerName() + "|C"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_GEST_STEP")), QStringList{"0"});
    EXPECT_EQ(nameOf(QStringLiteral("P1")), QStringLiteral("Louis Fargue II"));
    // On failure, the unexpected messages are printed joined by "|".
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST_F(CardTest, ReadOnlyWhenAnotherWorkstationHoldsThePlant)
{
    registerCard();
    // The other copy locks P1 under the workstation name "AUTRE" through a connection made from
    // the same parameters.
    testsupport::OtherCopy other(c().params());
    other.lock(QStringLiteral("P1"), QStringLiteral("AUTRE"));
    TFichePrincipale w;
    globals()._Admin = true;
    w.LaRequete->locate({QStringLiteral("S_ID")}, {QStringLiteral("P1")});
    bool shown = false;
    whenModal([&](QDialog* d) {
        auto* card = qobject_cast<TFicheStation*>(d);
        ASSERT_NE(card, nullptr);
        shown = true;
        // Administrator mode is withdrawn from the card itself while another workstation holds the
        // plant.
        EXPECT_FALSE(card->admin());
        EXPECT_FALSE(card->holdsLock());
        EXPECT_TRUE(card->NomStation->isReadOnly());
        EXPECT_TRUE(card->FluxTheo->isReadOnly());
        EXPECT_FALSE(card->Nature->isEnabled());
        EXPECT_FALSE(card->BoutonCommune->isEnabled());
        EXPECT_FALSE(card->CodeSysteme->isEnabled());
        EXPECT_FALSE(card->BoutonSubstance->isEnabled());
        EXPECT_FALSE(card->StakeholderButtons[RoleOwner]->isEnabled());
        // Information buttons stay usable so the organisation can still be viewed, while the
        // button that changes it is disabled.
        EXPECT_TRUE(card->StakeholderInfos[RoleOwner]->isEnabled());
        // This typed change must not reach the database, since the card is read-only.
        card->NomStation->setText(QStringLiteral("Pas écrit"));
        QTest::keyClick(card, Qt::Key_Escape);
    });
    w.BoutonModifieStation->click();
    ASSERT_TRUE(shown);
    // One warning, naming the workstation that holds the lock.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Cette station d'épuration est déjà ouverte sur un autre poste de travail AUTRE, elle sera "
                          "ouverte en lecture seule."});
    EXPECT_EQ(nameOf(QStringLiteral("P1")), QStringLiteral("Louis Fargue"));
    // The other copy's lock is left untouched by the read-only card.
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM_POSTE FROM T_GEST_STEP")), QStringList{"AUTRE"});
    // Administrator mode comes back after the read-only card.
    EXPECT_TRUE(globals()._Admin);
}

// Every close tries the save again: the first failure keeps the card open,
// the next asks whether to leave without saving (No keeps it open); once the
// save works, the close saves.
TEST_F(CardTest, AFailedSaveKeepsTheCardOpenAndTheNextCloseSavesAgain)
{
    // Opened without the main window, so no lock is involved.
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    card.NomStation->setText(QStringLiteral("Nouveau"));
    // The card writes both T_STEP and T_REJET. Refusing every T_REJET update, then finding the
    // name unchanged, shows both writes fail together.
    c().exec(QStringLiteral("CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS"
                            " $$ BEGIN RAISE EXCEPTION 'rejet refusé'; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE UPDATE ON T_REJET FOR EACH ROW"
                            " EXECUTE FUNCTION test_refuse()"));
    // First close: the save fails, the warning carries the database error text, and the card
    // stays.
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_TRUE(card.isVisible());
    const QStringList told = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Erreur d'enregistrement ("))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("rejet refusé")));
    // Queues No as the answer to the next confirmation.
    prompts.replyConfirm(false);
    // Second close: the save is tried again and fails (a second warning), then the question is
    // asked, and No keeps the card open.
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 2);
    EXPECT_EQ(prompts.questions(), QStringList{"Quitter sans enregistrer les modifications de la fiche ?"});
    // The plant was written with its discharge or not at all.
    EXPECT_EQ(nameOf(QStringLiteral("P1")), QStringLiteral("Louis Fargue"));
    c().exec(QStringLiteral("DROP TRIGGER test_refuse ON T_REJET"));
    c().exec(QStringLiteral("DROP FUNCTION test_refuse()"));
    // With the trigger gone, the next close saves with no further warning and the card closes.
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 2);
    EXPECT_EQ(nameOf(QStringLiteral("P1")), QStringLiteral("Nouveau"));
}

// A card closed after two failing recomputations: the first keeps it open
// with the error shown, the second lets it close, the day's calculation log
// holds the failure and the plant stays owed its recalculation; the next
// card of the plant opened with write access runs it before its tabs are
// read, and a card opened read-only leaves it owed.
TEST_F(CardTest, ARecalculationFailingTwiceOnClosingIsRunAtTheNextOpening)
{
    // The temporary folder holds the INI files and the calculation log.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This INI file stands for this workstation. A second one later plays another workstation.
    globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    const QString folder = dir.path() + QLatin1Char('/');
    // Both log folders point to the temporary folder and the clock is fixed at 2025-03-01 10:00,
    // so the day's log file name is known in advance.
    const results::CalcLogSettingsScope logSettings(results::CalcLogSettings{
        [folder] { return folder; }, [folder] { return folder; },
        [] { return QDateTime(QDate(2025, 3, 1), QTime(10, 0)); }});
    bool failing = true;
    // Wraps the logging computation: each attempt is still logged, then a DbError is thrown while
    // failing is true.
    const auto calcul = cardComputations().calculGlobal;
    cardComputations().calculGlobal = [&failing, calcul](const QString& step, const QDateTime& from, const QDateTime& to) {
        calcul(step, from, to);
        if (failing)
            throw db::DbError(QStringLiteral("connexion perdue"));
        return true;
    };
    {
        TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
        card.show();
        // Sets the span owed to the computation on closing, March 2024, as the two logged attempts
        // show.
        card.state().widen(QDate(2024, 3, 1), QDate(2024, 3, 31));
        // First close: the computation throws, its error is the only message so far, and the card
        // stays open.
        QTest::keyClick(&card, Qt::Key_Escape);
        EXPECT_TRUE(card.isVisible());
        const QStringList shown = prompts.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("connexion perdue"))) << shown[0].toStdString();
        // Second close: the computation fails again, yet the card closes.
        QTest::keyClick(&card, Qt::Key_Escape);
        EXPECT_FALSE(card.isVisible());
    }
    // Both attempts covered the same span.
    EXPECT_EQ(log, QStringList(2, QStringLiteral("calcul P1 2024-03-01 2024-03-31")));
    // Told once more, as the card leaves.
    ASSERT_EQ(prompts.messages().size(), 2);
    const QStringList told = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("a de nouveau échoué (connexion perdue)"))) << told[0].toStdString();
    // The log file is the one for the fixed day. The failed span is written with dates as
    // dd/MM/yyyy.
    QFile day(dir.filePath(results::calcLogFileName(QDate(2025, 3, 1))));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(day.readAll())
                    .contains(QStringLiteral("Station P1 : le recalcul du 01/03/2024 au 31/03/2024 a échoué (connexion perdue).")));
    // After the failure the database still records P1 as owed a recalculation.
    EXPECT_TRUE(owedRecalculation(c(), QStringLiteral("P1")).has_value());

    // Read-only: nothing runs, the plant stays owed.
    failing = false;
    log.clear();
    // Clearing _Admin2 opens the card read-only, and constructing it runs nothing.
    globals()._Admin2 = false;
    {
        TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
        EXPECT_TRUE(log.isEmpty());
    }
    EXPECT_TRUE(owedRecalculation(c(), QStringLiteral("P1")).has_value());
    // With write access, on another workstation (its own INI file): run as
    // the card opens, over the owed span, once.
    globals()._Ini = dir.filePath(QStringLiteral("Autre_poste.ini"));
    globals()._Admin2 = true;
    {
        TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
        // The owed span runs once, inside the constructor. Nothing stays pending afterwards.
        EXPECT_EQ(log, QStringList{QStringLiteral("calcul P1 2024-03-01 2024-03-31")});
        EXPECT_FALSE(card.state().DoCalc);
    }
    // The successful run clears the owed row, and no message is added.
    EXPECT_FALSE(owedRecalculation(c(), QStringLiteral("P1")).has_value());
    EXPECT_EQ(prompts.messages().size(), 2);
}

TEST_F(CardTest, PagesAndKeysOfTheMainEdition)
{
    // Five factories, but only the pages of the main edition are built from them.
    registerPages({PagePointMesure, PageConformite, PageConformite2, PageSIA, PageMesureI});
    // PageMesure has no factory, so the card falls back to the general tab.
    TFicheStation card(nullptr, QStringLiteral("P1"), PageMesure, CardEdition{true, false});
    card.show();
    card.activateWindow();
    // The function keys reach the card only once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    // Pages of the other edition are not built; the entry tab is not
    // registered, so the card opens on the general tab.
    QStringList captions;
    for (int i = 0; i < card.Classeur->count(); ++i)
        captions << card.Classeur->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Général (F1)", "Points de mesure (F3)", "Conformité (F4)",
                                     "Indicateurs annuels (F5)"}));
    EXPECT_EQ(card.currentPage(), PageGeneral);
    // Each built page receives applyAccess once, with admin, lock and system all true. The indexes
    // in the log are the page constants of the three built pages.
    EXPECT_EQ(log, (QStringList{"access 2 1 1 1", "access 3 1 1 1", "access 5 1 1 1"}));
    log.clear();

    // A field the computation reads, then F3: save and computation first.
    card.FluxTheo->setFocus();
    // Typing into the flow marks the card for computation.
    quendal::testing::typeText(card.FluxTheo, QStringLiteral("3"));
    EXPECT_TRUE(card.state().DoCalc);
    // F3 with a pending computation saves first, then computes over the full default span
    // 1950-01-01 to 2100-12-31, then shows and reads the measurement points page.
    QTest::keyClick(&card, Qt::Key_F3);
    EXPECT_EQ(card.currentPage(), PagePointMesure);
    // The second F3 on the page already shown reads it again: "refresh 2" appears twice.
    QTest::keyClick(&card, Qt::Key_F3);
    QTest::keyClick(&card, Qt::Key_F2); // not registered: nothing
    QTest::keyClick(&card, Qt::Key_F8); // not handled in this edition
    EXPECT_EQ(card.currentPage(), PagePointMesure);
    // F4 twice leaves a single "refresh 3" in the log below.
    QTest::keyClick(&card, Qt::Key_F4);
    QTest::keyClick(&card, Qt::Key_F4);
    QTest::keyClick(&card, Qt::Key_F5);
    EXPECT_EQ(card.currentPage(), PageSIA);
    EXPECT_EQ(log, (QStringList{"calcul P1 1950-01-01 2100-12-31", "refresh 2", "refresh 2", "refresh 3", "refresh 5"}));
    // The save before the computation wrote the typed low flow.
    EXPECT_EQ(db::toDouble(c().scalar(QStringLiteral("SELECT FLUX FROM T_REJET WHERE S_ID = 'P1'"))),
              card.FluxTheo->FloatOf());

    // The year changes on the annual indicators: read again at once.
    log.clear();
    // Changing the year while the annual indicators are shown reads that page at once and stores
    // the year.
    card.AnneeStation->setCurrentIndex(card.AnneeStation->findText(QStringLiteral("2019")));
    EXPECT_EQ(log, QStringList{"refresh 5"});
    EXPECT_EQ(card.state().AnneeCourante, 2019);
    // Returning to the conformity page after the year change reads it again.
    QTest::keyClick(&card, Qt::Key_F4);
    EXPECT_EQ(log, (QStringList{"refresh 5", "refresh 3"}));
    QTest::keyClick(&card, Qt::Key_F1);
    EXPECT_EQ(card.currentPage(), PageGeneral);
    // The character "|" never enters a field.
    card.NomStation->setFocus();
    card.NomStation->clear();
    // The "|" is dropped while typing, so "a|b" becomes "ab".
    quendal::testing::typeText(card.NomStation, QStringLiteral("a|b"));
    EXPECT_EQ(card.NomStation->text(), QStringLiteral("ab"));
}

TEST_F(CardTest, PagesAndKeysOfTheSiblingEdition)
{
    registerPages({PageConformite2, PageSIA, PageMesure, PageMesureI});
    // The second CardEdition flag false selects the sibling edition, whose pages and keys differ
    // from the main one.
    TFicheStation card(nullptr, QStringLiteral("P1"), PageMesure, CardEdition{false, false});
    card.show();
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    // The entry tab's place is taken by the surprise inspections, shown
    // without being read.
    EXPECT_EQ(card.currentPage(), PageMesureI);
    log.clear();
    // In this edition F5 shows page 4, F6 page 5 and F8 page 8, each read once on showing. In the
    // main edition F5 led to the annual indicators.
    QTest::keyClick(&card, Qt::Key_F5);
    EXPECT_EQ(card.currentPage(), PageConformite2);
    QTest::keyClick(&card, Qt::Key_F6);
    EXPECT_EQ(card.currentPage(), PageSIA);
    QTest::keyClick(&card, Qt::Key_F8);
    EXPECT_EQ(card.currentPage(), PageMesureI);
    EXPECT_EQ(log, (QStringList{"refresh 4", "refresh 5", "refresh 8"}));
    EXPECT_FALSE(card.BoutonExportationConfiguration->isHidden());
    // The configuration export ends the card, saving it.
    card.BoutonExportationConfiguration->click();
    // Closing through the export button gives the dialog result 9 after saving.
    EXPECT_EQ(card.result(), 9);
    EXPECT_FALSE(card.isVisible());
}

TEST_F(CardTest, CommuneAndZoneMarkTheirRecalculation)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    // Queues a handler that selects the given commune in the picker and validates it.
    const auto chooseCommune = [](const QString& numero) {
        whenModal([numero](QDialog* d) {
            auto* picker = qobject_cast<TFicheListeCommune*>(d);
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(picker->LaRequete->locate({QStringLiteral("NUMERO")}, {numero}));
            picker->BoutonValider->click();
        });
    };
    // The same commune again: nothing to recompute.
    chooseCommune(QStringLiteral("33063"));
    card.BoutonCommune->click();
    EXPECT_FALSE(card.state().DoCalc);
    chooseCommune(QStringLiteral("33281"));
    card.BoutonCommune->click();
    EXPECT_EQ(card.CodeINSEE->text(), QStringLiteral("33281"));
    EXPECT_EQ(card.Commune->text(), QStringLiteral("Mérignac"));
    EXPECT_TRUE(card.state().DoCalc);
    // A new commune marks the recomputation from 1950-01-01, the same start as the full default
    // span.
    EXPECT_EQ(card.state().MinDateCalcul, QDate(1950, 1, 1));

    // Another zone widens to the plant's yearly rows: 2019 .. 2021.
    TFicheStation second(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    second.show();
    exec(QStringLiteral("INSERT INTO L_ZS (ZS_ID, ZS_NOM_C) VALUES ('Z0', 'Adour')"));
    whenModal([](QDialog* d) {
        auto* picker = qobject_cast<TFicheListeZS*>(d);
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->currentZone(), QStringLiteral("Z0"));
        picker->BoutonValider->click();
    });
    second.BoutonZs->click();
    EXPECT_EQ(second.CodeSandreZS->text(), QStringLiteral("Z0"));
    EXPECT_EQ(second.BoutonZs->text(), QStringLiteral("Adour"));
    EXPECT_TRUE(second.state().DoCalc);
    // A new zone widens the span to the plant's history years: from the first day of 2019 to the
    // last day of 2021.
    EXPECT_EQ(second.state().MinDateCalcul, QDate(2019, 1, 1));
    EXPECT_EQ(second.state().MaxDateCalcul, QDate(2021, 12, 31));
}

TEST_F(CardTest, StakeholdersFromThePicker)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    // A laboratory of unknown accreditation is refused, an accredited one taken.
    whenModal([this](QDialog* d) {
        auto* picker = qobject_cast<TFicheListeIntervenant*>(d);
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->LaRequete->locate({QStringLiteral("CODE_INTERVENANT")}, {6}));
        picker->BoutonValider->click();
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{"L'accréditation du laboratoire doit être différente de Inconnue pour pouvoir valider !"});
        ASSERT_TRUE(picker->LaRequete->locate({QStringLiteral("CODE_INTERVENANT")}, {7}));
        picker->BoutonValider->click();
    });
    card.StakeholderButtons[RoleLabo]->click();
    EXPECT_EQ(TagOf(card.StakeholderButtons[RoleLabo]), 7);
    EXPECT_EQ(card.Laboratoire->text(), QStringLiteral("Laboratoire accrédité"));
    // Choosing one marks nothing; the next save writes it.
    EXPECT_FALSE(card.state().DoCalc);
    // The explicit save writes laboratory 7 and keeps owner 5.
    ASSERT_TRUE(card.SaveToDataBase());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_CODE_LABO, S_CODE_INTERVENANT_MO FROM T_STEP WHERE S_ID = 'P1'")),
              QStringList{"7|5"});
    // An information button without an organisation does nothing.
    card.StakeholderInfos[RoleService]->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CardTest, AttachingAnotherPlantsCollectionSystem)
{
    // Measurement point 1 belongs to system A1, point 2 to B1, and point 1 has one measurement.
    exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC) VALUES"
                        " (1, 'A1', 'COLL', '2'), (2, 'B1', 'COLL', '2');"
                        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM) VALUES (1, '2024-01-01', '1552')"));
    registerPages({PageConformite});
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    // An unsaved change, to show the card saves before the editor opens.
    card.NomStation->setText(QStringLiteral("Sauvé d'abord"));
    log.clear();

    // Answering No: nothing changes, the editor stays.
    prompts.replyConfirm(false).replyConfirm(true);
    whenModal([](QDialog* d) {
        auto* editor = qobject_cast<TFicheSystemeCollecte*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->CodeSysteme->maxLength(), 12);
        // The field says what it asks for.
        EXPECT_EQ(editor->LabelCodeSysteme->text(), QStringLiteral("Code SANDRE du système de collecte"));
        EXPECT_EQ(editor->LabelCodeSysteme->buddy(), editor->CodeSysteme);
        EXPECT_TRUE(editor->LabelCodeSysteme->isVisible());
        // B1 already belongs to P2, so validating asks whether to take it. No keeps the editor
        // open with nothing changed.
        editor->CodeSysteme->setText(QStringLiteral("B1"));
        editor->BoutonValider->click();
        EXPECT_TRUE(editor->isVisible());
        // Yes: the previous system's measurements go once the access code is given.
        whenModal([](QDialog* prompt) {
            auto* p = qobject_cast<TFicheProtectionLocal*>(prompt);
            ASSERT_NE(p, nullptr);
            p->SaisieMotDePasse->setText(QStringLiteral("rzkq"));
            QTest::keyClick(p->SaisieMotDePasse, Qt::Key_Return);
        });
        editor->BoutonValider->click();
    });
    card.CodeSysteme->click();
    EXPECT_EQ(prompts.questions().size(), 2);
    EXPECT_TRUE(prompts.questions()[0].startsWith(
        QStringLiteral("Le système de collecte B1 existe déjà sur la station de P2 - Clos de Hilde avec le nom Réseau B.")));
    EXPECT_EQ(card.CodeSysteme->text(), QStringLiteral("B1"));
    EXPECT_EQ(card.NomSysteme->text(), QStringLiteral("Réseau B"));
    // The conformity page is flagged for reading again and was told once that a system code is now
    // set.
    EXPECT_TRUE(card.state().RefreshOnglet[3]);
    EXPECT_EQ(log, QStringList{"system 3 1"});
    // The card was saved before the editor opened.
    EXPECT_EQ(nameOf(QStringLiteral("P1")), QStringLiteral("Sauvé d'abord"));
    // B1 moves from P2 to P1. P2 keeps empty strings rather than NULL in both columns, since
    // rows() prints NULL as "∅".
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, SY_SANDRE, SY_LIBELLE FROM T_STEP ORDER BY 1")),
              (QStringList{"P1|B1|Réseau B", "P2||"}));
    // The old system A1 loses measurement point 1 and every measurement of it.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE")), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")), QStringList{"0"});
}

TEST_F(CardTest, TheAccessCodeRefusedLeavesEverything)
{
    exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC) VALUES"
                        " (1, 'A1', 'COLL', '2');"
                        "INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE) VALUES (1, '2024-01-01', '1')"));
    // The editor opened directly for P1, whose current system is A1.
    TFicheSystemeCollecte editor(nullptr, QStringLiteral("P1"), QStringLiteral("A1"));
    editor.show();
    // Yes to taking B1, then Escape on the access-code prompt refuses it.
    prompts.replyConfirm(true);
    whenModal([](QDialog* prompt) { QTest::keyClick(prompt, Qt::Key_Escape); });
    editor.CodeSysteme->setText(QStringLiteral("B1"));
    editor.BoutonValider->click();
    EXPECT_TRUE(editor.isVisible());
    // After the refused code nothing moved and the network measurement remains.
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID, SY_SANDRE FROM T_STEP ORDER BY 1")), (QStringList{"P1|A1", "P2|B1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_RESEAU")), QStringList{"1"});
    // The same code gives Cancel; an empty one is refused.
    editor.CodeSysteme->setText(QStringLiteral("  "));
    editor.BoutonValider->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).last(), QStringLiteral("Veuillez saisir un code non vide"));
    // Validating the current code again closes the editor as Rejected.
    editor.CodeSysteme->setText(QStringLiteral("A1"));
    editor.BoutonValider->click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
}

// --- organisations ---------------------------------------------------------

TEST_F(CardTest, OrganisationCard)
{
    // An empty code opens the card for a new organisation.
    TFicheIntervenant card(nullptr, QString(), true);
    card.show();
    card.Nom->setText(QStringLiteral("Laboratoire départemental"));
    // This SIRET differs from the valid seeded one only in its last digit. It fails the check, and
    // focus goes back to the field.
    card.Siret->setText(QStringLiteral("73282932000075"));
    card.BoutonOk->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Le code SIRET '73282932000075' est erroné au regard du contrôle de la formule de Luhn"});
    EXPECT_EQ(card.focusWidget(), card.Siret);
    card.Siret->setText(QStringLiteral("73282932000074"));
    card.Mnemonique->setText(QStringLiteral("LDA"));
    // Item 0 is refused with a warning. Item -1, nothing chosen, is accepted and stored as NULL.
    card.setAccreditationItem(0);
    card.BoutonOk->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).last(),
              QStringLiteral("Veuillez définir l'accréditation du laboratoire pour pouvoir valider"));
    card.setAccreditationItem(-1); // none chosen: stored NULL
    card.BoutonOk->click();
    ASSERT_EQ(card.result(), QDialog::Accepted);
    // Saving gives the new organisation a positive code.
    EXPECT_GT(card.GetCodeIntervenant(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM, MNEMONIQUE, ACCREANA FROM L_INTERVENANT WHERE CODE_INTERVENANT = :C"),
                   {{QStringLiteral("C"), card.GetCodeIntervenant()}}),
              QStringList{"Laboratoire départemental|LDA|∅"});

    // Without administrator mode: shown only, "Valider" writes nothing.
    globals()._Admin = false;
    // Without administrator mode the card only shows organisation 5. Accreditation item 2 matches
    // its stored '2'.
    TFicheIntervenant shown(nullptr, QStringLiteral("5"), false);
    EXPECT_EQ(shown.Nom->text(), QStringLiteral("Métropole"));
    EXPECT_TRUE(shown.Nom->isReadOnly());
    EXPECT_FALSE(shown.Accreditation->isEnabled());
    EXPECT_EQ(shown.accreditationItem(), 2);
    shown.Nom->setText(QStringLiteral("Changé"));
    // OK still accepts, but neither the organisation nor the plant changes.
    shown.BoutonOk->click();
    EXPECT_EQ(shown.result(), QDialog::Accepted);
    EXPECT_EQ(nameOf(QStringLiteral("P1")), QStringLiteral("Louis Fargue"));
    EXPECT_EQ(rows(QStringLiteral("SELECT NOM FROM L_INTERVENANT WHERE CODE_INTERVENANT = 5")), QStringList{"Métropole"});
    // The reserved organisation 0 has no OK button.
    TFicheIntervenant reserved(nullptr, QStringLiteral("0"), false);
    EXPECT_TRUE(reserved.BoutonOk->isHidden());
}

TEST_F(CardTest, OrganisationPickerDeletesOnlyInAdministratorMode)
{
    // Organisation 0 plus an unused organisation 9, which has one limit row.
    exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (0, 'Réservé'), (9, 'Inutilisé');"
                        "INSERT INTO L_J_LQANA_LABO (LABO, CODE_PARAM, LQANA) VALUES (9, '1313', 1)"));
    globals()._Admin = false;
    {
        // Without administrator mode the delete action is hidden, and triggering it anyway deletes
        // nothing.
        TFicheListeIntervenant picker(nullptr, QStringLiteral("9"), false);
        EXPECT_EQ(picker.currentCode(), 9);
        EXPECT_FALSE(picker.MenuSupprimer->isVisible());
        picker.MenuSupprimer->trigger();
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT WHERE CODE_INTERVENANT = 9")), QStringList{"1"});
    }
    globals()._Admin = true;
    // With administrator mode the picker opens on organisation 5, which P1 uses as its owner.
    TFicheListeIntervenant picker(nullptr, QStringLiteral("5"), false);
    EXPECT_TRUE(picker.windowTitle().startsWith(QStringLiteral("Liste des intervenants - ")));
    ASSERT_TRUE(picker.MenuSupprimer->isVisible());
    // Used by a plant: refused.
    prompts.replyConfirm(true);
    // Organisation 5 is still used by a plant, so it is refused with a warning saying where it is
    // used.
    picker.MenuSupprimer->trigger();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Impossible de supprimer cet enregistrement car il est encore utilisé !\nPour une station "
                          "d'épuration."});
    // The reserved organisation: refused without a question.
    picker.LaRequete->locate({QStringLiteral("CODE_INTERVENANT")}, {0});
    // Organisation 0 is refused with an information message only.
    picker.MenuSupprimer->trigger();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information), QStringList{"Cet enregistrement ne peut pas être supprimé !"});
    // Unused: gone, with its limits.
    picker.LaRequete->locate({QStringLiteral("CODE_INTERVENANT")}, {9});
    prompts.replyConfirm(true);
    // Organisation 9 is deleted together with its limit rows. Four organisations remain in the
    // list: 0, 5, 6 and 7.
    picker.MenuSupprimer->trigger();
    EXPECT_TRUE(prompts.allRepliesUsed());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT WHERE CODE_INTERVENANT = 9")), QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM L_J_LQANA_LABO")), QStringList{"0"});
    EXPECT_EQ(picker.LaRequete->rowCount(), 4);
}

// --- downgrading substances ------------------------------------------------

TEST_F(CardTest, SubstancesWindowMovesAndSaves)
{
    // Three parameters to choose from, and one existing link row of P1 with a code absent from
    // L_PARAM_AS.
    exec(QStringLiteral(
        "INSERT INTO L_PARAM_AS (CODE, LIB_LONG, FAMILLE, SUBSTANCES, SUBENTREE, SUBSORTIE, STATUT) VALUES"
        " ('1001', 'Arsenic', 'Métaux', 'DCE', 'O', 'N', 'Validé'), ('1002', 'Benzène', 'BTEX 1', 'DCE', 'N', 'O', 'Validé'),"
        " ('1003', 'Cadmium', 'Métaux', 'DCE', 'O', 'O', 'Validé');"
        "INSERT INTO L_J_PARAM_REJET (S_ID, CODE_PARAM) VALUES ('P1', '9998')"));
    TFicheDelcassRejet window(nullptr, QStringLiteral("P1"));
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Substances déclassantes pour le milieu de rejet"));
    EXPECT_TRUE(window.CheckBoxPBDE->isChecked());
    // All three parameters start as available, and the buttons that remove chosen rows are
    // disabled while none is chosen.
    ASSERT_EQ(window.RequeteParametreDispo->rowCount(), 3);
    EXPECT_FALSE(window.BoutonAucun->isEnabled());
    EXPECT_FALSE(window.BoutonUnM->isEnabled());
    // "1 >" with the rows marked: Arsenic and Cadmium.
    window.GrilleParametreDispo->selectRow(0);
    window.GrilleParametreDispo->selectionModel()->select(window.GrilleParametreDispo->model()->index(2, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window.BoutonUnA->click();
    ASSERT_EQ(window.RequeteParametre->rowCount(), 2);
    // The moved rows keep their order, and only Benzène stays available.
    EXPECT_EQ(window.RequeteParametre->value(1, 1).toString(), QStringLiteral("Cadmium"));
    EXPECT_EQ(window.RequeteParametreDispo->rowCount(), 1);
    EXPECT_TRUE(window.BoutonAucun->isEnabled());
    window.CheckHepta->setChecked(true);
    window.BoutonOk->click();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    // OK stores the chosen codes and the checkbox states as link rows, four codes in all here.
    EXPECT_TRUE(window.IsModified());
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PARAM FROM L_J_PARAM_REJET WHERE S_ID = 'P1' ORDER BY 1")),
              (QStringList{"1001", "1003", "9998", "9999"}));

    // Read-only without administrator mode.
    globals()._Admin = false;
    // Read-only, with the move buttons hidden and OK disabled. Only the two stored codes found in
    // L_PARAM_AS are listed, though four link rows exist.
    TFicheDelcassRejet shown(nullptr, QStringLiteral("P1"));
    EXPECT_TRUE(shown.BoutonTous->isHidden());
    EXPECT_FALSE(shown.BoutonOk->isEnabled());
    EXPECT_EQ(shown.RequeteParametre->rowCount(), 2);
}

TEST_F(CardTest, SubstancesFromTheCardMarkTheRecalculationWhenTheyChanged)
{
    exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, LIB_LONG, FAMILLE, SUBSTANCES, STATUT) VALUES"
                        " ('1001', 'Arsenic', 'Métaux', 'DCE', 'Validé')"));
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    // The first pass validates without a change and must not mark the card. The second moves every
    // parameter and must mark it.
    for (const bool change : {false, true}) {
        whenModal([change](QDialog* d) {
            auto* window = qobject_cast<TFicheDelcassRejet*>(d);
            ASSERT_NE(window, nullptr);
            if (change)
                window->BoutonTous->click();
            window->BoutonOk->click();
        });
        card.BoutonSubstance->click();
        EXPECT_EQ(card.state().DoCalc, change);
    }
}

int main(int argc, char** argv)
{
    // The application object must exist before any widget is created by the tests.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
