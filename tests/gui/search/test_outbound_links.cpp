/*
 * Presses the two link buttons by mouse, accelerator and space bar and checks that each press
 * hands the expected address to the desktop shell once, leaving page, keywords, file type and
 * focus alone. init() installs an opener that appends addresses to m_opened and answers
 * m_shellResult, then opens the window with a recorder on its web requests. A press that made the
 * browser navigate would therefore show as an extra main frame request. cleanup() takes these
 * hooks out again, because they are global and point into the test object.
 */
#include "tests/support/Answers.h"
#include "tests/gui/search/WindowDriving.h"

#include "desktop/DesktopShell.h"
#include "links/OutboundLinks.h"
#include "search/SearchAddresses.h"

#include <QRadioButton>
#include <QSignalSpy>

namespace {

// SpaceBar works only on a button that already has the focus, so the test must focus the target
// first; the other two do not need that.
enum class Press { MouseClick, Accelerator, SpaceBar };

} // namespace

// Needed for Press to be a column type in the data table. The macro must stand at global scope,
// hence after the namespace.
Q_DECLARE_METATYPE(Press)

class TestOutboundLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkHandsItsAddressToTheShell_data();
    void linkHandsItsAddressToTheShell();
    void donationAddressKeepsItsEscapes();
    void failingShellChangesNothing();

private:
    // A snapshot compared field by field around a press. The focus pointer is compared for
    // identity only and never dereferenced.
    struct WindowState {
        QUrl page;
        QString keywords;
        int fileType = 0;
        QWidget *focus = nullptr;
    };
    WindowState windowState() const;

    MainWindowFixture m_window;
    BlockingRecorder m_recorder;
    // The addresses handed to the shell since init(), in order and byte for byte.
    QList<QByteArray> m_opened;
    // What the opener answers. The lambda reads it at each call, so a test can change it after
    // init().
    bool m_shellResult = true;
    int m_boxes = 0;
};

void TestOutboundLinks::init()
{
    m_opened.clear();
    m_shellResult = true;
    m_boxes = 0;
    TestAnswers::onProgramError([this](const QString &, const QString &) { ++m_boxes; });
    m_recorder.mainFrameRequests.clear();
    m_recorder.allRequests.clear();
    // Installed before the window opens, so that no call can reach the shell ahead of the
    // recording opener.
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return m_shellResult;
    });
    m_window.open({.interceptor = &m_recorder, .startPageDone = true});
    // The start page is request one; later counts build on this.
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
}

void TestOutboundLinks::cleanup()
{
    m_window.close();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    DesktopShell::setOpener({});
    TestAnswers::clear();
}

// The focus is asked of the application, not of Form1, so a focus that went to another window or
// to none counts as a change.
TestOutboundLinks::WindowState TestOutboundLinks::windowState() const
{
    return {Form1->wb1->view()->url(), Form1->Edit1->text(), Form1->RadioGroup1->ItemIndex(), QApplication::focusWidget()};
}

void TestOutboundLinks::linkHandsItsAddressToTheShell_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Press>("press");
    QTest::addColumn<QByteArray>("address");

    const QByteArray home = QByteArray::fromStdString(links::homeAddress());
    const QByteArray donation = QByteArray::fromStdString(links::donationAddress());
    QTest::newRow("More eBooks by mouse") << "Button2" << Press::MouseClick << home;
    QTest::newRow("More eBooks by Alt+M") << "Button2" << Press::Accelerator << home;
    QTest::newRow("More eBooks by space bar") << "Button2" << Press::SpaceBar << home;
    QTest::newRow("Buy Me A Beer by mouse") << "btn1" << Press::MouseClick << donation;
    QTest::newRow("Buy Me A Beer by Alt+B") << "btn1" << Press::Accelerator << donation;
    QTest::newRow("Buy Me A Beer by space bar") << "btn1" << Press::SpaceBar << donation;
}

void TestOutboundLinks::linkHandsItsAddressToTheShell()
{
    QFETCH(QString, button);
    QFETCH(Press, press);
    QFETCH(QByteArray, address);

    auto *target = Form1->findChild<TButton *>(button);
    QVERIFY(target);
    // A page shown, words typed and a file type chosen: the link must leave them all.
    clickOn(Form1->RadioGroup1->button(3));
    QTRY_COMPARE_WITH_TIMEOUT(Form1->RadioGroup1->ItemIndex(), 3, 10000);
    clickOn(Form1->Edit1);
    typeText(Form1, QStringLiteral("typed words"));
    pressKey(Form1, Qt::Key_Return);
    // Two requests: the start page and this search. Waiting here keeps the search from being
    // mistaken for something a link did.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.mainFrameRequests.size(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->wb1->view()->url(), m_recorder.mainFrameRequests.at(1), 30000);
    // The accelerator works from wherever the focus is; put it back in the box.
    clickOn(Form1->Edit1);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
    if (press == Press::SpaceBar) {
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 10000);
    }

    QSignalSpy clicks(target, &TButton::OnClick);
    // Pressing repeatedly shows that every press opens the address again, not just the first.
    const int repeats = 3;
    for (int i = 1; i <= repeats; ++i) {
        // The focus the press itself leaves: a mouse click takes it to the
        // button; an accelerator leaves it where it was.
        WindowState before = windowState();
        switch (press) {
        case Press::MouseClick:
            clickOn(target);
            before.focus = target;
            break;
        case Press::Accelerator:
            pressKey(Form1, button == QLatin1String("btn1") ? Qt::Key_B : Qt::Key_M, Qt::AltModifier);
            break;
        case Press::SpaceBar:
            pressKey(Form1, Qt::Key_Space);
            break;
        }
        // Both counts are running totals, so after press i each must be exactly i. The wait is for
        // the accelerator, whose click comes a moment after the key.
        QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), i, 10000);
        QCOMPARE(m_opened.size(), i);
        QCOMPARE(m_opened.last(), address);

        const WindowState after = windowState();
        QCOMPARE(after.page, before.page);
        QCOMPARE(after.keywords, before.keywords);
        QCOMPARE(after.fileType, before.fileType);
        QCOMPARE(after.focus, before.focus);
    }
    QCOMPARE(m_recorder.mainFrameRequests.size(), 2);
}

void TestOutboundLinks::donationAddressKeepsItsEscapes()
{
    // Whatever was typed or chosen, the donation page is the same, and its
    // lower-case escapes reach the shell as written.
    for (int fileType : {0, 4}) {
        clickOn(Form1->RadioGroup1->button(fileType));
        // The "&" and "=" would add parameters of their own if the keywords were ever spliced into
        // the donation address.
        Form1->Edit1->setText(QStringLiteral("item_name=x&amount=1 \u00e9"));
        clickOn(Form1->btn1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, 10000);
    QCOMPARE(m_opened.at(0), m_opened.at(1));
    const QByteArray opened = m_opened.at(0);
    QCOMPARE(opened, QByteArray::fromStdString(links::donationAddress()));
    // "%2e" and "%2d" escape characters that need no escape, so comparing raw bytes catches an
    // address that was decoded and encoded again on its way.
    QVERIFY(opened.startsWith("https://pay.quillora.test/cgi-bin/webscr?cmd=_xclick&business=donations%40corvinte%2eexample&"));
    QVERIFY(opened.endsWith("&bn=PP%2dDonationsBF&charset=UTF%2d8"));
}

void TestOutboundLinks::failingShellChangesNothing()
{
    m_shellResult = false;
    clickOn(Form1->Button2);
    clickOn(Form1->btn1);
    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, 10000);
    QCOMPARE(m_opened, QList<QByteArray>({QByteArray::fromStdString(links::homeAddress()),
                                          QByteArray::fromStdString(links::donationAddress())}));
    // Nothing of its own is shown, and the window carries on.
    QCOMPARE(m_boxes, 0);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(Form1->isActiveWindow());
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
}

QUILLORA_GUI_TEST_MAIN(TestOutboundLinks)
#include "test_outbound_links.moc"
