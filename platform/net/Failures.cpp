/*
 * Builds the French messages of failed HTTP calls. transferFailure sorts libcurl codes into a few
 * sentences naming the server, then adds in parentheses the caller's error text or libcurl's own
 * text of the code. statusFailure does the same for HTTP statuses: statusMeaning sorts the status,
 * and the server's status line, or "HTTP n" when there is none, follows in parentheses. hostOf
 * gives both functions the host instead of the full address.
 */
#include "platform/net/Failures.h"

#include <QUrl>

#include <curl/curl.h>

namespace quendal::net {

namespace {

// What an HTTP status of 400 or more means for the user.
QString statusMeaning(int status)
{
    // Statuses known one by one get their own words, and grouped codes such as 401/403 or 429/503
    // share a message.
    switch (status) {
    case 400:
        return QStringLiteral("demande incorrecte");
    case 401:
    case 403:
        return QStringLiteral("accès refusé");
    case 404:
    case 410:
        return QStringLiteral("adresse introuvable sur le serveur");
    case 407:
        return QStringLiteral("le proxy demande une identification");
    case 408:
    case 504:
        return QStringLiteral("délai d'attente dépassé");
    case 413:
        return QStringLiteral("fichier envoyé trop volumineux");
    case 429:
    case 503:
        return QStringLiteral("service momentanément indisponible");
    case 500:
        return QStringLiteral("erreur interne du serveur");
    case 502:
        return QStringLiteral("erreur de la passerelle");
    default:
        // Other statuses fall by class: 418 is a refused request, and 501 is a server error.
        return status < 500 ? QStringLiteral("demande refusée") : QStringLiteral("erreur du serveur");
    }
}

} // namespace

QString hostOf(const QString& url)
{
    const QString host = QUrl(url).host();
    // An address with no host, such as a bare word, is shown whole rather than as an empty name.
    return host.isEmpty() ? url : host;
}

QString transferFailure(int curlCode, const QString& url, const QString& detail)
{
    const QString host = hostOf(url);
    QString what;
    // The int is cast back to CURLcode, and codes not listed fall to the generic message.
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
        what = QStringLiteral("Le serveur « %1 » est introuvable").arg(host);
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        what = QStringLiteral("Le proxy de « %1 » est introuvable").arg(host);
        break;
    case CURLE_COULDNT_CONNECT:
        what = QStringLiteral("Connexion impossible au serveur « %1 »").arg(host);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        what = QStringLiteral("Le serveur « %1 » n'a pas répondu dans les délais").arg(host);
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        // A malformed address may have no host, so the whole address is shown.
        what = QStringLiteral("L'adresse « %1 » n'est pas une adresse http ou https valide").arg(url);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        what = QStringLiteral("Le certificat du serveur « %1 » n'a pas pu être vérifié").arg(host);
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        what = QStringLiteral("Connexion sécurisée impossible avec « %1 »").arg(host);
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        what = QStringLiteral("La connexion avec le serveur « %1 » a été interrompue").arg(host);
        break;
    case CURLE_WEIRD_SERVER_REPLY:
        what = QStringLiteral("La réponse du serveur « %1 » est illisible").arg(host);
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        what = QStringLiteral("Le serveur « %1 » renvoie vers trop d'adresses successives").arg(host);
        break;
    default:
        what = QStringLiteral("L'échange avec « %1 » a échoué").arg(host);
        break;
    }
    // The detail is trimmed first, so text made only of spaces counts as empty and libcurl's text
    // of the code is used instead.
    const QString technical =
        detail.trimmed().isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode))) : detail.trimmed();
    return QStringLiteral("%1 (%2).").arg(what, technical);
}

QString statusFailure(const QString& url, int status, const QString& statusLine)
{
    // With status 404 and no status line read, the parentheses hold "HTTP 404".
    return QStringLiteral("Le serveur « %1 » a répondu par une erreur : %2 (%3).")
        .arg(hostOf(url), statusMeaning(status),
             statusLine.trimmed().isEmpty() ? QStringLiteral("HTTP %1").arg(status) : statusLine.trimmed());
}

} // namespace quendal::net
