/*
 * Opens the application's main window on the desktop and checks its sizes, texts, colours,
 * keyboard handling and error reports from the outside. Each test starts with a freshly opened
 * window, while the hooks for opened addresses and error boxes write into lists on the test object
 * instead of reaching the desktop. The sizing tests first bring the window to a known size, then
 * hold it against a docking check computed from its present client size. The checks for the
 * smallest window also walk up the widget tree to find anything cut off, and measure a page served
 * from the local site, so that page must be showing before they run.
 */
#include "tests/support/Answers.h"
#include "tests/gui/DesktopPointer.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/LoopbackSite.h"

#include "desktop/DesktopShell.h"
#include "search/SearchAddresses.h"
#include "skin/CaptionBar.h"
#include "skin/CaptionButton.h"

#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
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

// Three lines of text in the page's own font, to measure lines by.
const QByteArray linesPage = "<!doctype html><html><head><title>Lines</title></head><body>"
                             "<p id=\"three\">First line<br>Second line<br>Third line</p></body></html>";

// How a size is asked of the window.
enum class Asked { ByTheProgram, ClientByTheProgram, OfTheWindowManager, ByDraggingTheCorner };

// Where `rect` of `widget` is clipped on its way up to its window: empty
// when it is whole, else the first ancestor that cuts it off.
QString clippedBy(const QWidget *widget, const QRect &rect)
{
    // Qt counts a widget as visible only when its ancestors are shown too, so a hidden parent is
    // reported here under the child's name.
    if (!widget->isVisible())
        return widget->objectName() + QStringLiteral(" is not visible");
    QRect inParent = rect;
    // Each step moves the rectangle into the parent's coordinates: one at (13, 33) in a widget
    // placed at (10, 10) becomes (23, 43). The walk ends at the window, whose own position is
    // relative to the screen and must not be added. Siblings lying on top are not looked at.
    for (const QWidget *w = widget; !w->isWindow(); w = w->parentWidget()) {
        inParent.translate(w->pos());
        const QWidget *parent = w->parentWidget();
        if (!parent->rect().contains(inParent))
            return QStringLiteral("%1 cut by %2 (%3 not inside %4)")
                .arg(widget->objectName(), parent->objectName(), QDebug::toString(inParent),
                     QDebug::toString(parent->rect()));
    }
    // An empty string means whole; verifyEverythingWhole tests for just that.
    return {};
}

} // namespace

// Lets the enum travel through a test data column as a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Asked)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around each data row as well as each plain test, so no row
    // inherits the window size left by the one before.
    void init();
    void cleanup();

    void startsMaximisedWithTenPixelMargin();
    void describesTheWindow();
    void formIsTheButtonFaceColour();
    // Qt Test pairs a test with its rows by name alone: the slot with the _data suffix must be
    // renamed along with its test.
    void resizing_data();
    void resizing();
    void restoringReturnsToRestoredBounds();
    void smallestWindowKeepsEverythingWhole_data();
    void smallestWindowKeepsEverythingWhole();
    void smallestFollowsTheCaption();
    void tabOrder();
    void acceleratorsClickTheirButtons_data();
    void acceleratorsClickTheirButtons();
    void enterAndEscapeOnAButtonDoNothing();
    void exceptionFromHandlerIsReportedAndLoopGoesOn();

private:
    void showNormalWithClient(const QSize &client);
    QSize smallestClient() const;
    // The comparison macros return only from the function they stand in. A failure inside a helper
    // marks the test as failed, but the caller goes on unless it checks.
    void verifyLayout();
    void verifyEverythingWhole();

    MainWindowFixture m_window;
    // Set up once in initTestCase and shared by all tests, unlike the window, which is opened anew
    // for each.
    LoopbackSite m_site;
    // Addresses the program asked the desktop to open since the last init, in order.
    QList<QByteArray> m_opened;
    // Caption and text of each program error reported since the last init.
    QList<QPair<QString, QString>> m_boxes;
};

void TestMainWindow::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
    // without its page.
    QVERIFY(m_site.listen());
    m_site.route(QStringLiteral("/lines"), {"text/html", linesPage});
}

void TestMainWindow::init()
{
    // One test object serves the whole run, so what the previous test recorded has to be dropped
    // here.
    m_opened.clear();
    m_boxes.clear();
    // The address is only noted, and true is returned as if it had been opened.
    DesktopShell::setOpener([this](const QByteArray &address) {
        m_opened.append(address);
        return true;
    });
    TestAnswers::onProgramError([this](const QString &caption, const QString &text) {
        m_boxes.append({caption, text});
    });
    // Comes last so that whatever the window does while opening already meets both hooks.
    m_window.open();
}

void TestMainWindow::cleanup()
{
    // The window closes while the hooks are still in place; only then are they taken away, since
    // both capture this object.
    m_window.close();
    DesktopShell::setOpener({});
    TestAnswers::clear();
}

// Asked for less than the smallest, the window keeps the smallest.
void TestMainWindow::showNormalWithClient(const QSize &client)
{
    // The window starts maximised, and the window manager restores it in its own time. The client
    // size is set only after that has happened, so the two changes do not cross.
    Form1->showNormal();
    QTRY_VERIFY(!Form1->isMaximized());
    Form1->setClientSize(client);
    // The larger value is taken for width and height separately: asked for 300 x 443 with a
    // smallest of, say, 500 x 200, the window should come to 500 x 443.
    QTRY_COMPARE(QSize(Form1->ClientWidth(), Form1->ClientHeight()), client.expandedTo(smallestClient()));
}

QSize TestMainWindow::smallestClient() const
{
    // The window's minimum size includes its frame, so the frame margins come off to compare it
    // with client sizes. smallestWindowKeepsEverythingWhole goes the other way with grownBy.
    const QMargins frame = Form1->frameMargins();
    return Form1->minimumSize().shrunkBy(frame);
}

// The sizing rule and the docking, checked against the client size the
// window has now.
void TestMainWindow::verifyLayout()
{
    // Ten pixels of margin on either side: a client of 683 x 443 leaves 663 x 423 for Panel4.
    const int w = Form1->ClientWidth() - 20;
    const int h = Form1->ClientHeight() - 20;
    // Only this comparison waits, for the layout to follow the window; the rest are read once the
    // outer panel has its size.
    QTRY_COMPARE(Form1->Panel4->geometry(), QRect(10, 10, w, h));
    QCOMPARE(Form1->Panel1->geometry(), QRect(0, 0, w, 153));
    // The browser panel starts where the 153 pixel band ends. With h at 423 it is 270 high, and
    // with less than 153 it is expected to be 0 rather than negative.
    QCOMPARE(Form1->Panel3->geometry(), QRect(0, 153, w, std::max(0, h - 153)));
    QCOMPARE(Form1->wb1->geometry(), QRect(0, 0, w, std::max(0, h - 153)));
    QCOMPARE(Form1->GroupBox1->geometry(), QRect(0, 0, w, 140));
    // The label fills the last 13 pixels of the band, 140 + 13 = 153.
    QCOMPARE(Form1->Label2->geometry(), QRect(0, 140, w, 13));
    // These rectangles do not depend on w or h: the search controls keep their places at every
    // window size.
    for (const auto &[name, rect] : searchControls)
        QCOMPARE(Form1->findChild<QWidget *>(name)->geometry(), rect);
}

void TestMainWindow::startsMaximisedWithTenPixelMargin()
{
    const QRect available = Form1->screen()->availableGeometry();
    QTRY_COMPARE(Form1->frameGeometry().size(), available.size());
    // 683 x 443 is the restored client size, so exceeding it in both directions tells a maximised
    // window from a restored one. The test therefore needs a screen with room for more than that.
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
    // The length is given outright, so exactly the first 26 characters are compared, whatever
    // follows them in the constant.
    QCOMPARE(Form1->Edit1->text(), QString::fromLatin1(search::placeholderText.data(), 26));
    QCOMPARE(Form1->GroupBox1->title(), QStringLiteral("Please type keywords here and click \"Go\""));
    // The letter after each ampersand is the Alt accelerator that acceleratorsClickTheirButtons
    // presses; changing a caption here can move the key there.
    QCOMPARE(Form1->Button1->text(), QStringLiteral("&Go"));
    QCOMPARE(Form1->Button2->text(), QStringLiteral("&More eBooks..."));
    QCOMPARE(Form1->btn1->text(), QStringLiteral("&Buy Me A Beer"));
    QCOMPARE(Form1->Label2->text(), QString());
    QCOMPARE(Form1->RadioGroup1->title(), QStringLiteral("Filetype"));
    QCOMPARE(Form1->RadioGroup1->Items(),
             QStringList({"Adobe Acrobat PDF (.pdf)", "Microsoft Word (.doc)", "Microsoft Excel (.xls)",
                          "Microsoft Powerpoint (.ppt)", "Rich Text Format (.rtf)"}));
    QCOMPARE(Form1->RadioGroup1->ItemIndex(), 0);
    // QFont gives back the family that was asked for, so this holds even where that font is not
    // installed and another is drawn.
    QCOMPARE(Form1->Edit1->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(Form1->Edit1->font().pointSize(), 8);
    for (TButton *button : {Form1->Button1, Form1->Button2, Form1->btn1}) {
        // A default or auto-default button can be clicked by Enter in a dialog;
        // enterAndEscapeOnAButtonDoNothing checks the same rule by pressing the keys.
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
    // The point (4, 4) lies inside the ten pixel margin, where no control covers the form. It is
    // mapped to the window because grab draws the whole window, caption included.
    const QPoint inMargin = Form1->clientArea()->mapTo(Form1, QPoint(4, 4));
    QTRY_COMPARE(Form1->grab().toImage().pixelColor(inMargin), buttonFace);
}

void TestMainWindow::resizing_data()
{
    QTest::addColumn<QSize>("client");
    // The client size the window has when restored, so this row asks for no change from it.
    QTest::newRow("as laid out") << QSize(683, 443);
    QTest::newRow("wider") << QSize(1100, 443);
    QTest::newRow("taller") << QSize(683, 900);
    QTest::newRow("narrower than the controls: held at the smallest") << QSize(300, 443);
    // The band and the two margins alone need 153 + 20 = 173 pixels, more than the 120 asked for.
    QTest::newRow("shorter than the band: held at the smallest") << QSize(683, 120);
    QTest::newRow("wider and taller") << QSize(1200, 950);
}

void TestMainWindow::resizing()
{
    QFETCH(QSize, client);
    showNormalWithClient(client);
    verifyLayout();
    // The browser takes all height below the band; nothing else grows.
    QCOMPARE(Form1->Panel3->height(), client.expandedTo(smallestClient()).height() - 20 - 153);
}

void TestMainWindow::restoringReturnsToRestoredBounds()
{
    Form1->showNormal();
    QTRY_VERIFY(!Form1->isMaximized());
    // Nothing has set a size yet, so this is the size the form itself brings along for its
    // restored state.
    QTRY_COMPARE(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443));
    QTRY_COMPARE(Form1->frameGeometry().topLeft(), QPoint(312, 186));
    verifyLayout();
    QCOMPARE(Form1->Panel4->size(), QSize(663, 423));

    // Going back checks that the docking follows in both directions, not only when the window
    // shrinks.
    Form1->showMaximized();
    QTRY_VERIFY(Form1->isMaximized());
    verifyLayout();
}

void TestMainWindow::smallestWindowKeepsEverythingWhole_data()
{
    // Values in the rows below are streamed in the order of these columns, and QFETCH finds them
    // by column name.
    QTest::addColumn<Asked>("asked");
    QTest::addColumn<QSize>("size"); // of the window, or of its client area
    QTest::newRow("the program: 120 x 60") << Asked::ByTheProgram << QSize(120, 60);
    QTest::newRow("the program: client 400 x 20") << Asked::ClientByTheProgram << QSize(400, 20);
    QTest::newRow("the program: client 400 x 7") << Asked::ClientByTheProgram << QSize(400, 7);
    QTest::newRow("the program: client 20 x 400") << Asked::ClientByTheProgram << QSize(20, 400);
    QTest::newRow("the program: client 12 x 15") << Asked::ClientByTheProgram << QSize(12, 15);
    QTest::newRow("the window manager: 120 x 60") << Asked::OfTheWindowManager << QSize(120, 60);
    QTest::newRow("the window manager: 300 x 700") << Asked::OfTheWindowManager << QSize(300, 700);
    // The size stays invalid because a drag has an end point instead; the ByDraggingTheCorner case
    // never reads it.
    QTest::newRow("dragging the corner far up and left") << Asked::ByDraggingTheCorner << QSize();
}

// Asked for less, in any way, the window stops at the size at which its
// caption, each caption button and every control are whole and visible, and
// the page shows a few lines.
void TestMainWindow::smallestWindowKeepsEverythingWhole()
{
    QFETCH(Asked, asked);
    QFETCH(QSize, size);
    // The drag needs a real pointer, so this row is skipped where the desktop does not pass clicks
    // on; the other rows still run.
    if (asked == Asked::ByDraggingTheCorner && !desktopDeliversClicks())
        QSKIP("The desktop's window manager keeps clicks from reaching windows");
    // Loaded before any resizing, because verifyEverythingWhole measures the paragraph on this
    // page.
    CHECKED(showPage(Form1->wb1, m_site.url(QStringLiteral("/lines"))));
    Form1->showNormal();
    QTRY_VERIFY(!Form1->isMaximized());
    QTRY_COMPARE_WITH_TIMEOUT(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443), 10000);
    // Remembered so that the end of the test can show that the window shrank towards its top left
    // corner without moving.
    const QPoint topLeft = Form1->pos();

    // Starts as the smallest size, frame included. Each case that asks for a definite size raises
    // it where that size is larger, so 300 x 700 from the window manager should keep its height if
    // 700 is above the minimum.
    QSize expected = Form1->minimumSize();
    switch (asked) {
    case Asked::ByTheProgram:
        Form1->resize(size);
        expected = expected.expandedTo(size);
        break;
    case Asked::ClientByTheProgram:
        Form1->setClientSize(size);
        // The request is for the client area, so the frame is added before it is compared with the
        // minimum of the whole window.
        expected = expected.expandedTo(size.grownBy(Form1->frameMargins()));
        break;
    // Needs xdotool installed: execute returns a negative value when the program cannot be
    // started, and the comparison with 0 then fails.
    case Asked::OfTheWindowManager:
        // As another program would, through the X server.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {"windowsize", QString::number(Form1->winId()), QString::number(size.width()),
                                    QString::number(size.height())}),
                 0);
        expected = expected.expandedTo(size);
        break;
    case Asked::ByDraggingTheCorner: {
        // Two pixels in from the far edge, so that the press lands on the window's own corner and
        // not beside it.
        const QPoint corner = Form1->mapToGlobal(QPoint(Form1->width() - 2, Form1->height() - 2));
        // The release point is ten pixels from the window's top left, far below any size it may
        // take, so the plain minimum stays the expected result.
        QVERIFY(dragWithPointer(corner, Form1->mapToGlobal(QPoint(10, 10))));
        break;
    }
    }
    QTRY_COMPARE_WITH_TIMEOUT(Form1->size(), expected, 10000);
    QCOMPARE(Form1->pos(), topLeft);
    verifyLayout();
    CHECKED(verifyEverythingWhole());
}

void TestMainWindow::verifyEverythingWhole()
{
    // A rectangle left out is null and stands for the whole widget. A failure here returns from
    // the lambda only, so the checks after it still run and can report more.
    auto whole = [](const QWidget *widget, QRect rect = {}) {
        const QString clipped = clippedBy(widget, rect.isNull() ? widget->rect() : rect);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    };

    // The caption bar: the icon and each button whole, none over another,
    // and room for the whole caption between them.
    auto *bar = Form1->findChild<CaptionBar *>(QStringLiteral("CaptionBar"));
    QVERIFY(bar);
    whole(bar);
    QList<const CaptionButton *> buttons;
    for (auto role : {CaptionButton::SystemMenu, CaptionButton::RollUp, CaptionButton::Minimize,
                      CaptionButton::Maximize, CaptionButton::Close})
        buttons.append(bar->button(role));
    for (const CaptionButton *button : buttons) {
        whole(button);
        // Width must be the full size hint, while height may be cut to one pixel less than the
        // bar: a hint of 25 x 30 in a bar 28 high gives 25 x 27.
        QCOMPARE(button->size(), button->sizeHint().boundedTo(QSize(button->sizeHint().width(), bar->height() - 1)));
        for (const CaptionButton *other : buttons) {
            QVERIFY2(button == other || !button->geometry().intersects(other->geometry()),
                     qPrintable(button->objectName() + QStringLiteral(" over ") + other->objectName()));
        }
    }
    // Measured in the font the bar draws its caption with; the window's general font could give
    // another width.
    const int captionWidth = QFontMetrics(bar->captionFont()).horizontalAdvance(Form1->windowTitle());
    QVERIFY2(bar->captionRect().width() >= captionWidth,
             qPrintable(QStringLiteral("%1 for a caption of %2").arg(bar->captionRect().width()).arg(captionWidth)));

    // Every search control, each file type and the group box's caption.
    for (const auto &[name, rect] : searchControls)
        whole(Form1->findChild<QWidget *>(name));
    for (int i = 0; i < Form1->RadioGroup1->Items().size(); ++i)
        whole(Form1->RadioGroup1->button(i));
    // The caption of a group box is painted by the style and is no widget of its own, so its
    // rectangle has to be asked for. initFrom fills in only the general state; without the text
    // and the subcontrols set by hand, the style would have no label to measure.
    QStyleOptionGroupBox option;
    option.initFrom(Form1->GroupBox1);
    option.text = Form1->GroupBox1->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    whole(Form1->GroupBox1, Form1->GroupBox1->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                       QStyle::SC_GroupBoxLabel, Form1->GroupBox1));

    // The page: as high as three of its own lines at least, inside its
    // scroll bars.
    whole(Form1->wb1->view());
    QVariant lines;
    // clientHeight leaves out a horizontal scroll bar, and both heights are in CSS pixels, so they
    // can be compared directly.
    CHECKED(evaluate(Form1->wb1->view(),
                     QStringLiteral("[document.documentElement.clientHeight,"
                                    " document.getElementById('three').getBoundingClientRect().height]"),
                     &lines));
    const QVariantList heights = lines.toList();
    QCOMPARE(heights.size(), 2);
    // The first condition matters: a paragraph of height 0 would let a page of any height pass.
    QVERIFY2(heights.at(1).toDouble() > 0 && heights.at(0).toDouble() >= heights.at(1).toDouble(),
             qPrintable(QStringLiteral("a page %1 high for three lines of %2")
                            .arg(heights.at(0).toDouble())
                            .arg(heights.at(1).toDouble())));
}

// The smallest is worked out from what is shown, not fixed: a caption
// longer than the controls are wide widens it.
void TestMainWindow::smallestFollowsTheCaption()
{
    CHECKED(showPage(Form1->wb1, m_site.url(QStringLiteral("/lines"))));
    // Read with the ordinary caption; the end of the test expects exactly this width again.
    const int before = Form1->minimumWidth();
    Form1->setWindowTitle(Form1->windowTitle().repeated(4));
    // The new minimum may come only after events have run, so it is awaited before
    // showNormalWithClient relies on it.
    QTRY_VERIFY(Form1->minimumWidth() > before);
    showNormalWithClient(QSize(100, 100));
    QTRY_COMPARE(Form1->size(), Form1->minimumSize());
    CHECKED(verifyEverythingWhole());

    // And it narrows again with the caption.
    Form1->setWindowTitle(QStringLiteral("Quillora - Corvinte Software"));
    QTRY_COMPARE(Form1->minimumWidth(), before);
}

void TestMainWindow::tabOrder()
{
    Form1->Button1->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Form1->Button1->hasFocus());
    // The order is that of the tab chain, not of the screen: the edit field comes after the second
    // button. The radio group is entered at its checked button, here the first, as ItemIndex
    // starts at 0.
    const QList<QWidget *> expected = {
        Form1->Button2, Form1->Edit1, Form1->RadioGroup1->button(0), Form1->btn1,
    };
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    // Wrapping round, the browser area comes next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY2(focusIsInBrowser(Form1->wb1), qPrintable(QDebug::toString(QApplication::focusWidget())));

    // One step back from the first control must land in the browser too, which shows that the
    // chain closes in both directions.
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
    QList<QSignalSpy *> spies;
    // The spies stand in the same order as the names looked up for target below, so one index
    // serves both lists.
    for (const char *name : {"Button1", "Button2", "btn1"})
        spies.append(new QSignalSpy(Form1->findChild<TButton *>(name), &TButton::OnClick));
    // Focus is put on a file type first, so the accelerator has to work from a control other than
    // the button it clicks.
    Form1->RadioGroup1->button(2)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Form1->RadioGroup1->button(2)->hasFocus());

    // Through the window, as the platform delivers keys, so shortcuts apply.
    QTest::keyClick(Form1->windowHandle(), Qt::Key(key), Qt::AltModifier);

    const int target = QStringList({"Button1", "Button2", "btn1"}).indexOf(button);
    // An accelerator animates the press, so the click comes a moment later.
    QTRY_COMPARE(spies.at(target)->count(), 1);
    // Checked after the awaited click has arrived, so a second button answering the same key would
    // show up as a count other than 0.
    for (int i = 0; i < spies.size(); ++i)
        QCOMPARE(spies.at(i)->count(), i == target ? 1 : 0);
    // The signal carries the button as its argument, which is compared with the control found by
    // name.
    QCOMPARE(spies.at(target)->at(0).at(0).value<QObject *>(), Form1->findChild<QObject *>(button));
    qDeleteAll(spies);
}

void TestMainWindow::enterAndEscapeOnAButtonDoNothing()
{
    for (TButton *button : {Form1->Button1, Form1->Button2, Form1->btn1}) {
        QSignalSpy clicks(button, &TButton::OnClick);
        button->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Escape);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(Form1->isVisible());
        // Space must still click, which shows that the zero above comes from the ignored keys and
        // not from a button that takes no input.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
    }
    QCOMPARE(m_opened.size(), 2); // the two link buttons, once each by the space bar
}

void TestMainWindow::exceptionFromHandlerIsReportedAndLoopGoesOn()
{
    int runs = 0;
    // The handler counts before it throws, so runs tells how often it was entered. It holds a
    // reference to that local variable, which is why the connection is cut before the test ends.
    const auto connection = connect(Form1->Button1, &TButton::OnClick, this, [&runs](QObject *) {
        ++runs;
        if (runs == 1)
            throw std::runtime_error("The handler failed");
        throw std::runtime_error("Already a sentence.");
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    // The box is already recorded when mouseClick returns, so the exception was caught within the
    // delivery of the click and did not reach the test.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).first, QStringLiteral("Quillora"));
    // The report closes a message with a full stop when it has none; the second message, which
    // already ends in one, must come through unchanged.
    QCOMPARE(m_boxes.at(0).second, QStringLiteral("The handler failed."));

    // The loop carries on: the window still takes input.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_G, Qt::AltModifier);
    // Awaited, because an accelerator's click follows only after the animated press, unlike the
    // mouse click above.
    QTRY_COMPARE(runs, 2);
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(1).second, QStringLiteral("Already a sentence."));
    QVERIFY(Form1->isVisible());
    QSignalSpy clicks(Form1->Button2, &TButton::OnClick);
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    disconnect(connection);
}

// The .moc include below belongs to this line's class: it is declared in a .cpp file, so its
// generated meta-object code has to be compiled in here.
QUILLORA_GUI_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
