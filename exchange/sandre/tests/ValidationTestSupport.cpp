/*
 * Provides the database fixture for validation tests. Windows, errors, reports and pauses are
 * replaced by hooks that record into fixture fields. SetUp runs the base setup first, then creates
 * the XSD and EDILABO control folders and stores them in C_CHEMIN. It also seeds L_REGLES_METIER
 * with four rules whose BLOQUANT values are 'O', 'N', 'n' and NULL, then installs the recording
 * displays for the test's lifetime. putControls copies control fixtures into the folder chosen by
 * the exchange type, and exchangeFile or writeExchangeFile place the input under the test
 * directory.
 */
#include "exchange/sandre/tests/ValidationTestSupport.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quendal::sandretest {

namespace {

// Every window created adds to windows and every destruction adds to released, so a test can check
// that each wait window was released. Labels and calls are stored in the shared RecordedWait.
class Wait final : public sandre::ValidationWait {
public:
    explicit Wait(RecordedWait& r) : m_r(r) { ++m_r.windows; }
    ~Wait() override { ++m_r.released; }
    void UpdateLabels(const QString& a, const QString& c) override
    {
        ++m_r.updates;
        m_r.links = {a, c};
    }
    // Stops only when a stopWhen callback is set and returns true for the number of label updates
    // so far. Without a callback, a run is never stopped.
    bool GetStopXML() const override { return m_r.stopWhen && m_r.stopWhen(m_r.updates); }
    void showLocalCheck() override { m_r.local = true; }
    void closeForReport() override { m_r.closed = true; }
    void bringToFront() override { m_r.broughtToFront = true; }

private:
    RecordedWait& m_r;
};

void copy(const QString& from, const QString& to)
{
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
    // Owner read and write are set so the copy can later be replaced or removed, whatever the
    // fixture's permissions.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QString validationFixture(const QString& name)
{
    // The fixture directory is a compile-time string literal joined to the name.
    return QStringLiteral(QUENDAL_SANDRE_VALIDATION_DIR "/") + name;
}

void ValidationDbTest::SetUp()
{
    SandreDbTest::SetUp();
    xsdFolder = dir.filePath(QStringLiteral("controles/xsd"));
    edilaboFolder = dir.filePath(QStringLiteral("controles/edilabo"));
    ASSERT_TRUE(QDir().mkpath(xsdFolder) && QDir().mkpath(edilaboFolder));
    c().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID,CHEMIN) VALUES ('XSD',:X),('EDILABO',:E)"),
             {{QStringLiteral("X"), xsdFolder}, {QStringLiteral("E"), edilaboFolder}});
    c().exec(QStringLiteral("INSERT INTO L_REGLES_METIER (CODE_ERR,LIBELLE,BLOQUANT) VALUES "
                            "('E4.11','Bloquante','O'),('E1.01','Non bloquante','N'),"
                            "('E2.02','Minuscule','n'),('E3.03','Sans avis',NULL)"));

    // Recorded state lives in fixture members, so it is reset before each test installs its hooks.
    wait = RecordedWait{};
    errors.clear();
    reports.clear();
    sleeps.clear();
    forceReport = false;
    whileSleeping = nullptr;
    sandre::ValidationDisplays d;
    d.waitWindow = [this] { return std::make_unique<Wait>(wait); };
    d.showError = [this](const QString& text) { errors << text; };
    // Blocking lines are prefixed with '!', so a test compares one string list. The hook's answer
    // is forceReport.
    d.ruleReport = [this](const sandre::RuleVerdict& verdict, const QString& file) {
        RecordedReport r;
        for (const sandre::RuleLine& line : verdict.lines)
            r.lines << (line.blocking ? QStringLiteral("!") : QString()) + line.text;
        r.file = file;
        reports << r;
        return forceReport;
    };
    // Each pause length is recorded, and whileSleeping lets a test change state while a wait is in
    // progress.
    d.sleep = [this](int ms) {
        sleeps << ms;
        if (whileSleeping)
            whileSleeping();
    };
    d.serveEvents = [] {};
    m_displays = std::make_unique<sandre::ValidationDisplaysScope>(std::move(d));
}

void ValidationDbTest::TearDown()
{
    // The hooks capture this, so the displays scope is dropped before the base teardown runs.
    m_displays.reset();
    SandreDbTest::TearDown();
}

void ValidationDbTest::putControl(const QString& folder, const QString& name, const QString& fixture)
{
    copy(validationFixture(fixture), folder + QLatin1Char('/') + name);
}

void ValidationDbTest::putControls(const QString& type, const QString& xsd, const QString& xsl1, const QString& xsl2)
{
    // Only FCT_ASSAIN uses the XSD folder and its file names; every other type goes to EDILABO.
    // The referential stylesheet name is shared by both.
    const bool fct = type == QLatin1String("FCT_ASSAIN");
    const QString folder = fct ? xsdFolder : edilaboFolder;
    const QString names[] = {fct ? QStringLiteral("sandre_sc_fct_assain_court.xsd") : QStringLiteral("sandre_sc_labo_dest_simplifie.xsd"),
                             fct ? QStringLiteral("regles_fct_assain.xsl") : QStringLiteral("regles_labo_dest.xsl"),
                             QStringLiteral("regles_referentiel.xsl")};
    const QString fixtures[] = {xsd, xsl1, xsl2};
    for (int i = 0; i < 3; ++i) {
        QFile::remove(folder + QLatin1Char('/') + names[i]);
        // Each control is removed first, so an empty fixture name leaves that control absent for
        // the test.
        if (!fixtures[i].isEmpty())
            putControl(folder, names[i], fixtures[i]);
    }
    // What the control files read beside them.
    putControl(folder, QStringLiteral("fct_assain_types.xsd"), QStringLiteral("fct_assain_types.xsd"));
    putControl(folder, QStringLiteral("ouvrages_connus.xml"), QStringLiteral("ouvrages_connus.xml"));
}

QString ValidationDbTest::exchangeFile(const QString& fixture)
{
    const QString path = dir.filePath(fixture);
    copy(validationFixture(fixture), path);
    return path;
}

QString ValidationDbTest::writeExchangeFile(const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // Truncate makes a second write under the same name replace the old content. QFile closes and
    // flushes the file when it goes out of scope.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
}

} // namespace quendal::sandretest
