/*
 * Drives the form and control classes one at a time with made-up keys, clicks, focus changes and
 * resizes, and compares their state and geometry with worked-out numbers. Qt Test calls the
 * private slots in the order they are declared, and a slot with a _data partner runs once for each
 * row the partner adds. The widgets are locals of their case, so no control carries state into the
 * next one. Cases that send input first show the widget and wait until it is exposed or active;
 * those that only ask for sizes or indexes skip that.
 */
#include "tests/support/Waits.h"

#include "classlib/DockLayout.h"
#include "classlib/TApplication.h"
#include "classlib/TEdit.h"
#include "classlib/TForm.h"
#include "classlib/TFormFrame.h"
#include "classlib/TGroupBox.h"
#include "classlib/TPanel.h"
#include "classlib/TRadioGroup.h"
#include "classlib/VirtualKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

// Lets a TShiftState travel in a QVariant. The macro has to stand at global scope, which is why it
// comes before the unnamed namespace.
Q_DECLARE_METATYPE(TShiftState)

namespace {

// A frame of one widget that covers the whole form, made before the form is
// built, as a component of the description may make it.
class EdgeFrame : public TFormFrame
{
public:
    // The edge is a child of the form and not of this object, so deleting the frame leaves the
    // widget to the form.
    explicit EdgeFrame(TForm *form)
        : TFormFrame(form)
        , edge(new QWidget(form))
    {
    }

    // Read afresh from the field at each call: the case below changes the field and calls setFrame
    // again to have the new margins applied.
    QMargins frameMargins() const override { return margins; }
    // The widgets named here are expected to stay direct children of the form when DoCreate moves
    // the ordinary controls into the client area.
    QList<QWidget *> frameWidgets() const override { return {edge}; }
    // Takes the bounds as they come, so the edge's geometry shows what the form passed: its whole
    // rectangle, not the client area.
    void placeFrame(const QRect &bounds) override { edge->setGeometry(bounds); }

    QWidget *edge;
    // Four different values, so that two sides mixed up cannot cancel out in the sums.
    QMargins margins = QMargins(3, 20, 5, 7);
};

} // namespace

// The window services the main window is built from, each on its own.
class TestClasslib : public QObject
{
    Q_OBJECT

private slots:
    void virtualKeyCodes_data();
    void virtualKeyCodes();
    void editReportsKeyDownBeforeHandlingIt();
    void editHandlerCanSwallowAKey();
    void editSelectsAllOnlyForKeyboardFocus_data();
    void editSelectsAllOnlyForKeyboardFocus();
    void editClickIsAMouseClickOnly();
    void editTakesALineOfAnyLength();
    void radioGroupIndexIsClamped_data();
    void radioGroupIndexIsClamped();
    void panelDocksChildrenByAlignment();
    void panelRedocksAfterEverySizeChange();
    void panelAndGroupBoxNeedWhatTheirControlsNeed();
    void formKeepsItsFrameOutsideTheClientArea();
};

// Columns are plain ints, the enum values cast, because a row must carry types the meta-type
// system already knows.
void TestClasslib::virtualKeyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13;
    // Qt has separate keys for Return and the keypad's Enter; both are expected to give 13.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 13;
    QTest::newRow("letter A") << int(Qt::Key_A) << int(Qt::NoModifier) << 0x41;
    // The code names the key and not the character typed, so Shift makes no difference to a
    // letter.
    QTest::newRow("letter z with Shift") << int(Qt::Key_Z) << int(Qt::ShiftModifier) << 0x5A;
    QTest::newRow("digit 7") << int(Qt::Key_7) << int(Qt::NoModifier) << 0x37;
    // Same Qt key as the row above; the keypad modifier alone turns 0x37 into 0x67.
    QTest::newRow("keypad 7") << int(Qt::Key_7) << int(Qt::KeypadModifier) << 0x67;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0x1B;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 0x09;
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << 0x73;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << 0x2E;
    // Zero means that the key has no code.
    QTest::newRow("no code for a media key") << int(Qt::Key_MediaPlay) << int(Qt::NoModifier) << 0;
}

void TestClasslib::virtualKeyCodes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    // The event is built and passed straight to the function; no widget receives it, so this case
    // needs no window.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(int(virtualKeyCode(event)), code);
}

void TestClasslib::editReportsKeyDownBeforeHandlingIt()
{
    TEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit, windowExposedTimeout));
    QList<QPair<int, TShiftState>> seen;
    QString textWhenSeen;
    // The key comes by reference, so that a handler may change it. A QCOMPARE that fails in here
    // records the failure but leaves only the lambda; the test function goes on.
    connect(&edit, &TEdit::OnKeyDown, this, [&](QObject *sender, quint16 &key, TShiftState shift) {
        QCOMPARE(sender, &edit);
        // keyClick with modifiers also sends presses of the modifier keys themselves. Counted,
        // they would push the list past the three entries expected below.
        if (key >= 0x10 && key <= 0x12)
            return; // the modifier keys' own presses
        seen.append({key, shift});
        textWhenSeen = edit.text();
    });
    QTest::keyClick(&edit, Qt::Key_X);
    // Has to come before the next key: the handler overwrites textWhenSeen at each press it
    // records.
    QCOMPARE(textWhenSeen, QString()); // not yet typed when the handler ran
    QCOMPARE(edit.text(), QStringLiteral("x"));
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    QCOMPARE(seen.size(), 3);
    // 0x58 is a capital X, though the key typed a small one.
    QCOMPARE(seen.at(0).first, 0x58);
    QCOMPARE(seen.at(1).first, 13);
    QCOMPARE(seen.at(1).second, TShiftState(TShiftFlag::ssShift) | TShiftFlag::ssCtrl);
    QCOMPARE(seen.at(2).first, 13);
    // The keypad modifier sent with this press has no part in the shift state; Alt alone is left.
    QCOMPARE(seen.at(2).second, TShiftState(TShiftFlag::ssAlt));
}

void TestClasslib::editHandlerCanSwallowAKey()
{
    TEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit, windowExposedTimeout));
    connect(&edit, &TEdit::OnKeyDown, this, [](QObject *, quint16 &key, TShiftState) {
        // Codes of letters are those of the capitals, so this matches the small q typed below.
        // Setting the key to 0 through the reference is what keeps it from being typed: "aqb"
        // leaves "ab".
        if (key == 'Q')
            key = 0;
    });
    QTest::keyClicks(&edit, "aqb");
    QCOMPARE(edit.text(), QStringLiteral("ab"));
}

void TestClasslib::editSelectsAllOnlyForKeyboardFocus_data()
{
    // The focus reason is carried as an int and cast back where the focus is set.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("selectsAll");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("mouse click") << int(Qt::MouseFocusReason) << false;
    QTest::newRow("program") << int(Qt::OtherFocusReason) << false;
}

void TestClasslib::editSelectsAllOnlyForKeyboardFocus()
{
    QFETCH(int, reason);
    QFETCH(bool, selectsAll);
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *edit = new TEdit(&window);
    edit->move(0, 40);
    edit->setText(QStringLiteral("some words"));
    // A cursor inside the text with nothing selected: a selection seen later can only come from
    // the focus change.
    edit->setCursorPosition(2);
    window.show();
    // Active, not merely exposed: hasFocus() is true only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&window, windowExposedTimeout));
    // The other field takes the focus first, so that the edit really receives it with the reason
    // under test instead of holding it since the window came up.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    edit->setFocus(Qt::FocusReason(reason));
    QTRY_VERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), selectsAll ? QStringLiteral("some words") : QString());
}

void TestClasslib::editTakesALineOfAnyLength()
{
    TEdit edit;
    // Far above the 32767 characters at which a plain QLineEdit cuts its text by default.
    const QString line(100000, QLatin1Char('w'));
    edit.setText(line);
    QCOMPARE(edit.text(), line);
    edit.end(false);
    edit.insert(QStringLiteral(" more"));
    // The five characters of " more" go in at the end, 100005 in all, so typing past the old
    // length works as well as setting the text.
    QCOMPARE(edit.text().size(), line.size() + 5);
}

void TestClasslib::editClickIsAMouseClickOnly()
{
    TEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit, windowExposedTimeout));
    // The spy is in place before any input, so the space and the right button would be counted if
    // they raised the signal.
    QSignalSpy clicks(&edit, &TEdit::OnClick);
    QTest::keyClick(&edit, Qt::Key_Space);
    QTest::mouseClick(&edit, Qt::RightButton);
    QCOMPARE(clicks.count(), 0);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).value<QObject *>(), &edit);
}

void TestClasslib::radioGroupIndexIsClamped_data()
{
    // The group gets five items, so the valid indexes run from 0 to 4, with -1 for no choice.
    // Lower values are expected to end at -1 and higher ones at 4.
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last") << 4 << 4;
    QTest::newRow("none") << -1 << -1;
    QTest::newRow("below none") << -7 << -1;
    QTest::newRow("INT_MIN") << INT_MIN << -1;
    QTest::newRow("one past the end") << 5 << 4;
    QTest::newRow("INT_MAX") << INT_MAX << 4;
}

void TestClasslib::radioGroupIndexIsClamped()
{
    QFETCH(int, requested);
    QFETCH(int, expected);
    TRadioGroup group;
    group.setItems({"a", "b", "c", "d", "e"});
    QCOMPARE(group.ItemIndex(), -1);
    // Chooses the third item first, so that a request for none has to clear a real choice, and a
    // request that was ignored would show as 2.
    group.setItemIndex(2);
    group.setItemIndex(requested);
    QCOMPARE(group.ItemIndex(), expected);
    // With -1 expected no index matches, so no button may be checked.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(group.button(i)->isChecked(), i == expected);
}

void TestClasslib::panelDocksChildrenByAlignment()
{
    TPanel panel;
    panel.resize(300, 200);
    // Passing no alignment leaves the property unset, which is a case apart from a property that
    // says "alNone".
    auto make = [&panel](const char *align, QRect geometry) {
        auto *child = new QWidget(&panel);
        if (align)
            child->setProperty("Align", QString::fromLatin1(align));
        child->setGeometry(geometry);
        return child;
    };
    // The client is made before the docked controls and must still get what they leave over, so
    // the order of creation cannot decide the result.
    QWidget *client = make("alClient", QRect(5, 5, 10, 10));
    QWidget *top = make("alTop", QRect(50, 50, 10, 30));
    QWidget *bottom = make("alBottom", QRect(50, 50, 10, 20));
    QWidget *none = make("alNone", QRect(7, 9, 11, 13));
    QWidget *unaligned = make(nullptr, QRect(17, 19, 21, 23));
    QWidget *custom = make("alCustom", QRect(1, 2, 3, 4));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, windowExposedTimeout));
    // Waits for the first docking. The top control keeps its height of 30 and is stretched from 10
    // to the full 300 wide.
    QTRY_COMPARE(top->geometry(), QRect(0, 0, 300, 30));
    // Its own height of 20 puts it at 200 - 20 = 180; the client then has 200 - 30 - 20 = 150
    // left, from 30 down.
    QCOMPARE(bottom->geometry(), QRect(0, 180, 300, 20));
    QCOMPARE(client->geometry(), QRect(0, 30, 300, 150));
    QCOMPARE(none->geometry(), QRect(7, 9, 11, 13));
    QCOMPARE(unaligned->geometry(), QRect(17, 19, 21, 23));
    QCOMPARE(custom->geometry(), QRect(1, 2, 3, 4));
}

void TestClasslib::panelRedocksAfterEverySizeChange()
{
    TPanel panel;
    auto *top = new QWidget(&panel);
    top->setProperty("Align", QStringLiteral("alTop"));
    top->resize(10, 40);
    auto *client = new QWidget(&panel);
    client->setProperty("Align", QStringLiteral("alClient"));
    panel.resize(200, 100);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, windowExposedTimeout));
    // 100 high less the top's 40 leaves 60.
    QTRY_COMPARE(client->geometry(), QRect(0, 40, 200, 60));

    panel.setHeight(30); // smaller than the top child: it keeps its height, clipped
    // 30 - 40 would be -10; the client stops at a height of 0.
    QTRY_COMPARE(client->geometry(), QRect(0, 40, 200, 0));
    QCOMPARE(top->geometry(), QRect(0, 0, 200, 40));
    // A negative size is taken as 0, and the docked child follows to a width of 0.
    panel.setWidth(-5);
    QTRY_COMPARE(panel.width(), 0);
    QCOMPARE(top->width(), 0);

    panel.setWidth(250);
    panel.setHeight(300);
    // Growing again from nothing loses no extent: the top is still 40 high, and the client gets
    // 300 - 40 = 260.
    QTRY_COMPARE(client->geometry(), QRect(0, 40, 250, 260));
    QCOMPARE(top->geometry(), QRect(0, 0, 250, 40));
}

// The smallest size at which every control is whole: docked controls at
// their smallest along their side and their own extent across it, the
// client's smallest inside them, and a control left where it is whole
// where it is. Hidden controls need nothing. It never sizes the parent.
void TestClasslib::panelAndGroupBoxNeedWhatTheirControlsNeed()
{
    TPanel panel;
    // Smaller than what the controls will need, so that a panel that sized itself would be caught
    // by the last check on it.
    panel.resize(50, 50);
    auto make = [](QWidget *parent, const char *align, QRect geometry, QSize smallest = {}) {
        auto *child = new QWidget(parent);
        if (align)
            child->setProperty("Align", QString::fromLatin1(align));
        child->setGeometry(geometry);
        // A default QSize is invalid, so controls made without a smallest size keep Qt's own
        // minimum.
        if (smallest.isValid())
            child->setMinimumSize(smallest);
        return child;
    };
    // Needs 120 across, its smallest width, but 30 down, its present height and not its smallest
    // of 5.
    make(&panel, "alTop", QRect(0, 0, 10, 30), QSize(120, 5));
    make(&panel, "alLeft", QRect(0, 0, 20, 10), QSize(5, 15));
    make(&panel, "alClient", QRect(0, 0, 10, 10), QSize(50, 40));
    QCOMPARE(panel.minimumSizeHint(), QSize(120, 70)); // 30 + 40 high; 20 + 50 < 120 wide
    QWidget *placed = make(&panel, nullptr, QRect(100, 60, 30, 30));
    // The placed control reaches 100 + 30 = 130 across and 60 + 30 = 90 down, both beyond what the
    // docked ones need.
    QCOMPARE(panel.minimumSizeHint(), QSize(130, 90));
    // The panel has not been shown, so isVisible() is false for every child here; the explicit
    // hide() is what must make the difference.
    placed->hide();
    QCOMPARE(panel.minimumSizeHint(), QSize(120, 70));
    // Although it reaches to 310, an "alCustom" control adds nothing.
    make(&panel, "alCustom", QRect(300, 300, 10, 10));
    QCOMPARE(panel.minimumSizeHint(), QSize(120, 70));
    QCOMPARE(panel.size(), QSize(50, 50));

    // A group box: its caption, and its controls inside its frame.
    TGroupBox box;
    box.setTitle(QStringLiteral("A caption rather longer than the controls are wide"));
    // Taken while the box is empty, so it is the width of the caption alone.
    const int caption = box.minimumSizeHint().width();
    auto *control = make(&box, nullptr, QRect(10, 20, 30, 40));
    const QMargins frame = box.contentsMargins();
    // The control ends at 10 + 30 = 40 across, less than the caption, and at 20 + 40 = 60 down, to
    // which the frame's bottom is added.
    QCOMPARE(box.minimumSizeHint(), QSize(caption, 60 + frame.bottom()));
    // As wide as the caption but starting 10 further in, the control now decides the width.
    control->setGeometry(10, 20, caption, 40);
    QCOMPARE(box.minimumSizeHint().width(), 10 + caption + frame.right());
}

void TestClasslib::formKeepsItsFrameOutsideTheClientArea()
{
    TForm form;
    form.setWindowFlag(Qt::FramelessWindowHint);
    auto *control = new QWidget(&form);
    control->setGeometry(10, 10, 50, 20);
    auto *frame = new EdgeFrame(&form);
    // A copy: the margins given to the frame further down do not change what m stands for.
    const QMargins m = frame->margins;
    form.setClientSize(QSize(300, 200));

    // Set before showing: the client keeps the size it was given.
    form.setFrame(frame);
    // 300 + 3 + 5 = 308 wide and 200 + 20 + 7 = 227 high: the window grows around the client.
    QCOMPARE(form.size(), QSize(300 + m.left() + m.right(), 200 + m.top() + m.bottom()));
    QCOMPARE(QSize(form.ClientWidth(), form.ClientHeight()), QSize(300, 200));
    QCOMPARE(frame->edge->geometry(), form.rect());

    // Moves the control made on the form into the client area; until then it is a child of the
    // form itself.
    form.DoCreate();
    QCOMPARE(control->parentWidget(), form.clientArea());
    QCOMPARE(frame->edge->parentWidget(), &form);
    QCOMPARE(form.clientArea()->geometry(), form.rect().marginsRemoved(m));
    // The control is still at 10, 10 in its parent, which puts it at 13, 30 in the window.
    QCOMPARE(control->mapTo(&form, QPoint(0, 0)), QPoint(10 + m.left(), 10 + m.top()));

    // Every later size change places both, the window's size given.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, windowExposedTimeout));
    form.resize(500, 400);
    QTRY_COMPARE(form.size(), QSize(500, 400));
    // The client is what is left: 492 by 373, at 3, 20.
    QCOMPARE(form.clientArea()->geometry(), QRect(QPoint(0, 0), QSize(500, 400)).marginsRemoved(m));
    QCOMPARE(frame->edge->geometry(), QRect(0, 0, 500, 400));

    // New margins once shown: the window keeps its size, the client follows.
    frame->margins = QMargins(1, 1, 1, 1);
    form.setFrame(frame);
    QCOMPARE(form.size(), QSize(500, 400));
    // 500 - 2 by 400 - 2, at 1, 1.
    QCOMPARE(form.clientArea()->geometry(), QRect(1, 1, 498, 398));

    // A frame gone is no longer placed, and nothing reaches for it.
    delete frame;
    // A resize is what would place the frame, so it is the moment at which a pointer left over
    // would be used.
    form.resize(420, 300);
    QTRY_COMPARE(form.size(), QSize(420, 300));
    QVERIFY(!form.frame());
}

// The controls alone, on the application object they are made for: no
// program, no window of its, no browser engine.
int main(int argc, char **argv)
{
    // Built before the test object and destroyed after it, as widgets need a living application
    // object.
    TApplication application(argc, argv);
    TestClasslib test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_classlib.moc"
