/*
 * Tests the calculation log, which writes each computation's section into a file named after the
 * writing day. The fixture installs CalcLogSettings through a CalcLogSettingsScope. These settings
 * point the log and temporary folders inside a QTemporaryDir and read the clock from m_now, so a
 * test moves time by changing m_now. A CalcLogSection takes body lines with add and reaches the
 * day file only on close; a newer section goes on top, separated from older ones by a block of
 * hash lines. The tests also check the layout constants from sectionShape, the period line
 * helpers, and that write failures leave the day file unchanged.
 */
#include "engine/results/CalcLog.h"

#include "platform/db/Value.h"
#include "platform/testsupport/FileFaults.h"
#include "platform/testsupport/QtPrinters.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::results;

namespace {

class CalcLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary directory could not be made, the fixture stops here, before any
        // settings point into it.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("log"));
        QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
        const QString root = m_dir.path() + QLatin1Char('/');
        // The three lambdas give the log folder, the temporary folder and the clock. The clock
        // captures this, so it reads m_now when called. m_scope is declared after m_now and m_dir,
        // so it is destroyed before both.
        m_scope = std::make_unique<CalcLogSettingsScope>(CalcLogSettings{
            [root] { return root + QStringLiteral("log"); }, // no final slash: added by the log
            [root] { return root + QStringLiteral("tmp/"); },
            [this] { return m_now; },
        });
    }

    // The name is fixed because the clock says 1 March 2025; DayFileNamedAfterTheWritingDay checks
    // calcLogPath against it.
    QString dayFile() const { return m_dir.path() + QStringLiteral("/log/Calcul_20250301.log"); }
    // Compares text lines only; the CR LF ends are checked on the raw bytes in the first test.
    QStringList lines() const { return readTextFile(dayFile()).lines; }
    QStringList tempFiles() const { return QDir(m_dir.path() + QStringLiteral("/tmp")).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    // 1 March 2025 is a Saturday, hence "samedi" in every expected DEBUT and FIN line.
    QDateTime m_now = db::naiveDateTime(QDate(2025, 3, 1), QTime(10, 20, 30));
    std::unique_ptr<CalcLogSettingsScope> m_scope;
};

TEST_F(CalcLogTest, FirstSectionOfTheDayHasNoHashBlock)
{
    CalcLogSection s(CalcSection::ObligationsNationales);
    // The start time is taken at construction and the end time at close, so this 5-second step
    // shows as 10:20:30 then 10:20:35.
    m_now = m_now.addSecs(5);
    s.close();

    const QStringList expected{
        QString(),
        QString(39, QLatin1Char('*')),
        QStringLiteral("DEBUT DES CALCULS (CONFORMITE NATIONALE) : samedi 1 mars 2025 à 10:20:30"),
        QStringLiteral("FIN DES CALCULS (CONFORMITE NATIONALE) : samedi 1 mars 2025 à 10:20:35"),
        QString(37, QLatin1Char('*')),
    };
    EXPECT_EQ(lines(), expected);

    // UTF-8 with CR LF line ends, and no temporary file left behind.
    QFile f(dayFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("10:20:30\r\n"));
    EXPECT_TRUE(bytes.contains("\xC3\xA0 10:20:30")); // "à" in UTF-8
    // Each LF must belong to a CR LF pair, so the two counts are equal only if no bare LF was
    // written.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();
}

TEST_F(CalcLogTest, SecondSectionGoesOnTopFollowedByTheHashBlock)
{
    {
        // Kept in its own block so the first section is closed and destroyed before the second one
        // exists.
        CalcLogSection first(CalcSection::ObligationsNationales);
        first.close();
    }
    m_now = m_now.addSecs(60);
    CalcLogSection second(CalcSection::RsdeJournaliers,
                          periodLine(db::naiveDateTime(QDate(2024, 1, 1)), db::naiveDateTime(QDate(2024, 12, 31))));
    second.add(QStringLiteral("ligne du corps"));
    second.close();

    // Three lines of 44 hashes, with two blank lines on each side, separate the newest section
    // from the older ones below it. The day's first section has no such block.
    const QString hashes(44, QLatin1Char('#'));
    // Layout of a titled section: rule, title, rule, then blank lines around DEBUT, the period
    // line and the body, then FIN and a 60-star closing rule.
    const QStringList expected{
        QString(42, QLatin1Char('*')),
        QStringLiteral("* QUENDAL - CALCUL DE LA TABLE T_RSDE_J *"),
        QString(42, QLatin1Char('*')),
        QString(),
        QStringLiteral("DEBUT DES CALCULS (RSDE JOURNALIERS) : samedi 1 mars 2025 à 10:21:30"),
        QString(),
        QStringLiteral("Période du lundi 1 janvier 2024 au mardi 31 décembre 2024"),
        QString(),
        QStringLiteral("ligne du corps"),
        QString(),
        QStringLiteral("FIN DES CALCULS (RSDE JOURNALIERS) : samedi 1 mars 2025 à 10:21:30"),
        QString(60, QLatin1Char('*')),
        QString(),
        QString(),
        hashes,
        hashes,
        hashes,
        QString(),
        QString(),
        // The day's first section, below, without a block.
        QString(),
        QString(39, QLatin1Char('*')),
        QStringLiteral("DEBUT DES CALCULS (CONFORMITE NATIONALE) : samedi 1 mars 2025 à 10:20:30"),
        QStringLiteral("FIN DES CALCULS (CONFORMITE NATIONALE) : samedi 1 mars 2025 à 10:20:30"),
        QString(37, QLatin1Char('*')),
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(CalcLogTest, ShapesOfTheSectionsAlongTheRoad)
{
    // n and m are the lengths in stars of the opening and closing rules; title stays empty for
    // untitled sections.
    struct Case {
        CalcSection section;
        bool titled;
        int n;
        const char* title;
        const char* label;
        int m;
    };
    const Case cases[] = {
        {CalcSection::ObligationsNationales, false, 39, "", "CONFORMITE NATIONALE", 37},
        {CalcSection::RsdeJournaliers, true, 42, "* QUENDAL - CALCUL DE LA TABLE T_RSDE_J *", "RSDE JOURNALIERS", 60},
        {CalcSection::RsdeAnnuels, true, 42, "* QUENDAL - CALCUL DE LA TABLE T_RSDE_A *", "RSDE ANNUELS", 60},
        {CalcSection::ResultatsJournaliers, true, 44, "* QUENDAL - CALCUL DE LA TABLE T_RESULT_J *",
         "CONCENTRATION & RENDEMENT", 60},
        {CalcSection::DeversementsStation, true, 44, "* QUENDAL - CALCUL DE LA TABLE T_DEVERS_J *",
         "DEVERSEMENT SUR A2 && A5", 60},
        {CalcSection::MesuresReseau, true, 50, "* QUENDAL - CALCUL DE LA TABLE T_MESURES_RESEAU *",
         "DEVERSEMENT ET PLUVIO SUR A1 && R1", 53},
        {CalcSection::ConformiteReseau, true, 46, "* QUENDAL - CALCUL DE LA TABLE T_CONF_RES_A *",
         "CONFORMITE GLOBALE RESEAU", 46},
        {CalcSection::Depassements, false, 85, "", "CONDITIONS NORMALES DE FONCTIONNEMENT, DEPASSEMENTS && CONFORMITE",
         83},
        {CalcSection::ResultatsMensuels, false, 36, "", "RESULTAT MENSUEL", 34},
        {CalcSection::ResultatsAnnuels, false, 35, "", "RESULTAT ANNUEL", 33},
        {CalcSection::ConformiteStation, false, 36, "", "CONFORMITE STATION", 36},
    };
    for (const Case& c : cases) {
        const SectionShape s = sectionShape(c.section);
        EXPECT_EQ(s.titled, c.titled) << c.label;
        EXPECT_EQ(s.openingRule, c.n) << c.label;
        EXPECT_EQ(s.title, QString::fromUtf8(c.title)) << c.label;
        EXPECT_EQ(s.label, QString::fromUtf8(c.label)) << c.label;
        EXPECT_EQ(s.closingRule, c.m) << c.label;
    }
}

TEST_F(CalcLogTest, LabelWithDoubleAmpersandIsWrittenAsItStands)
{
    CalcLogSection s(CalcSection::DeversementsStation,
                     periodLine(db::naiveDateTime(QDate(2025, 2, 1)), db::naiveDateTime(QDate(2025, 2, 28))));
    s.close();
    const QStringList l = lines();
    // The 12-line layout of a titled section minus the body line: l[4] is DEBUT, l[6] the period,
    // l[7] and l[8] are blank, l[9] is FIN and l[10] the closing rule.
    ASSERT_EQ(l.size(), 11);
    EXPECT_EQ(l[4], QStringLiteral("DEBUT DES CALCULS (DEVERSEMENT SUR A2 && A5) : samedi 1 mars 2025 à 10:20:30"));
    EXPECT_EQ(l[6], QStringLiteral("Période du samedi 1 février 2025 au vendredi 28 février 2025"));
    EXPECT_EQ(l[9], QStringLiteral("FIN DES CALCULS (DEVERSEMENT SUR A2 && A5) : samedi 1 mars 2025 à 10:20:30"));
}

TEST_F(CalcLogTest, YearsPeriodLine)
{
    EXPECT_EQ(yearsPeriodLine(2023, 2024), QStringLiteral("Période de 2023 au 2024"));
}

TEST_F(CalcLogTest, SectionNeverClosedLeavesTheDayFileAsItWas)
{
    {
        CalcLogSection first(CalcSection::ObligationsNationales);
        first.close();
    }
    const QStringList before = lines();
    {
        // Destroyed without close: the added line must not reach the day file, and no temporary
        // file may remain.
        CalcLogSection failed(CalcSection::RsdeAnnuels, yearsPeriodLine(2024, 2024));
        failed.add(QStringLiteral("début du travail"));
        // The computation fails here: the section is dropped.
    }
    EXPECT_EQ(lines(), before);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(CalcLogTest, DayFileNamedAfterTheWritingDay)
{
    // Month and day are padded to two digits: 5 July 2024 gives 20240705.
    EXPECT_EQ(calcLogFileName(QDate(2024, 7, 5)), QStringLiteral("Calcul_20240705.log"));
    EXPECT_EQ(calcLogPath(), dayFile());
}

TEST_F(CalcLogTest, UnwritableTempFolderIsAnError)
{
    const QString root = m_dir.path() + QLatin1Char('/');
    // Replaces the fixture's settings for this test only; the "missing/folder/" temporary folder
    // is never created.
    CalcLogSettingsScope scope(CalcLogSettings{
        [root] { return root + QStringLiteral("log/"); },
        [root] { return root + QStringLiteral("missing/folder/"); },
        [this] { return m_now; },
    });
    // The temporary folder is already needed when the section is constructed, not only at close.
    EXPECT_THROW(CalcLogSection(CalcSection::ObligationsNationales), FileError);
}

TEST_F(CalcLogTest, AFailedRewriteOfTheDayFileLeavesItWhole)
{
    {
        CalcLogSection first(CalcSection::ObligationsNationales);
        // Forty lines make the old content large. The section written next fits under a limit
        // equal to the old file's size, but the day file rewritten with that section on top does
        // not.
        for (int i = 0; i < 40; ++i)
            first.add(QStringLiteral("Station d'épuration : %1 - une ligne du journal").arg(i));
        first.close();
    }
    QFile day(dayFile());
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    const QByteArray before = day.readAll();
    day.close();

    // Constructed before the size limit exists, so only close meets it.
    CalcLogSection second(CalcSection::ResultatsMensuels);
    second.add(QStringLiteral("Erreur lors du batch update MAX_BATCH [disque plein]"));
    {
        // Room for the section, not for the day file rewritten with it on top.
        testsupport::FileSizeLimit diskFull(rlim_t(before.size()));
        EXPECT_THROW(second.close(), FileError);
    }
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    // Checked byte for byte: the old day file must survive the failed rewrite unchanged.
    EXPECT_TRUE(day.readAll() == before);
    // Hidden files are listed too, so any leftover file of the failed rewrite would show up beside
    // the day file.
    EXPECT_EQ(QDir(m_dir.path() + QStringLiteral("/log")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Calcul_20250301.log")});
}

} // namespace
