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
// page does: which link a real press was on, and the one navigation (and the
// one download) that press started there.
//
// Qt WebEngine 6.4 gives no gesture flag, and reports what a script does
// (location.href, a.click()) as a link click, so two things together tell the
// user's act: a press of a mouse button, Enter or Space that came from the
// window system and reached the view, and what a script in a world of its own
// saw that press land on (a link, by its resolved address, or a form's submit
// control). The script tells through the page's console, each line signed
// with a mark the page never sees, in the order the engine does things: its
// lines come before the navigation they lead to.
//
// A navigation is the user's when its first step goes to the pressed link's
// address; the server's redirects that follow straight after belong to it,
// until the page itself starts a navigation or a new document comes. Keys
// that only scroll start nothing, and one press answers for one navigation
// and one download.
class UserInput : public QObject
{
    Q_OBJECT

public:
    explicit UserInput(QWidget *view, QObject *parent = nullptr);
    ~UserInput() override;

    // Goes in every page of the view, in the main frame.
    QWebEngineScript recorder() const;
    // A line of the page's console: true when it was the recorder's, which
    // is then taken in and goes no further.
    bool hear(const QString &message);

    // Each main-frame step the engine asks about, in its order: true when
    // this step starts the navigation of the user's last press.
    bool startsNavigation(const QUrl &url, QWebEnginePage::NavigationType type);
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
    bool reachesView(QObject *receiver) const;
    bool pressedOn(const QUrl &url) const;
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
    // What the last press went down on, until the page says it acted on it.
    bool m_candidateLink = false;
    bool m_candidateForm = false;
    // What the last press was on: a link's address, or a form.
    QUrl m_pressedLink;
    bool m_pressedForm = false;
    // Where the user's form goes, once the page said it is sent.
    QUrl m_formTarget;
    // The next step the program itself asked for.
    QUrl m_expected;
    // The last address of the user's navigation while it is under way.
    QUrl m_navigation;
    // A download the user asked for without a navigation.
    QUrl m_download;
};
