/*
 * Drives the main window with real key presses and clicks, and checks where the keyboard goes and
 * what the page's context menu offers. Pages come from a loopback site whose routes are set once;
 * init() opens a window for each test and puts in a desktop opener that records addresses in
 * m_opened, and cleanup() undoes both. A test loads a page, then walks the tab order with
 * verifyTabCycle() or opens the menu with openMenuAt() and triggers entries by their text. Focus
 * changes and page loads arrive through the event loop, so checks that depend on them poll with
 * the QTRY macros.
 */
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/support/LoopbackSite.h"

#include "browser/area/BrowserArea.h"
#include "browser/area/FindBar.h"
#include "browser/area/WebView.h"
#include "classlib/TApplication.h"
#include "browser/TWebBrowser.h"
#include "desktop/DesktopShell.h"
#include "mainwindow/Unit1.h"
#include "search/SearchAddresses.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// Built from pointer and length, so the conversion does not depend on a terminating null.
const QString placeholder = QString::fromLatin1(search::placeholderText.data(), qsizetype(search::placeholderText.size()));

// A link over the left half of the page, plain page on the right.
QByteArray linkPage(const QByteArray &href)
{
    // The link is fixed over the left 50% of the viewport at full height, so its place does not
    // depend on text or fonts. The href goes in unescaped and must not contain a double quote.
    return "<!doctype html><html><head><title>Links</title></head><body style=\"margin:0\">"
           "<a href=\""
        + href
        + "\" style=\"position:fixed;left:0;top:0;width:50%;height:100%;display:block;background:#cde\">"
          "the link</a></body></html>";
}

// Leaves out separators and hidden actions, so a test sees the entries a user could see. Disabled
// entries are still listed.
QStringList texts(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible())
            result.append(action->text());
    }
    return result;
}

// Compares the whole text, any mnemonic ampersand included, and returns the first match whether or
// not it is visible; null when nothing matches.
QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function, and again around each row of
    // its data, so rows share no window.
    void init();
    void cleanup();

    void windowOpensWithTheKeywordBoxSelected();
    void typingFirstReplacesThePlaceholder();
    void clickStillClearsThePlaceholder();
    void keysTakeTheKeyboardToTheKeywordBox_data();
    void keysTakeTheKeyboardToTheKeywordBox();
    void controlsAddedToTheBrowserAreaFollowThePage();
    void orderHoldsAfterTheRendererRestarts();
    void findBarFollowsThePage();
    void linkMenuOpensInPlaceOrOutside();
    void menuOffersOnlyWebAddressesOutside_data();
    void menuOffersOnlyWebAddressesOutside();

private:
    TWebBrowser *browser() const { return Form1->wb1; }
    WebView *view() const { return Form1->wb1->view(); }
    void loadPage(const QString &path);
    QMenu *openMenuAt(QPoint at);
    // Adds to the browser area what a bar of the browser adds: a frame
    // whose buttons come after it was shown.
    QList<QToolButton *> addBar();
    void verifyTabCycle(const QList<QWidget *> &afterPage);

    MainWindowFixture m_window;
    LoopbackSite m_site;
    // Handed to the window by address as its request interceptor, so it has to outlive an open
    // window; cleanup() closes the window long before the members are destroyed.
    LoopbackOnly m_guard;
    // Addresses given to the desktop opener since init(), oldest first.
    QList<QByteArray> m_opened;
};

void TestKeys::initTestCase()
{
    QVERIFY(m_site.listen());
    // The autofocus attribute puts the page's caret in the field without a click; the keyboard
    // test waits until document.activeElement is this field.
    m_site.route(QStringLiteral("/input"),
        {"text/html", "<!doctype html><title>Form</title><input id=\"field\" autofocus>"});
    // The relative href resolves against the loopback site and so becomes an http address. The
    // next two pages have the same layout with a mailto and an ftp target.
    m_site.route(QStringLiteral("/links"), {"text/html", linkPage("/landing?from=menu")});
    m_site.route(QStringLiteral("/mail"), {"text/html", linkPage("mailto:someone@example.org")});
    m_site.route(QStringLiteral("/ftp"), {"text/html", linkPage("ftp://127.0.0.1/file.pdf")});
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed</p>"});
}

void TestKeys::init()
{
    m_opened.clear();
    // Returning true reports the address as opened. The function captures this object, so
    // cleanup() takes it out again.
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
    m_window.open({.interceptor = &m_guard});
}

void TestKeys::cleanup()
{
    // The window closes while the recording opener is still set, so an address handed over during
    // closing would be recorded too.
    m_window.close();
    DesktopShell::setOpener({});
}

void TestKeys::loadPage(const QString &path)
{
    showPage(browser(), m_site.url(path));
}

QMenu *TestKeys::openMenuAt(QPoint at)
{
    // The position is in the view's coordinates. The menu appears some time after the click,
    // because the engine first finds out what lies under the pointer; null after 10 s, which
    // callers check.
    clickOn(view(), at, Qt::RightButton);
    QMenu *menu = nullptr;
    // The assignment inside the condition keeps the menu that ended the wait. A popup that is not
    // a QMenu casts to null, so the wait goes on.
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 10000))
        return nullptr;
    return menu;
}

QList<QToolButton *> TestKeys::addBar()
{
    auto *bar = new QFrame;
    bar->setFixedHeight(30);
    auto *row = new QHBoxLayout(bar);
    browser()->addBar(bar, BrowserArea::BarPlace::Find);
    bar->show();
    // Handles the events of showing the frame while it is still empty, so that the buttons really
    // do arrive later.
    QCoreApplication::processEvents();
    QList<QToolButton *> buttons;
    for (const char *name : {"barFirst", "barSecond"}) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button);
        // A child created under a parent that is already visible starts hidden, so each button is
        // shown explicitly.
        button->show();
        buttons.append(button);
    }
    return buttons;
}

// Tab from the page walks through `afterPage`, then the search band in the
// order of the window's description, and back to the page; Shift+Tab from Go
// comes back to the last of `afterPage`.
void TestKeys::verifyTabCycle(const QList<QWidget *> &afterPage)
{
    // The view's focus proxy is the widget that takes the page's keys, so the walk starts there.
    view()->focusProxy()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(focusIsInBrowser(browser()));
    QList<QWidget *> expected = afterPage;
    // With the two buttons of addBar() the walk has seven stops: barFirst, barSecond, Button1,
    // Button2, Edit1, the first radio button, btn1. The radio group counts as one stop.
    expected << Form1->Button1 << Form1->Button2 << Form1->Edit1 << Form1->RadioGroup1->button(0) << Form1->btn1;
    for (QWidget *next : std::as_const(expected)) {
        // Each key goes to the widget that has the focus, so a press continues from where the last
        // one ended. The comparison has to succeed before the next press, or the walk would skip
        // ahead.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY2(focusIsInBrowser(browser()), qPrintable(QDebug::toString(QApplication::focusWidget())));

    Form1->Button1->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Form1->Button1->hasFocus());
    // Qt reports Shift+Tab as Key_Backtab. One step back is tested: it must land on the last added
    // control or, with none, on the page.
    QTest::keyClick(Form1->Button1, Qt::Key_Backtab);
    if (afterPage.isEmpty())
        QTRY_VERIFY(focusIsInBrowser(browser()));
    else
        QTRY_COMPARE(QApplication::focusWidget(), afterPage.last());
}

void TestKeys::windowOpensWithTheKeywordBoxSelected()
{
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    // The placeholder is real text in the box, selected as a whole, and that selection is what
    // lets the first typed key replace it.
    QCOMPARE(Form1->Edit1->selectedText(), placeholder);
    // The page's arrival takes nothing away.
    loadPage(QStringLiteral("/landing"));
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    QCOMPARE(Form1->Edit1->selectedText(), placeholder);
}

void TestKeys::typingFirstReplacesThePlaceholder()
{
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("matrix"));
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("matrix"));
}

void TestKeys::clickStillClearsThePlaceholder()
{
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    // The box already has the focus here, so it is the click that empties it and not the arrival
    // of the keyboard.
    clickOn(Form1->Edit1);
    QTRY_COMPARE(Form1->Edit1->text(), QString());
}

void TestKeys::keysTakeTheKeyboardToTheKeywordBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("from");
    const QList<std::tuple<const char *, int, int>> keys = {
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier},
        {"Alt+D", Qt::Key_D, Qt::AltModifier},
        {"F6", Qt::Key_F6, Qt::NoModifier},
    };
    // Three keys by three starting places give nine rows, such as "Ctrl+L from a button". Apart
    // from "page", the last column holds an object name that the test looks up under Form1.
    for (const auto &[name, key, modifiers] : keys) {
        QTest::newRow(qPrintable(QStringLiteral("%1 from a field of the page").arg(QLatin1String(name))))
            << key << modifiers << QStringLiteral("page");
        QTest::newRow(qPrintable(QStringLiteral("%1 from a button").arg(QLatin1String(name))))
            << key << modifiers << QStringLiteral("Button2");
        QTest::newRow(qPrintable(QStringLiteral("%1 inside the box").arg(QLatin1String(name))))
            << key << modifiers << QStringLiteral("Edit1");
    }
}

void TestKeys::keysTakeTheKeyboardToTheKeywordBox()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, from);
    loadPage(QStringLiteral("/input"));
    Form1->Edit1->setText(QStringLiteral("linear algebra"));
    QWidget *start = from == QLatin1String("page") ? view()->focusProxy() : Form1->findChild<QWidget *>(from);
    start->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(start->hasFocus());
    if (from == QLatin1String("Edit1"))
        Form1->Edit1->setCursorPosition(3);
    if (from == QLatin1String("page")) {
        // The page's own field has the keyboard.
        const auto focused = std::make_shared<bool>(false);
        // runJavaScript() answers later, so each round reads the previous answer and asks again.
        // The flag is shared with the callbacks, so an answer that comes after the wait has ended
        // still writes to live memory.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                browser()->page()->runJavaScript(QStringLiteral("document.activeElement.id === 'field'"),
                                                 [focused](const QVariant &r) { *focused = r.toBool(); });
                return *focused;
            }(),
            10000);
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Edit1);
    QCOMPARE(Form1->Edit1->selectedText(), QStringLiteral("linear algebra"));
    // Typing must replace the selection. In the row that starts inside the box with the caret at
    // 3, a key that selected nothing would lead to "linrankear algebra".
    QTest::keyClicks(Form1->Edit1, QStringLiteral("rank"));
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("rank"));

    if (from == QLatin1String("page")) {
        // The key went to the window, not into the page's field.
        const auto value = std::make_shared<QString>(QStringLiteral("unread"));
        // The expected value is itself an empty string, so "unread" is needed to tell an answer
        // from no answer yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                browser()->page()->runJavaScript(QStringLiteral("document.getElementById('field').value"),
                                                 [value](const QVariant &r) { *value = r.toString(); });
                return *value != QLatin1String("unread");
            }(),
            10000);
        QCOMPARE(*value, QString());
    }
}

void TestKeys::controlsAddedToTheBrowserAreaFollowThePage()
{
    loadPage(QStringLiteral("/landing"));
    verifyTabCycle({});
    const QList<QToolButton *> bar = addBar();
    // Its place is settled by a call the window posts to itself.
    QCoreApplication::sendPostedEvents(Form1, QEvent::MetaCall);
    verifyTabCycle({bar.at(0), bar.at(1)});
}

void TestKeys::orderHoldsAfterTheRendererRestarts()
{
    loadPage(QStringLiteral("/landing"));
    const QList<QToolButton *> bar = addBar();
    // The window's queued call puts the bar into the tab order before the renderer ends, so the
    // test is about an order that was already set.
    QCoreApplication::sendPostedEvents(Form1, QEvent::MetaCall);
    // A QPointer becomes null if the view deletes the widget, so a new proxy that happened to get
    // the same address would still count as different.
    QPointer<QWidget> oldProxy = view()->focusProxy();
    const qint64 pid = browser()->page()->renderProcessPid();
    // The engine gives 0 when there is no renderer process, and kill() with 0 would signal the
    // test's own process group.
    QVERIFY(pid > 0);
    QSignalSpy gone(browser()->page(), &QWebEnginePage::renderProcessTerminated);
#ifdef Q_OS_UNIX
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
#else
    QSKIP("ends the renderer with a signal");
#endif
    QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), 30000);
    // The query makes this address differ from the one the view already had.
    loadPage(QStringLiteral("/landing?again"));
    QTRY_VERIFY_WITH_TIMEOUT(view()->focusProxy() && view()->focusProxy() != oldProxy, 30000);
    verifyTabCycle({bar.at(0), bar.at(1)});
}

// A bar made with the window, shown later: it is there when the window's
// tab order is first set, and still goes right after the page.
void TestKeys::findBarFollowsThePage()
{
    loadPage(QStringLiteral("/landing"));
    auto *bar = browser()->findChild<FindBar *>(QStringLiteral("findBar"));
    QVERIFY(bar);
    view()->focusProxy()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(focusIsInBrowser(browser()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), bar->field());
    // The bar's own controls, in the order it made them.
    QList<QWidget *> inBar;
    for (QWidget *w : bar->findChildren<QWidget *>()) {
        // Keeps what Tab would stop at: the policy includes TabFocus, and the widget is enabled
        // and not hidden within the bar.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(bar) && w->isEnabled())
            inBar.append(w);
    }
    // An empty list would turn the walk below into the one without a bar, which proves nothing
    // about this bar.
    QVERIFY(!inBar.isEmpty());
    verifyTabCycle(inBar);
}

void TestKeys::linkMenuOpensInPlaceOrOutside()
{
    loadPage(QStringLiteral("/links"));
    // In a view 800 pixels wide this is x = 200, inside the link that spans 0 to 400; three
    // quarters, x = 600, is off it.
    const QPoint onLink(view()->width() / 4, view()->height() / 2);
    QMenu *menu = openMenuAt(onLink);
    QVERIFY(menu);
    const QStringList items = texts(menu);
    QVERIFY2(items.contains(QStringLiteral("Open link")), qPrintable(items.join(u'|')));
    QVERIFY(items.contains(QStringLiteral("Open link in your web browser")));
    QVERIFY(items.contains(QStringLiteral("Open page in your web browser")));
    for (const QString &item : items)
        QVERIFY2(!item.contains(QStringLiteral("new tab")) && !item.contains(QStringLiteral("new window")), qPrintable(item));

    // trigger() runs the action without a click, so the menu stays up. It is closed by hand, or
    // the next openMenuAt() could find it still active.
    actionNamed(menu, QStringLiteral("Open link in your web browser"))->trigger();
    menu->close();
    QCOMPARE(m_opened, QList<QByteArray>({m_site.url(QStringLiteral("/landing?from=menu")).toEncoded()}));
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/links")));

    menu = openMenuAt(QPoint(view()->width() * 3 / 4, view()->height() / 2));
    QVERIFY(menu);
    QVERIFY(!texts(menu).contains(QStringLiteral("Open link")));
    actionNamed(menu, QStringLiteral("Open page in your web browser"))->trigger();
    menu->close();
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.last(), m_site.url(QStringLiteral("/links")).toEncoded());

    // Neither of the two actions that went outside may have fetched the link's target. This has to
    // be checked before "Open link", which does request it.
    QVERIFY(!m_site.requests().contains(QStringLiteral("/landing?from=menu")));
    menu = openMenuAt(onLink);
    QVERIFY(menu);
    actionNamed(menu, QStringLiteral("Open link"))->trigger();
    menu->close();
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/landing?from=menu")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_site.requests().contains(QStringLiteral("/landing?from=menu")), 30000);
    QCOMPARE(m_opened.size(), 2);
}

void TestKeys::menuOffersOnlyWebAddressesOutside_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("a mail address") << QStringLiteral("/mail");
    QTest::newRow("an ftp address") << QStringLiteral("/ftp");
}

void TestKeys::menuOffersOnlyWebAddressesOutside()
{
    QFETCH(QString, page);
    loadPage(page);
    QMenu *menu = openMenuAt(QPoint(view()->width() / 4, view()->height() / 2));
    QVERIFY(menu);
    const QStringList items = texts(menu);
    // Both link entries are gone for a target that is not a web address, while the page entry
    // stays, because the page itself came over http.
    QVERIFY2(!items.contains(QStringLiteral("Open link")), qPrintable(items.join(u'|')));
    QVERIFY(!items.contains(QStringLiteral("Open link in your web browser")));
    QVERIFY(items.contains(QStringLiteral("Open page in your web browser")));
    menu->close();

    // A page the program made itself has no address to hand on.
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    view()->setHtml(QString::fromLatin1(linkPage("http://127.0.0.1/")));
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
    CHECKED(waitUntilDrawn(view()));
    // The right half is off the link, so it is the page's own address, not the link's, that
    // decides about the entry.
    menu = openMenuAt(QPoint(view()->width() * 3 / 4, view()->height() / 2));
    QVERIFY(menu);
    QVERIFY2(!texts(menu).contains(QStringLiteral("Open page in your web browser")), qPrintable(texts(menu).join(u'|')));
    menu->close();
    QVERIFY(m_opened.isEmpty());
}

QUILLORA_GUI_TEST_MAIN(TestKeys)
#include "test_keys.moc"
