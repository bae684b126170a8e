/*
 * Runs a loopback HTTP or HTTPS server on its own thread for tests. start() takes the listening
 * socket from loopbackSocket and polls it every 20 ms, serving one connection at a time until
 * m_stop is set. Each connection is wrapped in a Channel, either a plain socket or an OpenSSL
 * session. exchange() reads one request, gets a Reply from the handler, records the request under
 * m_mutex for requests() and answers with Connection: close. The TLS constructor builds a
 * self-signed certificate and writes it as PEM into a temporary folder. formParts() splits a
 * recorded multipart body.
 */
#include "platform/testsupport/FakeHttpServer.h"

#include "platform/testsupport/LoopbackListener.h"

#include <QFile>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace quendal::testsupport {

namespace {

// Finds name=value among the ;-separated pieces of a header value and strips one pair of
// surrounding quotes. Only the piece is lowercased, so `name` must be given in lowercase. For
// example, 'form-data; name="f"' with "name" gives f. The result is empty when the parameter is
// absent.
QByteArray parameter(const QByteArray& header, const QByteArray& name)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        if (piece.toLower().startsWith(name + '=')) {
            QByteArray value = piece.mid(name.size() + 1).trimmed();
            if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

} // namespace

// Header names compare case-insensitively; the first match wins, and the result is empty when none
// matches.
QByteArray FakeHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.toLower() == name.toLower())
            return value;
    return {};
}

// One accepted connection, in clear or over TLS.
struct FakeHttpServer::Channel {
    int fd = -1;
    SSL* ssl = nullptr;

    // Reads what is available within `ms`; false on end, failure or time-out.
    bool readSome(QByteArray& into, int ms = 5000)
    {
        // Bytes already decrypted inside the OpenSSL session are invisible to poll(), so poll()
        // runs only when nothing is pending there.
        if (!ssl || SSL_pending(ssl) == 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                return false;
        }
        char buffer[16384];
        // Reads up to 16 KiB per call; zero (peer closed) or a negative result ends the read.
        const long n = ssl ? long(SSL_read(ssl, buffer, int(sizeof buffer))) : long(::recv(fd, buffer, sizeof buffer, 0));
        if (n <= 0)
            return false;
        into.append(buffer, qsizetype(n));
        return true;
    }

    void writeAll(const QByteArray& data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on the plain socket; the first
            // error stops the write silently.
            const long n = ssl ? long(SSL_write(ssl, data.constData() + sent, int(data.size() - sent)))
                               : long(::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL));
            if (n <= 0)
                return;
            sent += n;
        }
    }
};

// A key and a self-signed certificate for 127.0.0.1, and the server
// context that uses them.
struct FakeHttpServer::TlsContext {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;

    TlsContext()
    {
        // The certificate is valid from one hour before now to one day after, with serial 1;
        // version value 2 means X.509 v3.
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        if (!key || !certificate)
            throw std::runtime_error("no key for the test server");
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
        // CA:TRUE lets the certificate serve as its own trust anchor for a client, and the IP
        // subject alternative name makes it match 127.0.0.1.
        for (const auto& [nid, value] : {std::pair<int, const char*>{NID_basic_constraints, "critical,CA:TRUE"},
                                         {NID_subject_key_identifier, "hash"},
                                         {NID_subject_alt_name, "IP:127.0.0.1"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            if (!extension || !X509_add_ext(certificate, extension, -1))
                throw std::runtime_error("no certificate for the test server");
            // X509_add_ext adds a copy, so the local extension is freed on each round.
            X509_EXTENSION_free(extension);
        }
        if (!X509_sign(certificate, key, EVP_sha256()))
            throw std::runtime_error("no certificate for the test server");
        context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate(context, certificate) != 1
            || SSL_CTX_use_PrivateKey(context, key) != 1)
            throw std::runtime_error("no TLS context for the test server");
    }
    ~TlsContext()
    {
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;
};

FakeHttpServer::FakeHttpServer(Handler handler) : m_handler(std::move(handler))
{
    start();
}

FakeHttpServer::FakeHttpServer(Handler handler, Tls) : m_handler(std::move(handler))
{
    // A client that leaves early must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // The certificate must exist before it is written out, and start() runs last so the thread
    // never sees a half-built server.
    m_tls = std::make_unique<TlsContext>();
    m_certificateDir = std::make_unique<QTemporaryDir>();
    m_certificateFile = m_certificateDir->filePath(QStringLiteral("serveur.pem"));
    FILE* pem = std::fopen(QFile::encodeName(m_certificateFile).constData(), "w");
    if (!pem || !PEM_write_X509(pem, m_tls->certificate)) {
        if (pem)
            std::fclose(pem);
        throw std::runtime_error("the test server's certificate cannot be written");
    }
    std::fclose(pem);
    start();
}

void FakeHttpServer::start()
{
    m_fd = loopbackSocket(m_port);
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 20 ms timeout bounds how long the destructor waits for m_stop to be noticed.
            if (::poll(&p, 1, 20) > 0) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c >= 0) {
                    // Connections are served one after another on this thread, so a slow handler
                    // or delay holds up the next one.
                    serve(c);
                    ::close(c);
                }
            }
        }
    });
}

FakeHttpServer::~FakeHttpServer()
{
    // The order is stop flag, then join, then close, because the thread polls m_fd until it exits.
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
}

QString FakeHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeHttpServer::serve(int fd)
{
    Channel connection{fd, nullptr};
    if (m_tls) {
        // A client that never speaks does not hold the server.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        connection.ssl = SSL_new(m_tls->context);
        SSL_set_fd(connection.ssl, fd);
        // A failed handshake drops the connection without calling the handler or recording
        // anything.
        if (SSL_accept(connection.ssl) != 1) {
            ERR_clear_error();
            SSL_free(connection.ssl);
            return;
        }
    }
    exchange(connection);
    if (connection.ssl) {
        SSL_shutdown(connection.ssl);
        SSL_free(connection.ssl);
        ERR_clear_error();
    }
}

void FakeHttpServer::exchange(Channel& connection)
{
    QByteArray data;
    qsizetype end = -1;
    // Reads until the blank line that ends the headers. A client that closes, or stays silent for
    // 5 s on one read, gets no reply.
    while ((end = data.indexOf("\r\n\r\n")) < 0)
        if (!connection.readSome(data))
            return;
    Request request;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // A missing or unparsable Content-Length gives 0, so the body is just the bytes already read
    // past the headers. For example, Content-Length: 10 with 4 bytes past the blank line reads 6
    // more.
    const qsizetype length = request.header("Content-Length").toLongLong();
    request.body = data.mid(end + 4);
    while (request.body.size() < length)
        if (!connection.readSome(request.body))
            return;
    // The handler runs on the server thread, before the request is recorded.
    Reply reply = m_handler(request);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
    }
    // The delay sleeps in 10 ms steps and ends early once the server is being destroyed; for
    // example, delayMs 25 sleeps three steps.
    for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    answer += "Content-Type: " + reply.contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        answer += name + ": " + value + "\r\n";
    answer += "Connection: close\r\n\r\n" + reply.body;
    connection.writeAll(answer);
}

QList<FormPart> formParts(const FakeHttpServer::Request& request)
{
    QList<FormPart> parts;
    const QByteArray type = request.header("Content-Type");
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return parts;
    const QByteArray boundary = "--" + parameter(type, "boundary");
    const QByteArray& body = request.body;
    qsizetype at = body.indexOf(boundary);
    while (at >= 0) {
        qsizetype start = at + boundary.size();
        // "--" right after a delimiter marks the closing delimiter.
        if (body.mid(start, 2) == "--")
            break;
        start += 2; // CR LF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", start);
        // A part ends at the CR LF before the next delimiter, so its data excludes that CR LF.
        const qsizetype next = body.indexOf("\r\n" + boundary, headEnd);
        if (headEnd < 0 || next < 0)
            break;
        FormPart part;
        for (const QByteArray& line : body.mid(start, headEnd - start).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = parameter(value, "name");
                part.fileName = parameter(value, "filename");
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        // The data starts after the blank line; for example, headEnd 40 and next 50 give the 6
        // bytes at offsets 44 to 49.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Skipping the CR LF leaves `at` on the next delimiter.
        at = next + 2;
    }
    return parts;
}

} // namespace quendal::testsupport
