#include "TApplication.h"
#include "Unit1.h"

#include <QCoreApplication>

#include <cstdio>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// Chromium refuses to start as root with its sandbox on. Only then is it
// turned off; every other user keeps it.
void prepareBrowserSandbox()
{
#ifndef Q_OS_WIN
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("quillora: running as root, so the browser engine's sandbox is off\n", stderr);
    }
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    prepareBrowserSandbox();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The program reads no command line, Qt's own options included.
    int appArgc = argc > 0 ? 1 : 0;
    char *appArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    TApplication application(appArgc, appArgv);

    Application->Initialize();
    Application->setTitle(QStringLiteral("Quillora"));
    Application->CreateForm(Form1);
    return Application->Run();
}
