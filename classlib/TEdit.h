#pragma once

#include "classlib/VirtualKeys.h"

#include <QLineEdit>

// A single-line edit box. OnKeyDown comes before the box's own handling of a
// key; a handler that sets the key to 0 keeps the box from seeing it. Focus
// from the keyboard selects all the text, focus from a mouse click does not.
// The box holds one line: a line break or tab that arrives in it (pasted,
// dropped, set) becomes a space, so that what is searched is what is seen.
// It takes a line of any length.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

signals:
    void OnClick(QObject *Sender);
    void OnKeyDown(QObject *Sender, quint16 &Key, TShiftState Shift);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
};
