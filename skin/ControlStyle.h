#pragma once

#include <QProxyStyle>

class QStyleOptionGroupBox;

// The application's style: the desktop's own, but for the edges a user must
// see to find and work a control (the indicator of a radio button or check
// box, the border of a box, a button, a progress bar and a menu, the focus
// ring). Those it draws in colours taken from the palette it is given, so
// that each stands out at least 3:1 from what is next to it on a light
// desktop and on a dark one alike; the desktop's style leaves them a shade
// off the window's colour, which on a dark desktop all but hides them.
class ControlStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // On the style the application would otherwise have.
    ControlStyle();
    explicit ControlStyle(QStyle *base);

    // How far every edge stands out from its surroundings.
    static constexpr qreal leastContrast = 3.3;

    // The colour of borders and indicators: from the window's colour toward
    // its text until it stands out from the window, the boxes and buttons.
    static QColor edgeColor(const QPalette &palette);
    // The colour of the focus ring: the selection colour, darkened or
    // lightened as far as it must be to stand out from the same.
    static QColor focusColor(const QPalette &palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    void drawButtonPanel(const QStyleOption *option, QPainter *painter) const;
    void drawIndicator(PrimitiveElement element, const QStyleOption *option, QPainter *painter) const;
    void drawGroupBoxFrame(const QStyleOptionGroupBox *box, QPainter *painter, const QWidget *widget) const;
};
