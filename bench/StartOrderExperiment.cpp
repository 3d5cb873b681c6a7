// The program's start-up with one step moved, to measure what moving it
// would gain. Built twice:
//   QUILLORA_BENCH_ENGINE_FIRST   starts the browser engine before the
//                                 window is built;
//   QUILLORA_BENCH_NAVIGATE_EARLY asks for the start page once the window is
//                                 built, before it is shown (the window asks
//                                 again when shown, as usual);
//   QUILLORA_BENCH_NO_GL_CHILD    removes the browser's hidden OpenGL child
//                                 before the window is shown (meant to run
//                                 with QT_QUICK_BACKEND=software, where the
//                                 view needs no OpenGL surface).
// Otherwise the same steps as the program's main().
#include "search/SearchAddresses.h"
#include "app/ProgramStart.h"
#include "browser/TWebBrowser.h"
#include "mainwindow/Unit1.h"

#include <QOpenGLWidget>
#include <QWebEngineProfile>

int main(int argc, char *argv[])
{
    ProgramStart start(argc > 0 ? argv[0] : nullptr);

#ifdef QUILLORA_BENCH_ENGINE_FIRST
    QWebEngineProfile::defaultProfile();
#endif

    Application->CreateForm(Form1);

#ifdef QUILLORA_BENCH_NAVIGATE_EARLY
    Form1->wb1->Navigate(QString::fromStdString(search::startAddress()));
#endif

#ifdef QUILLORA_BENCH_NO_GL_CHILD
    delete Form1->wb1->findChild<QOpenGLWidget *>(QStringLiteral("surfaceAnchor"));
#endif

    return Application->Run();
}
