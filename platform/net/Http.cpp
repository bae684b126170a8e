/*
 * Runs HTTP GETs and multipart POSTs with libcurl on a worker thread. get and post fill a Transfer
 * and hand it to run, which performs it off the calling thread while that thread polls
 * cancelRequested. finish then turns the outcome into a Response or a NetError. The Transfer is
 * shared: the worker and libcurl's callbacks write the results, and the calling thread sets
 * `abort`, which the progress callback reads. finish checks cancellation, then the size limit,
 * then an insecure redirection, then the libcurl code, then the HTTP status.
 */
#include "platform/net/Http.h"

#include "platform/net/Failures.h"

#include "platform/system/OffThread.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace quendal::net {

namespace {

void initialiseOnce()
{
    // curl_global_init must run once before any handle is made. call_once gives that even when the
    // first calls come from several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One call: what it sends, and what the worker brings back.
struct Transfer {
    QByteArray url;
    const Form* form = nullptr; // a GET when null
    CallOptions options;

    // Atomic because the calling thread sets it while keepGoing reads it on the worker.
    std::atomic<bool> abort{false};

    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray statusLine;
    QByteArray body;
    QByteArray contentType;
    QByteArray lastUrl; // where the last request went, redirections followed
    bool tooBig = false;
    // libcurl writes its error text here. Zeroed so that it reads as empty when libcurl writes
    // nothing, and transferFailure then uses the code's text.
    char error[CURL_ERROR_SIZE] = {};
};

size_t keepBody(char* data, size_t size, size_t count, void* context)
{
    auto* t = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    // The sum is taken in qint64. For example, with a limit of 100 bytes, 95 kept and a 16-byte
    // chunk, 111 exceeds the limit. Returning 0 makes libcurl stop the transfer, and tooBig lets
    // finish name the limit instead of a write error.
    if (qint64(t->body.size()) + qint64(bytes) > t->options.maxAnswerBytes) {
        t->tooBig = true;
        return 0;
    }
    t->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t keepHeader(char* data, size_t size, size_t count, void* context)
{
    auto* t = static_cast<Transfer*>(context);
    // Each header line arrives with its line ending, which trimming removes.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // The last status line wins (redirections, interim answers).
    if (line.startsWith("HTTP/"))
        t->statusLine = line;
    // libcurl aborts unless the callback returns the full size it was handed.
    return size * count;
}

int keepGoing(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes libcurl abandon the transfer.
    return static_cast<Transfer*>(context)->abort ? 1 : 0;
}

bool isHttps(const QByteArray& url)
{
    return QUrl(QString::fromUtf8(url)).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Runs on the worker thread.
void perform(Transfer& t)
{
    // The three handles are freed on every way out, the early return included.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<curl_mime, void (*)(curl_mime*)> mime(nullptr, curl_mime_free);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    if (!curl) {
        t.code = CURLE_FAILED_INIT;
        return;
    }
    CURL* c = curl.get();
    const QByteArray proxy = proxyFor(QString::fromUtf8(t.url)).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, t.url.constData());
    // Keeps libcurl from using signals for its time-outs, which a worker thread cannot rely on.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirection never takes an https call back to http: what it sends
    // (a file, an identifier) would then go in clear.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, isHttps(t.url) ? "https" : "http,https");
    // An empty path keeps the system's certificate authorities.
    if (!t.options.certificateAuthorities.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(t.options.certificateAuthorities).constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirection makes libcurl fail with CURLE_TOO_MANY_REDIRECTS, which transferFailure
    // puts into words.
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(t.options.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(t.options.transferTimeoutMs));
    // The proxy is ours to choose: "" means none, and the environment is
    // not read again by libcurl.
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    // An empty no-proxy list, because proxyFor has already applied no_proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, keepHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // libcurl calls the transfer-info callback only when progress is switched on, and that
    // callback is how cancellation reaches the transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, keepGoing);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
    if (t.form) {
        mime.reset(curl_mime_init(c));
        for (const Form::Part& p : t.form->parts()) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, p.name.toUtf8().constData());
            curl_mime_data(part, p.data.constData(), size_t(p.data.size()));
            // A file name and a type are set only for file parts, and these make the part an
            // upload.
            if (!p.fileName.isEmpty()) {
                curl_mime_filename(part, p.fileName.toUtf8().constData());
                curl_mime_type(part, p.contentType.toUtf8().constData());
            }
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
        // The whole body goes at once, without waiting for "100 Continue".
        headers.reset(curl_slist_append(nullptr, "Expect:"));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }
    t.code = curl_easy_perform(c);
    // The status is read even after a failure; it stays 0 when no answer came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
    const char* type = nullptr;
    // A server may send no Content-Type, and libcurl then gives a null pointer.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        t.contentType = type;
    const char* last = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last)
        t.lastUrl = last;
}


// Runs the transfer on a worker thread while the calling thread serves its
// events, asking the caller's cancelRequested now and then.
void run(Transfer& t)
{
    // libcurl is set up before the worker makes its first handle.
    initialiseOnce();
    system::runOffThread([&t] { perform(t); },
                         [&t] {
                             // This runs on the calling thread. Once abort is set, cancelRequested
                             // is not asked again.
                             if (!t.abort && t.options.cancelRequested && t.options.cancelRequested())
                                 t.abort = true;
                         });
}

Response finish(Transfer& t)
{
    const QString host = hostOf(QString::fromUtf8(t.url));
    // Checked first: a cancelled transfer also ends with a libcurl error code, but it must be
    // reported as cancelled (second argument true).
    if (t.abort)
        throw NetError(QStringLiteral("L'échange avec « %1 » a été interrompu.").arg(host), true);
    // Checked before the code, which would otherwise show as a write error.
    if (t.tooBig)
        throw NetError(QStringLiteral("La réponse de « %1 » dépasse %2 octets.").arg(host).arg(t.options.maxAnswerBytes));
    // A redirection from https to http is refused by the allowed redirect protocols and comes back
    // as an unsupported protocol. The last address then shows where the server sent the call.
    if (t.code == CURLE_UNSUPPORTED_PROTOCOL && isHttps(t.url) && !t.lastUrl.isEmpty() && !isHttps(t.lastUrl))
        throw NetError(QStringLiteral("Le serveur « %1 » renvoie vers une adresse non sécurisée (%2) : l'échange est refusé.")
                           .arg(host, QString::fromUtf8(t.lastUrl)));
    if (t.code != CURLE_OK)
        throw NetError(transferFailure(int(t.code), QString::fromUtf8(t.url), QString::fromUtf8(t.error)));
    // Reached only when the transfer itself succeeded, so an HTTP error status is reported apart
    // from network failures.
    if (t.status >= 400)
        throw NetError(statusFailure(QString::fromUtf8(t.url), int(t.status), QString::fromLatin1(t.statusLine)));
    Response r;
    r.status = int(t.status);
    r.body = std::move(t.body);
    r.contentType = QString::fromLatin1(t.contentType);
    return r;
}

} // namespace

void Form::addText(const QString& name, const QString& value)
{
    // Empty file name and type mark a text part, which perform sends without either.
    m_parts.append({name, value.toUtf8(), QString(), QString()});
}

void Form::addFile(const QString& name, const QString& path, const QString& contentType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(QStringLiteral("Le fichier « %1 » ne peut pas être ouvert (%2).").arg(path, file.errorString()));
    // The whole file is read into memory now, so the form no longer depends on the file.
    QByteArray data = file.readAll();
    // readAll may return part of the file, so the device's error is checked as well.
    if (file.error() != QFileDevice::NoError)
        throw NetError(QStringLiteral("Le fichier « %1 » ne peut pas être lu (%2).").arg(path, file.errorString()));
    // Only the file's name is sent, without its folder.
    m_parts.append({name, std::move(data), QFileInfo(path).fileName(), contentType});
}

Response get(const QString& url, const CallOptions& options)
{
    Transfer t;
    t.url = url.toUtf8();
    t.options = options;
    run(t);
    return finish(t);
}

Response post(const QString& url, const Form& form, const CallOptions& options)
{
    Transfer t;
    t.url = url.toUtf8();
    t.form = &form;
    t.options = options;
    run(t);
    return finish(t);
}

QString proxyFor(const QString& url)
{
    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    // Only http and https have a proxy variable; any other scheme gets no proxy.
    const char* variable = scheme == QLatin1String("https") ? "https_proxy"
        : scheme == QLatin1String("http")                   ? "http_proxy"
                                                            : nullptr;
    if (!variable)
        return QString();
    const QString proxy = qEnvironmentVariable(variable).trimmed();
    if (proxy.isEmpty())
        return QString();
    // A proxy that cannot be read is not used.
    const QUrl proxyUrl(proxy.contains(QLatin1String("://")) ? proxy : QStringLiteral("http://") + proxy);
    if (!proxyUrl.isValid() || proxyUrl.host().isEmpty())
        return QString();
    const QString host = target.host().toLower();
    // An entry of "*" turns the proxy off for every host. Leading dots are dropped, so
    // ".example.org" matches both "example.org" and "a.example.org".
    for (QString entry : qEnvironmentVariable("no_proxy").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return QString();
        while (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        // The suffix must follow a dot, so "badexample.org" does not match "example.org".
        if (!entry.isEmpty() && (host == entry || host.endsWith(QLatin1Char('.') + entry)))
            return QString();
    }
    return proxy;
}

} // namespace quendal::net
