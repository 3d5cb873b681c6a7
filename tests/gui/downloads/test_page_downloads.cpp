#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/browser/LoopbackSite.h"

#include "app/ProgramStart.h"
#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadStrip.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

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
    void userClicksAreNeverHeldBack();

private:
    void loadPage(const QString &path);
    QStringList savedFiles() const;
    DownloadManager *model() const { return Form1->wb1->downloads(); }
    QWidget *question() const;
    void answer(const char *button);

    MainWindowFixture m_window;
    LoopbackSite m_site;
    LoopbackOnly m_guard;
    QString m_folder;
};

void TestPageDownloads::initTestCase()
{
    QVERIFY(m_site.listen());
    for (const QString &page : {QStringLiteral("flood"), QStringLiteral("script-clicks"), QStringLiteral("download-link")}) {
        const QByteArray html = fixture(page + QStringLiteral(".html"));
        QVERIFY(!html.isEmpty());
        m_site.route(QLatin1Char('/') + page, {"text/html", html});
    }
    m_site.route(QStringLiteral("/file.bin"),
        {"application/octet-stream", "file", LoopbackSite::Delivery::Whole, {"Content-Disposition: attachment"}});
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
    QTest::qWait(200);
    QVERIFY(!question()->isVisible());
    QCOMPARE(savedFiles().size(), 1);
    QCOMPARE(model()->downloads().size(), 1);
    // Nothing of the refused downloads is left, the private folder neither.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        1, 30000);

    // The user's next navigation starts over: one on its own, then the
    // question, and what is allowed comes in.
    CHECKED(loadPage(page));
    QTRY_VERIFY_WITH_TIMEOUT(question()->isVisible(), 30000);
    QCOMPARE(savedFiles().size(), 2);
    QVERIFY(requested() - 2 * wanted >= 2);
    CHECKED(answer("allowButton"));
    // What was held comes in, and what the page starts after it too.
    const auto thisRound = [&] { return requested() - 2 * wanted; };
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1 + thisRound(), 30000);
    QVERIFY(!question()->isVisible());
    QCOMPARE(model()->downloads().size(), 1 + thisRound());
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

int main(int argc, char **argv)
{
    // Downloads go to a home of the test's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"})
        qunsetenv(variable);
    ProgramStart start(argc, argv);
    TestPageDownloads test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_page_downloads.moc"
