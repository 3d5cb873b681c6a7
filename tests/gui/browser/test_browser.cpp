/*
 * Drives the program's main window against a web server on the loopback interface and checks both
 * what the user sees and what is left on disk: downloads and their strip, the PDF viewer, links
 * that ask for new windows or other schemes, the context menu, stored data and quitting while
 * busy. The server's pages are registered once for the whole run, while the window, the download
 * folder and the list of addresses sent to the desktop start afresh for each test. Since tests
 * delete the download folder outright, the private home has to be in place before the program
 * starts. The helpers record failures without stopping their caller, so tests call them through
 * CHECKED.
 */
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/BusyWindow.h"
#include "tests/support/FixturePdf.h"
#include "tests/support/LoopbackSite.h"

#include "browser/page/PageDialog.h"
#include "desktop/DesktopShell.h"
#include "browser/Browser.h"
#include "browser/preview/DocumentViewer.h"
#include "browser/preview/PreviewScheme.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadItemWidget.h"
#include "downloads/view/DownloadStrip.h"
#include "app/ProgramStart.h"
#include "browser/area/WebView.h"
#include "browser/TWebBrowser.h"
#include "mainwindow/Unit1.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// Must equal the window's title exactly, because wmctrl is run with -F, which matches the whole
// title and its case.
const QString windowTitle = QStringLiteral("Quillora - Corvinte Software");

// The page is two links, each half the width and the full height, so a click near the left edge
// hits the link under test and one near the right edge goes to /landing?after. Both arguments are
// pasted into the HTML without escaping, so they have to be valid markup already.
QByteArray fullPageLink(const QByteArray &href, const QByteArray &attributes = {})
{
    return "<!doctype html><html><head><title>Link</title></head><body style=\"margin:0\">"
           "<a href=\""
        + href + "\" " + attributes
        + " style=\"position:fixed;left:0;top:0;width:50%;height:100%;display:block;background:#cde\">"
          "the link</a>"
          "<a href=\"/landing?after\" style=\"position:fixed;left:50%;top:0;width:50%;height:100%;display:block\">"
          "another page</a></body></html>";
}

// The two bodies differ so that a test can tell which file the server delivered. This one has 22 *
// 40 = 880 bytes.
const QByteArray wordBody = QByteArray("fixture word document\n").repeated(40);
const QByteArray plainBody = QByteArray("plain bytes\n").repeated(30);

// Hidden and system entries count too, so a private folder left behind by a download shows up. A
// folder that does not exist gives an empty list, just as an empty one does.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the engine writes while downloads run, all of it in the program's
// private folder inside the download folder; anything else is named as such.
QStringList partialFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : folderEntries(folder)) {
        // The message is returned as the only entry, so callers that check the number of files or
        // the start of their names fail, and those that print the name show the reason.
        if (!name.startsWith(QLatin1String(".quillora-")))
            return {QStringLiteral("outside the private folder: ") + name};
        files += folderEntries(QDir(folder).filePath(name));
    }
    return files;
}

// A missing or unreadable file reads as empty. The tests compare with bodies that are not empty,
// so such a file still fails them.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves a picture of the whole display when QUILLORA_SCREENSHOT_DIR names a folder.
void screenshot(const QString &name)
{
    // With the variable unset this is an empty string, and no picture is taken.
    const QString folder = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The result of save() is ignored, so a folder that cannot be written to costs the picture but
    // does not fail the test.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The site and the guard live for the whole run and the window for one test. Request counts
// therefore add up across tests, and a test whose path is also fetched by others compares with a
// count taken beforehand.
class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadLandsInTheFolderUnderAPlainFreeName_data();
    void downloadLandsInTheFolderUnderAPlainFreeName();
    void stripShowsProgressThenOpensTheFile();
    void cancelledDownloadLeavesNothing();
    void brokenDownloadShowsTheReason();
    void pdfIsShownInTheView();
    void newWindowLinkOpensInTheSameView_data();
    void newWindowLinkOpensInTheSameView();
    void popUpWithoutAClickIsBlocked();
    void otherSchemesGoToTheDesktopFileIsRefused_data();
    void otherSchemesGoToTheDesktopFileIsRefused();
    void contextMenuKeepsBackForwardReload();
    void nothingIsStoredOnDisk();
    void closingWhileBusyExitsCleanly();

private:
    void openWindow();
    void loadPage(const QString &pathAndQuery);
    // Valid only while the window is open, as this and view() go through Form1 without a null
    // check.
    TWebBrowser *browser() const { return Form1->wb1; }
    WebView *view() const { return Form1->wb1->view(); }
    QList<DownloadItemWidget *> stripItems() const;
    void waitForCompletedDownloads(int count);

    MainWindowFixture m_window;
    LoopbackSite m_site;
    LoopbackOnly m_guard;
    // Set once in initTestCase(), then deleted with everything in it before and after each test.
    QString m_folder;
    // The encoded addresses given to the desktop opener in the present test, oldest first.
    QList<QByteArray> m_opened;
};

void TestBrowser::initTestCase()
{
    QVERIFY(m_site.listen());
    using Delivery = LoopbackSite::Delivery;
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed</p>"});
    m_site.route(QStringLiteral("/blank-link"), {"text/html", fullPageLink("/landing?from=blank", "target=\"_blank\"")});
    m_site.route(QStringLiteral("/window-open-click"),
        {"text/html",
            "<!doctype html><title>Script</title><body style=\"margin:0\"><div "
            "onclick=\"window.open('/landing?from=script')\" "
            "style=\"position:fixed;left:0;top:0;width:100%;height:100%\">click me</div></body>"});
    // The page reports through its title: window.open returns null when the engine blocks the
    // pop-up, which makes the title "blocked".
    m_site.route(QStringLiteral("/popup-on-load"),
        {"text/html",
            "<!doctype html><title>Loading</title><script>"
            "var w = window.open('/landing?from=popup');"
            "document.title = w ? 'opened' : 'blocked';</script>"});
    m_site.route(QStringLiteral("/mailto-link"), {"text/html", fullPageLink("mailto:someone@example.org?subject=Quillora")});
    m_site.route(QStringLiteral("/file-link"), {"text/html", fullPageLink("file:///etc/hostname")});
    m_site.route(QStringLiteral("/doc.pdf"), {"application/pdf", fixturePdf(QStringLiteral("Quillora fixture"), QPageSize::A6)});
    // From Downloads, the two parent steps in this name lead to the folder that holds the home
    // folder. The test looks there for stray files.
    m_site.route(QStringLiteral("/evil.doc"),
        {"application/msword", wordBody, Delivery::Whole,
            {"Content-Disposition: attachment; filename=\"../../evil.doc\""}});
    m_site.route(QStringLiteral("/plain.bin"), {"application/octet-stream", plainBody});
    m_site.route(QStringLiteral("/download-attribute"),
        {"text/html",
            "<!doctype html><title>Attribute</title>"
            "<a id=\"a\" href=\"/plain.bin\" download=\"../../sneaky.doc\">get it</a>"
            "<script>document.getElementById('a').click();</script>"});
    QByteArray held;
    // Makes 65536 bytes that run through the alphabet. The last index, 65535, leaves 15 when
    // divided by 26, so the data starts with 'a' and ends with 'p', and the reversed copy further
    // down really differs.
    for (int i = 0; i < 64 * 1024; ++i)
        held.append(char('a' + i % 26));
    // Plain data: a program or script would be shown in its folder, not opened.
    m_site.route(QStringLiteral("/held.dat"), {"application/octet-stream", held, Delivery::Held});
    // The same name and size, other bytes: a file of its own.
    std::reverse(held.begin(), held.end());
    // Different bytes are needed here because an identical second download is saved only once, and
    // the strip test wants two files.
    m_site.route(QStringLiteral("/again/held.dat"), {"application/octet-stream", held, Delivery::Held});
    m_site.route(QStringLiteral("/trickle.bin"), {"application/octet-stream", {}, Delivery::Trickle});
    m_site.route(QStringLiteral("/broken.bin"), {"application/octet-stream", QByteArray(20000, 'b'), Delivery::Broken});
    m_site.route(QStringLiteral("/hang"), {"text/html", {}, Delivery::Hang});
    // Tries a cookie, local storage and a database. The cookie has a lifetime of 86400 seconds, a
    // day, so it is not a mere session cookie. Success and error of the database set the same
    // title, which means the attempt is over, not that it worked.
    m_site.route(QStringLiteral("/storage"),
        {"text/html",
            "<!doctype html><title>Storing</title><script>"
            "localStorage.setItem('visit', 'yes');"
            "var open = indexedDB.open('quillora', 1);"
            "open.onupgradeneeded = function () { open.result.createObjectStore('s'); };"
            "open.onsuccess = function () { document.title = 'stored'; };"
            "open.onerror = function () { document.title = 'stored'; };"
            "</script>",
            Delivery::Whole, {"Set-Cookie: visit=yes; Max-Age=86400; Path=/"}});

    m_folder = DownloadManager::downloadFolder();
    // Guards the deletions in init() and cleanup(): if the folder is not the one below the home
    // folder, this fails, and Qt Test then runs no test function at all.
    QCOMPARE(m_folder, QDir::home().filePath(QStringLiteral("Downloads")));
}

void TestBrowser::init()
{
    m_opened.clear();
    // Stands in for the desktop, so no real mail program or file manager starts. Returning true
    // reports the address as opened.
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
    // Removes the folder itself as well, so a test that wants files in it beforehand has to create
    // it again.
    QDir(m_folder).removeRecursively();
}

void TestBrowser::cleanup()
{
    // The window goes first, so that its downloads are over before their folder is deleted. The
    // call is not wrapped in CHECKED: if its check fails, the steps below still run and the next
    // test starts from a clean state.
    m_window.close();
    // Lets go of responses still held back when a test stopped before releasing them itself.
    m_site.releaseHeld();
    DesktopShell::setOpener({});
    QDir(m_folder).removeRecursively();
}

void TestBrowser::openWindow()
{
    // The guard is in place before the first request. Waiting for the start page to load or fail
    // keeps its late result from mixing with the page a test goes to next.
    m_window.open({.interceptor = &m_guard, .startPageDone = true});
}

void TestBrowser::loadPage(const QString &pathAndQuery)
{
    // Waits for a successful load at exactly this address, so it suits ordinary pages only. Tests
    // for downloads and the PDF call Navigate() directly, since the view does not end up at the
    // address they ask for.
    showPage(browser(), m_site.url(pathAndQuery));
}

// The newest download comes first, so with two of them at(1) is the one started first. Without a
// strip the list is empty.
QList<DownloadItemWidget *> TestBrowser::stripItems() const
{
    DownloadStrip *strip = Form1->findChild<DownloadStrip *>(QStringLiteral("downloadStrip"));
    return strip ? strip->items() : QList<DownloadItemWidget *>();
}

void TestBrowser::waitForCompletedDownloads(int count)
{
    auto completed = [this] {
        int done = 0;
        // The comparison adds 1 for each completed download. Failed and cancelled ones add
        // nothing, so a wait for them runs into the time limit.
        for (Download *download : browser()->downloads()->downloads())
            done += download->state() == Download::State::Completed;
        return done;
    };
    QTRY_COMPARE_WITH_TIMEOUT(completed(), count, 30000);
}

void TestBrowser::downloadLandsInTheFolderUnderAPlainFreeName_data()
{
    // A row fetches path as often as times says. The folder must then hold the files in existing
    // plus those in saved, and nothing else.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("times");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QByteArray>("body");
    // The entries' names, oldest first.
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("server's name with parent folders")
        << "/evil.doc" << QStringList{} << 1 << QStringList{"evil.doc"} << wordBody << QStringList{"evil.doc"};
    QTest::newRow("second identical download saved once, shown twice")
        << "/evil.doc" << QStringList{} << 2 << QStringList{"evil.doc"} << wordBody << QStringList{"evil.doc", "evil.doc"};
    // The user's own files, though the same bytes, are not this run's.
    QTest::newRow("existing file left untouched")
        << "/evil.doc" << QStringList{"evil.doc", "evil (1).doc"} << 1 << QStringList{"evil (2).doc"} << wordBody
        << QStringList{"evil (2).doc"};
    QTest::newRow("page's name with parent folders")
        << "/download-attribute" << QStringList{} << 1 << QStringList{"sneaky.doc"} << plainBody << QStringList{"sneaky.doc"};
}

void TestBrowser::downloadLandsInTheFolderUnderAPlainFreeName()
{
    QFETCH(QString, path);
    QFETCH(QStringList, existing);
    QFETCH(int, times);
    QFETCH(QStringList, saved);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, shown);

    // init() has deleted the folder, so it is made again here, and filled before the window opens.
    QDir().mkpath(m_folder);
    for (const QString &name : existing) {
        QFile file(QDir(m_folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file named evil.doc gets the very bytes the server will send, to show that equal
        // content does not make a user's file count as an earlier download. Other names get text
        // of their own.
        file.write(name == QLatin1String("evil.doc") ? body : "the user's own " + name.toUtf8());
    }
    CHECKED(openWindow());
    for (int i = 1; i <= times; ++i) {
        browser()->Navigate(m_site.url(path).toString());
        // Each download finishes before the next begins, so the second one in a row meets a
        // completed file with the same bytes.
        CHECKED(waitForCompletedDownloads(i));
    }

    // Sorted to match folderEntries(). A space sorts before a dot, so the order is "evil (1).doc",
    // "evil (2).doc", "evil.doc".
    QStringList expected = existing + saved;
    expected.sort();
    QCOMPARE(folderEntries(m_folder), expected);
    for (const QString &name : existing)
        QCOMPARE(contents(QDir(m_folder).filePath(name)), name == QLatin1String("evil.doc") ? body : "the user's own " + name.toUtf8());
    for (const QString &name : saved)
        QCOMPARE(contents(QDir(m_folder).filePath(name)), body);
    // Nothing landed where the suggested name pointed.
    const QDir home = QDir::home();
    // Looks in the home folder, one step up from Downloads, and in its parent, two steps up, which
    // is where "../../evil.doc" would lead.
    for (const QString &name : {QStringLiteral("evil.doc"), QStringLiteral("sneaky.doc")}) {
        QVERIFY(!QFileInfo::exists(home.filePath(name)));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("../") + name)));
    }

    QStringList names;
    // The strip lists the newest entry first, so prepending turns the names round to the
    // oldest-first order of the shown column.
    for (DownloadItemWidget *item : stripItems())
        names.prepend(item->findChild<QLabel *>(QStringLiteral("fileName"))->text());
    QCOMPARE(names, shown);
}

void TestBrowser::stripShowsProgressThenOpensTheFile()
{
    CHECKED(openWindow());
    // Taken before the strip appears, to prove later that showing it moves neither panel.
    const QRect panel = Form1->Panel3->geometry();
    const QRect outer = Form1->Panel4->geometry();
    QCOMPARE(browser()->geometry(), Form1->Panel3->rect());
    QVERIFY(Form1->findChild<DownloadStrip *>()->isHidden());

    // Two downloads of the same name at once: the second must not take the
    // name the first holds while neither is finished.
    browser()->Navigate(m_site.url(QStringLiteral("/held.dat")).toString());
    // The first download must have its entry before the second is requested. That fixes the order
    // in the strip and which of the two gets the plain name.
    QTRY_COMPARE_WITH_TIMEOUT(stripItems().size(), 1, 30000);
    browser()->Navigate(m_site.url(QStringLiteral("/again/held.dat")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(stripItems().size(), 2, 30000);

    auto *strip = Form1->findChild<DownloadStrip *>(QStringLiteral("downloadStrip"));
    QVERIFY(strip->isVisible());
    for (DownloadItemWidget *item : stripItems()) {
        auto *progress = item->findChild<QProgressBar *>(QStringLiteral("progress"));
        // The server holds back the second half, so 32 of 64 KiB have arrived. The bar counts in
        // thousandths, which makes that 500, and it stays there until the rest is released.
        QTRY_COMPARE_WITH_TIMEOUT(progress->value(), 500, 30000);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->text(),
            DownloadItemWidget::formatBytes(32 * 1024) + QStringLiteral(" of ") + DownloadItemWidget::formatBytes(64 * 1024));
        // A literal check beside the one above, which takes its expected text from the same
        // formatBytes() and would not notice a wrong number.
        QVERIFY(progress->text().startsWith(QStringLiteral("32.0 ")));
        QVERIFY(item->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isVisible());
        QVERIFY(!item->findChild<QToolButton *>(QStringLiteral("openButton"))->isVisible());
    }
    QCOMPARE(stripItems().at(0)->findChild<QLabel *>(QStringLiteral("fileName"))->text(), QStringLiteral("held (1).dat"));
    QCOMPARE(stripItems().at(1)->findChild<QLabel *>(QStringLiteral("fileName"))->text(), QStringLiteral("held.dat"));
    // Only partial files while they run, one each.
    const QStringList partial = partialFiles(m_folder);
    QCOMPARE(partial.size(), 2);
    for (DownloadItemWidget *item : stripItems()) {
        const QString own = QFileInfo(item->download()->partialPath()).fileName();
        // Either form of the name is accepted, the partial path's own or that with .download
        // added, so the check does not depend on which one is on disk at this moment.
        QVERIFY2(partial.contains(own) || partial.contains(own + QStringLiteral(".download")), qPrintable(partial.join(' ')));
    }

    // Docked along the bottom of the browser area; the window's layout is as it was.
    QCOMPARE(strip->parentWidget(), browser());
    QCOMPARE(browser()->geometry(), Form1->Panel3->rect());
    // In a panel of 800 by 600 with a strip 40 high, the strip sits at y = 560 and the view above
    // it keeps a height of 560.
    QCOMPARE(strip->geometry(), QRect(0, panel.height() - strip->height(), panel.width(), strip->height()));
    QCOMPARE(view()->geometry(), QRect(0, 0, panel.width(), panel.height() - strip->height()));
    QCOMPARE(Form1->Panel3->geometry(), panel);
    QCOMPARE(Form1->Panel4->geometry(), outer);
    screenshot(QStringLiteral("strip-progress"));

    m_site.releaseHeld();
    CHECKED(waitForCompletedDownloads(2));
    // A download can be completed before its entry has been redrawn, so the buttons are waited for
    // separately.
    QTRY_VERIFY_WITH_TIMEOUT(stripItems().at(1)->findChild<QToolButton *>(QStringLiteral("openButton"))->isVisible(), 30000);
    QCOMPARE(folderEntries(m_folder), (QStringList{"held (1).dat", "held.dat"}));
    for (DownloadItemWidget *item : stripItems()) {
        QVERIFY(!item->findChild<QProgressBar *>(QStringLiteral("progress"))->isVisible());
        QVERIFY(!item->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isVisible());
        QVERIFY(item->findChild<QToolButton *>(QStringLiteral("showInFolderButton"))->isVisible());
        QCOMPARE(item->findChild<QLabel *>(QStringLiteral("status"))->text(), DownloadItemWidget::formatBytes(64 * 1024));
    }
    screenshot(QStringLiteral("strip-done"));

    DownloadItemWidget *first = stripItems().at(1);
    clickOn(first->findChild<QToolButton *>(QStringLiteral("openButton")), {5, 5});
    QTRY_COMPARE(m_opened.size(), 1);
    // at(1) is the older download, which holds the plain name.
    QCOMPARE(m_opened.at(0), QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("held.dat"))).toEncoded());
    clickOn(stripItems().at(0)->findChild<QToolButton *>(QStringLiteral("openButton")), {5, 5});
    QTRY_COMPARE(m_opened.size(), 2);
    // Spelled out by hand: the space becomes %20 and the brackets stay as they are. The folder's
    // slashes are left unencoded, and as it starts with one, the address begins with three.
    QCOMPARE(m_opened.at(1), "file://" + QUrl::toPercentEncoding(m_folder, "/") + "/held%20(1).dat");
    clickOn(first->findChild<QToolButton *>(QStringLiteral("showInFolderButton")), {5, 5});
    QTRY_COMPARE(m_opened.size(), 3);
    // The folder itself is opened, not the file in it.
    QCOMPARE(m_opened.at(2), QUrl::fromLocalFile(m_folder).toEncoded());

    // Dismissed entries leave the strip; without entries it goes, and the
    // page has the whole area again. The files stay.
    for (DownloadItemWidget *item : stripItems())
        clickOn(item->findChild<QToolButton *>(QStringLiteral("dismissButton")), {5, 5});
    QTRY_VERIFY(stripItems().isEmpty());
    // Reads the pointer fetched earlier, so the strip has to be hidden when its last entry goes,
    // not deleted.
    QTRY_VERIFY(!strip->isVisible());
    QTRY_COMPARE(view()->geometry(), Form1->Panel3->rect());
    QCOMPARE(browser()->geometry(), Form1->Panel3->rect());
    QCOMPARE(folderEntries(m_folder), (QStringList{"held (1).dat", "held.dat"}));
}

void TestBrowser::cancelledDownloadLeavesNothing()
{
    CHECKED(openWindow());
    browser()->Navigate(m_site.url(QStringLiteral("/trickle.bin")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(stripItems().size(), 1, 30000);
    DownloadItemWidget *item = stripItems().at(0);
    // Waits for the first bytes, so that the cancel hits a transfer under way and there is
    // something on disk to clear up.
    QTRY_VERIFY_WITH_TIMEOUT(item->download()->receivedBytes() > 0, 30000);
    // Only a partial file, never the final name, while it runs.
    QTRY_VERIFY_WITH_TIMEOUT(!partialFiles(m_folder).isEmpty(), 30000);
    // Comparing only the start of the name covers the partial file with and without an added
    // ending.
    for (const QString &name : partialFiles(m_folder))
        QVERIFY2(name.startsWith(QFileInfo(item->download()->partialPath()).fileName()), qPrintable(name));
    auto *progress = item->findChild<QProgressBar *>(QStringLiteral("progress"));
    QVERIFY(progress->isVisible());
    // The announced size is 2 to the power 32, or 4294967296 bytes, one more than 32 bits can
    // hold. The 64-bit constant keeps the shift from overflowing.
    QVERIFY(progress->text().endsWith(QStringLiteral(" of ") + DownloadItemWidget::formatBytes(Q_INT64_C(1) << 32)));

    clickOn(item->findChild<QToolButton *>(QStringLiteral("cancelButton")), {5, 5});
    QTRY_COMPARE_WITH_TIMEOUT(item->download()->state(), Download::State::Cancelled, 30000);
    QCOMPARE(item->findChild<QLabel *>(QStringLiteral("status"))->text(), QStringLiteral("Cancelled"));
    QVERIFY(!item->findChild<QToolButton *>(QStringLiteral("openButton"))->isVisible());
    QVERIFY(!item->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isVisible());
    // The files may go a little after the state changes, hence the wait. Hidden entries are listed
    // too, so the private folder must be gone as well.
    QTRY_COMPARE_WITH_TIMEOUT(folderEntries(m_folder), QStringList{}, 30000);
}

void TestBrowser::brokenDownloadShowsTheReason()
{
    CHECKED(openWindow());
    browser()->Navigate(m_site.url(QStringLiteral("/broken.bin")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(stripItems().size(), 1, 30000);
    DownloadItemWidget *item = stripItems().at(0);
    QTRY_COMPARE_WITH_TIMEOUT(item->download()->state(), Download::State::Failed, 30000);
    auto *status = item->findChild<QLabel *>(QStringLiteral("status"));
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Failed: The server sent less than it announced"));
    // The failure must not have started a second download in its place.
    QCOMPARE(browser()->downloads()->downloads().size(), 1);
    QVERIFY(!item->findChild<QToolButton *>(QStringLiteral("openButton"))->isVisible());
    screenshot(QStringLiteral("strip-failed"));
    QTRY_COMPARE_WITH_TIMEOUT(folderEntries(m_folder), QStringList{}, 30000);
}

void TestBrowser::pdfIsShownInTheView()
{
    CHECKED(openWindow());
    const QUrl url = m_site.url(QStringLiteral("/doc.pdf"));
    browser()->Navigate(url.toString());
    // The program's viewer shows it under the document's name, from the
    // program's own copy, fetched once.
    QTRY_VERIFY_WITH_TIMEOUT(browser()->browser()->documentViewer()->isShown(), 30000);
    QCOMPARE(view()->title(), QStringLiteral("doc.pdf"));
    QVERIFY2(PreviewScheme::isPreview(view()->url()), qPrintable(view()->url().toString()));
    QCOMPARE(view()->url().fileName(), url.fileName());
    // The site counts over the whole run, so this exact number holds only while no other test
    // fetches the same document.
    QCOMPARE(m_site.requestCount(url.path()), 1);
    // And its page is on the screen: a white sheet on the viewer's grey.
    const QPoint middle = view()->mapToGlobal(QPoint(view()->width() / 2, 40));
    // Reads one pixel from the display itself, 40 below the top of the view and halfway across.
    // Lightness runs to 255 for white, so the limit lets a slightly tinted sheet through but not
    // the grey around it. It is retried because drawing may follow after the viewer reports itself
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(
        QGuiApplication::primaryScreen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0).lightness() > 245,
        30000);
    screenshot(QStringLiteral("pdf"));
    // Showing the document must leave no trace as a download: no entry, no strip and no file in
    // the folder.
    QVERIFY(browser()->downloads()->downloads().isEmpty());
    QVERIFY(Form1->findChild<DownloadStrip *>()->isHidden());
    QCOMPARE(folderEntries(m_folder), QStringList{});
}

void TestBrowser::newWindowLinkOpensInTheSameView_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("target");

    QTest::newRow("target=_blank link") << "/blank-link" << "/landing?from=blank";
    QTest::newRow("window.open from a click") << "/window-open-click" << "/landing?from=script";
}

void TestBrowser::newWindowLinkOpensInTheSameView()
{
    QFETCH(QString, page);
    QFETCH(QString, target);
    CHECKED(openWindow());
    CHECKED(loadPage(page));
    // Counted just before the click, so that a window opened for the link would show as a
    // difference.
    const qsizetype windows = QApplication::topLevelWidgets().size();
    clickOn(view(), {40, 40});
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(target), 30000);
    // The title is waited for separately, as the address can change before the new page's title
    // has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("Landing"), 30000);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QVERIFY(m_opened.isEmpty());
}

void TestBrowser::popUpWithoutAClickIsBlocked()
{
    CHECKED(openWindow());
    // Other tests fetch /landing too, so only a rise from here on would mean that the pop-up got
    // through. Queries are not part of the counted path.
    const int before = m_site.requestCount(QStringLiteral("/landing"));
    CHECKED(loadPage(QStringLiteral("/popup-on-load")));
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("blocked"), 30000);
    QCOMPARE(view()->url(), m_site.url(QStringLiteral("/popup-on-load")));
    QCOMPARE(m_site.requestCount(QStringLiteral("/landing")), before);
}

void TestBrowser::otherSchemesGoToTheDesktopFileIsRefused_data()
{
    QTest::addColumn<QString>("page");
    // Also decides the course of the test: an empty list means that no prompt is expected.
    QTest::addColumn<QList<QByteArray>>("opened");

    QTest::newRow("mailto goes to the desktop once the user says Open")
        << "/mailto-link" << QList<QByteArray>{"mailto:someone@example.org?subject=Quillora"};
    QTest::newRow("file is refused") << "/file-link" << QList<QByteArray>{};
}

void TestBrowser::otherSchemesGoToTheDesktopFileIsRefused()
{
    QFETCH(QString, page);
    QFETCH(QList<QByteArray>, opened);
    CHECKED(openWindow());
    CHECKED(loadPage(page));
    // The link on the left, then an ordinary one on the right: once the
    // second page is there, the first click has been dealt with.
    clickOn(view(), {20, 40});
    if (!opened.isEmpty()) {
        PageDialog *prompt = nullptr;
        // The dialog is looked up again on each try, since it may not exist until the engine has
        // passed the click on.
        QTRY_VERIFY_WITH_TIMEOUT((prompt = Form1->wb1->findChild<PageDialog *>(QStringLiteral("pageDialog"))) && prompt->isOpen(), 30000);
        // While the prompt is open, nothing may have reached the desktop yet.
        QVERIFY(m_opened.isEmpty());
        clickOn(prompt->findChild<QPushButton *>(QStringLiteral("pageDialogAccept")));
    }
    // For the refused link this holds at once, before the click has had any effect. The comparison
    // after the second page has loaded is the one that counts there.
    QTRY_COMPARE_WITH_TIMEOUT(m_opened, opened, 30000);
    clickOn(view(), {view()->width() - 20, 40});
    QTRY_COMPARE_WITH_TIMEOUT(view()->url(), m_site.url(QStringLiteral("/landing?after")), 30000);
    QCOMPARE(m_opened, opened);
    // Had the view gone to the mail or file address, it would stand in the history with its own
    // scheme.
    for (const QWebEngineHistoryItem &item : view()->history()->items())
        QVERIFY2(item.url().scheme() == QLatin1String("http"), qPrintable(item.url().toString()));
}

void TestBrowser::contextMenuKeepsBackForwardReload()
{
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/landing")));
    clickOn(view(), {60, 60}, Qt::RightButton);
    QMenu *menu = nullptr;
    // The menu opens only after the engine has answered the click, so the active popup is polled
    // for.
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), 30000);
    const QList<QAction *> actions = menu->actions();
    // Compares the action objects the page itself hands out rather than their texts, so wording
    // and language do not matter.
    for (QWebEnginePage::WebAction wanted : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload})
        QVERIFY2(actions.contains(view()->pageAction(wanted)), qPrintable(QString::number(wanted)));
    QVERIFY(!actions.contains(view()->pageAction(QWebEnginePage::ViewSource)));
    // cleanup() fails the test if a top-level window is still visible, and an open menu is one.
    menu->close();
}

void TestBrowser::nothingIsStoredOnDisk()
{
    CHECKED(openWindow());
    CHECKED(loadPage(QStringLiteral("/storage")));
    QTRY_COMPARE_WITH_TIMEOUT(view()->title(), QStringLiteral("stored"), 30000);
    // Deleted here rather than in cleanup(), so that whatever the engine writes while shutting
    // down is on disk before the search. close() copes with the null pointer later.
    delete Form1;
    Form1 = nullptr;
    QStringList stored;
    // The engine may make empty folders; no file of it may be written.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The slash after the folder's name keeps the exception to what lies inside it: a file in
        // "Downloads-old" would still be reported.
        const QString path = it.next();
        // Qt's own cache of compiled shaders holds no browsing data.
        if (!path.startsWith(m_folder + QLatin1Char('/')) && !path.contains(QLatin1String("/qtshadercache")))
            stored.append(path);
    }
    QVERIFY2(stored.isEmpty(), qPrintable(stored.join(QLatin1Char(' '))));
}

void TestBrowser::closingWhileBusyExitsCleanly()
{
    // The child gets a home of its own, so its download folder is separate from the one this
    // process clears.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess child;
    // Taken before the child starts, so that the rise seen below is the child's own request.
    const int hangs = m_site.requestCount(QStringLiteral("/hang"));
    QByteArray output;
    CHECKED(busywindow::start(child, home.path(), m_site.url(QString()), {.quitWhenAsked = true, .pageLoading = true}, output));
    QTRY_VERIFY_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/hang")) > hangs, 30000);
    const QString folder = QDir(home.path()).filePath(QStringLiteral("Downloads"));
    // Proves that a download is really under way; otherwise closing would have nothing to ask
    // about.
    QVERIFY(!partialFiles(folder).isEmpty());
    for (const QString &name : partialFiles(folder))
        QVERIFY2(name.startsWith(QLatin1String("download-")), qPrintable(name));

    // Closed as a user closes it: through the window manager.
    QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-F"), QStringLiteral("-c"), windowTitle}), 0);
    QVERIFY(child.waitForFinished(30000));
    // Adds what is still unread to the output start() has already taken, since the question may be
    // in either part.
    QVERIFY((output += child.readAllStandardOutput()).contains("asked: 1 download is still running. Quit anyway?\n"));
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Checked this way, not with QCOMPARE, so that a failure prints what the child wrote to
    // stderr.
    QVERIFY2(child.exitCode() == 0, errors.constData());
    // Qt WebEngine prints this warning when a profile is destroyed while one of its pages still
    // exists, so it shows a wrong order of destruction even if the exit code is 0.
    QVERIFY2(!errors.contains("Release of profile requested"), errors.constData());
    QCOMPARE(folderEntries(folder), QStringList{});
}

int main(int argc, char **argv)
{
    // Comes before everything else: a process started as the busy child must keep the home its
    // parent gave it, which TestHome would replace.
    if (const auto child = busywindow::runIfAsked(argc, argv))
        return *child;

    TestHome home;
    if (!home.isValid())
        return 1;

    // The home must be set before this, as the program takes its folders from the environment. The
    // test object comes last and so is destroyed first, while the application still exists.
    ProgramStart start(argc, argv);
    TestBrowser test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_browser.moc"
