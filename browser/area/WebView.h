#pragma once

#include <QWebEngineView>

// The view that shows the page. Its context menu keeps Back, Forward and
// Reload and leaves out what would need a view of its own (the page's source)
// or a tab or window this browser does not have. A web address, of a link or
// of the page, opens in the desktop's browser from it.
class WebView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit WebView(QWidget *parent = nullptr);

signals:
    // The menu's Print was chosen.
    void printChosen();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
