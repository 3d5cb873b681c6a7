#pragma once

#include "tests/gui/GuiTestSupport.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

inline void pressKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Types text key by key; characters without a key of their own arrive as
// text, the way an input method delivers them.
inline void typeText(QWidget *window, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F)
            QTest::keyClick(window->windowHandle(), ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
