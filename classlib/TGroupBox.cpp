#include "classlib/TGroupBox.h"

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

QSize TGroupBox::minimumSizeHint() const
{
    QSize need = QGroupBox::minimumSizeHint().expandedTo(QSize(0, 0));
    // The frame's right and bottom edges are the margins beyond the contents.
    const QMargins frame = contentsMargins();
    const QList<QWidget *> controls = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *control : controls) {
        // Unless hidden on purpose, so that this holds before the box is
        // first shown too.
        if (control->isWindow() || !control->isVisibleTo(this))
            continue;
        const QRect placed = control->geometry();
        need = need.expandedTo(QSize(placed.right() + 1 + frame.right(), placed.bottom() + 1 + frame.bottom()));
    }
    return need;
}
