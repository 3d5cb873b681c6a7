#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does,
// without asking: the event loop ends with exit code 0, and what runs at
// the end (downloads cancelled, their partial files removed, the engine
// shut down) runs as usual. The handler only writes a byte into a pipe; the
// event loop reads it. Nothing to do on Windows, where these do not come.
class QuitOnSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};
