/*
 * Checks how browser::withProgramSwitches() adds FileSystemAccess to a string of engine switches
 * while keeping the ones already there. Each row holds the switches before and after, and a single
 * test compares them byte for byte, so order and spacing count as well.
 */
#include "browser/EngineSetup.h"

#include <QTest>

class TestEngineSwitches : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by the _data suffix and runs the test once a row, so they must
    // be renamed together.
    void pickersAreLeftOut_data();
    void pickersAreLeftOut();
};

void TestEngineSwitches::pickersAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("started");
    QTest::newRow("none") << QByteArray() << QByteArray("--disable-blink-features=FileSystemAccess");
    // The test desktop's proxy stays.
    QTest::newRow("others kept") << QByteArray("--proxy-server=127.0.0.1:9  --v=1 ")
                                 << QByteArray("--proxy-server=127.0.0.1:9 --v=1 --disable-blink-features=FileSystemAccess");
    // A list already present is extended in place. As the last list is the one read, a second
    // switch would cancel WebUSB.
    QTest::newRow("features of the user's kept") << QByteArray("--disable-blink-features=WebUSB --x")
                                                 << QByteArray("--disable-blink-features=WebUSB,FileSystemAccess --x");
    QTest::newRow("the last list is the one read")
        << QByteArray("--disable-blink-features=A --disable-blink-features=B")
        << QByteArray("--disable-blink-features=A --disable-blink-features=B,FileSystemAccess");
    QTest::newRow("already there") << QByteArray("--disable-blink-features=FileSystemAccess,A")
                                   << QByteArray("--disable-blink-features=FileSystemAccess,A");
    // The first entry gets no comma before it.
    QTest::newRow("an empty list") << QByteArray("--disable-blink-features=")
                                   << QByteArray("--disable-blink-features=FileSystemAccess");
}

void TestEngineSwitches::pickersAreLeftOut()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, started);
    QCOMPARE(browser::withProgramSwitches(given), started);
}

QTEST_GUILESS_MAIN(TestEngineSwitches)
#include "test_engine_switches.moc"
