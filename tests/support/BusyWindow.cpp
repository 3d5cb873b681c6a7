/*
 * Starts the test's own executable again as a child that holds the real window. start() launches
 * it with its own HOME and four arguments; runIfAsked(), in the child, recognises them, opens the
 * window and sets the download going. The child reports back over standard output alone, so the
 * switch, the argument order and the text "busy" must agree in both functions.
 */
#include "tests/support/Answers.h"
#include "tests/support/BusyWindow.h"

#include "tests/support/LoopbackSite.h"
#include "tests/support/Waits.h"

#include "app/ProgramStart.h"
#include "browser/Browser.h"
#include "browser/TWebBrowser.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "mainwindow/Unit1.h"

#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstring>

namespace busywindow {
namespace {

constexpr const char *switchName = "--busy-window";

} // namespace

void start(QProcess &child, const QString &home, const QUrl &site, Options options, QByteArray &output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(switchName), site.toString(),
                 options.quitWhenAsked ? QStringLiteral("quit") : QStringLiteral("stay"),
                 options.pageLoading ? QStringLiteral("loading") : QStringLiteral("idle")});
    QVERIFY(child.waitForStarted());
    // Each try appends what has come, since the line may arrive split over two reads.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("busy\n"), loadScaled(60000));
}

std::optional<int> runIfAsked(int argc, char **argv)
{
    // The program name, the switch, the site and the two choices make five; any other command line
    // is left to the caller.
    if (argc != 5 || std::strcmp(argv[1], switchName) != 0)
        return std::nullopt;
    const QUrl site(QString::fromLocal8Bit(argv[2]));
    const bool quit = std::strcmp(argv[3], "quit") == 0;
    const bool pageLoading = std::strcmp(argv[4], "loading") == 0;

    ProgramStart start(argv[0]);
    Application->CreateForm(Form1);
    LoopbackOnly guard;
    Form1->wb1->page()->profile()->setUrlRequestInterceptor(&guard);
    TestAnswers::onQuitQuestion([quit](const QString &question) {
        std::fprintf(stdout, "asked: %s\n", qPrintable(question));
        // Standard output to a pipe is buffered in blocks, so without the flush the parent would
        // not see the line in time.
        std::fflush(stdout);
        return quit;
    });

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<Download *> downloads = Form1->wb1->downloads()->downloads();
        if (!downloads.isEmpty() && downloads.first()->receivedBytes() > 0) {
            poll.stop();
            if (pageLoading)
                Form1->wb1->Navigate(site.resolved(QUrl(QStringLiteral("/hang"))).toString());
            std::fputs("busy\n", stdout);
            std::fflush(stdout);
        }
    });
    // Runs once the event loop turns, with the guard already set.
    QTimer::singleShot(0, [&] {
        Form1->wb1->Navigate(site.resolved(QUrl(QStringLiteral("/trickle.bin"))).toString());
        poll.start(50);
    });
    return Application->Run();
}

} // namespace busywindow
