/*
 * Runs written scenarios against a UserInput and checks which navigations, windows, downloads and
 * presses it credits to the user. Each data row is a list of step lines, and one interpreter turns
 * each line into a Qt event or a direct call on the record, then compares the answer with the one
 * the line expects. Steps within a row share a single record, so their order is part of the
 * scenario, while setup builds a new window and record for every row. No web page is loaded: the
 * tests speak the recorder's console lines themselves, using the mark that setup reads out of the
 * recorder's script.
 */
#include "tests/gui/GuiTestSupport.h"

#include "browser/page/UserInput.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

// The record of the user's acts on a view, driven as the engine drives it:
// presses from the window system, the lines its script says in the page's
// console, and the steps of the page's navigations, in their order.
//
// A step is one word and its arguments:
//   click | enter | page-down | click-outside | menu   a press, real as the window system sends it
//   sent-click                                        a press the program sends itself
//   handed-on                                         Enter as a screen reader's bridge hands it on:
//                                                     offered to the shortcuts with the window
//                                                     system's time, then sent on as a copy
//   say WORDS                                         the recorder's line in the page's own frame, with its mark
//   say-frame WORDS                                   the same in a frame of the page
//   forge WORDS                                       the same line with another mark
//   link|form|redirect|typed URL =0|=1                a navigation step, and whether it is the user's
//   frame-link|frame-form|frame-redirect URL =0|=1    the same in a frame
//   window URL =0|=1                                  a link asks for a window of its own
//   expect URL                                        the program goes there for the user
//   save URL                                          the program saves it for the user
//   download URL =0|=1                                a download, and whether it is the user's
//   fresh =0|=1                                       whether a real press came since last asked
class TestUserInput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row, not once per function, so no press or
    // navigation is carried from one row to the next.
    void init();
    void cleanup();

    void actsOfTheUser_data();
    void actsOfTheUser();
    void recorderSpeaksInAWorldOfItsOwn();

private:
    // The checks inside return from step alone, not from the test that called it, which is why the
    // caller wraps each call in CHECKED.
    void step(const QString &line);

    // Owns the widgets below as its children, so the raw pointers are good only from init to
    // cleanup.
    std::unique_ptr<QWidget> m_window;
    QWidget *m_view = nullptr;
    QLineEdit *m_inside = nullptr;
    QLineEdit *m_outside = nullptr;
    UserInput *m_input = nullptr;
    // Opens each line a say step speaks; it belongs to the current m_input and is read afresh in
    // init.
    QString m_mark;
    // Raised before each handed-on offer, so the first one carries 1001 and no two share a time.
    // It is not reset between rows.
    quint64 m_windowSystemTime = 1000;
};

void TestUserInput::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_outside = new QLineEdit(m_window.get());
    m_view = new QWidget(m_window.get());
    m_inside = new QLineEdit(m_view);
    (new QVBoxLayout(m_view))->addWidget(m_inside);
    layout->addWidget(m_outside);
    layout->addWidget(m_view);
    m_input = new UserInput(m_view, m_window.get());
    // The window must be on screen before any step runs, since the key steps go through its native
    // handle, which a window never shown may not have.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), windowExposedTimeout));
    // The mark is taken from the script's own text, so this pattern must follow the way the script
    // declares it. If it stops matching, init fails here and the row's steps are not run.
    const QRegularExpressionMatch mark
        = QRegularExpression(QStringLiteral("const mark = '([0-9a-z-]+)'")).match(m_input->recorder().first().sourceCode());
    QVERIFY(mark.hasMatch());
    m_mark = mark.captured(1);
}

void TestUserInput::cleanup()
{
    // Deleting the window takes the view and both line edits with it.
    m_window.reset();
}

void TestUserInput::step(const QString &line)
{
    QStringList words = line.split(QLatin1Char(' '));
    const QString what = words.takeFirst();
    std::optional<bool> expected;
    // Only a last word that begins with = is the expected answer. An address ending in "?q=1" does
    // not begin with it and stays whole.
    if (!words.isEmpty() && words.last().startsWith(QLatin1Char('=')))
        expected = words.takeLast() == QLatin1String("=1");
    // value(0) gives an empty string when no words are left, so steps without an address, such as
    // "click", get an empty URL instead of an out-of-range access.
    const QUrl url(words.value(0));
    // Stays false for steps that ask the record nothing, so an = mark tells something only on the
    // steps that assign it below.
    bool result = false;
    if (what == QLatin1String("click")) {
        clickOn(m_inside);
    } else if (what == QLatin1String("click-outside")) {
        clickOn(m_outside);
    } else if (what == QLatin1String("enter") || what == QLatin1String("page-down")) {
        // A key sent to the window goes to the widget that has the focus, and the focus may arrive
        // only after some events have run, hence the wait.
        m_inside->setFocus();
        QTRY_VERIFY(m_inside->hasFocus());
        // Aimed at the window's handle and not at the widget, so that the key comes in by the
        // window system's route.
        QTest::keyClick(m_window->windowHandle(), what == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_PageDown);
    } else if (what == QLatin1String("menu")) {
        // The menu is a window of its own on screen but a child of the view, which is the case its
        // row tests. It deletes itself once the chosen item closes it.
        auto *menu = new QMenu(m_view);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *save = menu->addAction(QStringLiteral("Save link"));
        // popup returns at once, where exec would block and leave nobody to click the item.
        menu->popup(m_view->mapToGlobal(QPoint(5, 5)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        clickOn(menu, menu->actionGeometry(save).center());
    } else if (what == QLatin1String("sent-click")) {
        // Events given to sendEvent are not marked as spontaneous, unlike those from the window
        // system. One step tries both a mouse press and Enter, so neither may count.
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, m_inside->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(m_inside, &press);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(m_inside, &key);
    } else if (what == QLatin1String("handed-on")) {
        m_inside->setFocus();
        QTRY_VERIFY(m_inside->hasFocus());
        // The offer with its time is what sets this step apart from the bare Enter in sent-click.
        // The copy that follows is given no time of its own.
        QKeyEvent offer(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        offer.setTimestamp(++m_windowSystemTime);
        QCoreApplication::sendEvent(m_inside, &offer);
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(m_inside, &copy);
    } else if (what == QLatin1String("say") || what == QLatin1String("say-frame")) {
        // The spaces around the frame word are part of the line: "say press link" becomes the
        // mark, then " main press link". The record must accept it, or the step fails.
        const QString frame = what == QLatin1String("say") ? QStringLiteral(" main ") : QStringLiteral(" frame ");
        QVERIFY(m_input->hear(m_mark + frame + words.join(QLatin1Char(' '))));
    } else if (what == QLatin1String("forge")) {
        // The same shape as a spoken line, with a fixed mark in place of the record's; here the
        // step fails if the line is accepted.
        QVERIFY(!m_input->hear(QStringLiteral("quillora-0123456789abcdef main ") + words.join(QLatin1Char(' '))));
    } else if (QStringList{"link", "form", "redirect", "typed"}.contains(what.section(QLatin1Char('-'), -1))) {
        // Takes what follows the last hyphen, so "frame-link" and "link" both give "link". The
        // prefix is looked at again below, where it makes the main-frame argument false.
        const QString kind = what.section(QLatin1Char('-'), -1);
        const QWebEnginePage::NavigationType type = kind == QLatin1String("link") ? QWebEnginePage::NavigationTypeLinkClicked
            : kind == QLatin1String("form")                                      ? QWebEnginePage::NavigationTypeFormSubmitted
            : kind == QLatin1String("redirect")                                  ? QWebEnginePage::NavigationTypeRedirect
                                                                                 : QWebEnginePage::NavigationTypeTyped;
        result = m_input->startsNavigation(url, type, !what.startsWith(QLatin1String("frame-")));
    } else if (what == QLatin1String("window")) {
        result = m_input->opensWindow(url);
    } else if (what == QLatin1String("expect")) {
        m_input->expectNavigation(url);
    } else if (what == QLatin1String("save")) {
        m_input->expectDownload(url);
    } else if (what == QLatin1String("download")) {
        result = m_input->takeDownload(url);
    } else if (what == QLatin1String("fresh")) {
        result = m_input->takeFreshPress();
    } else {
        // Without this a misspelt step would do nothing and its row could pass without testing it.
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + line));
    }
    // A step without an = mark is run for its effect alone, and its answer is not looked at.
    if (expected)
        QVERIFY2(result == *expected, qPrintable(line));
}

void TestUserInput::actsOfTheUser_data()
{
    // The column name must match the variable that QFETCH names in the test.
    QTest::addColumn<QStringList>("steps");
    const QString a = QStringLiteral("http://127.0.0.1:1/a.docx");
    const QString b = QStringLiteral("http://127.0.0.1:1/docs/b.docx");
    const QString c = QStringLiteral("http://127.0.0.1:1/c.html");
    const QString evil = QStringLiteral("http://127.0.0.1:1/docs/evil.docx");
    // The three steps most rows begin with: the given press, the recorder's word that it landed on
    // a link, and its word that the link to a was activated.
    const auto pressedA = [&](const QString &press) {
        return QStringList{press, "say press link", "say act link " + a};
    };
    const auto pressedAInAFrame = QStringList{"click", "say-frame press link", "say-frame act link " + a};

    // The last two steps ask again for what was already granted, and both must now be refused.
    QTest::newRow("a click on a link: its navigation and its download, once")
        << pressedA("click") + QStringList{"link " + a + " =1", "download " + a + " =1", "download " + a + " =0",
                                           "link " + a + " =0"};
    QTest::newRow("Enter on a focused link") << pressedA("enter") + QStringList{"link " + a + " =1"};
    QTest::newRow("an item of the view's menu is a press on the view")
        << pressedA("menu") + QStringList{"link " + a + " =1"};
    QTest::newRow("a click elsewhere in the window is not")
        << pressedA("click-outside") + QStringList{"link " + a + " =0"};
    QTest::newRow("Page Down only scrolls") << pressedA("page-down") + QStringList{"link " + a + " =0"};
    QTest::newRow("Enter a screen reader's bridge hands on") << pressedA("handed-on") + QStringList{"link " + a + " =1"};
    QTest::newRow("presses the program sends itself are nobody's")
        << pressedA("sent-click") + QStringList{"link " + a + " =0"};
    QTest::newRow("a line under another mark is the page's")
        << QStringList{"click", "forge press link", "forge act link " + a, "link " + a + " =0"};
    QTest::newRow("down on a link but never activated there")
        << QStringList{"click", "say press link", "link " + a + " =0", "download " + a + " =0"};
    QTest::newRow("a press on nothing, then the page's script")
        << QStringList{"click", "say press", "say act link " + evil, "say go 0 0 " + evil, "link " + evil + " =0",
                       "download " + evil + " =0"};
    // The redirect step itself answers 0, yet it moves the claim on the download: a is refused
    // afterwards and b is granted.
    QTest::newRow("the server's redirects straight after are the user's")
        << pressedA("click") + QStringList{"say go 1 0 " + a, "link " + a + " =1", "redirect " + b + " =0",
                                           "download " + a + " =0", "download " + b + " =1"};
    QTest::newRow("the page's own navigation between ends it")
        << pressedA("click") + QStringList{"link " + a + " =1", "say go 0 0 " + evil, "redirect " + evil + " =0",
                                           "download " + evil + " =0", "download " + a + " =0"};
    QTest::newRow("a new document ends it: its meta refresh is the page's")
        << pressedA("click") + QStringList{"link " + a + " =1", "say doc " + a, "say go 0 0 " + evil,
                                           "redirect " + evil + " =0", "download " + evil + " =0"};
    // The refused steps for the other address must not use up the press, or the link to a would
    // fail after them.
    QTest::newRow("a script's navigation in the click leaves the press to its link")
        << pressedA("click") + QStringList{"link " + evil + " =0", "download " + evil + " =0", "link " + a + " =1",
                                           "download " + a + " =1"};
    // The second press lands on nothing, and the download of the first navigation must still be
    // granted after it.
    QTest::newRow("a press waits for its navigation however long")
        << pressedA("click") + QStringList{"link " + a + " =1", "click", "say press", "download " + a + " =1"};
    QTest::newRow("a link's download attribute goes straight to the download")
        << pressedA("click") + QStringList{"say go 1 1 " + a, "download " + evil + " =0", "download " + a + " =1"};
    QTest::newRow("a press the page called off starts nothing, then or later")
        << pressedA("click") + QStringList{"say drop link " + a, "link " + a + " =0", "window " + a + " =0",
                                           "download " + a + " =0"};
    QTest::newRow("a download the page called off is not the user's")
        << pressedA("click") + QStringList{"say go 1 1 " + a, "say drop link " + a, "download " + a + " =0"};
    QTest::newRow("a navigation the page sent elsewhere once it had begun")
        << pressedA("click") + QStringList{"link " + a + " =1", "say drop link " + a, "download " + a + " =0"};
    // Calling off must match both kind and address: the first drop has the right kind but another
    // address, the second the right address but another kind.
    QTest::newRow("another address called off leaves the press")
        << pressedA("click") + QStringList{"say drop link " + b, "say drop form " + a, "link " + a + " =1"};
    QTest::newRow("a form the user sends")
        << QStringList{"click", "say press form", "say act form " + a + "?q=1", "say go 1 0 " + a + "?q=1",
                       "form " + a + "?q=1 =1", "download " + a + "?q=1 =1"};
    // Another path, another query and another kind are each refused in turn, and the exact match
    // still succeeds after them.
    QTest::newRow("a form goes only where it went as it was sent")
        << QStringList{"click", "say press form", "say act form " + a + "?q=1", "form " + evil + "?q=1 =0",
                       "form " + a + "?q=2 =0", "link " + a + "?q=1 =0", "form " + a + "?q=1 =1"};
    QTest::newRow("a form a script sends")
        << QStringList{"click", "say press form", "say go 0 0 " + a + "?q=1", "form " + a + "?q=1 =0"};
    QTest::newRow("a link's act is no form's") << QStringList{"click", "say press link", "say act form " + a,
                                                              "form " + a + " =0"};
    QTest::newRow("a link's own window") << pressedA("click") + QStringList{"window " + a + " =1", "window " + a + " =0"};
    QTest::newRow("a script's window in the click") << pressedA("click") + QStringList{"window " + evil + " =0"};
    QTest::newRow("a link in a frame: its step and its download, once")
        << pressedAInAFrame + QStringList{"frame-link " + a + " =1", "download " + a + " =1", "download " + a + " =0",
                                          "frame-link " + a + " =0", "link " + a + " =0"};
    QTest::newRow("a link in a frame that leads the whole page")
        << pressedAInAFrame + QStringList{"link " + a + " =1", "download " + a + " =1"};
    QTest::newRow("a form in a frame")
        << QStringList{"click", "say-frame press form", "say-frame act form " + a + "?q=1",
                       "frame-link " + a + "?q=1 =0", "frame-form " + a + "?q=1 =1"};
    // Unlike a redirect of the whole page, this one does not move the claim: the download stays
    // with a and the new address is refused.
    QTest::newRow("a frame's redirect cannot be told from another frame's")
        << pressedAInAFrame + QStringList{"frame-link " + a + " =1", "frame-redirect " + evil + " =0",
                                          "download " + evil + " =0", "download " + a + " =1"};
    QTest::newRow("a frame's navigation that came as a page is over")
        << pressedAInAFrame + QStringList{"frame-link " + a + " =1", "say-frame doc " + a, "download " + a + " =0"};
    // Pairs with the row before: a document at the navigation's own address ends it, one at a
    // different address does not.
    QTest::newRow("another frame's document leaves it")
        << pressedAInAFrame + QStringList{"frame-link " + a + " =1", "say-frame doc " + c, "download " + a + " =1"};
    QTest::newRow("the page's new document ends its frames' navigations")
        << pressedAInAFrame + QStringList{"frame-link " + a + " =1", "say doc " + c, "download " + a + " =0"};
    QTest::newRow("frames leave the page's own press and navigation alone")
        << pressedA("click") + QStringList{"say-frame doc " + c, "say-frame go 0 0 " + evil, "link " + a + " =1",
                                           "say-frame doc " + c, "say-frame go 0 0 " + evil, "frame-redirect " + evil,
                                           "redirect " + b + " =0", "download " + evil + " =0",
                                           "download " + b + " =1"};
    // The typed step answers 0 because no press stands behind it, but the expected address still
    // carries through the redirect to the download of b.
    QTest::newRow("where the program goes for the user")
        << QStringList{"expect " + a, "say go 0 0 " + evil, "link " + evil + " =0", "typed " + a + " =0",
                       "redirect " + b, "download " + b + " =1"};
    QTest::newRow("a real press is fresh once") << QStringList{"fresh =0", "click", "fresh =1", "fresh =0", "enter", "fresh =1"};
    // The first three steps run before a single question, so if any of them counted as a fresh
    // press the answer would be 1.
    QTest::newRow("no fresh press from Page Down, the program or elsewhere; one from a key handed on")
        << QStringList{"page-down", "sent-click", "click-outside", "fresh =0", "handed-on", "fresh =1"};
    QTest::newRow("what the program saves for the user")
        << QStringList{"save " + b, "say go 0 1 " + evil, "download " + evil + " =0", "download " + b + " =1",
                       "download " + b + " =0"};
}

void TestUserInput::actsOfTheUser()
{
    QFETCH(QStringList, steps);
    for (const QString &line : steps)
        CHECKED(step(line));
}

// The record's script cannot be reached from the page: a world of its own,
// in every frame, from the document's start. What goes into the page's own
// world carries no mark.
void TestUserInput::recorderSpeaksInAWorldOfItsOwn()
{
    const QList<QWebEngineScript> scripts = m_input->recorder();
    // The order matters as well as the count: init reads the mark from the first script.
    QCOMPARE(scripts.size(), 2);
    // The cast gives both sides the type worldId returns, as QCOMPARE needs.
    QCOMPARE(scripts.at(0).worldId(), quint32(QWebEngineScript::ApplicationWorld));
    QVERIFY(scripts.at(0).sourceCode().contains(m_mark));
    for (const QWebEngineScript &script : scripts) {
        // Checked for both scripts: they must be in place before the document's own scripts run,
        // and in its subframes too.
        QCOMPARE(script.injectionPoint(), QWebEngineScript::DocumentCreation);
        QVERIFY(script.runsOnSubFrames());
        // A script may hold the mark only in the application world; anywhere else the page could
        // read it and speak lines the record would accept.
        QVERIFY2(script.worldId() == QWebEngineScript::ApplicationWorld || !script.sourceCode().contains(m_mark),
                 qPrintable(script.name()));
    }
    // Each record has a mark of its own.
    UserInput other(m_view);
    QVERIFY(other.recorder().first().sourceCode() != scripts.first().sourceCode());
    // The line is well formed and m_input's own mark is on it, so only the difference in marks can
    // make the other record refuse it.
    QVERIFY(!other.hear(m_mark + QStringLiteral(" main doc http://127.0.0.1:1/")));
    QVERIFY(!m_input->hear(QStringLiteral("an ordinary line of the page")));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included here, after the class.
QUILLORA_GUI_TEST_MAIN(TestUserInput)
#include "test_user_input.moc"
