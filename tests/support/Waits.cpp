/*
 * Fits the tests' waiting to the load of the machine and to the answers of the page.
 */
#include "tests/support/Waits.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <memory>

int loadScaled(int milliseconds)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return milliseconds;
    bool read = false;
    const double load = file.readLine().split(' ').value(0).toDouble(&read);
    const int cores = std::max(1, QThread::idealThreadCount());
    if (!read)
        return milliseconds;
    // A load of 12 on 4 cores gives 3, so 30000 becomes 90000; a load of 2 gives 0.5, raised to 1,
    // so a wait is never shortened.
    const double factor = std::clamp(load / cores, 1.0, 4.0);
    return int(milliseconds * factor);
}

void settle(QWebEnginePage *page)
{
    QVERIFY(page);
    // Answers may come after a failed check has returned, so they write to
    // shared state.
    const auto answered = std::make_shared<bool>(false);
    page->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                        [answered](const QVariant &) { *answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*answered, loadScaled(30000));
    const auto again = std::make_shared<bool>(false);
    // With no world named, the script runs in the page's main world; it is sent only after the
    // first has answered.
    page->runJavaScript(QStringLiteral("1"), [again](const QVariant &) { *again = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*again, loadScaled(30000));
}
