#pragma once

#include <QWebEngineView>

// The embedded browser. Navigate() requests the address it is given.
class TWebBrowser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);

    void Navigate(const QString &address);
};
