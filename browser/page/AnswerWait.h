#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;

// The engine asks some of a page's questions from inside calls that must
// return the answer (an alert, a prompt, the files for an upload): the call
// waits in a nested event loop, the rest of the window working meanwhile,
// until the bar that asks is answered or goes (its area, or the window,
// taken down while it asks).
//
// A bar holds one as a member: its destructor ends a wait under way.
class AnswerWait
{
public:
    AnswerWait() = default;
    AnswerWait(const AnswerWait &) = delete;
    AnswerWait &operator=(const AnswerWait &) = delete;
    ~AnswerWait();

    // Runs ask(), which opens the bar (and may be answered at once, or end
    // the bar, as a test's answer does), then waits while isOpen() holds,
    // until end() or until `bar` is destroyed. False when the bar went:
    // nothing of it may be touched then.
    bool wait(QObject *bar, const std::function<void()> &ask, const std::function<bool()> &isOpen);

    // The bar was answered or ended: it hides, and a wait for it ends once
    // the calls under it return. When it had the keyboard, the keyboard goes
    // back to page and to nothing on the way (hidden with the keyboard in it,
    // the bar would hand it to the next control of the window, and a screen
    // reader would announce that). It gets to the page once the engine's
    // call that waited has returned: the engine's widget must not take the
    // keyboard from inside it.
    void end(QWidget *bar, QWidget *page);

private:
    struct Waiting {
        QEventLoop *loop = nullptr;
        QPointer<QWidget> keyboardTo;
    };

    // Lives on the stack of wait(), which outlives this when the bar goes.
    Waiting *m_waiting = nullptr;
};
