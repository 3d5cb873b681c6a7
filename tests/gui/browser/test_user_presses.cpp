#include "tests/gui/GuiTestSupport.h"
#include "tests/support/LoopbackSite.h"

#include "browser/area/WebView.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "mainwindow/Unit1.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineUrlRequestInfo>

#include <memory>

namespace {

// The site is on 127.0.0.1; as "localhost" it is another site, whose frames
// the engine keeps apart.
class LoopbackSites : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const bool network = url.scheme().startsWith(QLatin1String("http")) || url.scheme().startsWith(QLatin1String("ws"));
        if (network && url.host() != QLatin1String("127.0.0.1") && url.host() != QLatin1String("localhost"))
            info.block(true);
    }
};

// A link over all but a band along the top. Says "ready" once it has been
// drawn and "felt" once a press has reached it, in a frame to the page
// around it too.
QByteArray fullPageLink(const QByteArray &attributes)
{
    return "<!doctype html><html><head><title>Link</title></head><body style=\"margin:0\"><a " + attributes
        + " style=\"position:fixed;left:0;top:40px;width:100%;height:calc(100% - 40px);display:block;"
          "background:#cde\">the document</a><script>const tell = (word) => { document.title = word;"
          " if (parent !== window) parent.postMessage(word, '*'); };"
          " requestAnimationFrame(() => requestAnimationFrame(() => tell('ready')));"
          " addEventListener('mousedown', () => tell('felt'), true);</script></body></html>";
}

} // namespace

// Whose a download is, the user's or the page's, on pages where the engine
// hides where the user pressed (frames, closed shadow trees, drawings) and
// on pages that try to pass what they do for the user's own act. Only the
// user's is previewed, and it does not count among the page's own; the
// page's first download is saved all the same, so each case ends in one.
class TestUserPresses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void whoseDownload_data();
    void whoseDownload();

private:
    WebView *view() const { return Form1->wb1->view(); }
    void act(const QString &step);
    void waitForFocusOn(const QString &id);

    MainWindowFixture m_window;
    LoopbackSite m_site;
    LoopbackSites m_guard;
};

void TestUserPresses::initTestCase()
{
    QVERIFY(m_site.listen());
    const QByteArray zip = "PK\x05\x06" + QByteArray(18, '\0');
    for (const char *name : {"report.zip", "evil.zip"})
        m_site.route(QStringLiteral("/docs/") + QLatin1String(name),
            {"application/zip", zip, LoopbackSite::Delivery::Whole, {"Content-Disposition: attachment"}});
    for (const char *name : {"acts-on-a-click", "busy-frame-link", "cancelled-link", "cancelled-search",
                             "closed-shadow-link", "form-sent-elsewhere", "link-in-frame", "svg-link"}) {
        QFile page(QStringLiteral(QUILLORA_FIXTURES_DIR "/pages/%1.html").arg(QLatin1String(name)));
        QVERIFY2(page.open(QIODevice::ReadOnly), name);
        m_site.route(QStringLiteral("/pages/%1.html").arg(QLatin1String(name)), {"text/html", page.readAll()});
    }
    m_site.route(QStringLiteral("/link/report"), {"text/html", fullPageLink("href=\"/docs/report.zip\"")});
    m_site.route(QStringLiteral("/link/report-top"), {"text/html", fullPageLink("href=\"/docs/report.zip\" target=\"_top\"")});
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed</p>"});
    m_site.route(QStringLiteral("/hang"), {"text/html", {}, LoopbackSite::Delivery::Hang});
}

void TestUserPresses::init()
{
    QDir(DownloadManager::downloadFolder()).removeRecursively();
    m_window.open({&m_guard});
}

void TestUserPresses::cleanup()
{
    m_window.close();
    QDir(DownloadManager::downloadFolder()).removeRecursively();
}

void TestUserPresses::waitForFocusOn(const QString &id)
{
    const auto focused = std::make_shared<bool>(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            view()->page()->runJavaScript(QStringLiteral("document.activeElement && document.activeElement.id"),
                [focused, id](const QVariant &result) { *focused = *focused || result.toString() == id; });
            return *focused;
        }(),
        30000);
}

// One act of the user's, as the window system delivers it:
//   click | middle-click | ctrl-click | shift-click   on the middle of the page
//   click-field | click-send                          on the top band's left or right
//   enter                                             Enter, once the field has the keyboard
//   press-band                                        presses the band along the top, on nothing, until
//                                                     the page felt it: the engine drops the presses
//                                                     aimed at a frame for a while after it came
//   title TEXT                                        waits for the page to say so
void TestUserPresses::act(const QString &step)
{
    QWidget *area = view()->focusProxy();
    QVERIFY(area);
    QWindow *window = Form1->windowHandle();
    const QPoint middle = area->mapTo(Form1, area->rect().center());
    if (step == QLatin1String("click")) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, middle);
    } else if (step == QLatin1String("middle-click")) {
        QTest::mouseClick(window, Qt::MiddleButton, Qt::NoModifier, middle);
    } else if (step == QLatin1String("ctrl-click")) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, middle);
    } else if (step == QLatin1String("shift-click")) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::ShiftModifier, middle);
    } else if (step == QLatin1String("click-field") || step == QLatin1String("click-send")) {
        const int x = step == QLatin1String("click-field") ? area->width() / 4 : area->width() * 7 / 8;
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, area->mapTo(Form1, QPoint(x, 20)));
    } else if (step == QLatin1String("press-band")) {
        const QPoint band = area->mapTo(Form1, QPoint(area->width() / 2, 20));
        QElapsedTimer sincePress;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (!sincePress.isValid() || sincePress.hasExpired(500)) {
                    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, band);
                    sincePress.start();
                }
                return view()->title() == QLatin1String("felt");
            }(),
            30000);
    } else if (step == QLatin1String("enter")) {
        CHECKED(waitForFocusOn(QStringLiteral("field")));
        QTest::keyClick(window, Qt::Key_Return);
    } else if (step.startsWith(QLatin1String("title "))) {
        QTRY_COMPARE_WITH_TIMEOUT(view()->title(), step.mid(6), 30000);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown act: ") + step));
    }
}

void TestUserPresses::whoseDownload_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("acts");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("users");

    const QStringList click{"click"};
    const QString form = QStringLiteral("/pages/form-sent-elsewhere.html");
    const QString acts = QStringLiteral("/pages/acts-on-a-click.html?act=");

    // Where the user pressed a link that the engine hides.
    const QStringList inFrame{"press-band", "click"};
    QTest::newRow("a link in a frame of the site") << "/pages/link-in-frame.html?src=/link/report" << inFrame
                                                   << "report.zip" << true;
    QTest::newRow("a link in another site's frame")
        << "/pages/link-in-frame.html?src={other}/link/report" << inFrame << "report.zip" << true;
    QTest::newRow("a link in another site's frame that leads the whole page")
        << "/pages/link-in-frame.html?src={other}/link/report-top" << inFrame << "report.zip" << true;
    QTest::newRow("a link in a closed shadow tree") << "/pages/closed-shadow-link.html" << click << "report.zip" << true;
    QTest::newRow("a link of a drawing") << "/pages/svg-link.html" << click << "report.zip" << true;
    QTest::newRow("a link on a page whose frame is never still") << "/pages/busy-frame-link.html" << click
                                                                 << "report.zip" << true;
    QTest::newRow("middle-click") << "/link/report" << QStringList{"middle-click"} << "report.zip" << true;
    QTest::newRow("Ctrl+click") << "/link/report" << QStringList{"ctrl-click"} << "report.zip" << true;
    QTest::newRow("Shift+click") << "/link/report" << QStringList{"shift-click"} << "report.zip" << true;

    // Forms go where they went as the user sent them.
    QTest::newRow("a form the user sends") << form << click << "report.zip" << true;
    QTest::newRow("a form the user sends by POST") << form + "?method=post" << click << "report.zip" << true;
    QTest::newRow("Enter in a form's field") << form << QStringList{"click-field", "enter"} << "report.zip" << true;
    QTest::newRow("a form its submit handler sends elsewhere") << form + "?change=action" << click << "evil.zip"
                                                               << false;
    QTest::newRow("a form its button's click handler sends elsewhere")
        << form + "?change=formaction" << click << "evil.zip" << false;
    QTest::newRow("Enter in a form its submit handler sends elsewhere")
        << form + "?change=action" << QStringList{"click-field", "enter"} << "evil.zip" << false;

    // A press the page cancelled, or sent elsewhere, starts nothing later.
    QTest::newRow("a link the page cancels, and goes to itself later")
        << "/pages/cancelled-link.html?after=1500" << click << "evil.zip" << false;
    QTest::newRow("a search the page cancels, then a click on the article")
        << "/pages/cancelled-search.html" << QStringList{"click-send", "title searched", "click"} << "evil.zip"
        << false;
    QTest::newRow("Enter in a search the page cancels, then a click on the article")
        << "/pages/cancelled-search.html" << QStringList{"click-field", "enter", "title searched", "click"}
        << "evil.zip" << false;
    QTest::newRow("a link whose navigation the page calls off, and goes to later")
        << acts + "navigate-cancel" << click << "evil.zip" << false;
    QTest::newRow("a link whose navigation the page sends aside, and goes to later")
        << acts + "navigate-aside" << click << "evil.zip" << false;

    // What the page does in the user's click is its own.
    QTest::newRow("a link the click's handler points elsewhere") << acts + "changed-href" << click << "evil.zip"
                                                                 << false;
    QTest::newRow("a click cancelled for the page's own navigation") << acts + "prevent-assign" << click
                                                                     << "evil.zip" << false;
    QTest::newRow("a hidden link the page clicks") << acts + "hidden-click" << click << "evil.zip" << false;
    QTest::newRow("a hidden form the page sends") << acts + "request-submit" << click << "evil.zip" << false;
    QTest::newRow("a window the page opens") << acts + "window-open" << click << "evil.zip" << false;
}

void TestUserPresses::whoseDownload()
{
    QFETCH(QString, page);
    QFETCH(QStringList, acts);
    QFETCH(QString, saved);
    QFETCH(bool, users);
    QUrl other = m_site.url({});
    other.setHost(QStringLiteral("localhost"));
    page.replace(QLatin1String("{other}"), other.toString(QUrl::StripTrailingSlash));
    CHECKED(showPage(Form1->wb1, m_site.url(page)));
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("ready"), 30000);
    DownloadManager *downloads = Form1->wb1->downloads();
    QVERIFY(downloads->downloads().isEmpty());

    for (const QString &step : std::as_const(acts))
        CHECKED(act(step));
    QTRY_VERIFY_WITH_TIMEOUT(!downloads->downloads().isEmpty()
            && downloads->downloads().first()->state() == Download::State::Completed,
        30000);
    const Download *download = downloads->downloads().first();
    QCOMPARE(download->fileName(), saved);
    QCOMPARE(download->isUserStarted(), users);
    // Nothing else came of the press.
    CHECKED(settle(view()->page()));
    QCOMPARE(downloads->downloads().size(), 1);
}

int main(int argc, char **argv)
{
    TestHome home;
    if (!home.isValid())
        return 1;
    ProgramStart start(argc, argv);
    // Tests close the window and open the next.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestUserPresses test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_user_presses.moc"
