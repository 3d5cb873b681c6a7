/*
 * Holds a caller in a nested event loop until its bar is answered or destroyed. wait() lends
 * m_waiting a record on its own stack, through which end() or the destructor stops the loop.
 */
#include "browser/page/AnswerWait.h"

#include <QApplication>
#include <QEventLoop>

namespace {

void keyboardBackTo(const QPointer<QWidget> &page)
{
    QMetaObject::invokeMethod(
        page, [page] {
            // Unless the user has put it somewhere meanwhile.
            if (page && !QApplication::focusWidget())
                page->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

} // namespace

AnswerWait::~AnswerWait()
{
    if (m_waiting && m_waiting->loop)
        m_waiting->loop->quit();
}

bool AnswerWait::wait(QObject *bar, const std::function<void()> &ask, const std::function<bool()> &isOpen)
{
    const QPointer<QObject> alive(bar);
    Waiting waiting;
    // Set before ask(): an answer given inside it reaches end() while loop is still null, so end()
    // only notes the keyboard.
    m_waiting = &waiting;
    ask();
    if (alive && isOpen()) {
        QEventLoop loop;
        waiting.loop = &loop;
        loop.exec();
    }
    // The bar, and this with it, may be gone by now.
    if (alive)
        m_waiting = nullptr;
    // Uses the local record, since the members may be destroyed.
    if (waiting.keyboardTo)
        keyboardBackTo(waiting.keyboardTo);
    return alive;
}

void AnswerWait::end(QWidget *bar, QWidget *page)
{
    QWidget *focus = QApplication::focusWidget();
    const bool backToPage = page && focus && bar->isAncestorOf(focus);
    if (backToPage)
        focus->clearFocus();
    bar->hide();
    if (m_waiting) {
        if (backToPage)
            m_waiting->keyboardTo = page;
        if (m_waiting->loop)
            m_waiting->loop->quit();
        // wait() hands the keyboard back, after its loop has returned.
        return;
    }
    if (backToPage)
        keyboardBackTo(page);
}
