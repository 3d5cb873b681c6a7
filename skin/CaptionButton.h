#pragma once

#include "skin/SkinLook.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPen>

// One button of the caption bar. Its glyph is drawn as a path, so it stays
// sharp at any device pixel ratio.
class CaptionButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum Role { SystemMenu, RollUp, Minimize, Maximize, Close };
    Q_ENUM(Role)

    CaptionButton(Role role, QWidget *parent);

    Role role() const { return m_role; }

    void setLook(const SkinLook &look);
    void setGlyphColor(const QColor &color);
    // Roll-up shows roll-down, maximise shows restore.
    void setAlternate(bool alternate);

    QSize sizeHint() const override;

    // The glyph of a button, in a square of edge `size` from `topLeft`;
    // `alternate` gives restore for maximise and roll-down for roll-up.
    static QPainterPath glyph(Role role, bool alternate, const QPointF &topLeft, qreal size);
    static QPen glyphPen(Role role, const QColor &color, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintSystemIcon(QPainter &painter);
    void nameForScreenReaders();

    Role m_role;
    SkinLook m_look;
    QColor m_glyphColor = Qt::black;
    bool m_alternate = false;
};
