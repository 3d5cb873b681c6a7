// The least a Qt WebEngine program can do: one view loading one page.
// Usage: bench-floor URL
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: bench-floor URL\n", stderr);
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium cannot start its sandbox as root; the program turns it off
    // there and only there, and so does the floor.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication application(argc, argv);
    QWebEngineView view;
    view.load(QUrl(QString::fromLocal8Bit(argv[1]), QUrl::StrictMode));
    // Maximised, as the program starts, so both draw the same area.
    view.showMaximized();
    return application.exec();
}
