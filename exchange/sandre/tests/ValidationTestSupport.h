#pragma once

// Fixture of the tests of the check of exchange files: the SANDRE database
// fixture with the XSD and EDILABO folders in the test's folder (C_CHEMIN),
// L_REGLES_METIER seeded, and displays that record what the check shows:
// the wait window's calls, the error windows, the rule reports, the waits.

#include "exchange/sandre/core/Validation.h"
#include "exchange/sandre/core/ValidationRules.h"
#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace quendal::sandretest {

// The folder of the fixture files (schemas, sheets, exchange files).
QString validationFixture(const QString& name);

// A wait window that records the calls of the check and stops when told.
struct RecordedWait {
    int windows = 0;          // windows created
    int released = 0;         // windows released
    int updates = 0;          // UpdateLabels calls
    QStringList links;        // the links of the last UpdateLabels
    bool local = false;       // switched to the local check
    bool closed = false;      // closed for a rule report
    bool broughtToFront = false;
    // Whether GetStopXML answers true, asked with the number of updates.
    std::function<bool(int updates)> stopWhen;
};

// One rule report shown: its lines ("!" before a blocking one), the file.
struct RecordedReport {
    QStringList lines;
    QString file;
};

class ValidationDbTest : public SandreDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the fixture `fixture` into a control folder under `name`.
    void putControl(const QString& folder, const QString& name, const QString& fixture);
    // The control files of a scenario: each fixture named, or left out
    // when empty. FCT_ASSAIN's go to the XSD folder, the others' to the
    // EDILABO folder.
    void putControls(const QString& type, const QString& xsd, const QString& xsl1, const QString& xsl2);
    // A copy of an exchange fixture in the test's folder; its path.
    QString exchangeFile(const QString& fixture);
    // An exchange file written with `text`; its path.
    QString writeExchangeFile(const QString& name, const QByteArray& text);

    QString xsdFolder;
    QString edilaboFolder;

    RecordedWait wait;
    QStringList errors;                // texts of the error windows
    QList<RecordedReport> reports;     // rule reports shown
    bool forceReport = false;          // the user's answer in a rule report
    QList<int> sleeps;                 // the waits between reads, in ms
    std::function<void()> whileSleeping;

private:
    std::unique_ptr<sandre::ValidationDisplaysScope> m_displays;
};

} // namespace quendal::sandretest
