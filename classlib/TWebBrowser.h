#pragma once

#include "downloads/view/DownloadStrip.h"

#include <QPointer>
#include <QWebEngineView>

class DownloadManager;
class QWebEngineProfile;
class UserInput;
class WebPage;

// The embedded browser. Navigate() requests the address it is given.
//
// It browses off the record (nothing kept on disk between runs), in a profile
// of its own that its page uses from construction. Downloads are saved in
// the user's download folder and shown in a strip that the browser docks at
// the bottom of its parent (a TPanel) when the first one starts.
class TWebBrowser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    void Navigate(const QString &address);

    // Must run before the application object is created. Keeps the engine's
    // sandbox on, except as root, where Chromium cannot start with it; then
    // it is turned off and one line on stderr says so.
    static void prepareEngine();

    // The user's own presses on the view, as against what its page does.
    UserInput *userInput() const { return m_userInput; }

    DownloadManager *downloads() const { return m_downloads; }
    // Null until the first download starts.
    DownloadStrip *downloadStrip() const { return m_strip; }

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void keepFocusProxyInTabOrder();
    void showDownloads();
    void releaseEngine();

    QPointer<QWidget> m_orderedProxy;
    QWebEngineProfile *m_profile = nullptr;
    WebPage *m_page = nullptr;
    UserInput *m_userInput = nullptr;
    DownloadManager *m_downloads = nullptr;
    QPointer<DownloadStrip> m_strip;
};
