#pragma once

#include <QFont>
#include <QWebEngineView>

#include <functional>

// The view that shows the page. Its context menu keeps Back, Forward and
// Reload and leaves out what would need a view of its own (the page's source)
// or a tab or window this browser does not have. A web address, of a link or
// of the page, opens in the desktop's browser from it.
class WebView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit WebView(QWidget *parent = nullptr);

    // The web address of what the view shows, where the view shows it under
    // an address of the program's own (a PDF from its copy); empty for none.
    using SourceAddress = std::function<QUrl(const QUrl &shown)>;
    void setSourceAddress(SourceAddress source) { m_source = std::move(source); }

    // The page's text in its standard font at its default size, of which the
    // view is always tall enough to show a few lines.
    void setPageTextFont(const QFont &font);
    QSize minimumSizeHint() const override;

signals:
    // The menu's Print was chosen.
    void printChosen();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The view, and the engine's widget that takes its keyboard, are named
    // for a screen reader with the page's title: the page is what it hears
    // when the keyboard lands in the view.
    void nameThePage();
    // A new page has come with the keyboard in the view (after a search, a
    // link, Back): the keyboard is on it now, as a screen reader is told, or
    // it would go on reading the last page's link that had the keyboard.
    void tellPageCame();

    SourceAddress m_source;
    QFont m_pageTextFont;
    // As the view last told them: asking the view would make it a page of
    // its own while the window is taken down.
    QString m_title;
    QUrl m_url;
    bool m_pageComing = false;
};
