#include "TWebBrowser.h"

#include <QOpenGLWidget>
#include <QUrl>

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
