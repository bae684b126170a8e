// The grid companion's filter, guarded deletion and editing, and export.

#include "toolkit/testsupport/RecordingDocumentLauncher.h"
#include "toolkit/ui/DBToolsUni.h"

#include "WidgetTestSupport.h"
#include "XlsxReader.h"
#include "platform/db/Query.h"
#include "platform/db/VirtualQuery.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/ui/Avancement.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/FiltrerUni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using quendal::testing::whenModal;
using quendal::testsupport::DatabaseTest;

namespace {

// The default query given to tools: SetDefaut returns to it, and the filter cases compare
// query->sql() against it.
const QString kOrgs = QStringLiteral("SELECT CODE, NOM, ACTIF FROM L_ORGS ORDER BY CODE");

// Fills the first row of the filter dialog shown and presses OK.
void filterWith(const QString& label, const QString& op, const QString& value, bool caseSensitive = false)
{
    // Registered before the call that opens the dialog, because that call blocks until the dialog
    // closes.
    whenModal([=](QDialog* d) {
        auto* dialog = qobject_cast<TFicheFiltrerUni*>(d);
        // A gtest ASSERT inside the lambda only returns from the lambda, which is why the lambda
        // returns void.
        ASSERT_NE(dialog, nullptr);
        // findText gives -1 for an unknown label, which leaves the combo with no selection instead
        // of failing.
        dialog->FieldsList[0]->setCurrentIndex(dialog->FieldsList[0]->findText(label));
        dialog->OperatorsList[0]->setCurrentIndex(dialog->OperatorsList[0]->findText(op));
        dialog->CenterValues[0]->setText(value);
        dialog->CheckCasse->setChecked(caseSensitive);
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        // When OK leaves the dialog up, reject closes it so that the blocked Filtrer call returns
        // and the checks run.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

// Five organisations shown by a query in a grid. tools is bound to that grid, with L_ORGS keyed on
// CODE and four parent references checked before any deletion. In the data, MAIRIE is used by one
// plant as s_code_mo and LAB1 by one measure as laboratoire; AGENCE, SATESE and ZFREE are unused.
class CompanionTools : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The tables are dropped first so that each case starts from the same rows, whatever ran
        // before.
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS l_orgs, t_plants, t_measures, l_pairs, t_pair_use"));
        conn().exec(QStringLiteral("CREATE TABLE l_orgs (code varchar(10) PRIMARY KEY, nom varchar(50), "
                                   "actif boolean)"));
        conn().exec(QStringLiteral("CREATE TABLE t_plants (s_id varchar(10), s_code_mo varchar(10), "
                                   "s_code_labo varchar(10))"));
        conn().exec(QStringLiteral("CREATE TABLE t_measures (code_ptm integer, laboratoire varchar(10), "
                                   "producteur varchar(10))"));
        // The doubled apostrophes are SQL literal quoting; the accents let the filter check
        // case-folding of accented letters.
        conn().exec(QString::fromUtf8("INSERT INTO l_orgs VALUES ('AGENCE', 'Agence de l''eau', true), "
                                      "('LAB1', 'Laboratoire départemental', true), "
                                      "('MAIRIE', 'Mairie d''Évreux', false), ('SATESE', 'Satese', true), "
                                      "('ZFREE', 'Libre', false)"));
        conn().exec(QStringLiteral("INSERT INTO t_plants VALUES ('S1', 'MAIRIE', NULL)"));
        conn().exec(QStringLiteral("INSERT INTO t_measures VALUES (1, 'LAB1', NULL)"));
        // With no TitreExcel set, the export uses this caption in capitals as the sheet title.
        window.setWindowTitle(QStringLiteral("Liste des intervenants - 5 enregistrements"));
        auto* layout = new QVBoxLayout(&window);
        grid = new TEnhancedDBGrid(&window);
        layout->addWidget(grid);
        query = std::make_unique<db::Query>(conn(), kOrgs);
        query->open();
        query->setDisplayLabel("CODE", QStringLiteral("Code"));
        query->setDisplayLabel("NOM", QStringLiteral("Nom"));
        query->setDisplayLabel("ACTIF", QStringLiteral("Actif"));
        // Makes true show as "Oui" and false as "Non"; both the boolean filter and the exported C4
        // rely on this format.
        query->setDisplayFormat("ACTIF", QStringLiteral("Oui;Non"));
        grid->setDataset(query.get());
        tools.SetDBGrid(grid);
        tools.SetDefaultQuery(kOrgs);
        tools.SetLocalTableName(QStringLiteral("L_ORGS"));
        tools.SetLocalIndex(QStringLiteral("CODE"));
        // ParentTable, ParentIndex and Alert are parallel: entry i pairs a table, its referencing
        // column and the phrase printed after "Pour " in the refusal.
        tools.ParentTable = QStringList{"T_PLANTS", "T_PLANTS", "T_MEASURES", "T_MEASURES"};
        tools.ParentIndex = QStringList{"S_CODE_MO", "S_CODE_LABO", "LABORATOIRE", "PRODUCTEUR"};
        tools.Alert = QStringList{QString::fromUtf8("une station d'épuration"), QString::fromUtf8("une station d'épuration"),
                                  "un laboratoire", "un producteur"};
    }
    void TearDown() override
    {
        // query is destroyed before window, and with it grid, so the grid is detached first and
        // never holds a freed dataset.
        grid->setDataset(nullptr);
        DatabaseTest::TearDown();
    }

    // Rows are read by index through record(r), which leaves the current row where it was.
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < query->rowCount(); ++r)
            out << query->record(r)["CODE"].toString();
        return out;
    }
    // An empty string when there is no current row.
    QString current() { return query->currentRow() < 0 ? QString() : (*query)["CODE"].toString(); }
    // Counts in the database, not in the query, so it shows whether a delete really reached the
    // table.
    int orgCount() { return conn().scalar("SELECT count(*) FROM l_orgs").toInt(); }

    // Declared before the widgets and tools, so the prompts scope is installed before they exist
    // and is removed after them.
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
    QWidget window;
    TEnhancedDBGrid* grid = nullptr;
    std::unique_ptr<db::Query> query;
    TDBToolsUni tools;
};

// --- filter -----------------------------------------------------------------

TEST_F(CompanionTools, SuccessiveFiltersNarrowTheListUntilTheReset)
{
    // SATESE ("Satese") passes the first filter, so the check that the current row is kept is
    // meaningful.
    ASSERT_TRUE(query->locate({"CODE"}, {"SATESE"}));
    // Case-insensitive by default: "a" matches every name except "Libre".
    filterWith("Nom", "Contient", "a");
    tools.Filtrer();
    EXPECT_EQ(codes(), (QStringList{"AGENCE", "LAB1", "MAIRIE", "SATESE"}));
    EXPECT_EQ(current(), QStringLiteral("SATESE")); // the row is kept
    EXPECT_EQ(tools.FilterText(), QStringLiteral("(Nom Contient a)"));

    // The second filter is ANDed with the first. The value is bound as :NOM2, not quoted into the
    // SQL, so its apostrophe is harmless. UPPER on both sides lets "d'é" match "Mairie d'Évreux".
    filterWith("Nom", "Contient", QString::fromUtf8("d'é")); // apostrophe and accent, bound
    tools.Filtrer();
    EXPECT_EQ(codes(), QStringList{"MAIRIE"});
    EXPECT_TRUE(query->sql().contains(QLatin1String("(UPPER(NOM) LIKE :NOM1 ESCAPE '\\')) AND ((UPPER(NOM) LIKE :NOM2 ESCAPE '\\')")))
        << query->sql().toStdString();
    EXPECT_EQ(tools.FilterText(), QString::fromUtf8("(Nom Contient a)Et(Nom Contient d'é)"));
    EXPECT_TRUE(prompts.messages().isEmpty());

    // Returns to the default query and clears the filter text.
    tools.SetDefaut();
    EXPECT_EQ(codes().size(), 5);
    EXPECT_TRUE(tools.FilterText().isEmpty());
}

TEST_F(CompanionTools, ABooleanFieldIsFilteredOnItsOwnTexts)
{
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheFiltrerUni*>(d);
        dialog->FieldsList[0]->setCurrentIndex(dialog->FieldsList[0]->findText("Actif"));
        // Index 1 of the boolean combo is "Non", which selects the two inactive rows, MAIRIE and
        // ZFREE.
        dialog->BooleanListValues[0]->setCurrentIndex(1); // "Non"
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    tools.Filtrer();
    EXPECT_EQ(codes(), (QStringList{"MAIRIE", "ZFREE"}));
    EXPECT_EQ(tools.FilterText(), QStringLiteral("(Actif Egal Non)"));
}

TEST_F(CompanionTools, AFilterWhoseSqlFailsShowsTheErrorAndKeepsTheList)
{
    // N is an aggregate alias, so a condition on it fails in SQL. The expected outcome is one
    // error, the grouped SQL kept, and the query open again with its two groups.
    const QString grouped = QStringLiteral("SELECT ACTIF, COUNT(*) AS N FROM L_ORGS GROUP BY ACTIF ORDER BY ACTIF");
    query->setSql(grouped);
    query->open();
    filterWith("N", "Egal", "2");
    tools.Filtrer();
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(query->sql(), grouped);
    ASSERT_TRUE(query->isOpen());
    EXPECT_EQ(query->rowCount(), 2);
    EXPECT_TRUE(tools.FilterText().isEmpty());
}

TEST_F(CompanionTools, CancellingTheFilterChangesNothing)
{
    // Rejecting the dialog at once must leave the SQL and all five rows as they were.
    whenModal([](QDialog* d) { d->reject(); });
    tools.Filtrer();
    EXPECT_EQ(query->sql(), kOrgs);
    EXPECT_EQ(codes().size(), 5);
}

// --- guarded deletion -------------------------------------------------------

TEST_F(CompanionTools, DeletionRefusals)
{
    // Compared without regard to case: "agence" protects the row AGENCE.
    tools.FixedValues = QStringList{"agence"};
    struct Case {
        const char* code;
        const char* message;
    };
    // Each case expects one warning with this text, a beep as the first event, five rows still in
    // the table and the cursor unchanged.
    const Case cases[] = {
        {"AGENCE", "Cet enregistrement ne peut pas être supprimé !"}, // fixed, in any letter case
        {"MAIRIE", "Impossible de supprimer cet enregistrement car il est encore utilisé !\n"
                   "Pour une station d'épuration."},
        // used by one measurement only, no plant
        {"LAB1", "Impossible de supprimer cet enregistrement car il est encore utilisé !\nPour un laboratoire."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        prompts.clear();
        ASSERT_TRUE(query->locate({"CODE"}, {c.code}));
        tools.Supprimer();
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(prompts.events().first().kind, ui::ScriptedPrompts::Event::Kind::Beep);
        EXPECT_EQ(orgCount(), 5);
        EXPECT_EQ(current(), QString::fromLatin1(c.code));
    }
}

TEST_F(CompanionTools, AParentSearchThatFailsCountsAsAUseAndAMissingTableIsShown)
{
    // ZFREE is used nowhere. Its parent search fails on an unknown column, and that failure still
    // produces the "encore utilisé" warning.
    ASSERT_TRUE(query->locate({"CODE"}, {"ZFREE"}));
    tools.ParentTable = QStringList{"T_PLANTS"};
    tools.ParentIndex = QStringList{"NO_SUCH_COLUMN"};
    tools.Alert = QStringList{"une station"};
    tools.Supprimer();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QString::fromUtf8("Impossible de supprimer cet enregistrement car il est encore utilisé !\n"
                                            "Pour une station.")});

    prompts.clear();
    // A missing table produces an error whose text names the table in lowercase, as the database
    // reports it.
    tools.ParentTable = QStringList{"T_NO_SUCH_TABLE"};
    tools.ParentIndex = QStringList{"CODE"};
    tools.Supprimer();
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("t_no_such_table"))) << errors[0].toStdString();

    prompts.clear();
    // The name is not run as a second statement: one error, and L_ORGS keeps its five rows.
    tools.ParentTable = QStringList{"T_PLANTS; DROP TABLE L_ORGS"};
    tools.Supprimer();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error).size(), 1);
    EXPECT_EQ(orgCount(), 5);
}

TEST_F(CompanionTools, DeletionLandsOnTheFollowingRowOrOnThePreviousAtTheEnd)
{
    // SATESE is the fourth of five rows; after deletion the cursor moves to the following row,
    // ZFREE, at grid row 3.
    ASSERT_TRUE(query->locate({"CODE"}, {"SATESE"}));
    tools.Supprimer();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(codes(), (QStringList{"AGENCE", "LAB1", "MAIRIE", "ZFREE"}));
    EXPECT_EQ(current(), QStringLiteral("ZFREE"));
    EXPECT_EQ(grid->currentIndex().row(), 3);

    // With no following row, the cursor moves back to the previous one, MAIRIE.
    tools.Supprimer(); // the last row
    EXPECT_EQ(codes(), (QStringList{"AGENCE", "LAB1", "MAIRIE"}));
    EXPECT_EQ(current(), QStringLiteral("MAIRIE"));
    EXPECT_EQ(orgCount(), 3);
}

TEST_F(CompanionTools, ARowAlreadyGoneIsAnError)
{
    ASSERT_TRUE(query->locate({"CODE"}, {"ZFREE"}));
    // The row is removed behind the query's back, so the deletion finds nothing and warns.
    conn().exec("DELETE FROM l_orgs WHERE code = 'ZFREE'");
    tools.Supprimer();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Erreur lors de la suppression !"});
}

TEST_F(CompanionTools, AKeyOfTwoFieldsIsMatchedOnBoth)
{
    conn().exec("CREATE TABLE l_pairs (annee integer, code varchar(5), libelle varchar(20))");
    conn().exec("CREATE TABLE t_pair_use (y integer, c varchar(5))");
    conn().exec("INSERT INTO l_pairs VALUES (2023, 'A', 'a'), (2024, 'A', 'b'), (2024, 'B', 'c')");
    conn().exec("INSERT INTO t_pair_use VALUES (2023, 'A'), (2023, 'B')");
    query->setSql("SELECT ANNEE, CODE, LIBELLE FROM L_PAIRS ORDER BY ANNEE, CODE");
    query->open();
    tools.SetLocalTableName("L_PAIRS");
    // "ANNEE;CODE" pairs positionally with "Y;C". Row a (2023, A) is used. Row b (2024, A) is not:
    // the use (2023, A) matches only its code and (2023, B) matches neither field, so b is
    // deleted.
    tools.SetLocalIndex("ANNEE;CODE");
    tools.ParentTable = QStringList{"T_PAIR_USE"};
    tools.ParentIndex = QStringList{"Y;C"};
    tools.Alert = QStringList{"une utilisation"};

    ASSERT_TRUE(query->locate({"LIBELLE"}, {"a"})); // 2023;A is used
    tools.Supprimer();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);
    ASSERT_TRUE(query->locate({"LIBELLE"}, {"b"})); // 2024;A is not
    tools.Supprimer();
    EXPECT_EQ(conn().scalar("SELECT string_agg(libelle, ',' ORDER BY libelle) FROM l_pairs").toString(),
              QStringLiteral("a,c"));
    EXPECT_EQ(query->rowCount(), 2);
}

TEST_F(CompanionTools, WithoutKeyNothingIsDeletedAndEveryEditIsRefused)
{
    // With an empty key, Supprimer does nothing at all, not even a prompt, while an edit is
    // refused with a warning.
    tools.SetLocalIndex(QString());
    tools.Supprimer();
    EXPECT_TRUE(prompts.events().isEmpty());
    EXPECT_EQ(orgCount(), 5);

    QDialog card;
    EXPECT_FALSE(tools.InsertEditList(&card, dsEdit));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QString::fromUtf8("Cet enregistrement ne peut pas être modifié !")});
}

TEST_F(CompanionTools, CardsOfFixedRowsAreRefusedForEditingOnly)
{
    // LAB1 is fixed, so editing its card is refused.
    tools.FixedValues = QStringList{"LAB1"};
    ASSERT_TRUE(query->locate({"CODE"}, {"LAB1"}));
    QDialog card;
    EXPECT_FALSE(tools.InsertEditList(&card, dsEdit));
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning).size(), 1);

    // An insertion stays possible; after OK the list is read again and
    // stays on the row that was current.
    whenModal([this](QDialog* d) {
        conn().exec("INSERT INTO l_orgs VALUES ('AAA', 'Nouveau', true)");
        d->accept();
    });
    EXPECT_TRUE(tools.InsertEditList(&card, dsInsert));
    EXPECT_EQ(codes().first(), QStringLiteral("AAA"));
    EXPECT_EQ(current(), QStringLiteral("LAB1"));

    // Rejecting the card of an editable row returns false.
    whenModal([](QDialog* d) { d->reject(); });
    ASSERT_TRUE(query->locate({"CODE"}, {"SATESE"}));
    EXPECT_FALSE(tools.InsertEditList(&card, dsEdit));
}

// --- export -------------------------------------------------------------------

class CompanionExport : public CompanionTools {
protected:
    void SetUp() override
    {
        CompanionTools::SetUp();
        // The export writes its sheet under TMPDIR, so it lands in temp; TearDown restores the
        // previous value.
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // Automatic sizing is off so that the column widths stay as set.
        grid->SetAdjustColumnsWidth(false);
    }
    void TearDown() override
    {
        qputenv("TMPDIR", previousTemp);
        CompanionTools::TearDown();
    }

    QByteArray previousTemp;
    QTemporaryDir temp;
    // The launcher records the paths it is asked to open or print instead of starting a suite;
    // launcherScope installs it for the fixture.
    RecordingDocumentLauncher launcher;
    DocumentLauncherScope launcherScope{launcher};
};

TEST_F(CompanionExport, PreviewShowsTheVisibleColumnsOfEveryRow)
{
    // With ACTIF hidden, only two columns are exported, so C3 does not exist.
    query->setVisible("ACTIF", false);
    grid->setColumnWidth(grid->columnOfField("NOM"), 200);
    ASSERT_TRUE(query->locate({"CODE"}, {"MAIRIE"}));
    tools.Imprimer(true, false);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.printed.isEmpty());
    const QString path = launcher.opened[0];
    EXPECT_TRUE(path.startsWith(temp.path())) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QLatin1String(".xlsx")));
    const auto book = quendal::testing::readXlsx(path);
    // Without TitreExcel, the window's caption in capitals.
    EXPECT_EQ(book.cell("A1").value, QStringLiteral("LISTE DES INTERVENANTS - 5 ENREGISTREMENTS"));
    EXPECT_EQ(book.cell("A3").value, QStringLiteral("Code"));
    EXPECT_EQ(book.cell("B3").value, QStringLiteral("Nom"));
    EXPECT_FALSE(book.has("C3"));
    // Data starts at row 4, so the second row (LAB1) is on row 5 and the fifth (ZFREE) on row 8.
    // The 200-pixel NOM column reads back as a width of 40.
    EXPECT_EQ(book.cell("B5").value, QString::fromUtf8("Laboratoire départemental"));
    EXPECT_EQ(book.cell("A8").value, QStringLiteral("ZFREE"));
    EXPECT_EQ(int(book.columns.value(2).width), 40);
    EXPECT_EQ(book.orientation, QStringLiteral("portrait"));
    EXPECT_EQ(current(), QStringLiteral("MAIRIE"));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(CompanionExport, PrintingGoesToThePrinterAndLeavesNoFile)
{
    tools.SetTitreExcel(QStringLiteral("Intervenants"));
    tools.Orientation = xlLandscape;
    tools.Imprimer(false, false);
    ASSERT_EQ(launcher.printed.size(), 1);
    EXPECT_TRUE(launcher.opened.isEmpty());
    // After printing, the sheet file has been removed.
    EXPECT_FALSE(QFile::exists(launcher.printed[0]));
}

TEST_F(CompanionExport, LibreOfficeShowsTheSheetInsteadOfPrintingIt)
{
    // With OpenOffice set, the sheet is opened instead of printed; landscape and zoom 75 are
    // written into the file.
    tools.OpenOffice = true;
    tools.Orientation = xlLandscape;
    tools.Zoom = 75;
    tools.SetTitreExcel(QStringLiteral("Intervenants"));
    tools.Imprimer(false, false);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.printed.isEmpty());
    const auto book = quendal::testing::readXlsx(launcher.opened[0]);
    EXPECT_EQ(book.cell("A1").value, QStringLiteral("Intervenants"));
    // AGENCE is active, and its boolean is exported as the display text "Oui".
    EXPECT_EQ(book.cell("C4").value, QStringLiteral("Oui"));
    EXPECT_EQ(book.orientation, QStringLiteral("landscape"));
    EXPECT_EQ(book.scale, 75);
}

TEST_F(CompanionExport, EscapeAnsweredYesStopsTheExport)
{
    auto pressEscapeOnProgress = [] {
        // Fires once the event loop runs inside Imprimer, presses Escape on the visible progress
        // window, and the prompt's scripted answer decides.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TFicheAvancement*>(w); p && p->isVisible())
                    QTest::keyClick(p, Qt::Key_Escape);
        });
    };
    // Through Excel the sheet is discarded.
    prompts.replyConfirm(true);
    pressEscapeOnProgress();
    tools.Imprimer(true, false);
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_EQ(prompts.questions(), QStringList{QString::fromUtf8("Arrêter l'opération ?")});
    EXPECT_TRUE(window.isEnabled());

    // Through LibreOffice the rows written so far are shown.
    prompts.replyConfirm(true);
    pressEscapeOnProgress();
    tools.OpenOffice = true;
    tools.Imprimer(true, false);
    ASSERT_EQ(launcher.opened.size(), 1);
    const auto book = quendal::testing::readXlsx(launcher.opened[0]);
    // Rows written before Escape are kept (A4), but the last row, A8, is missing.
    EXPECT_TRUE(book.has("A4"));
    EXPECT_FALSE(book.has("A8"));

    // Escape answered No goes on to the end.
    prompts.replyConfirm(false);
    pressEscapeOnProgress();
    tools.Imprimer(true, false);
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_TRUE(quendal::testing::readXlsx(launcher.opened[1]).has("A8"));
}

TEST_F(CompanionExport, AFailureIsReportedByTheSuiteChosen)
{
    // Makes the launch fail. The Excel message omits the reason, while the OpenOffice message
    // includes it.
    launcher.failure = QStringLiteral("soffice introuvable");
    tools.Imprimer(false, false);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Impossible de lancer Excel !"});
    prompts.clear();
    tools.OpenOffice = true;
    tools.Imprimer(true, false);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Impossible de lancer OpenOffice (soffice introuvable) !"});
    EXPECT_EQ(prompts.events().first().kind, ui::ScriptedPrompts::Event::Kind::Beep);
    EXPECT_TRUE(window.isEnabled());
}

// Printing runs the office suite as a process of its own: the window's event
// loop goes on while it works (a timer keeps ticking), the progress window
// "Impression en cours…" is up, and its "Annuler" ends the suite and what it
// started. Here a fake "soffice" found first on the PATH sleeps.
TEST_F(CompanionExport, PrintingNeverFreezesTheWindowAndACancelEndsTheSuite)
{
    QTemporaryDir bin;
    const QString helperPid = bin.filePath(QStringLiteral("helper.pid"));
    QFile fake(bin.filePath(QStringLiteral("soffice")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The fake suite starts a 5-second sleep in the background, writes that helper's pid, and
    // waits for it, so both processes live about 5 s unless ended.
    fake.write(QStringLiteral("#!/bin/sh\nsleep 5 &\necho $! > %1\nwait\n").arg(helperPid).toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray previousPath = qgetenv("PATH");
    // Placed ahead of the old PATH so the fake is found before any real soffice;
    // SystemDocumentLauncher really starts it.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + previousPath);
    SystemDocumentLauncher system;
    DocumentLauncherScope scope(system);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QString shown;
    qint64 helper = 0;
    // Once the suite has started its helper, and the window has lived a
    // while beside it, the user cancels.
    QTimer canceller;
    // Waits for at least 10 ticks of 20 ms, proving the event loop kept running, and for the
    // helper's pid. It then clicks Annuler in the window showing the printing label.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (ticks < 10)
            return;
        QFile pid(helperPid);
        if (!pid.open(QIODevice::ReadOnly) || pid.size() == 0)
            return;
        helper = pid.readAll().trimmed().toLongLong();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            QPushButton* cancel = nullptr;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Annuler"))
                    cancel = b;
            for (QLabel* l : w->findChildren<QLabel*>())
                if (cancel && l->text() == QStringLiteral("Impression en cours…")) {
                    shown = l->text();
                    canceller.stop();
                    cancel->click();
                    return;
                }
        }
    });
    canceller.start(50);

    QElapsedTimer clock;
    clock.start();
    tools.Imprimer(false, false);
    const qint64 took = clock.elapsed();
    ticker.stop();
    canceller.stop();
    qputenv("PATH", previousPath);

    EXPECT_EQ(shown, QStringLiteral("Impression en cours…"));
    // Well under the 5-second sleep, so the cancel, not the helper's end, finished Imprimer.
    EXPECT_LT(took, 4000);
    EXPECT_GE(ticks, 10);
    ASSERT_GT(helper, 0);
    // The helper counts as ended when its /proc entry is gone or its state is Z. The state letter
    // sits two characters after the last ')', which closes the command name.
    EXPECT_TRUE(QTest::qWaitFor([helper] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(helper));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    }, 2000));
    // A print the user cancelled is no failure to tell; the sheet is gone.
    EXPECT_TRUE(prompts.messages().isEmpty());
    // No sheet is left behind in temp.
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("*.xlsx")}).isEmpty());
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(CompanionTools, AListHeldInMemoryIsFilteredOnItsFields)
{
    db::VirtualQuery list;
    // The in-memory list reads the query's rows under the source name ORGS. Its fields have no
    // display labels, so the dialog lists them by name.
    list.addSource(QStringLiteral("ORGS"), query.get());
    list.setSql(QStringLiteral("SELECT CODE, NOM FROM ORGS ORDER BY CODE"));
    list.open();
    grid->setDataset(&list);
    tools.SetDefaultQuery(list.sql());
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheFiltrerUni*>(d);
        dialog->FieldsList[0]->setCurrentIndex(dialog->FieldsList[0]->findText("NOM"));
        dialog->OperatorsList[0]->setCurrentIndex(dialog->OperatorsList[0]->findText("Egal"));
        // Egal matches the whole value, apostrophe and É included, leaving only MAIRIE.
        dialog->CenterValues[0]->setText(QString::fromUtf8("Mairie d'Évreux"));
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    tools.Filtrer();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.record(0)["CODE"].toString(), QStringLiteral("MAIRIE"));
    tools.SetDefaut();
    EXPECT_EQ(list.rowCount(), 5);
    // list is destroyed at the end of this case, so the grid is given back the fixture's query,
    // which TearDown then detaches.
    grid->setDataset(query.get());
}
