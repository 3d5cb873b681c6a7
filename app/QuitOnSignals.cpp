/*
 * Carries a signal out of its handler to the event loop through one process-wide pipe. The object
 * that opens the pipe installs the handlers and keeps both until its destructor.
 */
#include "app/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

int signalPipe[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int)
{
    // write() may change errno, which the interrupted code may still need.
    const int saved = errno;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace
#endif

QuitOnSignals::QuitOnSignals(QObject *parent)
    : QObject(parent)
{
#ifndef Q_OS_WIN
    // A second object, or one whose pipe fails, keeps a null m_notifier, so its destructor changes
    // nothing. Non-blocking ends let the read loop below stop once the pipe is empty.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // exit(), not quit(): quit() would close the windows first, and
        // closing the window may ask; a signal never does.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Signals)
        sigaction(signal, &action, nullptr);
#endif
}

QuitOnSignals::~QuitOnSignals()
{
#ifndef Q_OS_WIN
    if (!m_notifier)
        return;
    // The default actions return before the pipe closes, so no later signal writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals)
        sigaction(signal, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
#endif
}
