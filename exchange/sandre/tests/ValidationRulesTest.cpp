// Without a database: the texts of the local check (sheet outputs, report,
// parser error), the scenario version of a file, the parser's address and
// which links are opened.

#include "exchange/sandre/core/Validation.h"
#include "exchange/sandre/core/ValidationRules.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::sandre;

namespace {

// Builds a run of n spaces, so the cases below can state long runs by their length instead of
// spelling them out.
QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

// Pins down normaliseSheetOutput by example. Each '#' becomes CRLF. An original CRLF becomes one
// space: "E1/a\r\nsuite#" gives "E1/a suite\r\n", and the CRLF made from '#' is kept. A lone LF
// stays as it is. A run of 38 spaces inside text shrinks to 18 and a run of 42 to 2. A string of
// only 20 spaces comes back unchanged.
TEST(ValidationRulesTest, SheetOutputNormalised)
{
    struct Case {
        QString output;
        QString normalised;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("E1/a#A b#"), QStringLiteral("E1/a\r\nA b\r\n")},
        {QStringLiteral("E1/a\r\nsuite#"), QStringLiteral("E1/a suite\r\n")},
        {QStringLiteral("E1/a\nsuite"), QStringLiteral("E1/a\nsuite")},
        {QStringLiteral("x") + spaces(38) + QStringLiteral("y"), QStringLiteral("x") + spaces(18) + QStringLiteral("y")},
        {QStringLiteral("x") + spaces(42) + QStringLiteral("y"), QStringLiteral("x  y")},
        {spaces(20), spaces(20)},
        {QStringLiteral("\r\n"), QStringLiteral(" ")},
    };
    // The input is streamed after a failure so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(normaliseSheetOutput(c.output), c.normalised) << c.output.toStdString();
}

// Pins down ruleReportText. An empty sheet adds nothing and the trailing CRLF is dropped. When
// both sheets have text, they are separated by one CRLF. An 18-space run shrinks to 2. Sheets
// holding only spaces or tabs give an empty report rather than a blank line.
TEST(ValidationRulesTest, ReportOfTheTwoSheets)
{
    struct Case {
        QString t1, t2, report;
    };
    const Case cases[] = {
        {QStringLiteral("E1/a\r\n"), QStringLiteral("E2/b\r\n"), QStringLiteral("E1/a\r\nE2/b")},
        {QString(), QStringLiteral("E2/b\r\nA c\r\n"), QStringLiteral("E2/b\r\nA c")},
        {QStringLiteral("E1/a\r\n"), QString(), QStringLiteral("E1/a")},
        {QStringLiteral("x") + spaces(18) + QStringLiteral("y"), QString(), QStringLiteral("x  y")},
        {spaces(3), QStringLiteral(" \t"), QString()},
    };
    // Both sheets are printed on failure, split by '|', because either one may cause the mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(ruleReportText(c.t1, c.t2), c.report) << c.t1.toStdString() << "|" << c.t2.toStdString();
    // The example of a run of 38 spaces: 18 after the sheet, 2 in the report.
    EXPECT_EQ(ruleReportText(normaliseSheetOutput(QStringLiteral("a") + spaces(38) + QStringLiteral("b")), QString()),
              QStringLiteral("a  b"));
}

TEST(ValidationRulesTest, LinesAndTrim)
{
    // CRLF, CR and LF each count as one line break. A final break adds no empty last line, an
    // empty line in the middle is kept, and an empty string gives no lines.
    EXPECT_EQ(textLines(QStringLiteral("a\r\nb\rc\nd\r\n")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(textLines(QStringLiteral("a\r\n\r\nb")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(textLines(QString()).isEmpty());
    // trimControls strips every code up to 32 from both ends, including \x01 and tabs, and leaves
    // inner spaces alone. NBSP (160) is above that range, so it stays.
    EXPECT_EQ(trimControls(QStringLiteral("\x01\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(trimControls(QStringLiteral("\u00A0a\u00A0")), QStringLiteral("\u00A0a\u00A0")) << "only codes up to 32";
    // ruleCode returns the text before the first '/', exactly as written, so a space before the
    // slash is kept. Text with no slash gives an empty code.
    EXPECT_EQ(ruleCode(QStringLiteral("E4.11/a/b")), QStringLiteral("E4.11"));
    EXPECT_EQ(ruleCode(QStringLiteral("E4.11 /a")), QStringLiteral("E4.11 "));
    EXPECT_EQ(ruleCode(QStringLiteral("sans barre")), QString());
}

// parserErrorText puts the reason first, then labelled code, line, column and content, joined by
// CRLF with no final break. The content is appended verbatim, leading spaces included.
TEST(ValidationRulesTest, ParserErrorText)
{
    ParserFault f;
    f.reason = QStringLiteral("Opening and ending tag mismatch");
    f.code = -76;
    f.line = 9;
    f.column = 52;
    f.content = QStringLiteral("    <a>x</b>");
    EXPECT_EQ(parserErrorText(f), QStringLiteral("Opening and ending tag mismatch\r\nCode d'erreur : -76\r\n"
                                                 "Ligne      : 9\r\nColonne    : 52\r\nContenu    :     <a>x</b>"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<R>\r\n  <é/>\n<last>");
    file.close();
    EXPECT_EQ(fileLine(path, 1), QStringLiteral("<R>"));
    EXPECT_EQ(fileLine(path, 2), QStringLiteral("  <é/>"));
    EXPECT_EQ(fileLine(path, 3), QStringLiteral("<last>"));
    EXPECT_EQ(fileLine(path, 4), QString());
    EXPECT_EQ(fileLine(path, 0), QString());

    // A start tag on several lines is shown where it begins.
    const QString tags = dir.filePath(QStringLiteral("tags.xml"));
    QFile tagFile(tags);
    ASSERT_TRUE(tagFile.open(QIODevice::WriteOnly));
    tagFile.write("<R>\n  <Cd\n     a=\"1\"\n     b=\"2\">x</Cd>\n  <Cd>y</Cd>\n</R>\n");
    tagFile.close();
    struct Fault {
        int line;
        QString element;
        int foundLine;
        int column;
        QString content;
    };
    for (const Fault& f : {Fault{4, QStringLiteral("Cd"), 2, 3, QStringLiteral("  <Cd")},
                           Fault{5, QStringLiteral("Cd"), 5, 3, QStringLiteral("  <Cd>y</Cd>")},
                           Fault{4, QStringLiteral("Autre"), 4, 0, QStringLiteral("     b=\"2\">x</Cd>")},
                           Fault{9, QStringLiteral("Cd"), 9, 0, QString()}}) {
        const ParserFault found = elementFault(tags, f.line, f.element);
        EXPECT_EQ(found.line, f.foundLine) << f.line;
        EXPECT_EQ(found.column, f.column) << f.line;
        EXPECT_EQ(found.content, f.content) << f.line;
    }

    // The column is the 1-based position of the '<' of the first start tag whose name matches
    // exactly. So "<CdX" is skipped and "<Cd a" at index 6 gives 7. No match, or an empty name,
    // gives 0.
    EXPECT_EQ(elementColumn(QStringLiteral("  <Cd>1</Cd>"), QStringLiteral("Cd")), 3);
    EXPECT_EQ(elementColumn(QStringLiteral("<CdX/><Cd a=\"1\">"), QStringLiteral("Cd")), 7);
    EXPECT_EQ(elementColumn(QStringLiteral("<Other/>"), QStringLiteral("Cd")), 0);
    EXPECT_EQ(elementColumn(QStringLiteral("<Cd/>"), QString()), 0);
}

// GetXmlScenario returns the text of the first non-empty VersionScenario under the root expected
// for the type. That text is kept verbatim, " 3.0 " included. Otherwise it falls back to 3 for
// FCT_ASSAIN and 1 for LABO_DEST or any other type. The fallback is used for a wrong or
// differently cased root, a version holding elements, a malformed file, an entity reference or a
// missing file. A default namespace, comments and a prolog do not stop the version from being
// read.
TEST(ValidationRulesTest, ScenarioVersionOfAFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QByteArray xml; // empty: no file
        QString type;
        QString version;
    };
    const QString fct = QStringLiteral("FCT_ASSAIN");
    const QString labo = QStringLiteral("LABO_DEST");
    const Case cases[] = {
        {"version 4", "<FctAssain><Scenario><VersionScenario>4</VersionScenario></Scenario></FctAssain>", fct,
         QStringLiteral("4")},
        {"no version", "<FctAssain><Scenario/></FctAssain>", fct, QStringLiteral("3")},
        {"laboratory without version", "<LABO_DEST><Scenario/></LABO_DEST>", labo, QStringLiteral("1")},
        {"laboratory version", "<LABO_DEST><Scenario><VersionScenario>2</VersionScenario></Scenario></LABO_DEST>", labo,
         QStringLiteral("2")},
        {"root in capitals", "<FCT_ASSAIN><Scenario><VersionScenario>4</VersionScenario></Scenario></FCT_ASSAIN>", fct,
         QStringLiteral("3")},
        {"laboratory file read as fct_assain",
         "<LABO_DEST><Scenario><VersionScenario>2</VersionScenario></Scenario></LABO_DEST>", fct, QStringLiteral("3")},
        {"verbatim", "<FctAssain><Scenario><VersionScenario> 3.0 </VersionScenario></Scenario></FctAssain>", fct,
         QStringLiteral(" 3.0 ")},
        {"second block after an empty one",
         "<FctAssain><Scenario><VersionScenario/></Scenario><Scenario><VersionScenario>4</VersionScenario></Scenario>"
         "</FctAssain>",
         fct, QStringLiteral("4")},
        {"a version holding elements",
         "<FctAssain><Scenario><VersionScenario><v>4</v></VersionScenario></Scenario></FctAssain>", fct,
         QStringLiteral("3")},
        {"with a namespace and comments",
         "<?xml version=\"1.0\"?><!-- c --><FctAssain xmlns=\"urn:x\"><Scenario><CodeScenario>X</CodeScenario>"
         "<VersionScenario>4</VersionScenario></Scenario></FctAssain>",
         fct, QStringLiteral("4")},
        {"ill-formed", "<FctAssain><Scenario><VersionScenario>4</VersionScenario></Scenario>", fct, QStringLiteral("3")},
        {"entities", "<!DOCTYPE FctAssain [<!ENTITY v \"4\">]><FctAssain><Scenario><VersionScenario>&v;</VersionScenario>"
                     "</Scenario></FctAssain>",
         fct, QStringLiteral("3")},
        {"no file", QByteArray(), fct, QStringLiteral("3")},
        {"another scenario", "<FctAssain/>", QStringLiteral("AUTRE"), QStringLiteral("1")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own numbered file, so a file written for one case never answers for a
        // later one.
        const QString path = dir.filePath(QStringLiteral("f%1.xml").arg(++n));
        if (!c.xml.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.xml);
        }
        EXPECT_EQ(GetXmlScenario(path, c.type), c.version) << c.what;
    }
    // The type-to-root mapping is case-sensitive: an unknown or lower-case type has no root, which
    // is why the "root in capitals" case falls back.
    EXPECT_EQ(scenarioRoot(QStringLiteral("FCT_ASSAIN")), QStringLiteral("FctAssain"));
    EXPECT_EQ(scenarioRoot(QStringLiteral("LABO_DEST")), QStringLiteral("LABO_DEST"));
    EXPECT_EQ(scenarioRoot(QStringLiteral("fct_assain")), QString());
}

TEST(ValidationRulesTest, ParserAddress)
{
    QTemporaryDir dir;
    // Globals are reset before and after, so the INI path set here cannot leak into other tests.
    globals() = Globals{};
    globals()._Ini = dir.filePath(QStringLiteral("Vantorel5.ini"));
    // Both a missing INI file and a missing PARSEUR section fall back to kParseurSandre. A key
    // that exists but is empty is returned as empty, not replaced by the default.
    EXPECT_EQ(GetHttpParseurSANDRE(), kParseurSandre) << "no INI file";
    EXPECT_TRUE(kParseurSandre.endsWith(QStringLiteral("/PS/parseurSANDRE")));
    // Writing an unrelated section creates the INI file, so the next check covers a file that
    // exists but lacks the section.
    IniFile(globals()._Ini).writeString(QStringLiteral("AUTRE"), QStringLiteral("HTTP"), QStringLiteral("x"));
    EXPECT_EQ(GetHttpParseurSANDRE(), kParseurSandre) << "no section PARSEUR";
    IniFile(globals()._Ini).writeString(QStringLiteral("PARSEUR"), QStringLiteral("HTTP"), QString());
    EXPECT_EQ(GetHttpParseurSANDRE(), QString()) << "an empty key";
    IniFile(globals()._Ini).writeString(QStringLiteral("PARSEUR"), QStringLiteral("HTTP"),
                                        QStringLiteral("https://parseur.example/PS/parseurSANDRE"));
    EXPECT_EQ(GetHttpParseurSANDRE(), QStringLiteral("https://parseur.example/PS/parseurSANDRE"));
    globals() = Globals{};
}

// While the scope lives, openWebLink hands links to the recording launcher. Only http or https
// links with a host are opened, and the scheme is matched in any case. Refused links return false
// and record nothing.
TEST(ValidationRulesTest, OnlyWebLinksAreOpened)
{
    RecordingDocumentLauncher launcher;
    DocumentLauncherScope scope(launcher);
    struct Case {
        QString link;
        bool opened;
    };
    const Case cases[] = {
        {QStringLiteral("http://parseur.example/certificat?id=1"), true},
        {QStringLiteral("HTTPS://parseur.example/c"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("--help"), false},
        {QStringLiteral("http://"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count covers only that case's link.
        launcher.opened.clear();
        EXPECT_EQ(openWebLink(c.link), c.opened) << c.link.toStdString();
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1 : 0) << c.link.toStdString();
    }
}
