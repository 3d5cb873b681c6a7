#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class QWidget;
class WebPage;
class WebView;

// The one listener to the life of the page the view shows. The page, the
// view and the application each say in their own way that the user has gone
// elsewhere, that something new is on the screen, or that the engine has
// swapped the widget that takes the keyboard; everything else in the browser
// learns it from here, as three facts, whichever page the view shows now:
//   userLeft             the user went somewhere: a search, a link or form
//                        they pressed, Back, Forward or Reload (no address
//                        then), the menu's Open link. Once for each; never
//                        for a copy of the program's own shown in place.
//   shown                the view shows an address now: a page of the web
//                        or a document of the program's own has loaded, or
//                        could not be (its notice is shown), or a page was
//                        put in place of another.
//   inputWidgetChanged   the engine replaced its input widget; true when the
//                        old one took the keyboard with it from a page the
//                        user had left it in.
// A new listener connects to these, never to the page, the view or the
// application.
class PageLife : public QObject
{
    Q_OBJECT

public:
    explicit PageLife(WebView *view, QObject *parent = nullptr);
    ~PageLife() override;

    // The page the view shows from now on; only its signals count.
    void follow(WebPage *page);
    WebPage *page() const { return m_page; }

signals:
    void userLeft(const QUrl &target);
    void shown(const QUrl &url);
    void inputWidgetChanged(bool tookKeyboard);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    bool inView(const QWidget *widget) const;

    QPointer<WebView> m_view;
    QPointer<WebPage> m_page;
    QPointer<QWidget> m_input;
    // The keyboard was last in the page, and the user has not moved it out
    // since.
    bool m_keyboardInPage = false;
};
