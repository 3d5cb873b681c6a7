#include "classlib/TWebBrowser.h"

#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadStrip.h"
#include "classlib/TForm.h"
#include "browser/UserInput.h"
#include "browser/WebPage.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QOpenGLWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdio>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

bool softwareScene = false;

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

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWebEngineView(parent)
{
    setFocusPolicy(Qt::StrongFocus);

    // A profile without a storage name is off the record.
    m_profile = new QWebEngineProfile(this);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    // Pop-ups only from a user's click.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    m_userInput = new UserInput(this, this);
    m_downloads = new DownloadManager(m_profile, this);
    connect(m_downloads, &DownloadManager::downloadStarted, this, &TWebBrowser::showDownloads);

    m_page = new WebPage(m_profile, this);
    setPage(m_page);

    // The page is composited through OpenGL. Unless the window holds an
    // OpenGL child when it is first created, Qt recreates the window on the
    // page's first frame, and the window manager forgets its state (a
    // maximised window comes back normal). This hidden child settles it early.
    // Drawn in software, the page needs no such child.
    if (!softwareScene) {
        auto *surfaceAnchor = new QOpenGLWidget(this);
        surfaceAnchor->setObjectName(QStringLiteral("surfaceAnchor"));
        surfaceAnchor->hide();
    }

    // The program never deletes its window; the engine must still see the
    // page go before the profile, and running downloads must not leave files.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TWebBrowser::releaseEngine);
}

TWebBrowser::~TWebBrowser()
{
    releaseEngine();
}

void TWebBrowser::releaseEngine()
{
    if (!m_profile)
        return;
    m_downloads->cancelAll();
    delete m_strip;
    delete m_page;
    m_page = nullptr;
    delete m_downloads;
    m_downloads = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

void TWebBrowser::Navigate(const QString &address)
{
    // Addresses arrive fully encoded; QUrl keeps them as they are, except
    // that it writes escaped unreserved characters (%7E) plainly, which
    // RFC 3986 defines as the same address.
    load(QUrl(address, QUrl::StrictMode));
}

void TWebBrowser::showDownloads()
{
    QWidget *area = parentWidget();
    if (m_strip || !area)
        return;
    m_strip = new DownloadStrip(m_downloads, area);
    m_strip->setProperty("Align", QStringLiteral("alBottom"));
}

void TWebBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // A page's source would need a view of its own; Back, Forward and
    // Reload stay.
    menu->removeAction(pageAction(QWebEnginePage::ViewSource));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool TWebBrowser::event(QEvent *event)
{
    const bool handled = QWebEngineView::event(event);
    if (event->type() == QEvent::ChildPolished)
        keepFocusProxyInTabOrder();
    return handled;
}

// The engine creates the widget that really takes the keyboard only once a
// page renders, and Qt puts a new widget at some other place in the window's
// tab chain. Put it where the browser stands in the window's tab order.
void TWebBrowser::keepFocusProxyInTabOrder()
{
    QWidget *proxy = focusProxy();
    if (!proxy || proxy == m_orderedProxy)
        return;
    m_orderedProxy = proxy;
    if (auto *form = qobject_cast<TForm *>(window()))
        form->reapplyTabOrder();
}

void TWebBrowser::prepareEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A choice made in the environment is the user's; otherwise the page is
    // drawn in software where there is no graphics device to draw with.
    const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    if (!chosen && !hasGraphicsDevice()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        softwareScene = true;
    }
#ifndef Q_OS_WIN
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("quillora: running as root, so the browser engine's sandbox is off\n", stderr);
    }
#endif
}
