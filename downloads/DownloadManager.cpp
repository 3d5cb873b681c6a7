#include "downloads/DownloadManager.h"

#include "downloads/Download.h"
#include "downloads/DownloadFolder.h"
#include "downloads/SafeFileName.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <algorithm>

DownloadManager::DownloadManager(QWebEngineProfile *profile, QObject *parent)
    : DownloadManager(profile, downloadFolder(), parent)
{
}

DownloadManager::DownloadManager(QWebEngineProfile *profile, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::make_unique<DownloadFolder>(folder))
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::accept);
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
    download->cancel();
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
    for (Download *download : m_downloads)
        download->cancel();
}

void DownloadManager::tidyFolder()
{
    // A download just accepted may not have written yet: the private folder
    // goes only when nothing runs.
    if (runningCount() == 0)
        m_folder->removePrivateFolderIfEmpty();
}

QString DownloadManager::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void DownloadManager::accept(QWebEngineDownloadRequest *request)
{
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    for (Download *download : m_downloads) {
        if (download->isRunning() && download->id() == request->id()) {
            download->adopt(request);
            return;
        }
    }
    // The engine joins its suggested name to the folder as it is, so a page
    // could name "../x" or "/x"; only a plain name goes in.
    const QString fallback = SafeFileName::plain(request->url().fileName());
    if (request->isSavePageDownload())
        request->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    const QString name = m_folder->reserve(request->suggestedFileName(), fallback);

    auto *download = new Download(request, m_folder.get(), name, this);
    connect(download, &Download::finished, this, &DownloadManager::tidyFolder);
    m_downloads.append(download);
    emit downloadStarted(download);
}
