#pragma once

#include "skin/CaptionButton.h"
#include "skin/SkinLook.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

// The caption bar: window icon, caption and caption buttons. It follows the
// window's title, icon, active state and window state, and only reports what
// the user asks for; the skin engine decides what happens.
class CaptionBar : public QWidget
{
    Q_OBJECT

public:
    explicit CaptionBar(QWidget *window);

    void setLook(const SkinLook &look);
    void setCaptionFonts(const QFont &active, QPalette::ColorRole activeRole, const QFont &inactive,
                         QPalette::ColorRole inactiveRole);
    void setButtonsShown(bool systemMenu, bool rollUp, bool minimize, bool maximize);
    void setRolledUp(bool rolledUp);

    // What the caption is drawn in now.
    QFont captionFont() const;
    QColor captionColor() const;
    // Where the caption text may go, between the icon and the buttons.
    QRect captionRect() const;

    // The icon, the whole caption in either font, and every button shown.
    QSize minimumSizeHint() const override;

    CaptionButton *button(CaptionButton::Role role) const;

signals:
    void systemMenuRequested(const QPoint &globalPos);
    void rollUpRequested();
    void minimizeRequested();
    void maximizeRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void layoutButtons();
    void followWindow();

    QWidget *m_window = nullptr;
    SkinLook m_look;
    QFont m_activeFont;
    QFont m_inactiveFont;
    QPalette::ColorRole m_activeRole = QPalette::ButtonText;
    QPalette::ColorRole m_inactiveRole = QPalette::Dark;
    QList<CaptionButton *> m_buttons;
    bool m_pressed = false;
};
