/*
 * Checks the sentence loadFailureReason() gives for a page that did not load. Each row pairs an
 * error domain and code with the full text expected, while the host and the engine's own words are
 * the same in every row, so the domain and code alone decide the outcome.
 */
#include "browser/page/LoadFailure.h"

#include <QTest>

// Lets addColumn() and QFETCH() carry the enum as a metatype. It has to stand outside any
// namespace and before the first use.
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
    // The DNS domain decides by itself: -999 here means an unknown host, while -999 in the
    // connection domain, in the last row, has no sentence of its own.
    QTest::newRow("host not found, by its domain") << Info::DnsErrorDomain << -999 << notFound;
    QTest::newRow("refused") << Info::ConnectionErrorDomain << -102 << "The server example.org refused the connection.";
    QTest::newRow("timed out") << Info::ConnectionErrorDomain << -118 << "The server example.org took too long to answer.";
    QTest::newRow("no network") << Info::ConnectionErrorDomain << -106 << "This computer is not connected to a network.";
    QTest::newRow("connection dropped") << Info::ConnectionErrorDomain << -101
                                        << "The server example.org closed the connection before sending the page.";
    QTest::newRow("redirect loop") << Info::ConnectionErrorDomain << -310
                                   << "The site redirected too many times: its addresses send the page round in a loop.";
    QTest::newRow("redirect to a file") << Info::ConnectionErrorDomain << -311
                                        << "The site redirected to an address that Quillora does not go to from a web page.";
    QTest::newRow("unsafe port") << Info::ConnectionErrorDomain << -312
                                 << "Quillora does not connect to example.org: that port belongs to a service that is not for web pages.";
    // Codes -320 and -355 share one sentence, since in both cases an answer came but was of no
    // use.
    QTest::newRow("garbled answer") << Info::ConnectionErrorDomain << -320 << "The server example.org sent an answer that could not be read.";
    QTest::newRow("answer cut short") << Info::ConnectionErrorDomain << -355 << "The server example.org sent an answer that could not be read.";
    QTest::newRow("no common encryption") << Info::ConnectionErrorDomain << -113
        << "A private connection to example.org could not be made: the server's encryption did not work with Quillora's.";
    // The engine's words appear only for a code without its own sentence, in brackets after a
    // general one.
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
