// The least a Qt WebEngine program can do: one view loading one page.
// Usage: bench-floor URL [RESULTS_PREFIX]
// With RESULTS_PREFIX, a line edit above the view loads RESULTS_PREFIX
// followed by its text, percent-encoded, when Enter is pressed: the least
// a program can do to turn a key press into a navigation.
#include <QApplication>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: bench-floor URL [RESULTS_PREFIX]\n", stderr);
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium cannot start its sandbox as root; the program turns it off
    // there and only there, and so does the floor.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication application(argc, argv);
    const QUrl start(QString::fromLocal8Bit(argv[1]), QUrl::StrictMode);

    if (argc == 2) {
        QWebEngineView view;
        view.load(start);
        // Maximised, as the program starts, so both draw the same area.
        view.showMaximized();
        return application.exec();
    }

    const QByteArray prefix(argv[2]);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QLineEdit(&window);
    auto *view = new QWebEngineView(&window);
    layout->addWidget(box);
    layout->addWidget(view, 1);
    QObject::connect(box, &QLineEdit::returnPressed, view, [box, view, prefix] {
        view->load(QUrl::fromEncoded(prefix + box->text().toUtf8().toPercentEncoding(), QUrl::StrictMode));
    });
    view->load(start);
    window.showMaximized();
    box->setFocus();
    return application.exec();
}
