/*
 * Decides whether a navigation loads here, goes to the desktop shell or is dropped. Navigations
 * arrive in acceptNavigationRequest(), requests for new windows in openNewWindow(); past the
 * preview check, both judge the address with the same scheme tests.
 */
#include "browser/WebPage.h"

#include "browser/PreviewScheme.h"
#include "desktop/DesktopShell.h"

#include <QUrl>
#include <QWebEngineNewWindowRequest>

namespace {

bool isFrameContent(const QUrl &url)
{
    // Frames may also show what the page made itself.
    return WebPage::loadsInView(url) || url.scheme().compare(QLatin1String("blob"), Qt::CaseInsensitive) == 0;
}

// A mailto link passes; file, blob and scheme-less addresses do not.
bool goesToShell(const QUrl &url)
{
    // Our previews are nobody else's business.
    return url.isValid() && !PreviewScheme::isPreview(url) && !url.scheme().isEmpty() && !url.isLocalFile() && !isFrameContent(url);
}

} // namespace

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::openNewWindow);
}

bool WebPage::loadsInView(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")
        || scheme == QLatin1String("about");
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // A preview loads only where the program itself goes, never from a page.
    if (PreviewScheme::isPreview(url)) {
        // Links, forms and redirects to a preview are refused, and so is a preview in a frame.
        return isMainFrame
            && (type == NavigationTypeTyped || type == NavigationTypeBackForward || type == NavigationTypeReload);
    }
    if (isMainFrame ? loadsInView(url) : isFrameContent(url))
        return true;
    // Only a link clicked in the main frame gets to the shell; false still follows, so the page
    // stays.
    if (isMainFrame && type == NavigationTypeLinkClicked && goesToShell(url))
        DesktopShell::open(url.toEncoded());
    return false;
}

void WebPage::openNewWindow(QWebEngineNewWindowRequest &request)
{
    if (!request.isUserInitiated())
        return;
    const QUrl url = request.requestedUrl();
    // A blob address meets neither test, so nothing opens for it.
    if (loadsInView(url))
        load(url);
    else if (goesToShell(url))
        DesktopShell::open(url.toEncoded());
}
