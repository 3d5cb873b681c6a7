#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class DownloadFolder;
class QWebEngineDownloadRequest;

// One file being saved. The engine writes it in the folder's private folder;
// it is moved out under its name only once it is complete, and a download
// that fails or is cancelled leaves no file behind. One that cannot start
// (the folder cannot be written) is Failed from the start.
//
// A complete file whose bytes are those of a file saved before in this run,
// still there as it was saved, is not saved again: it goes, and the download
// points at that file (isAlreadySaved()). The sizes tell first; the bytes of
// files of the same size are compared on another thread, and the download
// runs until that is done.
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
    // What the server said it is, and the name it or the page suggested.
    QString mimeType() const { return m_mimeType; }
    QString suggestedFileName() const { return m_suggestedFileName; }
    QString directory() const;
    QString filePath() const;
    // Where the engine writes it while it runs.
    QString partialPath() const;
    qint64 receivedBytes() const { return m_receivedBytes; }
    // -1 while the size is not known.
    qint64 totalBytes() const { return m_totalBytes; }
    QString errorString() const { return m_errorString; }
    // Completed without a file of its own: fileName() and filePath() are
    // those of the file saved before with the same bytes.
    bool isAlreadySaved() const { return m_alreadySaved; }

    void cancel();

    // A held download goes no further than the engine's first bytes, paused,
    // until it is released.
    void hold();
    void release();

    // The user asked for it (a click, Save link), as against a page.
    bool isUserStarted() const { return m_userStarted; }
    void setUserStarted(bool userStarted) { m_userStarted = userStarted; }

signals:
    void changed();
    void finished();

private:
    void updateFromRequest();
    void complete();
    void compared(const QString &finished, const QString &same);
    void moveIn(const QString &finished);
    void fail(const QString &reason);
    void finish(State state);
    void removePartial();

    QPointer<QWebEngineDownloadRequest> m_request;
    DownloadFolder *m_folder = nullptr;
    QString m_fileName;
    QString m_mimeType;
    QString m_suggestedFileName;
    QString m_partialName;
    QString m_privateFolder;
    bool m_held = false;
    bool m_userStarted = false;
    bool m_alreadySaved = false;
    bool m_comparing = false;
    // The files saved before it was compared with, each once.
    QStringList m_compared;
    QString m_errorString;
    qint64 m_receivedBytes = 0;
    qint64 m_totalBytes = -1;
    State m_state = State::Running;
};
