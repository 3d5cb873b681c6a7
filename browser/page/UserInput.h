#pragma once

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <utility>

class QWidget;

// The program's own record of what the user did on a view, as against what a
// page does: which link or form a real press was on, and the one navigation
// (and the one download) that press started there.
//
// Qt WebEngine 6.4 gives no gesture flag, and reports what a script does
// (location.href, a.click()) as a link click, so two things together tell the
// user's act: a press of a mouse button, Enter or Space that came from the
// window system and reached the view, and what a script in a world of its own,
// in every frame, saw that press land on (a link, by its address as it was
// activated, or a form's submit control or field, by where the form was to
// go then). That script tells of the press only once the engine has begun
// the navigation that activation leads to, to that address (or, for a link
// that opens in a window of its own or in another frame, as it is
// activated), and takes it back when the page calls that off: a press whose
// default the page prevented, or that the page sent elsewhere, starts
// nothing, then or later. It tells through the page's console, each line
// signed with a mark the page never sees, in the order the engine does
// things: its lines come before the navigation they lead to.
//
// A navigation is the user's when its first step goes to the pressed
// address; in the page's own frame the server's redirects that follow
// straight after belong to it, until the page itself starts a navigation or
// a new document comes. A frame's steps are its own: they neither carry on
// nor end the page's. Keys that only scroll start nothing, and one press
// answers for one navigation and one download.
class UserInput : public QObject
{
    Q_OBJECT

public:
    explicit UserInput(QWidget *view, QObject *parent = nullptr);
    ~UserInput() override;

    // Go in every page of the view, in every frame, from the document's
    // start: the recorder, and what lets it see into a page's closed shadow
    // trees.
    QList<QWebEngineScript> recorder() const;
    // A line of the page's console: true when it was the recorder's, which
    // is then taken in and goes no further.
    bool hear(const QString &message);

    // Each step the engine asks about, in its order: true when this step
    // starts the navigation of the user's last press, in the page's own
    // frame or in one of its frames.
    bool startsNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // `url` is a step of the user's navigation now: the program's for them,
    // or a link of their press, or the server's redirects after either.
    bool isUsersNavigation(const QUrl &url) const;
    // A link of the user's last press asks for a window of its own.
    bool opensWindow(const QUrl &url);
    // The program goes to url for the user (a search, a link of theirs in a
    // window of its own): what comes of it is theirs.
    void expectNavigation(const QUrl &url);
    // The program saves url for the user ("Save link").
    void expectDownload(const QUrl &url);
    // Asked once for each new download: whether the user started it. Uses
    // that act up.
    bool takeDownload(const QUrl &url);
    // Whether a real press has reached the view since the last time this
    // was asked: what must come of the user alone (the upload chooser) asks
    // for one of its own each time. Uses it up.
    bool takeFreshPress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { None, Link, Form };

    bool reachesView(QObject *receiver) const;
    void heard(bool inFrame, const QString &what, const QStringList &words);
    bool pressedOn(const QUrl &url, Kind kind) const;
    void forgetPress();

    QPointer<QWidget> m_view;
    QByteArray m_mark;
    // Presses from the window system the recorder has not told of yet.
    int m_realPresses = 0;
    quint64 m_lastPressTime = 0;
    QEvent::Type m_lastPressType = QEvent::None;
    // Keys Qt offered to the shortcuts with the window system's time, not
    // yet come themselves: key code and time, in their order.
    QList<std::pair<int, quint64>> m_offeredKeys;
    // The last press takeFreshPress() used up.
    std::pair<quint64, QEvent::Type> m_takenPress{0, QEvent::None};
    // What the last press went down on, until the recorder says its
    // navigation began.
    Kind m_candidate = Kind::None;
    // Where the last press went, a link's or a form's, until a step goes there.
    QUrl m_pressed;
    Kind m_pressedKind = Kind::None;
    // The next step the program itself asked for.
    QUrl m_expected;
    // The last address of the user's navigation in the page's own frame
    // while it is under way.
    QUrl m_navigation;
    // The user's navigation in a frame, until its document or its download
    // has come.
    QUrl m_frameNavigation;
    // A download the user asked for without a navigation.
    QUrl m_download;
};
