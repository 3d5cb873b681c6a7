#pragma once

#include "app/ProgramStart.h"
#include "browser/TWebBrowser.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/support/RequestRecorder.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <memory>
#include <optional>

inline void attachRecorder(TWebBrowser *browser, RequestRecorder *recorder)
{
    browser->page()->profile()->setUrlRequestInterceptor(recorder);
}

// Input goes in through the window, as the platform delivers it, so that
// focus-on-click, accelerators and the focus widget all take part.
inline void clickOn(QWidget *widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *window = widget->window();
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, widget->mapTo(window, local));
}

// Helpers check with QVERIFY; the test stops where they failed.
#define CHECKED(call)                                                                                             \
    do {                                                                                                          \
        call;                                                                                                     \
        if (QTest::currentTestFailed())                                                                           \
            return;                                                                                               \
    } while (false)

// The browser or the engine's widget inside it has the keyboard.
inline bool focusIsInBrowser(const QWidget *browser)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == browser || browser->isAncestorOf(focus));
}

// The page takes input once the engine's input widget exists and the page
// has been drawn, so that a click finds what it is aimed at. Checks with
// QVERIFY.
inline void waitUntilDrawn(QWebEngineView *view)
{
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), 30000);
    view->page()->runJavaScript(QStringLiteral(
        "requestAnimationFrame(() => requestAnimationFrame(() => { window.quilloraPainted = true; }));"));
    // Answers may come after this returns, so they write to shared state.
    const auto painted = std::make_shared<bool>(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            view->page()->runJavaScript(QStringLiteral("window.quilloraPainted === true"),
                                        [painted](const QVariant &result) { *painted = *painted || result.toBool(); });
            return *painted;
        }(),
        30000);
}

// What a script gives back in the page's own world (the program's viewer
// keeps its state there), once the engine has answered. Checks with QVERIFY.
inline void evaluate(QWebEngineView *view, const QString &script, QVariant *result)
{
    const auto answer = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [answer](const QVariant &value) { *answer = value; });
    QTRY_VERIFY_WITH_TIMEOUT(answer->has_value(), 30000);
    *result = **answer;
}

// The text the program's viewer has drawn of the document shown so far.
inline QString shownDocumentText(QWebEngineView *view)
{
    QVariant text;
    evaluate(view, QStringLiteral("Array.from(document.querySelectorAll('.textLayer'), t => t.textContent).join(' ')"), &text);
    return text.toString();
}

// Navigates as the window does and waits until the page has loaded and been
// drawn. Checks with QVERIFY.
inline void showPage(TWebBrowser *browser, const QUrl &url)
{
    QSignalSpy loads(browser->view(), &QWebEngineView::loadFinished);
    browser->Navigate(url.toString());
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && loads.last().at(0).toBool() && browser->view()->url() == url, 30000);
    waitUntilDrawn(browser->view());
}

// The page itself has the keyboard: Qt has handed the focus to the engine's
// widget and the engine has passed it on to the document, so that a key
// pressed now reaches the page's scripts. Checks with QVERIFY.
inline void waitForPageFocus(QWebEngineView *view)
{
    view->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() && view->focusProxy()->hasFocus(), 30000);
    const auto focused = std::make_shared<bool>(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            view->page()->runJavaScript(QStringLiteral("document.hasFocus()"),
                                        [focused](const QVariant &result) { *focused = *focused || result.toBool(); });
            return *focused;
        }(),
        30000);
}

// Downloads, and any test that clears the download folder, go to a home of
// the test's own, never to the user's. Lives as long as the test's main.
class TestHome
{
public:
    TestHome()
    {
        if (!m_home.isValid())
            return;
        qputenv("HOME", QFile::encodeName(m_home.path()));
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"})
            qunsetenv(variable);
    }
    bool isValid() const { return m_home.isValid(); }

private:
    QTemporaryDir m_home;
};

// The program's own start-up, less the event loop: a test drives that.
#define QUILLORA_GUI_TEST_MAIN(TestObject)                                      \
    int main(int argc, char **argv)                                             \
    {                                                                           \
        TestHome home;                                                          \
        if (!home.isValid())                                                    \
            return 1;                                                           \
        ProgramStart start(argc, argv);                                         \
        TestObject test;                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        return QTest::qExec(&test, argc, argv);                                 \
    }
