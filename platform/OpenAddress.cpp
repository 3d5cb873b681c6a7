#include "platform/OpenAddress.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace platform {

#ifdef _WIN32

bool openAddress(const std::string &address)
{
    if (address.find('\0') != std::string::npos)
        return false;
    // The address as the bytes it is, not widened: the shell reads it as the
    // program's own 8-bit text.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(GetDesktopWindow(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values up to 32 are errors.
    return result > 32;
}

#else

namespace {

std::string findOnPath(std::string_view program)
{
    const char *variable = std::getenv("PATH");
    std::string_view rest = variable ? variable : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty())
            continue;
        std::string candidate(folder);
        candidate += '/';
        candidate += program;
        struct stat status = {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// After fork() in a program with threads, the child may only make
// async-signal-safe calls: everything it needs is made before.
bool startDetached(const std::string &program, const std::string &argument)
{
    char *const arguments[] = {const_cast<char *>(program.c_str()), const_cast<char *>(argument.c_str()), nullptr};
    // The opener's own child writes errno here if it cannot start the
    // program; a successful exec closes the pipe with nothing written.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    // No handler of the program may run in the children.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);

    const pid_t middle = fork();
    if (middle == 0) {
        // A session of its own: the opener outlives the program and its terminal.
        setsid();
        const pid_t opener = fork();
        if (opener == 0) {
            // What the opener and the programs it starts print can carry the
            // address, and the terminal is not theirs to write to.
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
                if (null > STDERR_FILENO)
                    close(null);
            }
            struct sigaction standard = {};
            standard.sa_handler = SIG_DFL;
            sigaction(SIGPIPE, &standard, nullptr);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(arguments[0], arguments, environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (opener < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        }
        // The opener is handed to init, which reaps it.
        _exit(0);
    }

    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(report[1]);
    if (middle < 0) {
        close(report[0]);
        return false;
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return got == 0;
}

} // namespace

bool openAddress(const std::string &address)
{
    if (address.find('\0') != std::string::npos)
        return false;
    // One argument, no shell: nothing in the address can become a command.
    const std::string program = findOnPath("xdg-open");
    return !program.empty() && startDetached(program, address);
}

#endif

} // namespace platform
