#include "classlib/TApplication.h"
#include "mainwindow/Unit1.h"

#include <QCoreApplication>

#include "classlib/TWebBrowser.h"

int main(int argc, char *argv[])
{
    TWebBrowser::prepareEngine();

    // The program reads no command line, Qt's own options included.
    int appArgc = argc > 0 ? 1 : 0;
    char *appArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    TApplication application(appArgc, appArgv);

    Application->Initialize();
    Application->setTitle(QStringLiteral("Quillora"));
    Application->CreateForm(Form1);
    return Application->Run();
}
