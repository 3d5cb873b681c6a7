/*
 * Paints the window's border and turns presses on it into resizing by the window system. edgesAt
 * decides which edges a position means; the cursor and the press both ask it, so they agree. The
 * outline's colour depends on the window's state, so the widget filters the window's events to
 * know when to repaint.
 */
#include "skin/FrameBorder.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

// How far along an edge from a corner a press resizes both ways.
constexpr int cornerReach = 16;

// The corners must be tested first: the side tests match on a single bit, so a corner would
// otherwise get the horizontal cursor.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    if (edges & (Qt::TopEdge | Qt::BottomEdge))
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace

FrameBorder::FrameBorder(QWidget *window)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("FrameBorder"));
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // on approach.
    setMouseTracking(true);
    m_window->installEventFilter(this);
}

void FrameBorder::setLook(const SkinLook &look)
{
    m_look = look;
    update();
}

// With a border of 4 and a width of 400, x below 4 is the left edge and x from 396 the right. In a
// tall window (2, 10) is on the left edge and within 16 of the top, so it gives both; (2, 100)
// gives the left alone.
Qt::Edges FrameBorder::edgesAt(const QPoint &pos) const
{
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    const int bw = m_look.borderWidth;
    const int w = width();
    const int h = height();
    Qt::Edges edges;
    const bool left = pos.x() < bw;
    const bool right = pos.x() >= w - bw;
    const bool top = pos.y() < bw;
    const bool bottom = pos.y() >= h - bw;
    if (left || right) {
        edges |= left ? Qt::LeftEdge : Qt::RightEdge;
        if (pos.y() < cornerReach)
            edges |= Qt::TopEdge;
        else if (pos.y() >= h - cornerReach)
            edges |= Qt::BottomEdge;
    }
    if (top || bottom) {
        edges |= top ? Qt::TopEdge : Qt::BottomEdge;
        if (pos.x() < cornerReach)
            edges |= Qt::LeftEdge;
        else if (pos.x() >= w - cornerReach)
            edges |= Qt::RightEdge;
    }
    // Dropped last, so that a corner becomes its side and the plain top and bottom edges become
    // none.
    if (!m_verticalResize)
        edges &= ~(Qt::TopEdge | Qt::BottomEdge);
    return edges;
}

bool FrameBorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange:
        case QEvent::PaletteChange:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrameBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_look.frameFill);
    // A one-pixel outline on the pixel grid, two device pixels at ratio 2.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_window->isActiveWindow() ? m_look.outlineActive : m_look.outlineInactive, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void FrameBorder::mousePressEvent(QMouseEvent *event)
{
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges) {
        // The handle is null until the native window exists; the press is taken even so.
        if (QWindow *handle = m_window->windowHandle())
            handle->startSystemResize(edges);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FrameBorder::mouseMoveEvent(QMouseEvent *event)
{
    // While a button is held the cursor stays as it was.
    if (event->buttons() == Qt::NoButton)
        setCursor(cursorFor(edgesAt(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void FrameBorder::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}
