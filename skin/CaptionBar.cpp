#include "skin/CaptionBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

CaptionBar::CaptionBar(QWidget *window)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("CaptionBar"));
    setFocusPolicy(Qt::NoFocus);
    // Must keep the order of the Role enum: button() uses the role as an index into m_buttons, as
    // does the name table below, and layoutButtons() walks the list backwards to end with Close at
    // the right edge.
    for (CaptionButton::Role role : {CaptionButton::SystemMenu, CaptionButton::RollUp, CaptionButton::Minimize,
                                     CaptionButton::Maximize, CaptionButton::Close}) {
        auto *button = new CaptionButton(role, this);
        static const char *const names[] = {"SystemMenuButton", "RollUpButton", "MinimizeButton", "MaximizeButton",
                                            "CloseButton"};
        button->setObjectName(QLatin1String(names[role]));
        m_buttons.append(button);
    }
    connect(button(CaptionButton::SystemMenu), &QAbstractButton::clicked, this, [this] {
        const CaptionButton *icon = button(CaptionButton::SystemMenu);
        // The icon's lower left corner on the screen, so that a menu opened there hangs below it.
        emit systemMenuRequested(icon->mapToGlobal(QPoint(0, icon->height())));
    });
    connect(button(CaptionButton::RollUp), &QAbstractButton::clicked, this, &CaptionBar::rollUpRequested);
    connect(button(CaptionButton::Minimize), &QAbstractButton::clicked, this, &CaptionBar::minimizeRequested);
    connect(button(CaptionButton::Maximize), &QAbstractButton::clicked, this, &CaptionBar::maximizeRequested);
    connect(button(CaptionButton::Close), &QAbstractButton::clicked, this, &CaptionBar::closeRequested);
    // The filter reports changes only; the followWindow() call after it picks up the state the
    // window has already.
    m_window->installEventFilter(this);
    followWindow();
}

CaptionButton *CaptionBar::button(CaptionButton::Role role) const
{
    return m_buttons.at(role);
}

void CaptionBar::setLook(const SkinLook &look)
{
    m_look = look;
    for (CaptionButton *b : std::as_const(m_buttons))
        b->setLook(look);
    layoutButtons();
    updateGeometry();
    update();
}

void CaptionBar::setCaptionFonts(const QFont &active, QPalette::ColorRole activeRole, const QFont &inactive,
                                 QPalette::ColorRole inactiveRole)
{
    m_activeFont = active;
    m_activeRole = activeRole;
    m_inactiveFont = inactive;
    m_inactiveRole = inactiveRole;
    followWindow();
    updateGeometry();
}

void CaptionBar::setButtonsShown(bool systemMenu, bool rollUp, bool minimize, bool maximize)
{
    button(CaptionButton::SystemMenu)->setVisible(systemMenu);
    button(CaptionButton::RollUp)->setVisible(rollUp);
    button(CaptionButton::Minimize)->setVisible(minimize);
    button(CaptionButton::Maximize)->setVisible(maximize);
    layoutButtons();
    updateGeometry();
}

void CaptionBar::setRolledUp(bool rolledUp)
{
    button(CaptionButton::RollUp)->setAlternate(rolledUp);
}

QFont CaptionBar::captionFont() const
{
    return m_window->isActiveWindow() ? m_activeFont : m_inactiveFont;
}

QColor CaptionBar::captionColor() const
{
    // The palette group is named outright, so that the colour follows the same active test as the
    // font.
    return m_window->isActiveWindow() ? m_window->palette().color(QPalette::Active, m_activeRole)
                                      : m_window->palette().color(QPalette::Inactive, m_inactiveRole);
}

QRect CaptionBar::captionRect() const
{
    const CaptionButton *icon = button(CaptionButton::SystemMenu);
    // QRect::right() is the last column inside: an icon button 24 wide at 0 gives 23, and the text
    // starts at 24.
    const int left = icon->isVisible() ? icon->geometry().right() + 1 : m_look.captionPadding;
    int right = width();
    for (const CaptionButton *b : m_buttons) {
        if (b->role() != CaptionButton::SystemMenu && !b->isHidden())
            right = std::min(right, b->x());
    }
    // With the text starting at 24, the leftmost button at 210 and a padding of 4, the width is
    // 182. A window too narrow for any text gives 0, not a negative width. The bottom row is left
    // to the separator.
    return QRect(left, 0, std::max(0, right - left - m_look.captionPadding), height() - 1);
}

QSize CaptionBar::minimumSizeHint() const
{
    // Counted as captionRect() and layoutButtons() place them.
    const CaptionButton *icon = button(CaptionButton::SystemMenu);
    int width = icon->isVisibleTo(this) ? icon->sizeHint().width() : m_look.captionPadding;
    const QString title = m_window->windowTitle();
    width += std::max(QFontMetrics(m_activeFont).horizontalAdvance(title),
                      QFontMetrics(m_inactiveFont).horizontalAdvance(title));
    width += m_look.captionPadding;
    for (const CaptionButton *b : m_buttons) {
        if (b->role() != CaptionButton::SystemMenu && b->isVisibleTo(this))
            width += b->sizeHint().width();
    }
    return {width, m_look.captionHeight};
}

void CaptionBar::followWindow()
{
    const QColor color = captionColor();
    for (CaptionButton *b : std::as_const(m_buttons))
        b->setGlyphColor(color);
    button(CaptionButton::Maximize)->setAlternate(m_window->isMaximized());
    button(CaptionButton::SystemMenu)->setIcon(m_window->windowIcon());
    // The caption may be longer or shorter now.
    updateGeometry();
    update();
}

bool CaptionBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the base class's result is returned below, so the window still handles the
    // event itself.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange:
        case QEvent::PaletteChange:
            followWindow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CaptionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool active = m_window->isActiveWindow();
    painter.fillRect(rect(), active ? m_look.captionFillActive : m_look.captionFillInactive);
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_look.captionSeparator);
    const QRect text = captionRect();
    painter.setFont(captionFont());
    painter.setPen(captionColor());
    // Shortened to the room between icon and buttons, so a long title ends in an ellipsis instead
    // of running under them.
    const QString caption = painter.fontMetrics().elidedText(m_window->windowTitle(), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

void CaptionBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void CaptionBar::layoutButtons()
{
    int right = width();
    // From right to left: in a bar 300 wide with buttons of 30, Close lands at 270 and Maximize at
    // 240. If Maximize is hidden, Minimize moves to 240.
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it) {
        CaptionButton *b = *it;
        if (b->role() == CaptionButton::SystemMenu || b->isHidden())
            continue;
        const QSize size = b->sizeHint();
        right -= size.width();
        // Never taller than the bar less its bottom row, which would otherwise lose the separator
        // under the button.
        b->setGeometry(right, 0, size.width(), std::min(size.height(), height() - 1));
    }
    CaptionButton *icon = button(CaptionButton::SystemMenu);
    const QSize iconSize = icon->sizeHint();
    icon->setGeometry(0, 0, iconSize.width(), height() - 1);
}

void CaptionBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Only arms the drag; mouseMoveEvent() starts it.
        m_pressed = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        emit systemMenuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CaptionBar::mouseMoveEvent(QMouseEvent *event)
{
    // Moving starts on the first move after a press, so that a press and
    // release in place stays a click.
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        // Disarmed before the move is handed over: the window system may keep the release that
        // would otherwise clear the flag, and one press should start one move.
        m_pressed = false;
        // The handle is null until the window has a native window; the drag is then dropped.
        if (QWindow *handle = m_window->windowHandle())
            handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void CaptionBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Keeps a move with the button still held after the double click from starting a drag.
        m_pressed = false;
        emit maximizeRequested();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
