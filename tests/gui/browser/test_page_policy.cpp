/*
 * Drives the real main window against a web site on the loopback address and checks how it treats
 * what a page asks for or runs into: dialogs, uploads, logins, links to other programs, failed
 * loads. Each question comes in through a hook that initTestCase() installs once; it records the
 * bar and, on the next turn of the event loop, runs the step the test has stored. A test therefore
 * stores its step first, then navigates or clicks, then polls until the title, the address or the
 * recorded lists show the outcome. The record is emptied before each row and the window closed
 * after it, while the site and its request counts carry on through the run. The same executable
 * can also start as a child process that shows a window for one test to close from outside.
 */
#include "tests/support/Answers.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/support/LoopbackSite.h"

#include "app/ProgramStart.h"
#include "browser/page/PageDialog.h"
#include "browser/page/PageFileChooser.h"
#include "browser/page/WebPage.h"
#include "browser/area/WebView.h"
#include "desktop/DesktopShell.h"
#include "mainwindow/Unit1.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineUrlRequestInfo>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// wmctrl is called with -F, which wants the whole title exactly, so this has to stay equal to the
// title the main window shows.
const QString windowTitle = QStringLiteral("Quillora - Corvinte Software");

// Only loopback addresses load; the main-frame requests for other hosts (the
// window's own start and results pages) are recorded before they are blocked.
class RecordingGuard : public LoopbackOnly
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // Images, scripts and frames inside a page are left out, so last() is the address the
        // window itself last tried to go to.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            mainFrameRequests.append(info.requestUrl());
        LoopbackOnly::interceptRequest(info);
    }

    // In the order of the requests, repeats kept.
    QList<QUrl> mainFrameRequests;
};

// A file that cannot be read does not stop the run: the page's body becomes a text that names it,
// and the test that waits for that page's title times out with the cause on screen.
QByteArray fixture(const QString &name)
{
    // The macro must be a string literal, since it is joined to the folder name at compile time.
    // The name passed in carries its extension, as in "answers.html".
    QFile file(QStringLiteral(QUILLORA_FIXTURES_DIR "/pages/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing fixture " + name.toUtf8());
}

// Finds a control by object name at any depth of the bar. The result is null for a null dialog, an
// unknown name, another type or a hidden control, and tests use that null both ways: to check that
// something is not offered, and to choose the steps that suit the dialog at hand.
template<typename T>
T *inDialog(PageDialog *dialog, const char *name)
{
    // Only what the bar offers: a control it keeps hidden is not there for the user.
    T *control = dialog ? dialog->findChild<T *>(QLatin1String(name)) : nullptr;
    // isHidden() and not !isVisible(): a control inside a parent that is not on screen yet is
    // invisible but not hidden, and still counts as offered.
    return control && !control->isHidden() ? control : nullptr;
}

// An absent label gives a text such as "<no pageDialogHeading>", so a comparison fails with the
// label's name in it instead of reading through a null pointer.
QString textOf(PageDialog *dialog, const char *name)
{
    auto *label = inDialog<QLabel>(dialog, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

class TestPagePolicy : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test goes by the names of these slots: initTestCase runs once before the tests, init and
    // cleanup run around each test and each row of its table, and a slot ending in _data fills the
    // table for the slot it is named after.
    void initTestCase();
    void init();
    void cleanup();

    void dialogLoopLeavesTheWindowWorking_data();
    void dialogLoopLeavesTheWindowWorking();
    void noMoreDialogsUntilTheUserNavigates();
    void questionsAreToldToAScreenReader_data();
    void questionsAreToldToAScreenReader();
    void answersReachThePage_data();
    void answersReachThePage();
    void leavingAPageAsks_data();
    void leavingAPageAsks();
    void closingTheWindowEndsADialog();
    void windowDeletedWhileAPageAsks_data();
    void windowDeletedWhileAPageAsks();
    void outsideAddressesAskFirst_data();
    void outsideAddressesAskFirst();
    void outsideAddressAtMostOncePerClick_data();
    void outsideAddressAtMostOncePerClick();
    void loginAsksWithHostAndRealm_data();
    void loginAsksWithHostAndRealm();
    void untrustedCertificateIsSaidPlainly();
    void unreachableSiteHasOurOwnErrorPage();
    void badRedirectsAreSaidInWords_data();
    void badRedirectsAreSaidInWords();
    void rendererThatDiesCanBeReloaded();
    void consoleIsNotPrinted();
    void printLoopAsksLikeADialog();
    void filePickersAreRefused_data();
    void filePickersAreRefused();
    void uploadsAskInsideTheWindow_data();
    void uploadsAskInsideTheWindow();
    void uploadChooserByKeyboard_data();
    void uploadChooserByKeyboard();
    void uploadChooserOnlyForAPress();
    void uploadChooserWaitsForEachPress_data();
    void uploadChooserWaitsForEachPress();
    void uploadChooserGoesWithItsPage();

private:
    // A check that fails in one of these helpers returns from the helper alone, not from the test,
    // so the calls below are wrapped in CHECKED.
    void openWindow();
    // With waitForSuccess false it returns as soon as the navigation is started. That is for pages
    // that ask something while they load, where the test waits for the question instead.
    void loadPage(const QString &pathAndQuery, bool waitForSuccess = true);
    // Runs when a page dialog opens, inside the dialog's own event loop.
    void onDialog(std::function<void(PageDialog *)> step) { m_onDialog = std::move(step); }
    // This and the accessors after it go through the global Form1, so they may be used only
    // between openWindow() and the end of the window. One test deletes the window early and uses
    // none of them after that.
    TWebBrowser *browser() const { return Form1->wb1; }
    WebView *view() const { return Form1->wb1->view(); }
    // Null if the browser holds a page of another class. Needed for what the engine's own page
    // type does not have, such as the print handler.
    WebPage *page() const { return qobject_cast<WebPage *>(Form1->wb1->page()); }
    QString pageTitle() const { return view()->title(); }
    // The page of upload-field.html with the keyboard in its field.
    void openUploadField(const QString &query);
    // Times upload-field.html asked for files on its own.
    int timesAsked();
    // The key goes to the native window and not to a chosen widget, so Qt hands it to whatever has
    // the focus, a control in a bar or the page. A test that uses it checks where the keyboard is
    // as well.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Form1->windowHandle(), key, modifiers);
    }

    MainWindowFixture m_window;
    // Shared by all tests and never reset, so a test that counts requests takes the count first
    // and compares with that plus what it expects.
    LoopbackSite m_site;
    RecordingGuard m_guard;
    // Bars are deleted in their own time. An entry then turns null but keeps its place, so size()
    // is the number of questions asked in this row, and an entry has to be tested before it is
    // used.
    QList<QPointer<PageDialog>> m_dialogs;
    // Copied into the timer when a bar appears: replacing or clearing it later changes nothing for
    // a step that is already queued.
    std::function<void(PageDialog *)> m_onDialog;
    std::function<void(PageFileChooser *)> m_onFiles;
    QList<QPointer<PageFileChooser>> m_choosers;
    // What the program wanted to hand to the desktop, in order, as encoded bytes.
    QList<QByteArray> m_opened;
};

void TestPagePolicy::initTestCase()
{
    QVERIFY(m_site.listen());
    // Tests load this with different queries, such as ?next or ?after. The view's address then
    // tells the visits apart, while the request count is asked for the path alone.
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed</p>"});
    // Each name is both route and file: "leave" answers /leave with leave.html. The files are read
    // once, here.
    for (const char *name : {"dialog-loop", "answers", "leave", "outside-links", "console", "print-loop", "file-pickers", "upload-field"})
        m_site.route(QStringLiteral("/%1").arg(QLatin1String(name)), {"text/html", fixture(QStringLiteral("%1.html").arg(QLatin1String(name)))});
    LoopbackSite::Response locked{"text/html", "<!doctype html><title>Inside</title><p>Members only</p>"};
    // The header of HTTP Basic authentication: user and password joined by a colon, in base64. The
    // login test types the same pair, so the two places have to change together.
    locked.authorization = "Basic " + QByteArray("ada:lovelace").toBase64();
    locked.realm = "Quillora fixture realm";
    m_site.route(QStringLiteral("/private"), locked);

    // One hook serves the whole run, as it looks at the stored steps only when a bar appears.
    // Choosers are sorted out first; what is left is taken for a PageDialog.
    TestAnswers::onPageQuestion([this](QWidget *bar) {
        if (auto *chooser = qobject_cast<PageFileChooser *>(bar)) {
            m_choosers.append(chooser);
            // The zero timer lets this call return before the step runs. With the bar as its
            // context, the timer drops the step if the bar is deleted first.
            if (m_onFiles)
                QTimer::singleShot(0, chooser, [step = m_onFiles, chooser] { step(chooser); });
            return;
        }
        auto *dialog = qobject_cast<PageDialog *>(bar);
        m_dialogs.append(dialog);
        // With no step stored the bar stays up, and the test works on it from its own body through
        // m_dialogs.
        if (m_onDialog)
            QTimer::singleShot(0, dialog, [step = m_onDialog, dialog] { step(dialog); });
    });
}

void TestPagePolicy::init()
{
    m_dialogs.clear();
    m_onDialog = {};
    m_choosers.clear();
    m_onFiles = {};
    m_opened.clear();
    m_guard.mainFrameRequests.clear();
    // Stands in for the desktop, so an address the user agrees to open is only noted and no other
    // program starts.
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
}

// Runs after a failed row too. The steps are cleared before the window closes because they refer
// to local variables of a test function that has already returned; a bar that came up during the
// close would call into them.
void TestPagePolicy::cleanup()
{
    m_onDialog = {};
    m_onFiles = {};
    m_window.close();
    DesktopShell::setOpener({});
}

void TestPagePolicy::openWindow()
{
    m_window.open({&m_guard, true});
}

void TestPagePolicy::loadPage(const QString &pathAndQuery, bool waitForSuccess)
{
    const QUrl url = m_site.url(pathAndQuery);
    // Connected before Navigate, or a load that finishes quickly would be missed.
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    browser()->Navigate(url.toString());
    if (!waitForSuccess)
        return;
    // A loadFinished may still come in from an earlier page, and a blocked or failed load reports
    // false, so success and address are checked together. The address has to match exactly: a page
    // that redirects or changes its own address would wait here until the time is up.
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && loads.last().at(0).toBool() && view()->url() == url, 30000);
    // Tests click into the page straight after this call, so it has to be on the screen and not
    // merely loaded.
    waitUntilDrawn(view());
}

// ---- Dialogs

void TestPagePolicy::dialogLoopLeavesTheWindowWorking_data()
{
    // The word goes straight into the page's query, as in /dialog-loop?kind=confirm.
    QTest::addColumn<QString>("kind");
    QTest::newRow("alert") << "alert";
    QTest::newRow("confirm") << "confirm";
    QTest::newRow("prompt") << "prompt";
}

// A page asking for ever: the first dialog is answered, and while the second
// is up the user searches from the keyword box. The search ends the dialog
// and replaces the page.
void TestPagePolicy::dialogLoopLeavesTheWindowWorking()
{
    QFETCH(QString, kind);
    CHECKED(openWindow());
    const QString loop = QStringLiteral("/dialog-loop?kind=") + kind;
    bool searched = false;
    onDialog([&](PageDialog *dialog) {
        // The hook appends before it queues the step, so the size says which dialog this is. The
        // first one is accepted to let the page ask again, and has no checkbox yet.
        if (m_dialogs.size() == 1) {
            QVERIFY(!inDialog<QCheckBox>(dialog, "pageDialogNoMore"));
            QCOMPARE(textOf(dialog, "pageDialogHeading"), QStringLiteral("127.0.0.1:%1 says").arg(m_site.url({}).port()));
            clickOn(inDialog<QPushButton>(dialog, "pageDialogAccept"));
            return;
        }
        // A third dialog gets no answer. If the loop outlived the search, its bar would stay open
        // and the check on the last dialog below would run out of time.
        if (m_dialogs.size() != 2 || searched)
            return;
        QVERIFY(inDialog<QCheckBox>(dialog, "pageDialogNoMore"));
        QCOMPARE(inDialog<QCheckBox>(dialog, "pageDialogNoMore")->text(), QStringLiteral("Don't let this page show more dialogs"));
        // A panel inside the window, not a window of its own.
        QCOMPARE(dialog->window(), static_cast<QWidget *>(Form1));
        // No widget may be modal: a modal one would keep the clicks and keys below from the
        // keyword box.
        QVERIFY(!QApplication::activeModalWidget());
        // The keyword box and Go answer while the dialog is up.
        clickOn(Form1->Edit1);
        QVERIFY(Form1->Edit1->hasFocus());
        // The box may hold a text already; with all of it selected, the typed word replaces it.
        Form1->Edit1->selectAll();
        QTest::keyClicks(Form1->Edit1, QStringLiteral("away"));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("away"));
        // Set before the click, which can end the very dialog this step belongs to. By now all the
        // checks above have passed.
        searched = true;
        clickOn(Form1->Button1);
    });
    browser()->Navigate(m_site.url(loop).toString());
    QTRY_VERIFY_WITH_TIMEOUT(searched, 30000);
    // The results page is on another host and does not load here, so the recorded request is the
    // evidence that the search went out: q=away is the word typed in the step.
    QTRY_VERIFY_WITH_TIMEOUT(!m_guard.mainFrameRequests.isEmpty()
                                 && m_guard.mainFrameRequests.last().query().contains(QLatin1String("q=away")),
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT(!view()->url().path().startsWith(QLatin1String("/dialog-loop")), 30000);
    // A bar counts as ended when it is closed or already deleted; the entry is null in the second
    // case. The same pair of conditions returns in later tests.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs.last() || !m_dialogs.last()->isOpen(), 30000);
    const qsizetype shown = m_dialogs.size();
    // The old page asks no more once the new one is there.
    CHECKED(settle(view()->page()));
    QCOMPARE(m_dialogs.size(), shown);
}

// Two dialogs, the second answered with "no more": the rest return at once,
// through the page's reload of itself too, until the user's next navigation.
void TestPagePolicy::noMoreDialogsUntilTheUserNavigates()
{
    CHECKED(openWindow());
    onDialog([&](PageDialog *dialog) {
        // The checkbox is there from the second dialog on, so the first round only accepts and the
        // second ticks and accepts. The click lands 4 pixels from the left edge, on the box
        // itself, because the middle of a stretched checkbox may lie beyond its label, where a
        // click does nothing.
        if (auto *noMore = inDialog<QCheckBox>(dialog, "pageDialogNoMore"))
            clickOn(noMore, {4, noMore->height() / 2});
        clickOn(inDialog<QPushButton>(dialog, "pageDialogAccept"));
    });
    const int before = m_site.requestCount(QStringLiteral("/dialog-loop"));
    browser()->Navigate(m_site.url(QStringLiteral("/dialog-loop?times=30&reload")).toString());
    // Two requests: the navigation and the page's reload of itself. Waiting for the second makes
    // sure that the silence has lasted through the reload.
    QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/dialog-loop")), before + 2, 30000);
    // The page has counted 30 calls and only two bars were shown: the other calls came back
    // without one.
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("asked 30"), 30000);
    QCOMPARE(m_dialogs.size(), 2);

    // Navigate() counts as the user's own navigation, unlike the reload, so dialogs are allowed
    // again and the single call makes 2 + 1 = 3.
    CHECKED(loadPage(QStringLiteral("/dialog-loop?times=1")));
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("asked 1"), 30000);
    QCOMPARE(m_dialogs.size(), 3);
}

void TestPagePolicy::questionsAreToldToAScreenReader_data()
{
    QTest::addColumn<QString>("asking");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    // The accessible name of the control that has the keyboard when the bar opens.
    QTest::addColumn<QString>("focusedName");
    // times=1 keeps each row to one question. The page numbers its questions from 0, hence the "0"
    // at the end of the text.
    QTest::newRow("an alert") << "/dialog-loop?kind=alert&times=1" << int(QAccessible::AlertMessage) << "Again 0" << "OK";
    QTest::newRow("a confirm") << "/dialog-loop?kind=confirm&times=1" << int(QAccessible::AlertMessage)
                               << "Are you sure? 0" << "OK";
    QTest::newRow("a prompt, its field named with the question")
        << "/dialog-loop?kind=prompt&times=1" << int(QAccessible::AlertMessage) << "Your name? 0" << "Your name? 0";
    // The port is known here because initTestCase, which makes the site listen, has run before the
    // tables are filled.
    QTest::newRow("a login, a question of the program's")
        << "/private" << int(QAccessible::Dialog) << QStringLiteral("Log in to 127.0.0.1:%1").arg(m_site.url({}).port())
        << "User name:";
}

// The bar of a question is an alert named with what the page says (or a
// dialog named with what it asks), the keyboard lands inside it on a
// named control, so that a screen reader reads the message as the bar
// opens; Escape puts the keyboard straight back in the page, by way of no
// other control.
void TestPagePolicy::questionsAreToldToAScreenReader()
{
    QFETCH(QString, asking);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, focusedName);
    CHECKED(openWindow());
    bool asked = false;
    QStringList focusedAfter;
    // Context for the focus connection below. Declared after focusedAfter, it is destroyed before
    // it, so the connection is gone before the list it writes to.
    QObject listening;
    onDialog([&](PageDialog *dialog) {
        // A failed check leaves the lambda early. The bar is rejected even then, so the page gets
        // its answer and the window can go on.
        const auto ending = qScopeGuard([dialog] { dialog->reject(); });
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(dialog);
        QVERIFY(bar);
        QCOMPARE(int(bar->role()), role);
        QCOMPARE(bar->text(QAccessible::Name), name);
        QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), focusedName);
        // Climbs the accessible tree and not the widget tree, since that is what a screen reader
        // follows. The walk ends at the bar or, if the control is not inside it, at null.
        QAccessibleInterface *up = focused->parent();
        while (up && up != bar)
            up = up->parent();
        QVERIFY2(up == bar, "the keyboard is in the bar, as the screen reader sees it");
        // Connected before Escape, so that even a control that has the focus for a moment on the
        // way back to the page is noted. Moments with no focus at all, when now is null, do not
        // count.
        connect(qApp, &QApplication::focusChanged, &listening, [&focusedAfter, this](QWidget *, QWidget *now) {
            if (now && !focusIsInBrowser(view()))
                focusedAfter.append(now->objectName());
        });
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Escape);
        asked = true;
    });
    CHECKED(loadPage(asking, false));
    QTRY_VERIFY_WITH_TIMEOUT(asked, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs.first() || !m_dialogs.first()->isOpen(), 30000);
    QTRY_VERIFY(focusIsInBrowser(view()));
    QCOMPARE(focusedAfter, QStringList());
}

void TestPagePolicy::answersReachThePage_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("title");
    // The page puts its answers in its title. Cancelled, confirm() gives false and prompt() gives
    // null, as scripts expect from a browser.
    QTest::newRow("OK, typed name") << true << "confirm=true prompt=Ada";
    QTest::newRow("Escape cancels") << false << "confirm=false prompt=null";
}

void TestPagePolicy::answersReachThePage()
{
    QFETCH(bool, accept);
    QFETCH(QString, title);
    CHECKED(openWindow());
    // The same step answers all three dialogs of the page; only the prompt has an input field.
    onDialog([&](PageDialog *dialog) {
        if (auto *input = inDialog<QLineEdit>(dialog, "pageDialogInput")) {
            QCOMPARE(input->text(), QStringLiteral("nobody"));
            QVERIFY(input->hasFocus());
            // The field is not cleared first. For the title to read prompt=Ada and not
            // prompt=nobodyAda, the suggested text has to come up selected.
            QTest::keyClicks(input, QStringLiteral("Ada"));
        }
        // Sent to whatever has the focus, so each bar must have taken the keyboard by itself for
        // the key to answer it.
        QTest::keyClick(QApplication::focusWidget(), accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    browser()->Navigate(m_site.url(QStringLiteral("/answers")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), title, 30000);
    QCOMPARE(m_dialogs.size(), 3);
}

void TestPagePolicy::leavingAPageAsks_data()
{
    QTest::addColumn<QString>("answer");
    // Path and query, compared with the whole address of the view: two rows end on /landing, and
    // only the query tells which of two navigations won.
    QTest::addColumn<QString>("landsOn");

    QTest::newRow("Stay keeps the page") << "stay" << "/leave";
    QTest::newRow("Leave goes") << "leave" << "/landing?next";
    // What Go does, to an address that loads here.
    QTest::newRow("a new navigation while it asks leaves for it") << "navigate" << "/landing?searched";
}

void TestPagePolicy::leavingAPageAsks()
{
    QFETCH(QString, answer);
    QFETCH(QString, landsOn);
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/leave")));
    // The engine asks only for a page the user has touched.
    clickOn(view(), {40, 40});
    // The title turns to "edited" when the key has arrived in the page. Going away before that
    // could leave without a question.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_A);
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("edited"), 30000);

    onDialog([&](PageDialog *dialog) {
        QCOMPARE(dialog->kind(), PageDialog::Kind::Leave);
        QCOMPARE(textOf(dialog, "pageDialogHeading"), QStringLiteral("Leave this page?"));
        if (answer == QLatin1String("stay")) {
            clickOn(inDialog<QPushButton>(dialog, "pageDialogReject"));
        } else if (answer == QLatin1String("leave")) {
            clickOn(inDialog<QPushButton>(dialog, "pageDialogAccept"));
        } else {
            // Here the question is not answered but overtaken: the view has to end up at
            // /landing?searched and not at /landing?next, which raised the question.
            browser()->Navigate(m_site.url(landsOn).toString());
        }
    });
    // Stay must send no request, which the view's address alone would not show, so the count is
    // taken before the navigation.
    const int landings = m_site.requestCount(QStringLiteral("/landing"));
    browser()->Navigate(m_site.url(QStringLiteral("/landing?next")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs.last() || !m_dialogs.last()->isOpen(), 30000);
    if (answer != QLatin1String("stay")) {
        QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(landsOn), 30000);
    } else {
        // After Stay nothing is expected to happen, and there is no event to wait for. Settling
        // first gives a late load its chance to show up in the checks that follow.
        CHECKED(settle(view()->page()));
        QCOMPARE(view()->url(), m_site.url(landsOn));
        QCOMPARE(m_site.requestCount(QStringLiteral("/landing")), landings);
    }
    // Still one: the navigation that overtakes the question does not raise another.
    QCOMPARE(m_dialogs.size(), 1);
}

// Run in a child process because the thing to check is how the program as a whole ends: its exit
// status, its exit code and what it leaves on the error output.
void TestPagePolicy::closingTheWindowEndsADialog()
{
    QProcess child;
    // The child is this same executable; main() sends --dialog-up to runDialogWindow(). Its page
    // comes from the site in this process, which can answer only while the event loop turns, as it
    // does in the wait below.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--dialog-up"), m_site.url(QString()).toString()});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    // Added up over the tries, since the line may come in pieces. The child writes it when the
    // question is up, so the window is closed in the middle of the page's call.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("asking\n"), 60000);
    // Closed as a user closes it: through the window manager.
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-F"), QStringLiteral("-c"), windowTitle}), 0);
    QVERIFY(child.waitForFinished(30000));
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, errors.constData());
    // Qt WebEngine prints this when a profile is destroyed before its pages. The exit code may be
    // 0 all the same, so the text is looked for.
    QVERIFY2(!errors.contains("Release of profile requested"), errors.constData());
}

void TestPagePolicy::windowDeletedWhileAPageAsks_data()
{
    QTest::addColumn<QString>("asking");
    QTest::newRow("an alert") << "/dialog-loop";
    QTest::newRow("the files for an upload") << "/file-pickers?ask=file";
}

// The page waits inside the engine's call for its answer when the window
// goes: the page is deleted only once that call has returned.
void TestPagePolicy::windowDeletedWhileAPageAsks()
{
    QFETCH(QString, asking);
    CHECKED(openWindow());
    // Turns null when the page is deleted, which lets the test see that moment without touching
    // the page.
    QPointer<QWebEnginePage> asks = browser()->page();
    bool deleted = false;
    const auto deleteWindow = [&] {
        if (deleted)
            return;
        // Both steps share this lambda, and a further question would find Form1 null already.
        deleted = true;
        delete Form1;
        Form1 = nullptr;
        // The step runs underneath the engine's call, so the page has to be alive at this point.
        // The wait after the step checks the other half, that it does go.
        QVERIFY(asks);
    };
    onDialog([&](PageDialog *) { deleteWindow(); });
    m_onFiles = [&](PageFileChooser *) { deleteWindow(); };
    // The file question needs a click on a page that is there, so that page is loaded in full
    // first. The alert comes up by itself, and loadPage() would wait for a view that the step
    // deletes.
    if (asking.startsWith(QLatin1String("/file-pickers"))) {
        CHECKED(loadPage(asking));
        clickOn(view(), {40, 40});
    } else {
        browser()->Navigate(m_site.url(asking).toString());
    }
    QTRY_VERIFY_WITH_TIMEOUT(deleted, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!asks, 30000);
    // One question in all, whichever list it went to: 1 + 0 for the alert, 0 + 1 for the upload.
    QCOMPARE(m_dialogs.size() + m_choosers.size(), 1);
}

// ---- Addresses that leave the program

void TestPagePolicy::outsideAddressesAskFirst_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("answer");

    QTest::newRow("mailto, Open") << QByteArray("mailto:someone@example.org?subject=Quillora") << "mailto" << "open";
    QTest::newRow("smb share, Cancel") << QByteArray("smb://host/share") << "smb" << "cancel";
    QTest::newRow("Office handler, Escape") << QByteArray("ms-word:ofe|u|http://127.0.0.1/x.doc") << "ms-word" << "escape";
    // Return presses the button with the focus, which is Cancel, so this row expects that nothing
    // was opened.
    QTest::newRow("unknown scheme, Enter takes the default") << QByteArray("foo:bar") << "foo" << "enter";
    QTest::newRow("Escape with the keyboard back in the page") << QByteArray("mailto:x@example.org") << "mailto" << "escape in the page";
}

void TestPagePolicy::outsideAddressesAskFirst()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, scheme);
    QFETCH(QString, answer);
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/outside-links?to=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(address)))));
    // The fixture's outside link is near the left edge at this height; its ordinary link is near
    // the right edge, where the next test clicks.
    clickOn(view(), {20, 40});
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.size(), 1, 30000);
    PageDialog *dialog = m_dialogs.first();
    QVERIFY(dialog->isOpen());
    QVERIFY(textOf(dialog, "pageDialogHeading").contains(QStringLiteral("\u201c%1\u201d").arg(scheme)));
    const QString shown = inDialog<QPlainTextEdit>(dialog, "pageDialogDetail")->toPlainText();
    // The bar has to show the address as QUrl encodes it, the same bytes that the opener is given
    // below, so the user decides on what is really handed over.
    QCOMPARE(shown.toLatin1(), QUrl::fromEncoded(address).toEncoded());
    QCOMPARE(inDialog<QPushButton>(dialog, "pageDialogAccept")->text(), QStringLiteral("&Open"));
    QCOMPARE(inDialog<QPushButton>(dialog, "pageDialogReject")->text(), QStringLiteral("Cancel"));
    // Nothing has left yet, and Cancel has the focus.
    QVERIFY(m_opened.isEmpty());
    QVERIFY(inDialog<QPushButton>(dialog, "pageDialogReject")->hasFocus());
    if (answer == QLatin1String("open"))
        clickOn(inDialog<QPushButton>(dialog, "pageDialogAccept"));
    else if (answer == QLatin1String("cancel"))
        clickOn(inDialog<QPushButton>(dialog, "pageDialogReject"));
    else if (answer == QLatin1String("escape in the page")) {
        // Moves the keyboard away while the bar stays open: Escape has to close it from the page
        // too.
        view()->setFocus();
        QTRY_VERIFY(focusIsInBrowser(view()));
        QVERIFY(dialog->isOpen());
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Escape);
    } else {
        QTest::keyClick(Form1->windowHandle(), answer == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
    }
    QTRY_VERIFY(!dialog || !dialog->isOpen());
    // Only the Open row lets the address out; for every other answer the list must be empty.
    const QList<QByteArray> expected = answer == QLatin1String("open") ? QList<QByteArray>{QUrl::fromEncoded(address).toEncoded()} : QList<QByteArray>{};
    QCOMPARE(m_opened, expected);
    // The page stays as it was, and the focus goes back to it.
    QCOMPARE(view()->url().path(), QStringLiteral("/outside-links"));
    QTRY_VERIFY(focusIsInBrowser(view()));
}

void TestPagePolicy::outsideAddressAtMostOncePerClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("prompts");
    // The number is exact: too few prompts fail the row as well as too many.
    QTest::newRow("one click, five tries: one prompt") << "burst" << 1;
    // The page's own tries are not the user's click.
    QTest::newRow("one click the page cancels, five tries: no prompt") << "burst&cancel" << 0;
    QTest::newRow("no click: no prompt") << "unasked" << 0;
}

void TestPagePolicy::outsideAddressAtMostOncePerClick()
{
    QFETCH(QString, how);
    QFETCH(int, prompts);
    CHECKED(openWindow());
    const QString page = QStringLiteral("/outside-links?to=mailto%3Aa%40example.org&") + how;
    if (how.startsWith(QLatin1String("burst"))) {
        CHECKED(loadPage(page));
        clickOn(view(), {20, 40});
    } else {
        // The page tries while it loads.
        browser()->Navigate(m_site.url(page).toString());
        QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("tried"), 30000);
        // The focus proxy is the engine's widget that takes the input. This path does without
        // loadPage(), so the widget is waited for here, before the click at the end.
        QTRY_VERIFY_WITH_TIMEOUT(view()->focusProxy(), 30000);
    }
    // An ordinary link after it: once that page is there, the first has been dealt with.
    if (prompts > 0)
        QTRY_COMPARE_WITH_TIMEOUT(int(m_dialogs.size()), prompts, 30000);
    // A prompt too many cannot be waited for. The pause gives it time to turn up, in the row with
    // one prompt as in the rows with none.
    CHECKED(settle(view()->page()));
    // Entries of bars that are gone are null. The others are closed to leave the page free for the
    // next click, and closing them must not open the address, which m_opened shows at the end.
    for (PageDialog *dialog : m_dialogs) {
        if (dialog)
            dialog->reject();
    }
    // The ordinary link, at the right edge. That it works shows that the page has not been left
    // stuck by its tries.
    clickOn(view(), {view()->width() - 20, 40});
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/landing?after")), 30000);
    QCOMPARE(m_dialogs.size(), prompts);
    QVERIFY(m_opened.isEmpty());
}

// ---- Logins

void TestPagePolicy::loginAsksWithHostAndRealm_data()
{
    QTest::addColumn<bool>("logIn");
    QTest::newRow("log in") << true;
    QTest::newRow("cancel shows the site's answer") << false;
}

void TestPagePolicy::loginAsksWithHostAndRealm()
{
    QFETCH(bool, logIn);
    CHECKED(openWindow());
    // Only this visit's requests count.
    qsizetype skip = m_site.requests().count(QStringLiteral("/private"));
    onDialog([&](PageDialog *dialog) {
        QCOMPARE(dialog->kind(), PageDialog::Kind::Login);
        QCOMPARE(textOf(dialog, "pageDialogHeading"), QStringLiteral("Log in to 127.0.0.1:%1").arg(m_site.url({}).port()));
        QVERIFY2(textOf(dialog, "pageDialogMessage").contains(QStringLiteral("Quillora fixture realm")),
                 qPrintable(textOf(dialog, "pageDialogMessage")));
        QVERIFY(!QApplication::activeModalWidget());
        if (!logIn) {
            clickOn(inDialog<QPushButton>(dialog, "pageDialogReject"));
            return;
        }
        QTest::keyClicks(inDialog<QLineEdit>(dialog, "pageDialogUser"), QStringLiteral("ada"));
        QTest::keyClicks(inDialog<QLineEdit>(dialog, "pageDialogPassword"), QStringLiteral("lovelace"));
        QCOMPARE(inDialog<QLineEdit>(dialog, "pageDialogPassword")->echoMode(), QLineEdit::Password);
        clickOn(inDialog<QPushButton>(dialog, "pageDialogAccept"));
    });
    browser()->Navigate(m_site.url(QStringLiteral("/private")).toString());
    // After Cancel the view shows the page the site sent along with its challenge, titled
    // "Refused".
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), logIn ? QStringLiteral("Inside") : QStringLiteral("Refused"), 30000);
    QCOMPARE(m_dialogs.size(), 1);
    // One challenge, one answer: never a string of empty logins.
    QList<QByteArray> sent;
    // requests() and authorizations() run in step: the same index belongs to the same request.
    for (qsizetype i = 0; i < m_site.requests().size(); ++i) {
        // skip starts as the number of such requests made by earlier rows, and the test lets
        // through only those after them. With 2 earlier ones the first two matches bring it to 1
        // and 0, the third to -1, and that one is kept.
        if (m_site.requests().at(i) == QLatin1String("/private") && --skip < 0)
            sent.append(m_site.authorizations().at(i));
    }
    // The first request carries no authorization and is answered with the challenge. A login adds
    // exactly one more, with the typed pair; a cancel adds none.
    QCOMPARE(sent, logIn ? (QList<QByteArray>{QByteArray(), "Basic " + QByteArray("ada:lovelace").toBase64()}) : QList<QByteArray>{QByteArray()});
    if (!logIn)
        return;
    // Kept for the rest of the run: the next visit asks nothing.
    CHECKED(loadPage(QStringLiteral("/private?again")));
    QCOMPARE(pageTitle(), QStringLiteral("Inside"));
    QCOMPARE(m_dialogs.size(), 1);
    // The engine sent the pair by itself: the last request was authorized and the number of bars
    // is still one.
    QCOMPARE(m_site.authorizations().last(), "Basic " + QByteArray("ada:lovelace").toBase64());
}

// ---- What went wrong, in words

void TestPagePolicy::untrustedCertificateIsSaidPlainly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("certificate.pem"));
    // A self-signed certificate made on the spot, so no authority vouches for it. The test needs
    // openssl on the path; execute() gives a negative result if it cannot be started, and the
    // comparison fails.
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-keyout"), key,
                                QStringLiteral("-out"), certificate}),
             0);
    QVERIFY(QSslSocket::supportsSsl());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile keyFile(key), certificateFile(certificate);
    QVERIFY(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));
    // -nodes left the key without a passphrase, so it is read with none.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
    QSslServer server;
    server.setSslConfiguration(tls);
    // Counts requests and not connections: readyRead comes only with decrypted data, which an
    // engine that gives up on the certificate does not send. It has to be 0 at the end, after the
    // second try too.
    int served = 0;
    connect(&server, &QSslServer::pendingConnectionAvailable, this, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &served] {
                ++served;
                // The length has to match the body: 7 + 16 + 8 + 2 = 33 bytes for the opening tag,
                // the text, the closing tag and the two marks.
                socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 33\r\n\r\n<title>Proceeded anyway</title>!!");
                socket->disconnectFromHost();
            });
            // The server would otherwise keep each socket until it is destroyed itself.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());

    CHECKED(openWindow());
    const QString address = QStringLiteral("https://%1/secret").arg(host);
    browser()->Navigate(address);
    // The notice is a child of the browser control before anything has failed, so it can be looked
    // up right after Navigate.
    auto *notice = browser()->findChild<QWidget *>(QStringLiteral("pageNotice"));
    QVERIFY(notice);
    auto *shownAddress = notice->findChild<QLabel *>(QStringLiteral("pageNoticeAddress"));
    // The notice could be up for an earlier load of the window, so its address is checked together
    // with its being visible.
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible() && shownAddress->text() == address, 30000);
    const QString heading = notice->findChild<QLabel *>(QStringLiteral("pageNoticeHeading"))->text();
    const QString reason = notice->findChild<QLabel *>(QStringLiteral("pageNoticeReason"))->text();
    QVERIFY2(heading == QStringLiteral("The certificate of %1 is not trusted").arg(host), qPrintable(heading + QLatin1Char('/') + reason));
    QVERIFY2(reason.contains(QLatin1String("certificate is not trusted")), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1String("temporarily down")), qPrintable(reason));
    QVERIFY2(reason.contains(host), qPrintable(reason));
    // No way past it: the only button tries again, and fails again.
    const QList<QPushButton *> buttons = notice->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("&Try again"));
    // Made after the first failure has been seen, so it hears only the second try.
    QSignalSpy loads(view(), &QWebEngineView::loadFinished);
    clickOn(buttons.at(0));
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
    QCOMPARE(served, 0);
    QVERIFY(pageTitle() != QStringLiteral("Proceeded anyway"));
}

void TestPagePolicy::unreachableSiteHasOurOwnErrorPage()
{
    // A port that was free a moment ago: nothing listens there.
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, so
        // the first load is refused and the site further down can take the same port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // With a path and a query, to see that the notice gives the address in full.
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/report.pdf?x=1").arg(port));
    CHECKED(openWindow());
    browser()->Navigate(address.toString());
    auto *notice = browser()->findChild<QWidget *>(QStringLiteral("pageNotice"));
    QVERIFY(notice);
    auto *shownAddress = notice->findChild<QLabel *>(QStringLiteral("pageNoticeAddress"));
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible() && shownAddress->text() == address.toString(), 30000);
    QCOMPARE(notice->geometry(), view()->rect());
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("pageNoticeHeading"))->text(), QStringLiteral("This page could not be loaded"));
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("pageNoticeReason"))->text(),
             QStringLiteral("The server 127.0.0.1:%1 refused the connection.").arg(port));
    // The engine's page, which points at a browser's menus, is under it and
    // nothing of it shows: the notice covers the whole page and is drawn.
    QVERIFY(notice->isVisible());
    // geometry() above is relative to the notice's own parent. Mapping its corner into the view
    // shows that it starts at the view's 0,0 as well.
    QCOMPARE(notice->mapTo(view(), QPoint()), QPoint());
    QWidget *onTop = view()->childAt(view()->rect().center());
    // childAt() gives the innermost widget at that point, which may be a label inside the notice,
    // so a descendant is as good as the notice itself.
    QVERIFY(onTop == notice || notice->isAncestorOf(onTop));

    // Now the site is there: Try again loads it.
    QTcpServer site;
    QVERIFY(site.listen(QHostAddress::LocalHost, port));
    connect(&site, &QTcpServer::newConnection, this, [&site] {
        while (QTcpSocket *socket = site.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // Content-Length is that of the body: 7 + 4 + 8 = 19 bytes.
                socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 19\r\n\r\n<title>Back</title>");
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    clickOn(notice->findChild<QPushButton *>(QStringLiteral("pageNoticeButton")));
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("Back"), 30000);
    QVERIFY(!notice->isVisible());
}

void TestPagePolicy::badRedirectsAreSaidInWords_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("reason");
    // A relative address comes back to this same site and gets the same answer: /start leads to
    // /again, and /again to itself, until the engine gives up.
    QTest::newRow("round in a loop") << QByteArray("/again") << "The site redirected too many times: its addresses send the page round in a loop.";
    QTest::newRow("to a file") << QByteArray("file:///etc/passwd")
                               << "The site redirected to an address that Quillora does not go to from a web page.";
}

// A site whose every answer is a redirect, to itself or out of the web.
void TestPagePolicy::badRedirectsAreSaidInWords()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, reason);
    QTcpServer site;
    QVERIFY(site.listen(QHostAddress::LocalHost));
    connect(&site, &QTcpServer::newConnection, this, [&site, location] {
        while (QTcpSocket *socket = site.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket, location] {
                // Content-Length 0 ends the answer and the connection closes after it, so each hop
                // arrives as a new connection and runs this lambda again.
                socket->write("HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 0\r\nLocation: " + location + "\r\n\r\n");
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    CHECKED(openWindow());
    const QString start = QStringLiteral("http://127.0.0.1:%1/start").arg(site.serverPort());
    browser()->Navigate(start);
    auto *notice = browser()->findChild<QWidget *>(QStringLiteral("pageNotice"));
    QVERIFY(notice);
    auto *address = notice->findChild<QLabel *>(QStringLiteral("pageNoticeAddress"));
    // The last 6 characters are "/start". Without them the text is only scheme, host and port,
    // which fits whether the notice names the first address or the one it was sent on to.
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible() && address->text().startsWith(start.chopped(6)), 30000);
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("pageNoticeReason"))->text(), reason);
}

void TestPagePolicy::rendererThatDiesCanBeReloaded()
{
#ifndef Q_OS_UNIX
    QSKIP("ends the renderer with a signal");
#else
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/landing?crash")));
    const qint64 pid = browser()->page()->renderProcessPid();
    // Has to come before the signal: kill() takes 0 for the whole process group of the caller and
    // -1 for every process it may reach.
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
    auto *notice = browser()->findChild<QWidget *>(QStringLiteral("pageNotice"));
    QTRY_VERIFY_WITH_TIMEOUT(notice && notice->isVisible(), 30000);
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("pageNoticeHeading"))->text(), QStringLiteral("This page stopped working"));
    auto *reload = notice->findChild<QPushButton *>(QStringLiteral("pageNoticeButton"));
    QCOMPARE(reload->text(), QStringLiteral("&Reload"));
    const int before = m_site.requestCount(QStringLiteral("/landing"));
    clickOn(reload);
    // Exactly one more: the button loads the page once.
    QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/landing")), before + 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("Landing"), 30000);
    QVERIFY(!notice->isVisible());

    // And after another crash, the next search works as ever.
    ::kill(pid_t(browser()->page()->renderProcessPid()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
    // The navigation itself has to start a new renderer; this time nobody presses Reload.
    CHECKED(loadPage(QStringLiteral("/landing?next")));
    QVERIFY(!notice->isVisible());
#endif
}

void TestPagePolicy::consoleIsNotPrinted()
{
    // Static because qInstallMessageHandler() takes a plain function pointer: a lambda without
    // captures can reach only statics. They outlive a run of the test, so the list is cleared
    // first.
    static QList<QString> messages;
    messages.clear();
    static QtMessageHandler previous = nullptr;
    // Until this assignment is done the handler finds previous null, hence its test. Messages
    // without the fixture's marker go on to the old handler, and Qt Test still sees them.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (text.contains(QLatin1String("quillora-console")))
            messages.append(QString::fromLatin1(context.category) + QLatin1Char(' ') + text);
        else if (previous)
            previous(type, context, text);
    });
    // The handler and the filter rules hold for the whole process, so they are put back on every
    // way out, a failed check included, or later tests would run with them.
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });

    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/console")));
    // The title changes after the page has written its lines, so an empty list then means that
    // they were held back and not that they are still to come.
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("written"), 30000);
    CHECKED(settle(view()->page()));
    QCOMPARE(messages, QList<QString>{});

    // Asked for, it is there, with every control character written out.
    QLoggingCategory::setFilterRules(QStringLiteral("quillora.page.console=true"));
    CHECKED(loadPage(QStringLiteral("/console?again")));
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 30000);
    // The escape character has to arrive as the four characters \x1b and the line break as \n. As
    // such they can neither steer a terminal nor begin a line that looks like another message.
    QVERIFY2(messages.at(0).contains(QLatin1String("quillora-console \\x1b]0;owned\\x07\\x1b[2J and\\nmore")), qPrintable(messages.at(0)));
    // U+202E turns the reading direction round, which can make a file name look as if it ended
    // differently.
    QVERIFY2(messages.at(1).contains(QLatin1String("\\u{202e}exe.pdf")), qPrintable(messages.at(1)));
    for (const QString &message : messages) {
        QVERIFY(message.startsWith(QLatin1String("quillora.page.console ")));
        // Over and above the two samples: no character below 0x20, no 0x7f and no U+202E in any
        // message, whatever the page wrote.
        for (const QChar ch : message)
            QVERIFY2(ch.unicode() >= 0x20 && ch.unicode() != 0x7f && ch.unicode() != 0x202e, qPrintable(message));
    }
}

void TestPagePolicy::printLoopAsksLikeADialog()
{
    CHECKED(openWindow());
    int printed = 0;
    // Takes the place of the printing itself, so a print that is allowed only adds one here.
    page()->setPrintHandler([&printed] { ++printed; });
    CHECKED(loadPage(QStringLiteral("/print-loop")));
    clickOn(view(), {40, 40});
    // The page gets through its 20 calls while nobody has answered a question, so print() does not
    // hold the page up as alert() does. One bar then stands for all 20.
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), QStringLiteral("printed 20"), 30000);
    // One question at a time, however often the page asks.
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.size(), 1, 30000);
    PageDialog *first = m_dialogs.at(0);
    QCOMPARE(first->kind(), PageDialog::Kind::Print);
    QVERIFY(!inDialog<QCheckBox>(first, "pageDialogNoMore"));
    clickOn(inDialog<QPushButton>(first, "pageDialogAccept"));
    // One job for the 20 calls, not 20.
    QTRY_COMPARE(printed, 1);

    // A second round from the same page. Its question now carries the checkbox, as the second
    // dialog of a loop does.
    clickOn(view(), {40, 40});
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.size(), 2, 30000);
    PageDialog *second = m_dialogs.at(1);
    auto *noMore = inDialog<QCheckBox>(second, "pageDialogNoMore");
    QVERIFY(noMore);
    clickOn(noMore, {4, noMore->height() / 2});
    clickOn(inDialog<QPushButton>(second, "pageDialogReject"));
    QTRY_VERIFY(!second || !second->isOpen());
    // A third round, after "no more" was ticked: no bar comes up, and nothing is printed without
    // asking either.
    clickOn(view(), {40, 40});
    CHECKED(settle(view()->page()));
    QCOMPARE(m_dialogs.size(), 2);
    QCOMPARE(printed, 1);
}

namespace {

// Ends any window that is modal to the program, and keeps what it was: a
// page's question that locks the whole window is a fault, not a hang.
class ModalWatch : public QObject
{
public:
    // A modal dialog keeps an event loop running inside the call that opened it, so the timer
    // fires there too and can end it. Without this, such a dialog would hold the test up with
    // nobody to answer.
    ModalWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                // The name is taken before reject(), after which the dialog may be on its way to
                // being deleted.
                seen.append(QString::fromLatin1(modal->metaObject()->className()));
                modal->reject();
            }
        });
        m_timer.start(50);
    }

    // Class names in the order they were met; an empty list means that no modal dialog was found
    // up at any tick, 50 ms apart.
    QStringList seen;

private:
    QTimer m_timer;
};

// Makes the folders on the way, replaces what the file held, and is true only if every byte was
// taken.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

void TestPagePolicy::filePickersAreRefused_data()
{
    QTest::addColumn<QString>("ask");
    QTest::addColumn<QString>("picker");
    QTest::newRow("save") << "save" << "showSaveFilePicker";
    QTest::newRow("open") << "open" << "showOpenFilePicker";
    QTest::newRow("directory") << "directory" << "showDirectoryPicker";
}

// A page's File System Access picker would let it name a file in the home
// folder for the program to write: it is refused on the click, with no
// window and no question.
void TestPagePolicy::filePickersAreRefused()
{
    QFETCH(QString, ask);
    QFETCH(QString, picker);
    const QString notes = QDir::home().filePath(QStringLiteral("notes.txt"));
    const QByteArray kept("thirty-two bytes of the user's\n\n");
    QVERIFY(writeFile(notes, kept));
    // Set up before the window, so that a modal dialog is noticed from the start.
    ModalWatch modal;
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/file-pickers?ask=") + ask));
    clickOn(view(), {40, 40});
    // "ready" and "asking" are the titles before there is a result; any other title is the
    // outcome.
    QTRY_VERIFY_WITH_TIMEOUT(pageTitle() != QStringLiteral("ready") && pageTitle() != QStringLiteral("asking"), 30000);
    // Either outcome is a refusal: "no showOpenFilePicker" when the page does not find the
    // function, or a title beginning with "refused" when its call is turned down.
    QVERIFY2(pageTitle() == QStringLiteral("no ") + picker || pageTitle().startsWith(QStringLiteral("refused ") + picker),
             qPrintable(pageTitle()));
    QCOMPARE(modal.seen, QStringList());
    QCOMPARE(m_choosers.size(), 0);
    QCOMPARE(readFile(notes), kept);
    // The upload field of the same page still asks.
    CHECKED(loadPage(QStringLiteral("/file-pickers?ask=file")));
    // Stored only now. A chooser raised by the first click would have had no step to close it, and
    // would have been counted above.
    m_onFiles = [](PageFileChooser *chooser) { chooser->reject(); };
    clickOn(view(), {40, 40});
    QTRY_COMPARE_WITH_TIMEOUT(m_choosers.size(), 1, 30000);
    QTRY_VERIFY(!m_choosers.first());
    QCOMPARE(modal.seen, QStringList());
}

void TestPagePolicy::uploadsAskInsideTheWindow_data()
{
    QTest::addColumn<QString>("ask");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("chosen");
    // The page reports each file as name and size: "hello" is 5 bytes long and "hi!" is 3.
    QTest::newRow("one file") << "file" << "upload/a.txt" << "chose a.txt:5";
    // For a folder the names keep the folder's own name in front, and all its files come along.
    QTest::newRow("a folder") << "folder" << "upload" << "chose upload/a.txt:5,upload/b.txt:3";
}

// The files for an upload are chosen in a bar of the page, as its other
// questions are: the keyword box works meanwhile, and Qt's dialog leaves no
// settings of its own in the home folder.
void TestPagePolicy::uploadsAskInsideTheWindow()
{
    QFETCH(QString, ask);
    QFETCH(QString, choose);
    QFETCH(QString, chosen);
    QVERIFY(writeFile(QDir::home().filePath(QStringLiteral("upload/a.txt")), "hello"));
    QVERIFY(writeFile(QDir::home().filePath(QStringLiteral("upload/b.txt")), "hi!"));
    ModalWatch modal;
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/file-pickers?ask=") + ask));
    bool answered = false;
    m_onFiles = [&](PageFileChooser *chooser) {
        QCOMPARE(chooser->window(), static_cast<QWidget *>(Form1));
        QVERIFY(chooser->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        clickOn(Form1->Edit1);
        QVERIFY(Form1->Edit1->hasFocus());
        QTest::keyClicks(Form1->Edit1, QStringLiteral("meanwhile"));
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("meanwhile"));
        chooser->fileDialog()->selectFile(QDir::home().filePath(choose));
        // The object name Qt gives the button row inside its own file dialog. It is found only if
        // that dialog is built from widgets and is not the platform's.
        auto *buttons = chooser->fileDialog()->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        // Found by role, since the label of the button depends on what is being chosen and on the
        // language.
        for (QAbstractButton *button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                clickOn(button);
        }
        answered = true;
    };
    clickOn(view(), {40, 40});
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), chosen, 30000);
    QCOMPARE(modal.seen, QStringList());
    QTRY_VERIFY(!m_choosers.first());
    // Closed here and not left to cleanup(): Qt's file dialog saves its settings as it is
    // destroyed, so the file can be looked for only after the window is gone.
    m_window.close();
    QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral(".config/QtProject.conf"))));
}

void TestPagePolicy::openUploadField(const QString &query)
{
    QVERIFY(writeFile(QDir::home().filePath(QStringLiteral("upload/a.txt")), "hello"));
    QVERIFY(writeFile(QDir::home().filePath(QStringLiteral("upload/b.txt")), "hi!"));
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/upload-field") + query));
    CHECKED(waitForPageFocus(view()));
    QVariant focused;
    // Asks the page which element has the keyboard. Space on anything but the field would not
    // press it.
    CHECKED(evaluate(view(), QStringLiteral("document.activeElement.id"), &focused));
    QCOMPARE(focused.toString(), QStringLiteral("field"));
}

int TestPagePolicy::timesAsked()
{
    // If nothing comes back from the page, the empty QVariant reads as 0.
    QVariant asked;
    evaluate(view(), QStringLiteral("asked"), &asked);
    return asked.toInt();
}

void TestPagePolicy::uploadChooserByKeyboard_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // The typed names are relative, so they are found only if the chooser opens in the home
    // folder, where openUploadField() puts the files.
    QTest::newRow("one file") << "" << "Choose a file to upload" << "upload/a.txt" << "chose a.txt:5";
    // Several names are typed each in quotes, which is how Qt's file dialog tells them apart.
    QTest::newRow("several files") << "?multiple" << "Choose files to upload" << "\"upload/a.txt\" \"upload/b.txt\""
                                   << "chose a.txt:5,b.txt:3";
    QTest::newRow("a folder") << "?folder" << "Choose a folder to upload" << "upload"
                              << "chose upload/a.txt:5,upload/b.txt:3";
    // An empty name stands for Escape. The title then has to stay at what it was before the
    // question.
    QTest::newRow("Escape cancels") << "" << "Choose a file to upload" << "" << "ready";
}

// Space on the page's field opens the chooser with the keyboard in its
// name, the chooser named for what it asks; Tab and Shift+Tab move inside
// it, a typed name and Return pick it, Escape cancels, and the keyboard is
// back in the page, by way of no other control.
void TestPagePolicy::uploadChooserByKeyboard()
{
    QFETCH(QString, query);
    QFETCH(QString, question);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    CHECKED(openUploadField(query));
    bool answered = false;
    QStringList focusedAfter;
    m_onFiles = [&](PageFileChooser *chooser) {
        // A check that fails here would leave the engine's call waiting.
        const auto ending = qScopeGuard([chooser] { chooser->reject(); });
        QWidget *name = QApplication::focusWidget();
        QVERIFY(name && chooser->isAncestorOf(name));
        // The name Qt gives the input line in its file dialog. The keyboard has to be there from
        // the start, so that a name can be typed without a click.
        QCOMPARE(name->objectName(), QStringLiteral("fileNameEdit"));
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(chooser->fileDialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), question);
        // One step forward and back, then one step back and forward: the neighbours on both sides
        // of the name field lie in the chooser, so Tab does not slip out into the window.
        pressKey(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != name && chooser->isAncestorOf(QApplication::focusWidget()));
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), name);
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != name && chooser->isAncestorOf(QApplication::focusWidget()));
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), name);
        if (!typed.isEmpty())
            QTest::keyClicks(name, typed);
        // Connected after the Tab moves, which would have been noted otherwise. With the chooser
        // as its context the connection ends when the chooser does.
        connect(qApp, &QApplication::focusChanged, chooser, [&focusedAfter, this](QWidget *, QWidget *now) {
            if (now && !focusIsInBrowser(view()))
                focusedAfter.append(now->objectName());
        });
        pressKey(typed.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        answered = true;
    };
    pressKey(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_choosers.first() || !m_choosers.first()->isOpen(), 30000);
    // For Escape the expected title is there already, so the comparison would pass at once.
    // Settling first leaves time for a wrong pick to change it.
    if (typed.isEmpty())
        CHECKED(settle(view()->page()));
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(), chosen, 30000);
    QTRY_VERIFY(focusIsInBrowser(view()));
    QCOMPARE(focusedAfter, QStringList());
    QCOMPARE(m_choosers.size(), 1);
}

// The engine takes any key for the user's act: a page that asks for files on
// Page Down, which only scrolls, gets nothing, and no chooser opens.
void TestPagePolicy::uploadChooserOnlyForAPress()
{
    CHECKED(openUploadField(QStringLiteral("?keys")));
    // Only there in case a chooser does open: it would be closed at once and then show in the
    // count.
    m_onFiles = [](PageFileChooser *chooser) { chooser->reject(); };
    pressKey(Qt::Key_PageDown);
    // The page counts its own asking. Waiting for it proves that the key arrived and the page did
    // ask, so a missing chooser is a refusal and not a lost key.
    QTRY_COMPARE_WITH_TIMEOUT(timesAsked(), 1, 30000);
    pressKey(Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(timesAsked(), 2, 30000);
    CHECKED(settle(view()->page()));
    QCOMPARE(m_choosers.size(), 0);
    // A press on its field still opens it.
    pressKey(Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(m_choosers.size(), 1, 30000);
}

void TestPagePolicy::uploadChooserWaitsForEachPress_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("after Cancel") << "cancel";
    QTest::newRow("after a pick") << "pick";
}

// A page that asks again as soon as the chooser closes gets no new chooser
// until the user presses again.
void TestPagePolicy::uploadChooserWaitsForEachPress()
{
    QFETCH(QString, answer);
    CHECKED(openUploadField(QStringLiteral("?again")));
    // Runs for the chooser of each press. It waits for the focus first, because a key sent too
    // early would go to some other control.
    m_onFiles = [&](PageFileChooser *chooser) {
        const auto ending = qScopeGuard([chooser] { chooser->reject(); });
        // The keyboard comes into the bar once it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(chooser->isAncestorOf(QApplication::focusWidget()), 30000);
        if (answer == QLatin1String("pick")) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("upload/a.txt"));
            pressKey(Qt::Key_Return);
        } else {
            pressKey(Qt::Key_Escape);
        }
        QVERIFY(!chooser->isOpen());
        // Read before the guard above rejects the chooser at the end of the step, so it is the
        // answer the key gave.
        QCOMPARE(chooser->fileDialog()->result(), answer == QLatin1String("pick") ? QDialog::Accepted : QDialog::Rejected);
    };
    // The second press shows that the refusals in between are not final: a new press opens a
    // chooser again.
    for (int press = 1; press <= 2; ++press) {
        pressKey(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(m_choosers.size(), press, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_choosers.last(), 30000);
        // It asks every 100 ms; the engine still counts the press as the
        // user's for a few seconds.
        const int asked = timesAsked();
        // Five more tries, about half a second's worth, have to pass while the number of choosers
        // stays where it was: 1 in the first round, 2 in the second.
        QTRY_VERIFY_WITH_TIMEOUT(timesAsked() >= asked + 5, 30000);
        CHECKED(settle(view()->page()));
        QCOMPARE(m_choosers.size(), press);
        QVERIFY(focusIsInBrowser(view()));
    }
}

// The page goes elsewhere of its own while the chooser is up: the chooser
// goes with it, and the next page has no bar over it.
void TestPagePolicy::uploadChooserGoesWithItsPage()
{
    CHECKED(openUploadField(QStringLiteral("?leave")));
    bool seen = false;
    m_onFiles = [&](PageFileChooser *asking) {
        // The engine's call waits under this until the chooser ends.
        QPointer<PageFileChooser> chooser(asking);
        // The chooser may be deleted while the step still runs, so the guard holds a QPointer and
        // rejects only what is left.
        const auto ending = qScopeGuard([chooser] {
            if (chooser)
                chooser->reject();
        });
        // Waited for in here, since the page has to leave while the chooser is up; once the step
        // has returned, the chooser has been rejected by the guard in any case.
        QTRY_COMPARE_WITH_TIMEOUT(view()->url().path(), QStringLiteral("/landing"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser || !chooser->isVisible(), 30000);
        seen = true;
    };
    pressKey(Qt::Key_Space);
    // The step holds two waits of up to 30 seconds each, so this one allows for both.
    QTRY_VERIFY_WITH_TIMEOUT(seen, 60000);
    QTRY_VERIFY(!page()->isAnswering());
    QTRY_VERIFY(focusIsInBrowser(view()));
    QCOMPARE(m_choosers.size(), 1);
}

// The child of closingTheWindowEndsADialog: the program's window with a page
// asking for ever, until the window manager closes it.
static int runDialogWindow(char *program, const QUrl &site)
{
    ProgramStart start(program);
    Application->CreateForm(Form1);
    // A profile does not own its interceptor. As a local of this function it stays alive until
    // Run() has returned.
    LoopbackOnly guard;
    Form1->wb1->page()->profile()->setUrlRequestInterceptor(&guard);
    TestAnswers::onPageQuestion([](QWidget *) {
        std::fputs("asking\n", stdout);
        // The output goes into a pipe, where it would stay in the buffer; the parent waits for
        // this line before it closes the window.
        std::fflush(stdout);
    });
    // Queued, so that the page starts to ask only when Run() has the event loop turning. No step
    // answers the question: it stays up until the window is closed from outside.
    QTimer::singleShot(0, [&] { Form1->wb1->Navigate(site.resolved(QUrl(QStringLiteral("/dialog-loop"))).toString()); });
    return Application->Run();
}

int main(int argc, char **argv)
{
    // Decided before any test is set up. Only this exact form with one address starts the child;
    // other arguments, such as the name of a single test, go on to Qt Test.
    if (argc == 3 && qstrcmp(argv[1], "--dialog-up") == 0)
        return runDialogWindow(argv[0], QUrl(QString::fromLocal8Bit(argv[2])));
    ProgramStart start(argc, argv);
    // Declared after start and so destroyed before it: the site and the window fixture inside it
    // are gone by the time the program's own set-up is taken down.
    TestPagePolicy test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_page_policy.moc"
