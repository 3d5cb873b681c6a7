#include "browser/area/WebView.h"

#include "browser/EngineSetup.h"
#include "desktop/DesktopShell.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QOpenGLWidget>
#include <QUrl>
#include <QWebEngineContextMenuRequest>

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
