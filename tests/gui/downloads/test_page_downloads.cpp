#include "tests/support/Answers.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/support/BusyWindow.h"
#include "tests/support/LoopbackSite.h"
#include "tests/support/Processes.h"

#include "app/ProgramStart.h"
#include "browser/Browser.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "browser/page/PageDialog.h"
#include "downloads/view/DownloadStrip.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>

#include <csignal>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fixture(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("../../fixtures/downloads/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What a page may download on its own in the program's window, and what it
// must ask for.
class TestPageDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageStartsOneDownloadThenAsks_data();
    void pageStartsOneDownloadThenAsks();
    void allowedDownloadsArriveWhole_data();
    void allowedDownloadsArriveWhole();
    void userClicksAreNeverHeldBack();
    void keysThatOnlyScrollStartNothing();
    void replacedPageStillFollowsTheUser();
    void whatTheEngineLeftGoesWithThePrivateFolder_data();
    void whatTheEngineLeftGoesWithThePrivateFolder();
    void closingWhileDownloadsAreHeldLeavesNothing_data();
    void closingWhileDownloadsAreHeldLeavesNothing();
    void closingAsksOnlyWhileDownloadsRun_data();
    void closingAsksOnlyWhileDownloadsRun();
    void signalsEndTheProgramAsClosingDoes_data();
    void signalsEndTheProgramAsClosingDoes();

private:
    void loadPage(const QString &path);
    QStringList savedFiles() const;
    // What the engine wrote in the private folder, if there is one.
    QStringList privateFiles() const;
    // The requests of /file.bin so far, with their queries, in order.
    QStringList fileRequests() const;
    DownloadManager *model() const { return Form1->wb1->downloads(); }
    QWidget *question() const;
    void answer(const char *button);
    void leaveAPageThatKeepsAsking();

    MainWindowFixture m_window;
    LoopbackSite m_site;
    LoopbackOnly m_guard;
    QString m_folder;
};

void TestPageDownloads::initTestCase()
{
    QVERIFY(m_site.listen());
    for (const QString &page : {QStringLiteral("flood"), QStringLiteral("script-clicks"), QStringLiteral("download-link"),
             QStringLiteral("four-downloads")}) {
        const QByteArray html = fixture(page + QStringLiteral(".html"));
        QVERIFY(!html.isEmpty());
        m_site.route(QLatin1Char('/') + page, {"text/html", html});
    }
    // Each address its own bytes, so that each download is a file of its own.
    LoopbackSite::Response file{"application/octet-stream", "file", LoopbackSite::Delivery::Whole, {"Content-Disposition: attachment"}};
    file.queryInBody = true;
    m_site.route(QStringLiteral("/file.bin"), file);
    m_site.route(QStringLiteral("/trickle.bin"), {"application/octet-stream", {}, LoopbackSite::Delivery::Trickle});
    // Frames that each start a download that never ends.
    m_site.route(QStringLiteral("/trickle-flood"),
        {"text/html", "<!doctype html><body><script>for (let i = 1; i <= 4; ++i) {"
                      " const f = document.createElement('iframe'); f.style.display = 'none';"
                      " f.src = '/trickle.bin?frame=' + i; document.body.appendChild(f); }</script></body>"});
    m_site.route(QStringLiteral("/hang"), {"text/html", {}, LoopbackSite::Delivery::Hang});
    {
        QFile asking(QFINDTESTDATA(QStringLiteral("../../fixtures/pages/dialog-loop.html")));
        QVERIFY(asking.open(QIODevice::ReadOnly));
        m_site.route(QStringLiteral("/dialog-loop"), {"text/html", asking.readAll()});
    }
    m_site.route(QStringLiteral("/landing"), {"text/html", "<!doctype html><title>Landing</title><p>Landed</p>"});
    {
        QFile keys(QFINDTESTDATA(QStringLiteral("../../fixtures/pages/keydown-downloads.html")));
        QVERIFY(keys.open(QIODevice::ReadOnly));
        m_site.route(QStringLiteral("/keydown-downloads"), {"text/html", keys.readAll()});
    }
    m_site.route(QStringLiteral("/docs/evil.zip"), {"application/zip", "PK\x05\x06" + QByteArray(18, '\0')});
    // The flood, with a link across the page to the flood again.
    m_site.route(QStringLiteral("/flood-then-link"),
        {"text/html", fixture(QStringLiteral("flood.html"))
                          .replace("<p>Nothing to see here.</p>",
                              "<a href=\"/flood\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;"
                              "display:block;background:#cde\">again</a>")});
    m_folder = DownloadManager::downloadFolder();
    QVERIFY(m_folder.startsWith(QDir::homePath()));
}

void TestPageDownloads::init()
{
    QDir(m_folder).removeRecursively();
    m_window.open({&m_guard});
}

void TestPageDownloads::cleanup()
{
    TestAnswers::clear();
    m_window.close();
    QDir(m_folder).removeRecursively();
}

void TestPageDownloads::loadPage(const QString &path)
{
    const QUrl url = m_site.url(path);
    QSignalSpy loads(Form1->wb1->view(), &QWebEngineView::loadFinished);
    Form1->wb1->Navigate(url.toString());
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty() && Form1->wb1->view()->url() == url, 30000);
    // A click finds what it is aimed at once the page has been drawn.
    QTRY_VERIFY_WITH_TIMEOUT(Form1->wb1->view()->focusProxy(), 30000);
    Form1->wb1->page()->runJavaScript(QStringLiteral(
        "requestAnimationFrame(() => requestAnimationFrame(() => { window.quilloraPainted = true; }));"));
    // Answers may come after this returns, so they write to shared state.
    const auto painted = std::make_shared<bool>(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            Form1->wb1->page()->runJavaScript(QStringLiteral("window.quilloraPainted === true"),
                [painted](const QVariant &result) { *painted = *painted || result.toBool(); });
            return *painted;
        }(),
        30000);
}

QStringList TestPageDownloads::savedFiles() const
{
    QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return files;
}

QStringList TestPageDownloads::privateFiles() const
{
    QStringList files;
    for (const QString &folder : QDir(m_folder).entryList({QStringLiteral(".quillora-*")}, QDir::Dirs | QDir::Hidden))
        files += QDir(QDir(m_folder).filePath(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return files;
}

QStringList TestPageDownloads::fileRequests() const
{
    return m_site.requests().filter(QRegularExpression(QStringLiteral("^/file\\.bin(\\?|$)")));
}

QWidget *TestPageDownloads::question() const
{
    DownloadStrip *strip = Form1->wb1->downloadStrip();
    return strip ? strip->findChild<QWidget *>(QStringLiteral("downloadQuestion")) : nullptr;
}

void TestPageDownloads::answer(const char *button)
{
    auto *pressed = question()->findChild<QPushButton *>(QLatin1String(button));
    QVERIFY(pressed && pressed->isVisible());
    clickOn(pressed);
    QTRY_VERIFY(!question()->isVisible());
}

void TestPageDownloads::pageStartsOneDownloadThenAsks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("wanted");

    QTest::newRow("hidden frames every 20 ms") << "/flood" << 8;
    QTest::newRow("script clicks on download links") << "/script-clicks" << 4;
}

void TestPageDownloads::pageStartsOneDownloadThenAsks()
{
    QFETCH(QString, page);
    QFETCH(int, wanted);
    const int before = m_site.requestCount(QStringLiteral("/file.bin"));
    const auto requested = [&] { return m_site.requestCount(QStringLiteral("/file.bin")) - before; };
    QSignalSpy offered(Form1->wb1->page()->profile(), &QWebEngineProfile::downloadRequested);

    // The page's first download goes ahead; the rest wait for an answer.
    CHECKED(loadPage(page));
    QTRY_COMPARE_WITH_TIMEOUT(requested(), wanted, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 30000);
    QCOMPARE(question()->findChild<QLabel *>(QStringLiteral("questionText"))->text(),
        QStringLiteral("This page wants to download more files:"));
    QCOMPARE(model()->downloads().size(), 1);
    QVERIFY(Form1->wb1->downloadStrip()->isVisible());

    // Blocked: nothing more, and a page reloading itself does not ask again.
    CHECKED(answer("blockButton"));
    Form1->wb1->page()->runJavaScript(QStringLiteral("location.reload()"));
    QTRY_COMPARE_WITH_TIMEOUT(requested(), 2 * wanted, 30000);
    // On a busy machine the engine may hand over the reloaded page's last
    // downloads late; one that came after the next navigation would be
    // taken for the new page's own.
    QTRY_COMPARE_WITH_TIMEOUT(int(offered.size()), 2 * wanted, 30000);
    CHECKED(settle(Form1->wb1->page()));
    QVERIFY(!question()->isVisible());
    QCOMPARE(savedFiles().size(), 1);
    QCOMPARE(model()->downloads().size(), 1);
    // Nothing of the refused downloads is left, the private folder neither.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        1, 30000);

    // The user's next navigation starts over: one on its own, then the
    // question, and what is allowed comes in.
    const QStringList saved = savedFiles();
    const qsizetype earlier = fileRequests().size();
    CHECKED(loadPage(page));
    QTRY_VERIFY_WITH_TIMEOUT(question()->isVisible(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 2, 30000);
    QVERIFY(requested() - 2 * wanted >= 2);
    CHECKED(answer("allowButton"));
    // What was held comes in, and what the page starts after the answer
    // too; each file whole, its own bytes.
    const auto addresses = [&] {
        QStringList asked = fileRequests().mid(earlier);
        asked.removeDuplicates();
        return asked;
    };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1 + addresses().size(), 30000);
    CHECKED(settle(Form1->wb1->page()));
    QCOMPARE(savedFiles().size(), 1 + addresses().size());
    QVERIFY(!question()->isVisible());
    QCOMPARE(model()->downloads().size(), 1 + addresses().size());
    QStringList expected;
    for (const QString &address : addresses())
        expected.append(QStringLiteral("file") + address.section(QLatin1Char('?'), 1));
    QStringList arrived;
    for (const QString &name : savedFiles()) {
        if (!saved.contains(name))
            arrived.append(QString::fromUtf8(contentsOf(QDir(m_folder).filePath(name))));
    }
    expected.sort();
    arrived.sort();
    QCOMPARE(arrived, expected);
}

void TestPageDownloads::allowedDownloadsArriveWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("leave");

    QTest::newRow("hidden frames") << "frames" << false;
    QTest::newRow("hidden frames, the user going on at once") << "frames" << true;
    QTest::newRow("forms posted into hidden frames") << "forms" << false;
    QTest::newRow("blob: links") << "blobs" << false;
    QTest::newRow("data: links") << "data" << false;
}

// Nothing the user allows is lost: what waited for the answer, written and
// paused in the private folder, is saved whole, asked of no site again.
void TestPageDownloads::allowedDownloadsArriveWhole()
{
    QFETCH(QString, kind);
    QFETCH(bool, leave);
    const qsizetype earlier = fileRequests().size();
    QSignalSpy offered(Form1->wb1->page()->profile(), &QWebEngineProfile::downloadRequested);
    CHECKED(loadPage(QStringLiteral("/four-downloads?kind=") + kind));
    QTRY_COMPARE_WITH_TIMEOUT(int(offered.size()), 4, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(privateFiles().size(), 3, 30000);
    QCOMPARE(model()->downloads().size(), 1);

    CHECKED(answer("allowButton"));
    if (leave)
        Form1->wb1->Navigate(m_site.url(QStringLiteral("/landing")).toString());
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 4, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(model()->downloads().cbegin(), model()->downloads().cend(),
                                 [](const Download *download) { return download->state() == Download::State::Completed; }),
        30000);
    CHECKED(settle(Form1->wb1->page()));
    QCOMPARE(model()->downloads().size(), 4);
    QVERIFY(!question()->isVisible());
    QStringList arrived;
    for (const QString &name : savedFiles())
        arrived.append(QString::fromUtf8(contentsOf(QDir(m_folder).filePath(name))));
    arrived.sort();
    const QString body = kind == QLatin1String("frames") ? QStringLiteral("fileframe=%1")
        : kind == QLatin1String("forms")                 ? QStringLiteral("filepost=%1")
        : kind == QLatin1String("blobs")                 ? QStringLiteral("blob %1")
                                                         : QStringLiteral("data %1");
    QCOMPARE(arrived, (QStringList{body.arg(1), body.arg(2), body.arg(3), body.arg(4)}));
    const bool network = kind == QLatin1String("frames") || kind == QLatin1String("forms");
    QCOMPARE(int(fileRequests().size() - earlier), network ? 4 : 0);
    for (const Download *download : model()->downloads())
        QVERIFY(!download->isUserStarted());
    QTRY_COMPARE_WITH_TIMEOUT(privateFiles(), QStringList{}, 30000);
}

void TestPageDownloads::userClicksAreNeverHeldBack()
{
    CHECKED(loadPage(QStringLiteral("/download-link")));
    for (int clicks = 1; clicks <= 3; ++clicks) {
        clickOn(Form1->wb1->view(), {40, 40});
        QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), clicks, 30000);
        QVERIFY(!question() || !question()->isVisible());
    }
    QCOMPARE(savedFiles(), (QStringList{"file (1).bin", "file (2).bin", "file.bin"}));
}

// Page Down only scrolls: a page that downloads on every key it sees gets
// one download of its own, then the question.
void TestPageDownloads::keysThatOnlyScrollStartNothing()
{
    CHECKED(loadPage(QStringLiteral("/keydown-downloads?file=evil.zip")));
    CHECKED(waitForPageFocus(Form1->wb1->view()));
    QSignalSpy offered(Form1->wb1->page()->profile(), &QWebEngineProfile::downloadRequested);
    for (int keys = 1; keys <= 6; ++keys)
        QTest::keyClick(Form1->windowHandle(), Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/docs/evil.zip")), 6, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(int(offered.size()), 6, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 30000);
    QCOMPARE(question()->findChild<QLabel *>(QStringLiteral("questionText"))->text(),
        QStringLiteral("This page wants to download more files:"));
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles(), QStringList{"evil.zip"}, 30000);
    QCOMPARE(model()->downloads().size(), 1);
    QVERIFY(!model()->downloads().first()->isUserStarted());
}

// A page that goes on asking after the user left it is replaced by a page of
// its own; the user's navigations must still reach the downloads through it.
void TestPageDownloads::leaveAPageThatKeepsAsking()
{
    const QPointer<QWebEnginePage> asking = Form1->wb1->page();
    const QUrl landing = m_site.url(QStringLiteral("/landing"));
    // The engine waits inside the page for each answer, so the user's search
    // comes from within that wait.
    bool searched = false;
    TestAnswers::onPageQuestion([&](QWidget *) {
        if (std::exchange(searched, true))
            return;
        QTimer::singleShot(0, Form1, [landing] { Form1->wb1->Navigate(landing.toString()); });
    });
    Form1->wb1->Navigate(m_site.url(QStringLiteral("/dialog-loop")).toString());
    QTRY_VERIFY_WITH_TIMEOUT(searched && !asking, 30000);
    TestAnswers::onPageQuestion({});
    QVERIFY(Form1->wb1->page() != asking);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), landing, 30000);
}

void TestPageDownloads::replacedPageStillFollowsTheUser()
{
    CHECKED(leaveAPageThatKeepsAsking());
    const int before = m_site.requestCount(QStringLiteral("/file.bin"));
    QSignalSpy offered(Form1->wb1->page()->profile(), &QWebEngineProfile::downloadRequested);
    CHECKED(loadPage(QStringLiteral("/flood-then-link")));
    QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount(QStringLiteral("/file.bin")) - before, 8, 30000);
    // All of them, so that none comes late and is taken for the click's.
    QTRY_COMPARE_WITH_TIMEOUT(int(offered.size()), 8, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 30000);
    CHECKED(answer("blockButton"));
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 30000);

    // The user clicks the link: the block was this page's alone, and the
    // next page may again start one download of its own before it is asked.
    clickOn(Form1->wb1->view(), {40, 40});
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), m_site.url(QStringLiteral("/flood")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(question()->isVisible(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 2, 30000);
}

void TestPageDownloads::whatTheEngineLeftGoesWithThePrivateFolder_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("the page's downloads blocked") << false;
    QTest::newRow("the window closed") << true;
}

// The engine removes what it wrote for a cancelled download in its own time,
// on a busy machine long after the download ended. Nothing of it may stay.
void TestPageDownloads::whatTheEngineLeftGoesWithThePrivateFolder()
{
    QFETCH(bool, closeWindow);
    TestAnswers::onQuitQuestion([](const QString &) { return true; });
    CHECKED(loadPage(QStringLiteral("/flood")));
    QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles(), QStringList{"file.bin"}, 30000);
    const QStringList privateFolders = QDir(m_folder).entryList({QStringLiteral(".quillora-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(privateFolders.size(), 1);
    const QString privateFolder = QDir(m_folder).filePath(privateFolders.first());
    {
        QFile late(QDir(privateFolder).filePath(QStringLiteral("download-999.download")));
        QVERIFY(late.open(QIODevice::WriteOnly));
        late.write("what the engine has not removed yet");
    }
    if (closeWindow) {
        m_window.close();
    } else {
        // What the held downloads wrote so far.
        QStringList held = QDir(privateFolder).entryList({QStringLiteral("download-*")}, QDir::Files | QDir::Hidden);
        held.removeAll(QStringLiteral("download-999.download"));
        QVERIFY(!held.isEmpty());
        CHECKED(answer("blockButton"));
        // The engine may still finish a file it was told to drop, once the
        // program has removed what there was, and keeps it: that goes too.
        QTRY_VERIFY(!QFileInfo::exists(QDir(privateFolder).filePath(held.first())));
        {
            QFile finished(QDir(privateFolder).filePath(held.first()));
            QVERIFY(finished.open(QIODevice::WriteOnly));
            finished.write("file");
        }
        // Nothing of the program's own is left, and the folder goes once
        // the engine has removed the rest, however long after.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(privateFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"download-999.download"}, 30000);
        QVERIFY(QFile::remove(QDir(privateFolder).filePath(QStringLiteral("download-999.download"))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{"file.bin"},
        30000);
    if (closeWindow)
        return;
    // The engine makes the folder it was given again, for a download that
    // was cancelled before it began: that goes too.
    QVERIFY(QDir(m_folder).mkdir(privateFolders.first()));
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{"file.bin"},
        30000);
}

void TestPageDownloads::closingWhileDownloadsAreHeldLeavesNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<QStringList>("kept");

    // Small files are complete while they wait; endless ones are paused.
    QTest::newRow("complete ones held, deleted") << "/flood" << false << QStringList{"file.bin"};
    QTest::newRow("paused ones held, deleted") << "/trickle-flood" << false << QStringList{};
    QTest::newRow("paused ones held, closed, then deleted") << "/trickle-flood" << true << QStringList{};
}

void TestPageDownloads::closingWhileDownloadsAreHeldLeavesNothing()
{
    QFETCH(QString, page);
    QFETCH(bool, closeFirst);
    QFETCH(QStringList, kept);
    TestAnswers::onQuitQuestion([](const QString &) { return true; });
    CHECKED(loadPage(page));
    QTRY_VERIFY_WITH_TIMEOUT(question() && question()->isVisible(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(model()->downloads().size() == 1 && model()->downloads().first()->receivedBytes() > 0, 30000);
    // The page's one download of its own is saved before the window closes,
    // however slowly the engine writes it.
    if (!kept.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(savedFiles(), kept, 30000);
    if (closeFirst) {
        Form1->close();
        QTRY_VERIFY(!Form1->isVisible());
    }
    m_window.close();
    // Only a saved file stays; what the engine wrote goes too, in its own time.
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), kept, 30000);
    // What was still queued for the window's downloads finds nothing gone
    // wrong: the downloads let go later, and the engine's last reports.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void TestPageDownloads::closingAsksOnlyWhileDownloadsRun_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<QString>("asked");

    const QString one = QStringLiteral("1 download is still running. Quit anyway?");
    QTest::newRow("one running, Cancel") << QStringList{"/trickle.bin"} << false << one;
    QTest::newRow("one running, Quit") << QStringList{"/trickle.bin"} << true << one;
    QTest::newRow("two running, Cancel") << QStringList{"/trickle.bin", "/trickle.bin?2"} << false
                                         << "2 downloads are still running. Quit anyway?";
    QTest::newRow("finished only") << QStringList{"/file.bin"} << false << "";
    QTest::newRow("page still loading") << QStringList{"/hang"} << false << "";
}

void TestPageDownloads::closingAsksOnlyWhileDownloadsRun()
{
    QFETCH(QStringList, paths);
    QFETCH(bool, quit);
    QFETCH(QString, asked);
    QStringList questions;
    TestAnswers::onQuitQuestion([&](const QString &question) {
        questions.append(question);
        return quit;
    });
    for (const QString &path : paths) {
        const QString route = path.section(QLatin1Char('?'), 0, 0);
        const int requests = m_site.requestCount(route);
        const qsizetype downloads = model()->downloads().size();
        Form1->wb1->Navigate(m_site.url(path).toString());
        // One navigation at a time becomes a download.
        if (route.endsWith(QLatin1String(".bin")))
            QTRY_COMPARE_WITH_TIMEOUT(model()->downloads().size(), downloads + 1, 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_site.requestCount(route) > requests, 30000);
    }
    if (paths.first() == QLatin1String("/file.bin"))
        QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, 30000);
    if (!asked.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(model()->runningCount(), int(paths.size()), 30000);

    Form1->close();
    QCOMPARE(questions, asked.isEmpty() ? QStringList{} : QStringList{asked});
    const bool closes = asked.isEmpty() || quit;
    QTRY_COMPARE(Form1->isVisible(), !closes);
    if (!closes)
        QCOMPARE(model()->runningCount(), int(paths.size()));
}

void TestPageDownloads::signalsEndTheProgramAsClosingDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestPageDownloads::signalsEndTheProgramAsClosingDoes()
{
    QFETCH(int, signal);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess child;
    QByteArray output;
    CHECKED(busywindow::start(child, home.path(), m_site.url(QString()), {.quitWhenAsked = false}, output));
    const QString folder = QDir(home.path()).filePath(QStringLiteral("Downloads"));
    QVERIFY(!QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // The engine's helper processes, to see them go.
    const QStringList helpers = childProcesses(child.processId());
    QVERIFY(!helpers.isEmpty());

    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(30000));
    output += child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, errors.constData());
    QVERIFY2(!output.contains("asked"), output.constData());
    // The running download was cancelled and its partial file removed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    for (const QString &helper : helpers)
        QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/") + helper), qPrintable(helper), 30000);
}

int main(int argc, char **argv)
{
    if (const auto child = busywindow::runIfAsked(argc, argv))
        return *child;

    TestHome home;
    if (!home.isValid())
        return 1;
    ProgramStart start(argc, argv);
    // Tests close the window and open the next.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestPageDownloads test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_page_downloads.moc"
