#pragma once

#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QWebEngineScript;
class WebView;

// The part of the window that shows the page, and what is shown with it:
// bars stacked below the page (downloads, find, messages) and small overlays
// over it (a loading line, a link's address). Whoever adds a bar or an
// overlay keeps showing and hiding it; the area only places it.
//
// The area's keys work with the focus anywhere in it, and only when the page
// (or a bar's control) leaves them unhandled: a page that uses a key keeps it.
class BrowserArea : public QWidget
{
    Q_OBJECT

public:
    // Where a bar goes below the page, nearest the page first. Bars in the
    // same place stack in the order they were added.
    enum class BarPlace { Error, PageDialog, Preview, Find, Downloads };

    // Who is asked first when Escape reaches the area unhandled: the first
    // handler that takes the key ends the round.
    enum class EscapeStep { PageDialog, FindBar, Conversion, Load };
    using EscapeHandler = std::function<bool()>;
    // Returns whether it took the key.
    using KeyHandler = std::function<bool()>;

    explicit BrowserArea(QWidget *parent = nullptr);
    ~BrowserArea() override;

    WebView *view() const { return m_view; }

    // The area takes the bar as its child.
    void addBar(QWidget *bar, BarPlace place);

    // Over the page, at the edge or corner named by `alignment` (Qt::AlignTop
    // alone spans the page's width at its top edge; Qt::AlignBottom |
    // Qt::AlignLeft is the bottom-left corner). An overlay has its size hint
    // (or the page's width), follows the page's geometry, and never takes
    // the mouse: clicks reach the page beneath it.
    void addOverlay(QWidget *overlay, Qt::Alignment alignment);

    void addEscapeHandler(EscapeStep step, EscapeHandler handler);

    // `key` with exactly its modifiers; the keypad's keys count as the main
    // keyboard's. Escape goes through addEscapeHandler instead.
    void addKey(QKeyCombination key, KeyHandler handler);

    // `key` taken with the focus anywhere in the area before the page sees
    // it: a page cannot keep it. For the few keys that must always work,
    // such as going back from a page that keeps every key.
    void addKeyBeforePage(QKeyCombination key, std::function<void()> handler);

    // The engine reports Escape as handled even where no script took it.
    // This script, in every page of the area's profile, keeps the page's
    // last Escape so that the area can tell.
    static QWebEngineScript escapeRecorder();

    // The engine replaced the widget that takes the page's keys; true when
    // the old one took the keyboard with it.
    void inputWidgetChanged(bool tookKeyboard);
    // The page shown has loaded: the keyboard Qt says it has reaches it.
    void pageShown();
    // Something new to read in the page: the keyboard goes there, unless the
    // user has it elsewhere in the window or in a bar they use. True when
    // it went.
    bool bringKeyboardToPage();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    struct Bar {
        QPointer<QWidget> widget;
        BarPlace place;
    };
    struct Overlay {
        QPointer<QWidget> widget;
        Qt::Alignment alignment;
    };
    struct Escape {
        EscapeStep step;
        EscapeHandler handler;
    };

    struct Key {
        QKeyCombination key;
        KeyHandler handler;
    };

    bool offerEscape();
    bool focusIsInPage() const;
    void placeOverlay(const Overlay &overlay) const;
    void placeOverlays() const;

    WebView *m_view = nullptr;
    QVBoxLayout *m_column = nullptr;
    QList<Bar> m_bars;
    QList<Overlay> m_overlays;
    QList<Escape> m_escapes;
    QList<Key> m_keys;
    bool m_escapeTakenOnPress = false;
};
