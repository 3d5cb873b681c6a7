#pragma once

#include "GuiTestSupport.h"

#include <QApplication>
#include <QWebEngineUrlRequestInfo>
#include <QWidget>
#include <QWindow>

// Records like RequestRecorder, then blocks the request: the test hosts do not
// exist, and nothing may leave the machine.
class BlockingRecorder : public RequestRecorder
{
public:
    using RequestRecorder::RequestRecorder;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        RequestRecorder::interceptRequest(info);
        info.block(true);
    }
};

// Input goes in through the window, as the platform delivers it, so that
// focus-on-click, accelerators and the focus widget all take part.
inline void clickOn(QWidget *widget, QPoint at = {})
{
    QWidget *window = widget->window();
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, local));
}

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

inline bool focusIsInBrowser(TWebBrowser *browser)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == browser || browser->isAncestorOf(focus));
}
