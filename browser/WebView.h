#pragma once

#include <QWebEngineView>

// The view that shows the page. Its context menu keeps Back, Forward and
// Reload and leaves out what would need a view of its own (the page's source).
class WebView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit WebView(QWidget *parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
