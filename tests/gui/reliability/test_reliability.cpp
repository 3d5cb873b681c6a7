#include "tests/gui/GuiTestSupport.h"

#include "desktop/DesktopShell.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The results page of the test build for these keywords as the address
// spells them, PDF chosen.
QUrl resultsFor(const QByteArray &encodedKeywords)
{
    return QUrl::fromEncoded("http://search.quillora.test/search/quilloraresult.html?cx=017394567028130547219%3Aq7ll0rap2ds"
                             "&cof=FORID%3A11&q=" + encodedKeywords + "+filetype%3Apdf");
}

} // namespace

// The window under faults and bad input: pages that never load, floods of
// searches, oversized input, a desktop without a browser launcher.
class TestReliability : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unreachableStartPageLeavesWindowWorking();
    void floodOfSearchesEndsOnTheLastQuery();
    void longKeywordsOfManyBytesNavigateOnce();
    void linkWithoutDesktopLauncherDoesNothingVisible();

private:
    MainWindowFixture m_window;
    RequestRecorder m_recorder;
};

void TestReliability::init()
{
    m_recorder.mainFrameRequests.clear();
    m_recorder.allRequests.clear();
    m_window.open({.interceptor = &m_recorder});
}

void TestReliability::cleanup()
{
    m_window.close();
    DesktopShell::setOpener({});
}

void TestReliability::unreachableStartPageLeavesWindowWorking()
{
    // The test build's search host does not resolve, so the start page fails.
    QSignalSpy finished(Form1->wb1->view(), &QWebEngineView::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(m_recorder.mainFrameRequests.value(0), QUrl(QStringLiteral("http://search.quillora.test/search/quillora.html")));

    Form1->Edit1->setText(QStringLiteral("after a failure"));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    const QUrl expected = resultsFor("after+a+failure");
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder.mainFrameRequests.contains(expected), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), expected, 20000);
}

void TestReliability::floodOfSearchesEndsOnTheLastQuery()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_recorder.mainFrameRequests.isEmpty(), 20000);
    const long before = residentKiB();
    QString last;
    for (int i = 0; i < 300; ++i) {
        last = QStringLiteral("query %1 \u00e9").arg(i);
        Form1->Edit1->setText(last);
        QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    }
    const QUrl expected = resultsFor("query+299+%C3%A9");
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), expected, 30000);
    // No search replaced before it comes back after it.
    CHECKED(settle(Form1->wb1->page()));
    QCOMPARE(Form1->wb1->view()->url(), expected);
    const long after = residentKiB();
    qInfo("resident memory: %ld KiB before, %ld KiB after 300 searches", before, after);
    // Each replaced navigation must be let go: growth stays far below what
    // keeping 300 pages would take.
    QVERIFY2(after - before < 150 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(after - before)));
}

void TestReliability::longKeywordsOfManyBytesNavigateOnce()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_recorder.mainFrameRequests.isEmpty(), 20000);
    const int before = static_cast<int>(m_recorder.mainFrameRequests.size());
    // Three UTF-8 bytes each, nine in the address: 360,000 of them.
    const QString keywords(40000, QChar(0x6587));
    Form1->Edit1->setText(keywords);
    QCOMPARE(Form1->Edit1->text(), keywords);
    const QUrl expected = resultsFor(QByteArray("%E6%96%87").repeated(40000));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder.mainFrameRequests.size() > before, 30000);
    QCOMPARE(m_recorder.mainFrameRequests.last(), expected);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), expected, 30000);
    CHECKED(settle(Form1->wb1->page()));
    QCOMPARE(m_recorder.mainFrameRequests.size(), before + 1);
}

void TestReliability::linkWithoutDesktopLauncherDoesNothingVisible()
{
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->wb1->view()->url().isEmpty(), 20000);
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    const QString text = Form1->Edit1->text();
    const QUrl page = Form1->wb1->view()->url();
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QTest::mouseClick(Form1->btn1, Qt::LeftButton);
    qputenv("PATH", savedPath);
    // Whatever the clicks set going has had its turn.
    CHECKED(settle(Form1->wb1->page()));
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->Edit1->text(), text);
    QCOMPARE(Form1->wb1->view()->url(), page);
    QVERIFY(!QApplication::activeModalWidget());
}

QUILLORA_GUI_TEST_MAIN(TestReliability)
#include "test_reliability.moc"
