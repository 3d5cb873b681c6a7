#include "TWebBrowser.h"

#include "TForm.h"

#include <QCoreApplication>
#include <QOpenGLWidget>
#include <QUrl>

#include <cstdio>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWebEngineView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The page is composited through OpenGL. Unless the window holds an
    // OpenGL child when it is first created, Qt recreates the window on the
    // page's first frame, and the window manager forgets its state (a
    // maximised window comes back normal). This hidden child settles it early.
    auto *surfaceAnchor = new QOpenGLWidget(this);
    surfaceAnchor->setObjectName(QStringLiteral("surfaceAnchor"));
    surfaceAnchor->hide();
}

void TWebBrowser::Navigate(const QString &address)
{
    // Addresses arrive fully encoded; QUrl keeps them as they are, except
    // that it writes escaped unreserved characters (%7E) plainly, which
    // RFC 3986 defines as the same address.
    load(QUrl(address, QUrl::StrictMode));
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
#ifndef Q_OS_WIN
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("quillora: running as root, so the browser engine's sandbox is off\n", stderr);
    }
#endif
}
