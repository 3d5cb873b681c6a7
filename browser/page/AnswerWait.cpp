#include "browser/page/AnswerWait.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>

AnswerWait::~AnswerWait()
{
    done();
}

bool AnswerWait::wait(QObject *bar, const std::function<void()> &ask, const std::function<bool()> &isOpen)
{
    const QPointer<QObject> alive(bar);
    ask();
    if (!alive)
        return false;
    if (!isOpen())
        return true;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The bar, and this with it, may be gone by now.
    if (!alive)
        return false;
    m_loop = nullptr;
    return true;
}

void AnswerWait::done()
{
    if (m_loop)
        m_loop->quit();
}
