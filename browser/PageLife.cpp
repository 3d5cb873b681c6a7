#include "browser/PageLife.h"

#include "browser/area/WebView.h"
#include "browser/page/WebPage.h"

#include <QApplication>
#include <QEvent>
#include <QWebEngineLoadingInfo>

PageLife::PageLife(WebView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    view->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &PageLife::focusChanged);
}

// Taking the window down moves the focus from widget to widget; nobody is
// left to be told.
PageLife::~PageLife()
{
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void PageLife::follow(WebPage *page)
{
    if (page == m_page)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (!page)
        return;
    connect(page, &WebPage::userNavigated, this, &PageLife::userLeft);
    // What came, or the notice of what could not: a load replaced by
    // another or turned into a download shows nothing new.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        const bool came = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
            || (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != -3);
        if (came)
            emit shown(info.url());
    });
    // A page put in place of another (one kept for Back, a viewer loaded
    // ahead) is a new address on the screen as much as a load is.
    if (!page->url().isEmpty())
        emit shown(page->url());
}

bool PageLife::inView(const QWidget *widget) const
{
    return widget && m_view && (widget == m_view || m_view->isAncestorOf(widget));
}

bool PageLife::eventFilter(QObject *watched, QEvent *event)
{
    // The engine makes its input widget when a page first renders, and a
    // new one when a page of another kind comes.
    if (watched == m_view && event->type() == QEvent::ChildPolished && m_view->focusProxy() != m_input) {
        m_input = m_view->focusProxy();
        emit inputWidgetChanged(false);
    }
    return QObject::eventFilter(watched, event);
}

// The engine replaces the widget that takes the page's keys when a page of
// another kind comes (a PDF, a preview, a page back from one), by Back,
// Forward, Reload or the page's own doing. The old widget takes the focus
// with it, to nothing or to the next control in the window.
void PageLife::focusChanged(QWidget *old, QWidget *now)
{
    if (!m_view)
        return;
    if (inView(now)) {
        m_keyboardInPage = true;
        return;
    }
    // The window going to the background takes the focus from everything;
    // it comes back with the window.
    if (!m_keyboardInPage || !m_view->isActiveWindow())
        return;
    // Lost to nothing in the active window: its widget went. Handed on to
    // another control: only when the widget that had it was hidden.
    const bool inputWidgetWent = !now || (old && !old->isVisible() && m_view->isAncestorOf(old));
    if (!inputWidgetWent) {
        m_keyboardInPage = false;
        return;
    }
    emit inputWidgetChanged(true);
}
