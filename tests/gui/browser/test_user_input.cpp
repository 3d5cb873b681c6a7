#include "tests/gui/GuiTestSupport.h"

#include "browser/page/UserInput.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

// What counts as the user's input on a view: presses from the window system
// on the view, on anything inside it, or on a menu it opened; not presses
// elsewhere in the window, and nothing a program sends itself.
class TestUserInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pressOnTheViewCounts_data();
    void pressOnTheViewCounts();
    void onePressAnswersForOneThing();
    void inputSentByTheProgramDoesNotCount();

private:
    std::unique_ptr<QWidget> m_window;
    QWidget *m_view = nullptr;
    QLineEdit *m_inside = nullptr;
    QLineEdit *m_outside = nullptr;
    UserInput *m_input = nullptr;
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
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), windowExposedTimeout));
    QVERIFY(!m_input->isRecent());
}

void TestUserInput::cleanup()
{
    m_window.reset();
}

void TestUserInput::pressOnTheViewCounts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("counts");

    QTest::newRow("click inside the view") << "click inside" << true;
    QTest::newRow("key inside the view") << "key inside" << true;
    QTest::newRow("item of the view's menu") << "menu" << true;
    QTest::newRow("click elsewhere in the window") << "click outside" << false;
    QTest::newRow("key elsewhere in the window") << "key outside" << false;
}

void TestUserInput::pressOnTheViewCounts()
{
    QFETCH(QString, how);
    QFETCH(bool, counts);

    if (how == QLatin1String("click inside")) {
        clickOn(m_inside);
    } else if (how == QLatin1String("click outside")) {
        clickOn(m_outside);
    } else if (how.startsWith(QLatin1String("key"))) {
        QLineEdit *target = how.endsWith(QLatin1String("inside")) ? m_inside : m_outside;
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_A);
    } else {
        auto *menu = new QMenu(m_view);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Save link"));
        menu->popup(m_view->mapToGlobal(QPoint(5, 5)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    QCOMPARE(m_input->isRecent(), counts);
}

void TestUserInput::onePressAnswersForOneThing()
{
    QVERIFY(!m_input->take());
    clickOn(m_inside);
    QVERIFY(m_input->isRecent());
    QVERIFY(m_input->take());
    QVERIFY(!m_input->isRecent());
    QVERIFY(!m_input->take());
}

void TestUserInput::inputSentByTheProgramDoesNotCount()
{
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, m_inside->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(m_inside, &press);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_inside, &key);
    QVERIFY(!m_input->isRecent());
}

QUILLORA_GUI_TEST_MAIN(TestUserInput)
#include "test_user_input.moc"
