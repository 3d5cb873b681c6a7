#pragma once

// What both download-burst programs share: the page that starts eight
// downloads from hidden frames, 20 ms apart, the small site that serves it,
// and the main thread kept busy four milliseconds in five, as a program's is
// while it draws and answers.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace burst {

constexpr int FilesPerRound = 8;

inline const QByteArray page = R"(<!doctype html><title>Burst</title><body><script>
let n = 0;
const timer = setInterval(() => {
  const frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/file.bin?frame=' + (++n);
  document.body.appendChild(frame);
  if (n >= 8) clearInterval(timer);
}, 20);
</script></body>)";

// Answers as a small site does: the whole answer, then the connection
// closes. Each frame's file is `body(frame)`, named frame-N.bin.
inline void serve(QTcpServer &server, std::function<QByteArray(int frame)> body)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, body] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                const QByteArray request = socket->readAll();
                const bool isPage = request.startsWith("GET /burst");
                const QByteArray target = request.split(' ').value(1);
                const int frame = QUrlQuery(QUrl(QString::fromLatin1(target)).query()).queryItemValue(QStringLiteral("frame")).toInt();
                const QByteArray content = isPage ? page : body(frame);
                socket->write(QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n")
                    + (isPage ? "Content-Type: text/html\r\n"
                              : "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"frame-"
                                  + QByteArray::number(frame) + ".bin\"\r\n")
                    + "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

inline void keepBusy(QTimer &busy)
{
    QObject::connect(&busy, &QTimer::timeout, [] {
        QElapsedTimer spent;
        spent.start();
        while (spent.nsecsElapsed() < 4000000) {
        }
    });
    busy.start(5);
}

} // namespace burst
