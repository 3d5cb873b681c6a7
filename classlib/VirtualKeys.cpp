/*
 * Turns Qt key and input events into the numeric key codes and shift flags that key handlers work
 * with. Letters, digits and function keys are computed from their offset in Qt's contiguous key
 * ranges; other keys go through a table. The two functions are independent and keep no state.
 */
#include "classlib/VirtualKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

quint16 virtualKeyCode(const QKeyEvent &event)
{
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<quint16>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Qt gives keypad digits the same key values as the top row, so the modifier decides: 5
        // gives 0x65 on the keypad and 0x35 above the letters.
        if (event.modifiers() & Qt::KeypadModifier)
            return static_cast<quint16>(0x60 + (key - Qt::Key_0));
        return static_cast<quint16>('0' + (key - Qt::Key_0));
    }
    // F1 to F24 give 0x70 to 0x87; F5, for example, is 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<quint16>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    // Qt reports Shift+Tab as a key of its own, Backtab; both share one code, and ssShift tells
    // them apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Meta: return 0x5B;
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    // Qt's key value follows the typed character, so the plain and shifted characters of one key
    // on a US layout are listed together.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
    }
}

TShiftState shiftStateOf(const QInputEvent &event)
{
    TShiftState state;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        state |= TShiftFlag::ssShift;
    if (modifiers & Qt::AltModifier)
        state |= TShiftFlag::ssAlt;
    if (modifiers & Qt::ControlModifier)
        state |= TShiftFlag::ssCtrl;
    // A key event carries no mouse buttons, so they come from the application's current state.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton)
        state |= TShiftFlag::ssLeft;
    if (buttons & Qt::RightButton)
        state |= TShiftFlag::ssRight;
    if (buttons & Qt::MiddleButton)
        state |= TShiftFlag::ssMiddle;
    return state;
}
