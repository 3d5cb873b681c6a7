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

private:
    SourceAddress m_source;
    QFont m_pageTextFont;
};
