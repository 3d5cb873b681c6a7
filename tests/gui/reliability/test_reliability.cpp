#include "tests/gui/GuiTestSupport.h"

#include "desktop/DesktopShell.h"
#include "search/SearchAddresses.h"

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

QUrl expectedUrl(const QString &keywords, int index)
{
    const QByteArray utf8 = keywords.toUtf8();
    const std::string address = search::resultsAddress({utf8.constData(), static_cast<std::size_t>(utf8.size())}, index);
    return QUrl(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size())));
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
    void longestMultiByteKeywordsNavigateOnce();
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
    QCOMPARE(m_recorder.mainFrameRequests.value(0), QUrl(QString::fromStdString(search::startAddress())));

    Form1->Edit1->setText(QStringLiteral("after a failure"));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    const QUrl expected = expectedUrl(QStringLiteral("after a failure"), 0);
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
    const QUrl expected = expectedUrl(last, 0);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), expected, 30000);
    QTest::qWait(500);
    QCOMPARE(Form1->wb1->view()->url(), expected);
    const long after = residentKiB();
    qInfo("resident memory: %ld KiB before, %ld KiB after 300 searches", before, after);
    // Each replaced navigation must be let go: growth stays far below what
    // keeping 300 pages would take.
    QVERIFY2(after - before < 150 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(after - before)));
}

void TestReliability::longestMultiByteKeywordsNavigateOnce()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_recorder.mainFrameRequests.isEmpty(), 20000);
    const int before = static_cast<int>(m_recorder.mainFrameRequests.size());
    const QString longest(Form1->Edit1->maxLength(), QChar(0x6587)); // three UTF-8 bytes each
    Form1->Edit1->setText(longest);
    QCOMPARE(Form1->Edit1->text().size(), Form1->Edit1->maxLength());
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    const QUrl expected = expectedUrl(longest, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder.mainFrameRequests.size() > before, 20000);
    QTest::qWait(500);
    QCOMPARE(m_recorder.mainFrameRequests.size(), before + 1);
    QCOMPARE(m_recorder.mainFrameRequests.last(), expected);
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
    QTest::qWait(200);
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->Edit1->text(), text);
    QCOMPARE(Form1->wb1->view()->url(), page);
    QVERIFY(!QApplication::activeModalWidget());
}

QUILLORA_GUI_TEST_MAIN(TestReliability)
#include "test_reliability.moc"
