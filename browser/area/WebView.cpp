#include "browser/area/WebView.h"

#include "browser/EngineSetup.h"
#include "desktop/DesktopShell.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QEvent>
#include <QMenu>
#include <QOpenGLWidget>
#include <QUrl>
#include <QWebEngineContextMenuRequest>

#include <utility>

namespace {

// Only these go to the desktop's browser from the menu; anything else a page
// links to is no address a user could read there.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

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
    connect(this, &QWebEngineView::titleChanged, this, [this](const QString &title) {
        m_title = title;
        nameThePage();
    });
    connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
        m_url = url;
        nameThePage();
    });
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_pageComing = true; });
    // A load turned into a download, or stopped, brings no page.
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (std::exchange(m_pageComing, false) && ok)
            tellPageCame();
    });
}

bool WebView::event(QEvent *event)
{
    const bool handled = QWebEngineView::event(event);
    // The engine makes and replaces the widget that takes the keyboard as
    // pages render.
    if (event->type() == QEvent::ChildPolished)
        nameThePage();
    return handled;
}

void WebView::nameThePage()
{
    QString name = m_title;
    if (name.isEmpty())
        name = m_url.toDisplayString(QUrl::RemoveUserInfo);
    if (name.isEmpty())
        name = tr("Page");
    if (accessibleName() != name)
        setAccessibleName(name);
    if (QWidget *input = focusProxy(); input && input->accessibleName() != name)
        input->setAccessibleName(name);
}

void WebView::tellPageCame()
{
    nameThePage();
    QWidget *input = focusProxy();
    if (!input || !input->hasFocus())
        return;
    QAccessibleEvent focus(input, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void WebView::setPageTextFont(const QFont &font)
{
    m_pageTextFont = font;
    updateGeometry();
}

QSize WebView::minimumSizeHint() const
{
    // Three lines, and a fourth line's height for a scroll bar across the
    // page, which a page wider than the view has.
    QSize smallest(0, 4 * QFontMetrics(m_pageTextFont).lineSpacing());
    // What is shown over the page in its place (a notice that it could not
    // be loaded) is whole too.
    const QList<QWidget *> shown = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : shown) {
        if (child != focusProxy() && !child->isWindow() && child->isVisibleTo(this))
            smallest = smallest.expandedTo(child->minimumSizeHint());
    }
    return smallest;
}

void WebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QWebEnginePage::WebAction dropped : {QWebEnginePage::ViewSource, QWebEnginePage::OpenLinkInNewTab,
                                              QWebEnginePage::OpenLinkInNewWindow,
                                              QWebEnginePage::OpenLinkInNewBackgroundTab,
                                              QWebEnginePage::OpenLinkInThisWindow})
        menu->removeAction(pageAction(dropped));

    QAction *first = menu->actions().value(0);
    const QUrl link = lastContextMenuRequest() ? lastContextMenuRequest()->linkUrl() : QUrl();
    if (isWebAddress(link)) {
        auto *open = new QAction(tr("Open link"), menu);
        connect(open, &QAction::triggered, this, [this] { triggerPageAction(QWebEnginePage::OpenLinkInThisWindow); });
        auto *outside = new QAction(tr("Open link in your web browser"), menu);
        connect(outside, &QAction::triggered, this, [link] { DesktopShell::open(link.toEncoded()); });
        menu->insertActions(first, {open, outside});
        if (first)
            menu->insertSeparator(first);
    }
    QUrl shown = url();
    if (m_source && !isWebAddress(shown))
        shown = m_source(shown);
    if (isWebAddress(shown)) {
        menu->addSeparator();
        menu->addAction(tr("Open page in your web browser"), this,
                        [shown] { DesktopShell::open(shown.toEncoded()); });
    }
    menu->addSeparator();
    menu->addAction(tr("Print..."), this, &WebView::printChosen);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
