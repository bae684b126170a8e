#pragma once

// A small HTTP server on the loopback interface for tests: each request is
// recorded and answered by the test's handler (run on the server's own
// thread), then the connection is closed. It also serves as a proxy: a
// request sent through a proxy arrives with its absolute address as target.
// Made with `Tls`, it speaks https with a self-signed certificate for
// 127.0.0.1 made when it starts (certificateFile() is the PEM to trust).

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QTemporaryDir;

namespace quendal::testsupport {

class FakeHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // "/path?query", or "http://host/path" through a proxy
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // A header's value (name compared without case), empty when absent.
        QByteArray header(const QByteArray& name) const;
    };
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "text/xml; charset=UTF-8";
        QByteArray body;
        int delayMs = 0; // waits before answering
        QList<std::pair<QByteArray, QByteArray>> headers; // more headers ("Location" ...)
    };
    using Handler = std::function<Reply(const Request&)>;

    struct Tls {};

    explicit FakeHttpServer(Handler handler);
    FakeHttpServer(Handler handler, Tls);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (https with Tls) followed by `path`.
    QString url(const QString& path) const;
    QList<Request> requests() const;
    // The server's certificate as PEM (Tls only; empty otherwise).
    QString certificateFile() const { return m_certificateFile; }

private:
    struct TlsContext;
    struct Channel;
    void start();
    void serve(int fd);
    void exchange(Channel& connection);

    Handler m_handler;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    std::unique_ptr<TlsContext> m_tls;
    std::unique_ptr<QTemporaryDir> m_certificateDir;
    QString m_certificateFile;
    std::thread m_thread;
};

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray name;
    QByteArray fileName; // empty for a text part
    QByteArray contentType;
    QByteArray data;
};
// The parts of a request's multipart/form-data body, in order; empty when
// the body is not one.
QList<FormPart> formParts(const FakeHttpServer::Request& request);

} // namespace quendal::testsupport
