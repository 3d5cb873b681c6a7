#include "browser/page/UserInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

UserInput::UserInput(QWidget *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    // The engine makes and replaces the widget that takes the input as pages
    // render, so the record watches for everything aimed at the view.
    QCoreApplication::instance()->installEventFilter(this);
}

UserInput::~UserInput()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool UserInput::isRecent() const
{
    return m_sinceInput.isValid() && m_sinceInput.elapsed() <= Window.count();
}

bool UserInput::take()
{
    const bool recent = isRecent();
    m_sinceInput.invalidate();
    return recent;
}

void UserInput::note()
{
    m_sinceInput.start();
}

bool UserInput::reachesView(QObject *receiver) const
{
    // Parents, not widget ancestors: a context menu is a window of its own.
    for (QObject *object = receiver; object; object = object->parent()) {
        if (object == m_view)
            return true;
    }
    return false;
}

bool UserInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        // Only the window system's events are the user's.
        if (event->spontaneous() && m_view && reachesView(watched))
            note();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
