#pragma once

#include <QPointer>
#include <QWebEngineView>

// The embedded browser. Navigate() requests the address it is given.
class TWebBrowser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);

    void Navigate(const QString &address);

    // Must run before the application object is created. Keeps the engine's
    // sandbox on, except as root, where Chromium cannot start with it; then
    // it is turned off and one line on stderr says so.
    static void prepareEngine();

protected:
    bool event(QEvent *event) override;

private:
    void keepFocusProxyInTabOrder();

    QPointer<QWidget> m_orderedProxy;
};
