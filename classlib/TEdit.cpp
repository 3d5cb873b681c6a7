#include "classlib/TEdit.h"

#include "classlib/TApplication.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    quint16 key = virtualKeyCode(*event);
    if (key != 0) {
        const TShiftState shift = shiftStateOf(*event);
        TApplication::Dispatch([&] { emit OnKeyDown(this, key, shift); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        TApplication::Dispatch([this] { emit OnClick(this); });
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        selectAll();
        break;
    default:
        break;
    }
}
