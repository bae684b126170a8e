#include "platform/testsupport/FakeHttpServer.h"

#include "platform/testsupport/LoopbackListener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace quendal::testsupport {

namespace {

// Reads what is available within `ms`; false on end, failure or time-out.
bool readSome(int fd, QByteArray& into, int ms = 5000)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    char buffer[16384];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    into.append(buffer, qsizetype(n));
    return true;
}

void writeAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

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

QByteArray FakeHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.toLower() == name.toLower())
            return value;
    return {};
}

FakeHttpServer::FakeHttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_fd = loopbackSocket(m_port);
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c >= 0) {
                    serve(c);
                    ::close(c);
                }
            }
        }
    });
}

FakeHttpServer::~FakeHttpServer()
{
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
}

QString FakeHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeHttpServer::serve(int connection)
{
    QByteArray data;
    qsizetype end = -1;
    while ((end = data.indexOf("\r\n\r\n")) < 0)
        if (!readSome(connection, data))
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
    const qsizetype length = request.header("Content-Length").toLongLong();
    request.body = data.mid(end + 4);
    while (request.body.size() < length)
        if (!readSome(connection, request.body))
            return;
    Reply reply = m_handler(request);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
    }
    for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    answer += "Content-Type: " + reply.contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n" + reply.body;
    writeAll(connection, answer);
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
        if (body.mid(start, 2) == "--")
            break;
        start += 2; // CR LF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", start);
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
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        at = next + 2;
    }
    return parts;
}

} // namespace quendal::testsupport
