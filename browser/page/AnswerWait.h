#pragma once

#include <functional>

class QEventLoop;
class QObject;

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
    // until done() or until `bar` is destroyed. False when the bar went:
    // nothing of it may be touched then.
    bool wait(QObject *bar, const std::function<void()> &ask, const std::function<bool()> &isOpen);
    // The bar was answered: the wait ends once the calls under it return.
    void done();

private:
    QEventLoop *m_loop = nullptr;
};
