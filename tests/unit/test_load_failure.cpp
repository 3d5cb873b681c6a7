#include "browser/page/LoadFailure.h"

#include <QTest>

Q_DECLARE_METATYPE(QWebEngineLoadingInfo::ErrorDomain)

class TestLoadFailure : public QObject
{
    Q_OBJECT

private slots:
    void reasonInWords_data();
    void reasonInWords();
};

void TestLoadFailure::reasonInWords_data()
{
    using Info = QWebEngineLoadingInfo;
    QTest::addColumn<Info::ErrorDomain>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");

    const QString notFound = QStringLiteral("The server example.org could not be found: no host of that name is known.");
    QTest::newRow("host not found") << Info::ConnectionErrorDomain << -105 << notFound;
    QTest::newRow("host not found, by its domain") << Info::DnsErrorDomain << -999 << notFound;
    QTest::newRow("refused") << Info::ConnectionErrorDomain << -102 << "The server example.org refused the connection.";
    QTest::newRow("timed out") << Info::ConnectionErrorDomain << -118 << "The server example.org took too long to answer.";
    QTest::newRow("no network") << Info::ConnectionErrorDomain << -106 << "This computer is not connected to a network.";
    QTest::newRow("connection dropped") << Info::ConnectionErrorDomain << -101
                                        << "The server example.org closed the connection before sending the page.";
    QTest::newRow("anything else keeps the engine's words") << Info::ConnectionErrorDomain << -999
                                                            << "The page could not be loaded (net::ERR_SOMETHING).";
}

void TestLoadFailure::reasonInWords()
{
    QFETCH(QWebEngineLoadingInfo::ErrorDomain, domain);
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(loadFailureReason(QStringLiteral("example.org"), domain, code, QStringLiteral("net::ERR_SOMETHING")), reason);
}

QTEST_GUILESS_MAIN(TestLoadFailure)
#include "test_load_failure.moc"
