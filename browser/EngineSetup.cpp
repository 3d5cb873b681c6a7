#include "browser/EngineSetup.h"

#include "browser/preview/PreviewScheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>

#include <cstdio>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace browser {
namespace {

bool softwareScene = false;

// Drawn in software, the process runs without OpenGL, yet Qt WebEngine asks
// for an OpenGL context at every start all the same, and both refusals go to
// the default category, where a real error would go too. Only these two, said
// word for word, move to a category of their own, off unless a user's
// QT_LOGGING_RULES turns it on.
Q_LOGGING_CATEGORY(withoutOpenGl, "quillora.engine.opengl")

QtMessageHandler nextHandler = nullptr;

bool isRefusedOpenGl(const QString &text)
{
    const QString said = text.trimmed();
    return said.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, "))
        || said == QLatin1String("No suitable graphics backend found");
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "default") == 0 && isRefusedOpenGl(text)
        && !withoutOpenGl().isWarningEnabled())
        return;
    nextHandler(type, context, text);
}

void runWithoutOpenGl()
{
    // Qt's X11 platform would otherwise load Mesa and its compiler (about
    // 58 MiB and 70 ms of the start) for drawing nothing uses.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!nextHandler)
        nextHandler = qInstallMessageHandler(handleMessage);
}

// Without a graphics device, OpenGL is emulated on the processor, and
// starting it (compiling its shaders) costs more than drawing the page in
// software takes.
bool hasGraphicsDevice()
{
#ifdef Q_OS_LINUX
    const QStringList devices = QDir(QStringLiteral("/dev/dri"))
        .entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System);
    return !devices.isEmpty();
#else
    return true;
#endif
}

} // namespace

QByteArray withProgramSwitches(const QByteArray &switches)
{
    static const QByteArray leftOut = "--disable-blink-features=";
    static const QByteArray feature = "FileSystemAccess";
    QList<QByteArray> words = switches.simplified().split(' ');
    words.removeAll(QByteArray());
    bool added = false;
    // The engine reads only the last of a repeated switch.
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        if (!word->startsWith(leftOut))
            continue;
        const QByteArray list = word->mid(leftOut.size());
        if (!list.split(',').contains(feature))
            *word = leftOut + (list.isEmpty() ? feature : list + ',' + feature);
        added = true;
        break;
    }
    if (!added)
        words.append(leftOut + feature);
    return words.join(' ');
}

void prepareEngine()
{
    // What the engine reports about its own start stays out of the terminal:
    // its set-up dump, and its note that the sandbox is off (said below in
    // words a user reads), which goes to the default category, where nothing
    // of the program's own goes at the info level. Rules in QT_LOGGING_RULES
    // still win over these, for whoever asks for the messages.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\n"
                                                    "default.info=false\n"
                                                    "quillora.engine.opengl.warning=false"));
    // The engine reads this once, when it starts, and then gives the page's
    // contents to screen readers whenever the desktop says one is running;
    // without it a screen reader finds an empty document. The user's own
    // setting wins, "0" included.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    PreviewScheme::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", withProgramSwitches(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A choice made in the environment is the user's; otherwise the page is
    // drawn in software where there is no graphics device to draw with.
    const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    if (!chosen && !hasGraphicsDevice()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        softwareScene = true;
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            runWithoutOpenGl();
    }
#ifndef Q_OS_WIN
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("quillora: running as root, so the browser engine's sandbox is off\n", stderr);
    }
#endif
}

bool drawsInSoftware()
{
    return softwareScene;
}

} // namespace browser
