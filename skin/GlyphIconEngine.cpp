/*
 * Draws a caption-button glyph for use as an icon; both pixmap calls end in paint(), so icons and
 * caption buttons share one set of paths.
 */
#include "skin/GlyphIconEngine.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

GlyphIconEngine::GlyphIconEngine(CaptionButton::Role role, bool alternate, const QColor &color,
                                 const QColor &disabledColor)
    : m_role(role)
    , m_alternate(alternate)
    , m_color(color)
    , m_disabledColor(disabledColor)
{
}

void GlyphIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    // The glyph takes the middle five eighths, on the pixel grid.
    const qreal size = std::round(std::min(rect.width(), rect.height()) * 5.0 / 8.0);
    // In a 16-pixel square the glyph is 10 wide and starts at 3 + 0.5: the half centres the
    // one-pixel pen on a pixel row instead of between two.
    const QPointF topLeft(rect.x() + std::floor((rect.width() - size) / 2.0) + 0.5,
                          rect.y() + std::floor((rect.height() - size) / 2.0) + 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(CaptionButton::glyphPen(m_role, mode == QIcon::Disabled ? m_disabledColor : m_color, 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(CaptionButton::glyph(m_role, m_alternate, topLeft, size));
    painter->restore();
}

QPixmap GlyphIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap GlyphIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // Size 16 at scale 2 gives 32 device pixels, while the painter still works in 16 units. The
    // ratio must be set before the painter opens.
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QIconEngine *GlyphIconEngine::clone() const
{
    return new GlyphIconEngine(m_role, m_alternate, m_color, m_disabledColor);
}
