#pragma once

#include <QFlags>
#include <QtGlobal>

class QKeyEvent;
class QInputEvent;

// Keyboard and mouse state as key handlers see it.
enum class TShiftFlag {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
};
Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The 16-bit virtual key code of a key event (13 for Return and keypad
// Enter alike), or 0 for keys that have none.
quint16 virtualKeyCode(const QKeyEvent &event);

TShiftState shiftStateOf(const QInputEvent &event);
