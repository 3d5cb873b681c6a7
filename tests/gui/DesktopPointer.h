#pragma once

#include "tests/support/Waits.h"

#include <QPoint>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

// The X server's own pointer, driven with xdotool, so that the window manager
// takes part in a press and a drag as it does for a user.

// A real drag from `from` to `to`, in screen coordinates.
inline bool dragWithPointer(const QPoint &from, const QPoint &to)
{
    // The first motion after the press starts the move, from where the
    // pointer is then: one pixel on.
    QStringList args = {"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
                        "mousedown", "1", "sleep", "0.1", "mousemove", QString::number(from.x() + 1),
                        QString::number(from.y())};
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        args << "sleep" << "0.1" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    args << "sleep" << "0.2" << "mouseup" << "1";
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    // The move is run by the window manager while this process waits; the
    // events of this program must keep flowing meanwhile.
    if (!QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 60000))
        return false;
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Whether a click of the X server's pointer reaches a window at all: a
// window manager may keep button presses on windows for itself.
inline bool desktopDeliversClicks()
{
    QPushButton probe(QStringLiteral("probe"));
    probe.setObjectName(QStringLiteral("ClickProbe"));
    probe.setWindowFlag(Qt::FramelessWindowHint);
    probe.setGeometry(500, 400, 120, 60);
    probe.show();
    if (!QTest::qWaitForWindowExposed(&probe, windowExposedTimeout))
        return false;
    QSignalSpy pressed(&probe, &QPushButton::pressed);
    const QPoint centre = probe.mapToGlobal(probe.rect().center());
    QProcess::execute(QStringLiteral("xdotool"),
                      {"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    const bool delivered = QTest::qWaitFor([&pressed] { return pressed.count() > 0; }, 5000);
    probe.hide();
    return delivered;
}
