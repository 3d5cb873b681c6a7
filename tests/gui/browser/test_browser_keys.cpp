#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/browser/LoopbackSite.h"

#include "browser/LoadingLine.h"
#include "browser/WebView.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineScript>

#include <memory>

namespace {

// A page that is shown but never finishes loading: its picture never comes.
// Its title comes once its key handlers are in place.
QByteArray stillLoading(const QByteArray &script)
{
    return "<!doctype html><body><script>" + script
        + "document.addEventListener('keyup', e => { document.title = 'up ' + e.key; });"
          "document.title = 'Loading';</script><p>Words</p><img src=\"/hang\"></body>";
}

const QByteArray takesEscape = "document.addEventListener('keydown', e => { if (e.key === 'Escape') e.preventDefault(); });";

} // namespace

// The browser area's keys on the real window: they work with the focus in
// the page, only when the page leaves them alone, and nowhere else.
class TestBrowserKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadingLineRunsAlongTheTopWhileAPageLoads();
    void escapeStopsTheLoadOnlyWhereThePageLeavesIt_data();
    void escapeStopsTheLoadOnlyWhereThePageLeavesIt();
    void escapeElsewhereInTheWindowStopsNothing();
    void reloadKeys_data();
    void reloadKeys();
    void altLeftAndAltRightGoBackAndForward();

private:
    WebView *view() const { return Form1->wb1->view(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void showPage(const QString &path, const QString &title);
    void focusPage();
    // Waits until every script run before it has answered.
    void settle();

    MainWindowFixture m_window;
    LoopbackSite m_site;
    LoopbackOnly m_guard;
};

void TestBrowserKeys::initTestCase()
{
    QVERIFY(m_site.listen());
    m_site.route(QStringLiteral("/hang"), {"text/html", {}, LoopbackSite::Delivery::Hang});
    m_site.route(QStringLiteral("/free"), {"text/html", stillLoading({})});
    m_site.route(QStringLiteral("/taker"), {"text/html", stillLoading(takesEscape)});
    m_site.route(QStringLiteral("/page"),
        {"text/html", "<!doctype html><body><script>"
                      "document.addEventListener('keyup', e => { document.title = 'up ' + e.key; });"
                      "document.title = 'Page';</script><p>Words</p></body>"});
    m_site.route(QStringLiteral("/takes-f5"),
        {"text/html", "<!doctype html><body><script>"
                      "document.addEventListener('keydown', e => { if (e.key === 'F5') e.preventDefault(); });"
                      "document.addEventListener('keyup', e => { document.title = 'up ' + e.key; });"
                      "document.title = 'Page';</script><p>Words</p></body>"});
}

void TestBrowserKeys::init()
{
    m_window.open({.interceptor = &m_guard, .startPageDone = true});
}

void TestBrowserKeys::cleanup()
{
    m_window.close();
}

void TestBrowserKeys::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(Form1->windowHandle(), key, modifiers);
}

void TestBrowserKeys::showPage(const QString &path, const QString &title)
{
    const int before = m_site.requestCount(path.section(QLatin1Char('?'), 0, 0));
    view()->load(m_site.url(path));
    QTRY_VERIFY_WITH_TIMEOUT(m_site.requestCount(path.section(QLatin1Char('?'), 0, 0)) > before, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(path), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), title, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(view()->focusProxy(), 30000);
}

void TestBrowserKeys::focusPage()
{
    waitForPageFocus(view());
}

void TestBrowserKeys::settle()
{
    const auto answered = std::make_shared<bool>(false);
    view()->page()->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                                  [answered](const QVariant &) { *answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*answered, 30000);
    const auto again = std::make_shared<bool>(false);
    view()->page()->runJavaScript(QStringLiteral("1"), [again](const QVariant &) { *again = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*again, 30000);
}

void TestBrowserKeys::loadingLineRunsAlongTheTopWhileAPageLoads()
{
    auto *line = Form1->wb1->findChild<LoadingLine *>(QStringLiteral("loadingLine"));
    QVERIFY(line);
    QVERIFY(!line->isVisible());
    const int bandBottom = Form1->Panel1->mapTo(Form1, QPoint(0, Form1->Panel1->height())).y();

    CHECKED(showPage(QStringLiteral("/free"), QStringLiteral("Loading")));
    QVERIFY(line->isVisible());
    QVERIFY(line->isLoading());
    // Over the page's top edge, the page's width, no band of its own.
    QCOMPARE(line->geometry(), QRect(0, 0, view()->width(), 3));
    QCOMPARE(view()->geometry().top(), 0);
    QCOMPARE(Form1->wb1->geometry(), Form1->Panel3->rect());
    QVERIFY(line->mapTo(Form1, QPoint(0, 0)).y() >= bandBottom);

    QSignalSpy finished(view(), &QWebEngineView::loadFinished);
    view()->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QVERIFY(!line->isVisible());
    QVERIFY(!line->isLoading());
}

void TestBrowserKeys::escapeStopsTheLoadOnlyWhereThePageLeavesIt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stops");

    QTest::newRow("page without a use for Escape") << "/free" << true;
    QTest::newRow("page that takes Escape") << "/taker" << false;
}

void TestBrowserKeys::escapeStopsTheLoadOnlyWhereThePageLeavesIt()
{
    QFETCH(QString, path);
    QFETCH(bool, stops);
    CHECKED(showPage(path, QStringLiteral("Loading")));
    CHECKED(focusPage());
    QSignalSpy finished(view(), &QWebEngineView::loadFinished);

    press(Qt::Key_Escape);
    // The page has seen the key, and whatever the area made of it is done.
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("up Escape"), 30000);
    settle();
    if (stops) {
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(!finished.at(0).at(0).toBool());
    } else {
        QCOMPARE(finished.size(), 0);
        QVERIFY(Form1->wb1->findChild<LoadingLine *>()->isLoading());
    }
    // The page keeps the focus either way.
    QVERIFY(focusIsInBrowser(Form1->wb1));
}

void TestBrowserKeys::escapeElsewhereInTheWindowStopsNothing()
{
    CHECKED(showPage(QStringLiteral("/free"), QStringLiteral("Loading")));
    QSignalSpy finished(view(), &QWebEngineView::loadFinished);
    for (QWidget *control : {static_cast<QWidget *>(Form1->Edit1), static_cast<QWidget *>(Form1->Button1)}) {
        control->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(control->hasFocus());
        press(Qt::Key_Escape);
    }
    settle();
    QTest::qWait(200);
    QCOMPARE(finished.size(), 0);
    QVERIFY(Form1->wb1->findChild<LoadingLine *>()->isLoading());
}

void TestBrowserKeys::reloadKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("reloads");

    QTest::newRow("F5") << "/page" << int(Qt::Key_F5) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+R") << "/page" << int(Qt::Key_R) << int(Qt::ControlModifier) << true;
    QTest::newRow("F5 on a page that uses it") << "/takes-f5" << int(Qt::Key_F5) << int(Qt::NoModifier) << false;
}

void TestBrowserKeys::reloadKeys()
{
    QFETCH(QString, path);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, reloads);
    CHECKED(showPage(path, QStringLiteral("Page")));
    CHECKED(focusPage());
    const int before = m_site.requestCount(path);

    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (reloads) {
        QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount(path), before + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("Page"), 30000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("up F5"), 30000);
        settle();
        QCOMPARE(m_site.requestCount(path), before);
    }
}

void TestBrowserKeys::altLeftAndAltRightGoBackAndForward()
{
    CHECKED(showPage(QStringLiteral("/page?first"), QStringLiteral("Page")));
    CHECKED(showPage(QStringLiteral("/page?second"), QStringLiteral("Page")));
    CHECKED(focusPage());

    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/page?first")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
    CHECKED(focusPage());
    press(Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/page?second")), 30000);
    QVERIFY(!view()->history()->canGoForward());
}

QUILLORA_GUI_TEST_MAIN(TestBrowserKeys)

#include "test_browser_keys.moc"
