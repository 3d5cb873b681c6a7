#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <optional>

// The program's window in a child process of the test, with a download of
// the site's /trickle.bin running and, when asked, a page of its /hang that
// never finishes loading; until the window manager closes it or a signal
// ends it. It prints "busy" once all that is under way, and "asked: " and
// the question for each quit question, which it answers as told.
namespace busywindow {

struct Options {
    bool quitWhenAsked = true;
    bool pageLoading = false;
};

// Starts the child with a home of `home` and waits until it is busy. Checks
// with QVERIFY; what it printed so far is in `output`.
void start(QProcess &child, const QString &home, const QUrl &site, Options options, QByteArray &output);

// From main(): runs the child when the command line is the one start() gives.
std::optional<int> runIfAsked(int argc, char **argv);

} // namespace busywindow
