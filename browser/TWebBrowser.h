#pragma once

#include "browser/area/BrowserArea.h"

#include <QPointer>

class Browser;
class DownloadManager;
class DownloadStrip;
class PagePrinter;
class QWebEnginePage;
class UserInput;

// The embedded browser as the window sees it: Navigate() requests the
// address it is given; the keyboard focus goes to the page, and the page's
// input widget keeps the browser's place in the window's tab order.
class TWebBrowser : public BrowserArea
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    void Navigate(const QString &address);
    // Closing the window now would end running downloads: the user says.
    bool mayClose();
    // Out of sight though its window is shown (rolled up, say), the page is
    // told it is hidden, and the engine stops drawing it; its downloads go on.
    void setPageVisible(bool visible);

    Browser *browser() const { return m_browser; }
    QWebEnginePage *page() const;
    // The user's own presses on the view, as against what its page does.
    UserInput *userInput() const;
    // Ctrl+P and the context menu's Print open the print dialog through it.
    PagePrinter *printer() const;
    DownloadManager *downloads() const;
    // Hidden while it has nothing to show.
    DownloadStrip *downloadStrip() const;

signals:
    // The widget that really takes the keyboard has changed; the window puts
    // it at the browser's place in its tab order again.
    void focusTargetChanged();

private:
    void keepFocusProxyInTabOrder();

    Browser *m_browser = nullptr;
    QPointer<QWidget> m_orderedProxy;
};
