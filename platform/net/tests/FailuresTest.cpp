// The French texts of failed HTTP calls: each common failure of libcurl and
// each HTTP error status in French words, the technical detail after them.

#include "platform/net/Failures.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

using namespace quendal::net;

// Each row pairs a libcurl code and the text libcurl gave for it with the whole French sentence
// expected: only the host is quoted in « », and the detail follows in parentheses before the final
// period.
TEST(FailuresTest, TransferFailuresInFrenchWithTheDetailAfter)
{
    // Only the host of this address, "sandre.example.org", appears in the expected texts; the
    // scheme and the path are dropped.
    const QString url = QStringLiteral("https://sandre.example.org/PS/parseurSANDRE");
    struct Case {
        CURLcode code;
        // The text libcurl put in its error buffer; an empty or blank one makes the expected
        // sentence fall back on libcurl's wording of the code.
        const char* detail;
        // The whole sentence transferFailure must return, compared exactly, accents and quotes
        // included.
        const char* said;
    };
    // Codes are grouped under shared sentences: both certificate codes read "n'a pas pu être
    // vérifié" and both RECV_ERROR and GOT_NOTHING read "a été interrompue", so a change in that
    // grouping fails a row here. The blank detail in the last row is two spaces, and it is treated
    // like the empty one above it.
    const Case cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: sandre.example.org",
         "Le serveur « sandre.example.org » est introuvable (Could not resolve host: sandre.example.org)."},
        {CURLE_COULDNT_RESOLVE_PROXY, "Could not resolve proxy: proxy.local",
         "Le proxy de « sandre.example.org » est introuvable (Could not resolve proxy: proxy.local)."},
        {CURLE_COULDNT_CONNECT, "Failed to connect to sandre.example.org port 443 after 3 ms: Couldn't connect to server",
         "Connexion impossible au serveur « sandre.example.org » (Failed to connect to sandre.example.org port 443 "
         "after 3 ms: Couldn't connect to server)."},
        {CURLE_OPERATION_TIMEDOUT, "Operation timed out after 120001 milliseconds with 0 bytes received",
         "Le serveur « sandre.example.org » n'a pas répondu dans les délais (Operation timed out after 120001 "
         "milliseconds with 0 bytes received)."},
        {CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem: unable to get local issuer certificate",
         "Le certificat du serveur « sandre.example.org » n'a pas pu être vérifié (SSL certificate problem: unable to "
         "get local issuer certificate)."},
        {CURLE_SSL_CACERT_BADFILE, "error setting certificate file: /etc/ssl/none.pem",
         "Le certificat du serveur « sandre.example.org » n'a pas pu être vérifié (error setting certificate file: "
         "/etc/ssl/none.pem)."},
        {CURLE_SSL_CONNECT_ERROR, "OpenSSL/3.0.19: error:0A00010B:SSL routines::wrong version number",
         "Connexion sécurisée impossible avec « sandre.example.org » (OpenSSL/3.0.19: error:0A00010B:SSL "
         "routines::wrong version number)."},
        {CURLE_RECV_ERROR, "Recv failure: Connection reset by peer",
         "La connexion avec le serveur « sandre.example.org » a été interrompue (Recv failure: Connection reset by "
         "peer)."},
        {CURLE_GOT_NOTHING, "Empty reply from server",
         "La connexion avec le serveur « sandre.example.org » a été interrompue (Empty reply from server)."},
        {CURLE_TOO_MANY_REDIRECTS, "Maximum (5) redirects followed",
         "Le serveur « sandre.example.org » renvoie vers trop d'adresses successives (Maximum (5) redirects "
         "followed)."},
        {CURLE_WEIRD_SERVER_REPLY, "Unsupported HTTP version in response",
         "La réponse du serveur « sandre.example.org » est illisible (Unsupported HTTP version in response)."},
        // Any other failure: the exchange failed, in libcurl's words.
        {CURLE_OUT_OF_MEMORY, "", "L'échange avec « sandre.example.org » a échoué (Out of memory)."},
        // Without libcurl's own text, its text of the code stands in.
        {CURLE_COULDNT_CONNECT, "  ", "Connexion impossible au serveur « sandre.example.org » (Couldn't connect to server)."},
    };
    // Streaming c.code into the failure message tells which row failed, since several rows share a
    // sentence.
    for (const Case& c : cases)
        EXPECT_EQ(transferFailure(int(c.code), url, QString::fromUtf8(c.detail)), QString::fromUtf8(c.said)) << c.code;

    // An address that is no http or https address is named whole.
    EXPECT_EQ(transferFailure(int(CURLE_UNSUPPORTED_PROTOCOL), QStringLiteral("file:///etc/hostname"),
                              QStringLiteral("Protocol \"file\" not supported or disabled in libcurl")),
              QStringLiteral("L'adresse « file:///etc/hostname » n'est pas une adresse http ou https valide (Protocol "
                             "\"file\" not supported or disabled in libcurl)."));
}

// Every status is framed the same way, "Le serveur « host » a répondu par une erreur : meaning
// (status line).", and only the French meaning and the line in parentheses change from row to row.
TEST(FailuresTest, HttpErrorStatusesInFrenchWithTheStatusLineAfter)
{
    const QString url = QStringLiteral("http://127.0.0.1:8080/PS/parseurSANDRE");
    struct Case {
        int status;
        // The status line as the server sent it, repeated as is inside the parentheses.
        const char* line;
        // The French words expected between the colon and the parenthesis.
        const char* meaning;
    };
    // Statuses without words of their own fall back on their class: 418 gets "demande refusée"
    // like other 4xx, and 599 gets "erreur du serveur" like other 5xx. 401 and 403 share "accès
    // refusé", and "HTTP/2 503", which has no reason phrase, is still quoted as it came.
    const Case cases[] = {
        {400, "HTTP/1.1 400 Bad Request", "demande incorrecte"},
        {401, "HTTP/1.1 401 Unauthorized", "accès refusé"},
        {403, "HTTP/1.1 403 Forbidden", "accès refusé"},
        {404, "HTTP/1.1 404 Not Found", "adresse introuvable sur le serveur"},
        {407, "HTTP/1.1 407 Proxy Authentication Required", "le proxy demande une identification"},
        {413, "HTTP/1.1 413 Payload Too Large", "fichier envoyé trop volumineux"},
        {418, "HTTP/1.1 418 I'm a teapot", "demande refusée"},
        {500, "HTTP/1.1 500 Internal Server Error", "erreur interne du serveur"},
        {502, "HTTP/1.1 502 Bad Gateway", "erreur de la passerelle"},
        {503, "HTTP/2 503", "service momentanément indisponible"},
        {504, "HTTP/1.1 504 Gateway Timeout", "délai d'attente dépassé"},
        {599, "HTTP/1.1 599 Whatever", "erreur du serveur"},
    };
    // The status line is read as Latin-1 and the meaning as UTF-8 because only the meaning holds
    // accented letters; arg() fills both into the frame, so a row can differ only in these two
    // parts.
    for (const Case& c : cases)
        EXPECT_EQ(statusFailure(url, c.status, QString::fromLatin1(c.line)),
                  QStringLiteral("Le serveur « 127.0.0.1 » a répondu par une erreur : %1 (%2).")
                      .arg(QString::fromUtf8(c.meaning), QString::fromLatin1(c.line)))
            << c.status;
    // No status line read: the status alone.
    EXPECT_EQ(statusFailure(url, 502, QString()),
              QStringLiteral("Le serveur « 127.0.0.1 » a répondu par une erreur : erreur de la passerelle (HTTP 502)."));
}
