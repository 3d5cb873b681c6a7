#pragma once

#include "downloads/Download.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DownloadFolder;
class QFileSystemWatcher;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// The downloads of a profile: accepts each one and saves it in the user's
// download folder under a plain, unused name, never outside that folder and
// never over an existing file. It owns its downloads, newest last, until
// they are removed.
//
// A page may start one download on its own. Before it starts more, the
// model asks (asking()), holding them accepted and paused until answer():
// the answer stands for the page until the next navigation the user makes
// (userNavigated()). Downloads the user started are never held back; the
// browser tells which those are (setUserStartedCheck()).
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

    // Offered each download first: true when it takes it, as a document
    // shown in place rather than saved.
    void setClaim(std::function<bool(QWebEngineDownloadRequest *)> claim) { m_claim = std::move(claim); }
    // Asked once for each new download: whether the user started it.
    void setUserStartedCheck(std::function<bool(const QWebEngineDownloadRequest *)> check);
    // The user went to another page: what the last page was allowed ends,
    // and what it still wanted is let go.
    void userNavigated();
    bool isAsking() const { return !m_held.isEmpty(); }
    // The user's answer to the page's wish for more downloads.
    void answer(bool allow);

signals:
    void downloadStarted(Download *download);
    // Emitted while `download` is still valid, just before it is let go.
    void downloadRemoved(Download *download);
    void askingChanged(bool asking);

private:
    void accept(QWebEngineDownloadRequest *request);
    void tidyFolder();
    void start(Download *download);
    void dropHeld();
    void drop(Download *download);

    enum class PageAnswer { None, Allowed, Blocked };

    std::unique_ptr<DownloadFolder> m_folder;
    // The engine removes what it wrote for a cancelled download, and may
    // make its folder again, in its own time: both folders are watched.
    QFileSystemWatcher *m_watcher = nullptr;
    QList<Download *> m_downloads;
    // Accepted but paused until the user answers; not in m_downloads.
    QList<Download *> m_held;
    // What the engine wrote for the downloads cancelled here. A cancel
    // reaches the engine's file thread late: it may still finish such a file
    // and then keep it, telling no one.
    QStringList m_dropped;
    std::function<bool(QWebEngineDownloadRequest *)> m_claim;
    std::function<bool(const QWebEngineDownloadRequest *)> m_userStarted;
    int m_startedByPage = 0;
    PageAnswer m_pageAnswer = PageAnswer::None;
};
