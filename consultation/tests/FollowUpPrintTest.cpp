// The follow-up table printed from the plants' grid ("Impression") through
// the program's own template, offscreen over PostgreSQL: forty works in
// rows 6 to 45 with the first line's formats and the print area to their
// end, the question before replacing the day's table, and LibreOffice
// reading the table back.

#include "consultation/tests/ConsultationDbTest.h"
#include "consultation/tests/GridClicks.h"
#include "consultation/ui/Synthese.h"
#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/testsupport/LibreOfficeCheck.h"
#include "shell/core/Globals.h"
#include "shell/core/Services.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace quendal;
using quendal::consultationtest::ConsultationDbTest;
using quendal::consultationtest::doubleClickRow;
using quendal::consultationtest::kToday;

namespace {

class FollowUpPrintTest : public ConsultationDbTest {
protected:
    void SetUp() override
    {
        ConsultationDbTest::SetUp();
        globals().DoOpenOffice = true;
        m_launcher = std::make_unique<DocumentLauncherScope>(launcher);
    }
    void TearDown() override
    {
        m_launcher.reset();
        ConsultationDbTest::TearDown();
    }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    RecordingDocumentLauncher launcher;

private:
    std::unique_ptr<DocumentLauncherScope> m_launcher;
};

// A line of the table as LibreOffice reads it: the work's six cells, its
// months ("X" or "."), its annual report flag, "Non" for the transmission
// and "Sans objet".
QStringList line(QStringList work, const QString& months, const QString& rapport)
{
    for (QChar m : months)
        work << (m == QLatin1Char('X') ? QStringLiteral("X") : QString());
    return work << rapport << QStringLiteral("Non") << QStringLiteral("Sans objet");
}

TEST_F(FollowUpPrintTest, FortyWorksFromTheGridReadBackByLibreOffice)
{
    exec(QStringLiteral(
        "INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, S_CAP_EH) SELECT 'Q' || lpad(i::text, 2, '0'),"
        " 'Station ' || lpad(i::text, 2, '0'), '33063', i * 100 FROM generate_series(3, 40) i;"
        "UPDATE T_STEP SET S_CAP_EH = 4000 WHERE S_ID = 'P1';"
        "UPDATE L_COMMUNES SET NOMMIN = 'Bordeaux', BASSIN = '05';"
        "INSERT INTO L_AGENCES (AG_ID, AG_NOM, AG_CODE) VALUES ('05', 'Adour-Garonne', 'AG');"
        "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, CODE_POSTAL) VALUES (8, 'Syndicat', '33700');"
        "INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, TYPE_CONFIG) VALUES (8, 'S')"));
    TFicheSynthese s(nullptr, kToday);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    ASSERT_EQ(s.rows().size(), 40u);
    EXPECT_TRUE(s.BoutonImpression->isEnabled());
    EXPECT_FALSE(s.BoutonImpression->icon().isNull());
    // The flag as the grid shows it is printed; printing stores nothing.
    doubleClickRow(s.LaGrille, 1, QStringLiteral("RAPPORT"));

    bool disabledMeanwhile = false;
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { disabledMeanwhile = !s.BoutonImpression->isEnabled(); };
    prompts.replyConfirm(true);
    QTest::mouseClick(s.BoutonImpression, Qt::LeftButton);
    prompts.whileShown = nullptr;
    const QString made = GetEtatPath() + QStringLiteral("Suivi_Mesure_20250331.ods");
    EXPECT_EQ(prompts.messages(), QStringList());
    EXPECT_EQ(prompts.questions(), QStringList{"Voulez-vous voir le tableau de suivi ?"});
    EXPECT_EQ(launcher.opened, QStringList{made});
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(s.BoutonImpression->isEnabled());
    EXPECT_TRUE(rows(QStringLiteral("SELECT S_ID FROM T_SYNTHESE_ANNUELLE")).isEmpty());
    {
        // Every line with the first one's formats, the print area to the last.
        const office::OdsSpreadsheet doc(made);
        EXPECT_EQ(doc.subject(), QStringLiteral("2.0"));
        EXPECT_EQ(doc.printArea(1), QStringLiteral("A1:U45"));
        ASSERT_FALSE(doc.cellStyle(1, 6, 5).isEmpty());
        for (int row = 7; row <= 45; ++row) {
            EXPECT_EQ(doc.rowStyle(1, row), doc.rowStyle(1, 6)) << row;
            for (int column = 1; column <= 21; ++column)
                EXPECT_EQ(doc.cellStyle(1, row, column), doc.cellStyle(1, 6, column)) << row << " " << column;
        }
    }

    // A second print the same day asks before replacing the table; "Non"
    // keeps it whole.
    const QByteArray first = contents(made);
    prompts.clear();
    prompts.replyConfirm(false);
    QTest::mouseClick(s.BoutonImpression, Qt::LeftButton);
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Le fichier %1 existe déjà voulez-vous le remplacer ?")
                                                   .arg(QDir::toNativeSeparators(made))});
    EXPECT_EQ(contents(made), first);
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(s.BoutonImpression->isEnabled());
    EXPECT_TRUE(prompts.allRepliesUsed());

    // LibreOffice reads the forty works in rows 6 to 45 under the
    // installation's département and the year; its own save keeps the
    // print area.
    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    const QString csv = dir.filePath(QStringLiteral("csv"));
    office::OfficeOutcome ran = office::check::convertAll({made}, office::check::csvEverySheet(), csv, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    const QList<QStringList> table =
        office::check::readCsv(QDir(csv).filePath(QStringLiteral("Suivi_Mesure_20250331-Suivi des mesures.csv")));
    ASSERT_EQ(table.size(), 45);
    EXPECT_EQ(table[1].value(0), QStringLiteral("Département 33 :  - Année : 2024"));
    EXPECT_EQ(table[3].mid(0, 7), (QStringList{"Code", "Nom", "Commune", "Dépt", "Capacité (EH)", "Agence",
                                               "Mois avec des mesures"}));
    EXPECT_EQ(table[3].mid(18), (QStringList{"Rapport annuel", "Transmission complète", "Dernier courrier"}));
    EXPECT_EQ(table[4].mid(6, 12), (QStringList{"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}));
    EXPECT_EQ(table[5], line({"P2", "Clos de Hilde", "", "33", "0", ""}, "..X.........", "Non"));
    EXPECT_EQ(table[6], line({"P1", "Louis Fargue", "Bordeaux", "33", "4000", "AG"}, "..X.........", "Oui"));
    for (int i = 3; i <= 40; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(table[i + 4], line({"Q" + n, "Station " + n, "Bordeaux", "33", QString::number(i * 100), "AG"},
                                     "............", "Non"));
    }

    const QString resaved = dir.filePath(QStringLiteral("resave"));
    ran = office::check::convertAll({made}, QStringLiteral("ods"), resaved, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    const office::OdsSpreadsheet again(QDir(resaved).filePath(QStringLiteral("Suivi_Mesure_20250331.ods")));
    EXPECT_EQ(again.printArea(1), QStringLiteral("A1:U45"));
    EXPECT_EQ(again.value(1, 45, 1).toString(), QStringLiteral("Q40"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
