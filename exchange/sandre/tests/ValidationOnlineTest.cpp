// The online check against a fake parser service on the loopback interface:
// its verdicts from a table of scripted answers, the request as received,
// the workstation's own organisation, the local check instead or after,
// forcing, the proxy of the environment, the failures passed to the caller,
// the export's check of the file it wrote, and an imported archive named as
// chosen in the check's messages.

#include "exchange/sandre/tests/ValidationTestSupport.h"

#include "exchange/sandre/core/ExportRun.h"
#include "exchange/sandre/core/ImportFiles.h"
#include "platform/net/Http.h"
#include "platform/testsupport/EnvironmentScope.h"
#include "platform/testsupport/FakeHttpServer.h"
#include "platform/testsupport/LoopbackListener.h"
#include "platform/xml/Document.h"
#include "platform/zip/Zip.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <mutex>
#include <optional>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;
using testsupport::EnvironmentScope;
using testsupport::FakeHttpServer;

namespace {

// The question asked when the online check does not get through; answering yes runs the local
// check.
const QString kUnreachable =
    QStringLiteral("Impossible de contacter le WebService du SANDRE, effectuer le test avec le XSD local ?");
// Inserted in SetUp for organisation 1, and expected back as the last two form fields of the post.
const QString kSiret = QStringLiteral("73282932000074");
const QString kName = QStringLiteral("Régie des eaux de la Fargue");

// The parser service: the post answers with a token whose links point back
// here (or with `answer`), each read of "/ack" gives the next state.
struct ParserScript {
    int postStatus = 200;
    QByteArray answer;       // empty: the token with both links
    QString base;            // the links' origin, "http://127.0.0.1:<port>"
    QString certificate;     // empty: base + "/cert"
    // Example: {"0","3","1"} makes reads 1, 2 and 3 answer 0, 3 and 1, and any later read answers
    // 1 again.
    QStringList states = {QStringLiteral("1")}; // the last one repeats
    QByteArray ackBody;      // when set, every read answers it
    // Counts reads of "/ack"; it also picks the state to answer.
    int reads = 0;
};

class ValidationOnlineTest : public ValidationDbTest {
protected:
    // Adds organisation 1 with its SIRET and name and a type 'S' configuration row pointing at it.
    // It starts the fake service, points the parser key at it, and prepares conforme.xml and its
    // zip for every test.
    void SetUp() override
    {
        ValidationDbTest::SetUp();
        c().exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT,CODE_SIRET,NOM) VALUES (1,:S,:N)"),
                 {{QStringLiteral("S"), kSiret}, {QStringLiteral("N"), kName}});
        c().exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT,TYPE_CONFIG) VALUES (1,'S')"));
        // The server is created first because the script's base, and so every link the token
        // gives, depends on the port it listens on.
        server = std::make_unique<FakeHttpServer>([this](const FakeHttpServer::Request& r) { return serve(r); });
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Reset under the lock, since the server may already call serve from its own thread.
            script = ParserScript{};
            script.base = server->url(QString());
        }
        setParser(server->url(QStringLiteral("/PS/parseurSANDRE")));
        putControls(QStringLiteral("FCT_ASSAIN"), QStringLiteral("fct_assain.xsd"), QStringLiteral("silent.xsl"),
                    QStringLiteral("silent.xsl"));
        xmlPath = exchangeFile(QStringLiteral("conforme.xml"));
        zipPath = zipOf(xmlPath);
    }
    // The server is stopped first so no request reaches serve while the base fixture is being torn
    // down.
    void TearDown() override
    {
        server.reset();
        ValidationDbTest::TearDown();
    }

    // A POST gets the token or the scripted answer, a read of "/ack" gets the next state, and any
    // other target, "/cert" included, gets 404.
    FakeHttpServer::Reply serve(const FakeHttpServer::Request& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        FakeHttpServer::Reply reply;
        if (r.method == "POST") {
            reply.status = script.postStatus;
            reply.reason = script.postStatus == 200 ? "OK" : "Internal Server Error";
            // The certificate link defaults to base + "/cert", which the service never serves; the
            // tests only look at what the launcher was asked to open.
            const QString cert = script.certificate.isEmpty() ? script.base + QStringLiteral("/cert") : script.certificate;
            reply.body = !script.answer.isEmpty()
                ? script.answer
                : "<?xml version=\"1.0\"?><token><Statut>OK</Statut><LienAcquittement>" + script.base.toUtf8()
                    + "/ack</LienAcquittement><LienCertificat>" + cert.toUtf8() + "</LienCertificat></token>";
        } else if (r.target.endsWith("/ack")) {
            // Clamps the index to the last state, so the last one repeats; an empty list would
            // give an empty state.
            const QString state = script.states.value(std::min<qsizetype>(script.reads, script.states.size() - 1));
            ++script.reads;
            // When ackBody is set it replaces every acknowledgement, whatever state would have
            // been given.
            reply.body = !script.ackBody.isEmpty()
                ? script.ackBody
                : "<ACQ><AccuseReception><Acceptation>" + state.toUtf8() + "</Acceptation></AccuseReception></ACQ>";
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
        }
        return reply;
    }
    void setParser(const QString& url)
    {
        // The online check reads the service address from the PARSEUR/HTTP key of the program's
        // ini file.
        IniFile(globals()._Ini).writeString(QStringLiteral("PARSEUR"), QStringLiteral("HTTP"), url);
    }
    // Zips the file next to itself under the same base name, e.g. conforme.xml into conforme.zip,
    // the name the request must carry.
    QString zipOf(const QString& xml)
    {
        const QString zip = QFileInfo(xml).path() + QLatin1Char('/') + QFileInfo(xml).completeBaseName()
            + QStringLiteral(".zip");
        zip::ZipWriter writer(zip);
        writer.addFile(QFileInfo(xml).fileName(), xml);
        // Nothing is written until commit, so the archive exists only after this call.
        writer.commit();
        return zip;
    }
    // forced goes in as the caller's permission to force and comes back as whether the file was
    // forced.
    bool check(bool verbose, bool& forced)
    {
        return TestXMLFile(zipPath, xmlPath, QStringLiteral("FCT_ASSAIN"), QStringLiteral("4"), verbose, forced);
    }
    // For tests that do not look at forcing: permission refused, outcome dropped.
    bool check(bool verbose = true)
    {
        bool forced = false;
        return check(verbose, forced);
    }
    int reads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return script.reads;
    }
    int posts() const
    {
        int n = 0;
        for (const auto& r : server->requests())
            n += r.method == "POST";
        return n;
    }

    std::mutex mutex;
    ParserScript script;
    std::unique_ptr<FakeHttpServer> server;
    QString xmlPath;
    QString zipPath;
};

// One row of scripted service behaviour and what the check must then do; defaults post
// successfully, read "1" once and expect failure with no messages.
struct OnlineCase {
    const char* what;
    QStringList states = {QStringLiteral("1")};
    int postStatus = 200;
    QByteArray answer = {};
    QString certificate = {};     // empty: the fake's own
    bool verbose = true;
    // 0 never stops, a negative value stops from the first update, and a positive one stops once
    // the update count reaches it.
    int stopFromUpdate = 0;       // the wait is stopped from this update on (0: never)
    bool localAnswer = false;     // the answer to the local-check question
    bool result = false;
    // Expected numbers of "/ack" reads and of 3000 ms sleeps between them.
    int reads = 0;
    int sleeps = 0;
    QStringList messages = {};
    bool asked = false;           // the local-check question was asked
    bool certificateOpened = false;
    bool local = false;           // the local check ran
};

const QString kConforme = QStringLiteral("Le fichier conforme.xml est conforme.");

} // namespace

TEST_F(ValidationOnlineTest, VerdictsOfScriptedAnswers)
{
    // The message for a POST answered 500, naming the host and status line.
    const QString error500 =
        QStringLiteral("Erreur WebService Le serveur « 127.0.0.1 » a répondu par une erreur : erreur interne du serveur "
                       "(HTTP/1.1 500 Internal Server Error).");
    // Example "0, 3, 1": the first two reads keep the check waiting with a 3000 ms sleep after
    // each, and the third accepts, so 3 reads and 2 sleeps. In "stopped while waiting" the stop at
    // the third update comes after two reads and two sleeps, and the local check then runs.
    const OnlineCase cases[] = {
        {.what = "0, 3, 1", .states = {"0", "3", "1"}, .result = true, .reads = 3, .sleeps = 2, .messages = {kConforme},
         .certificateOpened = true},
        {.what = "2", .states = {"2"}, .reads = 1,
         .messages = {QStringLiteral("Le fichier conforme.xml n'est pas conforme.")}, .certificateOpened = true},
        {.what = "4", .states = {"4"}, .reads = 1,
         .messages = {QStringLiteral("Une erreur s'est produite pendant le contrôle du fichier conforme.xml.")},
         .certificateOpened = true},
        {.what = "2, silent", .states = {"2"}, .verbose = false, .reads = 1, .certificateOpened = true},
        {.what = "1, silent", .states = {"1"}, .verbose = false, .result = true, .reads = 1, .certificateOpened = true},
        {.what = "HTTP 500, no local check", .postStatus = 500, .messages = {error500}, .asked = true},
        {.what = "HTTP 500, local check", .postStatus = 500, .localAnswer = true, .result = true,
         .messages = {error500, kConforme}, .asked = true, .local = true},
        {.what = "HTTP 500, silent", .postStatus = 500, .verbose = false},
        {.what = "answer without token", .answer = "<reponse/>",
         .messages = {QStringLiteral("Erreur WebService la réponse du service n'est pas un jeton (élément racine « reponse »)")},
         .asked = true},
        {.what = "token without acknowledgement", .answer = "<token><LienCertificat>http://x/c</LienCertificat></token>",
         .messages = {QStringLiteral("Erreur WebService la réponse du service ne donne pas de lien d'acquittement")},
         .asked = true},
        {.what = "answer not XML", .answer = "<html><body>Service indisponible", .asked = true},
        {.what = "stopped right after the read that brought 1", .states = {"1"}, .stopFromUpdate = 2, .reads = 1,
         .asked = true},
        {.what = "stopped while waiting, local check", .states = {"0"}, .stopFromUpdate = 3, .localAnswer = true,
         .result = true, .reads = 2, .sleeps = 2, .messages = {kConforme}, .asked = true, .local = true},
        {.what = "stopped from the start", .stopFromUpdate = -1, .asked = true},
        {.what = "file: certificate", .certificate = QStringLiteral("file:///etc/passwd"), .result = true, .reads = 1,
         .messages = {kConforme}},
    };
    for (const OnlineCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(mutex);
            script.states = c.states;
            script.postStatus = c.postStatus;
            script.answer = c.answer;
            script.certificate = c.certificate;
            script.reads = 0;
        }
        prompts.clear();
        // The scripted answer to the local-check question; rows that never ask leave it unused.
        prompts.replyConfirm(c.localAnswer);
        launcher.opened.clear();
        sleeps.clear();
        wait = RecordedWait{};
        // Called with the number of updates so far. With stop 2 it returns false on the first
        // update and true from the second on.
        wait.stopWhen = [stop = c.stopFromUpdate](int updates) {
            return stop < 0 || (stop > 0 && updates >= stop);
        };

        EXPECT_EQ(check(c.verbose), c.result);

        EXPECT_EQ(reads(), c.reads);
        // Each expected sleep is 3000 ms; a row with 2 sleeps expects {3000, 3000}.
        EXPECT_EQ(sleeps, QList<int>(c.sleeps, 3000));
        QStringList messages = prompts.messages();
        // The text after the prefix comes from the XML reader, so for an unparsable answer only
        // the prefix is checked.
        if (QByteArray(c.what) == "answer not XML") {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Erreur WebService la réponse du service n'est pas lisible")));
        } else {
            EXPECT_EQ(messages, c.messages);
        }
        EXPECT_EQ(prompts.questions(), c.asked ? QStringList{kUnreachable} : QStringList());
        // Only the fake's own "/cert" link is opened, and only when a verdict was read; the
        // "file:" certificate row succeeds without opening anything.
        EXPECT_EQ(launcher.opened, c.certificateOpened ? QStringList{server->url(QStringLiteral("/cert"))} : QStringList());
        EXPECT_EQ(wait.local, c.local);
        // Exactly one wait window per call, and it is released once whatever path the call ends
        // on.
        EXPECT_EQ(wait.windows, 1);
        EXPECT_EQ(wait.released, 1);
        // Links are shown in the window only after a token led to a read: the acknowledgement link
        // first, then the certificate.
        if (c.reads > 0) {
            EXPECT_EQ(wait.links, (QStringList{server->url(QStringLiteral("/ack")),
                                               c.certificate.isEmpty() ? server->url(QStringLiteral("/cert")) : c.certificate}));
        }
    }
}

TEST_F(ValidationOnlineTest, TheRequestAsReceived)
{
    // State "1" on the first read ends the check, so exactly one POST and one GET reach the
    // service.
    ASSERT_TRUE(check());
    const QList<FakeHttpServer::Request> requests = server->requests();
    ASSERT_EQ(requests.size(), 2);
    const FakeHttpServer::Request& post = requests.first();
    EXPECT_EQ(post.method, QByteArray("POST"));
    EXPECT_EQ(post.target, QByteArray("/PS/parseurSANDRE"));
    EXPECT_TRUE(post.header("Content-Type").startsWith("multipart/form-data; boundary="));
    const QList<testsupport::FormPart> parts = testsupport::formParts(post);
    QList<QByteArray> names;
    for (const auto& p : parts)
        names << p.name;
    // The form fields and their order as the service receives them; the ASSERT on the count comes
    // after, so it is checked before indexing.
    EXPECT_EQ(names, (QList<QByteArray>{"XML", "XSD", "NomSI", "NomIntervenant", "VersionSI", "CdIntervenant", "nom"}));
    ASSERT_EQ(parts.size(), 7);
    EXPECT_EQ(parts[0].fileName, QByteArray("conforme.zip"));
    EXPECT_EQ(parts[0].contentType, QByteArray("application/zip"));
    // The zip part carries the archive's exact bytes, and the XSD part is sent empty.
    EXPECT_EQ(parts[0].data, readBytes(zipPath));
    EXPECT_TRUE(parts[1].data.isEmpty());
    const QString version = GetVersionExe();
    // The system name is checked literally; the name and version fields are built from
    // GetVersionExe.
    EXPECT_EQ(parts[2].data, QByteArray("Quendal 5")) << "the test program is not the main edition";
    EXPECT_EQ(QString::fromUtf8(parts[3].data), QStringLiteral("Logiciel Quendal - Version : ") + version);
    EXPECT_EQ(QString::fromUtf8(parts[4].data), version);
    // The organisation's SIRET and name, taken from the configuration row, end the form.
    EXPECT_EQ(QString::fromUtf8(parts[5].data), kSiret);
    EXPECT_EQ(QString::fromUtf8(parts[6].data), kName);
    EXPECT_EQ(requests[1].method, QByteArray("GET"));
    EXPECT_EQ(requests[1].target, QByteArray("/ack"));
}

// Without the own organisation's SIRET number or name nothing is posted.
TEST_F(ValidationOnlineTest, OwnOrganisation)
{
    struct Case {
        const char* what;
        QString statement;
        bool verbose;
        QString warning;
    };
    const QString noSiret =
        QStringLiteral("L'intervenant utilisé pour la configuration (signature) du poste n'a pas de code SIRET.");
    const Case cases[] = {
        {"no SIRET", QStringLiteral("UPDATE L_INTERVENANT SET CODE_SIRET = NULL"), true, noSiret},
        {"SIRET, no name", QStringLiteral("UPDATE L_INTERVENANT SET NOM = ''"), true,
         QStringLiteral("L'intervenant utilisé pour la configuration (signature) du poste n'a pas de code nom.")},
        {"no configuration", QStringLiteral("DELETE FROM T_CONFIGURATION"), true, noSiret},
        {"no SIRET, silent", QStringLiteral("UPDATE L_INTERVENANT SET CODE_SIRET = ''"), false, QString()},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Each case restores the valid organisation and configuration before applying its own
        // statement, so every case breaks exactly one thing.
        c().exec(QStringLiteral("DELETE FROM T_CONFIGURATION"));
        c().exec(QStringLiteral("UPDATE L_INTERVENANT SET CODE_SIRET = :S, NOM = :N"),
                 {{QStringLiteral("S"), kSiret}, {QStringLiteral("N"), kName}});
        c().exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT,TYPE_CONFIG) VALUES (1,'S')"));
        c().exec(tc.statement);
        prompts.clear();
        EXPECT_FALSE(check(tc.verbose));
        // A missing name yields the "code nom" warning, while a missing configuration row yields
        // the same warning as a missing SIRET; silent runs warn of nothing.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), tc.warning.isEmpty() ? QStringList() : QStringList{tc.warning});
        EXPECT_TRUE(prompts.questions().isEmpty()) << "no local check offered";
        EXPECT_TRUE(server->requests().isEmpty());
    }
}

// DoSandre false: the local check at once, nothing posted.
TEST_F(ValidationOnlineTest, LocalCheckWhenOnlineIsOff)
{
    // With DoSandre off the local check runs directly and its verdict message is the only one.
    globals().DoSandre = false;
    EXPECT_TRUE(check());
    EXPECT_TRUE(wait.local);
    EXPECT_EQ(prompts.messages(), QStringList{kConforme});
    EXPECT_TRUE(server->requests().isEmpty());
}

// A file that fails the local check, forced or not.
TEST_F(ValidationOnlineTest, Forcing)
{
    globals().DoSandre = false;
    // invalid.xml fails the local schema check, so every case reaches the forcing decision.
    xmlPath = exchangeFile(QStringLiteral("invalid.xml"));
    struct Case {
        const char* what;
        bool forcedIn;
        std::optional<QString> ini; // DEBUG/IMPORT
        bool verbose;
        bool answer;                // to "Forcer l'importation ?"
        bool result;
        bool forcedOut;
        bool asked;
    };
    // The question is asked only when the caller allows forcing, DEBUG/IMPORT is exactly "TRUE"
    // and the run is verbose; silent with "TRUE" forces without asking. forced comes back false
    // only after a No and otherwise keeps the caller's value.
    const Case cases[] = {
        {"forced, answered Yes", true, QStringLiteral("TRUE"), true, true, true, true, true},
        {"forced, answered No", true, QStringLiteral("TRUE"), true, false, false, false, true},
        {"forced, silent", true, QStringLiteral("TRUE"), false, false, true, true, false},
        {"\"true\" in lower case", true, QStringLiteral("true"), true, true, false, true, false},
        {"no key", true, std::nullopt, true, true, false, true, false},
        {"not allowed by the caller", false, QStringLiteral("TRUE"), true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(globals()._Ini);
        // The key is rewritten or deleted on every case, so no case inherits the previous one's
        // setting.
        if (c.ini)
            ini.writeString(QStringLiteral("DEBUG"), QStringLiteral("IMPORT"), *c.ini);
        else
            ini.deleteKey(QStringLiteral("DEBUG"), QStringLiteral("IMPORT"));
        prompts.clear();
        prompts.replyConfirm(c.answer);
        errors.clear();
        wait = RecordedWait{};
        bool forced = c.forcedIn;
        EXPECT_EQ(check(c.verbose, forced), c.result);
        EXPECT_EQ(forced, c.forcedOut);
        EXPECT_EQ(prompts.questions(), c.asked ? QStringList{QStringLiteral("Forcer l'importation ?")} : QStringList());
        // The wait window is brought to the front exactly when the question is asked.
        EXPECT_EQ(wait.broughtToFront, c.asked);
        // A verbose run shows the local check's error window once, whatever is decided about
        // forcing.
        EXPECT_EQ(errors.size(), c.verbose ? 1 : 0) << "the local check's error window";
    }
}

// Through the proxy of http_proxy the request carries the absolute address;
// a host of no_proxy is reached directly.
TEST_F(ValidationOnlineTest, ProxyOfTheEnvironment)
{
    {
        // The proxy is the fake server itself, and the parser and link host is an .invalid name,
        // so only the proxy can reach them; both requests must carry absolute addresses.
        EnvironmentScope proxy("http_proxy", server->url(QString()).toUtf8());
        EnvironmentScope none("no_proxy", std::nullopt);
        setParser(QStringLiteral("http://parseur.invalid/PS/parseurSANDRE"));
        {
            std::lock_guard<std::mutex> lock(mutex);
            script.base = QStringLiteral("http://parseur.invalid");
        }
        EXPECT_TRUE(check());
        const QList<FakeHttpServer::Request> requests = server->requests();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].target, QByteArray("http://parseur.invalid/PS/parseurSANDRE"));
        EXPECT_EQ(requests[1].target, QByteArray("http://parseur.invalid/ack"));
    }
    {
        testsupport::LoopbackListener elsewhere;
        EnvironmentScope proxy("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(elsewhere.port()));
        EnvironmentScope none("no_proxy", QByteArray("127.0.0.1"));
        setParser(server->url(QStringLiteral("/PS/parseurSANDRE")));
        {
            std::lock_guard<std::mutex> lock(mutex);
            script.base = server->url(QString());
        }
        EXPECT_TRUE(check());
        EXPECT_EQ(elsewhere.connections(), 0);
        EXPECT_EQ(server->requests().last().target, QByteArray("/ack"));
    }
}

// What cannot be sent or read ends the call with the failure, the wait
// window released, without verdict nor local check.
TEST_F(ValidationOnlineTest, FailuresGoToTheCaller)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The token's links now point at a port with nothing listening, so the POST succeeds but
        // reading the acknowledgement throws NetError.
        script.base = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedLoopbackPort());
    }
    EXPECT_THROW(check(), net::NetError) << "acknowledgement unreachable";
    {
        std::lock_guard<std::mutex> lock(mutex);
        script.base = server->url(QString());
        // The links work again, but every acknowledgement is not XML, so reading it throws
        // XmlError.
        script.ackBody = "pas du XML";
    }
    EXPECT_THROW(check(), xml::XmlError) << "acknowledgement not XML";
    // The file to send is missing, so the call throws before any request: the server's request
    // count must not change.
    const int before = int(server->requests().size());
    zipPath = dir.filePath(QStringLiteral("absent.zip"));
    EXPECT_THROW(check(), net::NetError) << "the file to send cannot be read";
    EXPECT_EQ(server->requests().size(), before);
    // Three calls opened three windows and released all three, despite the exceptions.
    EXPECT_EQ(wait.windows, 3);
    EXPECT_EQ(wait.released, 3);
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// An archive imported as the program checks it: the check's messages and
// its rule report name the archive chosen, not the copy checked.
TEST_F(ValidationOnlineTest, TheCheckOfAnImportedArchiveNamesTheArchiveChosen)
{
    // The chosen archive has a name with a space, and that exact name must appear in the check's
    // messages instead of the name of the copy checked.
    const QString chosen = dir.filePath(QStringLiteral("Bilan 2023.zip"));
    {
        zip::ZipWriter archive(chosen);
        archive.addFile(QStringLiteral("Bilan 2023.xml"), xmlPath);
        archive.commit();
    }
    // The import's check hook is pointed at TestXMLFile with the name to show and the scenario
    // version read from the file; the scope guard clears the hook on any exit, ASSERT returns
    // included.
    importFileCheck() = [](const QString& zip, const QString& xml, const QString& shown, bool verbose, bool& forced) {
        return TestXMLFile(zip, xml, QStringLiteral("FCT_ASSAIN"), GetXmlScenario(xml, QStringLiteral("FCT_ASSAIN")), verbose,
                           forced, shown);
    };
    const auto noCheck = qScopeGuard([] { importFileCheck() = nullptr; });
    const struct {
        const char* what;
        bool online;
        QString state;   // the service's verdict
        QString xsl1;    // the local check's first sheet
        QString message; // the check's own message, first said
        bool imported;
    } cases[] = {
        {"online, conforming", true, QStringLiteral("1"), QStringLiteral("silent.xsl"),
         QStringLiteral("Le fichier Bilan 2023.zip est conforme."), true},
        {"online, not conforming", true, QStringLiteral("2"), QStringLiteral("silent.xsl"),
         QStringLiteral("Le fichier Bilan 2023.zip n'est pas conforme."), false},
        {"online, error", true, QStringLiteral("4"), QStringLiteral("silent.xsl"),
         QStringLiteral("Une erreur s'est produite pendant le contrôle du fichier Bilan 2023.zip."), false},
        {"local, conforming", false, QString(), QStringLiteral("silent.xsl"),
         QStringLiteral("Le fichier Bilan 2023.zip est conforme."), true},
        {"local, rule report", false, QString(), QStringLiteral("nonblocking.xsl"), QString(), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Online or local per case; the script's state matters only online and the first sheet
        // only locally.
        globals().DoSandre = k.online;
        {
            std::lock_guard<std::mutex> lock(mutex);
            script.states = {k.state};
        }
        putControls(QStringLiteral("FCT_ASSAIN"), QStringLiteral("fct_assain.xsd"), k.xsl1, QStringLiteral("silent.xsl"));
        prompts.clear();
        reports.clear();
        ImportFilesContext context;
        context.journals = dir.filePath(QStringLiteral("journaux"));
        QDir().mkpath(context.journals);
        int imported = 0;
        // Counts the files handed to the importer; it accepts every one.
        context.importer = [&](const QString&, const QString&, const QString&) {
            ++imported;
            return ImportedFile{true, {}};
        };
        importFile(context, chosen);
        EXPECT_EQ(imported, k.imported ? 1 : 0);
        const QStringList messages = prompts.messages();
        // Refused: the run's end follows, naming the archive too.
        ASSERT_EQ(messages.size(), (k.message.isEmpty() ? 0 : 1) + (k.imported ? 0 : 1))
            << messages.join(QLatin1Char('\n')).toStdString();
        if (!k.message.isEmpty()) {
            EXPECT_EQ(messages.first(), k.message);
        }
        if (!k.imported) {
            EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Le fichier %1 n'a pas été importé : ")
                                                       .arg(QDir::toNativeSeparators(chosen))))
                << messages.last().toStdString();
        }
        // With no message of its own, the local check ended on a report, which must name the
        // archive by its bare file name.
        if (k.message.isEmpty()) {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports.first().file, QStringLiteral("Bilan 2023.zip"));
        } else {
            EXPECT_TRUE(reports.isEmpty());
        }
    }
}

// The export checks the document it wrote when every exported file is to be
// checked: online, or locally when the service cannot be reached.
TEST_F(ValidationOnlineTest, TheExportChecksItsDocument)
{
    loadGoldenFixture();
    globals().DoTestExp = true;
    installExportFileCheck();
    // Installs the export fixture schema under the name the check looks for in the XSD folder.
    putControl(xsdFolder, QStringLiteral("sandre_sc_fct_assain_court.xsd"), QStringLiteral("fct_assain_export.xsd"));

    ExportResult exported = runExport(c(), goldenRequest(4));
    ASSERT_EQ(exported.documents.size(), 1);
    const QString name = QFileInfo(exported.documents.first().xml).fileName();
    // The export's end message comes first, then the check's verdict for the written file.
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("Exportation correctement terminée."),
                                               QStringLiteral("Le fichier %1 est conforme.").arg(name)}));
    EXPECT_TRUE(launcher.opened.contains(server->url(QStringLiteral("/cert"))));
    const auto parts = testsupport::formParts(server->requests().first());
    ASSERT_FALSE(parts.isEmpty());
    // The first field posted is the zip the export wrote, byte for byte.
    EXPECT_EQ(parts.first().data, readBytes(exported.documents.first().zip));

    // The service port is closed now, and the local-check question is answered yes, so the same
    // export is checked locally.
    setParser(QStringLiteral("http://127.0.0.1:%1/PS/parseurSANDRE").arg(testsupport::closedLoopbackPort()));
    prompts.clear();
    prompts.replyConfirm(true);
    launcher.opened.clear();
    exported = runExport(c(), goldenRequest(4));
    const QStringList messages = prompts.messages();
    // The export's end, the connection failure and the local verdict, in that order.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Erreur WebService Connexion impossible"))) << messages[1].toStdString();
    EXPECT_EQ(messages[2], QStringLiteral("Le fichier %1 est conforme.").arg(name)) << "checked locally";
    EXPECT_EQ(prompts.questions(), QStringList{kUnreachable});
    // Cleared so later exports in this process are not checked.
    exportFileCheck() = nullptr;
}

// A file import on a workstation without network and without the control
// files: the service cannot be reached, the local check finds no control
// files; nothing is imported and the run ends by saying so, with the
// reason and the folder looked in, in the window and in the file's import
// log. Declining the local check is said the same way.
TEST_F(ValidationOnlineTest, AFileWhoseCheckCannotRunEndsWithTheReasonAndAJournalLine)
{
    setParser(QStringLiteral("http://127.0.0.1:%1/PS/parseurSANDRE").arg(testsupport::closedLoopbackPort()));
    // All three control files are left absent, so the local check lists all of them in the order
    // given below.
    putControls(QStringLiteral("FCT_ASSAIN"), QString(), QString(), QString());
    importFileCheck() = [](const QString& zip, const QString& xml, const QString& shown, bool verbose, bool& forced) {
        return TestXMLFile(zip, xml, QStringLiteral("FCT_ASSAIN"), GetXmlScenario(xml, QStringLiteral("FCT_ASSAIN")), verbose,
                           forced, shown);
    };
    const QString journals = dir.filePath(QStringLiteral("journaux"));
    QDir().mkpath(journals);
    // Must match the log the import writes for this file, with context.day set below in the name.
    const QString log = journals + QStringLiteral("/Import_CONFORME_20250207.log");
    const QString folder = QDir::toNativeSeparators(QFileInfo(xsdFolder).absoluteFilePath());
    const QString missing = QStringLiteral("sandre_sc_fct_assain_court.xsd, regles_fct_assain.xsl, regles_referentiel.xsl");

    // The local check is first accepted and then declined; the second run writes to the same day's
    // log.
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local check asked" : "local check declined");
        prompts.clear();
        prompts.replyConfirm(local);
        ImportFilesContext context;
        context.journals = journals;
        context.day = QDate(2025, 2, 7);
        int imported = 0;
        context.importer = [&](const QString&, const QString&, const QString&) {
            ++imported;
            return ImportedFile{true, {}};
        };
        importFile(context, xmlPath);
        EXPECT_EQ(imported, 0);

        const QStringList messages = prompts.messages();
        // With the local check: the connection failure, the missing controls warning, then the
        // end; declined: only the failure and the end.
        ASSERT_EQ(messages.size(), local ? 3 : 2) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Erreur WebService Connexion impossible")))
            << messages.first().toStdString();
        // The online failure without its prefix is reused inside the refusal reason, e.g.
        // "Connexion impossible…".
        const QString online = messages.first().mid(QStringLiteral("Erreur WebService ").size());
        if (local) {
            EXPECT_EQ(messages[1], QStringLiteral("Les fichiers de contrôle des XSD ou XSL sont absents du dossier %1 !\n"
                                                  "Fichiers manquants : %2.")
                                       .arg(folder, missing));
        }
        // The reason combines the online failure with either the missing controls, folder and
        // files or the declined local check.
        const QString reason =
            local ? QStringLiteral("le contrôle en ligne n'a pas abouti (%1) et les fichiers de contrôle sont absents du "
                                   "dossier %2 (%3)")
                        .arg(online, folder, missing)
                  : QStringLiteral("le contrôle en ligne n'a pas abouti (%1) et le contrôle local n'a pas été fait").arg(online);
        EXPECT_EQ(messages.last(), QStringLiteral("Le fichier %1 n'a pas été importé : %2.\nLe motif est écrit dans le "
                                                  "journal d'importation %3.")
                                       .arg(QDir::toNativeSeparators(xmlPath), reason, QDir::toNativeSeparators(log)));
        // The log holds the same reason after "Fichier non importé : ".
        const QStringList lines = readTextFile(log).lines;
        EXPECT_TRUE(lines.contains(QStringLiteral("Fichier non importé : %1.").arg(reason))) << lines.join(QLatin1Char('\n')).toStdString();
    }
    // The second run added its lines to the day's log of the file.
    const QStringList lines = readTextFile(log).lines;
    // One refusal line per run, so the second run added to the log rather than replacing it.
    EXPECT_EQ(lines.filter(QStringLiteral("Fichier non importé : ")).size(), 2);
    // Cleared so later imports run without this check hook.
    importFileCheck() = nullptr;
}
