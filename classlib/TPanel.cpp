#include "classlib/TPanel.h"

#include "classlib/DockLayout.h"

#include <QChildEvent>

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_dock = new DockLayout(this);
}

void TPanel::setWidth(int width)
{
    resize(std::max(0, width), height());
}

void TPanel::setHeight(int height)
{
    resize(width(), std::max(0, height));
}

void TPanel::childEvent(QChildEvent *event)
{
    QFrame::childEvent(event);
    // Every child widget takes part in docking; its alignment is read each
    // time the panel lays out, so it may be set after the child is created.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(event->child());
        if (m_dock && m_dock->indexOf(widget) < 0)
            m_dock->addWidget(widget);
    }
}
