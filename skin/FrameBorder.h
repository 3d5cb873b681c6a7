#pragma once

#include "skin/SkinLook.h"

#include <QWidget>

// The border around the window, behind the caption bar and the client
// area: it draws the outline and resizes the window from its edges.
class FrameBorder : public QWidget
{
    Q_OBJECT

public:
    explicit FrameBorder(QWidget *window);

    void setLook(const SkinLook &look);
    // A rolled-up window keeps its height: only its sides resize it.
    void setVerticalResize(bool enabled) { m_verticalResize = enabled; }

    // The edges a press at `pos` would resize, none where resizing is off.
    Qt::Edges edgesAt(const QPoint &pos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QWidget *m_window = nullptr;
    SkinLook m_look;
    bool m_verticalResize = true;
};
