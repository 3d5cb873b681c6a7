#include "downloads/DownloadManager.h"

#include "downloads/Download.h"
#include "downloads/DownloadFolder.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <algorithm>
#include <utility>

DownloadManager::DownloadManager(QWebEngineProfile *profile, QObject *parent)
    : DownloadManager(profile, downloadFolder(), parent)
{
}

DownloadManager::DownloadManager(QWebEngineProfile *profile, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::make_unique<DownloadFolder>(folder))
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::accept);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DownloadManager::tidyFolder);
}

DownloadManager::~DownloadManager()
{
    cancelAll();
    // The downloads refer to the folder; they go first.
    qDeleteAll(m_downloads);
}

int DownloadManager::runningCount() const
{
    return static_cast<int>(std::count_if(m_downloads.cbegin(), m_downloads.cend(),
        [](const Download *download) { return download->isRunning(); }));
}

void DownloadManager::remove(Download *download)
{
    if (!m_downloads.removeOne(download))
        return;
    // Nothing goes on unseen: a download taken off the list stops.
    drop(download);
    emit downloadRemoved(download);
    download->deleteLater();
}

void DownloadManager::removeFinished()
{
    const QList<Download *> all = m_downloads;
    for (Download *download : all) {
        if (!download->isRunning())
            remove(download);
    }
}

void DownloadManager::cancelAll()
{
    dropHeld();
    for (Download *download : m_downloads)
        download->cancel();
}

void DownloadManager::tidyFolder()
{
    // Once nothing runs or waits, the private folder goes as soon as the
    // engine has removed what it wrote for cancelled downloads, however long
    // it takes: the folder is watched for it. Whatever is still in it when
    // the model goes, goes with it.
    if (runningCount() != 0 || !m_held.isEmpty())
        return;
    for (const QString &path : std::as_const(m_dropped))
        QFile::remove(path);
    if (m_folder->removePrivateFolderIfEmpty())
        m_dropped.clear();
}

void DownloadManager::drop(Download *download)
{
    if (!download->isRunning())
        return;
    const QString partial = download->partialPath();
    if (!partial.isEmpty())
        m_dropped << partial << partial + DownloadFolder::engineSuffix();
    download->cancel();
}

QString DownloadManager::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void DownloadManager::setUserStartedCheck(std::function<bool(const QWebEngineDownloadRequest *)> check)
{
    m_userStarted = std::move(check);
}

void DownloadManager::userNavigated()
{
    m_startedByPage = 0;
    m_pageAnswer = PageAnswer::None;
    dropHeld();
}

void DownloadManager::dropHeld()
{
    if (m_held.isEmpty())
        return;
    const QList<Download *> held = std::exchange(m_held, {});
    for (Download *download : held) {
        drop(download);
        download->deleteLater();
    }
    tidyFolder();
    emit askingChanged(false);
}

void DownloadManager::answer(bool allow)
{
    if (m_held.isEmpty())
        return;
    m_pageAnswer = allow ? PageAnswer::Allowed : PageAnswer::Blocked;
    if (!allow) {
        dropHeld();
        return;
    }
    // All of them are the model's before the first is let out: one that
    // finishes tidies the private folder, where the others still are.
    const QList<Download *> held = std::exchange(m_held, {});
    for (Download *download : held)
        start(download);
    for (Download *download : held)
        download->release();
    emit askingChanged(false);
}

void DownloadManager::start(Download *download)
{
    m_downloads.append(download);
    emit downloadStarted(download);
}

void DownloadManager::accept(QWebEngineDownloadRequest *request)
{
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    for (Download *download : m_downloads + m_held) {
        if (download->isRunning() && download->id() == request->id()) {
            download->adopt(request);
            return;
        }
    }
    if (m_claim && m_claim(request))
        return;

    const bool byUser = m_userStarted && m_userStarted(request);
    bool hold = false;
    if (!byUser) {
        if (m_pageAnswer == PageAnswer::Blocked) {
            request->cancel();
            return;
        }
        hold = m_pageAnswer == PageAnswer::None && m_startedByPage >= 1;
        ++m_startedByPage;
    }
    if (request->isSavePageDownload())
        request->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    // The engine joins its suggested name to the folder as it is, so a page
    // could name "../x" or "/x"; only a plain name goes in.
    const QString name = m_folder->reserve(request->suggestedFileName(), request->url().fileName());

    auto *download = new Download(request, m_folder.get(), name, this);
    // The Downloads folder, for a private folder the engine makes again;
    // the private folder, for what the engine removes from it.
    for (const QString &watched : {m_folder->path(), m_folder->privateFolder(nullptr)}) {
        if (!watched.isEmpty() && !m_watcher->directories().contains(watched))
            m_watcher->addPath(watched);
    }
    download->setUserStarted(byUser);
    connect(download, &Download::finished, this, &DownloadManager::tidyFolder);
    if (!hold || !download->isRunning()) {
        start(download);
        return;
    }
    // Only the engine can be told to wait, and only once the request is
    // accepted: it is, and it pauses as soon as it is under way.
    download->hold();
    m_held.append(download);
    if (m_held.size() == 1)
        emit askingChanged(true);
}
