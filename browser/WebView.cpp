#include "browser/WebView.h"

#include "browser/EngineSetup.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QOpenGLWidget>

WebView::WebView(QWidget *parent)
    : QWebEngineView(parent)
{
    setFocusPolicy(Qt::StrongFocus);

    // The page is composited through OpenGL. Unless the window holds an
    // OpenGL child when it is first created, Qt recreates the window on the
    // page's first frame, and the window manager forgets its state (a
    // maximised window comes back normal). This hidden child settles it early.
    // Drawn in software, the page needs no such child.
    if (!browser::drawsInSoftware()) {
        auto *surfaceAnchor = new QOpenGLWidget(this);
        surfaceAnchor->setObjectName(QStringLiteral("surfaceAnchor"));
        surfaceAnchor->hide();
    }
}

void WebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->removeAction(pageAction(QWebEnginePage::ViewSource));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
