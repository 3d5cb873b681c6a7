#pragma once

#include "browser/area/WebView.h"
#include "classlib/TApplication.h"
#include "browser/TWebBrowser.h"
#include "mainwindow/Unit1.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

// Opens the program's window as the program does at start-up and closes it
// again: call open() from a test's init() (or at the start of a test that
// needs its own set-up first) and close() from cleanup(). Checks fail the
// running test, and Qt Test skips a test whose init() failed.
class MainWindowFixture
{
public:
    struct Options {
        // Sees every request of the window's browser from the first one on.
        QWebEngineUrlRequestInterceptor *interceptor = nullptr;
        // Waits until the start page has loaded or failed.
        bool startPageDone = false;
    };

    void open(Options options)
    {
        // A window left by a test whose init() failed (Qt Test then skips
        // its cleanup()) goes first, so that one failure stays one.
        delete Form1;
        Application->CreateForm(Form1);
        if (options.interceptor)
            Form1->wb1->page()->profile()->setUrlRequestInterceptor(options.interceptor);
        QSignalSpy loads(Form1->wb1->view(), &QWebEngineView::loadFinished);
        Form1->showInitially();
        QVERIFY(QTest::qWaitForWindowExposed(Form1, windowExposedTimeout));
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMaximized(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isActiveWindow(), 10000);
        if (options.startPageDone)
            QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
    }
    void open() { open(Options{}); }

    void close()
    {
        delete Form1;
        Form1 = nullptr;
        // No window may outlive its test.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
};
