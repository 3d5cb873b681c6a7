// Qt WebEngine alone, without anything of Quillora's: a page that starts
// eight small downloads from hidden frames, 20 ms apart, every download
// accepted into one folder, while the main thread (the engine's UI thread)
// is kept busy four milliseconds in five, as a program's is while it draws
// and answers. A new profile and view each round. The engine of Qt 6.4.2
// crashes now and then in a thread of its own pool doing this, so the
// process's exit status is the finding: bench/download-burst counts them.
//
// Usage: bench-download-burst [ROUNDS] [--idle]
//   --idle   leaves the main thread idle, for comparison

#include "BurstSite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int rounds = arguments.size() > 1 && arguments.at(1) != QLatin1String("--idle") ? arguments.at(1).toInt() : 20;
    const bool idle = arguments.contains(QStringLiteral("--idle"));

    QTemporaryDir folder;
    QTcpServer server;
    if (!folder.isValid() || !server.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "bench-download-burst: no folder or no port\n");
        return 2;
    }
    burst::serve(server, [](int) { return QByteArray("file"); });
    const QUrl start(QStringLiteral("http://127.0.0.1:%1/burst").arg(server.serverPort()));

    QTimer busy;
    if (!idle)
        burst::keepBusy(busy);

    int saved = 0;
    std::function<void()> round = [&] {
        auto *profile = new QWebEngineProfile;
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [&](QWebEngineDownloadRequest *request) {
            request->setDownloadDirectory(folder.path());
            request->setDownloadFileName(QStringLiteral("download-%1-%2").arg(rounds).arg(request->id()));
            QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request, [&saved] { ++saved; });
            request->accept();
        });
        auto *view = new QWebEngineView;
        view->setPage(new QWebEnginePage(profile, view));
        view->resize(800, 600);
        view->show();
        view->load(start);
        QTimer::singleShot(1500, &app, [&, view, profile] {
            delete view;
            delete profile;
            if (--rounds > 0)
                round();
            else
                QCoreApplication::quit();
        });
    };
    round();
    const int status = app.exec();
    std::printf("downloads finished: %d\n", saved);
    return status;
}
