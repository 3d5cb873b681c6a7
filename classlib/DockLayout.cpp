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

namespace {

// A control's smallest size as Qt's own layouts take it: its minimum size
// hint, unless it was given a minimum of its own.
QSize smallestOf(const QWidget *widget)
{
    QSize size = widget->minimumSizeHint().expandedTo(QSize(0, 0));
    if (widget->minimumWidth() > 0)
        size.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0)
        size.setHeight(widget->minimumHeight());
    return size.boundedTo(widget->maximumSize());
}

} // namespace

QSize DockLayout::minimumSize() const
{
    // Worked out from the inside out, the reverse of doLayout(): what the
    // client needs, then each side around what is inside it. A side control
    // keeps its own extent across its side and needs its smallest along it.
    // The parent's size is still only ever set from outside (no constraint);
    // this is what a window that must keep its controls whole asks of it.
    // Controls count unless hidden on purpose, so that this holds before the
    // parent is first shown too.
    const QWidget *parent = parentWidget();
    auto counts = [parent](const QWidget *widget, Align align) {
        return widget && widget->isVisibleTo(parent) && alignOf(widget) == align;
    };
    QSize need(0, 0);
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (counts(item->widget(), alClient))
            need = need.expandedTo(smallestOf(item->widget()));
    }
    for (Align side : {alRight, alLeft, alBottom, alTop}) {
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
            const QWidget *widget = (*it)->widget();
            if (!counts(widget, side))
                continue;
            const QSize smallest = smallestOf(widget);
            if (side == alTop || side == alBottom)
                need = QSize(std::max(need.width(), smallest.width()), need.height() + widget->height());
            else
                need = QSize(need.width() + widget->width(), std::max(need.height(), smallest.height()));
        }
    }
    need = need.grownBy(contentsMargins());
    // A control left where it is must fit whole where it is. Its place is
    // in the parent's own coordinates, which include the parent's margins;
    // whoever asks adds those to what this returns.
    const QMargins around = parent ? parent->contentsMargins() : QMargins();
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (!counts(item->widget(), alNone))
            continue;
        const QRect placed = item->widget()->geometry();
        need = need.expandedTo(QSize(placed.right() + 1 - around.left() - around.right(),
                                     placed.bottom() + 1 - around.top() - around.bottom()));
    }
    return need;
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
