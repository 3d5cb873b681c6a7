#include "browser/page/AnswerWait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// A bar as the page's bars are: it holds its wait, and is open until
// answered.
struct Bar : QObject {
    AnswerWait wait;
    bool open = false;

    void answer()
    {
        open = false;
        wait.done();
    }
};

} // namespace

// How a bar's wait for its answer ends: the answer, or the bar going, at
// once or while the call waits.
class TestAnswerWait : public QObject
{
    Q_OBJECT

private slots:
    void endsWithTheAnswerOrTheBar_data();
    void endsWithTheAnswerOrTheBar();
};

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
    auto *bar = new Bar;
    QPointer<Bar> alive(bar);
    // Runs only if the wait spins an event loop of its own.
    bool spun = false;
    QTimer::singleShot(0, [&spun] { spun = true; });
    const auto later = [bar, how] {
        if (how == QLatin1String("answer later"))
            bar->answer();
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
                bar->answer();
            else if (how == QLatin1String("delete now"))
                delete bar;
            else
                QTimer::singleShot(10, later);
        },
        [bar] { return bar->open; });
    QCOMPARE(left, barLeft);
    QCOMPARE(bool(alive), barLeft);
    QCOMPARE(spun, waited);
    if (alive)
        QVERIFY(!alive->open);
    delete alive;
}

QTEST_GUILESS_MAIN(TestAnswerWait)
#include "test_answer_wait.moc"
