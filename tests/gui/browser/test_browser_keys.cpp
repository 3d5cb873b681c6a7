#include "tests/gui/GuiTestSupport.h"
#include "tests/support/FixturePdf.h"
#include "tests/support/LoopbackSite.h"

#include "browser/area/BrowserArea.h"
#include "browser/area/FindBar.h"
#include "browser/area/LinkBubble.h"
#include "browser/area/LoadingLine.h"
#include "browser/area/WebView.h"
#include "browser/area/ZoomControl.h"
#include "browser/Browser.h"
#include "browser/preview/DocumentViewer.h"

#include <QAccessible>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <QWebEngineHistory>

#include <cmath>
#include <utility>

namespace {

// A page that is shown but never finishes loading: its picture never comes.
// Its title comes once its key handlers are in place.
QByteArray stillLoading(const QByteArray &script, const QByteArray &text = "Words")
{
    return "<!doctype html><body><script>" + script
        + "document.addEventListener('keyup', e => { document.title = 'up ' + e.key; });"
          "document.title = 'Loading';</script><p>" + text + "</p><img src=\"/hang\"></body>";
}

const QByteArray fruit = "apple, pear, apple and an apple";

// A link away from the bottom-left corner, the rest of the page plain.
QByteArray linkPage(const QByteArray &href)
{
    return "<!doctype html><body style=\"margin:0\"><script>document.title = 'Page';</script>"
           "<a href=\"" + href + "\" style=\"position:absolute;left:100px;top:40px;width:200px;height:60px;"
           "display:block;background:#cde\">the link</a></body>";
}

// A short link above a long one, the long one's address far wider than the
// area, to move from one to the other without leaving a link.
QByteArray twoLinksPage(const QByteArray &shortHref, const QByteArray &longHref)
{
    return "<!doctype html><body style=\"margin:0\"><script>document.title = 'Page';</script>"
           "<a id=\"short\" href=\"" + shortHref + "\" style=\"position:absolute;left:100px;top:40px;width:200px;"
           "height:60px;display:block;background:#cde\">short</a>"
           "<a id=\"long\" href=\"" + longHref + "\" style=\"position:absolute;left:100px;top:100px;width:200px;"
           "height:60px;display:block;background:#edc\">long</a></body>";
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
    void escapeStillAskedAboutWhenTheWindowGoesIsDropped();
    void browserKeysElsewhereInTheWindowDoNothing_data();
    void browserKeysElsewhereInTheWindowDoNothing();
    void reloadKeys_data();
    void reloadKeys();
    void altLeftAndAltRightGoBackAndForward_data();
    void altLeftAndAltRightGoBackAndForward();
    void thePageIsToldByItsTitle();
    void hoveredLinkShowsItsAddressAtTheBottomLeft_data();
    void hoveredLinkShowsItsAddressAtTheBottomLeft();
    void bubbleFitsTheNextLinksAddress_data();
    void bubbleFitsTheNextLinksAddress();
    void findBarFindsAsTheUserTypes();
    void escapeClosesTheFindBarBeforeItStopsTheLoad();
    void zoomKeys_data();
    void zoomKeys();
    void ctrlWheelZoomIsShown();
    void zoomKeysAndCtrlWheelZoomADocument();

private:
    WebView *view() const { return Form1->wb1->view(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void showPage(const QString &path, const QString &title);
    void focusPage();
    // Input sent to the engine's widget before this has been through the
    // engine and back: a find key sent after it has opened the find bar.
    void inputHasComeThrough(QWidget *input);
    int bandBottom() const;
    QWidget *overlay(const char *name) const { return Form1->wb1->findChild<QWidget *>(QLatin1String(name)); }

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
    QFile keepsAlt(QStringLiteral(QUILLORA_FIXTURES_DIR "/pages/keeps-alt.html"));
    QVERIFY(keepsAlt.open(QIODevice::ReadOnly));
    m_site.route(QStringLiteral("/keeps-alt"), {"text/html", keepsAlt.readAll()});
    m_site.route(QStringLiteral("/fruit"),
        {"text/html", "<!doctype html><body><script>document.title = 'Page';</script><p>" + fruit + "</p></body>"});
    m_site.route(QStringLiteral("/fruit-loading"), {"text/html", stillLoading({}, fruit)});
    m_site.route(QStringLiteral("/short-link"), {"text/html", linkPage("/landing?x=1")});
    m_site.route(QStringLiteral("/long-link"), {"text/html", linkPage("/landing?" + QByteArray("q=long&").repeated(60) + "end=1")});
    m_site.route(QStringLiteral("/two-links"),
        {"text/html", twoLinksPage("/landing?x=1", "/files/A%20very%20long%20name" + QByteArray("%20of%20a%20file").repeated(60) + ".pdf")});
    m_site.route(QStringLiteral("/first"), {"text/html", "<!doctype html><title>First page</title><p>Words</p>"});
    m_site.route(QStringLiteral("/second"), {"text/html", "<!doctype html><title>Second page</title><p>Words</p>"});
    m_site.route(QStringLiteral("/doc.pdf"), {"application/pdf", fixturePdf(QStringLiteral("Zoom fixture"))});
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

void TestBrowserKeys::inputHasComeThrough(QWidget *input)
{
    auto *bar = Form1->wb1->findChild<FindBar *>(QStringLiteral("findBar"));
    QVERIFY(bar && bar->isHidden());
    QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), loadScaled(30000));
    bar->close();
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
    CHECKED(settle(view()->page()));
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
    CHECKED(settle(view()->page()));
    QCOMPARE(finished.size(), 0);
    QVERIFY(Form1->wb1->findChild<LoadingLine *>()->isLoading());
}

void TestBrowserKeys::browserKeysElsewhereInTheWindowDoNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QKeyCombination>("key");

    const QList<std::pair<const char *, QKeyCombination>> keys = {
        {"F5", QKeyCombination(Qt::Key_F5)},
        {"Ctrl+R", Qt::ControlModifier | Qt::Key_R},
        {"Alt+Left", Qt::AltModifier | Qt::Key_Left},
        {"Alt+Right", Qt::AltModifier | Qt::Key_Right},
        {"Ctrl+F", Qt::ControlModifier | Qt::Key_F},
        {"F3", QKeyCombination(Qt::Key_F3)},
        {"Ctrl+plus", Qt::ControlModifier | Qt::Key_Plus},
        {"Ctrl+0", Qt::ControlModifier | Qt::Key_0},
    };
    const QList<std::pair<const char *, const char *>> controls = {
        {"keyword box", "Edit1"},
        {"Go", "Button1"},
        {"More eBooks", "Button2"},
        {"Buy Me A Beer", "btn1"},
        {"file types", "RadioGroup1"},
    };
    for (const auto &[controlName, control] : controls) {
        for (const auto &[keyName, key] : keys)
            QTest::addRow("%s in %s", keyName, controlName) << QString::fromLatin1(control) << key;
    }
}

// The browser's keys belong to the browser area: pressed anywhere else in
// the window they load nothing, move nowhere in the history and open no bar.
void TestBrowserKeys::browserKeysElsewhereInTheWindowDoNothing()
{
    QFETCH(QString, control);
    QFETCH(QKeyCombination, key);
    // A page with somewhere to go back and forward to.
    CHECKED(showPage(QStringLiteral("/page?one"), QStringLiteral("Page")));
    CHECKED(showPage(QStringLiteral("/page?two"), QStringLiteral("Page")));
    CHECKED(showPage(QStringLiteral("/page?three"), QStringLiteral("Page")));
    view()->back();
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/page?two")), 30000);
    CHECKED(waitUntilDrawn(view()));

    QWidget *target = control == QLatin1String("RadioGroup1") ? Form1->RadioGroup1->button(Form1->RadioGroup1->ItemIndex())
                                                            : Form1->findChild<QWidget *>(control);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    const int pageRequests = m_site.requestCount(QStringLiteral("/page"));
    QSignalSpy starts(view(), &QWebEngineView::loadStarted);
    QSignalSpy moves(view(), &QWebEngineView::urlChanged);

    press(key.key(), key.keyboardModifiers());
    // The engine has had its turn, and so has the network: the page's own
    // request after the key arrives after any load the key set going.
    CHECKED(settle(view()->page()));
    const int pings = m_site.requestCount(QStringLiteral("/ping"));
    view()->page()->runJavaScript(QStringLiteral("fetch('/ping')"));
    QTRY_VERIFY_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/ping")) > pings, loadScaled(30000));

    QCOMPARE(starts.size(), 0);
    QCOMPARE(moves.size(), 0);
    QCOMPARE(m_site.requestCount(QStringLiteral("/page")), pageRequests);
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/page?two")));
    QVERIFY(!Form1->wb1->findChild<FindBar *>(QStringLiteral("findBar"))->isVisible());
    QVERIFY(!overlay("zoomLevel")->isVisible());
    QCOMPARE(view()->zoomFactor(), 1.0);
}

// The area asks the page whether it took an Escape; a page that goes before
// it answers (the window closing) answers with nothing. Taken for "not
// taken", that ran the area's steps on a browser half taken down: stopping
// the load of the dying page made the engine build it anew in a window
// without a focus chain, and the program crashed.
void TestBrowserKeys::escapeStillAskedAboutWhenTheWindowGoesIsDropped()
{
    // Still loading, so that the Load step would act.
    CHECKED(showPage(QStringLiteral("/free"), QStringLiteral("Loading")));
    CHECKED(focusPage());
    bool offered = false;
    Form1->wb1->addEscapeHandler(BrowserArea::EscapeStep::PageDialog, [&offered] {
        offered = true;
        return true;
    });
    // As the engine hands back a release the page left alone; the window
    // goes before the question can be answered.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1->wb1, &release);
    delete Form1;
    Form1 = nullptr;
    QVERIFY(!offered);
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
        CHECKED(settle(view()->page()));
        QCOMPARE(m_site.requestCount(path), before);
    }
}

void TestBrowserKeys::altLeftAndAltRightGoBackAndForward_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a page that leaves them") << "/page";
    // The window has no Back button: these keys are the way back.
    QTest::newRow("a page that keeps every Alt key") << "/keeps-alt";
}

void TestBrowserKeys::altLeftAndAltRightGoBackAndForward()
{
    QFETCH(QString, path);
    CHECKED(showPage(path + QStringLiteral("?first"), QStringLiteral("Page")));
    CHECKED(showPage(path + QStringLiteral("?second"), QStringLiteral("Page")));
    CHECKED(focusPage());

    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(path + QStringLiteral("?first")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
    CHECKED(focusPage());
    press(Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(path + QStringLiteral("?second")), 30000);
    QVERIFY(!view()->history()->canGoForward());
}

// The keyboard in the page lands on the page named with its title, and
// after Back, which moves no keyboard, the keyboard is on the page it came
// to, by that name: a screen reader hears the new name where the keyboard
// is.
void TestBrowserKeys::thePageIsToldByItsTitle()
{
    CHECKED(showPage(QStringLiteral("/first"), QStringLiteral("First page")));
    CHECKED(focusPage());
    const auto focusedName = [] {
        QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return focused ? focused->text(QAccessible::Name) : QString();
    };
    QTRY_COMPARE(focusedName(), QStringLiteral("First page"));
    QCOMPARE(QAccessible::queryAccessibleInterface(view())->text(QAccessible::Name), QStringLiteral("First page"));
    CHECKED(showPage(QStringLiteral("/second"), QStringLiteral("Second page")));
    CHECKED(focusPage());
    QTRY_COMPARE(focusedName(), QStringLiteral("Second page"));

    press(Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/first")), 30000);
    QVERIFY(focusIsInBrowser(view()));
    QTRY_COMPARE(focusedName(), QStringLiteral("First page"));
}

int TestBrowserKeys::bandBottom() const
{
    return Form1->Panel1->mapTo(Form1, QPoint(0, Form1->Panel1->height())).y();
}

void TestBrowserKeys::hoveredLinkShowsItsAddressAtTheBottomLeft_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("target");

    QTest::newRow("short address") << "/short-link" << "/landing?x=1";
    QTest::newRow("long address") << "/long-link" << "/landing?" + QString("q=long&").repeated(60) + "end=1";
}

void TestBrowserKeys::hoveredLinkShowsItsAddressAtTheBottomLeft()
{
    QFETCH(QString, page);
    QFETCH(QString, target);
    CHECKED(showPage(page, QStringLiteral("Page")));
    CHECKED(focusPage());
    auto *bubble = Form1->wb1->findChild<LinkBubble *>(QStringLiteral("linkBubble"));
    QVERIFY(bubble);
    QVERIFY(!bubble->isVisible());

    QTest::mouseMove(Form1->windowHandle(), view()->mapTo(Form1, QPoint(200, 70)));
    QTRY_VERIFY_WITH_TIMEOUT(bubble->isVisible(), 30000);
    QCOMPARE(bubble->address(), m_site.url(target).toString());
    const QRect shown = bubble->geometry();
    QCOMPARE(shown.bottomLeft(), view()->geometry().bottomLeft());
    QVERIFY(shown.width() <= view()->width());
    QVERIFY(bubble->mapTo(Form1, QPoint(0, 0)).y() >= bandBottom());
    if (target.size() < 40) {
        QCOMPARE(bubble->text(), m_site.url(target).toDisplayString());
    } else {
        // Cut in the middle: the start and the end stay.
        QVERIFY2(bubble->text().startsWith(m_site.url(QString()).toString().left(20)), qPrintable(bubble->text()));
        QVERIFY2(bubble->text().endsWith(QLatin1String("end=1")), qPrintable(bubble->text()));
    }

    // Off the link, the bubble goes.
    QTest::mouseMove(Form1->windowHandle(), view()->mapTo(Form1, QPoint(view()->width() - 20, view()->height() / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(!bubble->isVisible(), 30000);
}

void TestBrowserKeys::bubbleFitsTheNextLinksAddress_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("Tab") << true;
}

// Straight from a short link onto a long one, the bubble grows to the new
// address, as wide as the page at most, and cuts it in the middle with an
// ellipsis, never mid-word at its right edge.
void TestBrowserKeys::bubbleFitsTheNextLinksAddress()
{
    QFETCH(bool, byKeyboard);
    CHECKED(showPage(QStringLiteral("/two-links"), QStringLiteral("Page")));
    CHECKED(focusPage());
    auto *bubble = Form1->wb1->findChild<LinkBubble *>(QStringLiteral("linkBubble"));
    QVERIFY(bubble);
    // The mouse off both links, where the last test may have left it.
    QTest::mouseMove(Form1->windowHandle(), view()->mapTo(Form1, QPoint(view()->width() - 20, view()->height() / 2)));
    const QString shortAddress = m_site.url(QStringLiteral("/landing?x=1")).toString();
    if (byKeyboard) {
        press(Qt::Key_Tab);
    } else {
        QTest::mouseMove(Form1->windowHandle(), view()->mapTo(Form1, QPoint(200, 70)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(bubble->isVisible() && bubble->address() == shortAddress, 30000);
    QCOMPARE(bubble->text(), m_site.url(QStringLiteral("/landing?x=1")).toDisplayString());
    const int shortWidth = bubble->width();

    if (byKeyboard) {
        press(Qt::Key_Tab);
    } else {
        QTest::mouseMove(Form1->windowHandle(), view()->mapTo(Form1, QPoint(200, 130)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(bubble->isVisible() && bubble->address().contains(QLatin1String("/files/")), 30000);
    // The area places it after the text changed: wait for the new width.
    QTRY_VERIFY_WITH_TIMEOUT(bubble->width() > shortWidth, 30000);
    const QRect shown = bubble->geometry();
    QCOMPARE(shown.bottomLeft(), view()->geometry().bottomLeft());
    QVERIFY2(shown.width() <= view()->width(), qPrintable(QString::number(shown.width())));
    // Wider than half the page: it took the room there is.
    QVERIFY2(shown.width() > view()->width() / 2, qPrintable(QString::number(shown.width())));
    const QString text = bubble->text();
    QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
    QVERIFY2(text.startsWith(m_site.url(QStringLiteral("/")).toString() + QStringLiteral("files/A very")), qPrintable(text));
    QVERIFY2(text.endsWith(QLatin1String(" of a file.pdf")), qPrintable(text));
    // Every letter shown fits inside the bubble's frame.
    const int inside = bubble->contentsRect().width() - 2 * bubble->margin();
    QVERIFY2(bubble->fontMetrics().horizontalAdvance(text) <= inside,
        qPrintable(QStringLiteral("%1 > %2").arg(bubble->fontMetrics().horizontalAdvance(text)).arg(inside)));

    // And back to the short one: the bubble is as small as before.
    if (byKeyboard) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
    } else {
        QTest::mouseMove(Form1->windowHandle(), view()->mapTo(Form1, QPoint(200, 70)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(bubble->address() == shortAddress, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(bubble->width(), shortWidth, 30000);
}

void TestBrowserKeys::findBarFindsAsTheUserTypes()
{
    CHECKED(showPage(QStringLiteral("/fruit"), QStringLiteral("Page")));
    CHECKED(focusPage());
    auto *bar = Form1->wb1->findChild<FindBar *>(QStringLiteral("findBar"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    const int pageHeight = view()->height();

    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->isVisible());
    QTRY_VERIFY(bar->field()->hasFocus());
    // Below the page, the page shorter by the bar.
    QTRY_COMPARE(view()->height(), pageHeight - bar->height());
    QCOMPARE(bar->geometry().top(), view()->geometry().bottom() + 1);

    for (const char *letter : {"a", "p", "p", "l", "e"})
        press(Qt::Key(QChar::fromLatin1(*letter).toUpper().unicode()));
    QCOMPARE(bar->field()->text(), QStringLiteral("apple"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("1 of 3"), 30000);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *result;
    };
    for (const Step &step : {Step{Qt::Key_Return, Qt::NoModifier, "2 of 3"}, Step{Qt::Key_Enter, Qt::KeypadModifier, "3 of 3"},
                             Step{Qt::Key_Return, Qt::NoModifier, "1 of 3"}, Step{Qt::Key_Return, Qt::ShiftModifier, "3 of 3"},
                             Step{Qt::Key_F3, Qt::NoModifier, "1 of 3"}, Step{Qt::Key_F3, Qt::ShiftModifier, "3 of 3"}}) {
        press(step.key, step.modifiers);
        QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QString::fromLatin1(step.result), 30000);
    }

    // Typing again replaces the text; nothing found says so.
    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(bar->field()->selectedText(), QStringLiteral("apple"));
    for (const char *letter : {"k", "i", "w", "i"})
        press(Qt::Key(QChar::fromLatin1(*letter).toUpper().unicode()));
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("No matches"), 30000);

    // Escape closes it and the page has the keyboard again.
    press(Qt::Key_Escape);
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY(focusIsInBrowser(Form1->wb1));
    QTRY_COMPARE(view()->height(), pageHeight);
    // Found from the page with F3, with the text it had.
    CHECKED(focusPage());
    press(Qt::Key_F3);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->field()->text(), QStringLiteral("kiwi"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("No matches"), 30000);
}

void TestBrowserKeys::escapeClosesTheFindBarBeforeItStopsTheLoad()
{
    CHECKED(showPage(QStringLiteral("/fruit-loading"), QStringLiteral("Loading")));
    CHECKED(focusPage());
    auto *bar = Form1->wb1->findChild<FindBar *>(QStringLiteral("findBar"));
    auto *line = Form1->wb1->findChild<LoadingLine *>(QStringLiteral("loadingLine"));
    QSignalSpy finished(view(), &QWebEngineView::loadFinished);

    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->field()->hasFocus());
    press(Qt::Key_P);
    QTRY_COMPARE_WITH_TIMEOUT(bar->result(), QStringLiteral("1 of 7"), 30000);

    press(Qt::Key_Escape);
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(line->isLoading());
    CHECKED(focusPage());
    press(Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY(!line->isLoading());
}

void TestBrowserKeys::zoomKeys_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<qreal>("factor");

    const auto ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+plus") << QList<QKeyCombination>{ctrl | Qt::Key_Plus} << 1.1;
    QTest::newRow("Ctrl+= (plus without Shift)") << QList<QKeyCombination>{ctrl | Qt::Key_Equal} << 1.1;
    QTest::newRow("Ctrl+plus on the keypad") << QList<QKeyCombination>{ctrl | Qt::KeypadModifier | Qt::Key_Plus} << 1.1;
    QTest::newRow("Ctrl+plus three times") << QList<QKeyCombination>(3, ctrl | Qt::Key_Plus) << 1.5;
    QTest::newRow("Ctrl+minus") << QList<QKeyCombination>{ctrl | Qt::Key_Minus} << 0.9;
    QTest::newRow("Ctrl+minus past the smallest")
        << QList<QKeyCombination>(ZoomControl::levels().size() + 2, ctrl | Qt::Key_Minus) << 0.25;
    QTest::newRow("Ctrl+0 after zooming") << QList<QKeyCombination>{ctrl | Qt::Key_Plus, ctrl | Qt::Key_Plus, ctrl | Qt::Key_0}
                                          << 1.0;
}

void TestBrowserKeys::zoomKeys()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(qreal, factor);
    CHECKED(showPage(QStringLiteral("/page"), QStringLiteral("Page")));
    CHECKED(focusPage());
    QWidget *level = overlay("zoomLevel");
    QVERIFY(level);

    for (const QKeyCombination key : keys)
        press(key.key(), key.keyboardModifiers());
    QTRY_COMPARE_WITH_TIMEOUT(qRound(view()->zoomFactor() * 100), qRound(factor * 100), 30000);
    // Shown for a moment at the page's top-right corner.
    QTRY_VERIFY(level->isVisible());
    QCOMPARE(static_cast<QLabel *>(level)->text(), QStringLiteral("%1 %").arg(qRound(factor * 100)));
    QCOMPARE(level->geometry().topRight(), view()->geometry().topRight());
    // For a moment only (once is enough to see it go).
    if (qstrcmp(QTest::currentDataTag(), "Ctrl+plus") == 0)
        QTRY_VERIFY_WITH_TIMEOUT(!level->isVisible(), 10000);
    // The page keeps the keyboard.
    QVERIFY(focusIsInBrowser(Form1->wb1));
}

void TestBrowserKeys::ctrlWheelZoomIsShown()
{
    CHECKED(showPage(QStringLiteral("/page"), QStringLiteral("Page")));
    CHECKED(focusPage());
    QWidget *level = overlay("zoomLevel");
    QWidget *input = view()->focusProxy();
    const QPointF at(input->width() / 2.0, input->height() / 2.0);
    QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(input, &wheel);
    QTRY_VERIFY_WITH_TIMEOUT(view()->zoomFactor() > 1.01, 30000);
    QTRY_VERIFY(level->isVisible());
    QCOMPARE(static_cast<QLabel *>(level)->text(), QStringLiteral("%1 %").arg(qRound(view()->zoomFactor() * 100)));
}

// A document in the viewer zooms itself, by the same keys and the same
// steps, with the same level shown; the page that holds it stays at 100 %.
void TestBrowserKeys::zoomKeysAndCtrlWheelZoomADocument()
{
    view()->load(m_site.url(QStringLiteral("/doc.pdf")));
    DocumentViewer *viewer = Form1->wb1->browser()->documentViewer();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isShown(), 30000);
    auto *zoom = Form1->wb1->findChild<ZoomControl *>(QStringLiteral("zoomLevel"));
    const auto pageWidth = [this] {
        QVariant width;
        evaluate(view(), QStringLiteral("document.querySelector('.page').getBoundingClientRect().width"), &width);
        return width.toDouble();
    };
    const double fitted = pageWidth();
    QVERIFY(fitted > 100);
    // Clicked into the document, as a user reading it would.
    clickOn(view()->focusProxy(), QPoint(view()->width() / 2, view()->height() / 2));
    QTRY_VERIFY(view()->focusProxy()->hasFocus());

    press(Qt::Key_Plus, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(zoom->text(), QStringLiteral("110 %"), 30000);
    QVERIFY(zoom->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(pageWidth() - fitted * 1.1) < 2, 30000);
    press(Qt::Key_Minus, Qt::ControlModifier);
    press(Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(zoom->text(), QStringLiteral("90 %"), 30000);
    press(Qt::Key_0, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(zoom->text(), QStringLiteral("100 %"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(pageWidth() - fitted) < 2, 30000);

    QWidget *input = view()->focusProxy();
    const QPointF at(input->width() / 2.0, input->height() / 2.0);
    QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(input, &wheel);
    QTRY_COMPARE_WITH_TIMEOUT(zoom->text(), QStringLiteral("110 %"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(pageWidth() > fitted * 1.05, 30000);
    CHECKED(inputHasComeThrough(input));
    QCOMPARE(view()->zoomFactor(), 1.0);

    // A web page after it zooms as pages do, from 100 %.
    CHECKED(showPage(QStringLiteral("/page"), QStringLiteral("Page")));
    QCOMPARE(view()->zoomFactor(), 1.0);
    clickOn(view()->focusProxy(), QPoint(view()->width() / 2, view()->height() / 2));
    CHECKED(focusPage());
    press(Qt::Key_Plus, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(view()->zoomFactor() * 100), 110, 30000);
}

QUILLORA_GUI_TEST_MAIN(TestBrowserKeys)

#include "test_browser_keys.moc"
