/*
 * Draws the frames, button faces and check marks of controls itself and leaves the rest to the
 * base style. Qt enters through the three draw overrides; each picks out the elements it handles
 * and passes the others to QProxyStyle. Colours are worked out from the palette in the style
 * option at every call, so nothing is cached and a changed palette needs no reset here. Plain
 * edges use edgeColor and focused ones focusColor, both measured against the same three
 * backgrounds, and shapes other than the indicators go through outline().
 */
#include "skin/ControlStyle.h"

#include "skin/Contrast.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {

// Blends each channel in a straight line and rounds it: a towardB of 0 gives a, 1 gives b. From
// 240 toward 0 by 0.16 the result is 240 - 38.4 = 201.6, so 202. Alpha is not carried over; the
// result is opaque.
QColor mixed(const QColor &a, const QColor &b, qreal towardB)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    auto channel = [towardB](int from, int to) { return qRound(from + (to - from) * towardB); };
    return QColor(channel(x.red(), y.red()), channel(x.green(), y.green()), channel(x.blue(), y.blue()));
}

// The backgrounds an edge may lie against. edgeColor and focusColor both test against this list,
// so a role added here can shift both colours.
QList<QColor> surroundings(const QPalette &palette)
{
    return {palette.color(QPalette::Window), palette.color(QPalette::Base), palette.color(QPalette::Button)};
}

// Lines of whole pixels, at any device pixel ratio: a pen of width w runs
// along a rectangle inset by w / 2.
void outline(QPainter *painter, const QRect &rect, const QColor &color, qreal width, qreal radius,
             const QBrush &fill = Qt::NoBrush)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(color, width));
    painter->setBrush(fill);
    // For a two-pixel line the path runs 1 inside the rectangle and the stroke covers 0 to 2, so a
    // thicker line grows inward and stays within the rectangle.
    const qreal inset = width / 2.0;
    painter->drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->restore();
}

// Focus alone is not enough: a control focused without State_KeyboardFocusChange, as by a click,
// keeps its plain edge.
bool keyboardFocus(const QStyleOption *option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

QStyle *styleOfTheDesktop()
{
    // The style the application has before this one replaces it: the
    // desktop's, or the one QT_STYLE_OVERRIDE names.
    const QString name = QApplication::style() ? QApplication::style()->name() : QString();
    // A new instance is made by name because QProxyStyle takes ownership of its base, and the
    // application still owns the style it has. A name the factory does not know gives null, and
    // Fusion takes over.
    QStyle *style = name.isEmpty() ? nullptr : QStyleFactory::create(name);
    return style ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

ControlStyle::ControlStyle()
    : QProxyStyle(styleOfTheDesktop())
{
}

ControlStyle::ControlStyle(QStyle *base)
    : QProxyStyle(base)
{
}

// If no blend reaches leastContrast, standingOut gives back WindowText itself, and the edge may
// then fall short of 3.3.
QColor ControlStyle::edgeColor(const QPalette &palette)
{
    return contrast::standingOut(palette.color(QPalette::Window), palette.color(QPalette::WindowText),
                                 surroundings(palette), leastContrast);
}

QColor ControlStyle::focusColor(const QPalette &palette)
{
    return contrast::standingOut(palette.color(QPalette::Highlight), palette.color(QPalette::WindowText),
                                 surroundings(palette), leastContrast);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorRadioButton:
    case PE_IndicatorCheckBox:
        drawIndicator(element, option, painter);
        return;
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
        drawButtonPanel(option, painter);
        return;
    // Any focus counts here, by mouse as well as by keyboard, unlike in keyboardFocus().
    case PE_FrameLineEdit:
        if (option->state & State_HasFocus)
            outline(painter, option->rect, focusColor(option->palette), 2.0, 2.0);
        else
            outline(painter, option->rect, edgeColor(option->palette), 1.0, 2.0);
        return;
    case PE_PanelMenu:
        // The menu's face as the desktop's style has it, inside an edge that
        // parts it from the window it opens over.
        outline(painter, option->rect, edgeColor(option->palette), 1.0, 0.0,
                option->palette.color(QPalette::Base).lighter(108));
        return;
    case PE_FrameGroupBox:
    case PE_Frame:
    case PE_FrameMenu:
        outline(painter, option->rect, edgeColor(option->palette), 1.0, element == PE_FrameGroupBox ? 2.0 : 0.0);
        return;
    case PE_FrameFocusRect: {
        // Returning here also keeps the base style from drawing a ring of its own.
        if (!(option->state & State_KeyboardFocusChange))
            return;
        // A framed button shows its focus on its frame.
        const auto *tool = qobject_cast<const QToolButton *>(widget);
        // Push buttons get their focus line from drawButtonPanel, and a ring would double it. An
        // auto-raise tool button, or a null widget, for which both casts give null, goes on to the
        // ring.
        if (qobject_cast<const QPushButton *>(widget) || (tool && !tool->autoRaise()))
            return;
        outline(painter, option->rect, focusColor(option->palette), 1.0, 1.0);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (element == CE_ProgressBarGroove) {
        outline(painter, option->rect, edgeColor(option->palette), 1.0, 2.0, option->palette.base());
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Splits a group box in two: the frame is drawn here, then the base style draws the rest from a
// copy of the option with the frame bit cleared. With the bit left in, the base would add its own
// frame on top.
void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                      const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control == CC_GroupBox && box && (box->subControls & SC_GroupBoxFrame)) {
        drawGroupBoxFrame(box, painter, widget);
        QStyleOptionGroupBox rest(*box);
        rest.subControls &= ~SC_GroupBoxFrame;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Asks for the frame through proxy(), so that a style wrapped around this one can still step in. A
// flat box gets no frame at all, since drawComplexControl keeps the frame from the base style too.
void ControlStyle::drawGroupBoxFrame(const QStyleOptionGroupBox *box, QPainter *painter, const QWidget *widget) const
{
    if (box->features & QStyleOptionFrame::Flat)
        return;
    // The frame runs just outside the contents, below the title if any.
    const QRect frame = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
    const QRect contents = subControlRect(CC_GroupBox, box, SC_GroupBoxContents, widget);
    // The top edge sits two pixels above the contents, held within the frame. With a frame from 0
    // to 99 and contents at 20 it lies at 18, and the height is 99 - 18 + 1 = 82; the 1 is needed
    // because QRect::bottom() is the last row inside.
    const int top = std::clamp(contents.top() - 2, frame.top(), frame.bottom());
    QStyleOption edge(*box);
    edge.rect = QRect(frame.left(), top, frame.width(), frame.bottom() - top + 1);
    proxy()->drawPrimitive(PE_FrameGroupBox, &edge, painter, widget);
}

void ControlStyle::drawButtonPanel(const QStyleOption *option, QPainter *painter) const
{
    const QPalette &palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    // A checked button counts as down and keeps the stronger fill after release. Down wins over
    // hover, and a disabled button shows no hover.
    const bool down = option->state & (State_Sunken | State_On);
    const bool hovered = enabled && (option->state & State_MouseOver);
    const QColor button = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::ButtonText);
    const QColor fill = down ? mixed(button, text, 0.16) : hovered ? mixed(button, text, 0.07) : button;
    if (keyboardFocus(option))
        outline(painter, option->rect, focusColor(palette), 2.0, 2.0, fill);
    else
        outline(painter, option->rect, edgeColor(palette), 1.0, 2.0, fill);
}

void ControlStyle::drawIndicator(PrimitiveElement element, const QStyleOption *option, QPainter *painter) const
{
    const QPalette &palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool down = option->state & State_Sunken;
    // The largest square that fits, centred: in a rectangle 20 by 13 the side is 13 and the left
    // edge moves in by (20 - 13) / 2 = 3.
    const int side = std::min(option->rect.width(), option->rect.height());
    const QRect square(option->rect.left() + (option->rect.width() - side) / 2,
                       option->rect.top() + (option->rect.height() - side) / 2, side, side);
    QColor fill = enabled ? palette.color(QPalette::Base) : palette.color(QPalette::Window);
    if (down)
        fill = mixed(fill, palette.color(QPalette::Highlight), 0.25);
    const QColor edge = keyboardFocus(option) ? focusColor(palette) : edgeColor(palette);
    const QColor mark = palette.color(QPalette::Text);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A pen of one and a half pixels covers the outermost pixel of the
    // curve wholly where the curve is steepest: a one-pixel one leaves a
    // blend of it with the window, and the ring fainter than its colour.
    const qreal pen = 1.5;
    // Inset by half the pen, 0.75, so that the stroke stays inside the square.
    const QRectF outer = QRectF(square).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter->setPen(QPen(edge, pen));
    painter->setBrush(fill);
    if (element == PE_IndicatorRadioButton) {
        painter->drawEllipse(outer);
        if (option->state & State_On) {
            // At side 13 the inset is 3.64 and the dot 5.72 wide; the pen is switched off so that
            // it does not widen the dot.
            const qreal inset = side * 0.28;
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(QRectF(square).adjusted(inset, inset, -inset, -inset));
        }
    } else {
        painter->drawRoundedRect(outer, 2.0, 2.0);
        // The mark grows with the indicator: at side 24 the pen is 3 wide, at 12 or less it stays
        // 1.5.
        painter->setPen(QPen(mark, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawPath would fill the open tick as a triangle if the box's brush were still set.
        painter->setBrush(Qt::NoBrush);
        const QRectF inner = QRectF(square).adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
        if (option->state & State_On) {
            QPainterPath tick;
            tick.moveTo(inner.left(), inner.center().y());
            tick.lineTo(inner.left() + inner.width() * 0.38, inner.bottom());
            tick.lineTo(inner.right(), inner.top());
            painter->drawPath(tick);
        } else if (option->state & State_NoChange) {
            painter->drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
        }
    }
    painter->restore();
}
