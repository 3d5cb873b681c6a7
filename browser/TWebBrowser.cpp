#include "browser/TWebBrowser.h"

#include "browser/Browser.h"
#include "browser/PageLife.h"
#include "browser/page/WebPage.h"
#include "browser/area/WebView.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QUrl>

TWebBrowser::TWebBrowser(QWidget *parent)
    : BrowserArea(parent)
    , m_browser(new Browser(this))
{
    // Only a new widget has a place to take; the old one may be in its
    // destructor when it lets the keyboard go.
    connect(m_browser->pageLife(), &PageLife::inputWidgetChanged, this, [this](bool tookKeyboard) {
        if (!tookKeyboard)
            keepFocusProxyInTabOrder();
    });
    const QWebEngineSettings *settings = page()->settings();
    QFont text(settings->fontFamily(QWebEngineSettings::StandardFont));
    text.setPixelSize(settings->fontSize(QWebEngineSettings::DefaultFontSize));
    view()->setPageTextFont(text);
}

// The engine must see the page go while its view is still there.
TWebBrowser::~TWebBrowser()
{
    delete m_browser;
}

void TWebBrowser::Navigate(const QString &address)
{
    // Addresses arrive fully encoded; QUrl keeps them as they are, except
    // that it writes escaped unreserved characters (%7E) plainly, which
    // RFC 3986 defines as the same address.
    m_browser->navigate(QUrl(address, QUrl::StrictMode));
}

bool TWebBrowser::mayClose()
{
    return m_browser->mayClose(window());
}

QWebEnginePage *TWebBrowser::page() const
{
    return view()->page();
}

void TWebBrowser::setPageVisible(bool visible)
{
    page()->setVisible(visible);
}

UserInput *TWebBrowser::userInput() const
{
    return m_browser->userInput();
}

PagePrinter *TWebBrowser::printer() const
{
    return m_browser->printer();
}

DownloadManager *TWebBrowser::downloads() const
{
    return m_browser->downloads();
}

DownloadStrip *TWebBrowser::downloadStrip() const
{
    return m_browser->downloadStrip();
}

// The engine creates the widget that really takes the keyboard only once a
// page renders, and Qt puts a new widget at some other place in the window's
// tab chain. Put it where the browser stands in the window's tab order.
void TWebBrowser::keepFocusProxyInTabOrder()
{
    QWidget *proxy = view()->focusProxy();
    if (!proxy || proxy == m_orderedProxy)
        return;
    m_orderedProxy = proxy;
    // Setting a child as focus proxy puts this widget right before it in the
    // chain, as the engine just did with its view: the browser, its view and
    // the input widget then stand together, and the window's tab order moves
    // them as one.
    setFocusProxy(nullptr);
    setFocusProxy(view());
    emit focusTargetChanged();
}
