#pragma once

#include "skin/CaptionButton.h"

#include <QColor>
#include <QIconEngine>

// A caption-button glyph as an icon, drawn as a path at whatever size and
// device pixel ratio it is asked for; grey when disabled.
class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(CaptionButton::Role role, bool alternate, const QColor &color, const QColor &disabledColor);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine *clone() const override;

private:
    CaptionButton::Role m_role;
    bool m_alternate = false;
    QColor m_color;
    QColor m_disabledColor;
};
