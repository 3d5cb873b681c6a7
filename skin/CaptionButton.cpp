/*
 * Paints one caption button and works out its preferred size, with the measures taken from the
 * SkinLook. The setters store a value and schedule a repaint; paintEvent() then either draws the
 * window's icon or lays a hover or pressed fill under the path from glyph(), stroked with the pen
 * from glyphPen(). Those two are static and depend on their arguments alone, so a glyph can be had
 * without a button. m_alternate selects both the second shape and the matching spoken name.
 */
#include "skin/CaptionButton.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

CaptionButton::CaptionButton(Role role, QWidget *parent)
    : QAbstractButton(parent)
    , m_role(role)
{
    // The buttons act on the window; they never take the keyboard focus
    // from its controls.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    nameForScreenReaders();
}

// A screen reader says what the glyph shows. A name, not a tooltip: the
// caption shows no hints.
void CaptionButton::nameForScreenReaders()
{
    QString name;
    switch (m_role) {
    case SystemMenu: name = tr("Window menu"); break;
    case RollUp: name = m_alternate ? tr("Roll down") : tr("Roll up"); break;
    case Minimize: name = tr("Minimize"); break;
    case Maximize: name = m_alternate ? tr("Restore") : tr("Maximize"); break;
    case Close: name = tr("Close"); break;
    }
    setAccessibleName(name);
}

void CaptionButton::setLook(const SkinLook &look)
{
    m_look = look;
    // The size hint depends on the look, so a layout holding the button has to ask for it again.
    updateGeometry();
    update();
}

void CaptionButton::setGlyphColor(const QColor &color)
{
    m_glyphColor = color;
    update();
}

void CaptionButton::setAlternate(bool alternate)
{
    // CaptionBar::followWindow() calls this on every change it follows, mostly with the same
    // value; nothing is renamed or repainted then.
    if (m_alternate == alternate)
        return;
    m_alternate = alternate;
    nameForScreenReaders();
    update();
}

QSize CaptionButton::sizeHint() const
{
    // An icon of 16 with a padding of 4 on either side gives a width of 24.
    if (m_role == SystemMenu)
        return {m_look.iconSize + 2 * m_look.captionPadding, m_look.captionHeight};
    return {m_look.buttonWidth, m_look.buttonHeight};
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_role == SystemMenu) {
        paintSystemIcon(painter);
        return;
    }
    const bool hot = underMouse() && isEnabled();
    const bool down = isDown();
    QColor glyphColor = m_glyphColor;
    // Pressed wins over hovered where the fill is chosen. Close also changes its glyph colour, the
    // same for both states.
    if (down || hot) {
        QColor fill;
        if (m_role == Close) {
            fill = down ? m_look.closePressedFill : m_look.closeHoverFill;
            glyphColor = m_look.closeHoverGlyph;
        } else {
            fill = down ? m_look.buttonPressedFill : m_look.buttonHoverFill;
        }
        painter.fillRect(rect(), fill);
    }

    // Lines fall on pixel centres: crisp at a device pixel ratio of 1 and 2.
    const qreal g = m_look.glyphSize;
    // A glyph of 9 in a width of 30 leaves 10.5 on the left, which is floored to 10 and moved to
    // 10.5, the centre of a pixel.
    const QPointF topLeft(std::floor((width() - g) / 2.0) + 0.5, std::floor((height() - g) / 2.0) + 0.5);
    const QPainterPath path = glyph(m_role, m_alternate, topLeft, g);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(glyphPen(m_role, glyphColor, m_look.glyphPen));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

QPen CaptionButton::glyphPen(Role role, const QColor &color, qreal width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    // These two have slanted strokes, which get rounded ends; square caps suit the upright and
    // level lines of the others.
    if (role == Close || role == RollUp)
        pen.setCapStyle(Qt::RoundCap);
    return pen;
}

QPainterPath CaptionButton::glyph(Role role, bool alternate, const QPointF &topLeft, qreal g)
{
    const qreal left = topLeft.x();
    const qreal top = topLeft.y();
    const qreal right = left + g;
    const qreal bottom = top + g;
    QPainterPath path;
    switch (role) {
    case Minimize: {
        // Put back on a pixel centre: from 10.5 to 19.5 the middle is 15, and the line goes to
        // 15.5.
        const qreal y = std::floor((top + bottom) / 2.0) + 0.5;
        path.moveTo(left, y);
        path.lineTo(right, y);
        break;
    }
    case Maximize:
        if (alternate) {
            // How far the two squares are shifted: 2 for a glyph of 10, 4 for one of 20, and never
            // under 2, so that they stay apart.
            const qreal step = std::max<qreal>(2.0, std::round(g / 5.0));
            path.addRect(QRectF(left, top + step, g - step, g - step));
            // The rear square is drawn only where the front one leaves it visible, from the
            // front's top edge round to its right edge.
            path.moveTo(left + step, top + step);
            path.lineTo(left + step, top);
            path.lineTo(right, top);
            path.lineTo(right, bottom - step);
            path.lineTo(right - step, bottom - step);
        } else {
            path.addRect(QRectF(left, top, g, g));
        }
        break;
    case Close:
        path.moveTo(left, top);
        path.lineTo(right, bottom);
        path.moveTo(right, top);
        path.lineTo(left, bottom);
        break;
    case RollUp: {
        // A chevron pointing where the window will go.
        const qreal high = top + std::round(g * 0.3);
        // Rounded to whole steps from the top, so both heights keep its half-pixel position: 3 and
        // 7 for a glyph of 10.
        const qreal low = top + std::round(g * 0.7);
        const qreal middle = (left + right) / 2.0;
        if (alternate) {
            path.moveTo(left, high);
            path.lineTo(middle, low);
            path.lineTo(right, high);
        } else {
            path.moveTo(left, low);
            path.lineTo(middle, high);
            path.lineTo(right, low);
        }
        break;
    }
    // Stays empty, as paintEvent() draws this role through paintSystemIcon() and returns before
    // asking for a glyph.
    case SystemMenu:
        break;
    }
    return path;
}

void CaptionButton::paintSystemIcon(QPainter &painter)
{
    const int size = m_look.iconSize;
    const QRect box((width() - size) / 2, (height() - size) / 2, size, size);
    if (!icon().isNull()) {
        icon().paint(&painter, box);
        return;
    }
    // A window without an icon of its own: a plain framed page.
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel centres the thin frame on pixels, and one more keeps it inside the box: a box
    // from 4 to 20 gives a page from 5.5 to 18.5.
    const QRectF page = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(m_glyphColor, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(page, 2, 2);
    painter.drawLine(QPointF(page.left(), page.top() + 3), QPointF(page.right(), page.top() + 3));
}
