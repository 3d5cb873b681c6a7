/*
 * Serves HTTP on the loopback address from a table of routes and logs the target and authorization
 * of each request it answers. A new connection goes to serve(), which gathers the request header;
 * answer() logs it and finds the route; send() writes the response in the route's manner of
 * delivery, with a timer or the socket's own signals driving the slow and endless ones. A
 * connection carries one request. Held responses wait in a shared list until releaseHeld() sends
 * their second halves.
 */
#include "tests/support/LoopbackSite.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

LoopbackSite::LoopbackSite(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

bool LoopbackSite::listen()
{
    // Port 0 lets the system pick a free port, so url() is of use only after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackSite::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
}

void LoopbackSite::route(const QString &path, const Response &response)
{
    // The key is a path without a query, as answer() cuts the query off before the lookup. A
    // second route for the same path replaces the first.
    m_routes.insert(path, response);
}

int LoopbackSite::requestCount(const QString &path) const
{
    int count = 0;
    for (const QString &request : m_requests) {
        // For "/a" this counts "/a" and "/a?x=1" but not "/ab".
        if (request == path || request.startsWith(path + QLatin1Char('?')))
            ++count;
    }
    return count;
}

void LoopbackSite::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A header may arrive in several pieces, so the buffer outlives each call of the lambda and is
    // freed with the socket.
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        QByteArray authorization;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(line.indexOf(':') + 1).trimmed();
        }
        buffer->clear();
        // Later bytes on this connection must not start a second answer.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        answer(socket, requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString(), authorization);
    });
}

void LoopbackSite::answer(QTcpSocket *socket, const QString &target, const QByteArray &authorization)
{
    // Logged before the lookup, so requests that end in a 404 or hang are counted too.
    m_requests.append(target);
    m_authorizations.append(authorization);
    emit requested(target);
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    const auto found = m_routes.constFind(path);
    if (found == m_routes.cend()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // A copy, so that adding the query to the body leaves the stored route as it was.
    Response response = *found;
    if (response.queryInBody)
        response.body += target.section(QLatin1Char('?'), 1).toUtf8();
    if (response.delivery == Delivery::Hang)
        return;
    if (response.delayMs > 0) {
        // With the socket as context, the delayed answer is dropped if the socket is deleted
        // first.
        QTimer::singleShot(response.delayMs, socket, [this, socket, response, authorization] {
            send(socket, response, authorization);
        });
        return;
    }
    send(socket, response, authorization);
}

void LoopbackSite::send(QTcpSocket *socket, const Response &response, const QByteArray &authorization)
{
    // The redirect comes before the authorization check, so it is sent even to a request without
    // credentials.
    if (!response.location.isEmpty()) {
        socket->write("HTTP/1.1 302 Found\r\nConnection: close\r\nLocation: " + response.location
            + "\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // The whole header value is compared, scheme included; an empty one in the route leaves it
    // open to all.
    if (!response.authorization.isEmpty() && authorization != response.authorization) {
        const QByteArray refusal = "<!doctype html><title>Refused</title><p>The site's own refusal</p>";
        socket->write("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/html\r\n"
                      "WWW-Authenticate: Basic realm=\"" + response.realm + "\"\r\nContent-Length: "
            + QByteArray::number(refusal.size()) + "\r\n\r\n" + refusal);
        socket->disconnectFromHost();
        return;
    }

    QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\nCache-Control: no-store\r\nContent-Type: "
        + response.contentType + "\r\n";
    for (const QByteArray &header : response.extraHeaders)
        head += header + "\r\n";
    switch (response.delivery) {
    case Delivery::Whole:
        socket->write(head + "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n"
            + response.body);
        socket->disconnectFromHost();
        break;
    case Delivery::Held: {
        // The full length is announced but half is sent: of 5 bytes, 2 go now and 3 wait, so the
        // client sees an unfinished download.
        const qsizetype half = response.body.size() / 2;
        socket->write(head + "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n"
            + response.body.left(half));
        m_held.append({socket, response.body.mid(half)});
        break;
    }
    case Delivery::Trickle:
        // Announces 4 GiB; at 4096 bytes every 100 ms that takes over a day, so the download stays
        // under way.
        socket->write(head + "Content-Length: " + QByteArray::number(Q_INT64_C(1) << 32) + "\r\n\r\n");
        trickle(socket);
        break;
    case Delivery::Flood:
        // Without a Content-Length, the body lasts until the connection closes.
        socket->write(head + "\r\n" + response.body);
        flood(socket);
        break;
    case Delivery::Paced:
        socket->write(head + "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n");
        pace(socket, response.body);
        break;
    case Delivery::Broken:
        // A body of 20 bytes claims 200. An empty one would claim 0 and count as complete.
        socket->write(head + "Content-Length: " + QByteArray::number(response.body.size() * 10) + "\r\n\r\n"
            + response.body);
        // A clean close before the announced length: the body is cut short.
        socket->disconnectFromHost();
        break;
    // Not reached through answer(), which returns earlier for this delivery.
    case Delivery::Hang:
        break;
    }
}

void LoopbackSite::trickle(QTcpSocket *socket)
{
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket] {
        // The limit keeps data from piling up in memory when the client reads slowly.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 65536)
            socket->write(QByteArray(4096, 'q'));
    });
    socket->write(QByteArray(4096, 'q'));
    timer->start(100);
}

void LoopbackSite::flood(QTcpSocket *socket)
{
    const QByteArray chunk(1 << 20, ' ');
    const auto more = [socket, chunk] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunk.size())
            socket->write(chunk);
    };
    // Each write that drains calls for the next chunk, so the flood runs as fast as the client
    // reads; the direct call below starts it.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void LoopbackSite::pace(QTcpSocket *socket, const QByteArray &body)
{
    // Rounded up to give at most 32 slices: 100 bytes go as 25 slices of 4, in about 2.5 seconds.
    // The minimum of 1 lets an empty body finish on the first tick.
    const qsizetype slice = std::max<qsizetype>(1, (body.size() + 31) / 32);
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, slice, sent] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return timer->stop();
        socket->write(body.mid(*sent, slice));
        *sent += slice;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(100);
}

void LoopbackSite::releaseHeld()
{
    // The list is emptied first, so a second call does not send the same halves again.
    const QList<Connection> held = std::exchange(m_held, {});
    for (const Connection &connection : held) {
        if (!connection.socket)
            continue;
        connection.socket->write(connection.rest);
        connection.socket->disconnectFromHost();
    }
}
