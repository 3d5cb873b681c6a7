#include "tests/gui/GuiTestSupport.h"

#include "browser/page/AnswerWait.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A bar as the page's bars are: it holds its wait, and is open until
// answered.
class Bar : public QWidget
{
public:
    explicit Bar(QWidget *parent)
        : QWidget(parent)
        , button(new QPushButton(QStringLiteral("OK"), this))
    {
        (new QVBoxLayout(this))->addWidget(button);
    }

    void answer(QWidget *page)
    {
        open = false;
        wait.end(this, page);
    }

    QPushButton *button;
    AnswerWait wait;
    bool open = false;
};

} // namespace

// How a bar's wait for its answer ends, with the answer or with the bar, and
// where the keyboard goes when it ends: back to the page, and only once the
// wait is over.
class TestAnswerWait : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endsWithTheAnswerOrTheBar_data();
    void endsWithTheAnswerOrTheBar();
    void keyboardGoesBackToThePageAlone_data();
    void keyboardGoesBackToThePageAlone();

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_page = nullptr;
    QPointer<Bar> m_bar;
    QPushButton *m_next = nullptr;
};

void TestAnswerWait::init()
{
    // The page, its bar, and the window's next control after them.
    m_window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(m_window.get());
    m_page = new QLineEdit(m_window.get());
    m_bar = new Bar(m_window.get());
    m_next = new QPushButton(QStringLiteral("Go"), m_window.get());
    column->addWidget(m_page);
    column->addWidget(m_bar);
    column->addWidget(m_next);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), windowExposedTimeout));
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
}

void TestAnswerWait::cleanup()
{
    m_window.reset();
}

void TestAnswerWait::endsWithTheAnswerOrTheBar_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("barLeft");
    QTest::addColumn<bool>("waited");
    QTest::newRow("answered as it opens") << "answer now" << true << false;
    QTest::newRow("answered later") << "answer later" << true << true;
    QTest::newRow("the bar goes as it opens") << "delete now" << false << false;
    QTest::newRow("the bar goes while it asks") << "delete later" << false << true;
    QTest::newRow("the bar goes later, from the event loop") << "deleteLater later" << false << true;
}

void TestAnswerWait::endsWithTheAnswerOrTheBar()
{
    QFETCH(QString, how);
    QFETCH(bool, barLeft);
    QFETCH(bool, waited);
    Bar *bar = m_bar;
    // Runs only if the wait spins an event loop of its own.
    bool spun = false;
    QTimer::singleShot(0, [&spun] { spun = true; });
    const auto later = [bar, how] {
        if (how == QLatin1String("answer later"))
            bar->answer(nullptr);
        else if (how == QLatin1String("delete later"))
            delete bar;
        else
            bar->deleteLater();
    };
    const bool left = bar->wait.wait(
        bar,
        [&] {
            bar->open = true;
            if (how == QLatin1String("answer now"))
                bar->answer(nullptr);
            else if (how == QLatin1String("delete now"))
                delete bar;
            else
                QTimer::singleShot(10, later);
        },
        [bar] { return bar->open; });
    QCOMPARE(left, barLeft);
    QCOMPARE(bool(m_bar), barLeft);
    QCOMPARE(spun, waited);
    if (m_bar)
        QVERIFY(!m_bar->open && m_bar->isHidden());
}

void TestAnswerWait::keyboardGoesBackToThePageAlone_data()
{
    QTest::addColumn<bool>("waits");
    QTest::newRow("a bar that is waited for") << true;
    QTest::newRow("a bar that answers later") << false;
}

// The bar ends with the keyboard on its button: the keyboard goes to the
// page and passes through no other control (the window's next one, which
// Qt would hand it to); while the call still waits, it goes nowhere yet.
void TestAnswerWait::keyboardGoesBackToThePageAlone()
{
    QFETCH(bool, waits);
    QStringList focused;
    QObject listening;
    connect(qApp, &QApplication::focusChanged, &listening, [&focused](QWidget *, QWidget *now) {
        focused.append(now ? now->metaObject()->className() : QStringLiteral("nothing"));
    });
    Bar *bar = m_bar;
    bar->show();
    bar->button->setFocus();
    QTRY_VERIFY(bar->button->hasFocus());
    focused.clear();
    QStringList whileWaiting;
    if (waits) {
        QVERIFY(bar->wait.wait(
            bar,
            [&] {
                bar->open = true;
                QTimer::singleShot(0, [&] {
                    bar->answer(m_page);
                    // Still inside the call that waits, whatever else it
                    // handles meanwhile.
                    QCoreApplication::processEvents();
                    whileWaiting = focused;
                });
            },
            [bar] { return bar->open; }));
        QCOMPARE(whileWaiting, QStringList{QStringLiteral("nothing")});
    } else {
        bar->answer(m_page);
    }
    QTRY_VERIFY(m_page->hasFocus());
    QCOMPARE(focused, (QStringList{QStringLiteral("nothing"), QStringLiteral("QLineEdit")}));
    QVERIFY(bar->isHidden());
}

QTEST_MAIN(TestAnswerWait)
#include "test_answer_wait.moc"
