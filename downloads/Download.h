#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DownloadFolder;
class QWebEngineDownloadRequest;

// One file being saved. The engine writes to a partial name next to the
// final one; the file gets its final name only once it is complete, and a
// download that fails or is cancelled leaves no file behind.
class Download : public QObject
{
    Q_OBJECT

public:
    enum class State { Running, Completed, Cancelled, Failed };
    Q_ENUM(State)

    // `fileName` must be reserved in `folder`, which must outlive the
    // download; it is released when the download finishes. The request must
    // not have been accepted yet; this accepts it.
    Download(QWebEngineDownloadRequest *request, DownloadFolder *folder, const QString &fileName,
        QObject *parent = nullptr);
    ~Download() override;

    // The engine starts an interrupted download again as a new request of
    // the same id; it carries on under the same names.
    void adopt(QWebEngineDownloadRequest *request);
    quint32 id() const;

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }
    QString fileName() const { return m_fileName; }
    QString directory() const;
    QString filePath() const;
    QString partialPath() const;
    QString enginePartialPath() const;
    qint64 receivedBytes() const { return m_receivedBytes; }
    // -1 while the size is not known.
    qint64 totalBytes() const { return m_totalBytes; }
    QString errorString() const { return m_errorString; }

    void cancel();

signals:
    void changed();
    void finished();

private:
    void updateFromRequest();
    void complete();
    void fail(const QString &reason);
    void finish(State state);
    void removePartial();

    QPointer<QWebEngineDownloadRequest> m_request;
    DownloadFolder *m_folder = nullptr;
    QString m_fileName;
    QString m_errorString;
    qint64 m_receivedBytes = 0;
    qint64 m_totalBytes = -1;
    State m_state = State::Running;
};
