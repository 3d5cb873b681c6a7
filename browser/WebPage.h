#pragma once

#include <QWebEnginePage>

class QWebEngineNewWindowRequest;

// The browser's page: only web pages load in it (http, https, data, about);
// a link to another kind of address that the user clicks goes to the desktop
// shell, file addresses are refused. A link asking for a new window opens in
// this page; a script's pop-up without a user's click is blocked.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit WebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    static bool loadsInView(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void openNewWindow(QWebEngineNewWindowRequest &request);
};
