// The local check of an exchange file over PostgreSQL: one table of cases
// over the fixture schemas, sheets and files; the files that reach outside
// (entities, DTD); the verdict of a report from L_REGLES_METIER.

#include "exchange/sandre/tests/ValidationTestSupport.h"

#include "platform/testsupport/LoopbackListener.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

// Fixture over ValidationDbTest whose check() runs the local validation alone, with no online
// step; every test below goes through it, and the recorders it reads (prompts, errors, reports,
// wait) come from the base fixture.
class ValidationLocalTest : public ValidationDbTest {
protected:
    // Runs the check with a fresh wait window.
    bool check(const QString& file, const QString& type, bool verbose)
    {
        // A new wait window per call, so one case's window is never reused by the next; it lives
        // until this function returns, which covers the whole TestLocalXMLFile call that borrows
        // it by reference.
        auto window = createWaitWindow();
        return TestLocalXMLFile(file, *window, type, verbose);
    }
};

// One row of the table: the defaults describe a FCT_ASSAIN file checked verbosely with the fixture
// schema and two silent sheets, expected to fail with no message, error, report or beep. The rows
// use designated initializers, which must follow this member order, so a new field has to be
// placed where the rows can still name it in order.
struct LocalCase {
    const char* what;
    QString file = {};            // exchange fixture
    // The type passed to the check, which selects the control files to use.
    QString type = QStringLiteral("FCT_ASSAIN");
    // The fixture schema installed as this type's schema; an empty string leaves the schema
    // absent, as in the "schema missing" row.
    QString xsd = QStringLiteral("fct_assain.xsd");
    // First and second rule sheets; silent.xsl yields no report lines, and an empty string leaves
    // that sheet absent.
    QString xsl1 = QStringLiteral("silent.xsl");
    QString xsl2 = QStringLiteral("silent.xsl");
    bool verbose = true;
    bool force = false;           // the user's answer to a rule report
    // What TestLocalXMLFile must return.
    bool result = false;
    QString message = {};         // the warning or information shown
    QStringList error = {};       // parts of the error window's text, the first its start
    QStringList report = {};      // the rule report's lines, "!" before a blocking one
    bool reported = false;        // a rule report was built (the wait window closed)
    // Whether a beep event is expected anywhere in the prompt events, whatever else was shown.
    bool beep = false;
};

// The warning of missing control files: the folder looked in and the files
// that are not there.
QString controlsMissing(const QString& folder, const QString& files)
{
    // Builds the expected warning with the folder as an absolute path in native separators, which
    // is how the check prints it; the missing files are one comma-separated string.
    return QStringLiteral("Les fichiers de contrôle des XSD ou XSL sont absents du dossier %1 !\nFichiers manquants : %2.")
        .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()), files);
}
// Shared by every row whose root or scenario does not match the requested type.
const QString kWrongScenario = QStringLiteral("Ce fichier ne correspond pas au bon scénario d'échange !");

} // namespace

// Runs every row of the table against a freshly installed set of control files, checking the
// return value, messages, beep, error window, report and wait window of each.
TEST_F(ValidationLocalTest, CasesOverTheFixtureFiles)
{
    // Error rows give text fragments, not whole messages: the first must start the error window's
    // text and all must appear somewhere in it, so varying parts such as the column are left out.
    const LocalCase cases[] = {
        {.what = "conforme, comments before the root", .file = QStringLiteral("conforme.xml"), .result = true,
         .message = QStringLiteral("Le fichier conforme.xml est conforme.")},
        {.what = "conforme, silent", .file = QStringLiteral("conforme.xml"), .verbose = false, .result = true},
        {.what = "schema missing", .file = QStringLiteral("conforme.xml"), .xsd = QString(),
         .message = QStringLiteral("Les fichiers de contrôle des XSD ou XSL sont absents du dossier <XSD> !\n"
                                   "Fichiers manquants : sandre_sc_fct_assain_court.xsd."),
         .beep = true},
        {.what = "second sheet missing, silent", .file = QStringLiteral("conforme.xml"), .xsl2 = QString(), .verbose = false},
        {.what = "root FCT_ASSAIN", .file = QStringLiteral("upper_root.xml"), .message = kWrongScenario, .beep = true},
        {.what = "root FCT_ASSAIN, silent: the beep alone", .file = QStringLiteral("upper_root.xml"), .verbose = false,
         .beep = true},
        {.what = "another scenario's file", .file = QStringLiteral("labo_dest.xml"), .message = kWrongScenario, .beep = true},
        {.what = "ill-formed file", .file = QStringLiteral("illformed.xml"),
         .error = {QStringLiteral("Erreur XML : "), QStringLiteral("\r\nCode d'erreur : 76\r\n"),
                   QStringLiteral("\r\nLigne      : 9\r\nColonne    : "),
                   QStringLiteral("\r\nContenu    :     <NomOuvrageDepollution>Station de la Fargue</NomOuvrage>")}},
        {.what = "file not valid", .file = QStringLiteral("invalid.xml"),
         .error = {QStringLiteral("Erreur XML : "), QStringLiteral("03300000000X"),
                   QStringLiteral("\r\nLigne      : 12\r\nColonne    : 7\r\n"),
                   QStringLiteral("\r\nContenu    :       <CdOuvrageDepollution>03300000000X</CdOuvrageDepollution>")}},
        {.what = "root of another namespace, its start tag on three lines", .file = QStringLiteral("other_namespace.xml"),
         .error = {QStringLiteral("Erreur XML : "), QStringLiteral("\r\nLigne      : 2\r\nColonne    : 1\r\n"),
                   QStringLiteral("\r\nContenu    : <FctAssain xsi:schemaLocation=\"urn:quendal:test:autre autre.xsd\"")}},
        {.what = "file not valid, silent", .file = QStringLiteral("invalid.xml"), .verbose = false},
        {.what = "schema without targetNamespace", .file = QStringLiteral("conforme.xml"),
         .xsd = QStringLiteral("no_namespace.xsd"),
         .error = {QStringLiteral("Erreur XSD : le schéma « "), QStringLiteral("n'a pas d'attribut targetNamespace.")}},
        {.what = "schema ill-formed", .file = QStringLiteral("conforme.xml"), .xsd = QStringLiteral("illformed.xsd"),
         .error = {QStringLiteral("Erreur XSD : "), QStringLiteral("\r\nLigne      : 4\r\n"),
                   QStringLiteral("\r\nContenu    : </xs:schema>")}},
        {.what = "schema that does not compile", .file = QStringLiteral("conforme.xml"),
         .xsd = QStringLiteral("uncompilable.xsd"), .error = {QStringLiteral("Erreur XSD : "), QStringLiteral("TypeInconnu")}},
        {.what = "first sheet ill-formed", .file = QStringLiteral("conforme.xml"), .xsl1 = QStringLiteral("illformed.xsl"),
         .error = {QStringLiteral("Erreur XSL 1 : "), QStringLiteral("\r\nLigne      : 5\r\n")}},
        {.what = "second sheet ill-formed", .file = QStringLiteral("conforme.xml"), .xsl2 = QStringLiteral("illformed.xsl"),
         .error = {QStringLiteral("Erreur XSL 2 : "), QStringLiteral("\r\nContenu    : </xsl:stylesheet>")}},
        {.what = "first sheet terminates", .file = QStringLiteral("conforme.xml"), .xsl1 = QStringLiteral("terminate.xsl"),
         .error = {QStringLiteral("Erreur XSL 1 : Transformation ("), QStringLiteral("Arrêt de la feuille de règles")}},
        {.what = "second sheet terminates", .file = QStringLiteral("conforme.xml"), .xsl2 = QStringLiteral("terminate.xsl"),
         .error = {QStringLiteral("Erreur XSL 2 : Transformation ("), QStringLiteral("Arrêt de la feuille de règles")}},
        {.what = "sheet with a script", .file = QStringLiteral("conforme.xml"), .xsl1 = QStringLiteral("script.xsl"),
         .error = {QStringLiteral("Erreur XSL 1 : Transformation (la feuille contient un script (msxsl:script")}},
        {.what = "sheet that does not compile", .file = QStringLiteral("conforme.xml"),
         .xsl2 = QStringLiteral("uncompilable.xsl"), .error = {QStringLiteral("Erreur XSL 2 : Transformation (")}},
        {.what = "blocking error, closed", .file = QStringLiteral("conforme.xml"), .xsl1 = QStringLiteral("blocking.xsl"),
         .report = {QStringLiteral("!E4.11/texte"), QStringLiteral("A note")}, .reported = true},
        {.what = "blocking error, silent", .file = QStringLiteral("conforme.xml"), .xsl1 = QStringLiteral("blocking.xsl"),
         .verbose = false, .reported = true},
        {.what = "errors that do not block, forced", .file = QStringLiteral("conforme.xml"),
         .xsl1 = QStringLiteral("nonblocking.xsl"), .force = true, .result = true,
         .report = {QStringLiteral("E1.01/texte non bloquant"), QStringLiteral("A note")}, .reported = true},
        {.what = "errors that do not block, closed", .file = QStringLiteral("conforme.xml"),
         .xsl1 = QStringLiteral("nonblocking.xsl"),
         .report = {QStringLiteral("E1.01/texte non bloquant"), QStringLiteral("A note")}, .reported = true},
        {.what = "errors that do not block, silent", .file = QStringLiteral("conforme.xml"),
         .xsl1 = QStringLiteral("nonblocking.xsl"), .verbose = false, .result = true, .reported = true},
        {.what = "only the second sheet reports", .file = QStringLiteral("conforme.xml"),
         .xsl2 = QStringLiteral("nonblocking.xsl"),
         .report = {QStringLiteral("E1.01/texte non bloquant"), QStringLiteral("A note")}, .reported = true},
        {.what = "both sheets report", .file = QStringLiteral("conforme.xml"), .xsl1 = QStringLiteral("nonblocking.xsl"),
         .xsl2 = QStringLiteral("blocking.xsl"),
         .report = {QStringLiteral("E1.01/texte non bloquant"), QStringLiteral("A note"), QStringLiteral("!E4.11/texte"),
                    QStringLiteral("A note")},
         .reported = true},
        {.what = "38 spaces and the sheet's line break", .file = QStringLiteral("conforme.xml"),
         .xsl1 = QStringLiteral("spaces.xsl"), .report = {QStringLiteral("E1.01/a  b suite")}, .reported = true},
        {.what = "a local document()", .file = QStringLiteral("conforme.xml"), .xsl2 = QStringLiteral("referentiel.xsl"),
         .report = {QStringLiteral("!E4.11/ouvrage inconnu 033000000001")}, .reported = true},
    };
    // Taken by value so the placeholder in message can be replaced without touching the const
    // table.
    for (LocalCase c : cases) {
        SCOPED_TRACE(c.what);
        // The XSD folder is known only at run time, so rows write "<XSD>" and it is swapped here
        // for the absolute native path; rows without the placeholder are unchanged.
        c.message.replace(QStringLiteral("<XSD>"), QDir::toNativeSeparators(QFileInfo(xsdFolder).absoluteFilePath()));
        // Reinstalls the controls for every row, so a sheet or schema changed by one row never
        // leaks into the next.
        putControls(QStringLiteral("FCT_ASSAIN"), c.xsd, c.xsl1, c.xsl2);
        // Every recorder is emptied before the call, because the expectations below compare whole
        // lists, and a leftover message or report would fail the row.
        prompts.clear();
        errors.clear();
        reports.clear();
        wait = RecordedWait{};
        // The scripted answer to a rule report: true accepts a non-blocking report, as in the
        // "forced" row, where the check then returns true.
        forceReport = c.force;
        const QString file = exchangeFile(c.file);

        EXPECT_EQ(check(file, c.type, c.verbose), c.result);

        const QStringList messages = prompts.messages();
        // At most one message is expected per row; an empty expectation means the prompts recorded
        // none.
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Any Beep event among the recorded events counts, wherever it falls in the sequence.
        bool beeped = false;
        for (const auto& e : prompts.events())
            beeped = beeped || e.kind == ui::ScriptedPrompts::Event::Kind::Beep;
        EXPECT_EQ(beeped, c.beep);
        if (c.error.isEmpty()) {
            // On failure, prints the unexpected first error, or an empty string if the list is
            // empty.
            EXPECT_TRUE(errors.isEmpty()) << errors.value(0).toStdString();
        } else {
            // ASSERT returns from the whole test, so a row with the wrong number of error windows
            // also skips every later row.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().startsWith(c.error.first())) << errors.first().toStdString();
            // The first fragment is checked again here; only presence is checked, not the order of
            // the fragments.
            for (const QString& part : c.error)
                EXPECT_TRUE(errors.first().contains(part)) << part.toStdString() << " in\n" << errors.first().toStdString();
        }
        // A report is built only after the wait window closes, so the closed flag and the reported
        // expectation must agree on every row, failures included.
        EXPECT_EQ(wait.closed, c.reported) << "the wait window closes before a report only";
        if (c.report.isEmpty()) {
            EXPECT_TRUE(reports.isEmpty());
        } else {
            ASSERT_EQ(reports.size(), 1);
            // Report lines are compared in the "!" form: blocking lines carry the mark, e.g.
            // "!E4.11/texte".
            EXPECT_EQ(reports.first().lines, c.report);
            // The report names the file by the full path given to the check, not by its bare name.
            EXPECT_EQ(reports.first().file, file) << "the full path";
        }
    }
}

// A LABO_DEST file is checked with the EDILABO folder's files alone, its own
// "regles_referentiel.xsl" included; any other scenario takes them too and
// fails on the root.
TEST_F(ValidationLocalTest, LaboratoryFilesUseTheEdilaboFolder)
{
    // Controls are installed for both types, and LABO_DEST is given no second sheet, so only its
    // own regles_referentiel.xsl is missing, even though the FCT_ASSAIN folder has one.
    const QString file = exchangeFile(QStringLiteral("labo_dest.xml"));
    putControls(QStringLiteral("FCT_ASSAIN"), QStringLiteral("fct_assain.xsd"), QStringLiteral("silent.xsl"),
                QStringLiteral("silent.xsl"));
    putControls(QStringLiteral("LABO_DEST"), QStringLiteral("labo_dest.xsd"), QStringLiteral("silent.xsl"), QString());
    EXPECT_FALSE(check(file, QStringLiteral("LABO_DEST"), true));
    // Exactly one message is expected, listing only regles_referentiel.xsl against the EDILABO
    // folder.
    EXPECT_EQ(prompts.messages(), QStringList{controlsMissing(edilaboFolder, QStringLiteral("regles_referentiel.xsl"))})
        << "the XSD folder's referentiel is not taken";
    // The recorded refusal reason names the same folder and file in the same native absolute form
    // as the message.
    EXPECT_EQ(checkRefusal(), QStringLiteral("les fichiers de contrôle sont absents du dossier %1 (regles_referentiel.xsl)")
                                  .arg(QDir::toNativeSeparators(QFileInfo(edilaboFolder).absoluteFilePath())));

    // With blocking.xsl as LABO_DEST's second sheet the check runs to a report whose blocking line
    // makes it fail.
    putControls(QStringLiteral("LABO_DEST"), QStringLiteral("labo_dest.xsd"), QStringLiteral("silent.xsl"),
                QStringLiteral("blocking.xsl"));
    // Reports are not cleared, but the first run stopped before any report, so exactly one report
    // is expected now.
    prompts.clear();
    EXPECT_FALSE(check(file, QStringLiteral("LABO_DEST"), true));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().lines, (QStringList{QStringLiteral("!E4.11/texte"), QStringLiteral("A note")}));

    prompts.clear();
    // Any other type takes the EDILABO files as well, and then stops on the root with the
    // wrong-scenario message.
    EXPECT_FALSE(check(file, QStringLiteral("AUTRE"), true));
    EXPECT_EQ(prompts.messages(), QStringList{kWrongScenario});

    // The unknown type and LABO_DEST resolve to the same schema path.
    EXPECT_EQ(controlFiles(QStringLiteral("AUTRE")).xsd, controlFiles(QStringLiteral("LABO_DEST")).xsd);
    // FCT_ASSAIN's second sheet comes from the XSD folder and LABO_DEST's from the EDILABO folder,
    // the split the test's leading comment describes.
    EXPECT_TRUE(controlFiles(QStringLiteral("FCT_ASSAIN")).xsl2.startsWith(xsdFolder));
    EXPECT_TRUE(controlFiles(QStringLiteral("LABO_DEST")).xsl2.startsWith(edilaboFolder));
}

// Files that declare entities are refused before anything is read: no file
// named by an entity, no connection, no expansion; an external DTD is never
// fetched and the file is checked without it.
TEST_F(ValidationLocalTest, NothingIsReadFromOutsideTheFile)
{
    // Records every incoming connection; the final check requires none across all cases, for the
    // http entity and for the external DTD alike.
    testsupport::LoopbackListener listener;
    putControls(QStringLiteral("FCT_ASSAIN"), QStringLiteral("fct_assain.xsd"), QStringLiteral("silent.xsl"),
                QStringLiteral("silent.xsl"));
    // The secret's content must never appear in an error text, which would show that the file
    // named by the entity was read.
    const QString secret = writeExchangeFile(QStringLiteral("secret.txt"), "SECRET-CONTENT");
    // An address on the local listener, used both as an entity's system identifier and as the
    // external DTD.
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port()) + "/e";
    // The body uses &e; where the scenario code goes, so each case's DOCTYPE decides what e would
    // be.
    const QByteArray body = "<FctAssain xmlns=\"urn:quendal:test:fct_assain\"><Scenario><CodeScenario>&e;</CodeScenario>"
                            "<VersionScenario>4</VersionScenario></Scenario></FctAssain>\n";
    // Ten levels of ten references: 10^10 characters if expanded.
    QByteArray bomb = "<!DOCTYPE FctAssain [\n<!ENTITY l0 \"aaaaaaaaaa\">\n";
    // Worked count: l0 is 10 characters and each level holds ten references to the one below, so
    // l1 expands to 100, l9 to 10^10, and e, ten l9, to 10^11.
    for (int n = 1; n <= 9; ++n)
        bomb += "<!ENTITY l" + QByteArray::number(n) + " \"" + ("&l" + QByteArray::number(n - 1) + ";").repeated(10) + "\">\n";
    bomb += "<!ENTITY e \"" + QByteArray("&l9;").repeated(10) + "\">\n]>\n";

    struct Case {
        const char* what;
        QByteArray text;
        bool result;
    };
    // The first three cases declare an entity and must be refused. The external DTD case declares
    // none: &e; is replaced by the literal code, and the check must succeed without fetching the
    // DTD.
    const Case cases[] = {
        {"external entity, file", "<!DOCTYPE FctAssain [<!ENTITY e SYSTEM \"file://" + QFile::encodeName(secret) + "\">]>\n" + body, false},
        {"external entity, http", "<!DOCTYPE FctAssain [<!ENTITY e SYSTEM \"" + url + "\">]>\n" + body, false},
        {"entity bomb", bomb + body, false},
        {"external DTD", "<!DOCTYPE FctAssain SYSTEM \"" + url + "\">\n" + QByteArray(body).replace("&e;", "FCT_ASSAIN"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        prompts.clear();
        // The five-second bound fails if the bomb is expanded or a fetch waits on the listener,
        // which accepts but never answers.
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(check(writeExchangeFile(QStringLiteral("entites.xml"), c.text), QStringLiteral("FCT_ASSAIN"), true),
                  c.result);
        EXPECT_LT(clock.elapsed(), 5000);
        // Refusals must come with a single error window that states the entity declaration and
        // contains none of the secret's text.
        if (!c.result) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Erreur XML : le document déclare l'entité")))
                << errors.first().toStdString();
            EXPECT_FALSE(errors.first().contains(QStringLiteral("SECRET")));
        }
    }
    EXPECT_EQ(listener.connections(), 0);
}

// A lookup of the rules that fails while the report is built is told as a
// failure of the second transformation.
TEST_F(ValidationLocalTest, AFailedLookupIsATransformationError)
{
    // blocking.xsl as first sheet makes the check build a report, which needs the rules table to
    // look up codes.
    putControls(QStringLiteral("FCT_ASSAIN"), QStringLiteral("fct_assain.xsd"), QStringLiteral("blocking.xsl"),
                QStringLiteral("silent.xsl"));
    // Renaming the table makes the lookup fail; it is renamed back right after the call, before
    // any assertion, so a failing ASSERT_EQ cannot leave it hidden.
    c().exec(QStringLiteral("ALTER TABLE l_regles_metier RENAME TO l_regles_metier_cachee"));
    const bool result = check(exchangeFile(QStringLiteral("conforme.xml")), QStringLiteral("FCT_ASSAIN"), true);
    c().exec(QStringLiteral("ALTER TABLE l_regles_metier_cachee RENAME TO l_regles_metier"));
    EXPECT_FALSE(result);
    ASSERT_EQ(errors.size(), 1);
    // The lookup failure is reported as a failure of the second transformation, and the report is
    // never shown.
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Erreur XSL 2 : Transformation ("))) << errors.first().toStdString();
    EXPECT_TRUE(reports.isEmpty());
}

// The verdict of a report: the lines, which block, whether forcing is
// offered, the sentence under it.
TEST_F(ValidationLocalTest, VerdictOfAReport)
{
    struct Case {
        const char* what;
        QString report;
        QStringList lines; // "!" before a blocking one
    };
    // As the rows show, lines are split on CRLF or LF and trimmed. A line starting with upper-case
    // "A" is a notice and never blocks. Other lines are looked up by the text before the first
    // "/": no slash, an empty line, a space before the slash or an unknown code all block. Empty
    // input gives no lines.
    const Case cases[] = {
        {"not blocking and a notice", QStringLiteral("E1.01/texte\r\nA note"), {QStringLiteral("E1.01/texte"), QStringLiteral("A note")}},
        {"a notice whatever follows", QStringLiteral("AE4.11/x"), {QStringLiteral("AE4.11/x")}},
        {"lower-case a is looked up", QStringLiteral("a note"), {QStringLiteral("!a note")}},
        {"blocking among others", QStringLiteral("E1.01/a\r\nE4.11/b\r\nE1.01/c"),
         {QStringLiteral("E1.01/a"), QStringLiteral("!E4.11/b"), QStringLiteral("E1.01/c")}},
        {"no slash: the empty code", QStringLiteral("E1.01 sans barre"), {QStringLiteral("!E1.01 sans barre")}},
        {"empty line between two", QStringLiteral("E1.01/a\r\n\r\nE1.01/b"),
         {QStringLiteral("E1.01/a"), QStringLiteral("!"), QStringLiteral("E1.01/b")}},
        {"space before the slash", QStringLiteral("E1.01 /a"), {QStringLiteral("!E1.01 /a")}},
        {"BLOQUANT n", QStringLiteral("E2.02/a"), {QStringLiteral("!E2.02/a")}},
        {"BLOQUANT null", QStringLiteral("E3.03/a"), {QStringLiteral("!E3.03/a")}},
        {"code unknown", QStringLiteral("E9.99/a"), {QStringLiteral("!E9.99/a")}},
        {"lines trimmed", QStringLiteral("\t E1.01/a  \nA b"), {QStringLiteral("E1.01/a"), QStringLiteral("A b")}},
        {"nothing", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // this-> is needed because the loop variable c hides the fixture's c().
        const RuleVerdict verdict = ruleVerdict(this->c(), c.report);
        QStringList lines;
        bool blocking = false;
        // Rebuilds each line in the "!" form and keeps whether any line blocks.
        for (const RuleLine& line : verdict.lines) {
            lines << (line.blocking ? QStringLiteral("!") : QString()) + line.text;
            blocking = blocking || line.blocking;
        }
        EXPECT_EQ(lines, c.lines);
        // The verdict blocks exactly when one of its lines does, and forcing is offered exactly
        // when it does not; for "nothing", both follow from no lines at all.
        EXPECT_EQ(verdict.blocking, blocking);
        EXPECT_EQ(verdict.forcingOffered(), !blocking);
        // Only the blocking flag picks the sentence; the path is inserted exactly as passed.
        EXPECT_EQ(ruleVerdictMessage(verdict, QStringLiteral("/tmp/f.xml")),
                  blocking ? QStringLiteral("Le fichier /tmp/f.xml contient au moins une erreur bloquante (Lignes en rouge).")
                           : QStringLiteral("Le fichier /tmp/f.xml ne contient que des erreurs non bloquantes."));
    }
}
