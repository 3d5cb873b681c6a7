#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <chrono>

class QWidget;

// The program's own record of the user's input on a view: a press of a mouse
// button or a key that came from the window system and reached the view, the
// engine's widget inside it or a menu the view opened. Qt WebEngine 6.4 gives
// no gesture flag, and reports what a script does (location.href, a.click())
// as a link click, so this record is what tells "the user asked for this"
// from "the page did it".
class UserInput : public QObject
{
    Q_OBJECT

public:
    // How long a press counts for what follows it; as long as Chromium's own
    // transient user activation.
    static constexpr std::chrono::milliseconds Window{5000};

    explicit UserInput(QWidget *view, QObject *parent = nullptr);
    ~UserInput() override;

    // The user pressed something on the view within the last Window.
    bool isRecent() const;
    // Uses up the recent press for one action, so that one press answers for
    // one thing only; false when there was none.
    bool take();

    // Input that reached the view some other way (tests, a control of ours
    // acting for the user).
    void note();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool reachesView(QObject *receiver) const;

    QPointer<QWidget> m_view;
    QElapsedTimer m_sinceInput;
};
