// The journal of imports offscreen: the list, its menu on an empty journal,
// the deletion of one import by its full time, of a period to the end of its
// last day, a cancel or a "No", a refused deletion, the sort by a title.

#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include "exchange/sandre/ui/LogImport.h"
#include "platform/db/Query.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>

using namespace quendal;
using namespace quendal::sandretest;

namespace {

// Each test starts from an empty import journal and a fresh window registry, so imports and a
// choosePeriod hook set by one test never reach the next.
class LogImportTest : public SandreDbTest {
protected:
    void SetUp() override
    {
        SandreDbTest::SetUp();
        // Without this, the counts and row lists checked below would include rows left by other
        // tests.
        c().exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS"));
        windows() = WindowRegistry{};
    }
    void TearDown() override
    {
        // The registry is reset before the base teardown, so a hook that captures a test's locals
        // is dropped while those locals still exist.
        windows() = WindowRegistry{};
        SandreDbTest::TearDown();
    }
    // One import, at a moment written as PostgreSQL reads it (to the
    // microsecond).
    static void imported(const char* moment, const char* file, const char* sender = "Syndicat")
    {
        // The period is fixed to 2023, which is why every row shows 31/12/2023 as its end of
        // period.
        c().exec(QStringLiteral("INSERT INTO T_LOG_IMPORTS (DATE_IMPORT, NOM_FICHIER, NOM_EMT, DATE_DEBUT_PERIODE,"
                                " DATE_FIN_PERIODE) VALUES (CAST(:M AS timestamp), :F, :E, '2023-01-01', '2023-12-31')"),
                 {{QStringLiteral("M"), QString::fromLatin1(moment)},
                  {QStringLiteral("F"), QString::fromLatin1(file)},
                  {QStringLiteral("E"), QString::fromUtf8(sender)}});
    }
    static QStringList journal()
    {
        // The cast to text keeps the microseconds, so .123456 and .124 stay distinct. In this
        // fixed format, sorting the text matches sorting the times.
        return rows(QStringLiteral("SELECT CAST(DATE_IMPORT AS text) FROM T_LOG_IMPORTS ORDER BY 1"));
    }
    // The texts the grid shows in a column, from the top.
    static QStringList shown(TFicheLogImport& w, const QString& field)
    {
        QStringList texts;
        // The column is looked up by field name, so the checks do not depend on the column order.
        const int column = w.LaGrille->columnOfField(field);
        for (int row = 0; row < w.LaGrille->model()->rowCount(); ++row)
            texts << w.LaGrille->model()->index(row, column).data().toString();
        return texts;
    }
};

} // namespace

TEST_F(LogImportTest, EmptyJournalOffersNoDeletion)
{
    // If the period dialog were opened, it would be cancelled, so the test can never block on it.
    windows().choosePeriod = [](QWidget*) { return std::optional<std::pair<QDate, QDate>>(); };
    TFicheLogImport w(nullptr);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Journal des importations"));
    // The popup sets the enabled state of the items; with no rows, both stay disabled.
    w.MenuContextuelPopup();
    EXPECT_FALSE(w.MenuEffacerUn->isEnabled());
    EXPECT_FALSE(w.MenuEffacerTous->isEnabled());
    EXPECT_EQ(w.MenuEffacerUn->text(), QStringLiteral("&Effacer l'enregistrement"));
    EXPECT_EQ(w.MenuEffacerTous->text(), QStringLiteral("Effacer sur une &période"));
    // Their keys ask nothing either.
    QTest::keyClick(w.LaGrille, Qt::Key_E, Qt::ControlModifier);
    // Ctrl+E and Ctrl+P reach the grid, but with no rows neither may raise a question or a
    // message.
    QTest::keyClick(w.LaGrille, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(prompts.questions(), QStringList());
    EXPECT_EQ(prompts.messages(), QStringList());
    // With no current row, the file and sender edits stay blank.
    EXPECT_TRUE(w.Fichier->text().isEmpty());
    EXPECT_TRUE(w.Emetteur->text().isEmpty());
}

TEST_F(LogImportTest, ListsImportsNewestFirstWithTheirDays)
{
    // An import at 23:59:59.5 on 31 January is shown as 31/01/2024: the list shows only the day.
    imported("2024-01-31 23:59:59.5", "BILAN_JANVIER", "Syndicat de l'Isle");
    imported("2024-02-01 08:00:00", "BILAN_FEVRIER", "Régie");
    imported("2023-12-31 10:00:00", "BILAN_2023", "Syndicat");
    TFicheLogImport w(nullptr);
    w.show();
    const QStringList titles = [&] {
        QStringList t;
        for (int column : w.LaGrille->VisibleColumns())
            t << w.LaGrille->model()->headerData(column, Qt::Horizontal).toString();
        return t;
    }();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Date de l'importation"), QStringLiteral("Nom du fichier"),
                                   QStringLiteral("Nom de l'émetteur"), QStringLiteral("Début de la période"),
                                   QStringLiteral("Fin de la période")}));
    // Newest first: 1 February, then 31 January, then 31 December 2023.
    EXPECT_EQ(shown(w, QStringLiteral("DATE_IMPORT")),
              (QStringList{QStringLiteral("01/02/2024"), QStringLiteral("31/01/2024"), QStringLiteral("31/12/2023")}));
    EXPECT_EQ(shown(w, QStringLiteral("DATE_FIN_PERIODE")),
              (QStringList{QStringLiteral("31/12/2023"), QStringLiteral("31/12/2023"), QStringLiteral("31/12/2023")}));
    // The mask keeps only the horizontal flags, so any vertical alignment in the value does not
    // matter.
    EXPECT_EQ(w.LaGrille->model()->index(0, w.LaGrille->columnOfField(QStringLiteral("DATE_IMPORT")))
                  .data(Qt::TextAlignmentRole)
                  .toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // The edits follow the current row, which starts on the newest import.
    EXPECT_EQ(w.Fichier->text(), QStringLiteral("BILAN_FEVRIER"));
    EXPECT_EQ(w.Emetteur->text(), QStringLiteral("Régie"));
    // Moving the query moves the edits with it.
    w.LaRequete->next();
    EXPECT_EQ(w.Fichier->text(), QStringLiteral("BILAN_JANVIER"));
    EXPECT_EQ(w.Emetteur->text(), QStringLiteral("Syndicat de l'Isle"));

    // A title sorts on its column, again the other way round.
    const int file = w.LaGrille->columnOfField(QStringLiteral("NOM_FICHIER"));
    // Emitting the signal stands for a click on the title. The first click sorts ascending by
    // character, so "2" comes before "F" and "F" before "J".
    emit w.LaGrille->titleClicked(file);
    EXPECT_EQ(shown(w, QStringLiteral("NOM_FICHIER")),
              (QStringList{QStringLiteral("BILAN_2023"), QStringLiteral("BILAN_FEVRIER"), QStringLiteral("BILAN_JANVIER")}));
    emit w.LaGrille->titleClicked(file);
    EXPECT_EQ(shown(w, QStringLiteral("NOM_FICHIER")),
              (QStringList{QStringLiteral("BILAN_JANVIER"), QStringLiteral("BILAN_FEVRIER"), QStringLiteral("BILAN_2023")}));

    // Escape closes it.
    QTest::keyClick(&w, Qt::Key_Escape);
    // Escape rejects the dialog and hides it.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(LogImportTest, DeletesOneImportByItsFullTime)
{
    // Two imports of one day, a fraction of a millisecond apart from what
    // the list reads.
    imported("2024-01-15 10:00:00.123456", "PREMIER");
    // The two times differ by 0.544 ms. Only the .123456 row may go, and SECOND must stay, so the
    // deletion has to match the full time.
    imported("2024-01-15 10:00:00.124", "SECOND");
    imported("2024-01-16 09:00:00", "AUTRE");
    TFicheLogImport w(nullptr);
    w.show();
    // Makes PREMIER the current row, the one the single deletion targets.
    ASSERT_TRUE(w.LaRequete->locate({QStringLiteral("NOM_FICHIER")}, {QStringLiteral("PREMIER")}));
    w.MenuContextuelPopup();
    EXPECT_TRUE(w.MenuEffacerUn->isEnabled());

    // First answer "No": nothing is deleted and the three rows remain.
    prompts.replyConfirm(false);
    w.MenuEffacerUn->trigger();
    EXPECT_EQ(journal().size(), 3);

    prompts.replyConfirm(true);
    w.MenuEffacerUn->trigger();
    // The question is asked on both triggers, including the one that was refused.
    EXPECT_EQ(prompts.questions(),
              (QStringList{QStringLiteral("Effacer l'enregistrement ?"), QStringLiteral("Effacer l'enregistrement ?")}));
    EXPECT_EQ(journal(), (QStringList{QStringLiteral("2024-01-15 10:00:00.124"), QStringLiteral("2024-01-16 09:00:00")}));
    // The list is read again, on its first row.
    EXPECT_EQ(w.LaRequete->rowCount(), 2);
    // After the re-read, the first row is the newest remaining import, AUTRE on 16 January.
    EXPECT_EQ(w.LaRequete->currentRow(), 0);
    EXPECT_EQ(w.Fichier->text(), QStringLiteral("AUTRE"));
    // Both queued replies must have been consumed.
    EXPECT_TRUE(prompts.allRepliesUsed());
}

TEST_F(LogImportTest, DeletesThePeriodToTheEndOfItsLastDay)
{
    // The rows at .999 on 31 December and at midnight on 1 February lie just outside the period.
    // The one at 23:59:59.5 on 31 January lies inside, so the end bound must reach the end of the
    // last day.
    imported("2023-12-31 23:59:59.999", "AVANT");
    imported("2024-01-01 00:00:00", "PREMIER_JOUR");
    imported("2024-01-15 12:00:00", "MILIEU");
    imported("2024-01-31 23:59:59.5", "DERNIERE_SECONDE");
    imported("2024-02-01 00:00:00", "APRES");
    std::optional<std::pair<QDate, QDate>> chosen;
    int asked = 0;
    // Counts the calls and checks that the dialog gets an owner window.
    windows().choosePeriod = [&](QWidget* owner) {
        ++asked;
        EXPECT_NE(owner, nullptr);
        return chosen;
    };
    TFicheLogImport w(nullptr);
    w.show();
    w.MenuContextuelPopup();
    EXPECT_TRUE(w.MenuEffacerTous->isEnabled());

    // The period dialog cancelled: no question.
    w.MenuEffacerTous->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(prompts.questions(), QStringList());

    chosen = std::make_pair(QDate(2024, 1, 1), QDate(2024, 1, 31));
    // Both days appear in the question as dd/MM/yyyy.
    const QString question = QStringLiteral("Effacer les enregistrements entre le 01/01/2024 et le 31/01/2024 ?");
    prompts.replyConfirm(false);
    w.MenuEffacerTous->trigger();
    EXPECT_EQ(prompts.questions(), QStringList{question});
    // A "No" leaves all five rows.
    EXPECT_EQ(journal().size(), 5);

    prompts.replyConfirm(true);
    w.MenuEffacerTous->trigger();
    // Only AVANT and APRES are left.
    EXPECT_EQ(journal(), (QStringList{QStringLiteral("2023-12-31 23:59:59.999"), QStringLiteral("2024-02-01 00:00:00")}));
    EXPECT_EQ(w.LaRequete->rowCount(), 2);
    // APRES is the newest remaining row, so it is the current one.
    EXPECT_EQ(w.Fichier->text(), QStringLiteral("APRES"));
}

TEST_F(LogImportTest, RefusedDeletionIsShownAndTheListReadAgain)
{
    imported("2024-01-15 10:00:00", "GARDE");
    // A row trigger that raises makes each DELETE on the table fail in the database.
    c().exec(QStringLiteral("CREATE FUNCTION refuse_log_delete() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN RAISE EXCEPTION 'Suppression interdite'; END $$"));
    c().exec(QStringLiteral("CREATE TRIGGER refuse_log_delete BEFORE DELETE ON T_LOG_IMPORTS "
                            "FOR EACH ROW EXECUTE FUNCTION refuse_log_delete()"));
    // The chosen period always covers January 2024, so the period deletion reaches the database
    // too.
    windows().choosePeriod = [](QWidget*) { return std::make_optional(std::make_pair(QDate(2024, 1, 1), QDate(2024, 1, 31))); };
    {
        TFicheLogImport w(nullptr);
        w.show();
        // Another workstation imports meanwhile: the refresh shows it.
        imported("2024-01-20 10:00:00", "NOUVEAU");
        // Two "Yes" replies are queued, one for each deletion.
        prompts.replyConfirm(true).replyConfirm(true);
        // The current row is GARDE, the only row the list has read.
        w.MenuEffacerUn->trigger();
        w.MenuEffacerTous->trigger();
        // Each error text carries the exception raised by the trigger.
        const QStringList errors = prompts.messages(ui::MessageKind::Error);
        ASSERT_EQ(errors.size(), 2);
        for (const QString& e : errors)
            EXPECT_TRUE(e.contains(QStringLiteral("Suppression interdite"))) << e.toStdString();
        // Two rows, including NOUVEAU, show that the list was read again after the failure.
        EXPECT_EQ(w.LaRequete->rowCount(), 2);
        // NOUVEAU, on 20 January, is the newest row and so becomes the current one.
        EXPECT_EQ(w.Fichier->text(), QStringLiteral("NOUVEAU"));
    }
    // The trigger and function are dropped; left in place, they would make the DELETE in SetUp
    // fail in later tests.
    c().exec(QStringLiteral("DROP TRIGGER refuse_log_delete ON T_LOG_IMPORTS"));
    c().exec(QStringLiteral("DROP FUNCTION refuse_log_delete()"));
    // Both rows survived the two refused deletions.
    EXPECT_EQ(journal().size(), 2);
}

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

