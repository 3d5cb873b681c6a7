#pragma once

#include "downloads/Download.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class DownloadFolder;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// The downloads of a profile: accepts each one and saves it in the user's
// download folder under a plain, unused name, never outside that folder and
// never over an existing file. It owns its downloads, newest last, until
// they are removed.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // Saves in downloadFolder().
    explicit DownloadManager(QWebEngineProfile *profile, QObject *parent = nullptr);
    DownloadManager(QWebEngineProfile *profile, const QString &folder, QObject *parent = nullptr);
    ~DownloadManager() override;

    QList<Download *> downloads() const { return m_downloads; }
    int runningCount() const;

    // Takes the download off the list and deletes it later; one that still
    // runs is cancelled first and its partial file removed. A saved file stays.
    void remove(Download *download);
    // Removes every download that is no longer running.
    void removeFinished();

    // Cancels every running download and removes its partial file.
    void cancelAll();

    static QString downloadFolder();

signals:
    void downloadStarted(Download *download);
    // Emitted while `download` is still valid, just before it is let go.
    void downloadRemoved(Download *download);

private:
    void accept(QWebEngineDownloadRequest *request);
    void tidyFolder();

    std::unique_ptr<DownloadFolder> m_folder;
    QList<Download *> m_downloads;
};
