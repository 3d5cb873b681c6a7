#include "tests/support/Answers.h"
#include "tests/gui/GuiTestSupport.h"

#include "desktop/DesktopShell.h"
#include "search/SearchAddresses.h"

#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWindow>

#include <stdexcept>

namespace {

// Where each search control sits inside its group box, as laid out.
const QList<QPair<const char *, QRect>> searchControls = {
    {"Edit1", QRect(13, 33, 404, 21)},
    {"Button1", QRect(34, 85, 90, 26)},
    {"Button2", QRect(167, 85, 89, 26)},
    {"btn1", QRect(299, 85, 89, 26)},
    {"RadioGroup1", QRect(436, 20, 195, 104)},
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsMaximisedWithTenPixelMargin();
    void describesTheWindow();
    void formIsTheButtonFaceColour();
    void resizing_data();
    void resizing();
    void restoringReturnsToRestoredBounds();
    void tinyClientGivesPanelNoExtent_data();
    void tinyClientGivesPanelNoExtent();
    void tabOrder();
    void acceleratorsClickTheirButtons_data();
    void acceleratorsClickTheirButtons();
    void enterAndEscapeOnAButtonDoNothing();
    void exceptionFromHandlerIsReportedAndLoopGoesOn();

private:
    void showNormalWithClient(const QSize &client);
    void verifyLayout();

    MainWindowFixture m_window;
    // Filled only by the two link buttons, so its size tells how often they were really clicked.
    QList<QByteArray> m_opened;
    // Caption and text of each error report, in order of arrival.
    QList<QPair<QString, QString>> m_boxes;
};

void TestMainWindow::init()
{
    m_opened.clear();
    m_boxes.clear();
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
    // Collects the reports instead of leaving them to be answered, so a test can read them after
    // the fact.
    TestAnswers::onProgramError([this](const QString &caption, const QString &text) {
        m_boxes.append({caption, text});
    });
    m_window.open();
}

void TestMainWindow::cleanup()
{
    m_window.close();
    DesktopShell::setOpener({});
    TestAnswers::clear();
}

// Leaves the maximised state first and waits for it, because the window system applies state
// changes in its own time and could still override a size set too early.
void TestMainWindow::showNormalWithClient(const QSize &client)
{
    Form1->showNormal();
    QTRY_VERIFY(!Form1->isMaximized());
    Form1->setClientSize(client);
    QTRY_COMPARE(QSize(Form1->ClientWidth(), Form1->ClientHeight()), client);
}

// The sizing rule and the docking, checked against the client size the
// window has now.
void TestMainWindow::verifyLayout()
{
    // The margin is 10 pixels on each side. A client of 683 by 443 gives a panel of 663 by 423,
    // whose upper 153 pixels are the band, leaving 270 for the browser. The formula has no lower
    // bound at zero, so call this only with a client of at least 20 each way.
    const int w = Form1->ClientWidth() - 20;
    const int h = Form1->ClientHeight() - 20;
    // The one comparison that waits: once the outer panel has its size, everything docked inside
    // it must already be in place.
    QTRY_COMPARE(Form1->Panel4->geometry(), QRect(10, 10, w, h));
    QCOMPARE(Form1->Panel1->geometry(), QRect(0, 0, w, 153));
    // When the panel is lower than the band, the browser gets no height rather than a negative
    // one.
    QCOMPARE(Form1->Panel3->geometry(), QRect(0, 153, w, std::max(0, h - 153)));
    QCOMPARE(Form1->wb1->geometry(), QRect(0, 0, w, std::max(0, h - 153)));
    QCOMPARE(Form1->GroupBox1->geometry(), QRect(0, 0, w, 140));
    // The label fills the rest of the band: 140 + 13 = 153.
    QCOMPARE(Form1->Label2->geometry(), QRect(0, 140, w, 13));
    // These positions are fixed and do not depend on the client size, so they are the same in
    // every layout check.
    for (const auto &[name, rect] : searchControls)
        QCOMPARE(Form1->findChild<QWidget *>(name)->geometry(), rect);
}

void TestMainWindow::startsMaximisedWithTenPixelMargin()
{
    const QRect available = Form1->screen()->availableGeometry();
    QTRY_COMPARE(Form1->frameGeometry().size(), available.size());
    // Larger than the restored client of 683 by 443, so the window really did grow; the screen
    // must have room for that.
    QVERIFY(Form1->ClientWidth() > 683);
    QVERIFY(Form1->ClientHeight() > 443);
    verifyLayout();
}

void TestMainWindow::describesTheWindow()
{
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Quillora - Corvinte Software"));
    QCOMPARE(Application->Title(), QStringLiteral("Quillora"));
    // What a taskbar shows for the program is its title, not the caption.
    QCOMPARE(Form1->windowIconText(), Application->Title());
    // The installed desktop entry is named after the AppStream component id.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.corvinte.quillora"));
    // The length is given explicitly, so both trailing spaces are part of the comparison.
    QCOMPARE(Form1->Edit1->text(), QString::fromLatin1(search::placeholderText.data(), 26));
    QCOMPARE(Form1->GroupBox1->title(), QStringLiteral("Please type keywords here and click \"Go\""));
    QCOMPARE(Form1->Button1->text(), QStringLiteral("&Go"));
    // The "&" marks the accelerator letter; acceleratorsClickTheirButtons() checks that the
    // letters work.
    QCOMPARE(Form1->Button2->text(), QStringLiteral("&More eBooks..."));
    QCOMPARE(Form1->btn1->text(), QStringLiteral("&Buy Me A Beer"));
    QCOMPARE(Form1->Label2->text(), QString());
    QCOMPARE(Form1->RadioGroup1->title(), QStringLiteral("Filetype"));
    QCOMPARE(Form1->RadioGroup1->Items(),
             QStringList({"Adobe Acrobat PDF (.pdf)", "Microsoft Word (.doc)", "Microsoft Excel (.xls)",
                          "Microsoft Powerpoint (.ppt)", "Rich Text Format (.rtf)"}));
    QCOMPARE(Form1->RadioGroup1->ItemIndex(), 0);
    // A font reports the family that was asked for, so this holds even where that font is not
    // installed.
    QCOMPARE(Form1->Edit1->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(Form1->Edit1->font().pointSize(), 8);
    // No button may claim Enter for itself; enterAndEscapeOnAButtonDoNothing() tests the effect.
    for (TButton *button : {Form1->Button1, Form1->Button2, Form1->btn1}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void TestMainWindow::formIsTheButtonFaceColour()
{
    // A palette whose button face is not its window colour shows which of
    // the two the form is drawn in, in the margin around the controls.
    QPalette palette = Form1->palette();
    const QColor buttonFace(0x2a, 0x6b, 0x4e);
    palette.setColor(QPalette::Button, buttonFace);
    palette.setColor(QPalette::Window, QColor(0xe0, 0x40, 0x90));
    Form1->setPalette(palette);
    // The point (4, 4) lies inside the margin of 10, clear of the panel. It is mapped to the form
    // because the grabbed image covers the whole form, not just its client area.
    const QPoint inMargin = Form1->clientArea()->mapTo(Form1, QPoint(4, 4));
    QTRY_COMPARE(Form1->grab().toImage().pixelColor(inMargin), buttonFace);
}

// Includes sizes the content does not fit. At 300 wide the panel is 280, yet the controls keep
// their places as far out as x = 631; at 120 high the panel is 100, less than the band's 153.
void TestMainWindow::resizing_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("as laid out") << QSize(683, 443);
    QTest::newRow("wider") << QSize(1100, 443);
    QTest::newRow("taller") << QSize(683, 900);
    QTest::newRow("narrower than the controls") << QSize(300, 443);
    QTest::newRow("shorter than the band") << QSize(683, 120);
    QTest::newRow("wider and taller") << QSize(1200, 950);
}

void TestMainWindow::resizing()
{
    QFETCH(QSize, client);
    showNormalWithClient(client);
    verifyLayout();
    // The browser takes all height below the band; nothing else grows.
    QCOMPARE(Form1->Panel3->height(), std::max(0, client.height() - 20 - 153));
}

void TestMainWindow::restoringReturnsToRestoredBounds()
{
    Form1->showNormal();
    QTRY_VERIFY(!Form1->isMaximized());
    // The window opened maximised, so this is the first time its restored bounds come into use:
    // both the size and the position must have been kept from the start.
    QTRY_COMPARE(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443));
    QTRY_COMPARE(Form1->frameGeometry().topLeft(), QPoint(312, 186));
    verifyLayout();
    QCOMPARE(Form1->Panel4->size(), QSize(663, 423));

    // Maximising again must lay the window out afresh from the larger client.
    Form1->showMaximized();
    QTRY_VERIFY(Form1->isMaximized());
    verifyLayout();
}

// The panel's extent is the client less 20, but not below zero: a height of 7 gives 0, not -13.
// The row with 21 is the first height that leaves anything.
void TestMainWindow::tinyClientGivesPanelNoExtent_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("panel");
    QTest::newRow("height exactly 20") << QSize(400, 20) << QSize(380, 0);
    QTest::newRow("height below 20") << QSize(400, 7) << QSize(380, 0);
    QTest::newRow("width exactly 20") << QSize(20, 400) << QSize(0, 380);
    QTest::newRow("both below 20") << QSize(12, 15) << QSize(0, 0);
    QTest::newRow("height 21") << QSize(400, 21) << QSize(380, 1);
}

void TestMainWindow::tinyClientGivesPanelNoExtent()
{
    QFETCH(QSize, client);
    QFETCH(QSize, panel);
    showNormalWithClient(client);
    QTRY_COMPARE(Form1->Panel4->size(), panel);
    QCOMPARE(Form1->Panel4->pos(), QPoint(10, 10));
    // The band keeps its own height, clipped by the panel, so it comes back whole.
    QCOMPARE(Form1->Panel1->height(), 153);

    // Going back to the normal size shows that nothing was lost while the panel had no extent.
    showNormalWithClient(QSize(683, 443));
    verifyLayout();
}

void TestMainWindow::tabOrder()
{
    Form1->Button1->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Form1->Button1->hasFocus());
    // The file types are a single stop, entered at the selected item, which is the first one in a
    // fresh window.
    const QList<QWidget *> expected = {
        Form1->Button2, Form1->Edit1, Form1->RadioGroup1->button(0), Form1->btn1,
    };
    for (QWidget *next : expected) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    // Wrapping round, the browser area comes next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY2(focusIsInBrowser(Form1->wb1), qPrintable(QDebug::toString(QApplication::focusWidget())));

    // Backwards from Button1 must reach the browser too, which closes the circle from the other
    // side.
    Form1->Button1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Form1->Button1, Qt::Key_Backtab);
    QTRY_VERIFY(focusIsInBrowser(Form1->wb1));
}

void TestMainWindow::acceleratorsClickTheirButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Alt+G is Go") << "Button1" << int(Qt::Key_G);
    QTest::newRow("Alt+M is More eBooks") << "Button2" << int(Qt::Key_M);
    QTest::newRow("Alt+B is Buy Me A Beer") << "btn1" << int(Qt::Key_B);
}

void TestMainWindow::acceleratorsClickTheirButtons()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    // All three buttons are watched, so an accelerator that clicked the wrong one, or two at once,
    // would show.
    QList<QSignalSpy *> spies;
    for (const char *name : {"Button1", "Button2", "btn1"})
        spies.append(new QSignalSpy(Form1->findChild<TButton *>(name), &TButton::OnClick));
    // Starts from a control that is none of the buttons, since an accelerator must work without
    // its button having the focus.
    Form1->RadioGroup1->button(2)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Form1->RadioGroup1->button(2)->hasFocus());

    // Through the window, as the platform delivers keys, so shortcuts apply.
    QTest::keyClick(Form1->windowHandle(), Qt::Key(key), Qt::AltModifier);

    // The names must be in the same order as in the loop that made the spies, because this index
    // is used on both.
    const int target = QStringList({"Button1", "Button2", "btn1"}).indexOf(button);
    // An accelerator animates the press, so the click comes a moment later.
    QTRY_COMPARE(spies.at(target)->count(), 1);
    for (int i = 0; i < spies.size(); ++i)
        QCOMPARE(spies.at(i)->count(), i == target ? 1 : 0);
    // The signal's argument is the button that was clicked.
    QCOMPARE(spies.at(target)->at(0).at(0).value<QObject *>(), Form1->findChild<QObject *>(button));
    qDeleteAll(spies);
}

void TestMainWindow::enterAndEscapeOnAButtonDoNothing()
{
    for (TButton *button : {Form1->Button1, Form1->Button2, Form1->btn1}) {
        QSignalSpy clicks(button, &TButton::OnClick);
        // Repeated for each button, because the space bar press of the previous round may have
        // moved the focus.
        button->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Escape);
        // No wait is needed, as the keys are sent straight to the button and handled before
        // keyClick() returns.
        QCOMPARE(clicks.count(), 0);
        QVERIFY(Form1->isVisible());
        // The space bar does click, which proves that the button was receiving keys and the zero
        // above means something.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
    }
    QCOMPARE(m_opened.size(), 2); // the two link buttons, once each by the space bar
}

void TestMainWindow::exceptionFromHandlerIsReportedAndLoopGoesOn()
{
    int runs = 0;
    // An additional handler that throws on every click, with a text without a final full stop
    // first and one that has it afterwards.
    const auto connection = connect(Form1->Button1, &TButton::OnClick, this, [&runs](QObject *) {
        ++runs;
        if (runs == 1)
            throw std::runtime_error("The handler failed");
        throw std::runtime_error("Already a sentence.");
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).first, QStringLiteral("Quillora"));
    // The report adds the missing full stop; a text that already ends in one, as in the second
    // run, is left as it is.
    QCOMPARE(m_boxes.at(0).second, QStringLiteral("The handler failed."));

    // The loop carries on: the window still takes input.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(runs, 2);
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(1).second, QStringLiteral("Already a sentence."));
    QVERIFY(Form1->isVisible());
    // A button without the throwing handler must still work normally after two failures.
    QSignalSpy clicks(Form1->Button2, &TButton::OnClick);
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // The lambda refers to the local variable runs, so it must not stay connected after this
    // function ends.
    disconnect(connection);
}

QUILLORA_GUI_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
