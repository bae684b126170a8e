#pragma once

// HTTP over libcurl: a GET, and a POST of a multipart form.
//
// Only http and https are spoken (redirections included; a call made over
// https follows only https redirections); certificates are checked. Each
// call has a time-out to connect and a time-out for the whole transfer, and
// an answer beyond a size limit is refused. The proxy comes
// from the environment, from `http_proxy` (http addresses), `https_proxy`
// (https addresses) and `no_proxy` alone; nothing else is looked up.
//
// A call never freezes the thread that makes it: the transfer runs on a
// worker thread while the calling thread, when it runs Qt's event loop,
// keeps serving its events (timers, paints, keys). The caller may ask for
// the call to be abandoned (cancelRequested, asked on the calling thread).
//
//     net::Form form;
//     form.addFile(QStringLiteral("XML"), zipPath, QStringLiteral("application/zip"));
//     form.addText(QStringLiteral("nom"), name);
//     const net::Response answer = net::post(url, form);
//
// A failure raises NetError with a French message (platform/net/Failures.h):
// no connection, a name not found, a time-out, a certificate or TLS failure,
// an HTTP status of 400 or more, a refused address; libcurl's own text or the
// server's status line follows in parentheses.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace quendal::net {

class NetError : public std::runtime_error {
public:
    explicit NetError(const QString& message, bool cancelled = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_cancelled(cancelled)
    {
    }
    const QString& message() const { return m_message; }
    // The call was abandoned at the caller's request.
    bool cancelled() const { return m_cancelled; }

private:
    QString m_message;
    bool m_cancelled;
};

struct Response {
    int status = 0;
    QByteArray body;
    QString contentType;
};

// A multipart/form-data body: parts in the order they were added.
class Form {
public:
    struct Part {
        QString name;
        QByteArray data;
        QString fileName;    // empty for a text part
        QString contentType; // empty for a text part
    };
    // A text part, in UTF-8.
    void addText(const QString& name, const QString& value);
    // A file part under the file's name (without its folder). The file is
    // read now; raises NetError when it cannot be.
    void addFile(const QString& name, const QString& path, const QString& contentType);

    const QList<Part>& parts() const { return m_parts; }

private:
    QList<Part> m_parts;
};

struct CallOptions {
    int connectTimeoutMs = 30000;
    int transferTimeoutMs = 120000;
    qint64 maxAnswerBytes = 64 * 1024 * 1024;
    // A PEM file of the certificate authorities trusted in place of the
    // system's (a test server's own certificate); empty: the system's.
    QString certificateAuthorities;
    // Asked on the calling thread while the transfer runs; true abandons it
    // (NetError with cancelled()).
    std::function<bool()> cancelRequested;
};

Response get(const QString& url, const CallOptions& options = {});
Response post(const QString& url, const Form& form, const CallOptions& options = {});

// The proxy the environment gives for `url` ("" when none applies): the
// value of http_proxy or https_proxy, unless no_proxy names the host.
QString proxyFor(const QString& url);

} // namespace quendal::net
