/*
 * Lays widgets out along the edges of a rectangle, then gives what is left to the client-aligned
 * ones. Each setGeometry() runs doLayout(), which reads the alignments afresh, so a changed
 * property takes effect at the next layout pass. The free rectangle shrinks with each docked
 * widget, so the order of the sides, then the order in m_items, decides who gets the corners.
 */
#include "classlib/DockLayout.h"

#include <QMetaEnum>
#include <QWidget>

DockLayout::DockLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout()
{
    // The layout owns its items, not the widgets they wrap; takeAt(0) gives null once the list is
    // empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

DockLayout::Align DockLayout::alignOf(const QWidget *widget)
{
    const QVariant value = widget->property("Align");
    if (!value.isValid())
        return alNone;
    bool ok = false;
    // The property is read as a key name, such as "alTop"; an unknown name leaves ok false and
    // counts as alNone.
    const int align = QMetaEnum::fromType<Align>().keyToValue(value.toString().toLatin1().constData(), &ok);
    return ok ? static_cast<Align>(align) : alNone;
}

void DockLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *DockLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *DockLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int DockLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QSize DockLayout::sizeHint() const
{
    return minimumSize();
}

QSize DockLayout::minimumSize() const
{
    // The window decides every size; docked controls never push back.
    return {0, 0};
}

void DockLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect);
}

void DockLayout::doLayout(const QRect &rect)
{
    QRect free = rect.marginsRemoved(contentsMargins());
    auto place = [](QWidget *widget, int x, int y, int w, int h) {
        // Sides that overrun the parent leave a negative free size, which is cut to zero here.
        widget->setGeometry(x, y, std::max(0, w), std::max(0, h));
    };
    // Sides first, in the order top, bottom, left, right, then the client.
    // A docked control keeps its own extent even when the parent is too small
    // for it; it is clipped, and grows back into view with the parent.
    for (Align side : {alTop, alBottom, alLeft, alRight}) {
        for (QLayoutItem *item : std::as_const(m_items)) {
            QWidget *widget = item->widget();
            // Unlike !isVisible(), isHidden() stays false while just the parent is unshown, so
            // controls are placed before the window appears.
            if (!widget || widget->isHidden() || alignOf(widget) != side)
                continue;
            switch (side) {
            case alTop: {
                const int h = widget->height();
                place(widget, free.x(), free.y(), free.width(), h);
                free.setTop(free.top() + h);
                break;
            }
            case alBottom: {
                const int h = widget->height();
                // bottom() is the last row inside, hence the + 1: with rows 0 to 99 free and h 20,
                // the control starts at 80 and free then ends at 79.
                place(widget, free.x(), free.bottom() + 1 - h, free.width(), h);
                free.setBottom(free.bottom() - h);
                break;
            }
            case alLeft: {
                const int w = widget->width();
                place(widget, free.x(), free.y(), w, free.height());
                free.setLeft(free.left() + w);
                break;
            }
            case alRight: {
                const int w = widget->width();
                place(widget, free.right() + 1 - w, free.y(), w, free.height());
                free.setRight(free.right() - w);
                break;
            }
            default:
                break;
            }
        }
    }
    // free is not reduced here, so several client widgets get the same rectangle, one over
    // another.
    for (QLayoutItem *item : std::as_const(m_items)) {
        QWidget *widget = item->widget();
        if (widget && !widget->isHidden() && alignOf(widget) == alClient)
            place(widget, free.x(), free.y(), free.width(), free.height());
    }
}
