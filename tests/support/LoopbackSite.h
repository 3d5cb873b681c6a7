#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

class QTcpSocket;

// A small HTTP/1.1 site on 127.0.0.1 with an ephemeral port, inside the test
// process. Routes are matched on the path alone; every response closes its
// connection.
class LoopbackSite : public QObject
{
    Q_OBJECT

public:
    enum class Delivery {
        Whole, // the body at once
        Held, // the first half, the rest on releaseHeld()
        Trickle, // an endless body, a few bytes at a time
        Paced, // the whole body in 32 slices, one every 100 ms
        Broken, // part of the body, then the connection drops
        Hang, // no answer at all
        Flood, // an endless body of no announced length, as fast as it is read
    };

    struct Response {
        // The four a route most often sets, in this order; the rest by name.
        Response(QByteArray type = "text/html; charset=utf-8", QByteArray content = {},
                 Delivery how = Delivery::Whole, QList<QByteArray> headers = {})
            : contentType(std::move(type))
            , body(std::move(content))
            , delivery(how)
            , extraHeaders(std::move(headers))
        {
        }

        QByteArray contentType;
        QByteArray body;
        Delivery delivery = Delivery::Whole;
        QList<QByteArray> extraHeaders;
        // When set, a request without exactly this Authorization header value
        // is answered 401 with a Basic challenge for the realm, and a body of
        // the site's own.
        QByteArray authorization;
        QByteArray realm;
        // When set, the answer is a redirect there and nothing else.
        QByteArray location;
        // Nothing at all is sent for this long: a slow server.
        int delayMs = 0;
        // The body ends with the request's query, so that each address of
        // the route has bytes of its own.
        bool queryInBody = false;
    };

    explicit LoopbackSite(QObject *parent = nullptr);

    bool listen();
    QUrl url(const QString &pathAndQuery) const;
    void route(const QString &path, const Response &response);

    void releaseHeld();
    // Paths requested so far, in order, with their query.
    QStringList requests() const { return m_requests; }
    int requestCount(const QString &path) const;
    // The Authorization header of each request, in order; empty where none came.
    QList<QByteArray> authorizations() const { return m_authorizations; }

signals:
    void requested(const QString &pathAndQuery);

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &target, const QByteArray &authorization);
    void send(QTcpSocket *socket, const Response &response, const QByteArray &authorization);
    void trickle(QTcpSocket *socket);
    void flood(QTcpSocket *socket);
    void pace(QTcpSocket *socket, const QByteArray &body);

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QList<Connection> m_held;
    QStringList m_requests;
    QList<QByteArray> m_authorizations;
};

// Only the loopback site may be reached; the window's own start page is
// blocked before it leaves the machine.
class LoopbackOnly : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        const bool network = scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
        if (network && url.host() != QLatin1String("127.0.0.1"))
            info.block(true);
    }
};
