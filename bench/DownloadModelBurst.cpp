// The program's own downloads model under the burst that crashes Qt
// WebEngine 6.4.2 now and then (bench/DownloadBurst.cpp has the engine
// alone): a page starts eight downloads from hidden frames, 20 ms apart,
// each file's bytes its own, while the main thread is kept busy four
// milliseconds in five. The model lets the page's first download go and asks
// about the rest; the user answers Allow a moment later. A new profile, view
// and model each round, and each goes after 1.5 s, as bench-download-burst's
// do, whatever is still under way: on a loaded machine the page has often only
// begun its downloads by then, and that is where the engine crashes.
//
// The process's exit status is one finding (bench/download-burst --model
// counts the crashes); the other is what arrived: the line printed at the end
// says how many of the files the user allowed were saved whole before their
// round ended (with --until-done, each round waits until the model has
// nothing left to do, up to 15 s, so that all of them must).
//
// Usage: bench-download-model-burst [ROUNDS] [--idle] [--until-done]
//   --idle   leaves the main thread idle, for comparison

#include "downloads/Download.h"
#include "downloads/DownloadManager.h"

#include "BurstSite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

using burst::FilesPerRound;
// How long the user takes to answer the question, after it shows.
constexpr int AnswerAfterMs = 300;
// A round lasts this long, as one of bench-download-burst does; with
// --until-done at least this long and at most the longer time.
constexpr int RoundMs = 1500;
constexpr int RoundLimitMs = 15000;

QByteArray fileBody(int frame)
{
    return "file of frame " + QByteArray::number(frame) + '\n';
}

// The frames whose file is saved whole in `folder`, by their names.
int arrivedWhole(const QString &folder)
{
    int whole = 0;
    for (int frame = 1; frame <= FilesPerRound; ++frame) {
        QFile file(QDir(folder).filePath(QStringLiteral("frame-%1.bin").arg(frame)));
        whole += file.open(QIODevice::ReadOnly) && file.readAll() == fileBody(frame);
    }
    return whole;
}

bool allFinished(const DownloadManager &model)
{
    if (model.isAsking() || model.downloads().size() < FilesPerRound)
        return false;
    return model.runningCount() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int rounds = arguments.size() > 1 && !arguments.at(1).startsWith(QLatin1String("--")) ? arguments.at(1).toInt() : 20;
    const bool idle = arguments.contains(QStringLiteral("--idle"));
    const bool untilDone = arguments.contains(QStringLiteral("--until-done"));

    QTemporaryDir folders;
    QTcpServer server;
    if (!folders.isValid() || !server.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "bench-download-model-burst: no folder or no port\n");
        return 2;
    }
    burst::serve(server, fileBody);
    const QUrl start(QStringLiteral("http://127.0.0.1:%1/burst").arg(server.serverPort()));

    QTimer busy;
    if (!idle)
        burst::keepBusy(busy);

    int round = 0;
    int allowed = 0;
    int whole = 0;
    std::function<void()> next = [&] {
        const QString folder = folders.filePath(QStringLiteral("round-%1").arg(++round));
        auto *profile = new QWebEngineProfile;
        auto *model = new DownloadManager(profile, folder);
        QObject::connect(model, &DownloadManager::askingChanged, model, [model](bool asking) {
            if (asking)
                QTimer::singleShot(AnswerAfterMs, model, [model] { model->answer(true); });
        });
        auto *view = new QWebEngineView;
        view->setPage(new QWebEnginePage(profile, view));
        view->resize(800, 600);
        view->show();
        view->load(start);
        auto *clock = new QElapsedTimer;
        clock->start();
        // Not the model's: it goes in its own time, after the model.
        auto *check = new QTimer;
        QObject::connect(check, &QTimer::timeout, check, [&, folder, model, view, profile, clock, check] {
            if (clock->elapsed() < RoundMs || (untilDone && !allFinished(*model) && clock->elapsed() < RoundLimitMs))
                return;
            check->stop();
            check->deleteLater();
            delete clock;
            allowed += FilesPerRound;
            whole += arrivedWhole(folder);
            // The page goes before the model, the model before the profile.
            delete view;
            delete model;
            delete profile;
            if (--rounds > 0)
                next();
            else
                QCoreApplication::quit();
        });
        check->start(50);
    };
    next();
    const int status = app.exec();
    std::printf("downloads allowed: %d, arrived whole: %d\n", allowed, whole);
    return status;
}
