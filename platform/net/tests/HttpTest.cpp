// HTTP over libcurl against a server on the loopback interface: answers,
// multipart forms, failures, time-outs, cancels, the proxy of the
// environment, and the calling thread's events served during a call.

#include "platform/net/Http.h"

#include "platform/testsupport/EnvironmentScope.h"
#include "platform/testsupport/FakeHttpServer.h"
#include "platform/testsupport/LoopbackListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace quendal;
using namespace quendal::net;
using testsupport::EnvironmentScope;
using testsupport::FakeHttpServer;

namespace {

// No proxy in the environment of a test unless it sets one.
struct NoProxy {
    // Only the lower-case names are cleared here; ProxyOfTheEnvironment sets HTTP_PROXY and
    // ALL_PROXY itself and expects them to have no effect on http addresses.
    EnvironmentScope http{"http_proxy", std::nullopt};
    EnvironmentScope https{"https_proxy", std::nullopt};
    EnvironmentScope no{"no_proxy", std::nullopt};
};

// Builds a reply that defaults to 200 OK; handlers change delayMs or headers on the returned copy
// before handing it back.
FakeHttpServer::Reply answer(const QByteArray& body, int status = 200, const QByteArray& reason = "OK")
{
    FakeHttpServer::Reply r;
    r.status = status;
    r.reason = reason;
    r.body = body;
    return r;
}

} // namespace

TEST(HttpTest, GetReadsTheAnswer)
{
    NoProxy noProxy;
    // The handler echoes the request target inside the body, so the check shows that the path and
    // the query reached the server unchanged.
    FakeHttpServer server([](const FakeHttpServer::Request& r) { return answer("<ACQ>" + r.target + "</ACQ>"); });
    const Response r = get(server.url(QStringLiteral("/ack?id=7")));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, QByteArray("<ACQ>/ack?id=7</ACQ>"));
    EXPECT_EQ(r.contentType, QStringLiteral("text/xml; charset=UTF-8"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, QByteArray("GET"));
}

TEST(HttpTest, PostSendsTheFormPartsInOrder)
{
    NoProxy noProxy;
    QTemporaryDir dir;
    // The space and the é in the file name check that the part's filename is sent as UTF-8
    // (compared further down).
    const QString zip = dir.filePath(QStringLiteral("export é.zip"));
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content holds a NUL byte, a CRLF and a "--" sequence, bytes that a body read as a C
        // string or confused with a multipart boundary would break.
        f.write(QByteArray("PK\x03\x04\x00\r\n--binary", 18));
    }
    FakeHttpServer server([](const FakeHttpServer::Request&) { return answer("<token/>"); });
    Form form;
    form.addFile(QStringLiteral("XML"), zip, QStringLiteral("application/zip"));
    // An empty text part must still be sent as its own part, with empty data and no filename.
    form.addText(QStringLiteral("XSD"), QString());
    form.addText(QStringLiteral("nom"), QStringLiteral("Régie d'assainissement"));
    EXPECT_EQ(post(server.url(QStringLiteral("/PS/parseur")), form).body, QByteArray("<token/>"));

    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpServer::Request request = server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/PS/parseur"));
    // The boundary is generated, so only the prefix of the header can be checked.
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // libcurl can add "Expect: 100-continue" to a POST; an empty header means the request was sent
    // without making the server answer an interim 100 first.
    EXPECT_TRUE(request.header("Expect").isEmpty());
    const QList<testsupport::FormPart> parts = testsupport::formParts(request);
    // The parts must arrive in the order they were added: XML, XSD, nom.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].name, QByteArray("XML"));
    EXPECT_EQ(parts[0].fileName, QStringLiteral("export é.zip").toUtf8());
    EXPECT_EQ(parts[0].contentType, QByteArray("application/zip"));
    EXPECT_EQ(parts[0].data, QByteArray("PK\x03\x04\x00\r\n--binary", 18));
    EXPECT_EQ(parts[1].name, QByteArray("XSD"));
    EXPECT_TRUE(parts[1].data.isEmpty());
    EXPECT_TRUE(parts[1].fileName.isEmpty());
    EXPECT_EQ(parts[2].data, QStringLiteral("Régie d'assainissement").toUtf8());
}

// addFile reads the file when it is called, not when the form is posted, so an unreadable path
// throws at once and no half-added part is left behind.
TEST(HttpTest, AFileThatCannotBeReadStopsTheForm)
{
    Form form;
    EXPECT_THROW(form.addFile(QStringLiteral("XML"), QStringLiteral("/nonexistent/x.zip"), QStringLiteral("application/zip")),
                 NetError);
    EXPECT_TRUE(form.parts().isEmpty());
}

// Each case must throw a NetError that is not a cancel, whose message contains the expected
// fragment, and it must do so within 2500 ms.
TEST(HttpTest, Failures)
{
    NoProxy noProxy;
    FakeHttpServer server([](const FakeHttpServer::Request& r) {
        if (r.target == "/500")
            return answer("boom", 500, "Internal Server Error");
        if (r.target == "/slow") {
            FakeHttpServer::Reply slow = answer("late");
            // The 3000 ms delay is longer than both the 300 ms transfer time-out of `quick` and
            // the 2500 ms bound, so a time-out that did not fire fails the test.
            slow.delayMs = 3000;
            return slow;
        }
        // 4096 bytes against the 1000-byte limit of `small`; the expected message names that limit
        // ("dépasse 1000 octets").
        if (r.target == "/big")
            return answer(QByteArray(4096, 'x'));
        return answer("ok");
    });
    struct Case {
        const char* what;
        QString url;
        CallOptions options;
        const char* said;
    };
    // Serves as the server that hangs up at once in both the TLS case and the plain case.
    testsupport::LoopbackListener hangUp;
    CallOptions quick;
    quick.transferTimeoutMs = 300;
    CallOptions small;
    small.maxAnswerBytes = 1000;
    // `said` is matched as a substring, so only the stable part of each message is checked and the
    // system-dependent detail in parentheses is left out; an empty address counts as not being an
    // http address.
    const Case cases[] = {
        {"HTTP error status", server.url(QStringLiteral("/500")), {},
         "a répondu par une erreur : erreur interne du serveur (HTTP/1.1 500 Internal Server Error)."},
        {"nothing listens", QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::closedLoopbackPort()), {}, "Connexion impossible"},
        {"TLS with a server that hangs up at once", QStringLiteral("https://127.0.0.1:%1/x").arg(hangUp.port()), {},
         "Connexion sécurisée impossible avec « 127.0.0.1 » ("},
        {"a server that hangs up at once", QStringLiteral("http://127.0.0.1:%1/x").arg(hangUp.port()), {},
         "La connexion avec le serveur « 127.0.0.1 » a été interrompue ("},
        {"a file address", QStringLiteral("file:///etc/hostname"), {}, "n'est pas une adresse http"},
        {"no address", QString(), {}, "n'est pas une adresse http"},
        {"answer too big", server.url(QStringLiteral("/big")), small, "dépasse 1000 octets"},
        // Last: the server goes on waiting after the client gave up.
        {"transfer too long", server.url(QStringLiteral("/slow")), quick, "dans les délais"},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        try {
            get(c.url, c.options);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const NetError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.said))) << c.what << ": " << e.message().toStdString();
            EXPECT_FALSE(e.cancelled()) << c.what;
        }
        // The 2500 ms bound also holds for the time-out case: 300 ms to give up, well under the
        // server's 3000 ms delay.
        EXPECT_LT(clock.elapsed(), 2500) << c.what;
    }
}

// cancelRequested is polled while the call waits. The lambda returns false on calls one to five
// and true on the sixth, so the call is dropped while the server still holds its reply for 5000
// ms. It must throw a NetError whose cancelled() is true, within 2000 ms.
TEST(HttpTest, ACallIsAbandonedWhenTheCallerAsks)
{
    NoProxy noProxy;
    FakeHttpServer server([](const FakeHttpServer::Request&) {
        FakeHttpServer::Reply slow = answer("late");
        slow.delayMs = 5000;
        return slow;
    });
    QElapsedTimer clock;
    clock.start();
    CallOptions options;
    int asked = 0;
    options.cancelRequested = [&] { return ++asked > 5; };
    try {
        get(server.url(QStringLiteral("/")), options);
        ADD_FAILURE() << "no failure";
    } catch (const NetError& e) {
        EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(HttpTest, ProxyOfTheEnvironment)
{
    NoProxy noProxy;
    FakeHttpServer proxy([](const FakeHttpServer::Request& r) { return answer("via " + r.target); });
    FakeHttpServer origin([](const FakeHttpServer::Request& r) { return answer("direct " + r.target); });
    // An empty path gives the server's base address, which is used as the proxy address.
    const QByteArray proxyUrl = proxy.url(QString()).toUtf8();
    {
        EnvironmentScope http("http_proxy", proxyUrl);
        // Through a proxy, the request line carries the absolute address, so the proxy echoes the
        // whole URL. A .invalid host never resolves, so only the proxy could have answered.
        EXPECT_EQ(get(QStringLiteral("http://parser.invalid/PS/parseurSANDRE")).body,
                  QByteArray("via http://parser.invalid/PS/parseurSANDRE"))
            << "the absolute address goes to the proxy";
        EnvironmentScope no("no_proxy", QByteArray("example.org, 127.0.0.1"));
        EXPECT_EQ(get(origin.url(QStringLiteral("/a"))).body, QByteArray("direct /a"));
    }
    {
        // Upper-case HTTP_PROXY, ALL_PROXY and https_proxy all point at the proxy, yet the http
        // address must still be reached directly.
        EnvironmentScope upper("HTTP_PROXY", proxyUrl);
        EnvironmentScope all("ALL_PROXY", proxyUrl);
        EnvironmentScope https("https_proxy", proxyUrl);
        EXPECT_EQ(get(origin.url(QStringLiteral("/b"))).body, QByteArray("direct /b"))
            << "only http_proxy serves http addresses";
    }
}

// An empty expected proxy means the address is reached directly.
TEST(HttpTest, ProxyForAnAddress)
{
    NoProxy noProxy;
    struct Case {
        std::optional<QByteArray> http, https, no;
        QString url;
        QString proxy;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("http://a.fr/x"), QString()},
        {"proxy:8080", std::nullopt, std::nullopt, QStringLiteral("http://a.fr/x"), QStringLiteral("proxy:8080")},
        {"proxy:8080", std::nullopt, std::nullopt, QStringLiteral("https://a.fr/x"), QString()},
        {std::nullopt, "http://sp:3128", std::nullopt, QStringLiteral("https://a.fr/x"), QStringLiteral("http://sp:3128")},
        {"proxy:8080", std::nullopt, "a.fr", QStringLiteral("http://www.a.fr/x"), QString()},
        {"proxy:8080", std::nullopt, ".a.fr", QStringLiteral("http://a.fr/x"), QString()},
        {"proxy:8080", std::nullopt, "b.fr,*", QStringLiteral("http://a.fr/x"), QString()},
        {"proxy:8080", std::nullopt, "aa.fr", QStringLiteral("http://a.fr/x"), QStringLiteral("proxy:8080")},
        {"http://", std::nullopt, std::nullopt, QStringLiteral("http://a.fr/x"), QString()},
        {"proxy:8080", std::nullopt, std::nullopt, QStringLiteral("ftp://a.fr/x"), QString()},
    };
    for (const Case& c : cases) {
        EnvironmentScope http("http_proxy", c.http);
        EnvironmentScope https("https_proxy", c.https);
        EnvironmentScope no("no_proxy", c.no);
        // value_or("-") prints a dash when http_proxy is unset in that row.
        EXPECT_EQ(proxyFor(c.url), c.proxy) << c.url.toStdString() << " " << c.http.value_or("-").constData();
    }
}

TEST(HttpTest, TheCallingThreadKeepsServingItsEvents)
{
    NoProxy noProxy;
    int argc = 1;
    char name[] = "platform_net_tests";
    char* argv[] = {name, nullptr};
    // The application object gives the thread an event loop for the QTimer; it is local, so it is
    // destroyed when the test ends.
    QCoreApplication app(argc, argv);
    FakeHttpServer server([](const FakeHttpServer::Request&) {
        FakeHttpServer::Reply slow = answer("late");
        slow.delayMs = 400;
        return slow;
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms timer during a reply delayed by 400 ms has room for about 20 ticks; requiring at
    // least 5 shows that get() dispatches the thread's events while it waits instead of blocking.
    timer.start(20);
    EXPECT_EQ(get(server.url(QStringLiteral("/"))).body, QByteArray("late"));
    EXPECT_GE(ticks, 5) << "the timer ran while the call waited";
}

// A call made over https follows a redirection to https, never one to http:
// the form (a file, an identifier) would go in clear. A call made over http
// is redirected as before.
TEST(HttpTest, AnHttpsCallIsNeverRedirectedToHttp)
{
    NoProxy noProxy;
    FakeHttpServer plain([](const FakeHttpServer::Request& r) { return answer("en clair " + r.target); });
    // secure's handler captures this string by reference, so it is declared before that server and
    // outlives it.
    const QString plainTarget = plain.url(QStringLiteral("/depot"));
    FakeHttpServer secure(
        [&plainTarget](const FakeHttpServer::Request& r) {
            if (r.target == "/vers-http" || r.target == "/vers-https") {
                // 307 keeps the method and the body, so a followed redirect would resend a POST's
                // form to the target.
                FakeHttpServer::Reply moved = answer({}, 307, "Temporary Redirect");
                // Either an absolute http address on the plain server or the relative "/depot" on
                // the same https server.
                moved.headers.append({"Location", r.target == "/vers-http" ? plainTarget.toUtf8() : QByteArray("/depot")});
                return moved;
            }
            return answer("chiffré " + r.target);
        },
        FakeHttpServer::Tls{});
    CallOptions trusting;
    // Names the test server's certificate as the authority to trust; the final check shows the
    // call fails without it.
    trusting.certificateAuthorities = secure.certificateFile();
    Form form;
    form.addText(QStringLiteral("SIRET"), QStringLiteral("12345678900011"));

    struct Case {
        const char* what;
        QString url;
        const char* body; // nullptr: refused
    };
    const Case cases[] = {
        {"https to http", secure.url(QStringLiteral("/vers-http")), nullptr},
        {"https to https", secure.url(QStringLiteral("/vers-https")), "chiffré /depot"},
        {"http to http", plain.url(QStringLiteral("/direct")), "en clair /direct"},
    };
    for (const Case& c : cases) {
        // Each case is run both as a GET and as a POST carrying the form.
        for (const bool posting : {false, true}) {
            // Counted before the call, so a refused redirect can be shown to have added no request
            // on the plain server.
            const int plainBefore = int(plain.requests().size());
            try {
                const Response r = posting ? post(c.url, form, trusting) : get(c.url, trusting);
                // A call that succeeds must belong to a case with an expected body.
                EXPECT_NE(c.body, nullptr) << c.what << ": followed to " << r.body.constData();
                if (c.body) {
                    EXPECT_EQ(r.body, QByteArray(c.body)) << c.what;
                }
            } catch (const NetError& e) {
                EXPECT_EQ(c.body, nullptr) << c.what << ": " << e.message().toStdString();
                // The refusal names the host and the plain address that the redirect pointed to.
                EXPECT_EQ(e.message(), QStringLiteral("Le serveur « 127.0.0.1 » renvoie vers une adresse non sécurisée (%1) : "
                                                      "l'échange est refusé.")
                                           .arg(plainTarget))
                    << c.what;
            }
            if (!c.body) {
                // Nothing, not even the headers, reached the server in clear.
                EXPECT_EQ(plain.requests().size(), plainBefore) << c.what;
            }
        }
    }
    // The test server's certificate is not trusted without being named.
    EXPECT_THROW(get(secure.url(QStringLiteral("/depot"))), NetError);
}
